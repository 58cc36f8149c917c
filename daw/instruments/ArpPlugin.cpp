/*
 * Keeps the arpeggiator's settings in the plug-in's state tree and mirrors them, clamped, into
 * atomics for the audio code. A setter clamps or wraps its value and hands it to writeSetting,
 * which stores it through the chosen undo manager and refreshes the mirror. A restored state or
 * another change to the tree comes in through valueTreeChanged, which reads the settings again
 * before refreshing. The cached values must be bound to the tree before anything uses them.
 * getArpVar reports the same values by name, along with the bar at the transport position.
 */
#include "ArpPlugin.h"
#include "engine/model/tempo/TempoFeed.h"
#include "ArpPattern.h"

#include "engine/model/Edit.h"
#include "engine/model/EditItemID.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/playback/TransportControl.h"

namespace tracktion::engine
{

// Each accessor builds its identifier on the first call, so the order of static initialisation
// does not matter. The texts are the keys in the state tree: after a change to one, a value stored
// under the old text would no longer be found and the default would apply.
#define QUORVEL_ARP_PROP(fn, text) \
    const juce::Identifier& ArpPlugin::fn() { static const juce::Identifier id (text); return id; }

QUORVEL_ARP_PROP (patternProp,   "arpPattern")
QUORVEL_ARP_PROP (rateBeatsProp, "arpRateBeats")
QUORVEL_ARP_PROP (octavesProp,   "arpOctaves")
QUORVEL_ARP_PROP (gateProp,      "arpGate")
QUORVEL_ARP_PROP (swingProp,     "arpSwing")
QUORVEL_ARP_PROP (repeatsProp,   "arpRepeats")
QUORVEL_ARP_PROP (chanceProp,    "arpChance")
QUORVEL_ARP_PROP (velDecayProp,  "arpVelDecay")
QUORVEL_ARP_PROP (shiftProp,     "arpShift")
QUORVEL_ARP_PROP (scaleProp,     "arpScale")
QUORVEL_ARP_PROP (keyProp,       "arpKey")
QUORVEL_ARP_PROP (holdProp,      "arpHold")
QUORVEL_ARP_PROP (retrigProp,    "arpRetrig")
QUORVEL_ARP_PROP (bypassedProp,  "arpBypassed")

#undef QUORVEL_ARP_PROP

namespace
{
    constexpr double minRate = 0.03125, maxRate = 8.0;
    constexpr double minGate = 0.05;

    // The second modulo brings negative keys into range: -1 gives 11, and 13 gives 1.
    int wrapKey (int k)     { return ((k % 12) + 12) % 12; }
}

ArpPlugin::ArpPlugin (PluginCreationInfo info)
    : Plugin (info), tempoFeed (std::make_unique<TempoFeed> (edit.tempoSequence, edit.state))
{
    bindCachedValues();

    // Turns a disabled state into the device's own bypass and enables the plug-in again, so the
    // user's choice is kept while the engine goes on processing it. The null undo manager keeps
    // this conversion out of the undo history. It has to follow the binding and precede the
    // refresh, which copies the bypass to the audio side.
    if (! isEnabled())
    {
        bypassed.setValue (true, nullptr);
        state.setProperty (IDs::enabled, true, nullptr);
    }

    refreshAudioCopy();
}

// Defined here because destroying the unique_ptr needs the full TempoFeed type, which the header
// only declares.
ArpPlugin::~ArpPlugin() = default;

// A setting that is absent from the tree reads as the default given here. The same defaults stand
// in AudioParams, so the two need changing together.
void ArpPlugin::bindCachedValues()
{
    auto* um = getUndoManager();
    pattern.referTo   (state, patternProp(),   um, 0);
    rateBeats.referTo (state, rateBeatsProp(), um, 0.25);
    octaves.referTo   (state, octavesProp(),   um, 1);
    gate.referTo      (state, gateProp(),      um, 0.8);
    swing.referTo     (state, swingProp(),     um, 0.5);
    repeats.referTo   (state, repeatsProp(),   um, 1);
    chance.referTo    (state, chanceProp(),    um, 1.0);
    velDecay.referTo  (state, velDecayProp(),  um, 0.0);
    shift.referTo     (state, shiftProp(),     um, 0);
    scale.referTo     (state, scaleProp(),     um, 0);
    key.referTo       (state, keyProp(),       um, 0);
    hold.referTo      (state, holdProp(),      um, false);
    retrig.referTo    (state, retrigProp(),    um, 0);
    bypassed.referTo  (state, bypassedProp(),  um, false);
}

// Clamps again because values that come from the tree have not passed through the setters. Relaxed
// order makes each value whole by itself but promises nothing across them: the audio code may see
// a new rate together with the old swing.
void ArpPlugin::refreshAudioCopy()
{
    constexpr auto r = std::memory_order_relaxed;
    audio.style.store     (juce::jlimit (0, arppat::numStyles - 1, pattern.get()), r);
    audio.rateBeats.store (juce::jlimit (minRate, maxRate, rateBeats.get()), r);
    audio.octaves.store   (juce::jlimit (1, 8, octaves.get()), r);
    audio.gate.store      (juce::jlimit (minGate, 1.0, gate.get()), r);
    audio.swing.store     (juce::jlimit (0.5, 0.75, swing.get()), r);
    audio.repeats.store   (juce::jlimit (1, 8, repeats.get()), r);
    audio.chance.store    (juce::jlimit (0.0, 1.0, chance.get()), r);
    audio.velDecay.store  (juce::jlimit (-1.0, 1.0, velDecay.get()), r);
    audio.shift.store     (juce::jlimit (-24, 24, shift.get()), r);
    audio.scale.store     (juce::jlimit (0, arppat::numScales - 1, scale.get()), r);
    audio.key.store       (juce::jlimit (0, 11, key.get()), r);
    audio.retrig.store    (juce::jlimit (0, arppat::numRetrigModes - 1, retrig.get()), r);
    audio.hold.store      (hold.get(), r);
    audio.bypassed.store  (bypassed.get(), r);
}

// Leaves the engine's own switch alone, so turning the device off is stored, and undone, as a
// change to the bypass.
void ArpPlugin::setEnabled (bool on)
{
    setBypassed (! on);
}

void ArpPlugin::valueTreeChanged()
{
    Plugin::valueTreeChanged();

    // The mirror is filled from the cached values and not from the tree, so they must be read
    // again first or it could take over old settings. There is one loop per value type because a
    // braced list needs a single element type.
    for (auto* cv : { &pattern, &octaves, &repeats, &shift, &scale, &key, &retrig })
        cv->forceUpdateOfCachedValue();
    for (auto* cv : { &rateBeats, &gate, &swing, &chance, &velDecay })
        cv->forceUpdateOfCachedValue();
    hold.forceUpdateOfCachedValue();
    bypassed.forceUpdateOfCachedValue();

    refreshAudioCopy();
}

void ArpPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    copyValueTree (state, v, getUndoManager());
    valueTreeChanged();
}

// Skips the write when the value is unchanged and already stored, so a repeated call adds no undo
// step; a value equal to the default is still written once if the tree lacks it. An empty
// writeUndo selects the edit's undo manager, while one that holds a null pointer writes outside
// the undo history, so has_value has to be asked, not the pointer.
template <typename T>
void ArpPlugin::writeSetting (juce::CachedValue<T>& cv, T value)
{
    if (cv.get() != value || ! state.hasProperty (cv.getPropertyID()))
        cv.setValue (value, writeUndo.has_value() ? *writeUndo : getUndoManager());

    refreshAudioCopy();
}

void ArpPlugin::setStyleIndex (int v)       { writeSetting (pattern, juce::jlimit (0, arppat::numStyles - 1, v)); }
void ArpPlugin::setRateBeats (double v)     { writeSetting (rateBeats, juce::jlimit (minRate, maxRate, v)); }
void ArpPlugin::setOctaves (int v)          { writeSetting (octaves, juce::jlimit (1, 8, v)); }
void ArpPlugin::setGate (double v)          { writeSetting (gate, juce::jlimit (minGate, 1.0, v)); }
void ArpPlugin::setSwing (double v)         { writeSetting (swing, juce::jlimit (0.5, 0.75, v)); }
void ArpPlugin::setRepeats (int v)          { writeSetting (repeats, juce::jlimit (1, 8, v)); }
void ArpPlugin::setChance (double v)        { writeSetting (chance, juce::jlimit (0.0, 1.0, v)); }
void ArpPlugin::setVelDecay (double v)      { writeSetting (velDecay, juce::jlimit (-1.0, 1.0, v)); }
void ArpPlugin::setShift (int v)            { writeSetting (shift, juce::jlimit (-24, 24, v)); }
void ArpPlugin::setScaleIndex (int v)       { writeSetting (scale, juce::jlimit (0, arppat::numScales - 1, v)); }
void ArpPlugin::setKey (int v)              { writeSetting (key, wrapKey (v)); }
void ArpPlugin::setHold (bool v)            { writeSetting (hold, v); }
void ArpPlugin::setBypassed (bool v)        { writeSetting (bypassed, v); }
void ArpPlugin::setRetriggerIndex (int v)   { writeSetting (retrig, juce::jlimit (0, arppat::numRetrigModes - 1, v)); }

double ArpPlugin::nearestRate (double beats)    { return arppat::nearestRate (beats); }

// The lower limits keep both values positive for code that divides by them. They are stored
// separately, so a reader may briefly see a new tempo with the old bar length.
void ArpPlugin::setSongTempo (double bpm, double beatsPerBar)
{
    songBpm.store (juce::jmax (1.0, bpm), std::memory_order_relaxed);
    songBeatsPerBar.store (juce::jmax (1.0, beatsPerBar), std::memory_order_relaxed);
}

juce::var ArpPlugin::getArpVar() const
{
    auto* o = new juce::DynamicObject();
    // The var takes a reference to the object at once and so owns it from here on.
    juce::var result (o);

    auto style = juce::String (arppat::styleName (pattern.get()));
    int division = 4, modifier = 0;
    // The label and modifier describe the nearest legal rate, while rate_beats stays exact: 0.3 is
    // reported as 0.3 beats with the rate "1/8T", whose 0.333 is closer than the 0.25 of 1/16.
    arppat::divisionForBeats (rateBeats.get(), division, modifier);

    o->setProperty ("style", style);
    o->setProperty ("pattern", style);
    o->setProperty ("rate_beats", rateBeats.get());
    o->setProperty ("rate", arppat::rateLabel (rateBeats.get()));
    o->setProperty ("rate_modifier", juce::String (arppat::modifierName (modifier)));
    o->setProperty ("octaves", octaves.get());
    o->setProperty ("gate", gate.get());
    o->setProperty ("swing", swing.get());
    o->setProperty ("repeats", repeats.get());
    o->setProperty ("chance", chance.get());
    o->setProperty ("vel_decay", velDecay.get());
    o->setProperty ("shift", shift.get());
    o->setProperty ("scale", juce::String (arppat::scaleName (scale.get())));
    o->setProperty ("key", juce::String (arppat::keyName (key.get())));
    o->setProperty ("hold", hold.get());
    o->setProperty ("retrigger", juce::String (arppat::retrigName (retrig.get())));
    o->setProperty ("bypassed", bypassed.get());

    auto& tempo = edit.tempoSequence;
    auto position = edit.getTransport().getPosition();
    auto bars = tempo.toBarsAndBeats (position);
    o->setProperty ("bar_beats", (double) juce::jmax (1, bars.numerator));
    // Subtracting the beats already passed within the bar gives the beat on which it starts:
    // position 9.5 in steady 4/4 is 1.5 beats into its bar, so the origin is 8.
    o->setProperty ("bar_origin_beats", tempo.toBeats (position).inBeats() - bars.beats.inBeats());

    return result;
}

} // namespace tracktion::engine
