// The automation commands in the session window: a disarm ends the fader ride that runs and
// the arm button follows, the arrangement showing the session's automation edit mode, and the
// assistant writing lanes inside its turn. The commands' model behaviour is tested headless (tests/core/).
#include "tests/app/AppChannelFixture.h"
#include "tests/app/AppStandInBrainFixture.h"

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

//==============================================================================
class AppAutomationCommandsBrain : public AppStandInBrainTest {};

TEST_F (AppAutomationCommandsBrain, TheAssistantWritesLanesInsideItsTurn)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[
        {"daw_request":"track.add_blank","args":{"name":"Vox"},"turn":1},
        {"daw_request":"automation.write","args":{"track":"Vox","target":"comp.threshold_db","points":[{"t_s":0,"value":-30},{"t_s":2,"value":-20}]},"turn":1},
        {"daw_request":"automation.write","args":{"track":"Vox","param":"post_volume","points":[{"t_s":1,"value":-6}]},"turn":1},
        {"daw_request":"automation.write","args":{"track":"Vox","param":"post_volume","points":[{"t_s":3,"value":0}],"replace":false},"turn":1},
        {"daw_request":"modifier.add","args":{"track":"Vox","target":"instrument.cutoff"},"turn":1},
        {"daw_request":"automation.record","args":{"mode":"touch","track":"Vox"},"turn":1}
    ]}}})"));

    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    qtest::pumpFor (30);

    ASSERT_TRUE (w->startAction ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    qtest::pumpFor (100);

    for (int id : { 1, 2, 3, 4, 6 })
        EXPECT_TRUE ((bool) replyTo (id)["ok"]) << id << ": " << juce::JSON::toString (replyTo (id), true);

    EXPECT_EQ ((int) replyTo (2)["lane_points"], 2);
    EXPECT_EQ ((int) replyTo (4)["lane_points"], 2);
    EXPECT_EQ (replyTo (5)["error"].toString(),
               "a modulator rides a NATIVE device param only - instrument.cutoff is a knob of the track's instrument: the synth's own mod matrix "
               "moves it inside a note (instrument.set_modulation), and an automation lane across the song (automation.write {param})");

    auto* vox = w->trackById ("Vox");
    ASSERT_NE (vox, nullptr);
    EXPECT_EQ (vox->getVolumePlugin()->volParam->getCurve().getNumPoints(), 2);
    EXPECT_EQ (vox->getAutomationMode(), te::AutomationMode::touch);
    ASSERT_NE (w->nodeForTrack ("Vox"), nullptr);
    EXPECT_EQ (w->nodeForTrack ("Vox")->lanePoints ("comp.threshold_db").size(), 2u);
    EXPECT_NE (w->getEdit()->getUndoManager().getUndoDescription(), "write automation") << "the writes joined the turn's step";
}
