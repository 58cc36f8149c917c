/*
 * Reads numbers, flags, integers and text out of parsed JSON values and falls back to the caller's
 * default. Every reader goes through has() first, so a value that is not an object behaves like an
 * object without the key. The floating-point readers and switchOn() convert with toNumber() and
 * differ in how they treat null, text, non-finite results and the range.
 */
#include "DeviceChainRead.h"

#include <cmath>

namespace chainread
{
    bool has (const juce::var& object, const juce::Identifier& key)
    {
        if (auto* o = object.getDynamicObject())
            return o->hasProperty (key);

        return false;
    }

    double toNumber (const juce::var& value)
    {
        if (value.isArray() || value.isObject() || value.isVoid() || value.isUndefined())
            return 0.0;

        return static_cast<double> (value);
    }

    double plain (const juce::var& object, const juce::Identifier& key, double def)
    {
        if (! has (object, key))
            return def;

        const auto v = toNumber (object[key]);
        return std::isfinite (v) ? v : def;
    }

    // An absent key returns def as it stands, but a NaN returns def clamped: with a range of 0 to
    // 1 and a def of 5, the results are 5 and 1. Infinities land on lo or hi.
    double plain (const juce::var& object, const juce::Identifier& key, double def, double lo, double hi)
    {
        if (! has (object, key))
            return def;

        const auto v = toNumber (object[key]);

        // NaN fails every ordering comparison, so jlimit would hand it back unchanged.
        if (std::isnan (v))
            return juce::jlimit (lo, hi, def);

        return juce::jlimit (lo, hi, v);
    }

    double finite (const juce::var& object, const juce::Identifier& key, double def, double lo, double hi)
    {
        if (! has (object, key))
            return def;

        const auto v = toNumber (object[key]);
        return std::isfinite (v) ? juce::jlimit (lo, hi, v) : def;
    }

    // Null is caught here because finite() would convert it to 0 and clamp that.
    double present (const juce::var& object, const juce::Identifier& key, double def, double lo, double hi)
    {
        if (! has (object, key) || object[key].isVoid())
            return def;

        return finite (object, key, def, lo, hi);
    }

    double numeric (const juce::var& object, const juce::Identifier& key, double def)
    {
        if (! has (object, key))
            return def;

        const auto& value = object[key];

        if (value.isVoid() || value.isString())
            return def;

        const auto v = toNumber (value);
        return std::isfinite (v) ? v : def;
    }

    // The default is clamped too, unlike in finite().
    double numeric (const juce::var& object, const juce::Identifier& key, double def, double lo, double hi)
    {
        return juce::jlimit (lo, hi, numeric (object, key, def));
    }

    bool flag (const juce::var& object, const juce::Identifier& key, bool def)
    {
        if (! has (object, key))
            return def;

        return static_cast<bool> (object[key]);
    }

    bool switchOn (const juce::var& object, const juce::Identifier& key, bool def)
    {
        if (! has (object, key) || object[key].isVoid())
            return def;

        // Exactly 0.5 is off, and a non-finite value is off whatever def says.
        const auto v = toNumber (object[key]);
        return std::isfinite (v) && v > 0.5;
    }

    juce::int64 integer (const juce::var& object, const juce::Identifier& key, juce::int64 def)
    {
        if (! has (object, key))
            return def;

        const auto& value = object[key];

        if (value.isDouble())
        {
            // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2. NaN and infinity have no
            // integer value, so they give def.
            const auto d = static_cast<double> (value);
            return std::isfinite (d) ? static_cast<juce::int64> (d) : def;
        }

        return static_cast<juce::int64> (value);
    }

    juce::String text (const juce::var& object, const juce::Identifier& key, const juce::String& def)
    {
        if (! has (object, key))
            return def;

        return object[key].toString();
    }
}
