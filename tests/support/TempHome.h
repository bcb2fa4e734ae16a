#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A temporary folder of a test's own, removed with its contents however the test ends.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const char* prefix)
    {
        std::error_code error;
        const auto base = std::filesystem::temp_directory_path(error);
        std::string pattern = ((error ? "/tmp" : base) / (std::string(prefix) + "-XXXXXX")).string();
        if (const char* made = mkdtemp(pattern.data()))
            folder = made;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool exists() const { return !folder.empty(); }
    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
};

// While it lives, HOME, the XDG folders that JUCE and plug-ins read, and TMPDIR point into a fresh
// temporary folder (and a test without a display gets one that does not exist), so that tests never touch the
// real user's files and whatever they leave goes with the folder at the end. Made first thing in main, before
// anything reads those variables. Some plug-ins make only their own folder and expect the ones above it, so
// those exist.
class TemporaryHome
{
public:
    explicit TemporaryHome(const char* prefix) : home(prefix)
    {
        if (!home.exists())
            return;
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", makeInside(".config").c_str(), 1);
        setenv("XDG_DATA_HOME", makeInside(".local/share").c_str(), 1);
        setenv("TMPDIR", makeInside("tmp").c_str(), 1);
        // Without a display JUCE tries ":0", which may be another test run's virtual X server (they
        // pick the first free display): a headless test never connects to one it does not own.
        const char* display = getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            setenv("DISPLAY", ":65535", 1);
    }

    const std::filesystem::path& path() const { return home.path(); }

private:
    std::string makeInside(const char* relative) const
    {
        const auto folder = home.path() / relative;
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        return folder.string();
    }

    TemporaryFolder home;
};
