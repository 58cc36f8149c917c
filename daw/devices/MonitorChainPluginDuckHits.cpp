// Held duck hits: the brain captures the hit times of a key track for the track ducks
// keyed by it; the plug-in holds them beside its chain and plays them, never stores them.

#include "MonitorChainPlugin.h"

namespace tracktion::engine
{

bool MonitorChainPlugin::isTrackDuck (const juce::var& entry)
{
    if (entry.getProperty ("type", {}).toString() != "duck")
        return false;

    const auto trigger = entry.getProperty ("trigger", {});
    // The trigger may be stored as the text "track" or as the number 1; an entry without a trigger
    // is not a track duck.
    return trigger.isString() ? trigger.toString() == "track" : (! trigger.isVoid() && (int) trigger == 1);
}

// Returns the key of the first enabled track duck that names one; later ducks with other keys are
// not considered.
juce::String MonitorChainPlugin::trackDuckTrigger() const
{
    for (const auto& entry : chainEntries())
        if (isTrackDuck (entry) && (bool) entry.getProperty ("enabled", true))
            if (const auto key = entry.getProperty ("key_stem_id", {}).toString(); key.isNotEmpty())
                return key;

    return {};
}

// Hits are held only with both an array and a key; other input clears what was held.
void MonitorChainPlugin::setDuckHits (const juce::String& key, const juce::var& hitsS, const juce::var& hitsQ)
{
    if (hitsS.isArray() && key.isNotEmpty())
    {
        duckHitsHeld = true;
        duckHitsStem = key;
        duckHitsS = hitsS.clone();
        duckHitsQ = hitsQ.clone();
    }
    else
    {
        duckHitsHeld = false;
        duckHitsStem.clear();
        duckHitsS = duckHitsQ = juce::var();
    }

    // A playing chain is applied again so that it picks up the change; before preparation the hits
    // are just held.
    if (prepared.load() && chainVar.getDynamicObject() != nullptr)
        monitor.applyMonitorChain (chainToPlay(), false);
}

void MonitorChainPlugin::dropDuckHits()
{
    if (! duckHitsHeld)
        return;

    // The void hits and empty key lead setDuckHits into its clearing branch. The test above spares
    // a needless re-apply when nothing is held.
    setDuckHits ({}, {}, {});
}

// Takes the hits of the first track duck that carries a "hits_s" array, enabled or not, and does
// not apply the chain itself.
void MonitorChainPlugin::takeDuckHitsFrom (const juce::var& chain)
{
    const auto* entries = chain.getProperty ("entries", {}).getArray();

    if (entries == nullptr)
        return;

    bool anyTrackDuck = false;

    for (const auto& entry : *entries)
    {
        if (entry.getDynamicObject() == nullptr || ! isTrackDuck (entry))
            continue;

        anyTrackDuck = true;

        if (const auto hits = entry.getProperty ("hits_s", {}); hits.isArray())
        {
            const auto key = entry.getProperty ("key_stem_id", {}).toString();
            duckHitsStem = key;
            duckHitsS = hits.clone();
            duckHitsQ = entry.getProperty ("hits_q", {}).clone();
            duckHitsHeld = key.isNotEmpty();
            return;
        }
    }

    // Track ducks without hits drop the held ones, whereas a chain with no track duck leaves them
    // untouched.
    if (anyTrackDuck)
    {
        duckHitsHeld = false;
        duckHitsStem.clear();
        duckHitsS = duckHitsQ = juce::var();
    }
}

} // namespace tracktion::engine
