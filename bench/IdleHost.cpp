// A plain VST 2 host that measures what a plug-in costs at rest, as a desktop host runs it: an audio
// thread that asks for a 512-sample block every 11.6 ms with no notes, and a window thread that opens
// the plug-in's editor in an X window of its own and calls effEditIdle every few milliseconds while it
// is open. It prints, for one plug-in binary:
//   load ms          from loading the binary to the end of its first block
//   cpu closed       the process's processor time per second of wall time, editor closed
//   cpu open         the same with the editor open and idle (after it has settled)
//   cpu reclosed     closed again
//   threads ...      the same per thread, for the threads that spent anything
//   rss MB           resident memory before the editor opens, after it first closes and after the
//                    last of the openings
// Needs a display (run it under Xvfb). bench/idle-plugin.sh runs it beside amsynth.
//   torvex_bench_idle_host PLUGIN.so [--seconds S] [--settle S] [--reopen N] [--idle-ms MS]
//                          [--pointer-over] [--load-only]
// The mouse pointer rests outside the editor, or over its middle with --pointer-over.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double)u.ru_utime.tv_sec + (double)u.ru_utime.tv_usec * 1e-6 + (double)u.ru_stime.tv_sec +
           (double)u.ru_stime.tv_usec * 1e-6;
}

// Nanoseconds on a processor per thread (schedstat), with the threads' names.
struct ThreadTime
{
    std::string name;
    double seconds = 0.0;
};

std::map<int, ThreadTime> threadTimes()
{
    std::map<int, ThreadTime> result;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return result;
    while (dirent* e = readdir(dir))
    {
        if (e->d_name[0] == '.')
            continue;
        const std::string base = std::string("/proc/self/task/") + e->d_name;
        ThreadTime t;
        std::ifstream comm(base + "/comm");
        std::getline(comm, t.name);
        std::ifstream sched(base + "/schedstat");
        double ns = 0.0;
        sched >> ns;
        t.seconds = ns * 1e-9;
        result[std::atoi(e->d_name)] = t;
    }
    closedir(dir);
    return result;
}

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

VstTimeInfo timeInfo{};
bool pointerOver = false;
std::atomic<Window> editorWindow{0};
Display* display = nullptr;

VstIntPtr hostCallback(AEffect*, int opcode, int index, VstIntPtr value, void* ptr, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetTime:
        timeInfo.sampleRate = sampleRate;
        timeInfo.tempo = 120.0;
        timeInfo.timeSigNumerator = 4;
        timeInfo.timeSigDenominator = 4;
        timeInfo.flags = kVstTempoValid | kVstTimeSigValid;
        return (VstIntPtr)&timeInfo;
    case audioMasterGetSampleRate:
        return (VstIntPtr)sampleRate;
    case audioMasterGetBlockSize:
        return blockSize;
    case audioMasterGetCurrentProcessLevel:
        return 0;
    case audioMasterSizeWindow:
        if (const Window w = editorWindow.load(); w != 0 && display != nullptr)
        {
            XResizeWindow(display, w, (unsigned)std::max(1, index), (unsigned)std::max<VstIntPtr>(1, value));
            return 1;
        }
        return 0;
    case audioMasterGetVendorString:
        std::strcpy((char*)ptr, "Torvex bench");
        return 1;
    case audioMasterGetProductString:
        std::strcpy((char*)ptr, "idle host");
        return 1;
    case audioMasterCanDo:
        return ptr != nullptr && (std::strcmp((const char*)ptr, "sizeWindow") == 0 ||
                                  std::strcmp((const char*)ptr, "sendVstTimeInfo") == 0)
                   ? 1
                   : 0;
    default:
        return 0;
    }
}

// Errors about windows a plug-in has just destroyed (or an atom it never made) end a program under
// Xlib's default handler; desktop hosts count them and go on.
std::atomic<int> xErrors{0};
int countXError(Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

struct Plugin
{
    void* library = nullptr;
    AEffect* effect = nullptr;

    VstIntPtr call(int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
};

std::vector<float> left(blockSize), right(blockSize);
float* outputs[2] = {left.data(), right.data()};
std::vector<float> silence(blockSize);
float* inputs[2] = {silence.data(), silence.data()};

void processOneBlock(Plugin& p)
{
    p.effect->processReplacing(p.effect, inputs, outputs, blockSize);
    timeInfo.samplePos += blockSize;
}

// The host's audio device: one block per block duration, on time, until told to stop.
void audioLoop(Plugin* p, std::atomic<bool>* running)
{
    pthread_setname_np(pthread_self(), "host audio");
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    const long period = (long)(1e9 * blockSize / sampleRate);
    while (running->load())
    {
        next.tv_nsec += period;
        while (next.tv_nsec >= 1000000000L)
        {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        processOneBlock(*p);
    }
}

// The window thread's work for a while: X events, and the plug-in's idle call while its editor is open.
void runEventLoop(Plugin& p, double seconds, int idleMs, bool editorOpen)
{
    const auto start = Clock::now();
    while (secondsSince(start) < seconds)
    {
        if (display != nullptr)
            while (XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
            }
        if (editorOpen)
            p.call(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    }
}

void openEditor(Plugin& p)
{
    ERect* rect = nullptr;
    p.call(effEditGetRect, 0, 0, &rect);
    int w = 400, h = 300;
    if (rect != nullptr && rect->right > rect->left && rect->bottom > rect->top)
    {
        w = rect->right - rect->left;
        h = rect->bottom - rect->top;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, (unsigned)w,
                                              (unsigned)h, 0, 0, 0);
    XStoreName(display, window, "idle host");
    XMapWindow(display, window);
    XSync(display, False);
    if (pointerOver)
        XWarpPointer(display, None, window, 0, 0, 0, 0, w / 2, h / 2);
    else
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0,
                     DisplayWidth(display, DefaultScreen(display)) - 1,
                     DisplayHeight(display, DefaultScreen(display)) - 1);
    XSync(display, False);
    editorWindow = window;
    p.call(effEditOpen, 0, 0, reinterpret_cast<void*>(window));
    XSync(display, False);
}

void closeEditor(Plugin& p)
{
    p.call(effEditClose);
    const Window window = editorWindow.exchange(0);
    XDestroyWindow(display, window);
    XSync(display, False);
}

struct Phase
{
    double cpu = 0.0; // processor seconds per wall second
    std::map<int, ThreadTime> threads;
};

Phase measure(Plugin& p, double seconds, int idleMs, bool editorOpen)
{
    const auto beforeThreads = threadTimes();
    const double beforeCpu = processCpuSeconds();
    const auto start = Clock::now();
    runEventLoop(p, seconds, idleMs, editorOpen);
    const double wall = secondsSince(start);
    Phase phase;
    phase.cpu = (processCpuSeconds() - beforeCpu) / wall;
    for (auto& [tid, t] : threadTimes())
    {
        const auto before = beforeThreads.find(tid);
        const double spent = t.seconds - (before != beforeThreads.end() ? before->second.seconds : 0.0);
        phase.threads[tid] = {t.name, spent / wall};
    }
    return phase;
}

void printPhase(const char* name, const Phase& phase)
{
    std::printf("cpu %s: %.3f %%\n", name, phase.cpu * 100.0);
    std::printf("threads %s:", name);
    for (const auto& [tid, t] : phase.threads)
        if (t.seconds * 100.0 >= 0.005)
            std::printf(" [%s] %.3f%%", t.name.c_str(), t.seconds * 100.0);
    std::printf("\n");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr,
                     "usage: %s PLUGIN.so [--seconds S] [--settle S] [--reopen N] [--idle-ms MS] "
                     "[--pointer-over] [--load-only]\n",
                     argv[0]);
        return 2;
    }
    const char* path = argv[1];
    double seconds = 10.0, settle = 2.0;
    int reopen = 20, idleMs = 20;
    bool loadOnly = false;
    for (int i = 2; i < argc; ++i)
    {
        const std::string a = argv[i];
        auto next = [&] { return i + 1 < argc ? argv[++i] : "0"; };
        if (a == "--seconds")
            seconds = std::atof(next());
        else if (a == "--settle")
            settle = std::atof(next());
        else if (a == "--reopen")
            reopen = std::atoi(next());
        else if (a == "--idle-ms")
            idleMs = std::max(1, std::atoi(next()));
        else if (a == "--pointer-over")
            pointerOver = true;
        else if (a == "--load-only")
            loadOnly = true;
    }

    if (!loadOnly)
    {
        XInitThreads();
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
        {
            std::fprintf(stderr, "no display: run under Xvfb\n");
            return 1;
        }
        XSetErrorHandler(countXError);
    }

    // Loading the binary to the end of its first block.
    const auto loadStart = Clock::now();
    Plugin p;
    p.library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (p.library == nullptr)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(p.library, "VSTPluginMain"));
    if (entry == nullptr)
        entry = reinterpret_cast<Entry>(dlsym(p.library, "main"));
    p.effect = entry != nullptr ? entry(hostCallback) : nullptr;
    if (p.effect == nullptr || p.effect->magic != kEffectMagic)
    {
        std::fprintf(stderr, "%s is no VST 2 plug-in\n", path);
        return 1;
    }
    p.call(effOpen);
    p.call(effSetSampleRate, 0, 0, nullptr, (float)sampleRate);
    p.call(effSetBlockSize, 0, blockSize);
    p.call(effMainsChanged, 0, 1);
    p.call(effStartProcess);
    processOneBlock(p);
    std::printf("load ms: %.2f\n", secondsSince(loadStart) * 1000.0);
    std::fflush(stdout);

    if (!loadOnly)
    {
        std::atomic<bool> running{true};
        std::thread audio(audioLoop, &p, &running);

        runEventLoop(p, settle, idleMs, false);
        printPhase("closed", measure(p, seconds, idleMs, false));
        const double rssBefore = residentMegabytes();

        openEditor(p);
        runEventLoop(p, settle, idleMs, true);
        printPhase("open", measure(p, seconds, idleMs, true));
        closeEditor(p);
        runEventLoop(p, settle, idleMs, false);
        const double rssFirst = residentMegabytes();
        if (const char* dump = std::getenv("IDLE_HOST_SMAPS"))
            std::system(("cp /proc/" + std::to_string(getpid()) + "/smaps " + dump + ".first").c_str());
        printPhase("reclosed", measure(p, seconds, idleMs, false));

        for (int i = 0; i < reopen; ++i)
        {
            openEditor(p);
            runEventLoop(p, 0.3, idleMs, true);
            closeEditor(p);
            runEventLoop(p, 0.1, idleMs, false);
            if (std::getenv("IDLE_HOST_RSS_EACH") != nullptr)
                std::printf("rss after opening %d: %.1f MB\n", i + 2, residentMegabytes());
        }
        runEventLoop(p, settle, idleMs, false);
        const double rssLast = residentMegabytes();
        if (const char* dump = std::getenv("IDLE_HOST_SMAPS"))
            std::system(("cp /proc/" + std::to_string(getpid()) + "/smaps " + dump + ".last").c_str());
        std::printf("rss MB: before %.1f, after first close %.1f, after %d more %.1f (growth %.1f)\n", rssBefore,
                    rssFirst, reopen, rssLast, rssLast - rssFirst);

        running = false;
        audio.join();
        if (xErrors > 0)
            std::printf("x errors: %d\n", xErrors.load());
    }

    p.call(effStopProcess);
    p.call(effMainsChanged, 0, 0);
    p.call(effClose);
    std::fflush(stdout);
    // Some plug-ins leave threads behind that do not survive their library's unloading: end here.
    std::_Exit(0);
}
