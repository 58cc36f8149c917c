/*
 * Turns one property of a chain entry into a plain value, with the caller's default standing in
 * when it cannot be used. The typed readers share one lookup that gives a pointer into the entry's
 * own property set, so nothing is copied until the value is converted. number carries the finite
 * check that whole relies on, while param does its own lookup for prefixed keys.
 */
#include "daw/devices/chainview/FaceFeed.h"


#include <cmath>

namespace facefeed
{
namespace
{
const juce::var* find (const juce::var& entry, const juce::Identifier& key)
{
    // The pointer belongs to the entry's object and holds only while that object's properties stay
    // unchanged.
    if (auto* o = entry.getDynamicObject())
        return o->getProperties().getVarPointer (key);
    return nullptr;
}

bool finite (const juce::var& v)
{
    if (v.isDouble())
        return std::isfinite ((double) v);
    return true;
}
}

double number (const juce::var& entry, const juce::Identifier& key, double fallback)
{
    const auto* v = find (entry, key);
    if (v == nullptr || v->isVoid() || v->isUndefined() || ! finite (*v))
        return fallback;
    const double d = (double) *v;
    // Checked again after the conversion, because a text such as "nan" passes the first check and
    // only turns non-finite here.
    return std::isfinite (d) ? d : fallback;
}

int whole (const juce::var& entry, const juce::Identifier& key, int fallback)
{
    const double d = number (entry, key, (double) fallback);
    // Casting a double beyond the range of int is undefined, so large values are pinned to the
    // limits first; 2.9 then gives 2 and -2.9 gives -2.
    if (d >= 2147483647.0)  return 2147483647;
    if (d <= -2147483648.0) return (int) -2147483647 - 1;
    return (int) d;
}

bool flag (const juce::var& entry, const juce::Identifier& key, bool fallback)
{
    const auto* v = find (entry, key);
    if (v == nullptr || v->isVoid() || v->isUndefined())
        return fallback;
    // A NaN compares unequal to zero and would otherwise read as true.
    if (v->isDouble() && ! std::isfinite ((double) *v))
        return fallback;
    return (bool) *v;
}

juce::String word (const juce::var& entry, const juce::Identifier& key, const juce::String& fallback)
{
    const auto* v = find (entry, key);
    if (v == nullptr || v->isVoid() || v->isUndefined())
        return fallback;
    return v->toString();
}

double param (const juce::var& entry, const juce::String& key, double fallback)
{
    // As readParam reads it (a "low_", "mid_", "high_" or "side_" key is the rest of the key in
    // the nested object of that name; a number, a flag or a number's text counts), without
    // copying the key: the feed reads these at 30 Hz and must not allocate.
    static const juce::Identifier nests[] { "low", "mid", "high", "side" };
    const juce::var* holder = &entry;
    auto start = key.getCharPointer();
    const auto end = start.findTerminatingNull();

    for (const auto& nest : nests)
    {
        const auto& word = nest.toString();

        if (key.startsWith (word) && key.length() > word.length() && key[word.length()] == '_')
        {
            // For "side_ratio" the holder becomes the "side" object and start moves on five
            // characters to "ratio". Without that object the fallback is returned.
            holder = find (entry, nest);
            start += word.length() + 1;
            break;
        }
    }

    if (holder == nullptr || start == end)
        return fallback;

    auto* object = holder->getDynamicObject();

    if (object == nullptr)
        return fallback;

    const auto* v = object->getProperties().getVarPointer (juce::Identifier (start, end));

    if (v == nullptr)
        return fallback;

    double d = fallback;

    if (v->isDouble() || v->isInt() || v->isInt64() || v->isBool())
        d = (double) *v;
    else if (v->isString())
        d = v->toString().getDoubleValue();

    return std::isfinite (d) ? d : fallback;
}

juce::var child (const juce::var& entry, const juce::Identifier& key)
{
    const auto* v = find (entry, key);
    return v != nullptr ? *v : juce::var();
}
}
