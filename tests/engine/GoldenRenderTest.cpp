#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "golden/GoldenCases.h"

// The engine renders the stored cases sample for sample (a zero's sign aside, which no one hears).

namespace
{
std::vector<float> readStored(const golden::Case& c)
{
    std::ifstream in(std::string(TORVEX_GOLDEN_DIR) + "/" + golden::fileName(c), std::ios::binary);
    std::vector<float> data;
    if (!in)
        return data;
    in.seekg(0, std::ios::end);
    const auto bytes = (size_t)in.tellg();
    in.seekg(0);
    data.resize(bytes / sizeof(float));
    in.read(reinterpret_cast<char*>(data.data()), (std::streamsize)(data.size() * sizeof(float)));
    return data;
}

class GoldenRender : public ::testing::TestWithParam<golden::Case>
{
};
} // namespace

TEST_P(GoldenRender, MatchesTheStoredRender)
{
    const golden::Case& c = GetParam();
    const auto stored = readStored(c);
    ASSERT_EQ(stored.size(), (size_t)(c.samples - c.keepFrom) * 2)
        << "missing or short: " << golden::fileName(c);

    // Voices render side by side with SSE2, and with AVX2 where the processor has it: both as stored.
    std::vector<std::pair<const char*, operator_lanes::Kernel>> kernels{{"SSE2", operator_lanes::renderSse2}};
    if (__builtin_cpu_supports("avx2"))
        kernels.push_back({"AVX2", operator_lanes::renderAvx2});
    for (const auto& [kernelName, kernel] : kernels)
    {
        SCOPED_TRACE(kernelName);
        const auto rendered = golden::render(c, kernel);
        ASSERT_EQ(rendered.size(), stored.size());

        float peak = 0.0f;
        size_t firstDifference = rendered.size();
        for (size_t i = 0; i < rendered.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(rendered[i])) << i;
            peak = std::max(peak, std::abs(stored[i]));
            if (rendered[i] != stored[i] && firstDifference == rendered.size())
                firstDifference = i;
        }
        EXPECT_EQ(firstDifference, rendered.size())
            << "frame " << firstDifference / 2 << (firstDifference % 2 ? " right" : " left") << ": rendered "
            << rendered[firstDifference] << ", stored " << stored[firstDifference];
        // Every case but the silent ones makes sound, so a case cannot pass by rendering nothing.
        if (c.notes > 0 || c.events)
        {
            EXPECT_GT(peak, 1.0e-3f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenRender, ::testing::ValuesIn(golden::cases()),
                         [](const ::testing::TestParamInfo<golden::Case>& info)
                         {
                             std::string name = info.param.name;
                             for (auto& ch : name)
                                 if (!std::isalnum((unsigned char)ch))
                                     ch = '_';
                             return name;
                         });
