#pragma once

#include "daw/core/BarBeat.h"

#include <juce_core/juce_core.h>

#include <utility>

class DawComponent;
class DeviceChainView;

namespace tracktion::engine { class Edit; }

namespace dawsession
{
    /** Fills the chain view's callbacks from the session window, always in the same order:
        plug-in power, the user edit of a gesture, the selection, plug-in and instrument
        adds, grouping, MIDI learn, parameter touches, the transport, the faces' view
        switches (each seeded with the window's value first, so a new view shows the faces
        as the user left them), the tempo and the grid, modulators, the removal follow-up,
        the bound track, the assistant's undo, the status line, the refusal of device
        changes, colours, side-chain keys and the assistant's brief. Called for the dock's
        view and for every view of the zoom panel.

        The view's track: plug-in power, plug-in add, the audio-track test and the
        instrument find none on a zoom view bound to a channel of its own, else take the
        focused channel; MIDI learn, modulators, the removal follow-up and the bound track
        take the zoom view's own channel, else the focused one, else "master" (MIDI learn
        never falls back to the master). Power, plug-in add, instrument and grouping run on
        a later turn of the message loop, and not at all when the window or the view is gone
        by then. */
    void wireDeviceViewCallbacks (DawComponent& window, DeviceChainView& view);

    /** The channel a chain view's MIDI learn, modulators, removal follow-up and bound track
        act on: a zoom view's own channel when it is bound to one, else the focused channel,
        else "master". */
    juce::String deviceViewChannel (const DawComponent& window, const DeviceChainView* view);

    /** The bar and beat of a time from the edit's grid origin: the session's
        (dawcore::barbeat::of, daw/core/BarBeat.h). */
    inline std::pair<int, double> barBeatOf (const tracktion::engine::Edit* edit, double seconds)
    {
        return dawcore::barbeat::of (edit, seconds);
    }
    /** barBeatOf with the origin given (dawcore::barbeat::from). */
    inline std::pair<int, double> barBeatFrom (const tracktion::engine::Edit& edit, double seconds, double originSeconds)
    {
        return dawcore::barbeat::from (edit, seconds, originSeconds);
    }
}
