/*
 * Builds the sampler editor, lays it out, and keeps its controls and the plugin in step. A gesture
 * writes to the sampler through liveSet as it moves; at its end commit puts the starting value
 * back and passes the final one to onCommit, so the whole gesture becomes one change. In the other
 * direction, timerCallback watches the sampler's change count and calls refreshFromPlugin, which
 * loads the controls with refreshing set so that nothing is written back. pollVoiceUi separately
 * feeds the playheads and sounding keys. Everything goes through getSampler or getTrack, which
 * give null once the plugin or track has left the edit.
 */
#include "SimplerEditorView.h"

#include "daw/instruments/SimplerPlugin.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/KnobBehaviour.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace te = tracktion::engine;

namespace
{
    const juce::Colour samplerAqua { 0xff53dac2 };
    const juce::Colour samplerOrange { 0xffe8913a };

    // Tips with characters beyond ASCII must pass through here, because juce::String's plain char
    // constructor doesn't decode UTF-8.
    juce::String tipText (const char* utf8)   { return juce::String::fromUTF8 (utf8); }

    /** The header title bar: a dark rounded bar with a shadow line and the title in capitals
        from the left inset, clear of the right reserve. */
    void drawSamplerTitleBar (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool on,
                              int leftInset, int rightReserve)
    {
        if (area.isEmpty() || text.isEmpty())
            return;

        const auto r = area.toFloat().reduced (1.0f);
        g.setColour (juce::Colour (0xff1b1e20));
        g.fillRoundedRectangle (r, 2.5f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (r.getX(), r.getBottom() - 1.0f, r.getWidth(), 1.0f);
        g.setColour (on ? PelPalette::text : PelPalette::textFaint);
        g.setFont (SimplerEditorView::titleFont());
        g.drawText (text.toUpperCase(), area.getX() + leftInset, area.getY(),
                    juce::jmax (0, area.getWidth() - rightReserve - leftInset), area.getHeight(),
                    juce::Justification::centredLeft, true);
    }
}

//==============================================================================
SimplerEditorView::SimplerEditorView (te::Edit&, te::AudioTrack& track, te::SimplerPlugin& sampler)
    : trackRef (&track), pluginRef (&sampler)
{
    setWantsKeyboardFocus (false);
    voicePoller.startTimerHz (30);

    struct ModeInfo { const char* label; const char* mode; const char* tip; };
    // The order is shared with modeNames in refreshFromPlugin and modeWidths in resized, which
    // both address the chips by position.
    const ModeInfo modes[] {
        { "CLASSIC", "classic", "Classic\nPlays while the key is held, through the amp envelope and the loop." },
        { "ONE-SHOT", "one_shot", "One-shot\nA key press plays the region to its end and ignores the release; REL fades the tail." },
        { "SLICE", "slice", "Slice\nChops the region at its transients, one slice per key from C1 up. With nothing sliced yet, detects them now." },
    };

    for (const auto& m : modes)
    {
        auto& chip = addChip (*modeChips.add (new Chip()), m.label, tipText (m.tip));
        chip.onClick = [this, chipMode = juce::String (m.mode)] { modeChipClicked (chipMode); };
    }

    addChip (loopChip, "LOOP", tipText ("Loop\nSustains between the aqua flags while a key is held (Classic mode). Drag the flags on the wave; they stay inside START and END."));
    loopChip.litColour = samplerAqua;
    loopChip.onClick = [this]
    {
        if (auto* s = getSampler())
        {
            // The next state comes from the sampler, not from the chip, which may lag behind it.
            // The chip lights when refreshFromPlugin next runs.
            const auto next = ! (bool) s->getSamplerVar().getProperty ("loop_on", false);
            liveSet ("loop_on", next);
            commit ("loop_on", next);
        }
    };

    addChip (warpChip, "WARP", tipText ("Warp\nStretches the sample from its own tempo to the song's and follows tempo changes. The BPM beside it is the tempo it stretches from."));
    warpChip.onClick = [this]
    {
        if (auto* s = getSampler())
            commit ("warp_on", ! (bool) s->getSamplerVar().getProperty ("warp_on", false));
    };

    hw::closeGlyph (closeButton, tipText ("Close\nCloses the editor. The sampler keeps playing."));
    closeButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (closeButton);

    hw::powerGlyph (powerButton, tipText ("Sampler on / off\nOff = bypass: the instrument makes no sound, its settings stay. Ctrl+Z undoes."));
    // The button must not flip itself: its toggle state mirrors isEnabled, as set by
    // refreshFromPlugin. A click asks onPower for the opposite of what is shown.
    powerButton.setClickingTogglesState (false);
    powerButton.onClick = [this] { if (onPower) onPower (! powerButton.getToggleState()); };
    addAndMakeVisible (powerButton);

    bpmCell = std::make_unique<HeaderCell> (*this);
    bpmCell->caption = "BPM";
    bpmCell->minimum = 20.0;
    bpmCell->maximum = 400.0;
    bpmCell->step = 0.5;
    // Zero lies below the cell's minimum and stands for no tempo: format shows a dash for it and
    // halveOrDouble leaves it alone.
    bpmCell->resetValue = 0.0;
    bpmCell->decimals = 1;
    bpmCell->format = [] (double v) { return v > 0.0 ? juce::String (v, 1) : juce::String::fromUTF8 ("\xe2\x80\x94"); };
    bpmCell->parse = [] (const juce::String& t) { return t.trim().getDoubleValue(); };
    bpmCell->onCommit = [this] (double v) { commit ("warp_bpm", v); };
    bpmCell->setTooltip (tipText ("Sample BPM\nThe tempo WARP stretches from: the filename's bpm tag, else a guess from the region's length in bars. Drag up or down to correct it (Shift fine); double-click types a value; Alt-click guesses again."));
    // Added hidden; resized shows it together with the halve and double chips while the warp chip
    // is on.
    addChildComponent (*bpmCell);

    sensCell = std::make_unique<HeaderCell> (*this);
    sensCell->caption = "SENS";
    sensCell->minimum = 0.0;
    sensCell->maximum = 1.0;
    sensCell->step = 0.005;
    sensCell->resetValue = 0.5;
    sensCell->value = 0.5;
    sensCell->decimals = 2;
    sensCell->format = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; };
    sensCell->parse = [] (const juce::String& t)
    {
        auto v = t.trim().getDoubleValue();
        // Accepts "40%", "40" and "0.4", all giving 0.4. A bare "1" isn't above 1.0, so it means
        // the full 100%, whereas "1%" gives 0.01.
        return t.contains ("%") || v > 1.0 ? v / 100.0 : v;
    };
    sensCell->onCommit = [this] (double v)
    {
        if (onSliceWith)
        {
            // The sensitivity travels as a property of an object rather than through commit,
            // because changing it means slicing again. DynamicObject is reference counted, and the
            // var made from it takes over its ownership.
            auto* o = new juce::DynamicObject();
            o->setProperty ("sensitivity", juce::jlimit (0.0, 1.0, v));
            onSliceWith (juce::var (o));
        }
    };
    sensCell->setTooltip (tipText ("Slice sensitivity\nHow readily a transient becomes a slice: higher finds more. Drag up or down and the sample re-slices on release (Shift fine); double-click types a value; Alt-click resets to 50%."));
    addChildComponent (*sensCell);

    addChip (toMidiChip, juce::String::fromUTF8 ("\xe2\x86\x92 MIDI"), tipText ("Slices to MIDI\nLays a MIDI clip at the playhead that replays the slices in their original timing, one note per slice from C1 up."));
    toMidiChip.litColour = PelPalette::textDim;
    toMidiChip.on = true;
    toMidiChip.onClick = [this] { if (onSlicesToMidi) onSlicesToMidi(); };
    // addChip makes its chip visible, so this has to follow it; resized shows the chip in slice
    // mode.
    toMidiChip.setVisible (false);

    addChip (halveChip, juce::String::fromUTF8 ("\xc3\xb7" "2"), tipText ("Halve the BPM\nFor a guess an octave too fast (a 2-bar loop read as 1 bar)."));
    addChip (doubleChip, juce::String::fromUTF8 ("\xc3\x97" "2"), tipText ("Double the BPM\nFor a guess an octave too slow."));
    for (auto* c : { &halveChip, &doubleChip })
    {
        c->litColour = PelPalette::textDim;
        c->on = true;
        c->setVisible (false);
    }
    halveChip.onClick = [this] { halveOrDouble (0.5); };
    doubleChip.onClick = [this] { halveOrDouble (2.0); };

    wavePane = std::make_unique<WavePane> (*this);
    addAndMakeVisible (*wavePane);

    // The order within a list matters: refreshFromPlugin takes envKnobs[3] to be the release knob,
    // and syncRateKnob takes lfoKnobs[0] to be the rate. A knob inserted before either would
    // redirect that code to the wrong control.
    addKnob (envKnobs, "ATT", "attack_ms", 0.0, 5000.0, 0.35, "Attack\nTime from the key press to full level.");
    addKnob (envKnobs, "DEC", "decay_ms", 1.0, 10000.0, 0.35, "Decay\nTime to fall from full level to the sustain level.");
    addKnob (envKnobs, "SUS", "sustain", 0.0, 1.0, 1.0, "Sustain\nThe level held while the key is down.");
    addKnob (envKnobs, "REL", "release_ms", 1.0, 10000.0, 0.35, "Release\nFade-out time after the key is released. In One-shot, the fade at the region's end.");
    addKnob (filterKnobs, "CUT", "cutoff_hz", 20.0, 20000.0, 0.3, "Cutoff\nThe filter's corner frequency. With the filter OFF (dim), a turn switches it to LP.");
    addKnob (filterKnobs, "RES", "resonance", 0.0, 1.0, 1.0, "Resonance\nA peak at the cutoff, up to Q 10.");
    addKnob (filterKnobs, "DRV", "filter_drive", 0.0, 24.0, 1.0, "Drive\nSaturation inside the filter, up to +24 dB.");
    addKnob (filterKnobs, "F.ENV", "filter_env", -1.0, 1.0, 1.0, "Filter envelope\nHow far the filter's own envelope sweeps the cutoff: up to \xc2\xb1" "4 octaves, negative sweeps down. Its shape is the ENV inset on the graph; drag the nodes.");
    addKnob (filterKnobs, "KEY", "key_track", 0.0, 1.0, 1.0, "Key tracking\nHow much the cutoff follows the key: 100% = an octave per octave.");
    addKnob (filterKnobs, "VEL", "vel_filter", 0.0, 1.0, 1.0, "Velocity to filter\nHow much key velocity drives the filter envelope's sweep.");
    addKnob (lfoKnobs, "RATE", "lfo_rate_hz", 0.01, 40.0, 0.35, "LFO rate\nHow fast the LFO cycles, 0.01 to 40 Hz.");
    addKnob (lfoKnobs, "AMT", "lfo_amount", 0.0, 1.0, 1.0, "LFO amount\nHow deeply the LFO moves its target.");

    // Positions stand for filter types, with OFF at 0. filterTypePicked maps them to ids and
    // syncFilterState maps ids back, so all three lists have to change together.
    filterType.labels = { "OFF", "LP", "HP", "BP" };
    filterType.tips = { tipText ("Filter off\nBypasses the filter; its knobs sit dim until you turn one."), "Low-pass\nKeeps what is below the cutoff.",
                        "High-pass\nKeeps what is above the cutoff.", "Band-pass\nKeeps a band around the cutoff." };
    filterType.rowTip = "Filter type\nOff, low-pass, high-pass, or band-pass.";
    filterType.selColour = samplerOrange;
    filterType.onPick = [this] (int i) { filterTypePicked (i); };

    // This order is repeated in lfoShapePicked and in the shape list of refreshFromPlugin.
    lfoShape.labels = { "SIN", "TRI", "SAW", "SQR", "S&H" };
    lfoShape.tips = { "Sine\nA smooth swing.", "Triangle\nA linear rise and fall.", "Saw\nA ramp up, then a drop.",
                      "Square\nJumps between two values.", "Sample & hold\nRandom steps." };
    lfoShape.rowTip = "LFO shape\nThe waveform the LFO follows.";
    lfoShape.selColour = samplerAqua;
    lfoShape.onPick = [this] (int i) { lfoShapePicked (i); };

    lfoClock.labels = { "HZ", "SYNC" };
    lfoClock.tips = { "Free rate\nThe LFO runs in hertz.",
                      "Tempo sync\nThe LFO runs in beats of the song's tempo, snapped to powers of two (1/16 to 16 beats)." };
    lfoClock.rowTip = "LFO clock\nFree hertz, or synced to the song's tempo.";
    lfoClock.selColour = samplerAqua;
    lfoClock.onPick = [this] (int i) { lfoClockPicked (i); };

    for (auto* row : { &filterType, &lfoShape, &lfoClock })
        addAndMakeVisible (*row);

    addChip (lfoTarget, juce::String::fromUTF8 ("\xe2\x86\x92 CUTOFF"), "LFO target\nWhat the LFO moves: cutoff, pitch, pan, or volume. Click to cycle.");
    lfoTarget.on = true;
    lfoTarget.onClick = [this] { lfoTargetClicked(); };

    globalWell = std::make_unique<GlobalWell> (*this);
    addAndMakeVisible (*globalWell);
    keyStrip = std::make_unique<KeyStrip> (*this);
    addAndMakeVisible (*keyStrip);

    // Comes after every child has been built, since it and the resized call at its end use the
    // cells, the well, the strip and the wave pane without null checks.
    refreshFromPlugin();
    // Taking the count here keeps the first timer tick from repeating the refresh just done.
    lastSeenGeneration = sampler.getChangeCount();
    startTimerHz (60);
}

SimplerEditorView::~SimplerEditorView()
{
    // Both timers stop before the strip is destroyed, because pollVoiceUi uses keyStrip without
    // checking it.
    stopTimer();
    voicePoller.stopTimer();
    // The strip lets its audition key go while the track's reference still stands.
    keyStrip.reset();
}

SimplerEditorView::Chip& SimplerEditorView::addChip (Chip& chip, const juce::String& label, const juce::String& tip)
{
    // The chip's ownership stays where it was, either a member of the view or an entry in
    // modeChips; the reference is returned so the caller can finish setting it up.
    chip.caption = label;
    chip.fontSize = 10.0f;
    chip.setTooltip (tip);
    addAndMakeVisible (chip);
    return chip;
}

SimplerEditorView::Knob& SimplerEditorView::addKnob (juce::OwnedArray<Knob>& list, const juce::String& label, const juce::String& param,
                                                    double lo, double hi, double skew, const char* tipUtf8)
{
    // The list owns the knob. The raw pointer captured below stays valid for as long as the slider
    // that calls back, because the slider is part of the knob.
    auto* k = list.add (new Knob());
    k->caption = label;
    k->param = param;
    auto& s = k->slider;
    s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    s.setTooltip (tipText (tipUtf8));

    // The passed limits are a fallback: when the sampler has an automatable parameter with this
    // id, its own range and skew win, so that the knob and automation cover the same span.
    double start = lo, end = hi, sk = skew;
    if (auto* sampler = getSampler())
        if (auto p = sampler->getAutomatableParameterByID (param))
        {
            start = p->valueRange.start;
            end = p->valueRange.end;
            sk = p->valueRange.skew;
        }

    s.setNormalisableRange ({ start, end, 0.0, sk });
    s.textFromValueFunction = knobTextFor (param);
    // Both callbacks read k->param when they run instead of capturing the id, because syncRateKnob
    // switches the rate knob between hertz and beats. A captured id would go on writing the old
    // parameter.
    s.onValueChange = [this, k] { liveSet (k->param, k->slider.getValue()); };
    s.onDragEnd = [this, k] { commit (k->param, k->slider.getValue()); };
    if (param == "filter_env")
        s.getProperties().set ("bipolar", true);
    hw::attachKnobUX (s, nullptr);
    addAndMakeVisible (s);
    return *k;
}

//==============================================================================
te::SimplerPlugin* SimplerEditorView::getSampler() const
{
    // An object can outlive its place in the edit, for instance after a delete. If its state no
    // longer hangs under the edit's tree it counts as gone, so callers must expect null at any
    // call, not just at start-up.
    auto* sampler = dynamic_cast<te::SimplerPlugin*> (pluginRef.get());
    auto* track = dynamic_cast<te::AudioTrack*> (trackRef.get());

    if (sampler == nullptr || track == nullptr || ! track->state.isAChildOf (track->edit.state))
        return nullptr;

    // A pad's sampler sits deeper, in the drum rack's own tree; it belongs to the same edit.
    return sampler->state.isAChildOf (track->edit.state) ? sampler : nullptr;
}

te::AudioTrack* SimplerEditorView::getTrack() const
{
    auto* track = dynamic_cast<te::AudioTrack*> (trackRef.get());
    return track != nullptr && track->state.isAChildOf (track->edit.state) ? track : nullptr;
}

double SimplerEditorView::snapBeats (double beats)
{
    // Returning early also keeps zero and negative lengths away from log2. Above that the nearest
    // power of two is chosen on the logarithmic scale: 3 has log2 1.58, which rounds to 2 and
    // gives 4, and everything past 16 gives 16.
    if (beats < 0.0625)
        return 0.0625;

    return std::pow (2.0, std::round (std::log2 (std::min (beats, 16.0))));
}

//==============================================================================
void SimplerEditorView::refreshFromPlugin()
{
    auto* s = getSampler();
    if (s == nullptr)
        return;

    // From here to the matching reset, liveSet and commit return at once, so loading a control
    // can't be mistaken for the user moving it.
    refreshing = true;

    const auto file = s->getSampleFile();
    const auto dot = juce::String::fromUTF8 ("\xc2\xb7 ");
    if (s->hasSample())
        title = "Sampler " + dot + file.getFileNameWithoutExtension();
    else if (s->isSampleMissing() && file != juce::File())
        title = "Sampler " + dot + file.getFileName() + " (missing)";
    else
        title = "Sampler";

    powerButton.setToggleState (s->isEnabled(), juce::dontSendNotification);

    const auto state = s->getSamplerVar();
    // Has to precede the loop below, which looks values up by k->param; otherwise the rate knob
    // could load the value of the clock that was just left.
    syncRateKnob();

    for (auto* list : { &envKnobs, &filterKnobs, &lfoKnobs })
        for (auto* k : *list)
            k->slider.setValue ((double) state.getProperty (k->param, k->slider.getValue()), juce::dontSendNotification);

    mode = state.getProperty ("mode", "classic").toString();
    const juce::StringArray modeNames { "classic", "one_shot", "slice" };
    for (int i = 0; i < modeChips.size(); ++i)
        modeChips[i]->setOn (modeNames[i] == mode);

    if (envKnobs.size() >= 4)
    {
        // Release is disabled as well as dimmed in slice mode, unlike the filter knobs, which stay
        // usable when dimmed.
        const bool slice = mode == "slice";
        envKnobs[3]->slider.setEnabled (! slice);
        envKnobs[3]->slider.setAlpha (slice ? 0.4f : 1.0f);
    }

    const auto sens = (double) state.getProperty ("slice_sensitivity", 0.5);
    // Compared first, so that an unchanged cell isn't repainted on each refresh.
    if (sens != sensCell->value) { sensCell->value = sens; sensCell->repaint(); }
    lfoClock.setSelected ((bool) state.getProperty ("lfo_sync", false) ? 1 : 0);
    loopChip.setOn ((bool) state.getProperty ("loop_on", false));
    warpChip.setOn ((bool) state.getProperty ("warp_on", false));

    syncFilterState();

    const auto bpm = (double) state.getProperty ("warp_bpm", 0.0);
    if (bpm != bpmCell->value) { bpmCell->value = bpm; bpmCell->repaint(); }

    const juce::StringArray shapes { "sine", "triangle", "saw", "square", "sh" };
    // indexOf gives -1 for an unknown shape, which the limit turns into the first entry, sine.
    lfoShape.setSelected (juce::jmax (0, shapes.indexOf (state.getProperty ("lfo_shape", "sine").toString())));

    const auto target = juce::String::fromUTF8 ("\xe2\x86\x92 ") + state.getProperty ("lfo_target", "cutoff").toString().toUpperCase();
    if (lfoTarget.caption != target) { lfoTarget.caption = target; lfoTarget.repaint(); }

    globalWell->refresh (state);

    refreshing = false;
    // The layout depends on values loaded above: warpChip.on decides whether the tempo controls
    // take up room, and mode does the same for the slice controls.
    resized();
    repaint();
}

void SimplerEditorView::liveSet (const juce::String& name, const juce::var& value)
{
    auto* s = getSampler();
    // The refreshing test stops values that were just read from the sampler from being written
    // back to it.
    if (refreshing || s == nullptr)
        return;

    // The rate knob moves continuously in beats, so the value is snapped here and again in commit.
    // A knob at 3 therefore plays and stores 4.
    const juce::var v = name == "lfo_rate_beats" ? juce::var (snapBeats ((double) value)) : value;

    // The first live write of a key in a gesture keeps what the sampler held before, so that
    // the commit's own undo step runs from there.
    // A filter knob turned while the filter is off switches it to LP; that is part of the gesture too.
    const bool switchesFilter = name == "cutoff_hz" || name == "resonance" || name == "filter_drive" || name == "filter_env";
    // The type is noted before the write below can change it, and just when it is off, because
    // other types aren't switched by a knob.
    if (switchesFilter && liveStart.find ("filter_type") == liveStart.end()
        && s->getSamplerVar().getProperty ("filter_type", "off").toString() == "off")
        liveStart["filter_type"] = "off";

    if (liveStart.find (name) == liveStart.end())
    {
        // A parameter reports its current value and anything else comes from the state. If neither
        // knows the key, a void is stored, and commit then skips the restore.
        if (auto p = s->getAutomatableParameterByID (name))
            liveStart[name] = (double) p->getCurrentValue();
        else
            liveStart[name] = s->getSamplerVar().getProperty (name, {});
    }

    s->setParamByName (name, v, nullptr);
    syncFilterState();
    repaint();
}

void SimplerEditorView::commit (const juce::String& name, const juce::var& value)
{
    if (refreshing)
        return;

    if (! onCommit)
    {
        // Nobody to run the command: the live value stays as it is.
        liveStart.erase (name);
        return;
    }

    const juce::var v = name == "lfo_rate_beats" ? juce::var (snapBeats ((double) value)) : value;

    // For a cutoff dragged from 1000 to 400, liveStart holds 1000. The sampler is put back to 1000
    // and onCommit receives 400, so that undoing the change leads to 1000 and not to some point
    // along the drag.
    if (auto it = liveStart.find (name); it != liveStart.end())
    {
        // Copied before the erase, which invalidates the iterator.
        const auto start = it->second;
        liveStart.erase (it);

        if (auto* s = getSampler(); s != nullptr && ! start.isVoid())
        {
            s->setParamByName (name, start, nullptr);

            // If the gesture also switched the filter on, that is taken back too, so the command
            // starts from a filter that is off. The entry is erased so that a second key committed
            // from the same gesture doesn't switch it off again.
            if (auto type = liveStart.find ("filter_type"); type != liveStart.end() && name != "filter_type")
            {
                s->setParamByName ("filter_type", type->second, nullptr);
                liveStart.erase (type);
            }
        }
    }

    onCommit (name, v);
}

void SimplerEditorView::syncFilterState()
{
    auto* s = getSampler();
    if (s == nullptr)
        return;

    const juce::StringArray types { "off", "lp", "hp", "bp" };
    // An unknown type is treated as off, because indexOf's -1 is raised to 0.
    const auto pos = juce::jmax (0, types.indexOf (s->getSamplerVar().getProperty ("filter_type", "off").toString()));
    filterType.setSelected (pos);

    const bool off = pos == 0;
    if (off != filterOff)
    {
        filterOff = off;
        repaint();
    }

    // The knobs are dimmed but stay enabled, since turning one is a way to switch the filter on.
    // paint reads the same alpha to pick the caption colour.
    for (auto* k : filterKnobs)
        k->slider.setAlpha (off ? 0.4f : 1.0f);
}

void SimplerEditorView::modeChipClicked (const juce::String& m)
{
    auto* s = getSampler();
    if (s == nullptr)
        return;

    // Slice mode needs slices, so with none present the whole request goes to onSlice and the mode
    // isn't written here.
    if (m == "slice" && s->getSlices().isEmpty() && onSlice)
    {
        onSlice();
        return;
    }

    liveSet ("mode", m);
    commit ("mode", m);
}

void SimplerEditorView::halveOrDouble (double factor)
{
    if (auto* s = getSampler())
    {
        const auto bpm = (double) s->getSamplerVar().getProperty ("warp_bpm", 0.0);
        // Rounded to the one decimal the cell shows: half of 92.5 is 46.25, which is stored as
        // 46.3.
        if (bpm > 0.0)
            commit ("warp_bpm", std::round (bpm * factor * 10.0) / 10.0);
    }
}

//==============================================================================
void SimplerEditorView::timerCallback()
{
    auto* s = getSampler();

    // The sampler or its track has left the edit. The timers stop first so that onClose isn't
    // called again on the next tick, and nothing is touched after it, because the handler may
    // destroy this view.
    if (s == nullptr || getTrack() == nullptr)
    {
        stopTimer();
        voicePoller.stopTimer();
        if (onClose)
            onClose();
        return;
    }

    const auto generation = s->getChangeCount();
    // While a mouse button is down the refresh is put off, so it can't pull a control from under a
    // drag. The count isn't stored either, so the change is still noticed on the first tick after
    // release.
    if (generation != lastSeenGeneration && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        lastSeenGeneration = generation;
        refreshFromPlugin();
    }
}

void SimplerEditorView::pollVoiceUi()
{
    auto* track = getTrack();

    if (track == nullptr)
    {
        auditionNote = -1;
        auditionCountdown = 0;
    }
    else if (auditionCountdown > 0 && auditionNote >= 0)
    {
        // The note-off is repeated on each tick until the countdown ends. The last tick adds an
        // all-notes-off, but not while a key is held on the strip, since that would cut off the
        // held note as well.
        track->injectLiveMidiMessage (juce::MidiMessage::noteOff (1, auditionNote));

        if (--auditionCountdown == 0)
        {
            if (keyStrip->auditionKey < 0)
                track->injectLiveMidiMessage (juce::MidiMessage::allNotesOff (1));
            auditionNote = -1;
        }
    }

    auto* s = getSampler();
    if (s == nullptr)
        return;

    // The arrays hold 32 entries, the highest voice count the VOICES cell allows.
    float positions[32];
    int notes[32];
    s->getActiveVoiceUi (positions, notes);

    std::vector<float> shown;
    // A set removes duplicates and sorts, so two voices on one note light one key, and voices
    // changing places don't look like a change in the comparison below.
    std::set<int> lit;
    for (int i = 0; i < 32; ++i)
    {
        // A position of 0 or more gives both a playhead and a lit key. At -1.5 or below the key is
        // lit without a playhead, and values in between, such as -1, show nothing.
        if (positions[i] >= 0.0f)
        {
            shown.push_back (positions[i]);
            lit.insert (notes[i]);
        }
        else if (positions[i] <= -1.5f)
        {
            lit.insert (notes[i]);
        }
    }

    // Compared first because this runs on each poll, and an idle sampler shouldn't cause repaints.
    if (shown != wavePane->voicePositions)
    {
        wavePane->voicePositions = std::move (shown);
        wavePane->repaint();
    }

    juce::Array<int> sounding;
    for (auto n : lit)
        sounding.add (n);
    if (sounding != keyStrip->soundingNotes)
    {
        keyStrip->soundingNotes = std::move (sounding);
        keyStrip->repaint();
    }
}

//==============================================================================
void SimplerEditorView::mouseDown (const juce::MouseEvent& e)
{
    graphDrag = hitGraph (e.position);
    // touched gathers the keys of one gesture for mouseUp to commit, so leftovers from an earlier
    // one must go before the first change is applied.
    touched.clear();

    // Applied on the press already, so a click without movement also counts as an edit.
    if (graphDrag != dragNone)
        applyGraphDrag (e);
}

void SimplerEditorView::mouseDrag (const juce::MouseEvent& e)
{
    if (graphDrag != dragNone)
        applyGraphDrag (e);
}

void SimplerEditorView::mouseUp (const juce::MouseEvent&)
{
    if (graphDrag == dragNone)
        return;

    if (auto* s = getSampler())
    {
        // Read before the first commit, because commit writes starting values back into the
        // sampler. The keys are copied too, so the loop stays valid if a handler changes touched.
        const auto state = s->getSamplerVar();
        const auto keys = touched;
        for (const auto& key : keys)
            commit (key, state.getProperty (key, 0.0));
    }

    graphDrag = dragNone;
    touched.clear();
}

juce::MouseCursor SimplerEditorView::getMouseCursor()
{
    // The running drag is tested first, so the cursor stays the same when the pointer leaves the
    // handle.
    if (graphDrag != dragNone || hitGraph (getMouseXYRelative().toFloat()) != dragNone)
        return juce::MouseCursor::UpDownLeftRightResizeCursor;

    return juce::MouseCursor::NormalCursor;
}

//==============================================================================
void SimplerEditorView::resized()
{
    const int W = getWidth(), H = getHeight();
    const int h = juce::jmin (H, 30);

    const int powerSlot = juce::jmin (W, 24);
    powerButton.setBounds (juce::Rectangle<int> (0, 0, powerSlot, h).withSizeKeepingCentre (18, 18));
    const int closeSlot = juce::jmin (W - powerSlot, 22);
    const int closeX = W - closeSlot;
    closeButton.setBounds (juce::Rectangle<int> (closeX, 0, closeSlot, h).withSizeKeepingCentre (16, 16));

    // Runs from x = 28 to 6 pixels before the close slot. At W = 900 that slot starts at 878, so
    // the row is 844 wide and ends at 872; below 34 the width is held at 0 instead of going
    // negative.
    juce::Rectangle<int> row (28, 4, closeX < 34 ? 0 : closeX - 6 - 28, juce::jmax (0, h - 8));

    const bool warp = warpChip.on;
    for (auto* c : std::initializer_list<juce::Component*> { &doubleChip, &halveChip, bpmCell.get() })
        c->setVisible (warp);

    // Controls are cut off the row from the right, so the order of these calls is the reverse of
    // how they read on screen. With warp off, WARP and LOOP move into the freed space.
    if (warp)
    {
        doubleChip.setBounds (row.removeFromRight (26));
        halveChip.setBounds (row.removeFromRight (26));
        bpmCell->setBounds (row.removeFromRight (66));
        row.removeFromRight (4);
    }
    warpChip.setBounds (row.removeFromRight (46));
    loopChip.setBounds (row.removeFromRight (46));

    titleZone = titleZoneWidth();
    row.removeFromLeft (titleZone);
    // One width for each mode chip, in the order the constructor adds them.
    const int modeWidths[] { 60, 70, 48 };
    for (int i = 0; i < modeChips.size(); ++i)
    {
        if (i > 0)
            row.removeFromLeft (2);
        modeChips[i]->setBounds (row.removeFromLeft (modeWidths[i]));
    }

    const bool slice = mode == "slice";
    sensCell->setVisible (slice);
    toMidiChip.setVisible (slice);
    if (slice)
    {
        row.removeFromLeft (8);
        sensCell->setBounds (row.removeFromLeft (76));
        row.removeFromLeft (4);
        toMidiChip.setBounds (row.removeFromLeft (58));
    }

    // The cards' column is 280 wide below 800, then 35% of the width up to 440: W = 1000 gives
    // 350. At 800 the share is also 280, so the column doesn't jump there.
    const int colW = juce::jmin (W, W < 800 ? 280 : juce::jmin (W * 35 / 100, 440));
    const int rest = juce::jmax (0, H - h);
    const int third = rest / 3;
    ampArea = { W - colW, h, colW, third };
    filterArea = { W - colW, h + third, colW, third };
    // Takes what the integer division leaves over: a rest of 400 splits into 133, 133 and 134,
    // with no gap at the bottom.
    lfoArea = { W - colW, h + 2 * third, colW, rest - 2 * third };

    auto placeKnobs = [] (juce::OwnedArray<Knob>& knobs, juce::Rectangle<int> area)
    {
        const int n = knobs.size();
        if (n == 0)
            return;
        // Six knobs in a 280-wide card give (280 - 204 - 8) / 6 = 11 pixels between them. The row
        // then starts 10 pixels in and ends 11 before the right edge, so it sits centred. The
        // limits keep knobs from touching or drifting far apart.
        const int gap = juce::jlimit (4, 14, (area.getWidth() - 34 * n - 8) / n);
        int x = area.getX() + area.getWidth() / 2 + gap / 2 - n * (34 + gap) / 2;
        for (auto* k : knobs)
        {
            k->slider.setBounds (x, area.getBottom() - 49, 34, 34);
            x += 34 + gap;
        }
    };
    placeKnobs (envKnobs, ampArea);
    placeKnobs (filterKnobs, filterArea);
    placeKnobs (lfoKnobs, lfoArea);

    filterType.setBounds (filterArea.getRight() - 150, filterArea.getY() + 3, 144, 15);
    lfoShape.setBounds (lfoArea.getRight() - 190, lfoArea.getY() + 3, 184, 15);
    lfoClock.setBounds (lfoArea.getRight() - 266, lfoArea.getY() + 3, 70, 15);
    lfoTarget.setBounds (lfoArea.getX() + 32, lfoArea.getY() + 3, 86, 15);

    // The left column stops short of the cards' divider line.
    juce::Rectangle<int> left (0, h, juce::jmax (0, W - colW - 1), rest);
    // The strip takes its height first, then the cell band, and the wave gets the remainder, so in
    // a short window the wave shrinks first. Each height is capped by what is left.
    keyStrip->setBounds (left.removeFromBottom (juce::jmin (left.getHeight(), 28)));
    auto band = left.removeFromBottom (juce::jmin (left.getHeight(), 52));
    band.removeFromLeft (juce::jmin (10, band.getWidth()));
    band.removeFromRight (juce::jmin (10, band.getWidth()));
    band.removeFromTop (juce::jmin (5, band.getHeight()));
    band.removeFromBottom (juce::jmin (5, band.getHeight()));
    globalWell->setBounds (band);
    wavePane->setBounds (left);
}

void SimplerEditorView::paint (juce::Graphics& g)
{
    const int W = getWidth();
    g.fillAll (PelPalette::bg);

    // With the text starting at 28, this reserve leaves titleZone pixels for the title, the same
    // width resized kept free before the mode chips.
    drawSamplerTitleBar (g, { 0, 0, W, juce::jmin (getHeight(), 30) }, title, powerButton.getToggleState(), 28,
                         juce::jmax (12, W - titleZone - 28));

    for (auto area : { ampArea, filterArea, lfoArea })
        hw::screenBg (g, plotOf (area));

    g.setColour (PelPalette::border);
    // Drawn in the one-pixel column that resized leaves free between the left side and the cards.
    g.fillRect (ampArea.getX() - 1, ampArea.getY(), 1, lfoArea.getBottom() - ampArea.getY());
    g.fillRect (ampArea.getX(), ampArea.getBottom() - 1, ampArea.getWidth(), 1);
    g.fillRect (filterArea.getX(), filterArea.getBottom() - 1, filterArea.getWidth(), 1);

    drawAmpEnv (g);
    drawFilterShape (g);
    drawLfoWave (g);

    g.setColour (PelPalette::textFaint);
    g.setFont (editkit::boldFont (10.0f));
    g.drawText ("AMP ENV", ampArea.getX() + 10, ampArea.getY() + 4, 100, 14, juce::Justification::centredLeft, false);
    g.drawText ("FILTER", filterArea.getX() + 10, filterArea.getY() + 4, 100, 14, juce::Justification::centredLeft, false);
    g.drawText ("LFO", lfoArea.getX() + 10, lfoArea.getY() + 4, 30, 14, juce::Justification::centredLeft, false);

    g.setFont (editkit::boldFont (9.0f));
    for (auto* list : { &envKnobs, &filterKnobs, &lfoKnobs })
        for (auto* k : *list)
        {
            const auto b = k->slider.getBounds();
            // Dimmed knobs have an alpha of 0.4 and the others 1.0, so this threshold lets the
            // caption fade along with its knob.
            g.setColour (k->slider.getAlpha() < 0.9f ? PelPalette::textFaint : PelPalette::textDim);
            g.drawText (k->caption, b.getX() - 6, b.getBottom(), b.getWidth() + 12, 12, juce::Justification::centred, false);
        }
}
