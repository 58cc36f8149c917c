// The automation commands in the session window: the arm button following the arm, and the
// arrangement showing the session's automation edit mode. The commands' model behaviour (a
// disarm ending the ride that runs among it), and the assistant writing lanes inside its
// turn, are tested headless (tests/core/CoreAutomationTests.cpp and others).
#include "tests/app/AppChannelFixture.h"

#include "daw/timeline/ArrangeView.h"

#include "engine/model/EngineConstants.h"
#include "engine/model/automation/AutomationCurve.h"

namespace
{
    namespace te = tracktion::engine;
    using app_channel::errorOf;
    using app_channel::expectOk;

    class AppAutomationCommands : public app_channel::ChannelTest
    {
    protected:
        static juce::String json (const juce::var& v)   { return juce::JSON::toString (v, true); }
    };
}

TEST_F (AppAutomationCommands, TheArmButtonFollowsTheCommand)
{
    EXPECT_EQ (json (run ("automation.record")), R"({"ok": true, "armed": true, "mode": ")" + te::toString ((te::AutomationMode) w->prefAutomationMode()) + "\"}");
    EXPECT_TRUE (w->automationArmToggle.getToggleState()) << "the arm button follows";
    EXPECT_EQ (json (run ("automation.record", R"({"armed": false})")), R"({"ok": true, "armed": false, "mode": "read"})");
    EXPECT_FALSE (w->automationArmToggle.getToggleState());
}

TEST_F (AppAutomationCommands, TheArrangementShowsTheSessionsEditModeAndTheToggleNamesItsKey)
{
    auto* view = w->arrangeView.get();
    ASSERT_NE (view, nullptr);
    ASSERT_FALSE (view->automationEdit);

    EXPECT_EQ (json (run ("automation.edit_toggle", R"({"on": true})")), R"({"ok": true, "on": true})");
    EXPECT_TRUE (view->automationEdit) << "the view reads the session's mode";
    const auto chord = w->chordFor (dawcmd::idForKey ("automation.edit_toggle"));
    EXPECT_EQ (w->statusText, "Automation Mode on" + (chord.isEmpty() ? juce::String() : " - " + chord + " switches it off"));

    // The view's own switch and a rebuilt view keep to the same mode.
    view->drawMode = true;
    w->buildTrackUI();
    view = w->arrangeView.get();
    EXPECT_TRUE (view->automationEdit && view->drawMode);
    view->toggleAutomationEdit();
    EXPECT_FALSE (w->getSession().arrangeModes().automationEdit);
    EXPECT_FALSE (w->getSession().arrangeModes().drawMode);
}
