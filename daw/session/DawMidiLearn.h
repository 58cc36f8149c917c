#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Edit;
class AutomatableParameter;
}

/** The edit's MIDI controller mappings as the commands change them: mapping a controller
    to a parameter and taking a parameter's mapping away. Both go through the edit's undo
    manager, so they join the caller's open step. Message thread. */
namespace dawsession
{
    /** Maps the controller (65536 + CC number for a control change) on the channel to the
        parameter in the edit's "CONTROLLERMAPPINGS": rows of the same parameter, and rows
        of the same controller on the same channel, go first, so a parameter keeps one
        mapping and a controller on a channel drives one parameter. The engine's mappings
        are read again at once. */
    void mapMidiControllerId (tracktion::engine::Edit&, tracktion::engine::AutomatableParameter&,
                              int controllerId, int channel);

    /** Removes the parameter's mapping and, when there was one, writes the mappings back
        into the edit; answers whether one was removed. */
    bool unmapMidiController (tracktion::engine::Edit&, tracktion::engine::AutomatableParameter&);

    /** The edit's saved controller mapping rows name their parameters by their current full
        names (which hold the track's name), through the undo manager. */
    void midiMappingRowsFollowNames (tracktion::engine::Edit&, juce::UndoManager*);
}
