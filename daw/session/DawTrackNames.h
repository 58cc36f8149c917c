#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Edit;
}

namespace dawsession
{
    /** A track name that fits the 64 characters a track's name holds: trimmed, cut to leave
        room for the suffix (at least one character of the name stays), trimmed again, then
        the suffix, which is never shortened. */
    juce::String fitTrackName (const juce::String& name, const juce::String& suffix);

    /** A name no regular lane may carry: it contains ":" (the routing lanes' prefixes,
        "sink:null") or is "master" in any letter case. */
    bool isReservedTrackName (const juce::String& name);
    /** A name a new lane gets when nothing names it: "Audio", "MIDI", or either with a
        number ("Audio 3"). */
    bool isDefaultLaneName (const juce::String& name);

    /** A fitted name no audio track of the edit carries (bus, return and sink lanes
        included), numbered " 2", " 3" … on a clash. ":" becomes "-", and a base that is
        still reserved starts its numbering at 2, so the name is never a reserved one. */
    juce::String uniqueTrackName (tracktion::engine::Edit&, const juce::String& base);
}
