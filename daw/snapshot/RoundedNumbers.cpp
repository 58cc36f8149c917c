/*
 * Rebuilds a juce::var tree with its fractions rounded, choosing the number of places from the
 * name each number is stored under. An object passes each member's name down, while an array
 * passes on its own name to all its items.
 */
#include "daw/snapshot/RoundedNumbers.h"

#include <cmath>

namespace dawsnapshot
{
    int placesForName (const juce::String& name)
    {
        // The underscore matters: "length_ms" ends in "_ms" and not in "_s", so it gets one place
        // instead of three.
        static const std::pair<const char*, int> endings[] {
            { "_db", 2 }, { "_lufs", 2 }, { "lufs_i", 2 }, { "_lu", 2 }, { "_dbtp", 2 }, { "_dbfs", 2 }, { "_ms", 1 },
            { "beat", 3 }, { "beats", 3 }, { "_s", 3 }, { "_hz", 1 }, { "_pct", 1 },
        };

        for (const auto& [ending, places] : endings)
            if (name.endsWith (ending))
                return places;

        return 4;
    }

    juce::var roundedToTheirMeaning (const juce::var& value, const juce::String& name)
    {
        if (value.isDouble())
        {
            const double d = value;

            // NaN and infinity cannot be rounded usefully and pass through, as do whole numbers.
            if (! std::isfinite (d) || d == std::floor (d))
                return value;

            const double scale = std::pow (10.0, placesForName (name));
            // For "gain_db", -12.60000038 is scaled to about -1260.00004, rounded to -1260 and
            // returned as -12.6.
            const double tidy = std::round (d * scale) / scale;
            // A tiny negative number rounds to -0.0, which compares equal to 0.0 and is replaced
            // here so that no minus sign shows.
            return tidy == 0.0 ? juce::var (0.0) : juce::var (tidy);
        }

        if (auto* array = value.getArray())
        {
            juce::Array<juce::var> out;
            out.ensureStorageAllocated (array->size());

            for (const auto& item : *array)
                out.add (roundedToTheirMeaning (item, name));

            return out;
        }

        if (auto* object = value.getDynamicObject())
        {
            auto* out = new juce::DynamicObject();

            for (const auto& member : object->getProperties())
                out->setProperty (member.name, roundedToTheirMeaning (member.value, member.name.toString()));

            return juce::var (out);
        }

        return value;
    }
}
