// The song builder asked for by the assistant through the real stand-in brain: a refused plan
// answers its text and changes nothing; a good one writes the song inside the turn.
#include "daw/agent/SharedBrain.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/app/AppStandInBrainFixture.h"

namespace app_arrangement_brain_tests
{
namespace te = tracktion::engine;

class AppArrangementBrain : public AppStandInBrainTest {};

TEST_F (AppArrangementBrain, RequestsAreRefusedOrBuiltInsideTheTurn)
{
    // All three requests carry turn 1, so one chat run has to answer two refusals and then still
    // carry out the good plan. The second plan fails only on its `gain` key; the third uses plain
    // track names.
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[
        {"daw_request":"arrangement.build","args":{"sections":[]},"turn":1},
        {"daw_request":"arrangement.build","args":{"sections":[{"name":"Intro","length_s":2,"tracks":[{"track":"Bass","gain":1}]}]},"turn":1},
        {"daw_request":"arrangement.build","args":{"sections":[{"name":"Intro","length_s":2,"tracks":["Bass"]},
                                                             {"name":"Verse","length_s":4,"tracks":["Bass"]}]},"turn":1}
    ]}}})"));

    const auto wav = home().getChildFile ("tone.wav");
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 2.0, 44100.0), 44100.0));

    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    qtest::pumpFor (30);
    auto& edit = *w->getEdit();
    edit.ensureNumberOfAudioTracks (1);
    auto& track = *te::getAudioTracks (edit)[0];
    // The plans look the track up by this name, and its 2 s clip is the material they arrange.
    track.setName ("Bass");
    track.insertWaveClip ("Riff", wav, { { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }, {} }, te::DeleteExistingClips::no);
    // The clip went straight onto the track, so the view is told to pick it up.
    w->arrangeView->rebuildClips();

    ASSERT_TRUE (w->startAction ("chat"));
    // Waits by running the message loop instead of blocking it, so work posted to this thread can
    // proceed; after 60 s the assertion ends the test.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    qtest::pumpFor (100);

    EXPECT_EQ (replyTo (1)["error"].toString(), "arrangement.build needs at least one section");
    EXPECT_EQ (replyTo (2)["error"].toString(),
               "section \"Intro\", Bass: no such field `gain` (track, source_start_s, offset_s, length_s, loop_s, fade_in_s, fade_out_s, gain_db)");

    const auto built = replyTo (3);
    EXPECT_TRUE ((bool) built["ok"]) << juce::JSON::toString (built, true);
    EXPECT_EQ ((int) built["sections"], 2);
    // The 2 s Riff fills the 2 s Intro once and the 4 s Verse twice: 1 + 2 = 3 clips, over 2 + 4 =
    // 6 s.
    EXPECT_EQ ((int) built["clips"], 3);
    EXPECT_DOUBLE_EQ ((double) built["length_s"], 6.0);

    ASSERT_NE (edit.getArrangerTrack(), nullptr);
    // One arranger clip for each section of the accepted plan.
    EXPECT_EQ (edit.getArrangerTrack()->getClips().size(), 2);
    // Equal to the reported count, so the Riff inserted above does not remain as a fourth clip
    // beside the song.
    EXPECT_EQ (track.getClips().size(), 3);
}
}
