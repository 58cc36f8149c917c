// The assistant writing a part through the real stand-in brain: a MIDI track, a clip, notes
// in a batch and an arpeggio, inside its turn. Only the track and the clip count as user
// edits, and the turn leaves the window's selection and status line alone.
#include "daw/agent/SharedBrain.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/app/AppStandInBrainFixture.h"

// Plays one scripted chat turn of five requests through the session window, then checks the
// replies, the notes left in the clip and what the turn did to the window. The script is in place
// before the window opens, and the focus and the edit count are read before the chat starts,
// because the last checks compare against them. Replies are looked up by id, 1 to 5 in the order
// of the script's steps.
class AppMidiBrain : public AppStandInBrainTest {};

TEST_F (AppMidiBrain, TheAssistantWritesAPartInsideItsTurn)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[
        {"daw_request":"track.add_midi","args":{"name":"Lead"},"turn":1},
        {"daw_request":"midi.add_clip","args":{"track":"Lead","length_s":4},"turn":1},
        {"daw_request":"midi.add_notes","args":{"track":"Lead","clip":0,"notes":[{"pitch":60,"start_beat":0,"length_beats":2},{"pitch":60,"start_beat":1,"length_beats":2}]},"turn":1},
        {"daw_request":"midi.add_cc","args":{"track":"Lead","clip":0,"controller":"cc1","points":[{"beat":0,"value":0},{"beat":1,"value":64}]},"turn":1},
        {"daw_request":"midi.arpeggiate","args":{"track":"Lead","clip":0,"chord":[60,64,67],"pattern":"updown","rate_beats":0.5,"length_beats":4},"turn":1}
    ]}}})"));

    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    qtest::pumpFor (30);
    w->sayStatus ("before the turn");
    const auto focusBefore = w->focusedNode;
    const int editsBefore = dawsession::userEditCount().load();

    ASSERT_TRUE (w->startAction ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    // The thread has stopped by now, but messages it posted last may still be queued; this lets
    // them run before anything is read.
    qtest::pumpFor (100);

    for (int id = 1; id <= 5; ++id)
        EXPECT_TRUE ((bool) replyTo (id)["ok"]) << id << ": " << juce::JSON::toString (replyTo (id), true);

    EXPECT_EQ (replyTo (1)["track"].toString(), "Lead");
    EXPECT_EQ (replyTo (1)["instrument"].toString(), "4osc");
    // The two notes share pitch 60 and overlap (beats 0 to 2 and 1 to 3), yet both are added and
    // both still count.
    EXPECT_EQ ((int) replyTo (3)["added"], 2);
    EXPECT_EQ ((int) replyTo (3)["note_count"], 2);
    EXPECT_TRUE ((bool) replyTo (4)["filled"]);
    // Four beats at half a beat a step give 4 / 0.5 = 8 notes. The 2 removed are the batch from
    // step 3, so the arpeggio replaces what the clip held.
    EXPECT_EQ ((int) replyTo (5)["notes"], 8);
    EXPECT_EQ ((int) replyTo (5)["removed"], 2);

    auto* clip = DawComponent::midiClipByIndex (w->trackById ("Lead"), 0);
    ASSERT_NE (clip, nullptr);
    juce::StringArray pitches;
    for (auto* n : clip->getSequence().getNotesSortedByStart())
        pitches.add (juce::String (n->getNoteNumber()));
    EXPECT_EQ (pitches.joinIntoString (" "), "60 64 67 67 64 60 64 67");

    // The test never resets the counter, so only the difference from editsBefore means anything.
    EXPECT_EQ (dawsession::userEditCount().load() - editsBefore, 2) << "composing, curves and arpeggios are not counted";
    EXPECT_EQ (w->focusedNode, focusBefore) << "the turn does not select the new track";
    EXPECT_FALSE (w->statusText.startsWith ("added MIDI track"));
}
