// What every new instance pays for the user's preset folders before it can play: the factory check
// (once the version is installed) and the old-folder check, on the shipped factory presets. Runs in a
// temporary home; the installation is the build's layout.

#include <benchmark/benchmark.h>

#include "core/presets/PresetFiles.h"
#include "platform/ProgramPath.h"
#include "support/TempHome.h"

namespace
{
juce::File shipped()
{
    return juce::File(TORVEX_SHIPPED_DATA).getChildFile("Preset").getChildFile("Factory");
}

void installedFactoryCheck(benchmark::State& state)
{
    preset_files::installFactoryPresets(shipped()); // the first start
    for (auto _ : state)
        benchmark::DoNotOptimize(preset_files::installFactoryPresets(shipped()));
}

void noOldFolder(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(preset_files::migrateOldPresetFolder());
}
} // namespace

int main(int argc, char** argv)
{
    const TemporaryHome home("torvex-bench-home");
    benchmark::RegisterBenchmark("FactoryPresets/installedCheck", installedFactoryCheck)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OldPresetFolder/absent", noOldFolder)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
