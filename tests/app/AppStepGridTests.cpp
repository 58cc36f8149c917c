// The step grid on generated step clips: the layout and step buttons, the step count, the
// objects its presses, drags and menus hand over (in key order), the add-channel prompt, the
// row labels and the painted cells and playhead.
#include "daw/look/PelPalette.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/session/DawStepClips.h"

#include "engine/model/clips/StepClip.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/NoteEditorEvents.h"
#include "tests/support/EditFixture.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;
using namespace noteeditor_events;

// Drives a real StepGridView over a step clip on a test edit and checks what it hands out, labels
// and paints. The view's onSetCell callback is replaced by one that stores each object in
// sentCells, so a press or drag on a cell is read there and leaves the clip's pattern as it was.
// Tests that need a cell already on therefore write it to the clip directly. The step count is the
// exception: the view changes that on the clip itself, through the edit's undo manager. A test
// adds its channels, calls open() and then aims its mouse events with centreOf() or cellRect(),
// which need the view.
class AppStepGrid : public qtest::EditTest
{
protected:
    // A plain pointer: the clip belongs to its track, so this holds while the edit lives and the
    // clip stays in it.
    te::StepClip* clip = nullptr;
    std::unique_ptr<StepGridView> view;
    // Grows until a test clears it, so tests that check several gestures empty it between them and
    // index from 0 again.
    juce::Array<juce::var> sentCells;

    void SetUp() override
    {
        qtest::EditTest::SetUp();
        track (0).setName ("Drums");
        clip = dawsession::ensureStepClip (track (0), 16);
        ASSERT_NE (clip, nullptr);
        // Forgets the making of the track name and clip, so that undo in a test reaches back to
        // the test's own changes and no further.
        edit->getUndoManager().clearUndoHistory();
    }

    // The view holds references to the edit, the track and the clip, so it has to go before the
    // base class takes the edit down.
    void TearDown() override
    {
        view.reset();
        qtest::EditTest::TearDown();
    }

    // Builds a new view of the given size and drops any earlier one, so a second call starts again
    // with fresh scroll and layout. It reads the clip as it is then, 16 steps unless the test
    // changed it.
    StepGridView& open (int w = 800, int h = 300)
    {
        view = std::make_unique<StepGridView> (*edit, track (0), *clip);
        view->onSetCell = [this] (const juce::var& args) { sentCells.add (args); };
        view->setBounds (0, 0, w, h);
        return *view;
    }

    // Adds a channel for each note in the order given, and that order is the row order: { 36, 38 }
    // puts 36 on row 0 and 38 on row 1.
    void channels (std::initializer_list<int> notes)
    {
        for (int n : notes)
            dawsession::stepChannelFor (*clip, n, true);
    }

    juce::Point<float> centreOf (int row, int step) const { return view->cellRect (row, step).getCentre(); }

    // Lists property names in the order they were added, which is the order JUCE's property set
    // keeps. Comparing the result with a StringArray therefore checks order as well as presence.
    // The var must hold an object.
    static juce::StringArray keysOf (const juce::var& v)
    {
        juce::StringArray keys;

        for (auto& p : v.getDynamicObject()->getProperties())
            keys.add (p.name.toString());

        return keys;
    }
};

TEST_F (AppStepGrid, WithoutChannelsOnlyTheHintShowsAndTheStepButtonsStillWork)
{
    open();
    ASSERT_EQ (view->numChannels(), 0);
    juce::Image image (juce::Image::ARGB, 800, 300, true);
    {
        // The Graphics lives in its own block so that drawing is finished before pixels are read
        // from the image.
        juce::Graphics g (image);
        view->paintEntireComponent (g, false);
    }
    EXPECT_EQ (image.getPixelAt (50, 200), PelPalette::bg) << "no label column";
    // triggerClick posts the click instead of running it, so the step count changes only once
    // messages have been pumped.
    view->steps8Button.triggerClick();
    qtest::pumpUntil ([this] { return view->numSteps() == 8; }, 2000);
    EXPECT_EQ (view->numSteps(), 8);
    EXPECT_TRUE (view->steps8Button.getToggleState());
}

TEST_F (AppStepGrid, StepButtonsAndTheStepCountsLimits)
{
    open();
    struct Case { int asked, got; bool b8, b16, b32; };

    // 12 is a legal count without a button, so none lights. 1 is raised to the minimum of 2 and
    // 1000 is cut to the maximum of 512.
    for (const Case c : { Case { 8, 8, true, false, false }, Case { 12, 12, false, false, false }, Case { 32, 32, false, false, true },
                          Case { 1, 2, false, false, false }, Case { 1000, 512, false, false, false } })
    {
        view->setNumSteps (c.asked);
        EXPECT_EQ (view->numSteps(), c.got) << c.asked;
        EXPECT_EQ (view->steps8Button.getToggleState(), c.b8) << c.asked;
        EXPECT_EQ (view->steps16Button.getToggleState(), c.b16) << c.asked;
        EXPECT_EQ (view->steps32Button.getToggleState(), c.b32) << c.asked;
        EXPECT_EQ (edit->getUndoManager().getUndoDescription(), "set step count");
    }

    // A step is a quarter of a beat, so 512 steps make 128 beats.
    EXPECT_NEAR (clip->getLengthInBeats().inBeats(), 512 * 0.25, 1e-6) << "the clip follows its pattern";
    // Each count was an undo step of its own: one undo goes from 512 back to the 2 that the case
    // before it left.
    edit->getUndoManager().undo();
    EXPECT_EQ (view->numSteps(), 2);
}

TEST_F (AppStepGrid, RowHeightsAndTheWheel)
{
    std::vector<int> many;

    // 40 channels, on notes 20 to 59, are far more than a view 300 px high can show.
    for (int i = 0; i < 40; ++i)
        dawsession::stepChannelFor (*clip, 20 + i, true);

    open (800, 300);
    // 274 px shared by 40 rows would give under 7 px each; the height stops at 18 and the rest is
    // reached by scrolling.
    EXPECT_EQ (view->rowHeight(), 18);
    view->mouseWheelMove (mouse (*view, { 300.0f, 100.0f }, {}, { 300.0f, 100.0f }), juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    EXPECT_EQ (view->scrollY, 96);
    view->mouseWheelMove (mouse (*view, { 300.0f, 100.0f }, {}, { 300.0f, 100.0f }), juce::MouseWheelDetails { 0.0f, -100.0f, false, false, false });
    // The scroll ends where the last row meets the bottom edge: 40 rows of 18 px are 720, less the
    // 274 px on view, so 446.
    EXPECT_EQ (view->scrollY, 40 * 18 - 274);

    clip->getPattern (0).clear();

    // Takes channels off the end, so the indexes of the two that stay do not shift.
    while (clip->getNumChannels() > 2)
        clip->removeChannel (clip->getNumChannels() - 1);

    open (800, 600);
    // Two rows could each have far more than 40 px here, so 40 is the upper limit of the row
    // height.
    EXPECT_EQ (view->rowHeight(), 40);
    view->mouseWheelMove (mouse (*view, { 300.0f, 100.0f }, {}, { 300.0f, 100.0f }), juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    EXPECT_EQ (view->scrollY, 0) << "all rows fit: the wheel goes to the parent";
}

TEST_F (AppStepGrid, ClicksSendOneObjectInKeyOrder)
{
    channels ({ 36, 38 });
    // Puts row 1, step 3 on before the view opens, so the second click below meets a cell that is
    // on.
    dawsession::setStepCell (*clip, 38, 3, true, 90, -1.0, -1.0f);
    open();

    // An off cell is switched on, and the object carries the default velocity of 100.
    click (*view, centreOf (0, 2));
    ASSERT_EQ (sentCells.size(), 1);
    EXPECT_EQ (juce::JSON::toString (sentCells[0], true), R"({"track": "Drums", "clip": 0, "note": 36, "step": 2, "on": true, "velocity": 100})")
        << "the clip's index on its own track";
    EXPECT_EQ (keysOf (sentCells[0]), juce::StringArray ({ "track", "clip", "note", "step", "on", "velocity" }));

    sentCells.clear();
    // An on cell is switched off. The object then ends at "on", as a velocity would mean nothing.
    click (*view, centreOf (1, 3));
    ASSERT_EQ (sentCells.size(), 1);
    EXPECT_EQ (keysOf (sentCells[0]), juce::StringArray ({ "track", "clip", "note", "step", "on" }));
    EXPECT_FALSE ((bool) sentCells[0]["on"]);

    // A drag that stays within 4 px is a click.
    sentCells.clear();
    // The offset (3, 2) is about 3.6 px long, just inside the limit.
    Gesture { *view, centreOf (0, 5) }.press().drag (centreOf (0, 5) + juce::Point<float> (3.0f, 2.0f)).release();
    ASSERT_EQ (sentCells.size(), 1);
    EXPECT_FALSE (sentCells[0].hasProperty ("same_gesture"));
    EXPECT_TRUE ((bool) sentCells[0]["on"]);
}

TEST_F (AppStepGrid, DragsSendOneGesture)
{
    channels ({ 36 });
    open();
    const auto cell = view->cellRect (0, 4);
    Gesture g { *view, cell.getCentre() };
    // The gesture gives three objects: the cell switched on at 100, then one velocity for each
    // drag. Both drags end outside the cell, so the values are held at the limits, 127 above and 1
    // below.
    g.press().drag ({ cell.getCentreX(), cell.getY() - 30.0f }).drag ({ cell.getCentreX(), cell.getBottom() + 1.0f }).release();
    ASSERT_EQ (sentCells.size(), 3);
    EXPECT_EQ (juce::JSON::toString (sentCells[0], true), R"({"track": "Drums", "clip": 0, "note": 36, "step": 4, "on": true, "velocity": 100})");
    EXPECT_EQ ((int) sentCells[1]["velocity"], 127);
    EXPECT_TRUE ((bool) sentCells[1]["same_gesture"]);
    EXPECT_EQ ((int) sentCells[2]["velocity"], 1);
    EXPECT_TRUE ((bool) sentCells[2]["same_gesture"]);

    // Alt: the drag sets the gate, 0.1 at the cell's far left to 1.5 at its far right.
    sentCells.clear();
    // Switched on in the clip while the view is open; the view reads the clip at the press, so the
    // Alt-drag needs no object to switch the cell on first.
    dawsession::setStepCell (*clip, 36, 6, true, 100, -1.0, -1.0f);
    const auto gateCell = view->cellRect (0, 6);
    Gesture alt { *view, gateCell.getCentre(), juce::ModifierKeys::altModifier };
    // Both ends lie 40 px outside the cell, so the gate is held at its limits rather than carried
    // on past them.
    alt.press().drag ({ gateCell.getX() - 40.0f, gateCell.getCentreY() }).drag ({ gateCell.getRight() + 40.0f, gateCell.getCentreY() }).release();
    ASSERT_EQ (sentCells.size(), 2) << "the cell was on; the release of an Alt-gesture sends nothing";
    EXPECT_NEAR ((double) sentCells[0]["gate"], 0.1, 1e-9);
    EXPECT_NEAR ((double) sentCells[1]["gate"], 1.5, 1e-9);
    EXPECT_FALSE (sentCells[0].hasProperty ("same_gesture")) << "the gesture's first object opens its step";
    EXPECT_TRUE ((bool) sentCells[1]["same_gesture"]);
}

TEST_F (AppStepGrid, TheProbabilityMenuOpensOnlyOnCellsThatAreOn)
{
    channels ({ 36 });
    dawsession::setStepCell (*clip, 36, 1, true, 100, -1.0, -1.0f);
    open();
    view->mouseDown (mouse (*view, centreOf (0, 0), right(), centreOf (0, 0)));
    // dismissAllActiveMenus returns whether a menu was open, so it serves as the check and also
    // closes the menu for the next step.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    view->mouseDown (mouse (*view, centreOf (0, 1), right(), centreOf (0, 1)));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (sentCells.isEmpty());

    // Calls the menu's handler directly with note, step and item number; item 3 stands for a
    // probability of 0.5.
    view->chooseProbability (36, 1, 3);
    ASSERT_EQ (sentCells.size(), 1);
    EXPECT_EQ (juce::JSON::toString (sentCells[0], true), R"({"track": "Drums", "clip": 0, "note": 36, "step": 1, "on": true, "probability": 0.5})");
    // JUCE reports 0 for a menu closed without a choice, and that must send nothing.
    view->chooseProbability (36, 1, 0);
    EXPECT_EQ (sentCells.size(), 1);
}

TEST_F (AppStepGrid, TheAddChannelPromptSendsStepZeroOfItsNote)
{
    open();
    view->addChannelButton.triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return view->addChannelPrompt != nullptr; }, 10000));
    // The view's own pointer turns null when the prompt is deleted. This raw one and the button
    // found below do not, so neither may be used after OK has been handled.
    auto* prompt = view->addChannelPrompt.getComponent();
    EXPECT_EQ (prompt->getName(), "Add channel");
    EXPECT_EQ (prompt->getTextEditorContents ("note"), "36");
    juce::TextButton* ok = nullptr;

    // The prompt gives no access to its buttons here, so OK is found among its children by its
    // text.
    for (auto* child : prompt->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "OK")
            ok = button;

    ASSERT_NE (ok, nullptr);
    ok->triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! sentCells.isEmpty(); }, 3000));
    EXPECT_EQ (juce::JSON::toString (sentCells[0], true), R"({"track": "Drums", "clip": 0, "note": 36, "step": 0, "on": true, "velocity": 100})");
    EXPECT_TRUE (qtest::pumpUntil ([this] { return view->addChannelPrompt == nullptr; }, 10000)) << "the prompt is deleted";

    struct Case { const char* text; int note; };

    // Text without a number reads as 0, which is a valid note and is still sent. 200 is cut to
    // 127, and the blanks around 42 are ignored.
    for (const Case c : { Case { "", 0 }, Case { "snare", 0 }, Case { "200", 127 }, Case { " 42 ", 42 } })
    {
        sentCells.clear();
        view->addChannelFromText (c.text);
        ASSERT_EQ (sentCells.size(), 1);
        EXPECT_EQ ((int) sentCells[0]["note"], c.note) << c.text;
    }
}

TEST_F (AppStepGrid, RowsAreLabelledByKitPieceNameOrNote)
{
    channels ({ 36, 42, 60, 61 });
    // Index 3 is the channel of note 61, the last one added. A name of its own comes before any
    // name made from the note.
    clip->getChannels()[3].setName ("Perc");
    open();
    EXPECT_EQ (view->rowLabel (0), "Kick");
    EXPECT_EQ (view->rowLabel (1), "Closed Hat");
    // 60 has no kit piece in this labelling, so it falls back to the note name, with middle C
    // written as C3.
    EXPECT_EQ (view->rowLabel (2), "C3");
    EXPECT_EQ (view->rowLabel (3), "Perc");
    // A row past the last channel gives an empty label instead of reading outside the channel
    // list.
    EXPECT_EQ (view->rowLabel (4), "");
}

TEST_F (AppStepGrid, PaintedCellsShowTheProbabilitySlashAndThePlayhead)
{
    channels ({ 36 });
    struct Case { int step; float probability; bool slash; };
    // The slash starts somewhere between 0.998 and 0.9995, so a value that is 1 but for rounding
    // is painted as certain.
    const Case cases[] { { 0, 1.0f, false }, { 2, 0.9995f, false }, { 4, 0.998f, true } };

    for (auto& c : cases)
        dawsession::setStepCell (*clip, 36, c.step, true, 127, -1.0, c.probability);

    // Nine and a half steps of a quarter beat are 2.375 beats, well to the right of the three
    // cells compared below.
    edit->getTransport().setPosition (edit->tempoSequence.toTime (te::BeatPosition::fromBeats (9.5 * 0.25)));
    open (800, 200);
    juce::Image image (juce::Image::ARGB, 800, 200, true);
    {
        juce::Graphics g (image);
        view->paintEntireComponent (g, false);
    }

    for (auto& c : cases)
    {
        const auto cell = view->cellRect (0, c.step);
        const auto onDiagonal = image.getPixelAt ((int) cell.getCentreX(), (int) cell.getCentreY());
        // A slash through the cell darkens its centre but misses this point a quarter of the way
        // in. The margin of 0.05 in the comparison allows for shading within the cell.
        const auto offDiagonal = image.getPixelAt ((int) (cell.getX() + cell.getWidth() * 0.25f), (int) (cell.getY() + cell.getHeight() * 0.25f));
        EXPECT_EQ (onDiagonal.getBrightness() < offDiagonal.getBrightness() - 0.05f, c.slash) << c.probability;
    }

    // The steps begin at x = 96, after the label column. With steps 40 px wide, for example, the
    // playhead would be at 96 + 380 = 476.
    const int x = (int) std::floor (96.0f + 9.5f * view->stepWidth());
    EXPECT_EQ (image.getPixelAt (x, 150).getARGB(), 0xffe8913au);
    // Three pixels to the right the colour has to be gone, which shows a thin line and not a
    // filled area.
    EXPECT_NE (image.getPixelAt (x + 3, 150).getARGB(), 0xffe8913au);
}
