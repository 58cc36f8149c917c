/*
 * Checks the arpeggiator's editor against a live device, working from both ends. Clicks, drags and
 * picks on the view must reach the device as undo steps, while values set straight on the device
 * show in the view only after refreshFromPlugin or a timerCallback, which the tests call by hand.
 * The agent-turn flag and the user edit counter are shared by the whole program, so a test lowers
 * the flag again and compares the counter with an earlier reading. The fixture supplies the view,
 * the device and the undo helpers.
 */
#include "tests/support/InstrumentEditorFixture.h"

#include "daw/instruments/ArpPattern.h"
#include "daw/look/PelPalette.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/PluginRenderContext.h"
#include "tests/support/PeerMouse.h"

using namespace instrument_editor_test;

namespace arp_editor_test
{
    class AppArpEditor : public InstrumentEditorTest {};

    // The seven cells stand side by side: cell 0 starts at x 242, cell 6 at 242 + 6 * 86 = 758 and
    // ends at 844, 20 pixels before the scale and key cells.
    juce::Rectangle<int> knobCellAt (int i)   { return { 242 + 86 * i, 328, 86, 87 }; }
}

using namespace arp_editor_test;

// The expected rectangles belong to a view of 980 by 434, with a margin of 10 around the parts.
// The later sizes are measured against these.
TEST_F (AppArpEditor, LaysOutThePartsOfTheDesignSize)
{
    auto v = arpEditor();
    struct Case { const char* name; juce::Rectangle<int> got, want; };
    const Case cases[] = {
        { "header", v->headerArea, { 10, 10, 960, 58 } },
        { "power", v->power.getBounds(), { 25, 30, 18, 18 } },
        { "hold", v->hold.getBounds(), { 280, 25, 84, 28 } },
        { "retrigger caption", v->retrigCaptionArea, { 382, 18, 58, 42 } },
        { "retrigger row", v->retrigRow.getBounds(), { 440, 25, 204, 28 } },
        { "lane", v->laneArea, { 10, 76, 960, 197 } },
        { "style rail", v->styleRail.getBounds(), { 10, 281, 960, 30 } },
        { "deck", v->deckArea, { 10, 319, 960, 105 } },
        { "rate division", v->rateDivRow.getBounds(), { 20, 354, 208, 21 } },
        { "rate feel", v->rateFeelRow.getBounds(), { 20, 380, 208, 21 } },
        { "scale", v->scaleCell.getBounds(), { 864, 345, 96, 30 } },
        { "key", v->keyCell.getBounds(), { 864, 381, 96, 30 } } };
    for (auto& c : cases)
        EXPECT_EQ (c.got, c.want) << c.name;

    // Asserted because the loop below indexes all seven.
    ASSERT_EQ (v->knobs.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (v->knobs[i]->cell, knobCellAt (i)) << i;
        // The slider is a 46 pixel square centred across its cell and set 4 pixels below its top:
        // for knob 0, x is 242 + (86 - 46) / 2 = 262.
        EXPECT_EQ (v->knobs[i]->slider.getBounds(), knobCellAt (i).withSizeKeepingCentre (46, 46).withY (332)) << i;
    }

    // The 100 extra pixels all go to the lane, 197 + 100 = 297, and the deck keeps its 105.
    v->setSize (980, 534);
    EXPECT_EQ (v->laneArea.getHeight(), 297) << "a taller view gives the lane the height";
    EXPECT_EQ (v->deckArea.getHeight(), 105);
    // Back at the design height, 70 extra pixels of width are shared by seven knob cells, 10 each,
    // so 86 becomes 96.
    v->setSize (1050, 434);
    EXPECT_EQ (v->knobs[0]->cell.getWidth(), 96) << "a wider one gives the knob cells the width";
    EXPECT_EQ (v->scaleCell.getWidth(), 96);
}

TEST_F (AppArpEditor, GesturesWriteTheDeviceAsNamedSteps)
{
    auto v = arpEditor();

    // Set on the device directly, so the view has to be refreshed before its button can be
    // trusted. The button shows power, the opposite of bypassed.
    arp->setBypassed (true);
    v->refreshFromPlugin();
    EXPECT_FALSE (v->power.getToggleState());
    clickButton (v->power);
    EXPECT_FALSE (arp->isBypassed());
    EXPECT_TRUE (v->power.getToggleState());
    EXPECT_EQ (undo().getUndoDescription(), "Arpeggiator bypassed");

    // Half a beat is 1/8. The dotted feel multiplies it by 1.5, giving 0.75.
    arp->setRateBeats (0.5);
    v->refreshFromPlugin();
    v->rateFeelRow.onPick (1);
    EXPECT_DOUBLE_EQ (arp->getRateBeats(), 0.75) << "DOTTED at 1/8";
    EXPECT_EQ (undo().getUndoDescription(), "Arpeggiator rate_beats");
    // Each row keeps what the other one holds: triplet is picked first, then 1/4, which is one
    // beat, so the rate becomes 1 * 2/3.
    v->rateFeelRow.onPick (2);
    v->rateDivRow.onPick (2);
    EXPECT_NEAR (arp->getRateBeats(), 2.0 / 3.0, 1e-9) << "1/4 while the feel is triplet";
    EXPECT_EQ (v->rateDivRow.selected, 2);
    EXPECT_EQ (v->rateFeelRow.selected, 2);

    ASSERT_EQ (arp->getScaleIndex(), 0);
    // A click near the left edge steps back, and from 0 that wraps to the last scale, 11. The key
    // cell below is clicked near its right edge and steps forward, wrapping from 11 to 0.
    clickAt (v->scaleCell, { 10, 10 });
    EXPECT_EQ (arp->getScaleIndex(), 11);
    EXPECT_EQ (v->scaleCell.valueText, "WHOLE");
    arp->setKey (11);
    v->refreshFromPlugin();
    clickAt (v->keyCell, { 80, 10 });
    EXPECT_EQ (arp->getKey(), 0);
    EXPECT_EQ (v->keyCell.valueText, "C");

    arp->setScaleIndex (0);
    v->refreshFromPlugin();
    EXPECT_FALSE (v->keyCell.isEnabled());
    // The same click that moved the key before now leaves it at 0, because scale 0 is Off and the
    // cell is disabled.
    clickAt (v->keyCell, { 80, 10 });
    EXPECT_EQ (arp->getKey(), 0);
    EXPECT_TRUE (v->keyCell.getTooltip().endsWith ("\nInactive while SCALE is Off: the arp only quantises when a scale is chosen."));
    arp->setScaleIndex (3);
    v->refreshFromPlugin();
    EXPECT_TRUE (v->keyCell.isEnabled());
    EXPECT_FALSE (v->keyCell.getTooltip().contains ("Inactive"));

    // With an agent turn open no step begins: the write joins the turn's.
    dawsession::agentTurnActiveFlag() = true;
    // This stands for the step the assistant's turn opened. Both the octaves and the click on hold
    // must fall into it, so its name is still the current one afterwards.
    undo().beginNewTransaction ("the turn");
    arp->setOctaves (3);
    clickAt (v->hold, { 40, 14 });
    EXPECT_TRUE (arp->isHold());
    EXPECT_EQ (undo().getUndoDescription(), "the turn");
    dawsession::agentTurnActiveFlag() = false;
    // One undo takes back both changes, the one made in code and the one made by hand.
    undoOnce();
    EXPECT_FALSE (arp->isHold());
    EXPECT_EQ (arp->getOctaves(), 1);
}

TEST_F (AppArpEditor, AKnobDragIsOneStepAndATypedValueAnother)
{
    auto v = arpEditor();
    // Being on the desktop gives the view a window peer of its own, through which the mouse events
    // are sent.
    v->addToDesktop (0);
    v->setVisible (true);
    qtest::PeerMouse mouse (*v);
    auto& gate = v->knobs[0]->slider;
    auto before = arp->getGate();
    auto edits = dawsession::userEditCount().load();

    // An upward drag of 60 pixels that ends above the slider. Its moves may write many values, yet
    // they count as one user edit and one undo step.
    mouse.dragFromTo (gate, { 23, 30 }, { 23, -30 }, 8);
    EXPECT_GT (arp->getGate(), before);
    EXPECT_EQ (dawsession::userEditCount().load(), edits + 1);
    EXPECT_EQ (undo().getUndoDescription(), "Arpeggiator gate");
    undoOnce();
    EXPECT_DOUBLE_EQ (arp->getGate(), before) << "one undo takes back the whole drag";

    // A value set with no drag around it opens a step of its own. The counter reads edits + 2
    // because the undo in between did not lower it.
    gate.setValue (0.3, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (arp->getGate(), 0.3);
    EXPECT_EQ (dawsession::userEditCount().load(), edits + 2);
    undoOnce();
    EXPECT_DOUBLE_EQ (arp->getGate(), before);
}

TEST_F (AppArpEditor, ACommandDuringADragReachesTheControlsAfterRelease)
{
    auto v = arpEditor();
    {
        // While a button is held the tick leaves the controls alone, so the rail still reads 0
        // although the device is at 3.
        HeldButton held;
        arp->setStyleIndex (3);
        v->timerCallback();
        EXPECT_EQ (v->styleRail.selected, 0);
    }
    // The skipped change is not lost: the first tick after the release reads the device afresh.
    v->timerCallback();
    EXPECT_EQ (v->styleRail.selected, 3);
}

TEST_F (AppArpEditor, ShowsTheMetaLineValueTextsAndClosesWhenTheDeviceGoes)
{
    auto v = arpEditor();
    // Captions and values alternate, so a value is found at an odd index: 1 for the held notes, 3
    // for the pool.
    EXPECT_EQ (v->metaPairs(), juce::StringArray ({ "HELD", "-", "POOL", "0", "RATE", "1/16", "STYLE", "UP" }));
    EXPECT_EQ (v->previewNote(), juce::String::fromUTF8 ("PREVIEW \xc2\xb7 NOT LIVE NOTES"));

    // Note 60 reads as C3. The pool counts the held notes over the octaves, 2 * 2 = 4, and the
    // preview note goes once real notes are held.
    v->heldNotes = { 60, 64 };
    arp->setOctaves (2);
    EXPECT_EQ (v->metaPairs()[1], "C3 E3");
    EXPECT_EQ (v->metaPairs()[3], "4");
    EXPECT_TRUE (v->previewNote().isEmpty());
    v->heldNotes.clear();

    // Zero gets no sign in either signed form, while other positive values get a plus.
    struct Text { juce::String (*fmt) (double); double value; const char* text; };
    const Text texts[] = { { ArpEditorView::percentText, 0.8, "80%" }, { ArpEditorView::signedIntegerText, 12, "+12" },
                           { ArpEditorView::signedIntegerText, -5, "-5" }, { ArpEditorView::signedIntegerText, 0, "0" },
                           { ArpEditorView::signedPercentText, 0.4, "+40%" }, { ArpEditorView::signedPercentText, -0.25, "-25%" },
                           { ArpEditorView::signedPercentText, 0.0, "0%" }, { ArpEditorView::integerText, 3.4, "3" } };
    for (auto& t : texts)
        EXPECT_EQ (t.fmt (t.value), t.text) << t.value;

    // The meta line is laid out by the widths of its texts in the view's own font.
    auto font = ArpEditorView::metaFont();
    auto line = v->metaLine();
    EXPECT_EQ (line, juce::Rectangle<int> (20, 83, 940, 12));
    auto pairs = v->metaPairs();
    auto cells = ArpEditorView::metaCells (pairs, line);
    // One cell more than there are texts: the last takes whatever width is left of the line.
    ASSERT_EQ (cells.size(), pairs.size() + 1);
    auto x = line.getX();
    for (int i = 0; i < pairs.size(); ++i)
    {
        // Cells touch each other and carry their gap inside: 6 pixels after a caption, 16 after a
        // value, which keeps each pair together.
        EXPECT_EQ (cells[i], juce::Rectangle<int> (x, line.getY(), font.getStringWidth (pairs[i]) + (i % 2 == 0 ? 6 : 16), 12)) << pairs[i];
        x = cells[i].getRight();
    }
    EXPECT_EQ (cells.getLast(), line.withLeft (x));
    // With 30 pixels the first cell is cut to what fits and the last ends up empty instead of
    // running past the line.
    auto narrow = ArpEditorView::metaCells (pairs, line.withWidth (30));
    EXPECT_EQ (narrow[0].getWidth(), juce::jmin (30, font.getStringWidth ("HELD") + 6));
    EXPECT_EQ (narrow.getLast().getWidth(), 0) << "cut to the width left";

    auto image = painted (*v);
    // The lane ends at y 273 and the rail starts at 281, so y 277 lies in the gap.
    EXPECT_EQ (image.getPixelAt (400, v->laneArea.getBottom() + 4), PelPalette::bg) << "the gap between the lane and the rail";

    int closes = 0;
    v->closeCallback = [&closes] { ++closes; };
    v->timerCallback();
    EXPECT_EQ (closes, 0);
    // The device leaves its track, and two ticks follow to show that the view asks to be closed
    // once, not at every tick.
    arp->removeFromParent();
    v->timerCallback();
    v->timerCallback();
    EXPECT_EQ (closes, 1);
}

TEST_F (AppArpEditor, TheTickTakesTheNotesAndStepTheDevicePublishes)
{
    auto v = arpEditor();
    arp->initialise ({ te::TimePosition(), 48000.0, 480 });

    te::MidiMessageArray midi;
    midi.reserve (te::constants::blockMidiMessageCapacity);
    // 64 goes down before 60, so a list sorted by pitch would differ from one in playing order.
    for (auto n : { 64, 60 })
        midi.addMidiMessage (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0.0);

    for (int b = 0; b < 20; ++b)
    {
        te::PluginRenderContext rc;
        rc.bufferForMidiMessages = &midi;
        rc.bufferNumSamples = 480;
        rc.isPlaying = true;
        rc.editTime = { te::TimePosition::fromSeconds (b * 0.01), te::TimePosition::fromSeconds ((b + 1) * 0.01) };
        arp->applyToBuffer (rc);
        // The keys go down in the first block only. No note-off follows, so they stay held through
        // the other blocks.
        midi.clear();
    }

    // A step of 0 or more means that the arp has played, so the comparison after the tick is not
    // one between two idle values.
    ASSERT_GE (arp->getPublishedStep(), 0);
    v->timerCallback();
    EXPECT_EQ (v->heldNotes, juce::Array<int> ({ 64, 60 })) << "in the order the keys went down";
    EXPECT_EQ (v->playingStep, arp->getPublishedStep());
    EXPECT_EQ (v->metaPairs()[1], "E3 C3");
    EXPECT_EQ (v->metaPairs()[3], "2");
    EXPECT_TRUE (v->previewNote().isEmpty());
}
