// Records how long threads hold one watched lock. The benchmark's link wraps the pthread mutex calls
// (--wrap, see CMakeLists.txt); JUCE's CriticalSection is a pthread mutex at the start of the object, so a
// call on the watched lock's address is that lock. Each outermost hold (the lock is re-entrant) is timed
// by the wall clock and by the holding thread's processor time; holds longer than a threshold keep the
// call stack that released them, which names the section.

#include "LockHolds.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

extern "C" int __real_pthread_mutex_lock(pthread_mutex_t* m);
extern "C" int __real_pthread_mutex_trylock(pthread_mutex_t* m);
extern "C" int __real_pthread_mutex_unlock(pthread_mutex_t* m);

namespace lock_holds
{
namespace
{
constexpr size_t capacity = 1u << 22;
constexpr int stackDepth = 12;
constexpr double stackThresholdUs = 50.0;

struct Record
{
    double wallUs, cpuUs;
    bool audio;
    int tag;
    int frames;
    void* stack[stackDepth];
    // In detail only.
    long switches, minorFaults, majorFaults;
    double runDelayUs;
};

// What the holding thread went through, read at both ends of a hold in detail.
struct ThreadMarks
{
    long switches = 0, minorFaults = 0, majorFaults = 0;
    double runDelayUs = 0.0;
};

std::atomic<const void*> watched{nullptr};
std::atomic<bool> detailed{false};
std::unique_ptr<Record[]> records(new Record[capacity]);
std::atomic<size_t> used{0};

thread_local int depth = 0;
thread_local bool isAudio = false;
thread_local int currentTag = 0;
thread_local double wallStart = 0.0, cpuStart = 0.0;
thread_local ThreadMarks marksStart;
thread_local int schedstatFile = -1;

ThreadMarks readMarks()
{
    ThreadMarks m;
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    m.switches = usage.ru_nivcsw;
    m.minorFaults = usage.ru_minflt;
    m.majorFaults = usage.ru_majflt;
    // "run time, run delay, time slices" in nanoseconds; the file stays open for the thread's life.
    if (schedstatFile < 0)
        schedstatFile = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    char text[96];
    const ssize_t n = schedstatFile >= 0 ? pread(schedstatFile, text, sizeof(text) - 1, 0) : -1;
    if (n > 0)
    {
        text[n] = 0;
        unsigned long long run = 0, delay = 0;
        if (std::sscanf(text, "%llu %llu", &run, &delay) == 2)
            m.runDelayUs = (double)delay * 1e-3;
    }
    return m;
}

double now(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec * 1e-3;
}

bool isWatched(const pthread_mutex_t* m)
{
    const void* w = watched.load(std::memory_order_relaxed);
    return w != nullptr && (const void*)m == w;
}

void entered()
{
    if (depth++ == 0)
    {
        if (detailed.load(std::memory_order_relaxed))
            marksStart = readMarks();
        wallStart = now(CLOCK_MONOTONIC);
        cpuStart = now(CLOCK_THREAD_CPUTIME_ID);
    }
}

void leaving()
{
    if (depth <= 0 || --depth != 0)
        return;
    const double wall = now(CLOCK_MONOTONIC) - wallStart;
    const double cpu = now(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    const ThreadMarks marks = detailed.load(std::memory_order_relaxed) ? readMarks() : marksStart;
    const size_t i = used.fetch_add(1, std::memory_order_relaxed);
    if (i >= capacity)
        return;
    Record& r = records[i];
    r.wallUs = wall;
    r.cpuUs = cpu;
    r.audio = isAudio;
    r.tag = currentTag;
    r.switches = marks.switches - marksStart.switches;
    r.minorFaults = marks.minorFaults - marksStart.minorFaults;
    r.majorFaults = marks.majorFaults - marksStart.majorFaults;
    r.runDelayUs = marks.runDelayUs - marksStart.runDelayUs;
    r.frames = wall > stackThresholdUs || cpu > stackThresholdUs ? backtrace(r.stack, stackDepth) : 0;
}

std::string demangled(const char* symbol)
{
    // "binary(_ZN...+0x12) [0x...]": the mangled name between '(' and '+'.
    const char* open = std::strchr(symbol, '(');
    const char* plus = open != nullptr ? std::strchr(open, '+') : nullptr;
    if (open == nullptr || plus == nullptr || plus == open + 1)
        return symbol;
    const std::string mangled(open + 1, plus);
    int status = 0;
    char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string out = status == 0 && name != nullptr ? name : mangled;
    std::free(name);
    return out;
}
} // namespace

void watch(const void* lock, bool inDetail)
{
    detailed = inDetail;
    void* prime[1];
    backtrace(prime, 1); // loads the unwinder now, not inside a hold
    used = 0;
    watched = lock;
}

void stop()
{
    watched = nullptr;
}

void markAudioThread()
{
    isAudio = true;
}

void tag(int what)
{
    currentTag = what;
}

Summary summarise(bool audio)
{
    Summary s;
    const size_t n = std::min(used.load(), capacity);
    std::vector<double> walls, cpus;
    const Record* longest = nullptr;
    for (size_t i = 0; i < n; ++i)
    {
        const Record& r = records[i];
        if (r.audio != audio)
            continue;
        walls.push_back(r.wallUs);
        cpus.push_back(r.cpuUs);
        if (longest == nullptr || r.cpuUs > longest->cpuUs)
            longest = &r;
    }
    s.holds = walls.size();
    if (walls.empty())
        return s;
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    const auto p999 = [](const std::vector<double>& v) { return v[(size_t)((double)v.size() * 0.999)]; };
    s.wallMaxUs = walls.back();
    s.wallP999Us = p999(walls);
    s.cpuMaxUs = cpus.back();
    s.cpuP999Us = p999(cpus);
    std::map<int, std::vector<double>> byTag;
    for (size_t i = 0; i < n; ++i)
        if (records[i].audio == audio)
        {
            if (records[i].cpuUs > stackThresholdUs)
                ++s.cpuOverThreshold;
            byTag[records[i].tag].push_back(records[i].cpuUs);
        }
    for (auto& [what, works] : byTag)
    {
        std::sort(works.begin(), works.end());
        s.worstTags.emplace_back(what, works.back());
        s.typicalTags.emplace_back(what, works[works.size() / 2]);
    }
    for (auto* list : {&s.worstTags, &s.typicalTags})
    {
        std::sort(list->begin(), list->end(),
                  [](const auto& a, const auto& b) { return a.second > b.second; });
        if (list->size() > 8)
            list->resize(8);
    }
    if (longest != nullptr && longest->frames > 0)
    {
        char** symbols = backtrace_symbols(longest->stack, longest->frames);
        // Frames 0 and 1 are the recorder and the unlock wrapper. The binary's own functions are not
        // exported: addr2line -f -C -e BINARY OFFSET names them.
        for (int f = 2; symbols != nullptr && f < longest->frames; ++f)
            s.longestStack.push_back(demangled(symbols[f]));
        std::free(symbols);
    }
    return s;
}
Causes causes(bool audio)
{
    Causes c;
    const size_t n = std::min(used.load(), capacity);
    for (size_t i = 0; i < n; ++i)
    {
        const Record& r = records[i];
        if (r.audio != audio)
            continue;
        const bool heavy = r.cpuUs > stackThresholdUs;
        Causes::Group& g = heavy ? c.heavy : c.light;
        ++g.holds;
        g.switched += r.switches > 0 ? 1 : 0;
        g.minorFaults += r.minorFaults > 0 ? 1 : 0;
        g.majorFaults += r.majorFaults > 0 ? 1 : 0;
        g.delayed += r.runDelayUs > 0.0 ? 1 : 0;
        g.runDelayUs += r.runDelayUs;
        g.workUs += r.cpuUs;
        if (heavy && r.switches == 0 && r.minorFaults == 0 && r.majorFaults == 0 && r.runDelayUs <= 0.0)
            ++c.heavyUnexplained;
    }
    return c;
}

double threadCpuMicros()
{
    return now(CLOCK_THREAD_CPUTIME_ID);
}
} // namespace lock_holds

extern "C" int __wrap_pthread_mutex_lock(pthread_mutex_t* m)
{
    const int result = __real_pthread_mutex_lock(m);
    if (result == 0 && lock_holds::isWatched(m))
        lock_holds::entered();
    return result;
}

extern "C" int __wrap_pthread_mutex_trylock(pthread_mutex_t* m)
{
    const int result = __real_pthread_mutex_trylock(m);
    if (result == 0 && lock_holds::isWatched(m))
        lock_holds::entered();
    return result;
}

extern "C" int __wrap_pthread_mutex_unlock(pthread_mutex_t* m)
{
    if (lock_holds::isWatched(m))
        lock_holds::leaving();
    return __real_pthread_mutex_unlock(m);
}
