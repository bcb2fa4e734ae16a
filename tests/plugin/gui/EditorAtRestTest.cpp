// The built plug-in in a plain VST 2 host of the test's own, with its editor in an X window (run under a
// virtual X server): what the plug-in leaves running once the host has closed the editor.

#include <gtest/gtest.h>

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <X11/Xlib.h>

#include <dirent.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace
{
VstIntPtr hostCallback(AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A plug-in embedded in a host gets no X error handler of its own: harmless errors (properties set
// with atoms a bare server lacks) would end the test under Xlib's default one.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

struct ThreadInfo
{
    std::string name;
    long long voluntarySwitches = 0;
};

// This process's threads: name and the times each gave up its processor (slept, waited).
std::map<int, ThreadInfo> threads()
{
    std::map<int, ThreadInfo> result;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return result;
    while (dirent* e = readdir(dir))
    {
        if (e->d_name[0] == '.')
            continue;
        const std::string base = std::string("/proc/self/task/") + e->d_name;
        ThreadInfo t;
        std::ifstream comm(base + "/comm");
        std::getline(comm, t.name);
        std::ifstream status(base + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                t.voluntarySwitches = std::atoll(line.c_str() + line.find(':') + 1);
        result[std::atoi(e->d_name)] = t;
    }
    closedir(dir);
    return result;
}

class PluginEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "needs a display: run under Xvfb";
        XSetErrorHandler(ignoreXError);
        library = dlopen(TORVEX_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        effect = entry(hostCallback);
        ASSERT_NE(effect, nullptr);
        call(effOpen);
        call(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        call(effSetBlockSize, 0, 512);
        call(effMainsChanged, 0, 1);
    }

    void TearDown() override
    {
        if (effect != nullptr)
        {
            call(effMainsChanged, 0, 0);
            call(effClose);
        }
        // JUCE's library keeps threads and singletons that do not survive its unloading: it stays.
        if (display != nullptr)
            XCloseDisplay(display);
    }

    VstIntPtr call(int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    // The host's window thread for a while: X events and the editor's idle call.
    void idle(int times)
    {
        for (int i = 0; i < times; ++i)
        {
            while (XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
            }
            call(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void openAndCloseEditor()
    {
        const Window window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1175, 730, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        ASSERT_EQ(call(effEditOpen, 0, 0, reinterpret_cast<void*>(window)), 1);
        idle(20);
        call(effEditClose);
        XDestroyWindow(display, window);
        XSync(display, False);
    }

    Display* display = nullptr;
    void* library = nullptr;
    AEffect* effect = nullptr;
};
} // namespace

TEST_F(PluginEditor, OnceTheEditorHasClosedThePluginsMessageThreadSleeps)
{
    const auto before = threads();
    openAndCloseEditor();
    openAndCloseEditor();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // what closing leaves to do

    // The message loop runs on a thread of the plug-in's own while no editor is open (started anew at
    // each close); JUCE's timer thread looks at its clock ten times a second whatever runs.
    std::set<int> messageThreads;
    for (const auto& [tid, t] : threads())
        if (before.count(tid) == 0 && t.name != "JUCE Timer")
            messageThreads.insert(tid);
    ASSERT_FALSE(messageThreads.empty());
    auto wakes = [&]
    {
        long long total = 0;
        for (const auto& [tid, t] : threads())
            if (messageThreads.count(tid) != 0)
                total += t.voluntarySwitches;
        return total;
    };
    // A timer left running (four times a second) wakes the thread six times in this while; a thread
    // with nothing to do does not wake at all.
    const long long start = wakes();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LE(wakes() - start, 2);
}
