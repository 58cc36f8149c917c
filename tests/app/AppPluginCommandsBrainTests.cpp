// The hosted plug-in and metronome commands as the assistant sends them: the real stand-in
// brain asks for them during a turn, the window runs them (asking the user where the
// catalogue says so) and the stand-in's record shows the replies.
#include "tests/app/AppPluginGuardSupport.h"
#include "tests/app/AppStandInBrainFixture.h"

#include "daw/plugins/PluginGuard.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

namespace plugin_commands_brain_tests
{
    juce::var replyLine (const juce::File& record, int id)
    {
        for (const auto& line : qtest::standInReceived (record))
            if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == id)
                return line["result"];

        return {};
    }

    juce::Button* buttonLabelled (juce::Component& alert, const juce::String& label)
    {
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == label)
                return button;

        return nullptr;
    }

    /** The "value" and "text" of the parameter named Gain in a plugin.params reply. */
    juce::String gainReading (const juce::var& reply)
    {
        for (int i = 0; i < reply["params"].size(); ++i)
            if (reply["params"][i]["name"].toString() == "Gain")
                return reply["params"][i]["value"].toString() + " " + reply["params"][i]["text"].toString();

        return "<none>";
    }
}

class AppPluginCommandsBrain : public AppStandInBrainTest {};

TEST_F (AppPluginCommandsBrain, TheAssistantReadsAndMovesAPlugInAndAsksBeforeTheSafetyList)
{
    using namespace plugin_commands_brain_tests;

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (tools/test.sh runs the tests under Xvfb)";

    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[
        {"daw_request":"plugin.params","args":{"track":"Keys","plugin":0}},
        {"daw_request":"plugin.set_param","args":{"track":"Keys","plugin":0,"param":0,"value":0.5}},
        {"daw_request":"plugin.params","args":{"track":"Keys","plugin":0,"query":"gain"}},
        {"daw_request":"metronome.set_sound","args":{"sound":"Wood"}},
        {"daw_request":"plugin.quarantine","args":{"name":"qtestgain"},"turn":1},
        {"daw_request":"plugin.trust","args":{"name":"qtestgain"},"turn":1}]}}})"));

    w = plugin_guard_tests::openWindow (folderInHome ("Song"));
    auto& keys = plugin_guard_tests::trackOf (*w->getEdit(), 0, "Keys");
    ASSERT_NE (plugin_guard_tests::hostTestPlugin (*w->getEdit(), keys, "QTestGain"), nullptr);
    w->addToDesktop (0);
    w->setVisible (true);
    ASSERT_TRUE (w->isShowing());

    const auto doIt = [this] (int request)
    {
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->openConfirmations.count (request) > 0
                                                    && w->openConfirmations[request].getComponent() != nullptr; }, 20000))
            << "no question for request " << request;
        auto* button = buttonLabelled (*w->openConfirmations[request].getComponent(), "Do it");
        ASSERT_NE (button, nullptr);
        button->triggerClick();
    };

    ASSERT_TRUE (w->startAction ("chat"));
    doIt (5);
    doIt (6);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    qtest::pumpFor (100);

    const auto first = replyLine (record, 1);
    EXPECT_EQ (first["name"].toString(), "QTestGain") << juce::JSON::toString (first, true);
    EXPECT_GE ((int) first["param_count"], 4);
    EXPECT_EQ (gainReading (first), "0.8333 0.00 dB");

    EXPECT_TRUE ((bool) replyLine (record, 2)["ok"]) << juce::JSON::toString (replyLine (record, 2), true);
    EXPECT_EQ (gainReading (replyLine (record, 3)), "0.5 -24.00 dB");
    EXPECT_EQ (replyLine (record, 4)["error"].toString(), "sound must be one of classic, click, wood");
    EXPECT_TRUE ((bool) replyLine (record, 5)["ok"]) << juce::JSON::toString (replyLine (record, 5), true);
    EXPECT_TRUE ((bool) replyLine (record, 6)["ok"]) << juce::JSON::toString (replyLine (record, 6), true);
    EXPECT_EQ (juce::JSON::parse (dawguard::quarantineFile (dawguard::defaultPaths())), juce::JSON::parse ("[]"));
}
