// The device faces' shared records: the deck's texts, knob columns and decks, the text
// recorder, the control record and the note-value table.
#include "daw/devices/faces/CompGraph.h"
#include "daw/devices/faces/FaceFramework.h"
#include "daw/devices/faces/FaceReadouts.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

namespace
{
    using namespace devicegraphs;

    class DawFaceFramework : public qtest::TempHomeTest {};

    /** A knob face whose deck is the whole of its bounds, laid out by `faceDeck`. */
    struct FaceFrameworkDeckFace : KnobFace
    {
        juce::Array<FaceSlot> faceSlots() const override
        {
            // The rectangle is fixed instead of taken from the component's bounds, so the slots do
            // not depend on any size being set. With `deckOn` false the face reports no slots at
            // all.
            return deckOn ? faceDeck (*this, deckKeys, { 0, 0, 200, 100 }, 0) : juce::Array<FaceSlot>();
        }
    };
}

TEST_F (DawFaceFramework, DeckTextsFollowTheKeysUnit)
{
    // `text` is the reading as the face holds it and `expected` is what the deck shows. The unit
    // comes from the key alone, so the same digits can read differently under two keys.
    struct Row { const char* key; const char* text; const char* expected; };
    // Near misses sit side by side on purpose. 3.5 ms keeps its decimal, 3.02 drops a zero one and
    // 25.4 loses it altogether; `mix` is a fraction, so 0.5 becomes 50%, while `clip_pct` is
    // already in percent and is only rounded. Text that is not a number, such as AUTO, passes
    // through without a unit, and so does the value of a key with no known unit, such as `width`.
    const Row rows[] = {
        { "low_threshold_db", "-12.04", "-12.0 dB" }, { "freq_hz", "2.5k", "2.5 kHz" },  { "freq_hz", "440", "440 Hz" },
        { "attack_ms", "3.5", "3.5 ms" },             { "attack_ms", "3.02", "3 ms" },  { "attack_ms", "25.4", "25 ms" },
        { "mix", "0.5", "50%" },                      { "ratio", "4", "4.0:1" },        { "ceiling_dbtp", "-1", "-1.0 dBTP" },
        { "ratio", "AUTO", "AUTO" },                  { "knee_db", "AUTO", "AUTO" },    { "target_lufs_i", "-14", "-14.0 LUFS" },
        { "hold_s", "2.54", "2.5 s" },                { "clip_pct", "80.4", "80%" },    { "oversample", "4", "4x" },
        { "width", "1.5", "1.5" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (deckValue (row.key, row.text), juce::String (juce::CharPointer_UTF8 (row.expected))) << row.key << " " << row.text;

    // The caption depends on the key as well as the given text: the same "Output" text reads LEVEL
    // under the `low_` key and OUTPUT under the plain one.
    EXPECT_EQ (deckCaption ("low_output_db", "Output · dB"), "LEVEL");
    EXPECT_EQ (deckCaption ("output_db", "Output · dB"), "OUTPUT");
    EXPECT_EQ (deckCaption ("mid_threshold_db", "Thresh"), "THRESHOLD");
    // The escaped bytes are a middle dot in UTF-8; the dot and the unit after it are cut from the
    // caption.
    EXPECT_EQ (deckCaption ("width", juce::String (juce::CharPointer_UTF8 ("WIDTH \xc2\xb7 %"))), "WIDTH");
    EXPECT_EQ (deckBareParam ("side_threshold_db"), "threshold_db");
    // One prefix at most is taken off: `low_mid_ratio` loses `low_` and keeps `mid_`.
    EXPECT_EQ (deckBareParam ("low_mid_ratio"), "mid_ratio");
    EXPECT_EQ (deckBareParam ("ratio"), "ratio");
}

TEST_F (DawFaceFramework, AColumnAndADeckDivideTheirCellsAlike)
{
    const auto column = faceColumn ("ratio", "RATIO", { 0, 0, 60, 80 }, 40, 12, 16);
    // The knob is centred across the cell, (60 - 40) / 2 = 10, and starts at its top. The caption
    // sits on the bottom edge, 80 - 12 = 68, and the value ends 5 above it, at 47 + 16 = 63, inset
    // by 2 on each side.
    EXPECT_EQ (column.knobArea, juce::Rectangle<int> (10, 0, 40, 40));
    EXPECT_EQ (column.valueArea, juce::Rectangle<int> (2, 47, 56, 16));
    EXPECT_EQ (column.captionArea, juce::Rectangle<int> (0, 68, 60, 12));
    EXPECT_EQ (column.key, "ratio");
    EXPECT_EQ (column.caption, "RATIO");

    FaceFrameworkDeckFace face;
    // Five keys but only two captions, so both the wrap to a second row and the fallback caption
    // are exercised below.
    facekit::fillDeck (face, { "a", "b", "c", "d", "e" }, { "A CAP", "B CAP" }, {});
    const auto deck = faceDeck (face, face.deckKeys, { 0, 0, 200, 100 }, 0);
    ASSERT_EQ (deck.size(), 5);

    for (int i = 0; i < 4; ++i)
    {
        // Four cells of 44 fill 176 of the 200 across, which leaves a margin of 12 on each side; a
        // knob of 24 then sits 10 into its cell.
        EXPECT_EQ (deck[i].knobArea, juce::Rectangle<int> (12 + 44 * i + 10, 0, 24, 24)) << i;
        // The same cell laid out as a single column gives the same rectangles.
        const auto alone = faceColumn (deck[i].key, deck[i].caption, { 12 + 44 * i, 0, 44, 50 }, 34, 10, 14);
        EXPECT_EQ (deck[i].valueArea, alone.valueArea) << i;
        EXPECT_EQ (deck[i].captionArea, alone.captionArea) << i;
    }

    // The fifth key alone in the second row, centred in the block.
    EXPECT_EQ (deck[4].knobArea, juce::Rectangle<int> (78 + 10, 50, 24, 24));
    // A lone cell starts at (200 - 44) / 2 = 78, and its caption ends on the bottom of the second
    // row, 100 - 10 = 90.
    EXPECT_EQ (deck[4].captionArea, juce::Rectangle<int> (78, 90, 44, 10));
    EXPECT_EQ (deck[0].caption, "A CAP");
    EXPECT_EQ (deck[2].caption, "C");   // beyond the captions
    // A key the face's own deck does not hold has no caption to look up either, so it too falls
    // back to the key in capitals.
    EXPECT_EQ (faceDeck (face, { "other" }, { 0, 0, 200, 100 }, 0)[0].caption, "OTHER");

    // No keys, or an area only 19 wide or 19 high, gives an empty deck, so a caller must check the
    // size before indexing.
    EXPECT_TRUE (faceDeck (face, {}, { 0, 0, 200, 100 }, 0).isEmpty());
    EXPECT_TRUE (faceDeck (face, { "a" }, { 0, 0, 19, 200 }, 0).isEmpty());
    EXPECT_TRUE (faceDeck (face, { "a" }, { 0, 0, 200, 19 }, 0).isEmpty());

    // One key in an area narrower than its cell overhangs both sides alike.
    const auto narrow = faceDeck (face, { "a" }, { 10, 0, 30, 60 }, 0);
    ASSERT_EQ (narrow.size(), 1);
    // The cell of 44 is centred on an area running from 10 to 40, so it spans 3 to 47 and both
    // differences are -7.
    EXPECT_EQ (narrow[0].captionArea.getX() - 10, 40 - narrow[0].captionArea.getRight());
    EXPECT_EQ (narrow[0].captionArea.getWidth(), 44);

    // With everything else equal, raising the last argument from 40 to 50 widens the cell from 52
    // to 72.
    EXPECT_EQ (faceDeck (face, { "a" }, { 0, 0, 300, 200 }, 2, 40)[0].captionArea.getWidth(), 52);
    EXPECT_EQ (faceDeck (face, { "a" }, { 0, 0, 300, 200 }, 2, 50)[0].captionArea.getWidth(), 72);

    // A row too low for the knob: the knob shrinks, never below 12.
    const auto low = faceDeck (face, { "a" }, { 0, 0, 100, 30 }, 0);
    EXPECT_EQ (low[0].knobArea.getHeight(), 12);
}

TEST_F (DawFaceFramework, TheRecorderKeepsSixHundredTrimmedTexts)
{
    FaceTextRecorder recorder;
    recorder.note ("  padded  ", { 1, 2, 3, 4 });
    // Text that is blank once trimmed is dropped and takes up no entry.
    recorder.note ("   ", { 0, 0, 1, 1 });
    recorder.note ({}, { 0, 0, 1, 1 });
    ASSERT_EQ (recorder.items.size(), 1u);
    EXPECT_EQ (recorder.items[0].text, "padded");
    EXPECT_EQ (recorder.items[0].area, juce::Rectangle<int> (1, 2, 3, 4));

    for (int i = 1; i < 700; ++i)
        recorder.note ("t" + juce::String (i), {});

    ASSERT_EQ (recorder.items.size(), 600u);
    // "padded" holds the first entry, so t1 to t599 fill the other 599. When full, the recorder
    // refuses new texts and keeps the oldest; t600 to t699 are lost.
    EXPECT_EQ (recorder.items.back().text, "t599");

    // Without a recorder installed nothing is noted anywhere; with one, glyphs note nine draws.
    ASSERT_EQ (FaceTextRecorder::current(), nullptr);
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    juce::Graphics g (image);
    hud::glyphs (g, { 0, 0, 100, 20 }, "1 kHz", juce::Colours::white, 10.0f, true, juce::Justification::centred);

    FaceTextRecorder mine;
    // `current()` returns a reference to the installed pointer, so assigning to it installs the
    // recorder. The recorder stays owned by the test.
    FaceTextRecorder::current() = &mine;
    hud::glyphs (g, { 0, 0, 100, 20 }, "1 kHz", juce::Colours::white, 10.0f, true, juce::Justification::centred);
    // Empty text and an area of no width note nothing, which is why the count below is still nine
    // after three calls.
    hud::glyphs (g, { 0, 0, 100, 20 }, {}, juce::Colours::white, 10.0f, true, juce::Justification::centred);
    hud::glyphs (g, { 0, 0, 0, 20 }, "x", juce::Colours::white, 10.0f, true, juce::Justification::centred);
    // Uninstalled before the assertions: a failing ASSERT returns from the test at once, and the
    // pointer would then outlive `mine`.
    FaceTextRecorder::current() = nullptr;
    ASSERT_EQ (mine.items.size(), 9u);
    // The first draw is shifted one pixel up and left and the last one lands on the area asked
    // for.
    EXPECT_EQ (mine.items[0].area, juce::Rectangle<int> (-1, -1, 100, 20));
    EXPECT_EQ (mine.items[8].area, juce::Rectangle<int> (0, 0, 100, 20));
}

TEST_F (DawFaceFramework, AControlCopyKeepsItsFieldsAndFunctions)
{
    double value = 0.25;
    int presses = 0;
    FaceControl control;
    control.area = { 1, 2, 3, 4 };
    control.name = "threshold";
    control.help = "Drag it.";
    // The lambdas capture the locals by reference, so calls made through the copy show up in
    // `presses` and `value`.
    control.press = [&] { ++presses; };
    control.getValue = [&] { return value; };
    control.setValue = [&] (double v) { value = v; };
    control.step = [] { return 0.5; };
    control.minimum = -60.0;
    control.maximum = 6.0;

    const auto copy = control;
    // Clearing the original first proves that the copy holds its own fields and functions.
    control = {};
    EXPECT_EQ (copy.area, juce::Rectangle<int> (1, 2, 3, 4));
    EXPECT_EQ (copy.name, "threshold");
    EXPECT_EQ (copy.help, "Drag it.");
    EXPECT_EQ (copy.minimum, -60.0);
    EXPECT_EQ (copy.maximum, 6.0);
    copy.press();
    copy.setValue (-3.0);
    EXPECT_EQ (presses, 1);
    EXPECT_EQ (copy.getValue(), -3.0);
    EXPECT_EQ (copy.step(), 0.5);

    FaceControl plain;
    EXPECT_EQ (plain.minimum, 0.0);
    EXPECT_EQ (plain.maximum, 1.0);
    // A control without an action has an empty `press`, which can be tested before it is called.
    EXPECT_FALSE (plain.press);

    // A face with no deck keys returns no slots.
    CompGraph face;
    face.setSize (300, 160);
    EXPECT_TRUE (face.faceSlots().isEmpty());
    facekit::fillDeck (face, { "ratio" }, { "RATIO" }, {});
    EXPECT_EQ (face.faceSlots().size(), 1);
}

TEST_F (DawFaceFramework, TheNoteValuesRunFromAThirtySecondToABar)
{
    int count = 0;
    const auto* notes = delayNotes (count);
    // Asserted, not just expected, since the fixed indices up to 13 below rely on it.
    ASSERT_EQ (count, 14);
    EXPECT_STREQ (notes[0].name, "1/32");
    EXPECT_DOUBLE_EQ (notes[0].beats, 0.125);
    EXPECT_STREQ (notes[1].name, "1/16T");
    // Beats are quarter notes: a sixteenth is 0.25, and a triplet takes two thirds of that, 1/6.
    EXPECT_DOUBLE_EQ (notes[1].beats, 1.0 / 6.0);
    EXPECT_STREQ (notes[8].name, "1/4");
    EXPECT_DOUBLE_EQ (notes[8].beats, 1.0);
    EXPECT_STREQ (notes[13].name, "1 BAR");
    EXPECT_DOUBLE_EQ (notes[13].beats, 4.0);

    // Strictly rising, so no two notes share a length and triplets are sorted in among the
    // straight values by duration.
    for (int i = 1; i < count; ++i)
        EXPECT_LT (notes[i - 1].beats, notes[i].beats) << notes[i].name;
}
