/*
 * Keeps a synth editor panel in step with the plugin it shows and lays out its controls. The
 * constructor builds the widgets, listens to the plugin's state tree, refreshes once and starts a
 * 30 Hz timer. Tree callbacks only raise flags; the timer turns them into refreshFromPlugin()
 * calls and holds off while a mouse button is down. The timer and mouse code resolve the plugin
 * anew through getSynth(), which gives null once the synth has left its place, and the timer then
 * closes the window. resized() cuts the area into boxes row by row and passes them to the layout
 * methods.
 */
#include "VessomEditorView.h"

#include "daw/instruments/SynthPresets.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/FourOscPlugin.h"

namespace te = tracktion::engine;

//==============================================================================
VessomEditorView::VessomEditorView (te::AudioTrack& track, te::FourOscPlugin& synth)
    : trackRef (&track), synthRef (&synth)
{
    updating = false;
    dirty = false;

    buildHeader();
    for (int i = 0; i < 4; ++i)
        buildOsc (i);
    buildFilter();
    buildEnvs();
    buildLfo (0);
    buildLfo (1);
    buildModEnv (0);
    buildModEnv (1);
    buildFx();
    applyTooltips();

    // The matrix gets getters instead of pointers, so every use looks the synth up again and sees
    // null once it is gone.
    matrix.pluginGetter = [this] { return getSynth(); };
    matrix.undoGetter = [this]() -> juce::UndoManager*
    {
        auto* s = getSynth();
        return s != nullptr ? &s->edit.getUndoManager() : nullptr;
    };
    matrix.onChange = [this] { repaint (matrixArea); };
    addAndMakeVisible (matrix);

    synth.state.addListener (this);

    refreshFromPlugin();
    startTimerHz (30);
    setWantsKeyboardFocus (false);
    // Sizing calls resized() at once, so it has to follow the build calls that create the knobs.
    // At 1240 by 894 the margins leave 1220 by 874; the four upper rows and their gaps take 762,
    // which leaves 112 for the effects.
    setSize (1240, 894);
}

VessomEditorView::~VessomEditorView()
{
    // Casts synthRef directly instead of calling getSynth(), which returns null for a synth that
    // still exists but has been taken out of its track. The listener has to come off in that case
    // too.
    if (auto* synth = dynamic_cast<te::FourOscPlugin*> (synthRef.get()))
        synth->state.removeListener (this);
}

te::FourOscPlugin* VessomEditorView::getSynth() const
{
    auto* synth = dynamic_cast<te::FourOscPlugin*> (synthRef.get());
    auto* track = getTrack();
    // The null tests come first because the last check dereferences both pointers. Callers must
    // expect null on any call, not just after the window closes.
    return synth != nullptr && track != nullptr && editkit::stillInPlace (synth->state, track->state, track->edit.state) ? synth : nullptr;
}

te::AudioTrack* VessomEditorView::getTrack() const
{
    return dynamic_cast<te::AudioTrack*> (trackRef.get());
}

juce::String VessomEditorView::stampNow() const
{
    auto* synth = getSynth();
    return synth != nullptr ? synth->state.getProperty ("vessomPresetRef").toString() : juce::String();
}

//==============================================================================
void VessomEditorView::timerCallback()
{
    if (getSynth() == nullptr)
    {
        // The timer stops before the callback so that no further tick can ask to close again.
        // Nothing after closeWindow() touches a member, since closing may destroy this view.
        auto wasRunning = isTimerRunning();
        stopTimer();
        if (wasRunning && closeWindow)
            closeWindow();
        return;
    }

    // This sits ahead of the early returns below, so the preset list is rebuilt even when the
    // synth is unchanged or a mouse button is held.
    if ((int) vessompresets::generation() != seenGeneration)
    {
        seenGeneration = (int) vessompresets::generation();
        presetPane.rebuild();
    }

    if (! dirty && matrixSettle <= 0)
        return;

    // Flags stay set during a drag, so the refresh is postponed until release and not lost.
    if (juce::Component::isMouseButtonDownAnywhere())
        return;

    // Cleared before the refresh, so a change reported while it runs marks the view dirty again
    // for the next tick.
    dirty = false;
    // One matrix change gives four refreshes: the count goes 4, 3, 2, 1, 0 over successive ticks,
    // about 130 ms at 30 Hz. Another matrix change restarts it at 4.
    if (matrixSettle > 0)
        --matrixSettle;
    refreshFromPlugin();
}

namespace
{
    bool vessomIsMatrixType (const juce::ValueTree& tree)
    {
        return tree.hasType ("MODMATRIX") || tree.hasType ("MODMATRIXITEM");
    }
}

void VessomEditorView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // The listener sits on the synth's root state, and JUCE also reports changes in nested trees
    // there, so matrix items arrive through the same callback.
    dirty = true;
    if (vessomIsMatrixType (tree))
        matrixSettle = 4;
}

void VessomEditorView::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    dirty = true;
    if (vessomIsMatrixType (child))
        matrixSettle = 4;
}

void VessomEditorView::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    dirty = true;
    if (vessomIsMatrixType (child))
        matrixSettle = 4;
}

void VessomEditorView::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    dirty = true;
}

//==============================================================================
float VessomEditorView::nextBeat (float beat)
{
    // 0.25 is missing from the cycle on purpose of the fallback: it matches nothing and returns
    // 0.5, which completes the ring 0.25, 0.5, 1, 2, 4, 8, 0.25. An off-grid value such as 3 also
    // lands on 0.5.
    static const float cycle[] = { 0.5f, 1.0f, 2.0f, 4.0f, 8.0f };
    static const float next[] = { 1.0f, 2.0f, 4.0f, 8.0f, 0.25f };

    for (int i = 0; i < 5; ++i)
        if (std::abs (beat - cycle[i]) <= 0.01f)
            return next[i];

    return 0.5f;
}

juce::String VessomEditorView::beatTip()
{
    return "Beat\nThe synced LFO's division. Click to cycle from 1/16 to 2 bars.";
}

void VessomEditorView::mouseUp (const juce::MouseEvent& e)
{
    auto p = e.getPosition();
    int index = -1;

    // The release position decides. An empty cell is one that is not in use and never matches.
    if (! lfo[0].beatCell.isEmpty() && lfo[0].beatCell.contains (p))
        index = 0;
    else if (! lfo[1].beatCell.isEmpty() && lfo[1].beatCell.contains (p))
        index = 1;

    auto* synth = getSynth();
    if (index < 0 || synth == nullptr || index >= synth->getNumLfos() || synth->lfoParams[(size_t) index] == nullptr)
        return;

    // Held by reference so that the write reaches the plugin's own value and not a copy.
    auto& beat = synth->lfoParams[(size_t) index]->beatValue;
    openSwitchStep();
    writeField (beat, nextBeat (beat.get()));
    repaint();
}

juce::String VessomEditorView::getTooltip()
{
    auto p = getMouseXYRelative();

    for (auto& l : lfo)
        if (! l.beatCell.isEmpty() && l.beatCell.contains (p))
            return beatTip();

    return {};
}

bool VessomEditorView::keyPressed (const juce::KeyPress& key)
{
    // JUCE passes keys that a focused child leaves unhandled up to its parents, so this can run
    // although the view takes no focus. Escape is consumed only while the pane is visible;
    // otherwise it travels on.
    if (key == juce::KeyPress::escapeKey && presetPane.isVisible())
    {
        setPaneOpen (false);
        return true;
    }

    return false;
}

bool VessomEditorView::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && files[0].endsWithIgnoreCase (".vessom");
}

void VessomEditorView::filesDropped (const juce::StringArray& files, int, int)
{
    // The drop repeats the hover test, so several files or another extension load nothing.
    if (isInterestedInFileDrag (files))
        loadPreset (vessompresets::refForFile (juce::File (files[0])));
}

//==============================================================================
void VessomEditorView::resized()
{
    auto area = getLocalBounds().reduced (10);
    headerArea = area.removeFromTop (56);
    area.removeFromTop (8);

    // Header.
    auto inner = headerArea.reduced (12, 6);
    power.setBounds (inner.removeFromLeft (26).withSizeKeepingCentre (18, 18));
    inner.removeFromLeft (250);
    auto barBox = inner.removeFromLeft (252).withSizeKeepingCentre (252, 26);
    presetBar.setBounds (barBox.getX(), barBox.getY(), 208, 26);
    saveChip.setBounds (barBox.getX() + 212, barBox.getY() + 2, 40, 21);
    inner.removeFromLeft (10);
    voiceMode.setBounds (inner.removeFromLeft (150).withSizeKeepingCentre (150, 21));
    inner.removeFromLeft (10);
    voices.setBounds (inner.removeFromLeft (112).withSizeKeepingCentre (112, 20));
    inner.removeFromLeft (8);
    auto chips = inner.removeFromLeft (58).withSizeKeepingCentre (58, 40);
    retrig.setBounds (chips.getX(), chips.getY(), 58, 19);
    smooth.setBounds (chips.getX(), chips.getY() + 21, 58, 19);

    // At the default size the items to the left use 876 of 1196 pixels, leaving exactly 320: two
    // slots of 158 and 4 spare. Master is taken first and so ends up rightmost.
    auto knobSlots = inner.removeFromRight (juce::jmin (inner.getWidth(), 320));
    auto placeSideKnob = [] (Knob& k, juce::Rectangle<int> slot)
    {
        auto column = juce::Rectangle<int> (slot.getX() + 8, slot.getY(), 40, slot.getHeight());
        k.slider.setBounds (column.withSizeKeepingCentre (38, 38));
    };
    placeSideKnob (master, knobSlots.removeFromRight (158));
    placeSideKnob (glide, knobSlots.removeFromRight (158));

    // Oscillators.
    auto row = area.removeFromTop (268);
    // The preset pane shares the rectangle of the whole oscillator row.
    paneArea = row;
    presetPane.setBounds (row);
    {
        auto rest = row;
        // Each width is worked out from what is left, so rounding is spread and the last box takes
        // the remainder. 1220 gives 299 four times plus three gaps of 8.
        auto w0 = (rest.getWidth() - 24) / 4;
        oscArea[0] = rest.removeFromLeft (w0); rest.removeFromLeft (8);
        auto w1 = (rest.getWidth() - 16) / 3;
        oscArea[1] = rest.removeFromLeft (w1); rest.removeFromLeft (8);
        auto w2 = (rest.getWidth() - 8) / 2;
        oscArea[2] = rest.removeFromLeft (w2); rest.removeFromLeft (8);
        oscArea[3] = rest;
    }
    for (int i = 0; i < 4; ++i)
        layoutOsc (i);
    area.removeFromTop (8);

    // Filter and envelopes.
    row = area.removeFromTop (212);
    {
        auto rest = row;
        filterArea = rest.removeFromLeft (row.getWidth() * 38 / 100);
        rest.removeFromLeft (8);
        // This is 45 percent of the width left after the next 8 pixel gap, as 360 is 45 times 8.
        // With 749 left it gives 333, and the amp envelope gets 408.
        filterEnvArea = rest.removeFromLeft ((rest.getWidth() * 45 - 360) / 100);
        rest.removeFromLeft (8);
        ampEnvArea = rest;
    }
    layoutFilter();
    layoutEnv (filterEnvKnobs, filterEnvArea);
    layoutEnv (ampEnvKnobs, ampEnvArea);
    analog.setBounds (ampEnvArea.getRight() - 10 - 60, ampEnvArea.getY() + 3, 60, 17);
    area.removeFromTop (8);

    // Modulation.
    row = area.removeFromTop (194);
    {
        auto rest = row;
        auto lw = row.getWidth() * 19 / 100;
        lfoArea[0] = rest.removeFromLeft (lw); rest.removeFromLeft (8);
        lfoArea[1] = rest.removeFromLeft (juce::jmin (lw, rest.getWidth())); rest.removeFromLeft (8);
        auto mw = row.getWidth() * 16 / 100;
        modEnvArea[0] = rest.removeFromLeft (juce::jmin (mw, rest.getWidth())); rest.removeFromLeft (8);
        modEnvArea[1] = rest.removeFromLeft (juce::jmin (mw, rest.getWidth())); rest.removeFromLeft (8);
        matrixArea = rest;
    }
    layoutLfo (0);
    layoutLfo (1);

    for (int i = 0; i < 2; ++i)
    {
        // For a box 194 high, 161 remain under the title: 68 for the knobs, 5 for the gap and 88
        // for the graph.
        auto in = modEnvArea[(size_t) i].reduced (8, 6);
        in.removeFromTop (21);
        auto knobStrip = in.removeFromBottom (juce::jmin (68, in.getHeight()));
        modEnvGraph[(size_t) i] = in.withTrimmedBottom (juce::jmin (5, in.getHeight()));
        auto& ks = modEnv[(size_t) i].knobs;
        auto columnWidth = knobStrip.getWidth() / 4;

        for (int k = 0; k < ks.size(); ++k)
            ks[k]->slider.setBounds (knobStrip.getX() + columnWidth * k + (columnWidth - 34) / 2, knobStrip.getY() + 4, 34, 34);
    }

    matrix.setBounds (matrixArea.getX() + 8, matrixArea.getY() + 6 + 21, juce::jmax (matrixArea.getWidth() - 16, 0),
                      juce::jmax (matrixArea.getHeight() - 6 - 21 - 6, 0));
    area.removeFromTop (8);

    // Effects.
    row = area;
    {
        auto rest = row;
        fxArea[0] = rest.removeFromLeft (row.getWidth() * 16 / 100);
        rest.removeFromLeft (8);
        // The last box also uses w, so all three stay equal and a rounding remainder is left empty
        // at the right: 1017 gives 333 each and 2 spare.
        auto w = (rest.getWidth() - 16) / 3;
        fxArea[1] = rest.removeFromLeft (w); rest.removeFromLeft (8);
        fxArea[2] = rest.removeFromLeft (w); rest.removeFromLeft (8);
        fxArea[3] = rest.removeFromLeft (w);
    }
    layoutFx();
}
