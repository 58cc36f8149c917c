// The brain's extra environment as a session starts it: the cloud address from this
// process's environment, else the setting.

#include "daw/core/brain/BrainLink.h"
#include "tests/support/StandInRecord.h"

#include <gtest/gtest.h>

TEST (CoreBrainEnvironment, TheCloudUrlComesFromTheEnvironmentElseTheSetting)
{
    const juce::String setting ("https://cloud.pelvaron.com");
    struct Case { const char* value; juce::String expected; };
    const Case cases[] = {
        { "\"https://cloud.example/a\"", "https://cloud.example/a" },   // quotes removed
        { "https://cloud.example/b", "https://cloud.example/b" },
        { "", setting },                                                  // empty counts as unset
    };

    for (auto& c : cases)
    {
        const qtest::ScopedEnv cloud ("PELVARON_CLOUD_URL", c.value);
        const auto env = dawcore::BrainLink::environment (setting);
        EXPECT_EQ (env.size(), 1);
        EXPECT_EQ (env["PELVARON_CLOUD_URL"], c.expected) << c.value;
    }
}
