#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Edit;
class Engine;
class ArpPlugin;
class Plugin;
class MidiOutputDevice;
}

/** The session's side of the arpeggiators: applying a parameter object, handing them the
    song tempo, and finding the MIDI outputs tracks name. Message thread. */
namespace dawsession
{
    /** Checks the whole object first (nothing is applied when it is refused, and the answer
        is empty); otherwise applies every key but "track", "on" and "same_gesture" in the
        object's order and answers the names that were not applied. */
    juce::StringArray applyArpParams (tracktion::engine::ArpPlugin&, const juce::var& params);

    /** Gives every arpeggiator of the edit the tempo at the transport position (at least
        1 bpm) and the bar length of the time signature there (at least 1 beat). The session
        timer calls it. */
    void handTempoToArps (tracktion::engine::Edit&);

    /** The same, for the arpeggiators among the edit's plug-ins as Edit::getAllPlugins gave
        them (the session timer walks the edit once for its arpeggiators and samplers). */
    void handTempoToArps (tracktion::engine::Edit&, const juce::ReferenceCountedArray<tracktion::engine::Plugin>& editPlugins);

    /** The first MIDI output whose name or device identifier equals the trimmed name,
        ignoring case; null when none does. */
    tracktion::engine::MidiOutputDevice* midiOutputNamed (tracktion::engine::Engine&, const juce::String& name);
}
