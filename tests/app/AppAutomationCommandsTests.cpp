// The automation commands in the session window: a disarm ends the fader ride that runs and
// the arm button follows, and the arrangement showing the session's automation edit mode. The
// commands' model behaviour, and the assistant writing lanes inside its turn, are tested
// headless (tests/core/).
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
        te::DeviceChainPlugin& voxChain()   { return s->chainOf ("Vox"); }

        static juce::String json (const juce::var& v)   { return juce::JSON::toString (v, true); }
    };
}

TEST_F (AppAutomationCommands, DisarmingEndsARunningRide)
{
    EXPECT_EQ (json (run ("automation.record")), R"({"ok": true, "armed": true, "mode": ")" + te::toString ((te::AutomationMode) w->prefAutomationMode()) + "\"}");
    EXPECT_TRUE (w->automationArmToggle.getToggleState()) << "the arm button follows";

    // Disarming ends a ride that runs: its points stay in the lane and the hand lets go.
    ASSERT_TRUE (voxChain().beginRide ("comp.ratio", 0.0, 2.0f, std::nullopt));
    voxChain().ridePoint ("comp.ratio", 0.5, 3.0f);
    EXPECT_EQ (json (run ("automation.record", R"({"armed": false})")), R"({"ok": true, "armed": false, "mode": "read"})");
    EXPECT_FALSE (w->automationArmToggle.getToggleState());
    EXPECT_FALSE (voxChain().lanePoints ("comp.ratio").empty());
    voxChain().ridePoint ("comp.ratio", 5.0, 9.0f);
    for (auto& p : voxChain().lanePoints ("comp.ratio"))
        EXPECT_LT (p.time, 5.0) << "the ride has ended";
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
