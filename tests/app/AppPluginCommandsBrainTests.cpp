// The hosted plug-in and metronome commands as the assistant sends them: the real stand-in
// brain asks for them during a turn, the window runs them (asking the user where the
// catalogue says so) and the stand-in's record shows the replies.
#include "tests/app/AppConfirmButtons.h"
#include "tests/app/AppPluginCommandsReplies.h"
#include "tests/app/AppPluginGuardSupport.h"
#include "tests/app/AppStandInBrainFixture.h"

#include "daw/plugins/PluginGuard.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

class AppPluginCommandsBrain : public AppStandInBrainTest {};

TEST_F (AppPluginCommandsBrain, TheAssistantReadsAndMovesAPlugInAndAsksBeforeTheSafetyList)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (tools/test.sh runs the tests under Xvfb)";

    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":)" + juce::String (plugin_command_replies::requests) + "}}}"));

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
        auto* alert = w->openConfirmations[request].getComponent();
        auto* button = confirm_buttons::labelled (*alert, "Do it");
        ASSERT_NE (button, nullptr);

        // A yes is a click: "Do it" holds no focus, and Return and Space where the focus is
        // answer nothing.
        EXPECT_FALSE (button->hasKeyboardFocus (false)) << request;
        EXPECT_FALSE (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));
        for (auto key : { juce::KeyPress::returnKey, juce::KeyPress::spaceKey })
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            (focused != nullptr ? focused : static_cast<juce::Component*> (alert))->keyPressed (juce::KeyPress (key));
            static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (key));
        }
        qtest::pumpFor (50);   // kept short: the keys are to answer nothing, so nothing is to arrive
        ASSERT_TRUE (w->openConfirmations.count (request) > 0 && w->openConfirmations[request].getComponent() != nullptr)
            << "a key answered the question";

        button->triggerClick();
    };

    ASSERT_TRUE (w->startAction ("chat"));
    doIt (5);
    doIt (6);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    qtest::pumpUntil ([&] { return ! plugin_command_replies::replyLine (record, 6).isVoid(); }, 10000);

    plugin_command_replies::expectReplies (record);
}
