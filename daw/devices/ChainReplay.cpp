/*
 * Turns a chain description into the co-edit URLs that rebuild it on a stem. For each device the
 * chain walk numbers the occurrence, adds the device, then has its settings emitted one URL at a
 * time, appending the stem to each as it is collected. The order URL comes last, once the devices
 * it names have been added. The settings part can also be called alone, with the caller's own base
 * and callback.
 */
#include "daw/devices/ChainReplay.h"

#include "daw/devices/ChainOrder.h"
#include "daw/devices/DeviceParamClamps.h"
#include "daw/devices/DeviceChain.h"

#include <cmath>
#include <map>

namespace chain_replay_detail
{
    /** Texts from the chain go into the query escaped (letters, digits and "_" unchanged),
        so that no chain text adds query keys of its own. */
    juce::String esc (const juce::String& text)
    {
        return juce::URL::addEscapeChars (text, true, true);
    }

    juce::String fixed (double value, int decimals)
    {
        return juce::String (value, decimals);
    }

    bool isNumberOrBool (const juce::var& value)
    {
        return value.isDouble() || value.isInt() || value.isInt64() || value.isBool();
    }

    juce::String occurrenceQuery (int occurrence)
    {
        return "&occurrence=" + juce::String (occurrence);
    }

    /** The IR mode of a return_convolution's "ir" as the engine reads it: 0 room, 2 plate,
        1 any other word. */
    int irModeNumber (const juce::var& ir)
    {
        const auto word = DeviceChain::irModeFrom (ir);
        return word == "room" ? 0 : word == "plate" ? 2 : 1;
    }

    // Recurses into nested objects with a growing prefix, so the "ratio" of a "mid" object becomes
    // "mid_ratio". The type, occurrence and entry stay those of the top-level device throughout.
    void walkParams (const juce::var& object, const juce::String& prefix, const juce::String& type, int occurrence,
                     const juce::var& entry, const juce::String& base, const std::function<void (const juce::String&)>& emit)
    {
        auto* dynamic = object.getDynamicObject();

        if (dynamic == nullptr)
            return;

        const auto occ = occurrenceQuery (occurrence);

        for (const auto& property : dynamic->getProperties())
        {
            const auto name = property.name.toString();
            const auto& value = property.value;

            if (value.getDynamicObject() != nullptr)
            {
                walkParams (value, prefix + name + "_", type, occurrence, entry, base, emit);
                continue;
            }

            // The special cases hold for top-level properties only; a nested "enabled" goes on to
            // the clamp lookup.
            if (prefix.isEmpty())
            {
                if (name == "type" || name == "stem_id" || name == "return_id")
                    continue;

                if (name == "enabled")
                {
                    // Only the off state is sent; an enabled device gets no URL for it.
                    if (! (bool) value)
                        emit (base + "/api/device_enabled?device_type=" + esc (type) + occ + "&enabled=false");

                    continue;
                }

                if (name == "shape" && type == "eq")
                {
                    // occ starts with "&", which substring (1) drops where the occurrence is the
                    // first query parameter.
                    emit (base + "/api/eq_shape?" + occ.substring (1) + "&shape=" + esc (value.toString()));
                    continue;
                }

                // A numeric channel is not taken here and falls through to the clamp lookup.
                if (name == "channel" && value.isString())
                {
                    emit (base + "/api/device_channel?device_type=" + esc (type) + occ + "&channel=" + esc (value.toString()));
                    continue;
                }

                if (type == "band_width" && (name == "band" || name == "lo_hz" || name == "hi_hz"))
                {
                    // The three properties share one URL, sent when "band" is met. The limits are
                    // read from the entry, so property order does not matter; without a "band",
                    // lo_hz and hi_hz send nothing.
                    if (name == "band")
                    {
                        auto text = base + "/api/device_band?" + occ.substring (1) + "&band=" + esc (value.toString());
                        const auto lo = entry.getProperty ("lo_hz", {});
                        const auto hi = entry.getProperty ("hi_hz", {});

                        if (lo.isInt() || lo.isInt64() || lo.isDouble())
                            text << "&lo_hz=" << fixed ((double) lo, 1);

                        if (hi.isInt() || hi.isInt64() || hi.isDouble())
                            text << "&hi_hz=" << fixed ((double) hi, 1);

                        emit (text);
                    }

                    continue;
                }
            }

            if (! isNumberOrBool (value))
                continue;

            const auto key = prefix + name;

            // Numbers whose full key is not in the clamp table for this type are dropped. Booleans
            // go out as 1.0000 or 0.0000.
            if (findDeviceParamClamp (type.toRawUTF8(), key.toRawUTF8()) != nullptr)
                emit (base + "/api/device_param?device_type=" + esc (type) + occ + "&param=" + esc (key)
                      + "&value=" + fixed ((double) value, 4));
        }
    }
}

juce::String stereoizeQuery (const juce::var& entry)
{
    const bool on = (bool) entry.getProperty ("stereoize", false);
    const double ms = (double) entry.getProperty ("stereoize_ms", 6.0);
    // In the default rounding mode nearbyint takes halves to even, so 6.5 becomes 6 and 7.5
    // becomes 8.
    return juce::String ("&stereoize=") + (on ? "1" : "0") + "&stereoize_ms="
         + juce::String ((long long) std::nearbyint (ms));
}

void didudad::entryPersistUrls (const juce::String& base, const juce::String& type, int occurrence, const juce::var& entry,
                                const std::function<void (const juce::String&)>& emit)
{
    using namespace chain_replay_detail;

    if (emit == nullptr || ! entry.isObject())
        return;

    const auto occ = occurrenceQuery (occurrence);

    // Emitted before the walk, so the multiband switch precedes the band parameters.
    if (type == "saturation" && entry.getProperty ("low", {}).isObject())
        emit (base + "/api/sat_multiband?" + occ.substring (1) + "&on=true");

    walkParams (entry, {}, type, occurrence, entry, base, emit);

    if (type == "duck" || type == "auto_filter")
    {
        const auto key = entry.getProperty ("key_stem_id", {}).toString().trim();

        // A key that is blank after trimming sends nothing.
        if (key.isNotEmpty())
            emit (base + (type == "duck" ? "/api/set_duck?key=" : "/api/set_key?type=auto_filter&key=") + esc (key));
    }
    else if (type == "return_convolution" && entry.hasProperty ("ir"))
    {
        // walkParams passes over an "ir" held as text, so its mode is sent here as a number.
        emit (base + "/api/device_param?device_type=return_convolution" + occ + "&param=ir&value="
              + juce::String (irModeNumber (entry.getProperty ("ir", {}))));
    }

    // An array without exactly two values is ignored; 1.5 and 4 give start_s=1.500 and
    // end_s=4.000.
    if (const auto* range = entry.getProperty ("time_range_s", {}).getArray(); range != nullptr && range->size() == 2)
        emit (base + "/api/device_range?device_type=" + esc (type) + occ + "&start_s=" + fixed ((double) range->getReference (0), 3)
              + "&end_s=" + fixed ((double) range->getReference (1), 3));
}

juce::StringArray didudad::chainReplayUrls (const juce::var& chain, const juce::String& stem)
{
    using namespace chain_replay_detail;

    const auto* entries = chain.getProperty ("entries", {}).getArray();

    if (entries == nullptr || stem.isEmpty())
        return {};

    const auto stemPart = "&stem=" + esc (stem);
    // On the master and on returns, width stays a device with its own occurrence and place in the
    // order.
    const bool stemWidth = stem != "master" && ! stem.startsWith ("return:");
    juce::StringArray urls, order, after;
    std::map<juce::String, int> occurrences;

    for (const auto& entry : *entries)
    {
        const auto type = entry.getProperty ("type", {}).toString();

        if (type.isEmpty() || type == "gain" || type == "send_return")
            continue;

        if (type == "width" && stemWidth)
        {
            urls.add ("/api/set_stem?stem=" + esc (stem) + "&width=" + fixed ((double) entry.getProperty ("width", 1.0), 4)
                      + "&width_on=" + ((bool) entry.getProperty ("enabled", true) ? "1" : "0") + stereoizeQuery (entry));
            // Skips the occurrence count and the order lists, since this width is sent as a stem
            // setting and not added as a device.
            continue;
        }

        const int occurrence = occurrences[type]++;
        // The add must precede the settings, which address the device by type and occurrence.
        urls.add ("/api/add_device?device_type=" + esc (type) + stemPart);
        entryPersistUrls ({}, type, occurrence, entry, [&] (const juce::String& url) { urls.add (url + stemPart); });
        order.add (esc (type) + "#" + juce::String (occurrence));
        after.add (placeToken (entry));
    }

    // A chain that added no device, such as one holding only a fader, gets no order URL.
    if (! order.isEmpty())
        urls.add ("/api/device_order?order=" + order.joinIntoString (",") + "&after=" + after.joinIntoString (",") + stemPart);

    return urls;
}
