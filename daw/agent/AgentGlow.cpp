// What the assistant touched and how long it glows: the glow keys of a command, the
// clips it made, the device entries of a chain that changed, the registry of touches and
// the two painters.
#include "daw/agent/AgentGlow.h"

#include "daw/agent/panel/FeedClock.h"
#include "engine/io/JsonWriter.h"

#include <unordered_set>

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
// The part before the first dot picks the rule and the rest is the verb: "clip.move" on track
// "bass" gives "track:bass". A command that names no track can give an empty list.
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
        // The record area is tested first, so "record.stop" lights the record button and not the
        // stop button.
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

        // A missing lane counts as volume. With track "bass", "volume" gives both "track:bass" and
        // "fader:bass", while "pan" gives the track key alone.
        if ((lane.isEmpty() || lane == "volume" || lane == "gain.gain_db") && track.isNotEmpty())
            keys.add ("fader:" + track);
    }
    else if (isOneOf (area, { "group", "route", "bus", "vca", "send", "return", "duck" }))
    {
        addTrack();
        const auto bus = args.getProperty ("bus", {}).toString();

        // "master" and "new" get no bus key.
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
    // A hash set keeps the cost linear in the number of clips.
    std::unordered_set<juce::String> known;

    for (const auto& id : before)
        known.insert (id);

    juce::StringArray made;

    for (const auto& id : after)
        if (known.count (id) == 0)
            made.add (id);

    return made;
}

juce::StringArray changedDeviceKeys (const juce::var& before, const juce::var& after)
{
    juce::StringArray changed;
    auto* entries = after.getArray();

    if (entries == nullptr)
        return changed;

    std::map<juce::String, int> counters;

    // Each call advances the type's counter, so it must run exactly once per entry, in chain
    // order: eq, comp, eq become eq#0, comp#0, eq#1.
    const auto positional = [&counters] (const juce::var& entry)
    {
        const auto type = entry.getProperty ("type", {}).toString();
        return type + "#" + juce::String (counters[type]++);
    };

    // The "uid:" prefix keeps a uid from being mistaken for a place.
    const auto identity = [] (const juce::var& entry, const juce::String& place)
    {
        const auto uid = entry.getProperty ("uid", {});
        return uid.isString() && uid.toString().isNotEmpty() ? "uid:" + uid.toString() : place;
    };

    std::map<juce::String, juce::String> stored;

    // The place is worked out even for entries that have a uid, as the numbering of those after
    // them depends on it.
    if (auto* old = before.getArray())
        for (const auto& entry : *old)
            stored[identity (entry, positional (entry))] = tracktion::engine::json::toString (entry, true, 15);

    // The numbering starts again for the new chain; otherwise its first eq would not be eq#0.
    counters.clear();

    for (const auto& entry : *entries)
    {
        const auto place = positional (entry);
        // Entries with uids that only swap places are found with equal text and do not count as
        // changed. Without uids they are compared place by place. A removed entry yields no key.
        const auto found = stored.find (identity (entry, place));

        if (found == stored.end() || found->second != tracktion::engine::json::toString (entry, true, 15))
            changed.add (place);
    }

    return changed;
}

Registry& Registry::global()
{
    static Registry registry;
    return registry;
}

juce::int32 Registry::elapsed (juce::uint32 at)
{
    // The difference survives a wrap of the 32-bit clock: from 4294967290 to 10 it is 16.
    return (juce::int32) (feedclock::now() - at);
}

void Registry::touch (const juce::String& key, const juce::Component* scope)
{
    // A second touch restarts the glow at full brightness and hands the key to the latest window.
    // Both maps are written together, so they hold the same keys.
    touched[key] = feedclock::now();
    scopes[key] = scope;
}

bool Registry::inScope (const juce::String& key) const
{
    if (currentScope == nullptr)
        return true;

    const auto found = scopes.find (key);
    // A key touched for no particular window shows in whichever one is current.
    return found == scopes.end() || found->second == nullptr || found->second == currentScope;
}

float Registry::level (const juce::String& key) const
{
    const auto found = touched.find (key);

    if (found == touched.end() || ! inScope (key))
        return 0.0f;

    const auto e = elapsed (found->second);

    if (e <= fullMs)
        return 1.0f;

    // 1150 is goneMs less fullMs written out, so it must change with them. At 825 ms the level is
    // 1 - 575 / 1150 = 0.5.
    if (e < goneMs)
        return 1.0f - (float) (e - fullMs) / 1150.0f;

    return 0.0f;
}

// The pointers are only compared, so a new window at the address of a closed one would inherit its
// glows if its keys were not dropped.
void Registry::forgetScope (const juce::Component* scope)
{
    for (auto it = scopes.begin(); it != scopes.end();)
    {
        if (it->second == scope)
        {
            // The touched entry goes first, because the key is read from the scopes entry that the
            // next line destroys.
            touched.erase (it->first);
            it = scopes.erase (it);
        }
        else
        {
            ++it;
        }
    }

    if (currentScope == scope)
        currentScope = nullptr;
}

// Keys this old already have level 0, so removing them changes nothing on screen and only keeps
// the maps small.
void Registry::prune()
{
    for (auto it = touched.begin(); it != touched.end();)
    {
        if (elapsed (it->second) >= goneMs)
        {
            scopes.erase (it->first);
            it = touched.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

bool Registry::anyActiveWithPrefix (const juce::String& prefix) const
{
    // The map is sorted, so keys sharing a prefix lie side by side and the walk ends at the first
    // without it. "track:" also matches "track:bus:" keys.
    for (auto it = touched.lower_bound (prefix); it != touched.end() && it->first.startsWith (prefix); ++it)
        if (elapsed (it->second) < goneMs && inScope (it->first))
            return true;

    return false;
}

void touch (const juce::String& key, const juce::Component* scope)
{
    Registry::global().touch (key, scope);
}

bool anyActiveWithPrefix (const juce::String& prefix)
{
    return Registry::global().anyActiveWithPrefix (prefix);
}

namespace agent_glow_detail
{
    // A negative amount shrinks the area. The size stops at zero, so a width of 4 shrunk by 3
    // gives 0 and not -2.
    juce::Rectangle<float> grown (juce::Rectangle<float> area, float by)
    {
        return { area.getX() - by, area.getY() - by, juce::jmax (0.0f, area.getWidth() + 2 * by),
                 juce::jmax (0.0f, area.getHeight() + 2 * by) };
    }
}

void drawGlow (juce::Graphics& g, juce::Rectangle<float> area, float level, float cornerRadius)
{
    if (level <= 0)
        return;

    // Strokes are centred on their outline: the faint one covers 0 to 6 pixels outside the edge,
    // the strong one from 0.5 inside to 1.5 outside.
    g.setColour (colour.withAlpha (level * 0.18f));
    g.drawRoundedRectangle (agent_glow_detail::grown (area, 3.0f), cornerRadius + 3.0f, 6.0f);
    g.setColour (colour.withAlpha (level * 0.55f));
    g.drawRoundedRectangle (agent_glow_detail::grown (area, 0.5f), cornerRadius, 2.0f);
}

void drawGlowInside (juce::Graphics& g, juce::Rectangle<float> area, float level, float cornerRadius)
{
    if (level <= 0)
        return;

    // Here the outlines move inwards by half their stroke width, so neither stroke crosses the
    // edge.
    g.setColour (colour.withAlpha (level * 0.18f));
    g.drawRoundedRectangle (agent_glow_detail::grown (area, -3.0f), juce::jmax (0.5f, cornerRadius - 3.0f), 6.0f);
    g.setColour (colour.withAlpha (level * 0.55f));
    g.drawRoundedRectangle (agent_glow_detail::grown (area, -1.0f), cornerRadius, 2.0f);
}
}
