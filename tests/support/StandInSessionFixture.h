#pragma once

// A headless session whose brain is the stand-in brain, recording what it received and
// answering from its script. Needs no window and no display.
#include "daw/agent/SharedBrain.h"
#include "daw/core/brain/Errands.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/StandInBrainEnv.h"

namespace qtest
{
    /** A SessionTest with the stand-in brain as its brain: what it receives goes to
        `recordFile`, it answers from `scriptFile` (read once, when the brain starts). */
    class StandInSessionTest : public SessionTest
    {
    protected:
        juce::File recordFile, scriptFile;
        std::unique_ptr<StandInBrainEnv> standIn;

        void SetUp() override
        {
            SessionTest::SetUp();
            SharedBrain::instance().discard();
            recordFile = home().getChildFile ("received.txt");
            scriptFile = home().getChildFile ("script.json");
            standIn = std::make_unique<StandInBrainEnv> (recordFile, scriptFile);
            useScript ("{}");
        }

        /** The running errand stops and the link closes before the brain is let go. */
        void TearDown() override
        {
            if (session != nullptr)
            {
                session->errands().stop (-1);
                session->brain().client().stop();
            }

            SharedBrain::instance().discard();
            standIn.reset();
            SessionTest::TearDown();
        }

        void useScript (const juce::String& json) { ASSERT_TRUE (scriptFile.replaceWithText (json)); }
    };
}
