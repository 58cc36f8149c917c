/*
 * Manages the stems that key the duck and auto_filter devices, and the hits captured for a duck. A
 * key change is made in a clone of the chain, set with setChain and then committed for undo. Hits
 * can travel inside a chain's entries, but are also held beside it in members, where duckHitsHeld
 * tells whether they count. Changing the duck's key drops held hits that belong to another stem.
 */
#include "DeviceChainPlugin.h"

namespace tracktion::engine
{
    namespace
    {
        bool isKeyedType (const juce::String& type)
        {
            return type == "duck" || type == "auto_filter";
        }

        juce::String keyOf (const juce::var& entry)
        {
            return entry.getProperty ("key_stem_id", {}).toString();
        }
    }

    // Changes the caller's chain despite the const reference, because copies of a var share the
    // same object; pass a clone if the original must keep its hits.
    void DeviceChainPlugin::stripDuckHits (const juce::var& chain)
    {
        if (auto* entries = chain.getProperty ("entries", {}).getArray())
            for (auto& entry : *entries)
                if (auto* object = entry.getDynamicObject(); object != nullptr && object->hasProperty ("hits_s"))
                {
                    object->removeProperty ("hits_s");
                    object->removeProperty ("hits_q");
                }
    }

    bool DeviceChainPlugin::isTrackDuck (const juce::var& entry)
    {
        if (entry.getProperty ("type", {}).toString() != "duck")
            return false;

        const auto trigger = entry.getProperty ("trigger", {});
        // The trigger may be text or a number: "track" and 1 both match, while a missing trigger
        // and the text "1" do not.
        return trigger.isString() ? trigger.toString() == "track" : (! trigger.isVoid() && (int) trigger == 1);
    }

    // Gives the key of the first track duck that is switched on and has one; a missing "enabled"
    // counts as on.
    juce::String DeviceChainPlugin::trackDuckTrigger() const
    {
        for (auto& entry : chainEntries())
            if (entry.getDynamicObject() != nullptr && isTrackDuck (entry) && (bool) entry.getProperty ("enabled", true)
                && keyOf (entry).isNotEmpty())
                return keyOf (entry);

        return {};
    }

    // Switched-off devices count too, since only the type is compared.
    bool DeviceChainPlugin::hasDevice (const juce::String& type) const
    {
        for (auto& entry : chainEntries())
            if (entry.getProperty ("type", {}).toString() == type)
                return true;

        return false;
    }

    // Finds a keyed device of another type that listens to a different stem. For type "duck" and
    // stem "a", an auto_filter keyed to "b" returns "b" and sets otherType to "auto_filter". With
    // no conflict the result is empty and otherType keeps its old value.
    juce::String DeviceChainPlugin::triggerConflict (const juce::String& type, const juce::String& stem, juce::String& otherType) const
    {
        if (stem.isEmpty())
            return {};

        for (auto& entry : chainEntries())
        {
            const auto entryType = entry.getProperty ("type", {}).toString();
            const auto key = keyOf (entry);

            // Entries of the same type are passed over, as setKeyStemId gives them all the new key
            // together.
            if (isKeyedType (entryType) && entryType != type && key.isNotEmpty() && key != stem)
            {
                otherType = entryType;
                return key;
            }
        }

        return {};
    }

    bool DeviceChainPlugin::setDuckKeyStemId (const juce::String& stem)
    {
        return setKeyStemId ("duck", stem);
    }

    // Writes the key to every entry of the type. It returns false, with the chain and held hits
    // untouched, when there is no chain or no entry matches.
    bool DeviceChainPlugin::setKeyStemId (const juce::String& type, const juce::String& stem)
    {
        if (chainVar.getDynamicObject() == nullptr)
            return false;

        auto copy = chainVar.clone();
        bool matched = false;

        if (auto* entries = copy.getProperty ("entries", {}).getArray())
            for (auto& entry : *entries)
                if (auto* object = entry.getDynamicObject(); object != nullptr && object->getProperty ("type").toString() == type)
                {
                    object->setProperty ("key_stem_id", stem);

                    // Choosing a stem also sets the trigger to the number isTrackDuck accepts;
                    // clearing the key leaves the trigger as it was.
                    if (type == "duck" && stem.isNotEmpty())
                        object->setProperty ("trigger", 1);

                    matched = true;
                }

        if (! matched)
            return false;

        // Hits captured from the old key no longer belong to this duck.
        if (type == "duck" && stem != duckHitsStem)
        {
            duckHitsHeld = false;
            duckHitsStem = {};
            duckHitsS = duckHitsQ = juce::var();
        }

        syncChainProperty();
        setChain (copy);
        commitChainUndoable();
        return true;
    }

    // Replaces the held hits, or clears them unless hitsS is an array and the stem is named. The
    // arrays are cloned, so later changes by the caller do not reach the held ones.
    void DeviceChainPlugin::setDuckHits (const juce::String& stem, const juce::var& hitsS, const juce::var& hitsQ)
    {
        if (hitsS.isArray() && stem.isNotEmpty())
        {
            duckHitsStem = stem;
            duckHitsS = hitsS.clone();
            duckHitsQ = hitsQ.clone();
            duckHitsHeld = true;
        }
        else
        {
            duckHitsHeld = false;
            duckHitsStem = {};
            duckHitsS = duckHitsQ = juce::var();
        }

        // An unprepared plugin only holds the hits; initialise applies chainToPlay() itself when
        // it runs.
        if (isPrepared() && chainVar.getDynamicObject() != nullptr)
            monitor.applyDeviceChain (chainToPlay(), false);
    }

    void DeviceChainPlugin::dropDuckHits()
    {
        // With nothing held, returning here avoids applying the whole chain again.
        if (! duckHitsHeld)
            return;

        setDuckHits ({}, {}, {});
    }

    // Takes the hits from the first track duck that carries them. A chain without a track duck
    // leaves the held hits alone, while one whose track ducks have no hits clears them. Only the
    // members change: unlike setDuckHits, nothing is sent to the monitor.
    void DeviceChainPlugin::takeDuckHitsFrom (const juce::var& chain)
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
                // Hits without a key are copied but not marked as held, since no stem owns them.
                duckHitsHeld = key.isNotEmpty();
                return;
            }
        }

        if (anyTrackDuck)
        {
            duckHitsHeld = false;
            duckHitsStem.clear();
            duckHitsS = duckHitsQ = juce::var();
        }
    }
}
