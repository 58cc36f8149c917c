/*
 * Creates the editor's controls, ties them to the synth, and copies the synth's state back into
 * them. An edit runs from a control's callback to getSynth(), then opens an undo step and writes a
 * field or parameter. refreshFromPlugin goes the other way, with the updating flag raised so that
 * knob callbacks do not write back. The last non-zero shape, filter type and envelope amount are
 * remembered, which lets the power buttons restore them. The formatters at the end supply the
 * value text that the painters print on the LCDs.
 */
#include "VessomEditorView.h"

#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/KnobBehaviour.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/Edit.h"
#include "engine/plugins/FourOscPlugin.h"

#include <cmath>

namespace te = tracktion::engine;

//==============================================================================
void VessomEditorView::openSwitchStep()
{
    if (auto* synth = getSynth())
        dawsession::openGestureStep (synth->edit.getUndoManager());
}

// Skips the assignment when the field already holds this value, so no property change is sent. A
// field still on its default is written even if the value is equal, which stores it explicitly in
// the state tree.
template <typename T>
void VessomEditorView::writeField (juce::CachedValue<T>& field, T value)
{
    if (field.isUsingDefault() || field.get() != value)
        field = value;
}

// The template body lives in this source file, so other source files can link only against the
// types instantiated here. A field of a further type needs its own line.
template void VessomEditorView::writeField (juce::CachedValue<int>&, int);
template void VessomEditorView::writeField (juce::CachedValue<bool>&, bool);
template void VessomEditorView::writeField (juce::CachedValue<float>&, float);

// Connects a rotary slider to an automatable parameter: range, skew, undo steps and gestures. With
// a null parameter it returns before the slider is shown, leaving a Knob that exists but stays
// invisible and has no callbacks.
void VessomEditorView::bindParamKnob (Knob& knob, te::AutomatableParameter::Ptr parameter, double skew, bool bipolar)
{
    if (parameter == nullptr)
        return;

    auto& s = knob.slider;
    s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    auto range = parameter->getValueRange();
    auto interval = juce::jmax ((double) parameter->valueRange.interval, 0.0);
    // The tiny addition keeps the end above the start, as a JUCE slider range requires, even if
    // the parameter reports a zero-length range. An interval of 0 means continuous movement.
    s.setRange (range.getStart(), juce::jmax ((double) range.getEnd(), (double) range.getStart() + 0.000001), interval);

    // The skew sets which part of the range gets the knob travel. Halfway round, the value lies
    // 0.5^(1 / skew) up the range: about 3 % for skew 0.2, which favours short times, and about 84
    // % for skew 4, which favours the upper end of a dB scale.
    if (skew != 1.0)
        s.setSkewFactor (skew, false);

    if (bipolar)
        s.getProperties().set ("bipolar", true);

    // The callbacks hold a plain pointer, not a counted reference. They touch it only after
    // getSynth() has returned a synth, and new callbacks should keep that order.
    te::AutomatableParameter* p = parameter.get();
    s.onValueChange = [this, p, &s]
    {
        // While refreshFromPlugin is copying values in, a slider change must not travel back to
        // the parameter as if the user had made it.
        if (updating || getSynth() == nullptr)
            return;

        // A value typed in (no drag running) is a gesture of its own.
        if (! p->isGestureActive())
            openSwitchStep();

        p->setParameter ((float) s.getValue(), juce::sendNotification);
        // The LCD text is painted by the editor and not by the slider, so the slider's own redraw
        // would leave the old number standing.
        repaint();
    };
    // Opens the undo step first and then marks the gesture as running. The value changes that
    // follow see an active gesture and open no further steps, so a whole drag undoes as one.
    s.onDragStart = [this, p]
    {
        if (getSynth() == nullptr)
            return;
        openSwitchStep();
        p->parameterChangeGestureBegin();
    };
    s.onDragEnd = [this, p]
    {
        if (getSynth() != nullptr)
            p->parameterChangeGestureEnd();
    };

    addAndMakeVisible (s);
    hw::attachKnobUX (s, nullptr);
}

// The Knob joins the array even if its parameter is null, so later knobs keep the positions that
// the painters and refreshFromPlugin count on. The array stores pointers, so the returned
// reference stays valid as more knobs are added.
VessomEditorView::Knob& VessomEditorView::addKnob (juce::OwnedArray<Knob>& array, const juce::String& caption,
                                                   te::AutomatableParameter::Ptr parameter, double skew, bool bipolar,
                                                   juce::String (*text) (double))
{
    auto* knob = array.add (new Knob());
    knob->caption = caption;
    bindParamKnob (*knob, parameter, skew, bipolar);
    knob->slider.textFromValueFunction = text;
    return *knob;
}

// The synth check before action() lets the power actions use getSynth() without testing it again.
// The refresh afterwards sets the buttons from the synth's real state, so a click that changed
// nothing does not leave a wrong toggle showing.
void VessomEditorView::wirePower (Power& button, const juce::String& tip, std::function<void()> action)
{
    button.setTooltip (tip);
    button.onClick = [this, action]
    {
        if (getSynth() == nullptr)
            return;
        action();
        refreshFromPlugin();
    };
    addAndMakeVisible (button);
}

namespace
{
    /** A power with memory over a whole-number field: off remembers the value, on restores it. */
    void vessomToggleWithMemory (juce::CachedValue<int>& field, int& remembered, const std::function<void (int)>& write)
    {
        if (field.get() != 0)
        {
            // The value must be saved before the field is zeroed. With shape 3, the first click
            // stores 3 and writes 0, and the next click writes 3 again. Writing goes through the
            // callback so that the caller can open its undo step.
            remembered = field.get();
            write (0);
        }
        else
        {
            write (remembered);
        }
    }
}

//==============================================================================
void VessomEditorView::buildHeader()
{
    auto* synth = getSynth();

    wirePower (power, juce::String::fromUTF8 (
                          "VESSOM on / off\nOff = bypass: the synth makes no sound, its patch stays. Ctrl+Z undoes."),
               [this]
               {
                   auto* s = getSynth();
                   // During an agent turn the switch stays in the transaction already open, so it
                   // undoes together with that turn. Otherwise it gets a named transaction of its
                   // own.
                   if (! dawsession::agentTurnActiveFlag (s->edit).load())
                       s->edit.getUndoManager().beginNewTransaction (TRANS ("Vessom on/off"));
                   s->setEnabled (! s->isEnabled());
               });

    presetBar.onStep = [this] (int n) { stepPreset (n); };
    // Acts as a toggle: the new state is the opposite of the pane's current visibility.
    presetBar.onOpen = [this] { setPaneOpen (! presetPane.isVisible()); };
    presetBar.hidesName = [this] { return rename.isVisible(); };
    presetBar.setTitle ("Preset");
    addAndMakeVisible (presetBar);

    saveChip.caption = "SAVE";
    // The Alt key is read at the moment of the click, since onClick itself carries no modifier
    // state.
    saveChip.onClick = [this] { saveClicked (juce::ModifierKeys::getCurrentModifiers().isAltDown()); };
    saveChip.setTitle ("Save preset");
    addAndMakeVisible (saveChip);

    presetPane.onLoad = [this] (const vessompresets::Ref& ref) { loadPreset (ref); };
    presetPane.onClose = [this] { setPaneOpen (false); };
    presetPane.currentStamp = [this] { return stampNow(); };
    presetPane.onChanged = [this] { restampAfterMove(); };
    // Added as hidden children, unlike the controls around them; they appear only once something
    // makes them visible.
    addChildComponent (presetPane);
    addChildComponent (rename);

    voiceMode.labels = { "POLY", "MONO", "LEG" };
    voiceMode.onPick = [this] (int i)
    {
        // Translates the segment order into the stored mode: POLY is 2, MONO is 0 and LEG is 1.
        // modeSegment in refreshFromPlugin is the inverse table, and the two must change together.
        static const int values[] = { 2, 0, 1 };
        if (auto* s = getSynth(); s != nullptr && juce::isPositiveAndBelow (i, 3))
        {
            openSwitchStep();
            writeField (s->voiceModeValue, values[i]);
            voiceMode.setSelected (i);
        }
    };
    addAndMakeVisible (voiceMode);

    voices.caption = "VOICES";
    voices.minimum = 1;
    voices.maximum = 32;
    // The count is read from the synth each time it is needed, not kept in the control. That is
    // why a plain repaint is enough after a write or refresh.
    voices.reader = [this] { auto* s = getSynth(); return s != nullptr ? s->voicesValue.get() : 0; };
    voices.writer = [this] (int v)
    {
        if (auto* s = getSynth())
        {
            openSwitchStep();
            writeField (s->voicesValue, v);
            voices.repaint();
        }
    };
    addAndMakeVisible (voices);

    // Takes a function that picks the field, not a reference to it, so each click resolves the
    // field on the synth present at that moment. After the write the chip is lit from the field,
    // not from an assumed result.
    auto chipToggle = [this] (Chip& chip, const char* caption, std::function<juce::CachedValue<bool>* (te::FourOscPlugin&)> field)
    {
        chip.caption = caption;
        chip.onClick = [this, field, &chip]
        {
            if (auto* s = getSynth())
            {
                auto& f = *field (*s);
                openSwitchStep();
                writeField (f, ! f.get());
                chip.setOn (f.get());
            }
        };
        addAndMakeVisible (chip);
    };
    chipToggle (retrig, "RETRIG", [] (te::FourOscPlugin& s) { return &s.phaseResetValue; });
    chipToggle (smooth, "SMOOTH", [] (te::FourOscPlugin& s) { return &s.pitchModSmoothValue; });
    chipToggle (analog, "ANALOG", [] (te::FourOscPlugin& s) { return &s.ampAnalogValue; });

    glide.caption = "GLIDE";
    glide.sideCell = true;
    master.caption = "MASTER";
    master.sideCell = true;

    // Without a synth, glide and master stay unbound and invisible, while the rest of the header
    // is already set up and its callbacks test for the synth themselves.
    if (synth != nullptr)
    {
        bindParamKnob (glide, synth->legato, 1.0, false);
        glide.slider.textFromValueFunction = fmtMs;
        bindParamKnob (master, synth->masterLevel, 4.0, false);
        master.slider.textFromValueFunction = fmtDb;
    }

    vessompresets::refreshSoon (nullptr);
}

// The power, wave and unison controls are made whether or not the oscillator exists, and their
// callbacks repeat the index test. Knobs need real parameters, so they come last, behind the early
// return.
void VessomEditorView::buildOsc (int i)
{
    auto& ui = osc[(size_t) i];
    auto n = juce::String (i + 1);

    wirePower (ui.power, "Oscillator " + n + " on / off\nOff = wave shape none (the engine renders silence); on restores the last shape.",
               [this, i]
               {
                   auto* s = getSynth();
                   if (i >= s->getNumOscillators())
                       return;
                   auto& field = s->oscParams[(size_t) i]->waveShapeValue;
                   // The inner callback captures field by reference. That holds because
                   // vessomToggleWithMemory calls it before returning and does not keep it.
                   vessomToggleWithMemory (field, osc[(size_t) i].lastShape, [this, &field] (int v)
                   {
                       openSwitchStep();
                       writeField (field, v);
                   });
               });

    ui.wave.labels = { "SIN", "SQR", "SAW", "TRI", "NSE" };
    ui.wave.onPick = [this, i] (int seg)
    {
        if (auto* s = getSynth(); s != nullptr && i < s->getNumOscillators())
        {
            openSwitchStep();
            // The picker has no OFF segment, so segment 0 (SIN) is stored as shape 1 and segment 4
            // (NSE) as 5. refreshFromPlugin subtracts the 1 again.
            writeField (s->oscParams[(size_t) i]->waveShapeValue, seg + 1);
            osc[(size_t) i].wave.setSelected (seg);
        }
    };
    addAndMakeVisible (ui.wave);

    ui.unison.caption = "UNI";
    ui.unison.minimum = 1;
    ui.unison.maximum = 8;
    ui.unison.reader = [this, i]
    {
        auto* s = getSynth();
        return s != nullptr && i < s->getNumOscillators() ? s->oscParams[(size_t) i]->voicesValue.get() : 1;
    };
    ui.unison.writer = [this, i] (int v)
    {
        if (auto* s = getSynth(); s != nullptr && i < s->getNumOscillators())
        {
            openSwitchStep();
            writeField (s->oscParams[(size_t) i]->voicesValue, v);
            osc[(size_t) i].unison.repaint();
        }
    };
    addAndMakeVisible (ui.unison);

    auto* s = getSynth();
    if (s == nullptr || i >= s->getNumOscillators())
        return;

    auto& o = *s->oscParams[(size_t) i];
    // This order is a contract: paintOsc puts the first four knobs on one plate and the last three
    // on another, and refreshFromPlugin lists the parameters in the same sequence.
    addKnob (ui.knobs, "TUNE", o.tune, 1.0, true, fmtSt);
    addKnob (ui.knobs, "FINE", o.fineTune, 1.0, true, fmtCt);
    addKnob (ui.knobs, "LEVEL", o.level, 4.0, false, fmtDb);
    addKnob (ui.knobs, "PAN", o.pan, 1.0, true, fmtPan);
    addKnob (ui.knobs, "PW", o.pulseWidth, 1.0, false, fmtPct01);
    addKnob (ui.knobs, "DETUNE", o.detune, 1.0, false, fmtDetune);
    addKnob (ui.knobs, "SPREAD", o.spread, 1.0, true, fmtSpread);
}

void VessomEditorView::buildFilter()
{
    wirePower (filterPower, "Filter on / off\nOff = filter type OFF; on restores the last type.", [this]
    {
        auto& field = getSynth()->filterTypeValue;
        // lastFilterType is passed by reference, so the type stored when switching off is there
        // for the next click.
        vessomToggleWithMemory (field, lastFilterType, [this, &field] (int v)
        {
            openSwitchStep();
            writeField (field, v);
        });
    });

    filterType.labels = { "OFF", "LP", "HP", "BP", "NT" };
    filterType.onPick = [this] (int seg)
    {
        if (auto* s = getSynth())
        {
            openSwitchStep();
            // OFF is a segment of its own here, so the segment number is the stored type without
            // the offset of 1 used for oscillator shapes.
            writeField (s->filterTypeValue, seg);
            filterType.setSelected (seg);
        }
    };
    addAndMakeVisible (filterType);

    filterSlope.labels = { "12", "24" };
    filterSlope.onPick = [this] (int seg)
    {
        if (auto* s = getSynth())
        {
            openSwitchStep();
            // Stores the slope itself, 12 or 24, which is the value the painters compare with.
            writeField (s->filterSlopeValue, seg == 1 ? 24 : 12);
            filterSlope.setSelected (seg);
        }
    };
    addAndMakeVisible (filterSlope);

    auto* s = getSynth();
    if (s == nullptr)
        return;

    // The cutoff is held as a note number, so a linear knob already moves in equal musical steps
    // and needs no skew; fmtCutoff turns it into Hz for display.
    addKnob (filterKnobs, "CUTOFF", s->filterFreq, 1.0, false, fmtCutoff);
    addKnob (filterKnobs, "RESO", s->filterResonance, 1.0, false, fmtPct100);
    addKnob (filterKnobs, "ENV AMT", s->filterAmount, 1.0, true, fmtBipPct01);
    addKnob (filterKnobs, "KEY TRK", s->filterKey, 1.0, false, fmtPct100);
    addKnob (filterKnobs, "VELO", s->filterVelocity, 1.0, false, fmtPct100);
}

void VessomEditorView::buildEnvs()
{
    auto* s = getSynth();
    if (s == nullptr)
        return;

    // Time knobs keep the 0.2 skew for fine control of short values and print seconds. Sustain and
    // velocity are percentages, so their skew is put back to 1 afterwards; this is skipped when
    // the slider was never bound.
    auto envKnob = [this] (juce::OwnedArray<Knob>& array, const char* caption, te::AutomatableParameter::Ptr p, bool time)
    {
        auto& k = addKnob (array, caption, p, 0.2, false, time ? fmtSecs : fmtPct100);
        if (! time && p != nullptr)
            k.slider.setSkewFactor (1.0);
    };

    // Attack, decay, sustain and release must stay at indices 0 to 3 for both envelopes, because
    // paintEnvModule builds its curve from those positions. The amp envelope's VELO comes fifth
    // and so stays out of the curve.
    envKnob (filterEnvKnobs, "ATTACK", s->filterAttack, true);
    envKnob (filterEnvKnobs, "DECAY", s->filterDecay, true);
    envKnob (filterEnvKnobs, "SUSTAIN", s->filterSustain, false);
    envKnob (filterEnvKnobs, "RELEASE", s->filterRelease, true);

    envKnob (ampEnvKnobs, "ATTACK", s->ampAttack, true);
    envKnob (ampEnvKnobs, "DECAY", s->ampDecay, true);
    envKnob (ampEnvKnobs, "SUSTAIN", s->ampSustain, false);
    envKnob (ampEnvKnobs, "RELEASE", s->ampRelease, true);
    envKnob (ampEnvKnobs, "VELO", s->ampVelocity, false);

    wirePower (filterEnvPower, "Filter envelope on / off\nOff parks ENV AMT at 0 and remembers it.", [this]
    {
        auto& amount = *getSynth()->filterAmount;
        openSwitchStep();
        // This envelope has no switch of its own, so an amount of zero counts as off. An amount of
        // 0.6 is remembered and set to 0, and the next click brings 0.6 back. The 0.001 threshold
        // matches refreshFromPlugin; with different limits the button and its action could
        // disagree.
        if (std::abs (amount.getCurrentValue()) > 0.001f)
        {
            lastEnvAmount = amount.getCurrentValue();
            amount.setParameter (0.0f, juce::sendNotification);
        }
        else
        {
            amount.setParameter (lastEnvAmount, juce::sendNotification);
        }
    });
}

void VessomEditorView::buildLfo (int i)
{
    auto& ui = lfo[(size_t) i];
    auto n = juce::String (i + 1);

    wirePower (ui.power, "LFO " + n + " on / off\nOff = shape none (no modulation); on restores the last shape.", [this, i]
    {
        auto* s = getSynth();
        if (i >= s->getNumLfos())
            return;
        auto& field = s->lfoParams[(size_t) i]->waveShapeValue;
        vessomToggleWithMemory (field, lfo[(size_t) i].lastShape, [this, &field] (int v)
        {
            openSwitchStep();
            writeField (field, v);
        });
    });

    ui.sync.caption = "SYNC";
    ui.sync.onClick = [this, i]
    {
        if (auto* s = getSynth(); s != nullptr && i < s->getNumLfos())
        {
            // The field is read again for the chip after the write, so the light shows the stored
            // value.
            auto& f = s->lfoParams[(size_t) i]->syncValue;
            openSwitchStep();
            writeField (f, ! f.get());
            lfo[(size_t) i].sync.setOn (f.get());
        }
    };
    addAndMakeVisible (ui.sync);

    ui.shape.labels = { "SIN", "TRI", "SW+", "SW-", "SQR", "S&H" };
    ui.shape.onPick = [this, i] (int seg)
    {
        if (auto* s = getSynth(); s != nullptr && i < s->getNumLfos())
        {
            openSwitchStep();
            // As with the oscillators, shape 0 means off and has no segment: SIN is stored as 1
            // and S&H as 6.
            writeField (s->lfoParams[(size_t) i]->waveShapeValue, seg + 1);
            lfo[(size_t) i].shape.setSelected (seg);
        }
    };
    addAndMakeVisible (ui.shape);

    auto* s = getSynth();
    if (s == nullptr || i >= s->getNumLfos())
        return;

    // RATE must be knob 0 and DEPTH knob 1, since paintLfo replaces the first cell with a beat
    // length in sync mode and refreshFromPlugin disables it. Skew 0.3 puts the lowest tenth of the
    // rate range on the first half of the turn.
    addKnob (ui.knobs, "RATE", s->lfoParams[(size_t) i]->rate, 0.3, false, fmtHz);
    addKnob (ui.knobs, "DEPTH", s->lfoParams[(size_t) i]->depth, 1.0, false, fmtPct01);
}

void VessomEditorView::buildModEnv (int i)
{
    auto* s = getSynth();
    if (s == nullptr || i >= s->getNumModEnvs())
        return;

    // Four knobs in the order attack, decay, sustain, release, as paintModEnv reads them. There is
    // no power button to wire for these envelopes.
    auto& e = *s->modEnvParams[(size_t) i];
    auto& ks = modEnv[(size_t) i].knobs;
    addKnob (ks, "A", e.attack, 0.2, false, fmtSecs);
    addKnob (ks, "D", e.decay, 0.2, false, fmtSecs);
    addKnob (ks, "S", e.sustain, 1.0, false, fmtPct100);
    addKnob (ks, "R", e.release, 0.2, false, fmtSecs);
}

void VessomEditorView::buildFx()
{
    auto* s = getSynth();
    if (s == nullptr)
        return;

    static const char* const names[] = { "Drive", "Chorus", "Delay", "Reverb" };
    // Returns a reference, so one lookup serves both reading and flipping the flag. Indices follow
    // the effect order used in paintFx, with 3 falling into the default case.
    auto onState = [] (te::FourOscPlugin& synth, int j) -> juce::CachedValue<bool>&
    {
        switch (j)
        {
            case 0:  return synth.distortionOnValue;
            case 1:  return synth.chorusOnValue;
            case 2:  return synth.delayOnValue;
            default: return synth.reverbOnValue;
        }
    };

    for (int j = 0; j < 4; ++j)
        wirePower (fx[(size_t) j].power, juce::String (names[j]) + " on / off", [this, j, onState]
        {
            // Dereferencing is possible without a test because wirePower has already checked for a
            // synth before running this action.
            auto& f = onState (*getSynth(), j);
            openSwitchStep();
            writeField (f, ! f.get());
        });

    addKnob (fx[0].knobs, "AMOUNT", s->distortion, 1.0, false, fmtPct01);
    addKnob (fx[1].knobs, "SPEED", s->chorusSpeed, 0.5, false, fmtHz);
    addKnob (fx[1].knobs, "DEPTH", s->chorusDepth, 1.0, false, fmtMs);
    addKnob (fx[1].knobs, "WIDTH", s->chorusWidth, 1.0, false, fmtPct01);
    addKnob (fx[1].knobs, "MIX", s->chorusMix, 1.0, false, fmtPct01);

    delayTime.caption = "TIME";
    // The delay time is a plain stored field, not an automatable parameter, so bindParamKnob
    // cannot serve it. The slider is set up by hand, runs from a quarter beat to four beats in
    // quarter-beat steps, and writes through writeField.
    auto& t = delayTime.slider;
    t.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    t.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    t.setRange (0.25, 4.0, 0.25);
    t.textFromValueFunction = fmtBeats;
    t.onValueChange = [this]
    {
        if (updating)
            return;
        if (auto* synth = getSynth())
        {
            openSwitchStep();
            // The slider works in double but the field holds a float, and the cast makes both
            // arguments of writeField agree on the type.
            writeField (synth->delayValue, (float) delayTime.slider.getValue());
            repaint();
        }
    };
    addAndMakeVisible (t);
    hw::attachKnobUX (t, nullptr);

    addKnob (fx[2].knobs, "FEEDBK", s->delayFeedback, 4.0, false, fmtDb);
    addKnob (fx[2].knobs, "CROSS", s->delayCrossfeed, 4.0, false, fmtDb);
    addKnob (fx[2].knobs, "MIX", s->delayMix, 1.0, false, fmtPct01);

    addKnob (fx[3].knobs, "SIZE", s->reverbSize, 1.0, false, fmtPct01);
    addKnob (fx[3].knobs, "DAMP", s->reverbDamping, 1.0, false, fmtPct01);
    addKnob (fx[3].knobs, "WIDTH", s->reverbWidth, 1.0, false, fmtPct01);
    addKnob (fx[3].knobs, "MIX", s->reverbMix, 1.0, false, fmtPct01);
}

//==============================================================================
void VessomEditorView::refreshFromPlugin()
{
    auto* s = getSynth();
    if (s == nullptr)
        return;

    // Stays raised until the end of the copy. An early return added between here and the line that
    // clears it would leave the knobs unable to write to the synth.
    updating = true;

    // Sends no notification, so moving the knob does not come back as an edit. A null parameter
    // leaves the knob where it was.
    auto setKnob = [] (Knob& k, const te::AutomatableParameter::Ptr& p)
    {
        if (p != nullptr)
            k.slider.setValue (p->getCurrentValue(), juce::dontSendNotification);
    };
    // Pairs knobs and parameters by position, so the lists below must match the order in the build
    // functions. If too few knobs exist, for instance because the section was built without a
    // synth, the whole group is skipped instead of being filled in part.
    auto setKnobs = [&setKnob] (juce::OwnedArray<Knob>& ks, std::initializer_list<te::AutomatableParameter::Ptr> ps)
    {
        if (ks.size() < (int) ps.size())
            return;
        int i = 0;
        for (auto& p : ps)
            setKnob (*ks[i++], p);
    };
    auto setToggle = [] (juce::Button& b, bool on)
    {
        if (b.getToggleState() != on)
            b.setToggleState (on, juce::dontSendNotification);
    };

    // 1. Header.
    setToggle (power, s->isEnabled());
    setKnob (glide, s->legato);
    setKnob (master, s->masterLevel);

    // 2. Preset stamp.
    presetBar.setName (s->state.getProperty ("vessomPresetName", "INIT").toString());
    auto edited = dawsession::synthPatchEdited (*s);
    if (presetBar.edited != edited)
    {
        presetBar.edited = edited;
        presetBar.repaint();
    }
    // The chip lights for unsaved edits and also while an overwrite is waiting to be confirmed.
    saveChip.setOn (edited || pendingOverwrite.isNotEmpty());
    if (presetPane.isVisible())
        presetPane.repaint();

    // 3. Voice controls.
    static const int modeSegment[] = { 1, 2, 0 };
    // The inverse of the table in buildHeader: stored mode 2 selects segment 0, POLY. The clamp
    // keeps an unexpected mode from reading outside the three entries.
    voiceMode.setSelected (modeSegment[juce::jlimit (0, 2, s->voiceModeValue.get())]);
    retrig.setOn (s->phaseResetValue.get());
    smooth.setOn (s->pitchModSmoothValue.get());
    voices.repaint();

    // 4. Oscillators.
    for (int i = 0; i < juce::jmin (4, s->getNumOscillators()); ++i)
    {
        auto& ui = osc[(size_t) i];
        auto& o = *s->oscParams[(size_t) i];
        auto shape = o.waveShapeValue.get();
        setToggle (ui.power, shape != 0);
        // Records non-zero shapes whatever changed them, such as a preset or an undo, so the power
        // button restores the latest audible shape. While the oscillator is off the memory is left
        // alone.
        if (shape != 0)
            ui.lastShape = shape;
        // An oscillator that is off passes -1, which corresponds to none of the five segments.
        ui.wave.setSelected (shape - 1);
        ui.unison.repaint();
        setKnobs (ui.knobs, { o.tune, o.fineTune, o.level, o.pan, o.pulseWidth, o.detune, o.spread });
        for (auto* k : ui.knobs)
            k->slider.setEnabled (shape != 0);
    }

    // 5. Filter.
    auto type = s->filterTypeValue.get();
    setToggle (filterPower, type != 0);
    if (type != 0)
        lastFilterType = type;
    filterType.setSelected (juce::jlimit (0, 4, type));
    filterSlope.setSelected (s->filterSlopeValue.get() == 24 ? 1 : 0);
    setKnobs (filterKnobs, { s->filterFreq, s->filterResonance, s->filterAmount, s->filterKey, s->filterVelocity });

    // 6. Envelopes.
    setKnobs (filterEnvKnobs, { s->filterAttack, s->filterDecay, s->filterSustain, s->filterRelease });
    setKnobs (ampEnvKnobs, { s->ampAttack, s->ampDecay, s->ampSustain, s->ampRelease, s->ampVelocity });
    analog.setOn (s->ampAnalogValue.get());
    auto envAmount = s->filterAmount != nullptr ? s->filterAmount->getCurrentValue() : 0.0f;
    setToggle (filterEnvPower, std::abs (envAmount) > 0.001f);
    // The amount is remembered under the same limit as the button state above, so a parked amount
    // of 0 cannot overwrite the one to restore.
    if (std::abs (envAmount) > 0.001f)
        lastEnvAmount = envAmount;

    // 7. Matrix.
    matrix.refresh();

    // 8. LFOs.
    for (int i = 0; i < juce::jmin (2, s->getNumLfos()); ++i)
    {
        auto& ui = lfo[(size_t) i];
        auto& l = *s->lfoParams[(size_t) i];
        ui.sync.setOn (l.syncValue.get());
        // In sync mode the LFO follows its beat value, so the rate knob is disabled, and paintLfo
        // shows the beats in its place.
        if (ui.knobs.size() > 0)
            ui.knobs[0]->slider.setEnabled (! l.syncValue.get());
        auto shape = l.waveShapeValue.get();
        setToggle (ui.power, shape != 0);
        if (shape != 0)
            ui.lastShape = shape;
        ui.shape.setSelected (shape - 1);
        setKnobs (ui.knobs, { l.rate, l.depth });
    }

    // 9. Modulation envelopes.
    for (int i = 0; i < juce::jmin (2, s->getNumModEnvs()); ++i)
    {
        auto& e = *s->modEnvParams[(size_t) i];
        setKnobs (modEnv[(size_t) i].knobs, { e.attack, e.decay, e.sustain, e.release });
    }

    // 10. Effects.
    setKnobs (fx[0].knobs, { s->distortion });
    setKnobs (fx[1].knobs, { s->chorusSpeed, s->chorusDepth, s->chorusWidth, s->chorusMix });
    setKnobs (fx[2].knobs, { s->delayFeedback, s->delayCrossfeed, s->delayMix });
    setKnobs (fx[3].knobs, { s->reverbSize, s->reverbDamping, s->reverbWidth, s->reverbMix });
    // Set directly from the stored field, because this slider has no parameter that setKnob could
    // read.
    delayTime.slider.setValue (s->delayValue.get(), juce::dontSendNotification);

    // 11. Effect powers.
    setToggle (fx[0].power, s->distortionOnValue.get());
    setToggle (fx[1].power, s->chorusOnValue.get());
    setToggle (fx[2].power, s->delayOnValue.get());
    setToggle (fx[3].power, s->reverbOnValue.get());

    // Cleared before the repaint request. The single repaint then covers the curves and LCD texts,
    // which depend on the values just copied.
    updating = false;
    repaint();
}

//==============================================================================
namespace
{
    /** Rounded to the nearest whole number, halves away from zero. */
    int vessomRound (double v)              { return (int) std::lround (v); }
    juce::String vessomRounded (double v)   { return juce::String (vessomRound (v)); }

    // Rounds before choosing the sign, so 0.4 gives a plain 0 and not +0, while 1.6 gives +2. A
    // minus comes from the number itself.
    juce::String vessomSigned (double v, const char* unit)
    {
        auto n = vessomRound (v);
        return (n > 0 ? "+" : "") + juce::String (n) + unit;
    }

    /** The general number format: up to six significant digits, no trailing zeros. */
    juce::String vessomPlain (double v)
    {
        // Takes the digits before the point off a budget of six to get the decimals: 12.5 has two,
        // so it prints with four as 12.5000 and is trimmed to 12.5. Adding 1e-12 keeps the
        // logarithm finite for zero.
        auto text = juce::String (v, 6 - juce::jmax (1, (int) std::floor (std::log10 (std::abs (v) + 1e-12)) + 1));
        // Trimming is limited to text with a decimal point, as it would otherwise turn 100 into 1.
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return text;
    }
}

juce::String VessomEditorView::fmtMs (double v)      { return vessomRounded (v) + " ms"; }
// Values at or below -99.5 print as minus infinity instead of a number, so the bottom of a level
// knob reads as silence.
juce::String VessomEditorView::fmtDb (double v)      { return v <= -99.5 ? juce::String::fromUTF8 ("-\xe2\x88\x9e") : juce::String (v, 1) + " dB"; }
juce::String VessomEditorView::fmtSt (double v)      { return vessomSigned (v, " st"); }
juce::String VessomEditorView::fmtCt (double v)      { return vessomSigned (v, " ct"); }
// For parameters running from 0 to 1: 0.5 prints 50 %. fmtPct100 below expects a value that is
// already a percentage, so swapping the two puts the display out by a factor of 100.
juce::String VessomEditorView::fmtPct01 (double v)   { return vessomRounded (v * 100.0) + " %"; }
juce::String VessomEditorView::fmtPct100 (double v)  { return vessomRounded (v) + " %"; }
// The note number 69 gives 440.0 Hz and 60 gives 261.6 Hz, the same conversion as the readout in
// paintFilter.
juce::String VessomEditorView::fmtCutoff (double v)  { return fmtHz (440.0 * std::pow (2.0, (v - 69.0) / 12.0)); }
juce::String VessomEditorView::fmtBipPct01 (double v) { return vessomSigned (v * 100.0, " %"); }
// Doubles the value before scaling to percent, so 0.25 prints as 50 %.
juce::String VessomEditorView::fmtDetune (double v)  { return vessomRounded (v * 2.0 * 100.0) + " %"; }
juce::String VessomEditorView::fmtSpread (double v)  { return vessomRounded (v) + " %"; }

juce::String VessomEditorView::fmtPan (double v)
{
    // Scales -1 to 1 onto 50 steps per side: -0.5 gives 25 L. Testing for zero after rounding lets
    // tiny offsets such as 0.009 read as C instead of 0 R.
    auto n = vessomRound (v * 50.0);
    if (n == 0)
        return "C";
    return juce::String (std::abs (n)) + (n < 0 ? " L" : " R");
}

juce::String VessomEditorView::fmtHz (double v)
{
    // The unit is chosen from the unrounded value: 1500 gives 1.50 kHz. Below 10 Hz a second
    // decimal is shown, which slow LFO rates need to be told apart, so 0.25 prints as 0.25 Hz.
    if (v >= 1000.0)
        return juce::String (v / 1000.0, 2) + " kHz";
    return juce::String (v, v < 10.0 ? 2 : 1) + " Hz";
}

juce::String VessomEditorView::fmtSecs (double v)
{
    // Values under one second are shown in whole milliseconds: 0.25 prints 250 ms and 1.5 prints
    // 1.50 s.
    return v < 1.0 ? vessomRounded (v * 1000.0) + " ms" : juce::String (v, 2) + " s";
}

juce::String VessomEditorView::fmtBeats (double v)
{
    // Counts four beats to the bar. Below two bars one decimal is kept, so 4 gives 1.0 BAR and 6
    // gives 1.5 BAR; from 8 beats on the plain format gives 2 BAR.
    if (v >= 4.0)
        return (v < 8.0 ? juce::String (v / 4.0, 1) : vessomPlain (v / 4.0)) + " BAR";
    // Whole beats print without decimals, and exactly 1 takes the singular: 1 BEAT, 1.5 BEATS, 2
    // BEATS.
    if (v >= 1.0)
        return (v == std::floor (v) ? vessomPlain (v) : juce::String (v, 1)) + (v == 1.0 ? " BEAT" : " BEATS");
    // The limit lies just under 0.5, so a half beat with a small float error still reads 1/8. A
    // quarter beat falls through to 1/16.
    if (v >= 0.49)
        return "1/8";
    return "1/16";
}
