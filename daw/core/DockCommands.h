#pragma once

#include "daw/core/DockKnobs.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace tracktion::engine { class ExternalPlugin; }

namespace dawcore
{
    class Session;

    /** The commands of the device dock's gestures on the channel it shows (the focused one):
        a hosted plug-in's slot removed, its program and side-chain chosen, the chain wrapped
        in a rack or a rack ungrouped, a plug-in trusted or quarantined, the arpeggiator added,
        and a drum pad's or the instrument's sample loaded, a pad removed and a note auditioned.
        Each answers the command to run (its key and arguments), or none where the gesture
        runs nothing; what the dock shows afterwards is the window's. Message thread. */
    namespace dockcommands
    {
        using Command = dockknobs::Command;

        /** plugin.remove of the channel's slot, named when `name` is given; none with no channel. */
        std::optional<Command> removePlugin (const juce::String& channel, int slot, const juce::String& name);
        /** plugin.set_program of the channel's slot; none with no channel. */
        std::optional<Command> setProgram (const juce::String& channel, int slot, int program);
        /** plugin.set_sidechain of the channel's slot, an empty source taking the key off
            ("none"); none with no channel. */
        std::optional<Command> setSidechain (const juce::String& channel, int slot, const juce::String& source);
        /** rack.wrap of the channel's chain, in parallel or in series; none with no channel. */
        std::optional<Command> wrapInRack (const juce::String& channel, bool parallel);
        /** rack.ungroup of the rack at the channel's slot (an empty name where the slot holds none). */
        Command ungroupRack (Session&, const juce::String& channel, int slot);
        /** plugin.quarantine or plugin.trust of the plug-in of that name. */
        Command trustPlugin (const juce::String& name, bool quarantine);
        /** track.set_arp switched on for a MIDI device of type "arp"; none for any other type
            (the arpeggiator is the one the dock adds). */
        std::optional<Command> addMidiDevice (const juce::String& channel, const juce::String& type);

        /** A sample file dropped on the drum pad of a note of the track: the pad's sound
            replaced (sampler.replace_sound), or a new pad on a free note (sampler.add_sound).
            None without an edit or such a track. */
        std::optional<Command> padSample (Session&, const juce::String& trackId, int note, const juce::String& path);
        /** sampler.remove_sound of the pad of that note; none without an edit or such a track. */
        std::optional<Command> removePad (Session&, const juce::String& trackId, int note);
        /** note.audition of the note on the track; none without an edit or such a track. */
        std::optional<Command> auditionNote (Session&, const juce::String& trackId, int note);
        /** instrument.load_sample of the file onto the track's instrument; none without an
            edit or such a track. */
        std::optional<Command> loadInstrumentSample (Session&, const juce::String& trackId, const juce::String& path);

        /** The hosted plug-in at `position` of the chain `chain` of the rack at the channel's
            slot (the rack's chains as the dock derives them), whose window a rack surface
            opens; null where the slot holds no rack or that place no hosted plug-in. */
        tracktion::engine::ExternalPlugin* rackChainPlugin (Session&, const juce::String& channel, int slot, int chain,
                                                            int position);

        /** The status line a failed reply leaves: its error, else `fallback`; empty for a
            reply that went. */
        juce::String failureLine (const juce::var& reply, const juce::String& fallback);
    }
}
