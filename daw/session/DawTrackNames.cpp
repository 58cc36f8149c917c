#include "DawTrackNames.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/NameLimits.h"

#include <set>

juce::String dawsession::fitTrackName (const juce::String& name, const juce::String& suffix)
{
    const int room = juce::jmax (1, tracktion::engine::names::maxTrackNameLength - suffix.length());
    return tracktion::engine::names::limitName (name.trim(), room).trim() + suffix;
}

bool dawsession::isReservedTrackName (const juce::String& name)
{
    return name.containsChar (':') || name.equalsIgnoreCase ("master");
}

juce::String dawsession::uniqueTrackName (tracktion::engine::Edit& edit, const juce::String& base)
{
    std::set<juce::String> taken;

    for (auto* track : tracktion::engine::getAudioTracks (edit))
        taken.insert (track->getName());

    const auto cleaned = base.replaceCharacter (':', '-');
    const auto plain = fitTrackName (cleaned, {});

    if (! isReservedTrackName (plain) && taken.count (plain) == 0)
        return plain;

    for (int n = 2;; ++n)
    {
        auto candidate = fitTrackName (cleaned, " " + juce::String (n));

        if (taken.count (candidate) == 0)
            return candidate;
    }
}

bool dawsession::isDefaultLaneName (const juce::String& name)
{
    if (name == "Audio" || name == "MIDI")
        return true;

    if (! name.startsWith ("Audio ") && ! name.startsWith ("MIDI "))
        return false;

    const auto digits = name.fromFirstOccurrenceOf (" ", false, false);
    return digits.isNotEmpty() && digits.containsOnly ("0123456789");
}
