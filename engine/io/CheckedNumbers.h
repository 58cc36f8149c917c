#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

/** Numbers that came from outside the program (JSON files, the brain, sockets, stored trees)
    turned into the integers and doubles the program keeps.

    `(int) value` of a juce::var holding a double past the range of int, or NaN, is undefined
    behaviour (the conversion JUCE does inside), as is `(int)` or `static_cast<int>` of such a
    double; an int64 past the range of int silently wraps. These functions never do either:
    they clamp into the range asked for, or refuse (std::nullopt), and give NaN, empty values,
    objects and arrays the fallback. Within range they give what `(int) value` gives: a double
    is truncated toward zero, a bool is 0 or 1, a string is read as juce::String::getIntValue
    reads it. */
namespace tracktion::engine::checked
{
    /** A double as an int within [lo, hi]: truncated toward zero, then clamped; NaN gives
        the fallback. */
    constexpr int toInt (double d, int lo = std::numeric_limits<int>::min(), int hi = std::numeric_limits<int>::max(),
                         int fallback = 0) noexcept
    {
        if (d != d)
            return fallback;
        if (d <= (double) lo)
            return lo;
        if (d >= (double) hi)
            return hi;
        return (int) d;   // within (lo, hi): defined
    }

    /** A 64-bit integer as an int within [lo, hi], clamped. */
    constexpr int toInt (juce::int64 v, int lo = std::numeric_limits<int>::min(), int hi = std::numeric_limits<int>::max()) noexcept
    {
        return v < lo ? lo : (v > hi ? hi : (int) v);
    }

    /** A double as a 64-bit integer within [lo, hi]: truncated toward zero, then clamped; NaN
        gives the fallback. */
    constexpr juce::int64 toInt64 (double d, juce::int64 lo = std::numeric_limits<juce::int64>::min(),
                                   juce::int64 hi = std::numeric_limits<juce::int64>::max(), juce::int64 fallback = 0) noexcept
    {
        if (d != d)
            return fallback;
        // 2^63 is a double; every double below it in magnitude converts.
        if (d <= (double) lo || d < -9223372036854775808.0)
            return lo;
        if (d >= (double) hi || d >= 9223372036854775808.0)
            return hi;
        const auto v = (juce::int64) d;
        return v < lo ? lo : (v > hi ? hi : v);
    }

    /** Whether the var holds a number (int, int64, double or bool), not text or anything else. */
    inline bool isNumber (const juce::var& v) noexcept
    {
        return v.isInt() || v.isInt64() || v.isDouble() || v.isBool();
    }

    /** An outside value as an int within [lo, hi], clamped: what `(int) value` gives for a
        value in range. Void, objects, arrays and NaN give the fallback. */
    inline int toInt (const juce::var& v, int lo = std::numeric_limits<int>::min(), int hi = std::numeric_limits<int>::max(),
                      int fallback = 0) noexcept
    {
        if (v.isInt())     return toInt ((juce::int64) (int) v, lo, hi);
        if (v.isInt64())   return toInt ((juce::int64) v, lo, hi);
        if (v.isDouble())  return toInt ((double) v, lo, hi, fallback);
        if (v.isBool())    return toInt ((juce::int64) ((bool) v ? 1 : 0), lo, hi);
        if (v.isString())  return toInt (v.toString().getLargeIntValue(), lo, hi);
        return fallback;
    }

    /** An outside value as a 64-bit integer within [lo, hi], clamped; void, objects, arrays
        and NaN give the fallback. */
    inline juce::int64 toInt64 (const juce::var& v, juce::int64 lo = std::numeric_limits<juce::int64>::min(),
                                juce::int64 hi = std::numeric_limits<juce::int64>::max(), juce::int64 fallback = 0) noexcept
    {
        const auto clamp = [lo, hi] (juce::int64 x) { return x < lo ? lo : (x > hi ? hi : x); };

        if (v.isInt() || v.isInt64())  return clamp ((juce::int64) v);
        if (v.isDouble())              return toInt64 ((double) v, lo, hi, fallback);
        if (v.isBool())                return clamp ((bool) v ? 1 : 0);
        if (v.isString())              return clamp (v.toString().getLargeIntValue());
        return fallback;
    }

    /** The refusing form: the value as an int when it is a number (int, int64, or a double
        with no fraction) within [lo, hi]; otherwise nothing. Text, bools, NaN, fractions and
        numbers out of range are refused. */
    inline std::optional<int> intIn (const juce::var& v, int lo = std::numeric_limits<int>::min(),
                                     int hi = std::numeric_limits<int>::max()) noexcept
    {
        if (v.isInt() || v.isInt64())
        {
            const auto x = (juce::int64) v;
            if (x >= lo && x <= hi)
                return (int) x;
            return std::nullopt;
        }

        if (v.isDouble())
        {
            const auto d = (double) v;
            if (d >= (double) lo && d <= (double) hi && d == std::trunc (d))
                return (int) d;
        }

        return std::nullopt;
    }

    /** A double that may be stored: NaN gives the fallback, an infinity the largest double of
        its sign. */
    constexpr double finite (double d, double fallback = 0.0) noexcept
    {
        if (d != d)
            return fallback;
        if (d > std::numeric_limits<double>::max())
            return std::numeric_limits<double>::max();
        if (d < -std::numeric_limits<double>::max())
            return -std::numeric_limits<double>::max();
        return d;
    }

    /** A decimal number's text (digits, at most one point, an optional exponent: no sign, no
        white space) as the nearest double, read in the C locale whatever the program's
        locale; past the range of a double, the largest double. Never NaN or infinite. */
    double decimalToDouble (const char* text, size_t length);

    /** A text as a double that may be stored: white space, a sign, then a decimal number as
        juce::String::getDoubleValue reads it (whose exponent overflows an int past nine
        digits), clamped into the range of a double; the fallback when no digits come. */
    double textToDouble (const juce::String& text, double fallback = 0.0);

    /** An outside value as a double that may be stored: numbers as `(double) value` gives
        them, made finite; text as textToDouble reads it; void, objects and arrays give the
        fallback. */
    inline double toDouble (const juce::var& v, double fallback = 0.0)
    {
        if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
            return finite ((double) v, fallback);
        if (v.isString())
            return textToDouble (v.toString(), fallback);
        return fallback;
    }
}

/** What juce::CachedValue (and anything else converting with juce::VariantConverter) reads
    of a stored tree as an int, a 64-bit integer or a float goes through the checks above: a
    stored double past the type's range or an infinity is clamped, NaN gives 0, instead of
    the undefined conversion the framework's own converter makes. Every header declaring a
    CachedValue of these types includes this one, so that every unit converts alike. */
namespace juce
{
    template <>
    struct VariantConverter<int>
    {
        static int fromVar (const var& v)                 { return tracktion::engine::checked::toInt (v); }
        static var toVar (const int& t)                   { return t; }
    };

    template <>
    struct VariantConverter<int64>
    {
        static int64 fromVar (const var& v)               { return tracktion::engine::checked::toInt64 (v); }
        static var toVar (const int64& t)                 { return t; }
    };

    template <>
    struct VariantConverter<float>
    {
        static float fromVar (const var& v)
        {
            constexpr auto most = (double) std::numeric_limits<float>::max();
            const auto d = tracktion::engine::checked::toDouble (v);
            return (float) (d < -most ? -most : (d > most ? most : d));
        }

        static var toVar (const float& t)                 { return t; }
    };
}
