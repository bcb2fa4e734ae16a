#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"

TEST(Processor, Identity)
{
    DravelAudioProcessor p;
    EXPECT_EQ(p.getName(), "Torvex");
}
