#pragma once

// Counts the heap operations (allocations, reallocations and frees) a thread makes, so tests can show
// that the audio thread's work never touches the heap. The counting replaces the C library's allocator
// entry points in the test program; under AddressSanitizer or ThreadSanitizer, which replace them
// themselves, it is not available.
namespace allocation_counter
{
bool available();

// Counts this thread's heap operations from construction on.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    long count() const;

private:
    long start;
};
} // namespace allocation_counter
