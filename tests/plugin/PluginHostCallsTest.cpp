// Call sequences that real VST 2 hosts make, straight on the built binary: its entry point, its
// dispatcher and its process call, as a host without JUCE drives them. Each sequence runs in a child
// process, so a crash fails that sequence instead of ending the test program.

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}

namespace
{
const juce::File torvexPlugin{TORVEX_PLUGIN_FILE};
constexpr int blockSize = 256;

// The parameters the plug-in told the host about (audioMasterAutomate), from any thread.
std::array<std::atomic<int>, 503> automated{};

vst2::VstIntPtr hostCallback(vst2::AEffect*, int opcode, int index, vst2::VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case vst2::audioMasterVersion:
        return 2400;
    case vst2::audioMasterWantMidi:
        return 1;
    case vst2::audioMasterAutomate:
        if (index >= 0 && index < (int)automated.size())
            ++automated[(size_t)index];
        return 0;
    default:
        return 0; // no time info
    }
}

// An event list of any length, laid out as the VST 2 struct with its open array of pointers.
class EventList
{
public:
    void add(vst2::VstEvent* e) { pointers.push_back(e); }
    vst2::VstEvents* get()
    {
        storage.assign(sizeof(vst2::VstEvents) + pointers.size() * sizeof(vst2::VstEvent*), 0);
        auto* events = reinterpret_cast<vst2::VstEvents*>(storage.data());
        events->numEvents = (int)pointers.size();
        std::copy(pointers.begin(), pointers.end(), events->events);
        return events;
    }

private:
    std::vector<vst2::VstEvent*> pointers;
    std::vector<unsigned char> storage;
};

vst2::VstMidiEvent noteOn(int note, int frame = 0)
{
    vst2::VstMidiEvent e{};
    e.type = vst2::kVstMidiType;
    e.byteSize = sizeof(e);
    e.deltaFrames = frame;
    e.midiData[0] = (char)0x90;
    e.midiData[1] = (char)note;
    e.midiData[2] = 100;
    return e;
}

vst2::VstMidiSysexEvent sysex(char* data, vst2::VstIntPtr size)
{
    vst2::VstMidiSysexEvent e{};
    e.type = vst2::kVstSysExType;
    e.byteSize = sizeof(e);
    e.dumpBytes = size;
    e.sysexDump = data;
    return e;
}

// One instance of the binary, opened as hosts open a synthesizer.
class RawHost
{
public:
    explicit RawHost(const juce::File& binary = torvexPlugin)
    {
        library = dlopen(binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            std::_Exit(10);
        using Entry = vst2::AEffect* (*)(vst2::audioMasterCallback);
        auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
        effect = entry != nullptr ? entry(hostCallback) : nullptr;
        if (effect == nullptr)
            std::_Exit(11);
        dispatch(vst2::effOpen);
        dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(vst2::effSetBlockSize, 0, blockSize);
    }

    vst2::VstIntPtr dispatch(int opcode, int index = 0, vst2::VstIntPtr value = 0, void* ptr = nullptr,
                             float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    void mains(bool on) { dispatch(vst2::effMainsChanged, 0, on ? 1 : 0); }
    void send(vst2::VstEvents* events) { dispatch(vst2::effProcessEvents, 0, 0, events); }

    // One block into outputs the host filled with something else first; returns the block's peak.
    float process()
    {
        std::fill(left.begin(), left.end(), 0.5f);
        std::fill(right.begin(), right.end(), 0.5f);
        float* outputs[2] = {left.data(), right.data()};
        effect->processReplacing(effect, nullptr, outputs, blockSize);
        float peak = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            peak = std::max({peak, std::abs(left[(size_t)i]), std::abs(right[(size_t)i])});
        return peak;
    }

    // Blocks until the notes sent have sounded for a while; the loudest block's peak.
    float playFor(int blocks)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
            peak = std::max(peak, process());
        return peak;
    }

    vst2::AEffect* effect = nullptr;

private:
    void* library = nullptr;
    std::vector<float> left = std::vector<float>(blockSize), right = std::vector<float>(blockSize);
};

// Exit codes of a sequence's child process.
enum Outcome
{
    fine = 0,
    soundWhileSuspended = 2,
    noSound = 3,
    nothingChecked = 4,
};

[[noreturn]] void finish(Outcome outcome)
{
    std::_Exit(outcome);
}

struct Sequence
{
    const char* what;
    Outcome (*run)(RawHost&);
};

const Sequence sequences[] = {
    {"suspend, resume, process, suspend, process: the block while suspended is silent",
     [](RawHost& h)
     {
         h.mains(false);
         h.mains(true);
         h.process();
         h.mains(false);
         return h.process() == 0.0f ? fine : soundWhileSuspended;
     }},
    {"resume and suspend with no block between, then notes and blocks: silent until the host resumes",
     [](RawHost& h)
     {
         h.mains(true);
         h.mains(false);
         auto on = noteOn(60);
         EventList list;
         list.add(reinterpret_cast<vst2::VstEvent*>(&on));
         h.send(list.get());
         if (h.playFor(8) != 0.0f)
             return soundWhileSuspended;
         h.send(list.get());
         if (h.playFor(8) != 0.0f)
             return soundWhileSuspended;
         h.mains(true);
         h.send(list.get());
         return h.playFor(20) > 0.01f ? fine : noSound;
     }},
    {"a note sent while suspended, then processed while suspended, is not played",
     [](RawHost& h)
     {
         h.mains(true);
         h.process();
         h.mains(false);
         auto on = noteOn(60);
         EventList list;
         list.add(reinterpret_cast<vst2::VstEvent*>(&on));
         h.send(list.get());
         if (h.playFor(4) != 0.0f)
             return soundWhileSuspended;
         // Resumed, the instrument plays again.
         h.mains(true);
         auto again = noteOn(64);
         EventList next;
         next.add(reinterpret_cast<vst2::VstEvent*>(&again));
         h.send(next.get());
         return h.playFor(20) > 0.01f ? fine : noSound;
     }},
    {"effProcessEvents with a null list is skipped",
     [](RawHost& h)
     {
         h.mains(true);
         h.send(nullptr);
         h.process();
         auto on = noteOn(60);
         EventList list;
         list.add(reinterpret_cast<vst2::VstEvent*>(&on));
         h.send(list.get());
         return h.playFor(20) > 0.01f ? fine : noSound;
     }},
    {"malformed events (a SysEx with no data and size 0, with no data and a size, with a negative "
     "size, a null entry) are skipped and the note among them plays",
     [](RawHost& h)
     {
         h.mains(true);
         auto empty = sysex(nullptr, 0);
         auto sized = sysex(nullptr, 64);
         char bytes[2] = {(char)0xf0, (char)0xf7};
         auto negative = sysex(bytes, -5);
         auto on = noteOn(60, 3);
         EventList list;
         list.add(reinterpret_cast<vst2::VstEvent*>(&empty));
         list.add(nullptr);
         list.add(reinterpret_cast<vst2::VstEvent*>(&sized));
         list.add(reinterpret_cast<vst2::VstEvent*>(&on));
         list.add(reinterpret_cast<vst2::VstEvent*>(&negative));
         h.send(list.get());
         return h.playFor(20) > 0.01f ? fine : noSound;
     }},
    {"a long list, malformed events among note-offs, ends with a note that plays",
     [](RawHost& h)
     {
         h.mains(true);
         std::vector<vst2::VstMidiSysexEvent> empties(300, sysex(nullptr, 0));
         std::vector<vst2::VstMidiEvent> offs(300, noteOn(61));
         EventList list;
         for (size_t i = 0; i < empties.size(); ++i)
         {
             offs[i].midiData[0] = (char)0x80;
             list.add(reinterpret_cast<vst2::VstEvent*>(&offs[i]));
             list.add(reinterpret_cast<vst2::VstEvent*>(&empties[i]));
         }
         auto on = noteOn(60, 5);
         list.add(reinterpret_cast<vst2::VstEvent*>(&on));
         h.send(list.get());
         return h.playFor(20) > 0.01f ? fine : noSound;
     }},
    {"effMainsChanged from another thread while the audio thread renders: every block that runs wholly "
     "between a suspend and the next resume is silent",
     [](RawHost& h)
     {
         h.mains(true);
         std::atomic<bool> done{false}, suspended{false};
         std::atomic<int> blocks{0};
         // Odd while a switch is in progress; a block that sees the same even count before and after
         // it ran wholly in one settled state.
         std::atomic<int> switching{0};
         const auto mains = [&](bool on)
         {
             ++switching;
             h.mains(on);
             suspended = !on;
             ++switching;
         };
         std::thread other(
             [&]
             {
                 // Each switch waits for the audio thread to render a few blocks after it; then
                 // switches in quick succession, in the middle of blocks.
                 for (int i = 0; i < 40; ++i)
                 {
                     mains(i % 2 != 0);
                     for (const int from = blocks; blocks < from + 3;)
                         std::this_thread::yield();
                 }
                 for (int i = 0; i < 200; ++i)
                     mains(i % 2 != 0);
                 mains(true);
                 done = true;
             });
         auto on = noteOn(60);
         int suspendedBlocks = 0, soundingSuspendedBlocks = 0;
         while (!done)
         {
             EventList list;
             list.add(reinterpret_cast<vst2::VstEvent*>(&on));
             h.send(list.get());
             const int before = switching;
             const bool wasSuspended = suspended;
             const float peak = h.process();
             if (before % 2 == 0 && switching == before && wasSuspended)
             {
                 ++suspendedBlocks;
                 if (peak != 0.0f)
                     ++soundingSuspendedBlocks;
             }
             ++blocks;
         }
         other.join();
         if (soundingSuspendedBlocks > 0)
             return soundWhileSuspended;
         if (suspendedBlocks == 0)
             return nothingChecked;
         EventList list;
         list.add(reinterpret_cast<vst2::VstEvent*>(&on));
         h.send(list.get());
         return h.playFor(20) > 0.01f ? fine : noSound;
     }},
};
} // namespace

TEST(PluginHostCalls, SequencesRealHostsMakeNeitherCrashNorPlayWhileSuspended)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& s : sequences)
    {
        SCOPED_TRACE(s.what);
        EXPECT_EXIT(
            {
                RawHost host;
                finish(s.run(host));
            },
            ::testing::ExitedWithCode(fine), "")
            << "exit 2: sound while suspended, 3: no sound, 4: no block ran wholly while suspended";
    }
}

// A host's audio thread plays a note that a modulator learns as its key switch, then plays it to select
// that modulator: both change a parameter that the host records, and neither may touch the heap there.
TEST(PluginHostCalls, AKeySwitchLearntAndPlayedOnTheAudioThreadAllocatesNothingAndReachesTheHost)
{
    if (!allocation_counter::available())
        GTEST_SKIP() << "the sanitizers replace the allocator";
    RawHost host;
    host.mains(true);
    constexpr int dynamicSwitch = 332, dynamicNote = 333, keySwitchModulator = 407;
    host.effect->setParameter(host.effect, dynamicSwitch, 1.0f); // "Mod Modulator 1 Dynamic Switch"
    host.effect->setParameter(host.effect, dynamicNote, 0.5f);   // item 2 of 3: learn the next note
    for (auto& a : automated)
        a = 0;

    long heapOperations = -1;
    std::thread audio(
        [&]
        {
            host.playFor(8); // no notes yet: the first note is the one learnt

            auto learnt = noteOn(61);
            EventList learn, play;
            learn.add(reinterpret_cast<vst2::VstEvent*>(&learnt));
            play.add(reinterpret_cast<vst2::VstEvent*>(&learnt));
            auto* learnList = learn.get();
            auto* playList = play.get();

            allocation_counter::Scope scope;
            host.send(learnList);
            host.playFor(2);
            host.send(playList);
            host.playFor(2);
            heapOperations = scope.count();
        });
    audio.join();

    EXPECT_EQ(heapOperations, 0);
    EXPECT_GE(automated[dynamicNote].load(), 1) << "the learnt note";
    EXPECT_GE(automated[keySwitchModulator].load(), 1) << "the key switch";
    EXPECT_EQ(host.effect->getParameter(host.effect, dynamicNote), 1.0f) << "item 3: the learnt note";
}

// Connection attempts to X servers made anywhere in the process (X's client library included): the
// test program replaces the C library's connect(), and hands every call on to it. Under the
// sanitizers, which replace connect() themselves, attempts are not counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TORVEX_COUNT_X_CONNECTS 0
#else
#define TORVEX_COUNT_X_CONNECTS 1
#endif

namespace
{
std::atomic<int> xConnectAttempts{0};

// A local X server's socket ("/tmp/.X11-unix/X0", abstract or not), or a TCP port of displays 0 to 299.
bool isXServerAddress(const sockaddr* address, socklen_t length)
{
    if (address == nullptr)
        return false;
    if (address->sa_family == AF_UNIX && length > offsetof(sockaddr_un, sun_path))
    {
        const auto* unixAddress = reinterpret_cast<const sockaddr_un*>(address);
        const std::string path(unixAddress->sun_path, length - offsetof(sockaddr_un, sun_path));
        return path.find(".X11-unix") != std::string::npos;
    }
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in))
    {
        const int port = ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
        return port >= 6000 && port < 6300;
    }
    return false;
}
} // namespace

#if TORVEX_COUNT_X_CONNECTS
extern "C" __attribute__((visibility("default"))) int connect(int fd, const sockaddr* address,
                                                              socklen_t length)
{
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    if (isXServerAddress(address, length))
        ++xConnectAttempts;
    return real(fd, address, length);
}
#endif

namespace
{
// A stand-in for an X server on the loopback interface (display N listens on port 6000 + N): it
// counts the connections made to it and closes each at once, so that a client gives up instead of
// waiting for the server's greeting. The count is taken before the close that ends the client's wait.
class CountingDisplay
{
public:
    CountingDisplay()
    {
        for (int n = 90; n < 200 && listener < 0; ++n)
        {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons((uint16_t)(6000 + n));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(fd, 8) == 0)
            {
                listener = fd;
                number = n;
            }
            else
                close(fd);
        }
        if (listener >= 0)
            server = std::thread([this] { serve(); });
    }

    ~CountingDisplay()
    {
        stop = true;
        if (server.joinable())
            server.join();
        if (listener >= 0)
            close(listener);
    }

    bool ok() const { return listener >= 0; }
    std::string name() const { return "127.0.0.1:" + std::to_string(number); }
    int connections() const { return accepted.load(); }

private:
    void serve()
    {
        while (!stop)
        {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            const int client = accept(listener, nullptr, nullptr);
            if (client >= 0)
            {
                ++accepted;
                close(client);
            }
        }
    }

    int listener = -1, number = 0;
    std::atomic<int> accepted{0};
    std::atomic<bool> stop{false};
    std::thread server;
};

// A loopback display number that nothing listens on.
std::string absentDisplay()
{
    CountingDisplay taken; // bound, then closed again below: nobody listens there afterwards
    return taken.ok() ? taken.name() : "127.0.0.1:99";
}

bool xLibraryLoaded()
{
    void* x = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x != nullptr)
        dlclose(x);
    return x != nullptr;
}

enum DisplayOutcome
{
    rendered = 0,
    silent = 3,
    xLoadedWithoutEditor = 4,
    connectedWithoutEditor = 5,
    noConnectionForEditor = 6,
    noStandIn = 7,
};

enum class Display
{
    unset,
    absent,
    standIn
};

// Loads the plug-in, plays a note, and reports whether it reached for X on the way.
DisplayOutcome loadAndPlay(Display display)
{
    CountingDisplay standIn;
    if (display == Display::unset)
        unsetenv("DISPLAY");
    else if (display == Display::absent)
        setenv("DISPLAY", absentDisplay().c_str(), 1);
    else if (!standIn.ok())
        return noStandIn;
    else
        setenv("DISPLAY", standIn.name().c_str(), 1);
    const bool loadedBefore = xLibraryLoaded();
    const int attemptsBefore = xConnectAttempts.load();

    RawHost host;
    host.mains(true);
    auto on = noteOn(60);
    EventList list;
    list.add(reinterpret_cast<vst2::VstEvent*>(&on));
    host.send(list.get());
    if (host.playFor(20) <= 0.01f)
        return silent;
    if (!loadedBefore && xLibraryLoaded())
        return xLoadedWithoutEditor;
    if (standIn.connections() != 0 || xConnectAttempts.load() != attemptsBefore)
        return connectedWithoutEditor;
    if (display != Display::standIn)
        return rendered;

    // Asked for its editor's size, it builds the editor and reaches for the display now.
    vst2::ERect* rect = nullptr;
    host.dispatch(vst2::effEditGetRect, 0, 0, &rect);
    return standIn.connections() > 0 ? rendered : noConnectionForEditor;
}
} // namespace

// A host that renders without a screen never has the plug-in reach for an X server: not the one
// DISPLAY names, nor the ":0.0" JUCE falls back to when it is unset. Once an editor is wanted, the
// plug-in connects.
TEST(PluginHostCalls, TheXServerIsReachedOnlyForAnEditor)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char* what;
        Display display;
    } cases[] = {
        {"DISPLAY unset", Display::unset},
        {"DISPLAY naming a server that is not there", Display::absent},
        {"DISPLAY naming a server that counts connections; then the editor's size is asked for",
         Display::standIn},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(std::_Exit(loadAndPlay(c.display)), ::testing::ExitedWithCode(rendered), "")
            << "exit 3: silent, 4: X library loaded, 5: connected without an editor, 6: no connection "
               "for the editor, 7: no port for the stand-in";
    }
}

// A copy of the binary installed without its images (a broken installation) opens its editor with
// an error message for the user. When the display it names cannot be reached, the message goes to the
// error stream instead of to an alert window that has no display to open on.
TEST(PluginHostCalls, AnEditorWithoutItsImagesOrADisplayReportsTheFaultWithoutACrash)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    const auto lonelyCopy = folder.getFile().getChildFile(torvexPlugin.getFileName());
    ASSERT_TRUE(torvexPlugin.copyFileTo(lonelyCopy));
    EXPECT_EXIT(
        {
            CountingDisplay standIn;
            if (!standIn.ok())
                std::_Exit(noStandIn);
            setenv("DISPLAY", standIn.name().c_str(), 1);
            RawHost host(lonelyCopy);
            vst2::ERect* rect = nullptr;
            host.dispatch(vst2::effEditGetRect, 0, 0, &rect);
            // Whatever the editor queued for the message thread runs before the plug-in goes.
            host.dispatch(vst2::effEditIdle);
            host.dispatch(vst2::effClose);
            std::_Exit(standIn.connections() > 0 ? rendered : noConnectionForEditor);
        },
        ::testing::ExitedWithCode(rendered), "Resource folder unfound");
    folder.getFile().deleteRecursively();
}

namespace
{
vst2::VstMidiEvent midi(int status, int data1, int data2, int frame)
{
    vst2::VstMidiEvent e{};
    e.type = vst2::kVstMidiType;
    e.byteSize = sizeof(e);
    e.deltaFrames = frame;
    e.midiData[0] = (char)status;
    e.midiData[1] = (char)data1;
    e.midiData[2] = (char)data2;
    return e;
}
} // namespace

// A host's audio thread plays a phrase through the binary: chords past the voice count (voices are
// stolen), their note-offs, pitch bend, channel pressure, the modulation wheel and the sustain pedal.
// Once the first blocks have run, neither the wrapper nor the plug-in touches the heap on that thread.
TEST(PluginHostCalls, APlayedPhraseOnTheAudioThreadAllocatesNothing)
{
    if (!allocation_counter::available())
        GTEST_SKIP() << "the sanitizers replace the allocator";
    constexpr int blocks = 64;
    std::vector<std::vector<vst2::VstMidiEvent>> events(blocks);
    for (int b = 0; b < blocks; ++b)
    {
        auto& e = events[(size_t)b];
        e.reserve(32);
        const int root = 48 + b / 8;
        for (int n = 0; n < 10 && b % 8 == 0; ++n)
            e.push_back(midi(0x90, root + 3 * n, 90, n));
        for (int n = 0; n < 10 && b % 8 == 4; ++n)
            e.push_back(midi(0x80, root + 3 * n, 0, n));
        const int bend = (b * 997) % 16384;
        e.push_back(midi(0xE0, bend & 0x7f, bend >> 7, 20));
        e.push_back(midi(0xD0, (b * 13) % 128, 0, 40));
        e.push_back(midi(0xB0, 1, (b * 7) % 128, 60));
        if (b % 16 == 2 || b % 16 == 10)
            e.push_back(midi(0xB0, 64, b % 16 == 2 ? 127 : 0, 80));
    }
    std::vector<EventList> lists(blocks);
    std::vector<vst2::VstEvents*> prepared;
    for (int b = 0; b < blocks; ++b)
    {
        for (auto& e : events[(size_t)b])
            lists[(size_t)b].add(reinterpret_cast<vst2::VstEvent*>(&e));
        prepared.push_back(lists[(size_t)b].get());
    }

    RawHost host;
    host.mains(true);
    long heapOperations = -1;
    float peak = 0.0f;
    std::thread audio(
        [&]
        {
            host.playFor(4);
            allocation_counter::Scope scope;
            for (int b = 0; b < blocks; ++b)
            {
                host.send(prepared[(size_t)b]);
                peak = std::max(peak, host.process());
            }
            heapOperations = scope.count();
        });
    audio.join();

    EXPECT_EQ(heapOperations, 0);
    EXPECT_GT(peak, 0.01f) << "the phrase sounds";
}

// A host's threads at once on one instance, as real hosts call: the audio thread renders notes; an
// automation thread sets parameters and reads them back with their texts; the host's main thread makes
// and closes another instance, saves and restores the state chunk (program and bank) and switches the
// plug-in off and on. Run under the
// thread sanitizer by scripts/sanitize.sh; here it checks that every block stays finite and that the
// instance plays once the threads are done.
TEST(PluginHostCalls, AutomationChunksAndSwitchesFromOtherThreadsWhileTheAudioThreadRenders)
{
    RawHost host;
    host.mains(true);
    auto* effect = host.effect;
    void* startingData = nullptr;
    const auto startingSize = host.dispatch(vst2::effGetChunk, 0, 0, &startingData);
    ASSERT_TRUE(startingData != nullptr && startingSize > 0);
    std::vector<char> startingSound(static_cast<const char*>(startingData),
                                    static_cast<const char*>(startingData) + startingSize);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, automationRounds{0}, chunkRounds{0}, badBlocks{0};

    std::thread audio(
        [&]
        {
            std::vector<float> left(blockSize), right(blockSize);
            int note = 40;
            while (!stop)
            {
                auto on = noteOn(note, blocks % blockSize);
                auto off = midi(0x80, 40 + (note + 19) % 36, 0, (blocks * 7) % blockSize);
                EventList list;
                list.add(reinterpret_cast<vst2::VstEvent*>(&on));
                list.add(reinterpret_cast<vst2::VstEvent*>(&off));
                host.send(list.get());
                float* outputs[2] = {left.data(), right.data()};
                effect->processReplacing(effect, nullptr, outputs, blockSize);
                for (int i = 0; i < blockSize; ++i)
                    if (!std::isfinite(left[(size_t)i]) || !std::isfinite(right[(size_t)i]))
                    {
                        ++badBlocks;
                        break;
                    }
                note = 40 + (note - 40 + 5) % 36;
                ++blocks;
            }
        });

    std::thread automation(
        [&]
        {
            unsigned seed = 17;
            const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
            char text[256];
            while (!stop)
            {
                for (int i = 0; i < 64; ++i)
                {
                    const int index = (int)(next() % (unsigned)effect->numParams);
                    effect->setParameter(effect, index, (float)(next() % 1001) / 1000.0f);
                    (void)effect->getParameter(effect, index);
                    std::memset(text, 0, sizeof(text));
                    host.dispatch(vst2::effGetParamDisplay, index, 0, text);
                }
                ++automationRounds;
            }
        });

    std::thread hostMain(
        [&]
        {
            {
                // Another instance made, played and closed while the first one renders.
                RawHost other;
                other.mains(true);
                other.process();
                other.dispatch(vst2::effClose);
            }
            while (!stop)
            {
                for (const int bank : {0, 1})
                {
                    void* data = nullptr;
                    const auto size = host.dispatch(vst2::effGetChunk, bank, 0, &data);
                    if (data != nullptr && size > 0)
                    {
                        // The plug-in may reuse its chunk's memory at the next call: the host keeps a copy.
                        std::vector<char> copy(static_cast<const char*>(data),
                                               static_cast<const char*>(data) + size);
                        host.dispatch(vst2::effSetChunk, bank, (vst2::VstIntPtr)copy.size(), copy.data());
                    }
                }
                host.mains(false);
                host.mains(true);
                ++chunkRounds;
            }
        });

    // However slow the machine (the sanitizers slow it a lot), every thread has done its part.
    while (blocks < 200 || automationRounds < 20 || chunkRounds < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    audio.join();
    automation.join();
    hostMain.join();

    EXPECT_EQ(badBlocks.load(), 0) << "blocks with a sample that is not a number";
    host.dispatch(vst2::effSetChunk, 0, (vst2::VstIntPtr)startingSound.size(), startingSound.data());
    auto on = noteOn(60);
    EventList list;
    list.add(reinterpret_cast<vst2::VstEvent*>(&on));
    host.send(list.get());
    EXPECT_GT(host.playFor(20), 0.01f) << "the starting sound, set again, plays";
    // Closed as hosts close it: nothing of the instance is left for the plug-in's message thread to call
    // while the program's statics go.
    host.dispatch(vst2::effClose);
}
