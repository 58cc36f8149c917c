/*
 * Writes the stereo width into the device chain and tracks manual overrides of the fader's
 * automation lane. The width setters are layered: the one returning a StemWidthChange clamps and
 * calls the next, which also hands the value on as a parameter change and in turn calls the one
 * that only edits the chain. That edit is made on a clone of chainVar and goes back through
 * setChain, so the current chain is not altered in place.
 */
#include "daw/devices/DeviceChainPlugin.h"

#include <algorithm>
#include <cmath>

namespace tracktion::engine
{

namespace chain_channel_detail
{
    constexpr const char* faderTarget = "gain.gain_db";
    constexpr float maxWidth = 2.0f;
}

//==============================================================================
juce::String DeviceChainPlugin::setStemWidthValue (float width, bool* enabledChanged)
{
    juce::String unused;
    // Read before the edit, so the returned string tells what drove the width when the call came
    // in.
    const auto driver = drivenBy ("width", 0, "width", unused);

    if (enabledChanged != nullptr)
        *enabledChanged = false;

    auto chain = chainVar.isObject() ? chainVar.clone() : juce::var (new juce::DynamicObject());

    if (! chain.getProperty ("entries", {}).isArray())
        chain.getDynamicObject()->setProperty ("entries", juce::Array<juce::var>());

    // The var returned here is a temporary, but it shares its array with the one stored in chain,
    // so the pointer stays good while chain lives and edits made through it land there.
    auto* entries = chain.getProperty ("entries", {}).getArray();
    auto found = std::find_if (entries->begin(), entries->end(),
                               [] (const juce::var& e) { return e.getProperty ("type", {}).toString() == "width"; });

    if (found == entries->end())
    {
        // The new entry carries no "enabled" field, which getStemWidth and isStemWidthOn read as
        // on.
        auto* made = new juce::DynamicObject();
        made->setProperty ("type", "width");
        made->setProperty ("width", width);
        entries->add (juce::var (made));
    }
    else if (auto* entry = found->getDynamicObject())
    {
        entry->setProperty ("width", width);

        // A width entry that says it is off is switched on; one that says nothing stays so.
        if (entry->hasProperty ("enabled") && ! (bool) entry->getProperty ("enabled"))
        {
            entry->setProperty ("enabled", true);

            if (enabledChanged != nullptr)
                *enabledChanged = true;
        }
    }

    setChain (chain);
    return driver;
}

juce::String DeviceChainPlugin::setStemWidth (float width, bool* enabledChanged)
{
    const auto driver = setStemWidthValue (width, enabledChanged);
    handOnParam ("width", 0, "width", width, true);
    return driver;
}

DeviceChainPlugin::StemWidthChange DeviceChainPlugin::setStemWidth (float width)
{
    StemWidthChange change;
    // Only this overload limits the range: 2.7 is stored as 2.0 and -0.5 as 0.0, while the other
    // setters take the width as given.
    const auto driver = setStemWidth (juce::jlimit (0.0f, chain_channel_detail::maxWidth, width), &change.switchedOn);
    change.overrodeLane = driver == "lane";
    return change;
}

void DeviceChainPlugin::faderMovedByHand()
{
    // A lane without points has nothing to override, so a fader move then leaves the override set
    // alone.
    if (laneHasPoints (chain_channel_detail::faderTarget))
        setOverride (chain_channel_detail::faderTarget, true);
}

bool DeviceChainPlugin::faderLaneOverridden() const
{
    const juce::SpinLock::ScopedLockType lock (laneLock);
    return overrides.contains (chain_channel_detail::faderTarget);
}

// Splits at the last dot, then at '#': "eq#2.freq" asks for type "eq", occurrence 2, parameter
// "freq", and "gain.gain_db" without a '#' means occurrence 0.
juce::String DeviceChainPlugin::drivenBy (const juce::String& target) const
{
    const auto head = target.upToLastOccurrenceOf (".", false, false);
    const auto param = target.fromLastOccurrenceOf (".", false, false);
    const int occ = head.containsChar ('#') ? head.fromFirstOccurrenceOf ("#", false, false).getIntValue() : 0;
    juce::String unused;
    return drivenBy (head.upToFirstOccurrenceOf ("#", false, false), occ, param, unused);
}

//==============================================================================
} // namespace tracktion::engine
