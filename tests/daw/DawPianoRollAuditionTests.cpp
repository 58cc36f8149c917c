// The piano roll's overlap passes and its audition: notes of one pitch settled after an edit
// with the edited notes winning, controller events merged at release, and the guide notes,
// repeated note-offs and late note-offs the roll sends to the clip's track.
#include "tests/support/PianoRollEditFixture.h"

#include "engine/model/midi/MidiControllerEvent.h"

namespace te = tracktion::engine;
using namespace noteeditor_events;

class DawPianoRollAudition : public AppPianoRollEditTest
{
protected:
    /** The (start, length) of the clip's notes of a pitch, by start. */
    std::vector<std::pair<double, double>> spans (int pitch) const
    {
        std::vector<std::pair<double, double>> out;

        for (auto* n : clip->getSequence().getNotesSortedByStart())
            if (n->getNoteNumber() == pitch)
                out.push_back ({ n->getStartBeat().inBeats(), n->getLengthBeats().inBeats() });

        return out;
    }
};

TEST_F (DawPianoRollAudition, OverlapsWithNoPreferredNote)
{
    using Spans = std::vector<std::pair<double, double>>;
    // The notes are (start, length) pairs in beats, and the result is listed by start, as spans
    // returns it.
    struct Case { const char* what; Spans notes, after; };
    // In the second case the cut would leave 1.02 - 1.0 = 0.02 beat, under 1/32 = 0.03125, so the
    // earlier note goes altogether. In the first the cut leaves a full beat.
    const Case cases[] {
        { "the earlier is cut", { { 1.0, 2.0 }, { 2.0, 1.0 } }, { { 1.0, 1.0 }, { 2.0, 1.0 } } },
        { "less than 1/32 left: removed", { { 1.0, 2.0 }, { 1.02, 1.0 } }, { { 1.02, 1.0 } } },
        { "same start: the shorter goes", { { 1.0, 0.5 }, { 1.0, 2.0 } }, { { 1.0, 2.0 } } },
    };

    for (auto& c : cases)
    {
        clip->getSequence().clear (nullptr);

        for (auto [s, l] : c.notes)
            note (60, s, l);

        // The notes are in the clip before the view opens, and the pass is called directly with no
        // edited note to favour.
        open().normaliseOverlaps();
        const auto got = spans (60);
        // The sizes must agree before the loop indexes both lists by the same position.
        ASSERT_EQ (got.size(), c.after.size()) << c.what;

        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR (got[i].first, c.after[i].first, 1e-9) << c.what;
            EXPECT_NEAR (got[i].second, c.after[i].second, 1e-9) << c.what;
        }
    }
}

TEST_F (DawPianoRollAudition, AMovedNoteWinsWhereItLands)
{
    using Spans = std::vector<std::pair<double, double>>;
    // The moved note is one beat long and starts at 0; the case gives the other note and the beat
    // where the moved one lands.
    struct Case { const char* what; double otherStart, otherLength, dropAt; Spans after; };
    // A pushed note keeps its end. In the second case the moved note covers 3.5 to 4.5 and the
    // other 4.0 to 6.0, so the other becomes 4.5 to 6.0, 1.5 beats long. In the third the other
    // ends at 4.5, inside the moved note's 4.0 to 5.0, so nothing of it is left.
    const Case cases[] {
        { "on the middle: the other is cut", 2.0, 3.0, 3.0, { { 2.0, 1.0 }, { 3.0, 1.0 } } },
        { "before it, ending inside: pushed", 4.0, 2.0, 3.5, { { 3.5, 1.0 }, { 4.5, 1.5 } } },
        { "same start, shorter other: removed", 4.0, 0.5, 4.0, { { 4.0, 1.0 } } },
        { "same start, longer other: pushed", 4.0, 3.0, 4.0, { { 4.0, 1.0 }, { 5.0, 2.0 } } },
    };

    for (auto& c : cases)
    {
        clip->getSequence().clear (nullptr);
        note (60, 0.0, 1.0);
        note (60, c.otherStart, c.otherLength);
        open();
        Gesture g { *view, at (0.5, 60) };
        // The press is half a beat into the note, and the same half beat is added to the target,
        // so the note's start lands exactly on dropAt.
        g.press().drag (at (c.dropAt + 0.5, 60)).release();
        const auto got = spans (60);
        ASSERT_EQ (got.size(), c.after.size()) << c.what;

        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR (got[i].first, c.after[i].first, 1e-9) << c.what;
            EXPECT_NEAR (got[i].second, c.after[i].second, 1e-9) << c.what;
        }

        // The overlap pass changes the other note too, yet the step on top of the history still
        // has the move's name.
        EXPECT_EQ (undoName(), "move notes");
    }
}

TEST_F (DawPianoRollAudition, AControllerEventDraggedOntoAnotherRemovesItAtRelease)
{
    auto& seq = clip->getSequence();
    // Controller values are stored on a 14-bit scale, so the 7-bit value 64 is written as 64 *
    // 128.
    auto* keep = seq.addControllerEvent (te::BeatPosition::fromBeats (1.0), 1, 64 * 128, nullptr);
    auto* other = seq.addControllerEvent (te::BeatPosition::fromBeats (3.0), 1, 32 * 128, nullptr);
    seq.addControllerEvent (te::BeatPosition::fromBeats (3.0), 7, 32 * 128, nullptr);    // another controller stays
    open();
    view->laneController = 1;
    const float y = (float) view->getHeight() - 30.0f;
    Gesture g { *view, { view->beatToX (1.0), y } };
    g.press();
    // The drag means something only if the press took hold of the existing event and did not add a
    // new one.
    ASSERT_EQ (view->dragCcEvent, keep);
    g.drag ({ view->beatToX (3.0), y });
    EXPECT_EQ (seq.getControllerEvents().size(), 3) << "overlaps stay while dragging";
    g.release();
    EXPECT_EQ (seq.getControllerEvents().size(), 2);
    // The pointer is only compared here, not followed, since its event has been removed.
    EXPECT_FALSE (seq.getControllerEvents().contains (other));
    EXPECT_NEAR (keep->getBeatPosition().inBeats(), 3.0, 1e-9);
    EXPECT_EQ (undoName(), "move CC");
}

TEST_F (DawPianoRollAudition, ADragSoundsEachPitchOnceOnChannelOne)
{
    note (60, 1.0);
    open();
    // sent() hands over the messages gathered since its last call; this call discards those from
    // opening, so the counts below start from nothing.
    sent();
    Gesture g { *view, at (1.5, 60) };
    // The single note-on expected here comes from the press; the three moves change the beat but
    // stay on pitch 60.
    g.press().drag (at (2.5, 60)).drag (at (3.5, 60)).drag (at (4.5, 60));
    auto messages = sent();
    EXPECT_EQ (noteOns (messages), 1) << "sideways: the pitch never changed";
    // The first move reaches pitch 62 and sounds it; the second stays on 62 and must add no
    // note-on.
    g.drag (at (4.5, 62)).drag (at (4.6, 62));
    messages = sent();
    EXPECT_EQ (noteOns (messages), 1);
    EXPECT_EQ (messages.back().getNoteNumber(), 62);

    for (auto& m : messages)
        EXPECT_EQ (m.getChannel(), 1) << "the sequence's own channel, 1 by default";

    g.release();
}

TEST_F (DawPianoRollAudition, AReleasedNoteGetsThirtyNoteOffsThenAllNotesOff)
{
    // Channel 5 differs from the default 1, so a message sent on a fixed channel would show up in
    // the last loop.
    clip->getSequence().setMidiChannel (5, nullptr);
    note (60, 1.0);
    open();
    sent();
    Gesture g { *view, at (1.5, 60) };
    g.press().release();
    std::vector<juce::MidiMessage> all = sent();
    ASSERT_EQ (noteOns (all), 1);

    // The timer is stepped by hand, so the count of repeats does not depend on real time. Each
    // tick must send one note-off.
    for (int tick = 0; tick < 30; ++tick)
    {
        view->timerCallback();
        auto got = sent();
        EXPECT_EQ (noteOffs (got), 1) << tick;
        all.insert (all.end(), got.begin(), got.end());
    }

    // This is the 31st tick. The all-notes-off therefore came on the 30th, after that tick's own
    // note-off.
    view->timerCallback();
    EXPECT_TRUE (sent().empty()) << "the repeat has ended";
    EXPECT_TRUE (all.back().isAllNotesOff());

    for (auto& m : all)
        EXPECT_EQ (m.getChannel(), 5);
}

TEST_F (DawPianoRollAudition, TheToggleSilencesPressesAndStopsASoundingNote)
{
    note (60, 1.0);
    open();
    sent();
    Gesture g { *view, at (1.5, 60) };
    g.press();
    ASSERT_EQ (noteOns (sent()), 1);
    // A synchronous notification runs the toggle's handler before this call returns, so the checks
    // can follow at once.
    view->auditionToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (view->auditionPitch, -1);
    EXPECT_GE (noteOffs (sent()), 1) << "stopped at once";
    // The repeat is armed by the toggle while the mouse is still down; the later release must not
    // start it again, or more than 30 note-offs would follow.
    EXPECT_EQ (view->releaseTicks, 30);
    g.drag (at (1.5, 64)).release();

    for (int tick = 0; tick < 30; ++tick)
        view->timerCallback();

    const auto after = sent();
    EXPECT_EQ (noteOns (after), 0) << "the drag sounded nothing";
    EXPECT_EQ (noteOffs (after), 30);
    // The silenced drag still moved the note to pitch 64, so this press is aimed at that row.
    Gesture again { *view, at (1.5, 64) };
    again.press().release();
    EXPECT_EQ (noteOns (sent()), 0);
}

TEST_F (DawPianoRollAudition, ClosingWhileAKeyColumnNoteSoundsStillEndsIt)
{
    open();
    // Three pixels below the row's top edge puts the pointer inside the row of pitch 60, and x =
    // 40 is over the key column.
    const float y = view->pitchTopY (60) + 3.0f;
    // No mouse-up follows, so the key is still held and sounding when the view is destroyed.
    view->mouseDown (mouse (*view, { 40.0f, y }, left(), { 40.0f, y }));
    ASSERT_EQ (view->auditionPitch, 60);
    ASSERT_TRUE (view->keyAudition);
    sent();
    view.reset();
    EXPECT_EQ (noteOffs (sent()), 1) << "the guide note is turned off";
    // One more note-off is waiting although the view is gone, which is why it is counted and
    // flushed through static functions.
    ASSERT_EQ (PianoRollView::liveLateNoteOffs(), 1);
    PianoRollView::flushLateNoteOffs();
    const auto late = sent();
    ASSERT_EQ (late.size(), 1u);
    EXPECT_TRUE (late[0].isNoteOff());
    EXPECT_EQ (late[0].getNoteNumber(), 60);
}
