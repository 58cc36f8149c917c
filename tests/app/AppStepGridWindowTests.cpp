// The note editors in the session window: the step grid opened and closed with its clip's
// track, one note editor at a time, cell edits through `step.set_cell` as one undo step per
// gesture (and none once the clip left its track), "editor_open", the bare `midi.quantize`
// on the open roll, and the screenshots of both editors.
#include "tests/app/AppNoteEditorWindowFixture.h"
#include "tests/support/NoteEditorEvents.h"
#include "tests/support/X11.h"

#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/session/DawStepClips.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"

namespace te = tracktion::engine;
using namespace noteeditor_events;

// Runs the step grid inside a real session window, so that a click travels from the grid through
// the window's command into the clip and its undo history. SetUp adds a "Drums" track with a
// 16-step clip to the window's edit; the piano roll tests use a clip inserted on the `keys` track
// instead. The window shows one of the two editors at a time and keeps a view and a clip pointer
// for each, which have to be set and cleared together. Tests open an editor first and only then
// ask for cell or note positions.
class AppStepGridWindow : public AppNoteEditorWindowTest
{
protected:
    te::AudioTrack* drums = nullptr;
    te::StepClip* beat = nullptr;

    void SetUp() override
    {
        AppNoteEditorWindowTest::SetUp();
        drums = dawsession::appendNamedTrack (edit(), "Drums", "midi");
        // The track was added to the edit directly, so the window's track display is rebuilt to
        // take it in.
        w->buildTrackUI();
        beat = dawsession::ensureStepClip (*drums, 16);
        ASSERT_NE (beat, nullptr);
        // Leaves the undo history empty, so the undo names and undo steps checked later come from
        // the test's own edits.
        edit().getUndoManager().clearUndoHistory();
    }

    // Needs an open grid. It asks the grid that is open at the time of the call, so it stays right
    // after the grid was closed and opened again.
    juce::Point<float> cell (int row, int step) const { return w->stepGrid->cellRect (row, step).getCentre(); }
};

TEST_F (AppStepGridWindow, OneNoteEditorAtATime)
{
    w->openStepGrid (*beat);
    ASSERT_NE (w->stepGrid, nullptr);
    EXPECT_TRUE (w->stepGrid->isVisible());
    EXPECT_TRUE (w->bottomEditorOpen());
    EXPECT_FALSE (w->mixerStripsShown());
    EXPECT_GT (w->stepGrid->getHeight(), 150);
    // The clip is named by its track and its index on that track, the same address that cell edits
    // use.
    EXPECT_EQ (juce::JSON::toString (w->editorOpenVar(), true), R"({"kind": "step_grid", "track": "Drums", "clip": 0})");

    ASSERT_NE (insertOnKeys(), nullptr);    // a new MIDI clip opens the roll
    ASSERT_NE (w->pianoRoll, nullptr);
    // Opening the roll has to clear both the grid and its clip pointer; a pointer left behind
    // would name a clip that no editor shows.
    EXPECT_EQ (w->stepGrid, nullptr);
    EXPECT_EQ (w->stepGridClip, nullptr);

    w->openStepGrid (*beat);
    EXPECT_EQ (w->pianoRoll, nullptr);
    EXPECT_EQ (w->pianoRollClip, nullptr);
    ASSERT_NE (w->stepGrid, nullptr);
    // Checks the clip itself by address, since a grid on some other clip would also be non-null.
    EXPECT_EQ (&w->stepGrid->clip, beat);
}

TEST_F (AppStepGridWindow, CellEditsLandInTheClipAndADragIsOneStep)
{
    dawsession::stepChannelFor (*beat, 36, true);
    w->openStepGrid (*beat);
    auto& grid = *w->stepGrid;
    click (grid, cell (0, 2));
    // The arguments are the channel's index and the step, not the note number: 36 is channel 0
    // here.
    EXPECT_TRUE (beat->getPattern (0).getNote (0, 2));
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "set step cell");

    const auto c = grid.cellRect (0, 5);
    Gesture g { grid, c.getCentre() };
    // Goes up past the top of the cell, which gives 127, and then back to the centre. A final
    // velocity below 127 shows that the later drag position replaced the first.
    g.press().drag ({ c.getCentreX(), c.getY() - 20.0f }).drag ({ c.getCentreX(), c.getCentreY() }).release();
    EXPECT_TRUE (beat->getPattern (0).getNote (0, 5));
    EXPECT_LT (beat->getPattern (0).getVelocity (0, 5), 127);
    edit().getUndoManager().undo();
    EXPECT_FALSE (beat->getPattern (0).getNote (0, 5)) << "one step undoes the whole drag";
    // The click on step 2 was an earlier undo step, so undoing the drag must leave it alone.
    EXPECT_TRUE (beat->getPattern (0).getNote (0, 2));
}

TEST_F (AppStepGridWindow, ACellEditOfAClipThatLeftItsTrackGoesNowhere)
{
    dawsession::stepChannelFor (*beat, 36, true);
    w->openStepGrid (*beat);
    // Holds a reference to the clip, because once it is removed from its track below nothing else
    // need keep it alive, and the test and the grid still use it.
    te::Clip::Ptr keep (beat);

    // Moved to another track: the grid stays open, and its clicks edit neither track.
    ASSERT_TRUE (beat->moveTo (*keys));
    // Calls the tick by hand, so the test does not depend on when the grid's timer fires.
    w->stepGrid->timerCallback();
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "what the grid's tick posted has run";
    ASSERT_NE (w->stepGrid, nullptr);
    click (*w->stepGrid, cell (0, 3));
    EXPECT_FALSE (beat->getPattern (0).getNote (0, 3));
    EXPECT_TRUE (drums->getClips().isEmpty()) << "no new step clip made on the old track";

    // Removed: nothing is sent, and the grid closes within a tick.
    beat->removeFromParent();
    // Clicked before any tick, while the grid is still on screen with a clip that has no track.
    click (*w->stepGrid, cell (0, 4));
    EXPECT_TRUE (drums->getClips().isEmpty());
    EXPECT_TRUE (keys->getClips().isEmpty());
    // The window already reports no open editor, although the grid itself has yet to close.
    EXPECT_TRUE (w->editorOpenVar().isVoid());
    w->stepGrid->timerCallback();
    // The tick does not delete the grid from inside its own callback; the closing comes later as a
    // message, so it is waited for.
    EXPECT_TRUE (qtest::pumpUntil ([this] { return w->stepGrid == nullptr; }, 3000));
    EXPECT_EQ (w->stepGridClip, nullptr);
}

TEST_F (AppStepGridWindow, DeletingTheClipsTrackClosesTheGridAtOnce)
{
    w->openStepGrid (*beat);
    // Deleting some other track must leave the grid open.
    w->deleteTrack ("Vox", true);
    EXPECT_NE (w->stepGrid, nullptr);
    w->deleteTrack ("Drums", true);
    // Checked without pumping messages: the grid has to be gone when deleteTrack returns, as its
    // clip went with the track.
    EXPECT_EQ (w->stepGrid, nullptr);
    EXPECT_EQ (w->stepGridClip, nullptr);
}

TEST_F (AppStepGridWindow, TheBareQuantizeQuantisesTheOpenRollsClip)
{
    EXPECT_EQ (errorOf (run ("midi.quantize", "{}")), "open a MIDI clip to quantize");
    auto* clip = insertOnKeys();
    ASSERT_NE (clip, nullptr);
    auto& seq = clip->getSequence();
    // Edits made with a null undo manager are not recorded, so the undo name read below can only
    // come from the quantize.
    seq.clear (nullptr);
    seq.addNote (60, te::BeatPosition::fromBeats (1.1), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);
    seq.addNote (60, te::BeatPosition::fromBeats (1.6), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);
    seq.addNote (64, te::BeatPosition::fromBeats (2.0), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);
    w->pianoRoll->chooseGridDiv (3);    // 1/4: one beat
    const auto reply = run ("midi.quantize", "{}");
    ASSERT_TRUE ((bool) reply["ok"]) << errorOf (reply);
    // 1.1 goes to 1 and 1.6 goes to 2. The 64 is already on beat 2 and does not count as moved.
    EXPECT_EQ ((int) reply["moved"], 2);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "quantize MIDI");

    // Both 60s land on beat 1 (1.1) and beat 2 (1.6); the overlap pass settles them.
    std::vector<std::pair<double, double>> sixties;

    for (auto* n : seq.getNotesSortedByStart())
        if (n->getNoteNumber() == 60)
            sixties.push_back ({ n->getStartBeat().inBeats(), n->getLengthBeats().inBeats() });

    ASSERT_EQ (sixties.size(), 2u);
    EXPECT_NEAR (sixties[0].first, 1.0, 1e-9);
    // The first note keeps its whole beat: it runs from 1 to 2 and ends just where the second
    // begins, so nothing is trimmed.
    EXPECT_NEAR (sixties[0].second, 1.0, 1e-9);
    EXPECT_NEAR (sixties[1].first, 2.0, 1e-9);
    w->closePianoRoll();
    // With the roll closed the command has no clip to fall back on, even though the clip is still
    // on its track.
    EXPECT_EQ (errorOf (run ("midi.quantize", "{}")), "open a MIDI clip to quantize");
}

TEST_F (AppStepGridWindow, ScreenshotsOfTheStepGridAndAPianoRollSelection)
{
    // A drum clip of four channels and 16 steps, at several velocities, gates and probabilities.
    struct Hit { int note, step, velocity; double gate; float probability; };
    const Hit hits[] { { 36, 0, 127, -1, -1 }, { 36, 4, 110, -1, -1 }, { 36, 8, 127, -1, -1 }, { 36, 12, 100, -1, -1 },
                       { 36, 14, 60, 0.5, 0.5f }, { 38, 4, 120, -1, -1 }, { 38, 12, 120, -1, -1 }, { 38, 15, 50, 0.4, 0.75f },
                       { 42, 0, 90, 0.5, -1 }, { 42, 2, 50, 0.5, -1 }, { 42, 4, 90, 0.5, -1 }, { 42, 6, 40, 0.3, 0.25f },
                       { 42, 8, 90, 0.5, -1 }, { 42, 10, 50, 0.5, -1 }, { 42, 12, 90, 0.5, -1 }, { 42, 14, 40, 0.3, 0.5f },
                       { 39, 4, 70, -1, -1 }, { 39, 12, 80, -1, 0.75f } };

    // Writes straight to the clip. A note seen for the first time gets its channel here, so 36,
    // 38, 42 and 39 make the four rows counted below.
    for (auto& h : hits)
        dawsession::setStepCell (*beat, h.note, h.step, true, h.velocity, h.gate, h.probability);

    w->openStepGrid (*beat);
    ASSERT_EQ (w->stepGrid->numChannels(), 4);
    // A move without a button puts the pointer over an empty cell of the second row, so the
    // picture is taken with the mouse over the grid.
    w->stepGrid->mouseMove (mouse (*w->stepGrid, cell (1, 9), {}, cell (1, 9)));
    auto whole = w->createComponentSnapshot (w->getLocalBounds());
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (whole, w->stepGrid->getBounds()));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (whole, "step-grid.png"));

    // The roll with a selection of notes and a marquee being drawn.
    auto* clip = insertOnKeys();
    ASSERT_NE (clip, nullptr);
    const int pitches[] { 60, 64, 67, 72, 62, 65, 69, 71, 60, 64, 67, 72 };

    // Notes start every half beat and last 0.75, so neighbours overlap in time. Velocities rise
    // from 70 to 114.
    for (int i = 0; i < 12; ++i)
        clip->getSequence().addNote (pitches[i], te::BeatPosition::fromBeats (i * 0.5), te::BeatDuration::fromBeats (0.75),
                                     70 + i * 4, 0, nullptr);

    auto& roll = *w->pianoRoll;
    roll.resized();
    // Changes which rows are in view, so it has to come before any x or y is worked out from beats
    // and pitches.
    roll.fitRowsToNotes();
    // No note has pitch 73, so the press lands on empty space and starts a marquee instead of
    // grabbing a note.
    const auto from = juce::Point<float> (roll.beatToX (0.8), roll.pitchTopY (73));
    Gesture marquee { roll, from };
    marquee.press().drag ({ roll.beatToX (3.3), roll.pitchTopY (63) });
    // The box covers beats 0.8 to 3.3 and pitches 64 to 73. Three notes lie wholly inside it: 67
    // at beat 1, 72 at 1.5 and 65 at 2.5. Notes that cross its edge may add to that.
    EXPECT_GE (roll.selection.size(), 3);
    auto rolled = w->createComponentSnapshot (w->getLocalBounds());
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (rolled, "piano-roll-3-selection.png"));
    // Released after the picture, since the marquee is drawn only while the drag lasts.
    marquee.release();
}
