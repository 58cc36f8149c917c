/*
 * Compares the synth editor's tooltips with texts written out in full, so a change of wording in
 * the editor has to be made here too. The first test looks knobs up by section and caption and
 * reads the other controls directly. The second sets the hovered segment by hand to see a
 * segment's tip take the place of its row's, and gives a section a caption its table lacks. The
 * last one asks the tip window itself, with the tooltip preference on and then off, which needs
 * the application to be in front.
 */
#include "tests/support/InstrumentEditorFixture.h"

#include "daw/app/Prefs.h"
#include "daw/window/KeyMappings.h"
#include "daw/window/TipWindow.h"
#include "tests/support/MessageLoop.h"

namespace synth_editor_tips_test
{
    using namespace instrument_editor_test;

    class AppSynthEditorTips : public InstrumentEditorTest {};

    /** The knob of a section by its caption, or null. */
    VessomEditorView::Knob* knobCaptioned (const juce::OwnedArray<VessomEditorView::Knob>& knobs, const juce::String& caption)
    {
        // The match is exact, including case, and the first hit wins, so a caption used twice in
        // one section would only have its first knob checked.
        for (auto* k : knobs)
            if (k->caption == caption)
                return k;
        // Null lets the caller fail with the missing caption in the message.
        return nullptr;
    }
}

using namespace synth_editor_tips_test;

TEST_F (AppSynthEditorTips, EveryKnobCarriesTheTipOfItsCaptionInItsSection)
{
    // The tables below hold pointers into this view, so it has to outlive the loops that read
    // them.
    auto view = synthEditor();
    auto& v = *view;

    // The section is part of the key because captions repeat: ATTACK stands in both the filter and
    // the amp envelope with different tips, and MIX in three effects.
    struct Row { const juce::OwnedArray<VessomEditorView::Knob>* knobs; const char* caption; const char* tip; };
    // The rows take turns among sections of the same kind instead of testing each caption in each
    // one. TUNE is read from oscillator 0, LEVEL from 1, PAN from 2 and FINE from 3, so a section
    // left without tips still shows up.
    const Row rows[] = {
        { &v.osc[0].knobs, "TUNE", "Tune\nCoarse pitch, in semitones." },
        { &v.osc[3].knobs, "FINE", "Fine\nPitch, in cents." },
        { &v.osc[1].knobs, "LEVEL", "Level\nThe oscillator's volume." },
        { &v.osc[2].knobs, "PAN", "Pan\nThe oscillator's stereo position." },
        { &v.osc[0].knobs, "PW", "Pulse width\nThe square wave's duty cycle; 50 % is symmetric." },
        { &v.osc[0].knobs, "DETUNE", "Detune\nHow far apart the unison voices are tuned." },
        { &v.osc[0].knobs, "SPREAD", "Spread\nHow wide the unison voices are panned." },
        { &v.filterKnobs, "CUTOFF", "Cutoff\nThe filter's corner frequency." },
        { &v.filterKnobs, "RESO", "Resonance\nEmphasis at the cutoff; high values ring." },
        { &v.filterKnobs, "ENV AMT", "Envelope amount\nHow far the filter envelope moves the cutoff; negative pulls it down." },
        { &v.filterKnobs, "KEY TRK", "Key tracking\nHow much the cutoff follows the note played." },
        { &v.filterKnobs, "VELO", "Velocity\nHow much velocity opens the filter." },
        { &v.filterEnvKnobs, "ATTACK", "Attack\nTime the filter envelope takes to reach its peak after a key press." },
        { &v.filterEnvKnobs, "DECAY", "Decay\nTime it falls from the peak to the sustain level." },
        { &v.filterEnvKnobs, "SUSTAIN", "Sustain\nThe level it holds while the key is down." },
        { &v.filterEnvKnobs, "RELEASE", "Release\nTime it fades after the key is released." },
        { &v.ampEnvKnobs, "ATTACK", "Attack\nTime the amp envelope takes to reach full level after a key press." },
        { &v.ampEnvKnobs, "DECAY", "Decay\nTime it falls from full level to the sustain level." },
        { &v.ampEnvKnobs, "SUSTAIN", "Sustain\nThe level it holds while the key is down." },
        { &v.ampEnvKnobs, "RELEASE", "Release\nTime the note fades after the key is released." },
        { &v.ampEnvKnobs, "VELO", "Velocity\nHow much velocity drives the loudness." },
        { &v.lfo[0].knobs, "RATE", "Rate\nHow fast the LFO cycles." },
        { &v.lfo[1].knobs, "DEPTH", "Depth\nThe LFO's output level; the mod matrix decides what it moves, and by how much." },
        { &v.modEnv[0].knobs, "A", "Attack\nMod envelope: time to reach its peak after a key press." },
        { &v.modEnv[1].knobs, "D", "Decay\nMod envelope: time to fall to the sustain level." },
        { &v.modEnv[0].knobs, "S", "Sustain\nMod envelope: the level held while the key is down." },
        { &v.modEnv[1].knobs, "R", "Release\nMod envelope: time to fade after the key is released." },
        { &v.fx[0].knobs, "AMOUNT", "Amount\nHow hard the drive saturates." },
        { &v.fx[1].knobs, "SPEED", "Speed\nThe chorus modulation rate." },
        { &v.fx[1].knobs, "DEPTH", "Depth\nHow far the chorus sweeps its delay (the detune)." },
        { &v.fx[1].knobs, "WIDTH", "Width\nThe chorus's stereo spread." },
        { &v.fx[1].knobs, "MIX", "Mix\nDry to wet balance of the chorus." },
        { &v.fx[2].knobs, "FEEDBK", "Feedback\nHow much of the delay feeds back into itself." },
        { &v.fx[2].knobs, "CROSS", "Crossfeed\nHow much each side's delay feeds the other side." },
        { &v.fx[2].knobs, "MIX", "Mix\nDry to wet balance of the delay." },
        { &v.fx[3].knobs, "SIZE", "Size\nThe room size." },
        { &v.fx[3].knobs, "DAMP", "Damping\nHow fast the highs die away in the tail." },
        { &v.fx[3].knobs, "WIDTH", "Width\nThe reverb's stereo spread." },
        { &v.fx[3].knobs, "MIX", "Mix\nDry to wet balance of the reverb." },
    };

    for (auto& row : rows)
    {
        auto* k = knobCaptioned (*row.knobs, row.caption);
        // A missing knob ends the test here, since the next line dereferences it. A wrong text is
        // only an EXPECT, so one run reports all the wrong tips up to that point.
        ASSERT_NE (k, nullptr) << row.caption;
        EXPECT_EQ (k->slider.getTooltip(), juce::String (row.tip)) << row.caption;
    }

    // The single controls of the header, the chips and the delay's time.
    struct Single { juce::String actual; const char* tip; };
    // The controls are of different types, so each tip is read while the table is built and kept
    // as a string of its own. A change to a control after this point would not be seen by the
    // loop.
    const Single singles[] = {
        { v.voices.getTooltip(), "Voices\nHow many notes can sound at once in Poly (1 to 32)." },
        { v.glide.slider.getTooltip(), "Glide\nPortamento: the slide time between notes in Mono and Legato." },
        { v.master.slider.getTooltip(), "Master\nThe synth's output level." },
        { v.analog.getTooltip(), "Analog\nAnalogue-style envelope curves (exponential) instead of linear ones." },
        { v.lfo[1].sync.getTooltip(), "Sync\nLocks the LFO to the tempo; the RATE knob gives way to a BEAT division cell." },
        { v.osc[2].unison.getTooltip(), "Unison\nStacks this many detuned copies of the oscillator; DETUNE spreads their pitch, SPREAD their pan." },
        { v.delayTime.slider.getTooltip(), "Time\nThe delay time in beats, synced to the tempo." },
    };
    for (auto& s : singles)
        EXPECT_EQ (s.actual, juce::String (s.tip));

    // The save chip names the option key as the key-name helper writes it.
    EXPECT_EQ (v.saveChip.getTooltip(),
               "Save preset\nKeeps this patch as a preset every project can load. On a preset of your own that you have edited it "
               "saves over it; otherwise type a name in the display and press Return. "
                   + dawui::modifierText (juce::ModifierKeys::altModifier) + "-click to save under a new name.");
    // The check above builds its expected text with the same helper as the editor, so both would
    // change together if the helper did. The literal here pins what the user reads.
    EXPECT_TRUE (v.saveChip.getTooltip().contains ("Alt-click"));
}

TEST_F (AppSynthEditorTips, SegmentTipsWinOverTheirRowsAndUnknownCaptionsHaveNone)
{
    auto view = synthEditor();
    auto& v = *view;

    // Holds both tips of one row: `tip` for when `segment` is hovered, and `rowTip` for when none
    // is.
    struct Seg { editkit::SegRow* row; int segment; const char* tip; const char* rowTip; };
    const Seg segs[] = {
        { &v.voiceMode, 1, "Mono\nOne voice; a new key cuts the last and retriggers the envelopes.", "Voice mode\nHow keys share voices." },
        { &v.osc[1].wave, 4, "Noise\nWhite noise for breath, hits and texture.", "Wave shape\nThe oscillator's waveform." },
        { &v.filterType, 4, "Notch\nCuts the band around the cutoff.", "Filter type\nWhich band the filter keeps." },
        { &v.filterSlope, 1, "24 dB per octave\nThe steeper, 4-pole slope.", "Slope\nHow hard the filter cuts past the cutoff." },
        { &v.lfo[0].shape, 5, "Sample & hold\nA new random value every cycle.", "LFO shape\nThe modulation waveform." },
    };

    for (auto& s : segs)
    {
        // Setting the field stands in for a mouse move, as getTooltip() works out its answer from
        // it on each call. For the filter type, 4 gives the Notch text, and -1, meaning no
        // segment, gives the row's own text again.
        s.row->hovered = s.segment;
        EXPECT_EQ (s.row->getTooltip(), juce::String (s.tip));
        s.row->hovered = -1;
        EXPECT_EQ (s.row->getTooltip(), juce::String (s.rowTip));
    }

    // A knob whose caption is in no row of its section's table gets none.
    auto& extra = *v.filterEnvKnobs.add (new VessomEditorView::Knob());
    // The caption has to be set before applyTooltips() runs, since the tip is chosen by it. VELO
    // is picked because it does have tips among the filter knobs and the amp envelope's knobs: a
    // lookup that ignored the section would find one and fail the check.
    extra.caption = "VELO";
    v.applyTooltips();
    EXPECT_TRUE (extra.slider.getTooltip().isEmpty()) << "VELO is only in the amp envelope's table";
}

TEST_F (AppSynthEditorTips, TheTipWindowShowsNothingWithTooltipsOff)
{
    auto view = synthEditor();
    // getTipFor() is called directly further down, so the test needs no mouse hover and no waiting
    // for a tip to pop up.
    dawtips::TipWindow tips (nullptr, 500);

    // The framework gives tips only to the application in front: show the editor and let it
    // take the focus.
    view->addToDesktop (0);
    view->setVisible (true);
    view->toFront (true);
    // Focus arrives from the window system some time after toFront(), so messages are pumped until
    // it does. Going on without it would spoil both checks: the first would fail for a reason
    // unrelated to tips, and the second would pass whatever the preference did.
    ASSERT_TRUE (qtest::pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 3000));
    // Relies on CUTOFF being the first of the filter knobs; a knob placed before it would break
    // the text check below.
    auto& knob = view->filterKnobs[0]->slider;

    // The preference is live state that outlasts this test, so its value is copied here and put
    // back at the end. The checks in between are EXPECTs because a failed ASSERT would return
    // before the value is restored.
    auto saved = dawprefs::live().tooltips;
    dawprefs::live().tooltips = true;
    // Shows that this knob does yield a tip, so the empty result below can only come from the
    // switch.
    EXPECT_EQ (tips.getTipFor (knob), juce::String ("Cutoff\nThe filter's corner frequency."));
    dawprefs::live().tooltips = false;
    EXPECT_TRUE (tips.getTipFor (knob).isEmpty());
    dawprefs::live().tooltips = saved;
}
