/*
 * Formats the sampler's values as text, handles the filter and LFO pickers, and runs the editor's
 * row of draggable number cells. An edit passes through liveSet, which writes it to the sampler at
 * once, and then commit, which hands it on as a finished change. Cells are dragged in a normalised
 * 0..1 range, keep their own copy of the value, and take the sampler's state back through refresh
 * when no drag is running. Knobs and cells share knobTextFor, so both write a value the same way.
 */
#include "SimplerEditorView.h"

#include "NoteNames.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/transport/TransportPainters.h"
#include "engine/io/CheckedNumbers.h"

#include <cmath>

namespace
{
    /** Rounds halves away from zero. */
    int samplerRound (double x)   { return (int) (x < 0.0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5)); }

    // The sign is chosen after rounding, so 0.3 reads "0st" and 0.6 reads "+1st"; negative numbers
    // bring their own minus.
    juce::String signedWhole (double x, const char* unit)
    {
        const auto n = samplerRound (x);
        return (n > 0 ? "+" : "") + juce::String (n) + unit;
    }
}

//==============================================================================
std::function<juce::String (double)> SimplerEditorView::knobTextFor (const juce::String& name)
{
    // Matches on the parameter's id, and an unknown id falls through to two decimals. The lambdas
    // capture nothing, so the returned function may outlive the view.
    if (name.endsWith ("_ms"))
        return [] (double x) { return x < 1000.0 ? juce::String (samplerRound (x)) + "ms" : juce::String (x / 1000.0, 1) + "s"; };
    if (name == "cutoff_hz")
        return [] (double x) { return x < 1000.0 ? juce::String (samplerRound (x)) : juce::String (x / 1000.0, 1) + "k"; };
    if (name == "lfo_rate_hz")
        return [] (double x) { return (x < 10.0 ? juce::String (x, 1) : juce::String::formatted ("%g", x)) + "Hz"; };
    if (juce::StringArray { "sustain", "vel_amount", "resonance", "lfo_amount", "key_track", "vel_filter", "loop_xfade" }.contains (name))
        return [] (double x) { return juce::String (samplerRound (x * 100.0)) + "%"; };
    if (name == "lfo_rate_beats")
        return [] (double x)
        {
            // Lengths below one beat read as fractions: 0.3 snaps to 0.25 and shows "1/4", while 3
            // snaps to 4 and shows "4bt".
            const auto b = snapBeats (x);
            return b < 1.0 ? "1/" + juce::String (samplerRound (1.0 / b)) : juce::String (samplerRound (b)) + "bt";
        };
    if (name == "root_note")
        return [] (double x) { return notenames::name (samplerRound (x)); };
    if (name == "filter_env")
        return [] (double x) { return signedWhole (x * 100.0, "%"); };
    if (name == "transpose_st")
        return [] (double x) { return signedWhole (x, "st"); };
    if (name == "detune_ct")
        return [] (double x) { return signedWhole (x, "ct"); };
    if (name == "voices")
        return [] (double x) { return juce::String (samplerRound (x)); };
    if (name == "gain_db" || name == "filter_drive")
        return [] (double x) { return juce::String (x, 1); };

    return [] (double x) { return juce::String (x, 2); };
}

//==============================================================================
void SimplerEditorView::syncRateKnob()
{
    auto* s = getSampler();
    if (s == nullptr || lfoKnobs.isEmpty())
        return;

    const auto state = s->getSamplerVar();
    const bool sync = (bool) state.getProperty ("lfo_sync", false);
    const juce::String name = sync ? "lfo_rate_beats" : "lfo_rate_hz";
    // The rate knob is the first one added to lfoKnobs; it serves both clocks by changing its
    // parameter id and range.
    auto* rate = lfoKnobs[0];

    if (rate->param == name)
        return;

    // liveSet and commit do nothing while refreshing is set, so the new range and value can't come
    // back as an edit. The old flag is restored rather than cleared because refreshFromPlugin
    // calls this with it already set.
    const auto was = refreshing;
    refreshing = true;
    rate->param = name;
    if (sync)
        rate->slider.setNormalisableRange ({ 0.0625, 16.0, 0.0, 0.5 });
    else
        rate->slider.setNormalisableRange ({ 0.01, 40.0, 0.0, 0.35 });
    rate->slider.textFromValueFunction = knobTextFor (name);
    rate->slider.setValue ((double) state.getProperty (name, 1.0), juce::dontSendNotification);
    rate->slider.updateText();
    refreshing = was;
}

void SimplerEditorView::filterTypePicked (int i)
{
    // The order must match filterType.labels, since the picker reports just a position.
    static const char* const names[] { "off", "lp", "hp", "bp" };
    if (! juce::isPositiveAndBelow (i, 4))
        return;
    filterType.setSelected (i);
    // liveSet comes first so that commit finds the earlier type to restore before it hands on the
    // new one.
    liveSet ("filter_type", names[i]);
    commit ("filter_type", names[i]);
}

void SimplerEditorView::lfoShapePicked (int i)
{
    static const char* const names[] { "sine", "triangle", "saw", "square", "sh" };
    if (! juce::isPositiveAndBelow (i, 5))
        return;
    lfoShape.setSelected (i);
    liveSet ("lfo_shape", names[i]);
    commit ("lfo_shape", names[i]);
}

void SimplerEditorView::lfoClockPicked (int i)
{
    if (! juce::isPositiveAndBelow (i, 2))
        return;
    lfoClock.setSelected (i);
    liveSet ("lfo_sync", i == 1);
    commit ("lfo_sync", i == 1);
    // Runs last, because it reads lfo_sync back from the sampler to choose the knob's range.
    syncRateKnob();
}

void SimplerEditorView::lfoTargetClicked()
{
    juce::String current;
    if (auto* s = getSampler())
        current = s->getSamplerVar().getProperty ("lfo_target", "cutoff").toString();

    // The cycle runs cutoff, pitch, pan, volume and back to cutoff; an unrecognised target moves
    // on to pitch.
    const auto next = current == "pitch" ? "pan" : current == "pan" ? "volume" : current == "volume" ? "cutoff" : "pitch";
    liveSet ("lfo_target", next);
    commit ("lfo_target", next);
}

//==============================================================================
SimplerEditorView::GlobalWell::GlobalWell (SimplerEditorView& ownerView) : owner (ownerView)
{
    struct Row { const char* label; const char* key; double lo, hi, def, skew; bool percent; const char* tip; };
    // Rows appear from left to right in this order. Percent marks a value stored as a fraction but
    // shown times 100, which parseCell has to know. Literals are split after a hex escape, which
    // would otherwise swallow the digits that follow it.
    const Row rows[] {
        { "TRANSP", "transpose_st", -48, 48, 0, 1, false, "Transpose\nShifts the pitch in semitones, \xc2\xb1" "48." },
        { "DETUNE", "detune_ct", -50, 50, 0, 1, false, "Detune\nFine pitch in cents, \xc2\xb1" "50." },
        { "GLIDE", "glide_ms", 0, 2000, 0, 0.4, false, "Glide\nSlide time between notes, in mono (VOICES = 1)." },
        { "VOICES", "voices", 1, 32, 8, 1, false, "Voices\nHow many notes can sound at once, 1 to 32. 1 = mono, with GLIDE." },
        { "VEL", "vel_amount", 0, 1, 1, 1, true, "Velocity to level\nHow much key velocity shapes loudness." },
        { "GAIN", "gain_db", -24, 12, 0, 1, false, "Gain\nOutput level, \xe2\x88\x92" "24 to +12 dB." },
        { "ROOT", "root_note", 0, 127, 60, 1, false, "Root note\nThe key that plays the sample at its own pitch (jade on the keys). Alt-click a key to set it there; type a name like F#2." },
        { "FADE", "loop_xfade", 0, 0.5, 0.05, 1, true, "Loop crossfade\nSmooths the loop's seam, as a share of the loop's length. Quiet while LOOP is off." },
    };

    for (const auto& r : rows)
    {
        Cell c;
        c.label = r.label;
        c.key = r.key;
        c.tip = juce::String::fromUTF8 (r.tip);
        c.minValue = r.lo;
        c.maxValue = r.hi;
        c.defaultValue = c.value = r.def;
        c.skew = r.skew;
        c.percent = r.percent;
        c.textFor = knobTextFor (c.key);
        cells.push_back (std::move (c));
    }
}

int SimplerEditorView::GlobalWell::cellAt (int x) const
{
    const int n = (int) cells.size();
    // In a well 400 wide with 8 cells, x = 130 gives 1040 / 400 = 2. An empty well also gives 0,
    // so callers check for cells before indexing.
    return juce::jlimit (0, juce::jmax (0, n - 1), x * n / juce::jmax (getWidth(), 1));
}

double SimplerEditorView::GlobalWell::normOf (const Cell& c, double v)
{
    // A skew below 1 gives the low end more travel: glide_ms at 500 of 2000 sits at 0.25^0.4,
    // about 0.57. valueOf is the inverse.
    return std::pow (juce::jlimit (0.0, 1.0, (v - c.minValue) / (c.maxValue - c.minValue)), c.skew);
}

double SimplerEditorView::GlobalWell::valueOf (const Cell& c, double norm)
{
    return c.minValue + (c.maxValue - c.minValue) * std::pow (juce::jlimit (0.0, 1.0, norm), 1.0 / c.skew);
}

void SimplerEditorView::GlobalWell::setCell (Cell& c, double v)
{
    v = juce::jlimit (c.minValue, c.maxValue, v);
    // Rounding before the comparison keeps a drag within the same whole number from writing to the
    // sampler again.
    if (c.key == "voices" || c.key == "root_note")
        v = samplerRound (v);

    if (v == c.value)
        return;

    c.value = v;
    owner.liveSet (c.key, v);
    repaint();
}

double SimplerEditorView::GlobalWell::parseCell (const Cell& c, const juce::String& typed)
{
    const auto t = typed.trim();

    // Text that is no note name falls through to the number below, so "54" and "F#2" both mean
    // note 54.
    if (c.key == "root_note")
        if (const auto m = notenames::parse (t); m >= 0)
            return m;

    auto v = t.getDoubleValue();

    // For vel_amount, "50%" and "50" both become 0.5, while "0.5" stays as it is.
    if (c.percent && (t.contains ("%") || v > c.maxValue))
        v /= 100.0;

    // "1.5s" becomes 1500; "200ms" also ends in s, so the last test leaves it alone.
    if (c.key.endsWith ("_ms") && t.endsWithIgnoreCase ("s") && ! t.endsWithIgnoreCase ("ms"))
        v *= 1000.0;

    v = juce::jlimit (c.minValue, c.maxValue, v);
    if (c.key == "voices" || c.key == "root_note")
        v = samplerRound (v);

    return v;
}

void SimplerEditorView::GlobalWell::refresh (const juce::var& state)
{
    // Taking the sampler's state in mid-drag could make the dragged cell jump under the pointer.
    if (dragIndex >= 0)
        return;

    bool changed = false;
    const bool loop = tracktion::engine::checked::toInt (state.getProperty ("loop_on", 0)) != 0;
    if (loop != loopActive)
    {
        loopActive = loop;
        changed = true;
    }

    for (auto& c : cells)
    {
        const auto v = (double) state.getProperty (c.key, c.defaultValue);
        if (v != c.value)
        {
            // Set directly rather than through setCell, which would send the value back to the
            // sampler.
            c.value = v;
            changed = true;
        }
    }

    if (changed)
        repaint();
}

juce::String SimplerEditorView::GlobalWell::tooltipAt (juce::Point<int> p) const
{
    if (cells.empty() || ! getLocalBounds().contains (p))
        return {};

    return cells[(size_t) cellAt (p.x)].tip
                                 + juce::String::fromUTF8 (" Drag up or down (Shift fine); double-click types; Alt-click resets.");
}

juce::String SimplerEditorView::GlobalWell::getTooltip()
{
    const auto tip = tooltipAt (getMouseXYRelative());
    return tip.isNotEmpty() ? tip : tooltipAt ({ 1, 1 });
}

void SimplerEditorView::GlobalWell::mouseDown (const juce::MouseEvent& e)
{
    if (cells.empty())
        return;

    dragIndex = cellAt (e.x);
    const auto& c = cells[(size_t) dragIndex];
    dragStartNorm = normOf (c, c.value);
    dragStartValue = c.value;
    dragStartY = e.position.y;
    repaint();
}

void SimplerEditorView::GlobalWell::mouseDrag (const juce::MouseEvent& e)
{
    if (dragIndex < 0)
        return;

    auto& c = cells[(size_t) dragIndex];
    // The full range takes 180 pixels, or 1800 with Shift. Going 45 pixels up from transpose 0
    // moves 0.5 to 0.75, which is +24.
    const auto norm = dragStartNorm + (dragStartY - e.position.y) / 180.0 * (e.mods.isShiftDown() ? 0.1 : 1.0);
    setCell (c, valueOf (c, norm));
}

void SimplerEditorView::GlobalWell::mouseUp (const juce::MouseEvent& e)
{
    if (dragIndex < 0)
        return;

    auto& c = cells[(size_t) dragIndex];
    // Cleared before the commit, so that a refresh caused by it isn't skipped.
    dragIndex = -1;

    if (c.value != dragStartValue)
    {
        owner.commit (c.key, c.value);
    }
    else
    {
        // A drag that came back left the sampler as it was.
        owner.forgetLiveStart (c.key);

        if (e.mods.isAltDown())
        {
            c.value = c.defaultValue;
            owner.liveSet (c.key, c.defaultValue);
            owner.commit (c.key, c.defaultValue);
        }
    }

    repaint();
}

void SimplerEditorView::GlobalWell::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (cells.empty())
        return;

    const int i = cellAt (e.x);
    const auto cw = (double) getWidth() / (double) cells.size();
    // The typed text can arrive after the well is gone, hence the weak reference; the cell is
    // looked up again by index for the same reason.
    juce::WeakReference<GlobalWell> safe (this);

    SimplerEditorView::launchTypeIn (*this, { (int) (cw * i), 0, (int) cw, getHeight() }, cells[(size_t) i].textFor (cells[(size_t) i].value),
                                     [safe, i] (const juce::String& typed)
    {
        auto* well = safe.get();
        if (well == nullptr || ! juce::isPositiveAndBelow (i, (int) well->cells.size()))
            return;

        auto& c = well->cells[(size_t) i];
        const auto v = parseCell (c, typed);
        c.value = v;
        well->owner.liveSet (c.key, v);
        well->owner.commit (c.key, v);
        well->repaint();
    });
}

void SimplerEditorView::GlobalWell::paint (juce::Graphics& g)
{
    transportbar::drawWell (g, getLocalBounds());

    if (cells.empty())
        return;

    const auto cw = (double) getWidth() / (double) cells.size();

    for (size_t j = 0; j < cells.size(); ++j)
    {
        const auto& c = cells[j];

        if (j >= 1)
        {
            g.setColour (PelPalette::border.withAlpha (0.55f));
            g.fillRect ((int) (cw * (double) j), 7, 1, getHeight() - 14);
        }

        const bool dimmed = c.key == "loop_xfade" && ! loopActive;
        const auto colour = (int) j == dragIndex ? PelPalette::accent.brighter (0.25f)
                          : dimmed ? PelPalette::accent.withAlpha (0.4f) : PelPalette::accent;

        transportbar::drawCell (g, { (int) (cw * (double) j) + 9, 6, juce::jmax ((int) cw - 18, 0), juce::jmax (getHeight() - 12, 0) },
                                c.textFor (c.value), c.label, 13.0f, colour, 11, 8.5f);
    }
}
