#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
struct ChainStructureDiff;
}

// The co-edit strings that tell the brain what changed on a channel's device chain, whether
// the change came from a command, a gesture, or an undo or redo that rebuilt the chain.
namespace dawsession
{
    /** The channel's fader level: "/api/set_return_level" for a "return:" id, else "/api/set_stem"
        with "gain_db". */
    juce::String chainLevelCoedit (const juce::String& id, double gainDb);

    /** One numeric parameter of a chain device: the fader ("gain" "gain_db") as the level, the
        width device's "width" as the stem's width, anything else as "/api/device_param". */
    juce::String chainParamCoedit (const juce::String& id, const juce::String& type, int occurrence,
                                   const juce::String& key, double value);

    /** The structural changes of a chain, in this order: devices added, removed (a ducking or
        auto-filter device whose type no longer appears also clears its key), switched on or
        off (the width device as the stem's width and its switch), keys of ducking and auto-filter
        devices whose settings changed, and a pure reorder or re-placement as "/api/device_order".
        chainNow is the chain after the change. */
    juce::StringArray chainStructureCoedits (const juce::String& id, const tracktion::engine::ChainStructureDiff& diff,
                                             const juce::var& chainNow);
}
