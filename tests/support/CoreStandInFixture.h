#pragma once

// A headless session test whose brain is the stand-in brain of the source tree: it records
// what it received into the home's "received.txt" and answers from its "script.json".
#include "daw/agent/SharedBrain.h"
#include "daw/core/Session.h"
#include "tests/support/StandInBrainEnv.h"

#include <memory>

namespace qtest
{
    /** `Base` (a SessionTest) with the stand-in brain as the brain; the script starts empty
        ("{}"). At the end the session's errand is stopped and its brain let go. */
    template <typename Base>
    class WithStandInBrain : public Base
    {
    protected:
        juce::File recordFile, scriptFile;
        std::unique_ptr<StandInBrainEnv> standIn;

        void SetUp() override
        {
            Base::SetUp();
            SharedBrain::instance().discard();
            recordFile = this->home().getChildFile ("received.txt");
            scriptFile = this->home().getChildFile ("script.json");
            standIn = std::make_unique<StandInBrainEnv> (recordFile, scriptFile);
            useScript ("{}");
        }

        void TearDown() override
        {
            if (this->session != nullptr)
            {
                this->session->errands().stop (-1);
                this->session->brain().client().stop();
            }

            SharedBrain::instance().discard();
            standIn.reset();
            Base::TearDown();
        }

        void useScript (const juce::String& json)
        {
            ASSERT_TRUE (scriptFile.replaceWithText (json));
        }

        dawcore::BrainLink& link() { return this->session->brain(); }

        /** Starts the errand on the session and waits for its end and for what it posted to
            the message thread. */
        void runErrandToEnd (const juce::String& name, int limitMs = 60000)
        {
            ASSERT_TRUE (this->session->startErrand (name)) << name;
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! this->session->errands().isRunning(); }, limitMs)) << name;
            bool settled = false;
            juce::MessageManager::callAsync ([&settled] { settled = true; });
            ASSERT_TRUE (qtest::pumpUntil ([&settled] { return settled; }, 5000));
        }

        /** The result the session sent back for the brain's request of that id (void when none). */
        juce::var replyTo (int id)
        {
            const auto lines = standInReceived (recordFile);
            const int at = standInReplyLine (lines, id);
            return at >= 0 ? lines[at]["result"] : juce::var();
        }

        /** The received requests of a method, parsed, once `atLeast` arrived (5 s at most). */
        juce::Array<juce::var> requestsOf (const juce::String& method, int atLeast = 1)
        {
            return standInRequestsOf (recordFile, method, atLeast);
        }
    };
}
