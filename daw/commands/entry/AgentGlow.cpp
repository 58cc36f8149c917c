/*
 * Works out from a command's name and arguments what should light up, without looking at the
 * window or the edit. The name is split at its first dot: the area before it picks the branch, and
 * the verb after it matters for the transport group alone. An unlisted area falls back to the
 * track's row. A separate comparison of clip ids from before and after a command finds the clips
 * it made.
 */
#include "daw/commands/entry/AgentGlow.h"

namespace agent_glow_detail
{
    bool isOneOf (const juce::String& text, std::initializer_list<const char*> list)
    {
        for (auto* item : list)
            if (text == item)
                return true;

        return false;
    }
}

namespace agentglow
{
juce::StringArray keysForCommand (const juce::String& key, const juce::var& args)
{
    using agent_glow_detail::isOneOf;

    auto track = args.getProperty ("track", {}).toString();

    if (track.isEmpty())
        track = args.getProperty ("stem", {}).toString();

    const auto area = key.upToFirstOccurrenceOf (".", false, false);
    const auto verb = key.fromFirstOccurrenceOf (".", false, false);
    juce::StringArray keys;

    const auto addTrack = [&keys, &track]
    {
        if (track.isNotEmpty())
            keys.add ("track:" + track);
    };

    if (isOneOf (area, { "clip", "midi", "take", "comp" }))
    {
        addTrack();
    }
    else if (isOneOf (area, { "transport", "record", "metronome", "launcher" }))
    {
        // Area "record" is tested along with the verb, so whatever its verb it lights the record
        // button, and further down its track too.
        if (verb == "record" || area == "record")
            keys.add ("transport:record");
        else if (verb == "stop")
            keys.add ("transport:stop");
        else if (verb == "play" || verb == "seek")
            keys.add ("transport:play");
        else
            keys.add ("transport:readout");

        if (area == "record")
            addTrack();
    }
    else if (isOneOf (area, { "tempo", "marker", "key", "section", "arrangement", "scene", "chords" }))
    {
        keys.add ("transport:readout");
    }
    else if (isOneOf (area, { "automation", "modifier" }))
    {
        addTrack();
        auto lane = args.getProperty ("target", {}).toString();

        if (lane.isEmpty())
            lane = args.getProperty ("param", {}).toString();

        // With no lane named, the track's fader is taken as the target; another lane, say "pan",
        // lights the row alone.
        if ((lane.isEmpty() || lane == "volume" || lane == "gain.gain_db") && track.isNotEmpty())
            keys.add ("fader:" + track);
    }
    else if (isOneOf (area, { "group", "route", "bus", "vca", "send", "return", "duck" }))
    {
        addTrack();
        const auto bus = args.getProperty ("bus", {}).toString();

        // "master" and "new" are not ids of a bus row, so they give no key.
        if (bus.isNotEmpty() && bus != "master" && bus != "new")
            keys.add ("track:bus:" + bus);
    }
    else
    {
        addTrack();
    }

    return keys;
}

juce::StringArray clipsMade (const juce::StringArray& before, const juce::StringArray& after)
{
    juce::StringArray made;

    for (const auto& id : after)
        if (! before.contains (id))
            made.add (id);

    return made;
}
}
