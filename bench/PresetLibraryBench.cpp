// What a preset library of N presets costs (each a full preset document of about 160 KB, as SAVE
// writes it), and how long hostile documents within the size limit hold the XML reading:
//   Instance/N                 building and deleting a processor with N presets in its preset folder
//   FirstListing/N             the first list of the process: every file read for its "Meta"
//   FirstListingWhole/N        the same list made by parsing every file whole (what the list cost before)
//   LaterListing/N             a later instance's list: a walk of the folder, nothing read again
//   Hostile/<case>             refusing or reading one document of about 4 MB
// Runs under a temporary HOME of its own. --benchmark_filter='Instance' for one group.

#include <benchmark/benchmark.h>

#include "core/BoundedXml.h"
#include "core/DravelAudioProcessor.h"
#include "core/XmlFiles.h"
#include "core/presets/PresetDatabase.h"
#include "core/presets/PresetFiles.h"
#include "core/presets/PresetLibrary.h"
#include "support/TempHome.h"

#include <functional>
#include <map>
#include <string>

namespace
{
constexpr int librarySizes[] = {0, 100, 1000};

// The user's preset folder holding exactly n presets.
juce::File libraryOf(int n)
{
    static int made = 0;
    static juce::String text;
    const juce::File user = preset_files::userFolder().getChildFile("library");
    const auto copy = [&](int i) { return user.getChildFile("copy-" + juce::String(i) + ".tvxpreset"); };
    if (text.isEmpty())
    {
        DravelAudioProcessor p;
        PresetEntry entry(&p.presetDatabase);
        entry.name = "Copy";
        entry.tagNames = {"Bench"};
        text = entry.createPresetXml()->toString();
        user.createDirectory();
    }
    for (; made < n; ++made)
        copy(made).replaceWithText(
            text.replace("PresetName=\"Copy\"", "PresetName=\"Copy " + juce::String(made) + "\""));
    for (; made > n; --made)
        copy(made - 1).deleteFile();
    return preset_files::presetRoot();
}

void instance(benchmark::State& state)
{
    libraryOf((int)state.range(0));
    for (auto _ : state)
    {
        DravelAudioProcessor p;
        benchmark::DoNotOptimize(&p);
    }
}

void firstListing(benchmark::State& state)
{
    const juce::File root = libraryOf((int)state.range(0));
    for (auto _ : state)
    {
        PresetLibrary library;
        benchmark::DoNotOptimize(library.presetsIn(root)->size());
    }
}

void firstListingWhole(benchmark::State& state)
{
    const juce::File root = libraryOf((int)state.range(0));
    for (auto _ : state)
    {
        int listed = 0;
        for (const auto& item : juce::RangedDirectoryIterator(
                 root, true, preset_files::pattern, juce::File::findFiles | juce::File::ignoreHiddenFiles))
        {
            PresetEntry entry(nullptr);
            entry.readMeta(xml_files::read(item.getFile()).get(), item.getFile().getFullPathName());
            listed += entry.filePath.isNotEmpty();
        }
        benchmark::DoNotOptimize(listed);
    }
}

void laterListing(benchmark::State& state)
{
    const juce::File root = libraryOf((int)state.range(0));
    PresetLibrary::shared().presetsIn(root);
    for (auto _ : state)
    {
        PresetDatabase database(nullptr);
        database.scan(root);
        benchmark::DoNotOptimize(database.getEntries().size());
    }
}

std::string repeat(const std::string& s, size_t times)
{
    std::string out;
    out.reserve(s.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += s;
    return out;
}

const std::map<std::string, std::function<std::string()>>& hostileDocuments()
{
    static const std::map<std::string, std::function<std::string()>> documents{
        {"references in one value", [] { return "<a v='" + repeat("&#65;", 830000) + "'/>"; }},
        {"references in one value under the work limit",
         [] { return "<a v='" + repeat("&#65;", 11000) + "'/>"; }},
        {"ampersands without an end", [] { return "<a>" + repeat("&", 4000000) + "</a>"; }},
        {"references in text", [] { return "<a>" + repeat("&#65;", 830000) + "</a>"; }},
        {"many attribute names",
         []
         {
             std::string s = "<a>";
             for (int i = 0; i < 4000; ++i)
                 s += "<b n" + std::to_string(i) + "='1' m" + std::to_string(i) + "='2'/>";
             return s + "</a>";
         }},
        {"deepest nesting, widest elements",
         []
         {
             std::string s;
             for (int d = 0; d < 15; ++d)
                 s += "<e>";
             s += repeat("<f x='1' y='2' z='3'/>", 4000);
             for (int d = 0; d < 15; ++d)
                 s += "</e>";
             return s;
         }},
        {"long comments",
         [] { return "<a>" + repeat("<!--" + std::string(1000, '-') + "-->", 3900) + "</a>"; }},
    };
    return documents;
}

void hostile(benchmark::State& state, const std::string& name)
{
    const std::string text = hostileDocuments().at(name)();
    bool read = false;
    for (auto _ : state)
    {
        read = bounded_xml::parse(text.data(), text.size()) != nullptr;
        benchmark::DoNotOptimize(read);
    }
    state.counters["read"] = read ? 1 : 0;
    state.counters["MB"] = (double)text.size() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    TemporaryHome home("torvex-bench-presets");
    juce::ScopedJuceInitialiser_GUI juce;
    for (const int n : librarySizes)
    {
        benchmark::RegisterBenchmark("Instance", instance)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("FirstListing", firstListing)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("FirstListingWhole", firstListingWhole)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("LaterListing", laterListing)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    for (const auto& [name, make] : hostileDocuments())
        benchmark::RegisterBenchmark(("Hostile/" + name).c_str(), hostile, name)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
