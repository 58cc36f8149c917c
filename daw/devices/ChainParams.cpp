/*
 * Reads and writes single parameters of chain entries held as JUCE dynamic objects, and finds an
 * entry by type and occurrence. Keys with a band or half prefix are redirected into a nested
 * object, while some plain keys also set companion values, partly from the preset tables. Writes
 * go straight into the shared object, so an entry found by the search can be handed to the writer
 * and the chain itself changes.
 */
#include "ChainParams.h"

#include <cmath>

const LimiterStylePreset kLimiterStylePresets[3] = {
    { "clean", 500.0, 1.5 },
    { "glue",  250.0, 2.0 },
    { "loud",  100.0, 1.0 },
};

const CompStylePreset kCompStylePresets[6] = {
    { "clean",     4.0, 10.0, 100.0,  0.0 },
    { "punch",     4.0,  3.0,  50.0,  0.0 },
    { "smooth",    2.0, 25.0, 250.0, 12.0 },
    { "glue",      2.0, 10.0, 400.0,  6.0 },
    { "vocal",     4.0,  5.0, 120.0,  0.0 },
    { "mastering", 1.5, 30.0, 300.0,  6.0 },
};

namespace
{
    /** A style value as a whole number (halves away from zero) within 0..highest. */
    int chainParamsStyleIndex (double value, int highest)
    {
        // NaN and infinity become 0, and the clamp comes before the cast, so the result is a valid
        // table index: 1.5 gives 2, and 9 with highest 2 gives 2.
        const double rounded = std::isfinite (value) ? std::round (value) : 0.0;
        return (int) juce::jlimit (0.0, (double) highest, rounded);
    }

    void chainParamsSet (const juce::var& object, const juce::Identifier& key, const juce::var& value)
    {
        if (auto* o = object.getDynamicObject())
            o->setProperty (key, value);
    }
}

bool isNestedParam (const juce::String& key)
{
    return key.startsWith ("low_") || key.startsWith ("mid_") || key.startsWith ("high_") || key.startsWith ("side_");
}

double readParam (const juce::var& entry, const juce::String& key, double fallback)
{
    const juce::var* holder = &entry;
    juce::String name = key;
    juce::var nested;

    if (isNestedParam (key))
    {
        // "low_threshold_db" splits at the first underscore into "low" and "threshold_db". The
        // local var keeps the nested object alive while holder points at it.
        nested = entry.getProperty (key.upToFirstOccurrenceOf ("_", false, false), {});
        holder = &nested;
        name = key.fromFirstOccurrenceOf ("_", false, false);
    }

    auto* object = holder->getDynamicObject();

    if (object == nullptr || ! object->hasProperty (name))
        return fallback;

    const auto& value = object->getProperty (name);

    if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
        return (double) value;

    // Text that does not start with a number reads as 0 here, not as the fallback.
    if (value.isString())
        return value.toString().getDoubleValue();

    return fallback;
}

void writeParam (const juce::var& entry, const juce::String& key, double value)
{
    auto* object = entry.getDynamicObject();

    if (object == nullptr)
        return;

    if (isNestedParam (key))
    {
        const juce::Identifier prefix (key.upToFirstOccurrenceOf ("_", false, false));

        // A missing or non-object prefix property is replaced with a fresh object, so the nested
        // write has somewhere to land.
        if (object->getProperty (prefix).getDynamicObject() == nullptr)
            object->setProperty (prefix, juce::var (new juce::DynamicObject()));

        // Nested keys return after this and set no companion values.
        chainParamsSet (object->getProperty (prefix), key.fromFirstOccurrenceOf ("_", false, false), value);
        return;
    }

    // Stored as given first; the style branches below overwrite it with the clamped index.
    object->setProperty (key, value);
    const auto type = object->getProperty ("type").toString();

    if (key == "invert" && type == "utility")
    {
        object->setProperty ("invert_left", value);
        object->setProperty ("invert_right", value);
    }
    else if (key == "style" && type == "limiter")
    {
        const int s = chainParamsStyleIndex (value, 2);
        object->setProperty ("style", s);
        object->setProperty ("release_ms", kLimiterStylePresets[s].releaseMs);
        object->setProperty ("lookahead_ms", kLimiterStylePresets[s].lookaheadMs);
    }
    else if (key == "style" && type == "comp")
    {
        // Style 1 selects "punch": ratio 4, attack 3 ms, release 50 ms, knee 0 dB.
        const int s = chainParamsStyleIndex (value, 5);
        const auto& preset = kCompStylePresets[s];
        object->setProperty ("style", s);
        object->setProperty ("ratio", preset.ratio);
        object->setProperty ("attack_ms", preset.attackMs);
        object->setProperty ("release_ms", preset.releaseMs);
        object->setProperty ("knee_db", preset.kneeDb);

        // A half left silent (ratio 1) stays silent; the other half takes the preset.
        for (auto* half : { "mid", "side" })
        {
            const auto halfObject = object->getProperty (half);

            if (halfObject.getDynamicObject() == nullptr)
                continue;

            chainParamsSet (halfObject, "attack_ms", preset.attackMs);
            chainParamsSet (halfObject, "release_ms", preset.releaseMs);

            // A half without a ratio reads as 1, so none is added to it, though its timings have
            // changed.
            if (readParam (halfObject, "ratio", 1.0) > 1.0)
                chainParamsSet (halfObject, "ratio", preset.ratio);
        }
    }
    else if (key == "target_lufs_i" && type == "limiter" && object->hasProperty ("pre_limiter_lufs_i"))
    {
        // A target of -14 with a stored pre-limiter value of -20 gives a makeup of 6 dB.
        object->setProperty ("makeup_db", value - (double) object->getProperty ("pre_limiter_lufs_i"));
    }
}

juce::var findChainEntry (const juce::var& chain, const juce::String& type, int occurrence)
{
    auto* entries = chain.getProperty ("entries", {}).getArray();

    if (occurrence < 0 || entries == nullptr)
        return {};

    int counter = 0;

    // Returns true when `entry` is the answer; counts it otherwise.
    auto visit = [&] (const juce::var& entry)
    {
        if (entry.getProperty ("type", {}).toString() != type)
            return false;

        // Only a type match gets this far, so the counter rises once per matching device and its
        // old value is compared.
        return counter++ == occurrence;
    };

    for (auto& entry : *entries)
    {
        if (visit (entry))
            return entry;

        // The send itself is counted before its nested entries, and only one level is searched.
        // For comp, send_return holding a comp, comp, occurrence 1 is the nested one and 2 the
        // last.
        if (entry.getProperty ("type", {}).toString() == "send_return")
            if (auto* nested = entry.getProperty ("return_entries", {}).getArray())
                for (auto& inner : *nested)
                    if (visit (inner))
                        return inner;
    }

    return {};
}
