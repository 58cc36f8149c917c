#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

namespace dawcore
{
    class Session;

    /** A knob of a track's sampler or arpeggiator turned in the device dock: while it is
        dragged the instrument follows outside the undo history, and once it is let go the
        command that sets it runs as one step; and the commands of the dock's rack gestures.
        Message thread. */
    namespace dockknobs
    {
        enum class Instrument { sampler, arp };

        /** What the knobs being dragged held before their drag, by track, instrument and knob
            (`Session::dockKnobDrags`): the value a let-go knob's command is undone back to. */
        struct KnobDrags
        {
            std::map<juce::String, juce::var> before;
        };

        /** A command to run: its key and arguments. */
        struct Command
        {
            juce::String key;
            juce::var args;
        };

        /** The knob `param` of the instrument on the track `trackId` turned to `value`.
            Dragged (`commit` false): the instrument takes the value outside the undo history
            (what it held before the drag is kept) and the answer is a command with no key.
            Let go: the instrument is given back what it held before the drag, outside the
            history, and the answer is the command that sets the value (sampler.set,
            track.set_arp), so that its undo step goes back to where the drag began. None when
            the track has no such instrument, or there is no such track. */
        std::optional<Command> turn (Session&, const juce::String& trackId, Instrument, const juce::String& param,
                                     const juce::var& value, bool commit);

        /** A rack surface's command at the slot `slot` of the channel `channel`: its arguments
            with the rack of that slot named, unless they name one (a copy: the caller's stay as
            they are). None for a key the catalogue does not hold. */
        std::optional<Command> rackSurfaceCommand (Session&, const juce::String& channel, int slot, const juce::String& key,
                                                   const juce::var& args);

        /** A rack preset dropped on the channel's strip: rack.preset_load of that name, or, for
            no name, rack.create of an empty rack. */
        Command rackDrop (const juce::String& channel, const juce::String& presetName);
    }
}
