#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
struct ChainStructureDiff;
}

// The co-edit strings that tell the brain what changed on a channel's device chain without
// passing through the chain view: an undo or redo that rebuilt the chain, or the fader moved
// through its engine parameter. Every string ends with the channel's stem query
// ("&stem=" + the escaped channel id), except the two that name the channel first.
namespace dawsession
{
    /** The channel's fader level, two decimals: "/api/set_return_level?return=<n>&gain_db=" for
        a "return:" id, else "/api/set_stem?stem=<id>&gain_db=". */
    juce::String chainLevelCoedit (const juce::String& id, double gainDb);

    /** One numeric parameter of a chain device, four decimals: a track's or bus's width device
        as the stem's width with its switch (widthOn), any pair of the clamp table as
        "/api/device_param?stem=<id>&device_type=…"; empty (nothing to report) for anything else. */
    juce::String chainParamCoedit (const juce::String& id, const juce::String& type, int occurrence,
                                   const juce::String& key, double value, bool widthOn);

    /** The structural changes of a chain, in this order: devices added (a master limiter
        without a loudness target as the safety limiter), removed, switched, the settings of
        new and changed devices with a cleared key of a duck or auto filter, and the new order.
        stemWidth is the width the channel's width device holds. */
    juce::StringArray chainStructureCoedits (const juce::String& id, const tracktion::engine::ChainStructureDiff& diff,
                                             float stemWidth);
}
