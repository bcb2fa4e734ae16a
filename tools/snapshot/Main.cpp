// torvex-snapshot: draws components of the editor to PNG files without a display.
//   torvex-snapshot --list
//   torvex-snapshot [--out DIR] [--scale 1|2] [--set ID=VALUE]... (--all | NAME...)
// Each NAME gives DIR/NAME.png (1x) and DIR/NAME@2x.png (2x) unless --scale picks one. --set gives a
// parameter (by its id) a value in its own units before the components are built.

#include "Snapshot.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace
{
// The pictures never depend on, or change, the user's own settings and documents: the tool runs in a
// home folder of its own, removed when it ends.
class OwnHome
{
public:
    // mkdtemp() creates the folder and writes its final name into the pattern. If it fails, the
    // folder path stays empty, the environment is left as it was and the destructor removes
    // nothing.
    OwnHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "torvex-snapshot-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / ".local/share").c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    ~OwnHome()
    {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

private:
    std::filesystem::path folder;
};

int usage()
{
    std::cerr << "usage: torvex-snapshot --list\n"
                 "       torvex-snapshot [--out DIR] [--scale 1|2] [--set ID=VALUE]... (--all | NAME...)\n";
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    // Declared first, so HOME is changed before JUCE starts and the folder is removed only after
    // everything below is destroyed, on early returns too.
    const OwnHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    const auto& registry = snapshot::catalogue();

    juce::File out = juce::File::getCurrentWorkingDirectory();
    std::vector<int> scales{1, 2};
    std::vector<std::pair<juce::String, float>> settings;
    juce::StringArray names;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::String::fromUTF8(argv[i]);
        // An option that lacks its value fails its own branch and falls through to the "--" check,
        // which prints the usage.
        const bool hasValue = i + 1 < argc;
        if (arg == "--list")
        {
            for (const auto& e : registry.entries())
                std::cout << e.name << " (" << e.width << " x " << e.height << "): " << e.description << '\n';
            return 0;
        }
        if (arg == "--all")
            for (const auto& e : registry.entries())
                names.add(e.name);
        else if (arg == "--out" && hasValue)
            out = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[++i]));
        else if (arg == "--scale" && hasValue)
        {
            // Text that is not a number reads as 0 and is refused as well.
            const int s = juce::String(argv[++i]).getIntValue();
            if (s != 1 && s != 2)
                return usage();
            scales = {s};
        }
        else if (arg == "--set" && hasValue)
        {
            const juce::String setting = juce::String::fromUTF8(argv[++i]);
            if (!setting.containsChar('='))
                return usage();
            // Splits at the last "=", so an id may contain one: "A=B=0.5" sets "A=B" to 0.5.
            settings.push_back({setting.upToLastOccurrenceOf("=", false, false),
                                setting.fromLastOccurrenceOf("=", false, false).getFloatValue()});
        }
        else if (arg.startsWith("--"))
            return usage();
        else
            names.add(arg);
    }
    if (names.isEmpty())
        return usage();

    int failures = 0;
    for (const auto& name : names)
    {
        const auto* entry = registry.find(name);
        if (entry == nullptr)
        {
            // An unknown name is counted and skipped, so the remaining pictures are still drawn.
            std::cerr << "torvex-snapshot: no component named " << name << " (see --list)\n";
            ++failures;
            continue;
        }
        for (int scale : scales)
        {
            // A new processor for each picture and scale, because building a sheet can change
            // parameters and assignments that would otherwise show up in the next one.
            DravelAudioProcessor processor;
            for (const auto& [id, units] : settings)
            {
                auto* p = processor.getDvParameter(processor.getParameterIndexByName(id));
                if (p == nullptr)
                {
                    std::cerr << "torvex-snapshot: no parameter named " << id << '\n';
                    // Stops the whole run, since the same settings apply to all pictures.
                    return 2;
                }
                p->setValue(p->normalise(units));
            }
            // Declared after the processor it refers to, so it is destroyed first.
            const snapshot::OpenEditorStandIn editor(processor);
            const juce::File file = out.getChildFile(name + (scale == 1 ? ".png" : "@2x.png"));
            if (snapshot::writePng(snapshot::render(*entry, processor, scale), file))
                std::cout << file.getFullPathName() << '\n';
            else
            {
                std::cerr << "torvex-snapshot: cannot write " << file.getFullPathName() << '\n';
                ++failures;
            }
        }
    }
    // 0 means that all pictures were written and 1 that at least one failed, while 2 is kept for
    // wrong arguments.
    return failures == 0 ? 0 : 1;
}
