#pragma once

// A headless session test whose session reaches no brain: the brain named is a program that is
// not there and no errand starts by itself, so the brain hears nothing of what the test does.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/StandInRecord.h"

#include <memory>

namespace qtest
{
    /** `Base` (a SessionTest) with no brain to reach, set before the session opens and let go
        after it closed. */
    template <typename Base>
    class WithoutBrain : public Base
    {
    protected:
        void SetUp() override
        {
            brainVar = std::make_unique<ScopedEnv> ("PELVARON_DAW_BRAIN", juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                                             .getChildFile ("no-brain-here").getFullPathName());
            noAutoBrain = std::make_unique<ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
            Base::SetUp();
        }

        void TearDown() override
        {
            Base::TearDown();
            noAutoBrain.reset();
            brainVar.reset();
        }

        std::unique_ptr<ScopedEnv> brainVar, noAutoBrain;
    };
}
