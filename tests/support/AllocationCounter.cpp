/*
 * Defines the C allocation functions so that a call adds one to a per-thread counter and then goes
 * on to glibc's own allocator. A Scope notes the counter when it is made, and count() returns how
 * far it has moved since; the counter is never reset, so scopes may nest. In a sanitizer build the
 * replacements are left out, the counter stays at zero and available() returns false.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TORVEX_COUNT_ALLOCATIONS 0
#else
#define TORVEX_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Plain words: thread-local storage of the program itself is reached without allocating.
thread_local long heapOperations = 0;
} // namespace

#if TORVEX_COUNT_ALLOCATIONS
extern "C"
{
    // glibc's internal names for the allocator: calling malloc from the malloc below would recurse
    // without end.
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
    void __libc_free(void*);

#define TORVEX_EXPORT __attribute__((visibility("default")))

    TORVEX_EXPORT void* malloc(size_t n)
    {
        ++heapOperations;
        return __libc_malloc(n);
    }

    TORVEX_EXPORT void* calloc(size_t count, size_t n)
    {
        ++heapOperations;
        return __libc_calloc(count, n);
    }

    TORVEX_EXPORT void* realloc(void* p, size_t n)
    {
        ++heapOperations;
        return __libc_realloc(p, n);
    }

    TORVEX_EXPORT void free(void* p)
    {
        // Freeing null touches no heap, so it does not count.
        if (p != nullptr)
            ++heapOperations;
        __libc_free(p);
    }

    TORVEX_EXPORT void* memalign(size_t alignment, size_t n)
    {
        ++heapOperations;
        return __libc_memalign(alignment, n);
    }

    TORVEX_EXPORT void* aligned_alloc(size_t alignment, size_t n)
    {
        ++heapOperations;
        return __libc_memalign(alignment, n);
    }

    TORVEX_EXPORT int posix_memalign(void** out, size_t alignment, size_t n)
    {
        ++heapOperations;
        void* p = __libc_memalign(alignment, n);
        // Failure is told by the return value alone, and *out keeps what it held.
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }
}
#endif

namespace allocation_counter
{
bool available()
{
    return TORVEX_COUNT_ALLOCATIONS != 0;
}

Scope::Scope() : start(heapOperations) {}

Scope::~Scope() = default;

long Scope::count() const
{
    // The counter read is the calling thread's, so the difference means something only on the
    // thread that made the Scope.
    return heapOperations - start;
}
} // namespace allocation_counter
