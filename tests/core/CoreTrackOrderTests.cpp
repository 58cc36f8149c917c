// The track list's operations on a session with no window: dragging a lane to a new place in
// the track order (a group is passed over, never entered, and a drop that changes nothing
// records no step), exclusive solo, the project tempo and the mode a fader ride writes in.
#include "daw/core/AutomationOps.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/ChannelReads.h"
#include "daw/core/SurfaceWiring.h"
#include "daw/core/TrackStructure.h"
#include "daw/session/DawBlankTrack.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/FolderTrack.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

namespace core_track_order_detail
{
    namespace te = tracktion::engine;

    /** [Drums: Kick, Snare] Bass Gtr bus:1, with Bass playing into bus:1. */
    class CoreTrackOrder : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();

            // The audio track list is fetched anew on each pass because every deletion changes it;
            // the loop ends when the edit holds no audio track, so the layout built below is the
            // whole list.
            while (! te::getAudioTracks (edit()).isEmpty())
                edit().deleteTrack (te::getAudioTracks (edit()).getFirst());

            auto folder = edit().insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (edit()), nullptr, true);
            folder->setName ("Drums");

            for (auto* name : { "Kick", "Snare", "Bass", "Gtr", "bus:1" })
                dawsession::addBlankAudioTrack (edit(), name, nullptr);

            // An insert point with a parent and no preceding track means the first place inside
            // that parent. Snare therefore goes in before Kick, and Kick then lands above it,
            // giving the group the order Kick, Snare.
            edit().moveTrack (trackNamed ("Snare"), te::TrackInsertPoint (folder.get(), nullptr));
            edit().moveTrack (trackNamed ("Kick"), te::TrackInsertPoint (folder.get(), nullptr));
            trackNamed ("Bass")->getOutput().setOutputToTrack (trackNamed ("bus:1"));
        }

        bool reorder (const juce::String& name, const juce::String& target)
        {
            return dawcore::trackorder::reorder (*session, name, target);
        }

        // The top-level audio and folder tracks by name, in edit order. Other kinds, such as the
        // tempo track, are skipped, and lanes inside a folder are not listed, so a lane that
        // slipped into Drums would go missing from the string.
        juce::String layout()
        {
            juce::StringArray out;

            for (auto* t : te::getTopLevelTracks (edit()))
                if (t->isAudioTrack() || t->isFolderTrack())
                    out.add (t->getName());

            return out.joinIntoString (" ");
        }

        // Counts the undoable steps by undoing until nothing is left and then redoing the same
        // number, which puts the edit back where it was. The bound of 100 ends the loop on a long
        // history, so a result of 100 means "at least that many".
        int undoSteps()
        {
            auto& um = edit().getUndoManager();
            int n = 0;

            while (um.canUndo() && n < 100)
            {
                um.undo();
                ++n;
            }

            for (int i = 0; i < n; ++i)
                um.redo();

            return n;
        }
    };
}

using namespace core_track_order_detail;

TEST_F (CoreTrackOrder, ALaneDroppedOnAGroupsLaneGoesAboveOrBelowTheGroupNeverIntoIt)
{
    ASSERT_EQ (layout(), "Drums Bass Gtr bus:1");

    struct Case { const char* target; const char* after; };
    const Case cases[] = {
        { "Kick", "Gtr Drums Bass bus:1" },      // the group's first lane: above the group
        { "Snare", "Drums Gtr Bass bus:1" },     // its second lane: below it
        { "", "Drums Bass Gtr bus:1" },          // no target: after the last lane of its level
        { "bus:1", "Drums Gtr Bass bus:1" },     // above the first lane routed into bus:1
    };

    // The cases run on one edit, each starting from the layout the one before it left. Gtr goes
    // above Drums, from there to just below it, then behind Bass, and last above Bass again. Every
    // drop therefore really moves the lane, and changing the order of the table would change the
    // expected layouts.
    for (auto& c : cases)
    {
        const int rebuilds = host.trackRebuilds;
        EXPECT_TRUE (reorder ("Gtr", c.target)) << "onto '" << c.target << "'";
        EXPECT_EQ (layout(), c.after) << "onto '" << c.target << "'";
        // No parent track means Gtr stands at the top level, also after a drop on a lane that is
        // inside the group.
        EXPECT_EQ (trackNamed ("Gtr")->getParentTrack(), nullptr);
        EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "reorder track");
        EXPECT_EQ (host.trackRebuilds, rebuilds + 1) << "the views rebuild once";
    }
}

TEST_F (CoreTrackOrder, ADropThatChangesNothingRecordsNoStep)
{
    // Puts Gtr at the end of its level first, whatever that call returns, so that the same drop
    // below is one that changes nothing.
    reorder ("Gtr", "");
    const auto steps = undoSteps();
    const int rebuilds = host.trackRebuilds;
    // Four ways to change nothing: the place the lane already has, the lane itself as the target,
    // a lane that does not exist and a target that does not exist.
    EXPECT_FALSE (reorder ("Gtr", ""));
    EXPECT_FALSE (reorder ("Gtr", "Gtr"));
    EXPECT_FALSE (reorder ("Nope", "Kick"));
    EXPECT_FALSE (reorder ("Gtr", "Nope"));
    EXPECT_EQ (undoSteps(), steps);
    EXPECT_EQ (layout(), "Drums Bass Gtr bus:1");
    EXPECT_EQ (host.trackRebuilds, rebuilds) << "nothing to rebuild";
}

TEST_F (CoreTrackOrder, ExclusiveSoloKeepsTheKeptTracksAndCountsTheRest)
{
    for (auto* name : { "Kick", "Bass", "Gtr" })
        trackNamed (name)->setSolo (true);

    // The result counts the solos that were cleared, here Bass and Gtr; Kick is in the keep list
    // and is not counted.
    EXPECT_EQ (dawcore::channelops::clearSolosExcept (edit(), { trackNamed ("Kick") }), 2);
    // Passing false asks for the track's own solo flag and leaves out a solo it only gets
    // indirectly through another track.
    EXPECT_TRUE (trackNamed ("Kick")->isSolo (false));
    EXPECT_FALSE (trackNamed ("Bass")->isSolo (false));
    EXPECT_FALSE (trackNamed ("Gtr")->isSolo (false));
}

TEST_F (CoreTrackOrder, TheGlobalTempoIsClampedAndMarkedAsTheUsers)
{
    auto& tempos = edit().tempoSequence;
    // A second tempo setting lets the test tell which of the two a call changes.
    tempos.insertTempo (te::TimePosition::fromSeconds (10.0));
    ASSERT_EQ (tempos.getNumTempos(), 2);

    // A negative time picks the first tempo setting. 500 is above the range and ends at 300.
    session->applyGlobalTempo (500, -1);
    EXPECT_DOUBLE_EQ (tempos.getTempo (0)->getBpm(), 300.0);
    EXPECT_TRUE ((bool) edit().state["pelvaronUserTempo"]);
    EXPECT_TRUE (session->mixResults().userTempo);

    // 12.5 s lies in the second setting's stretch, so that one is changed: 10 is below the range
    // and ends at 20, while the first keeps its 300.
    session->applyGlobalTempo (10, 12.5);
    EXPECT_DOUBLE_EQ (tempos.getTempoAt (te::TimePosition::fromSeconds (12.5)).getBpm(), 20.0);
    EXPECT_DOUBLE_EQ (tempos.getTempo (0)->getBpm(), 300.0);

    // tempo.set goes through the same rule.
    ok ("tempo.set", R"({"bpm": 90})");
    EXPECT_DOUBLE_EQ (tempos.getTempo (0)->getBpm(), 90.0);
    // Without a time the command changed the first setting; with 100 s it changes the one in force
    // there, the second, and leaves the first at 90.
    ok ("tempo.set", R"({"bpm": 140, "in_force_at_s": 100})");
    EXPECT_DOUBLE_EQ (tempos.getTempo (1)->getBpm(), 140.0);
    EXPECT_DOUBLE_EQ (tempos.getTempo (0)->getBpm(), 90.0);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "set tempo");
}

TEST_F (CoreTrackOrder, RidesFollowTheLaneOrThePreferencesWhileAnythingWrites)
{
    const auto rideMode = [this] (const char* name) { return dawcore::channelreads::rideModeFor (*session, name); };
    EXPECT_FALSE (dawcore::automationArmed (*session));
    // As long as no lane is armed, even the master rides in read mode.
    EXPECT_EQ (rideMode ("master"), (int) te::AutomationMode::read);

    trackNamed ("Kick")->setAutomationMode (te::AutomationMode::touch);
    EXPECT_TRUE (dawcore::automationArmed (*session));
    EXPECT_EQ (rideMode ("Kick"), (int) te::AutomationMode::touch);
    // Kick being armed does not arm the others: Bass still follows its own lane's mode, while the
    // master now takes the preferred mode, which is latch here.
    EXPECT_EQ (rideMode ("Bass"), (int) te::AutomationMode::read);
    EXPECT_EQ (rideMode ("master"), (int) dawcore::preferredAutomationMode());
    EXPECT_EQ (dawcore::preferredAutomationMode(), te::AutomationMode::latch);
}
