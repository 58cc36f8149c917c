// What a chain may hold: the built-in device types by kind of chain, and the limits on how
// many devices of a type (and in all) one chain runs.
#include "daw/devices/ChainCapacity.h"

#include "daw/devices/DeviceLabels.h"
#include "daw/devices/MonitorChain.h"

namespace device_chain_capacity_detail
{
    constexpr int maxEntries = 128, maxSpaceDevices = 3, maxBankBands = MonitorChain::kBankBands;

    bool isSpaceDevice (const juce::String& type)
    {
        return type == "return_reverb" || type == "return_delay" || type == "return_convolution";
    }

    struct PerTypeLimit
    {
        const char* type;
        int most;
        const char* what;
    };

    const PerTypeLimit perTypeLimits[] = {
        { "deess", 4, " De-essers a chain can run" },
        { "band_width", 8, " Band Width devices a chain can run" },
        { "dynamic_eq", 6, " Dynamic EQ bands a chain can run" },
        { "tilt", 4, " Tilt EQs a chain can run" },
        { "spectrogram", 4, " Spectrograms a chain can run" },
    };
}

juce::StringArray chaincapacity::addableTypesFor (const juce::String& chainKey)
{
    if (chainKey.startsWith ("vca:"))
        return {};

    if (chainKey == "master")
        return { "eq", "comp", "saturation", "overdrive", "chorus", "flanger", "auto_filter", "dynamic_eq",
                 "mb_comp", "ott", "tilt", "gate", "deess", "transient", "utility", "clip", "width", "limiter",
                 "return_reverb", "return_delay", "return_convolution", "spectrogram" };

    if (chainKey.startsWith ("return:"))
        return { "return_reverb", "return_delay", "return_convolution", "eq", "comp", "saturation", "overdrive",
                 "chorus", "flanger", "auto_filter", "dynamic_eq", "mb_comp", "ott", "tilt", "gate", "deess",
                 "transient", "utility", "clip", "limiter", "spectrogram" };

    juce::StringArray types { "eq", "comp", "saturation", "overdrive", "chorus", "flanger", "auto_filter", "dynamic_eq",
                              "mb_comp", "ott", "tilt", "gate", "transient", "deess", "utility", "width", "clip",
                              "limiter", "return_reverb", "return_delay", "return_convolution", "duck", "spectrogram" };

    if (chainKey.startsWith ("bus:"))
        types.removeString ("duck");

    return types;
}

juce::String chaincapacity::refusal (const juce::var& chain, const juce::String& type, int adding,
                                     const juce::String& chainName)
{
    using namespace device_chain_capacity_detail;

    const auto* entries = chain["entries"].getArray();
    int sameType = 0, space = 0;
    const int bankBands = MonitorChain::bankBandsUsed (chain);
    const int total = entries != nullptr ? entries->size() : 0;

    if (entries != nullptr)
    {
        for (const auto& entry : *entries)
        {
            const auto entryType = entry["type"].toString();
            sameType += entryType == type ? 1 : 0;
            space += isSpaceDevice (entryType) ? 1 : 0;
        }
    }

    const auto n = [] (int value) { return juce::String (value); };
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    if (total + adding > maxEntries)
        return chainName + " already holds " + n (total) + " devices" + dash + "a chain holds " + n (maxEntries)
             + "; remove one first";

    if (type == "width" && sameType + adding > 1)
        return chainName + " already has an " + deviceLabel (type) + dash + "one per chain";

    if (isSpaceDevice (type) && space + adding > maxSpaceDevices)
        return chainName + " already holds " + n (space) + " of the " + n (maxSpaceDevices)
             + " space devices (reverb / delay / IR reverb) a chain can run" + dash + "remove one first";

    for (const auto& limit : perTypeLimits)
        if (type == limit.type && sameType + adding > limit.most)
            return chainName + " already holds " + n (sameType) + " of the " + n (limit.most) + limit.what + dash
                 + "remove one first";

    if ((type == "eq" || type == "tilt") && bankBands + adding * (type == "tilt" ? 2 : 1) > maxBankBands)
        return chainName + "'s EQ bank is full (" + n (bankBands) + " of " + n (maxBankBands) + " bands)" + dash
             + "remove a band first";

    return {};
}
