/*
 * Stores two settings: the track delay as an undoable property of the plugin's state, and the stem
 * gain as the "gain" entry of the device chain.
 */
#include "DeviceChainPlugin.h"

#include "ChainJson.h"
#include "DeviceChain.h"

#include "engine/model/PluginRenderContext.h"

#include <cmath>

namespace tracktion::engine
{

namespace
{
    const juce::Identifier trackDelayProp ("trackDelayMs");
}

void DeviceChainPlugin::setTrackDelayMs (double ms, juce::UndoManager* um)
{
    // A value that is not finite would reach the audio path's sample count as it is.
    if (! std::isfinite (ms))
        return;

    // Held to -200..200 and rounded to hundredths, so 12.346 is kept as 12.35.
    const double x = ms < -200.0 ? -200.0 : std::round (std::min (ms, 200.0) * 100.0) / 100.0;

    // A delay that rounds to zero is stored as no property at all.
    if (std::abs (x) < 0.005)
        state.removeProperty (trackDelayProp, um);
    else
        state.setProperty (trackDelayProp, x, um);
}

void DeviceChainPlugin::setStemGainDb (float gainDb)
{
    auto chain = chainVar.isObject() ? chainVar.clone() : juce::var (new juce::DynamicObject());
    auto entries = chain.getProperty ("entries", {});

    if (! entries.isArray())
    {
        entries = juce::Array<juce::var>();
        chain.getDynamicObject()->setProperty ("entries", entries);
        // Read back from the chain, so the edits below reach the array that the chain holds.
        entries = chain.getProperty ("entries", {});
    }

    // Must run before setChain, while getStemGainDb still gives the old gain; setting the same
    // gain twice keeps the earlier remembered value.
    if (std::abs (getStemGainDb() - gainDb) > 1.0e-6f)
        stemGainBeforeDb = getStemGainDb();

    for (auto& entry : *entries.getArray())
    {
        if (entry.getProperty ("type", {}).toString() == "gain")
        {
            if (auto* object = entry.getDynamicObject())
                object->setProperty ("gain_db", gainDb);

            setChain (chain);
            return;
        }
    }

    // Without a gain entry, one is put at index 0, ahead of the other devices.
    auto* gain = new juce::DynamicObject();
    gain->setProperty ("type", "gain");
    gain->setProperty ("gain_db", gainDb);
    entries.getArray()->insert (0, juce::var (gain));
    setChain (chain);
}

} // namespace tracktion::engine
