#pragma once

#include "daw/agent/SharedBrain.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

/** A session window's tests against the real stand-in brain: the brain the source tree
    holds, what it received recorded into "received.jsonl", its steps read from
    "script.json", and no brain started by the window on its own. */
class AppStandInBrainTest : public qtest::TempHomeTest
{
protected:
    juce::File record, script;
    std::unique_ptr<qtest::ScopedEnv> brainPath, recordPath, scriptPath, noAutoBrain;
    std::unique_ptr<DawComponent> w;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        SharedBrain::instance().discard();
        record = home().getChildFile ("received.jsonl");
        script = home().getChildFile ("script.json");
        brainPath = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", qtest::standInBrain().getFullPathName());
        recordPath = std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_RECORD", record.getFullPathName());
        scriptPath = std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_SCRIPT", script.getFullPathName());
        noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
    }

    void TearDown() override
    {
        w.reset();
        dawsession::agentTurnActiveFlag() = false;
        SharedBrain::instance().discard();
        brainPath.reset(); recordPath.reset(); scriptPath.reset(); noAutoBrain.reset();
        TempHomeTest::TearDown();
    }

    /** The window on the desktop with the engineer panel shown. */
    void showWithEngineer()
    {
        w->setBounds (0, 0, 1400, 900);
        w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        w->setVisible (true);
        w->invokeCommand (dawcmd::idForKey ("view.toggle_engineer"), juce::JSON::parse (R"({"on":true})"));
        w->resized();
        qtest::pumpFor (50);   // lets the shown window's posted layout run; each test then waits on what it needs
    }

    /** The result the window sent back for the brain's request of that id (void when none). */
    juce::var replyTo (int id)
    {
        for (const auto& line : qtest::standInReceived (record))
            if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == id)
                return line["result"];

        return {};
    }
};
