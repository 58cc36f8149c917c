#pragma once

#include <juce_core/juce_core.h>

class DawComponent;
class DeviceChainView;

/** What the session window does when built-in devices change channel and when the chain
    view's selection is grouped (daw/devices/DawComponentDeviceMoves.cpp). Message thread. */
namespace dawsession
{
    /** Deep copies of the entries of the type in the chain the view's host holds as set, in
        chain order: every one of the type for a negative occurrence, else only that one. */
    juce::Array<juce::var> captureDeviceEntries (const DeviceChainView& view, const juce::String& type, int occurrence);

    /** Moves (or copies) the built-in devices of the type, one occurrence or all of it (-1),
        from channel `from` (empty: the focused one) to channel `to` through the window's
        dock, with their lanes, modulators and controller mappings, as one undo step.
        Answers the refusal, empty on success (and when `from` is `to`); `ridesOut` gets the
        rides re-created, `movedOut` the devices moved (each may be null). */
    juce::String moveDeviceToTrack (DawComponent& window, const juce::String& type, int occurrence, juce::String from,
                                    const juce::String& to, bool copy, int* ridesOut = nullptr, int* movedOut = nullptr);

    /** Runs rack.group on the selection of the view (the window's dock when null) and answers
        its reply, a failed reply's error in the status line; with nothing selected, says how
        to select and answers {"ok": false, "error": "select the devices to group"}. */
    juce::var groupSelectedDevices (DawComponent& window, DeviceChainView* view = nullptr);
}
