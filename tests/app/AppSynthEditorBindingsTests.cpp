/*
 * Drives the synth's editor view with clicks, drags and refreshes, and checks that the synth's
 * stored values, the controls on screen and the undo history agree. Data is tested in both
 * directions: a test writes to the synth and refreshes the view to see what it shows, or works a
 * control and reads the synth. A direct write is followed by a refresh before the view is checked.
 * The undo tests first open a named transaction holding a change of their own, so that a click or
 * drag that merged into it would show up after one undo.
 */
#include "tests/support/InstrumentEditorFixture.h"

#include "daw/look/PelvaronLookAndFeel.h"
#include "tests/support/PeerMouse.h"

#include <cmath>

using namespace instrument_editor_test;

namespace synth_editor_bindings_test
{
    class AppSynthEditorBindings : public InstrumentEditorTest
    {
    protected:
        te::FourOscPlugin::LfoParams& lfo1()   { return *synth->lfoParams[0]; }
        te::FourOscPlugin::OscParams& osc (int i)   { return *synth->oscParams[(size_t) i]; }
    };
}

using namespace synth_editor_bindings_test;

TEST (AppSynthEditorFormatters, WriteTheTextsOfTheTable)
{
    using V = VessomEditorView;
    struct Case { juce::String (*fmt) (double); double value; const char* text; };
    // Rows sit in pairs around the points where a text changes form. Pan counts 50 steps a side:
    // 0.009 gives 0.45, which reads as C, while 0.01 gives 0.5, which rounds to 1 R, and -0.5
    // gives 25 L. Beats turn into bars of four from 4.0 on, so 6.0 reads 1.5 BAR. Cutoff is a MIDI
    // note number, so 69 reads 440.0 Hz.
    const Case cases[] = {
        { V::fmtDb, -99.5, "-\xe2\x88\x9e" }, { V::fmtDb, -99.4, "-99.4 dB" },
        { V::fmtPan, 0.009, "C" }, { V::fmtPan, 0.01, "1 R" }, { V::fmtPan, -0.5, "25 L" },
        { V::fmtHz, 9.99, "9.99 Hz" }, { V::fmtHz, 10.0, "10.0 Hz" }, { V::fmtHz, 999.9, "999.9 Hz" }, { V::fmtHz, 1000.0, "1.00 kHz" },
        { V::fmtSecs, 0.999, "999 ms" }, { V::fmtSecs, 1.0, "1.00 s" },
        { V::fmtBeats, 0.25, "1/16" }, { V::fmtBeats, 0.5, "1/8" }, { V::fmtBeats, 0.75, "1/8" }, { V::fmtBeats, 1.0, "1 BEAT" },
        { V::fmtBeats, 1.5, "1.5 BEATS" }, { V::fmtBeats, 3.0, "3 BEATS" }, { V::fmtBeats, 4.0, "1.0 BAR" },
        { V::fmtBeats, 6.0, "1.5 BAR" }, { V::fmtBeats, 8.0, "2 BAR" },
        { V::fmtDetune, 0.25, "50 %" }, { V::fmtSpread, -12.4, "-12 %" }, { V::fmtBipPct01, 0.25, "+25 %" },
        { V::fmtSt, 3.0, "+3 st" }, { V::fmtCt, -4.0, "-4 ct" }, { V::fmtMs, 12.4, "12 ms" }, { V::fmtCutoff, 69.0, "440.0 Hz" } };

    for (auto& c : cases)
        EXPECT_EQ (c.fmt (c.value), juce::String::fromUTF8 (c.text)) << c.value;
}

TEST_F (AppSynthEditorBindings, PowersRememberAndSwitchesShowTheirFields)
{
    auto v = synthEditor();

    // An oscillator off and on restores its shape; one created with shape 0 comes on as SAW.
    osc (0).waveShapeValue = 4;
    v->refreshFromPlugin();
    clickButton (v->osc[0].power);
    EXPECT_EQ (osc (0).waveShapeValue.get(), 0);
    clickButton (v->osc[0].power);
    EXPECT_EQ (osc (0).waveShapeValue.get(), 4);
    ASSERT_EQ (osc (1).waveShapeValue.get(), 0);
    clickButton (v->osc[1].power);
    EXPECT_EQ (osc (1).waveShapeValue.get(), 3);
    // The clicks on the first two oscillators must not reach the third.
    EXPECT_FALSE (v->osc[2].power.getToggleState());

    // The filter's first switch-on gives LP.
    synth->filterTypeValue = 0;
    v->refreshFromPlugin();
    clickButton (v->filterPower);
    EXPECT_EQ (synth->filterTypeValue.get(), 1);

    // ENV AMT: off parks it at 0, on brings it back; a near-zero amount reads as off.
    auto& amount = *synth->filterAmount;
    amount.setParameter (-0.3f, juce::sendNotification);
    v->refreshFromPlugin();
    clickButton (v->filterEnvPower);
    EXPECT_FLOAT_EQ (amount.getCurrentValue(), 0.0f);
    clickButton (v->filterEnvPower);
    EXPECT_NEAR (amount.getCurrentValue(), -0.3f, 1e-6f);

    amount.setParameter (0.0005f, juce::sendNotification);
    // This editor has only ever seen 0.0005, so it has no -0.3 to bring back, and switching on
    // gives 0.5 instead.
    auto fresh = synthEditor();
    EXPECT_FALSE (fresh->filterEnvPower.getToggleState());
    clickButton (fresh->filterEnvPower);
    EXPECT_NEAR (amount.getCurrentValue(), 0.5f, 1e-6f);

    // Voice mode and the rows' clamps, both ways.
    const int written[] = { 2, 0, 1 };
    for (int seg = 0; seg < 3; ++seg)
    {
        // Segments are 50 pixels wide, so the clicks land at x = 25, 75 and 125, the middle of
        // each. Segment order is not storage order: the first segment writes 2, the second 0 and
        // the third 1.
        clickAt (v->voiceMode, { seg * 50 + 25, 10 });
        EXPECT_EQ (synth->voiceModeValue.get(), written[seg]) << seg;
    }

    struct Shown { int stored; int segment; };
    // The same mapping read backwards. A stored 7 matches no segment and shows the first.
    for (auto c : { Shown { 2, 0 }, Shown { 0, 1 }, Shown { 1, 2 }, Shown { 7, 0 } })
    {
        synth->voiceModeValue = c.stored;
        v->refreshFromPlugin();
        EXPECT_EQ (v->voiceMode.selected, c.segment) << c.stored;
    }

    synth->filterTypeValue = 9;
    synth->filterSlopeValue = 18;
    v->refreshFromPlugin();
    // The label at the selected index is compared, not the index itself: a stored 9 shows NT and a
    // slope of 18 shows 12.
    EXPECT_EQ (v->filterType.labels[v->filterType.selected], "NT");
    EXPECT_EQ (v->filterSlope.labels[v->filterSlope.selected], "12");
}

TEST_F (AppSynthEditorBindings, ThePowerIsOneNamedStepAndItsTipNamesLinuxKeys)
{
    auto v = synthEditor();
    EXPECT_EQ (v->power.getTooltip(),
               juce::String ("VESSOM on / off\nOff = bypass: the synth makes no sound, its patch stays. Ctrl+Z undoes."));
    EXPECT_TRUE (v->power.getTooltip().contains ("Ctrl+Z"));
    ASSERT_TRUE (synth->isEnabled());

    clickButton (v->power);
    EXPECT_FALSE (synth->isEnabled());
    EXPECT_FALSE (v->power.getToggleState());
    // Read before the undo, because afterwards the step is no longer the next one to be undone.
    EXPECT_EQ (undo().getUndoDescription(), "Vessom on/off");
    undoOnce();
    EXPECT_TRUE (synth->isEnabled());
}

TEST_F (AppSynthEditorBindings, KnobsWriteNothingBackWhileRefreshingAndASyncedRateFollows)
{
    auto v = synthEditor();
    auto& cutoff = *synth->filterFreq;
    auto before = cutoff.getCurrentValue();

    // Bipolar knobs draw their arc from the middle of the travel.
    struct Arc { juce::Slider* knob; float origin; };
    for (auto a : { Arc { &v->osc[0].knobs[0]->slider, 0.5f }, Arc { &v->osc[0].knobs[2]->slider, 0.0f },
                    Arc { &v->filterKnobs[2]->slider, 0.5f }, Arc { &v->filterKnobs[0]->slider, 0.0f } })
        EXPECT_EQ (PelvaronLookAndFeel::arcOrigin (*a.knob), a.origin);
    EXPECT_EQ (v->osc[0].knobs[0]->slider.getMinimum(), (double) v->getSynth()->oscParams[0]->tune->getValueRange().getStart())
        << "the knob takes its parameter's range";

    v->updating = true;
    // The synchronous notification matters: the knob's callback runs while the flag is still set.
    // An asynchronous one could arrive after the flag is cleared and would test nothing.
    v->filterKnobs[0]->slider.setValue (before - 20.0, juce::sendNotificationSync);
    v->updating = false;
    EXPECT_FLOAT_EQ (cutoff.getCurrentValue(), before);

    lfo1().syncValue = true;
    lfo1().rate->setParameter (7.0f, juce::sendNotification);
    v->refreshFromPlugin();
    auto& rate = v->lfo[0].knobs[0]->slider;
    // A synced rate knob can't be turned but still shows the parameter's value.
    EXPECT_FALSE (rate.isEnabled());
    EXPECT_NEAR (rate.getValue(), 7.0, 1e-4);
    EXPECT_TRUE (v->lfo[0].sync.on);
}

TEST_F (AppSynthEditorBindings, TheBeatCellCyclesOneStepAtATime)
{
    auto v = synthEditor();
    lfo1().syncValue = true;
    lfo1().beatValue = 0.25f;
    v->refreshFromPlugin();

    // Painting is what fills in the beat cell, so it has to come before the cell is read or
    // clicked.
    auto image = painted (*v);
    auto cell = v->lfo[0].beatCell;
    ASSERT_FALSE (cell.isEmpty());
    auto rateBounds = v->lfo[0].knobs[0]->slider.getBounds();
    // The cell is 58 pixels wide, 29 on either side of the rate knob's centre, and starts 9 pixels
    // below it.
    EXPECT_EQ (cell, juce::Rectangle<int> (rateBounds.getCentreX() - 29, rateBounds.getBottom() + 9, 58, 16));
    EXPECT_EQ (VessomEditorView::fmtBeats (lfo1().beatValue.get()), "1/16");

    // Each click doubles the division up to 8 beats, then wraps to 0.25, so six clicks return to
    // the start.
    const float cycle[] = { 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 0.25f };
    for (auto expected : cycle)
    {
        auto before = lfo1().beatValue.get();
        undo().beginNewTransaction ("something before");
        // Gives the earlier step a real change to lose. The result stays within 1 to 32 and
        // differs from the old count: 5 becomes 6 and 32 becomes 1.
        synth->voicesValue = synth->voicesValue.get() % 32 + 1;
        auto voices = synth->voicesValue.get();

        v->mouseUp (eventAt (*v, cell.getCentre()));
        EXPECT_FLOAT_EQ (lfo1().beatValue.get(), expected);
        undoOnce();
        EXPECT_FLOAT_EQ (lfo1().beatValue.get(), before) << "one undo takes back the click alone";
        EXPECT_EQ (synth->voicesValue.get(), voices) << "and leaves the step before";
        // Clicks again after the undo, so the next pass starts from this value.
        v->mouseUp (eventAt (*v, cell.getCentre()));
        EXPECT_FLOAT_EQ (lfo1().beatValue.get(), expected);
    }

    // 3 beats is not in the cycle, and a click from there goes to 0.5, not to a neighbouring
    // division.
    lfo1().beatValue = 3.0f;
    v->mouseUp (eventAt (*v, cell.getCentre()));
    EXPECT_FLOAT_EQ (lfo1().beatValue.get(), 0.5f);

    // The tooltip depends on where the mouse is, so the pointer is put over the cell first.
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (cell.getCentre().toFloat());
    EXPECT_EQ (v->getTooltip(), VessomEditorView::beatTip());
    EXPECT_EQ (VessomEditorView::beatTip(), "Beat\nThe synced LFO's division. Click to cycle from 1/16 to 2 bars.");

    v->resized();
    EXPECT_TRUE (v->lfo[0].beatCell.isEmpty()) << "empty after layout until the next paint";
    auto beatBefore = lfo1().beatValue.get();
    v->mouseUp (eventAt (*v, cell.getCentre()));
    EXPECT_FLOAT_EQ (lfo1().beatValue.get(), beatBefore);
    juce::ignoreUnused (image);
}

TEST_F (AppSynthEditorBindings, ACutoffDragIsOneStepOfItsOwnAndATypedValueAnother)
{
    auto v = synthEditor();
    // The simulated mouse works through a native window, so the view goes on the desktop before
    // the mouse is made.
    v->addToDesktop (0);
    v->setVisible (true);
    qtest::PeerMouse mouse (*v);

    undo().beginNewTransaction ("set synth patch");
    synth->filterFreq->setParameter (90.0f, juce::sendNotification);
    v->refreshFromPlugin();

    auto& cutoff = v->filterKnobs[0]->slider;
    auto centre = cutoff.getLocalBounds().getCentre();
    mouse.dragFromTo (cutoff, centre, centre + juce::Point<int> (0, -80), 16);
    EXPECT_GT (synth->filterFreq->getCurrentValue(), 95.0f);
    // Releasing the mouse must close the parameter's gesture.
    EXPECT_FALSE (synth->filterFreq->isGestureActive());
    undoOnce();
    EXPECT_NEAR (synth->filterFreq->getCurrentValue(), 90.0f, 1e-3f) << "one undo takes back the whole drag and only it";

    cutoff.setValue (70.0, juce::sendNotificationSync);   // a value typed in
    EXPECT_NEAR (synth->filterFreq->getCurrentValue(), 70.0f, 1e-3f);
    undoOnce();
    EXPECT_NEAR (synth->filterFreq->getCurrentValue(), 90.0f, 1e-3f);
    undoOnce();
    // Undoing the step that set 90 brings back whatever cutoff the synth had before, so the test
    // only checks that 90 is gone.
    EXPECT_NE (synth->filterFreq->getCurrentValue(), 90.0f) << "the step before is still its own";
}
