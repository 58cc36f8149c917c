/*
 * Holds the fixed table of sound kinds and small helpers for numbers and names. The table is built
 * once and every lookup reads it: kindNamed points into it, and kindList joins its words in table
 * order. nameWords works on text alone, with the leading word its caller hands it.
 */
#include "SamplePacks.h"

#include <cmath>

namespace samplepacks
{
    bool isNumber (const juce::var& value, double& out)
    {
        // A boolean is neither an integer nor a double to juce::var, so true and false reach the
        // last return and do not count as 1 and 0.
        if (value.isInt() || value.isInt64())
        {
            out = (double) value;
            return true;
        }

        if (value.isDouble())
        {
            out = (double) value;
            return std::isfinite (out);
        }

        return false;
    }

    const std::vector<Kind>& kinds()
    {
        // A function-local static is built on the first call and lives until the program ends, so
        // pointers to its rows stay valid. Folders are shared between rows (hat and open_hat both
        // use "Hats"), so a folder does not identify a kind.
        static const std::vector<Kind> table {
            { "kick",     "Kicks",      "Kick",     "drums", 36,   0.0f, false, false },
            { "snare",    "Snares",     "Snare",    "drums", 38,  -3.0f, false, false },
            { "clap",     "Claps",      "Clap",     "drums", 39,  -5.0f, false, false },
            { "rim",      "Rims",       "Rim",      "drums", 37, -11.0f, false, false },
            { "hat",      "Hats",       "Hat",      "drums", 42, -13.0f, false, false },
            { "open_hat", "Hats",       "Hat_Open", "drums", 46, -12.0f, false, false },
            { "tom",      "Toms",       "Tom",      "drums", 41,  -4.0f, false, false },
            { "crash",    "Cymbals",    "Crash",    "drums", 49, -11.0f, false, false },
            { "ride",     "Cymbals",    "Ride",     "drums", 51, -15.0f, false, false },
            { "perc",     "Percussion", "Perc",     "drums", 40, -10.0f, false, false },
            { "drums",    "Drums",      "Drum",     "drums", -1,   0.0f, false, true  },
            { "bass",     "Bass",       "Bass",     "bass",  -1,   0.0f, true,  false },
            { "sub",      "Bass",       "Sub",      "bass",  -1,   0.0f, true,  false },
            { "boom",     "Bass",       "Boom",     "bass",  -1,   0.0f, true,  false },
            { "lead",     "Leads",      "Lead",     "synth", -1,   0.0f, true,  false },
            { "pad",      "Pads",       "Pad",      "synth", -1,   0.0f, true,  false },
            { "pluck",    "Plucks",     "Pluck",    "synth", -1,   0.0f, true,  false },
            { "keys",     "Keys",       "Keys",     "synth", -1,   0.0f, true,  false },
            { "chord",    "Chords",     "Chord",    "synth", -1,   0.0f, false, false },
            { "fx",       "FX",         "FX",       "fx",    -1,   0.0f, false, false },
            { "riser",    "FX",         "Riser",    "fx",    -1,   0.0f, false, false },
            { "impact",   "FX",         "Impact",   "fx",    -1,   0.0f, false, false },
        };

        return table;
    }

    const Kind* kindNamed (const juce::String& text)
    {
        auto word = text.trim();

        // The alias is swapped before the search, so the row returned carries "boom" as its word,
        // never "808".
        if (word.equalsIgnoreCase ("808"))
            word = "boom";

        for (const auto& kind : kinds())
            if (word.equalsIgnoreCase (kind.word))
                return &kind;

        return nullptr;
    }

    juce::String kindList()
    {
        juce::StringArray words;

        for (const auto& kind : kinds())
            words.add (kind.word);

        return words.joinIntoString (", ");
    }

    juce::String nameWords (const juce::String& name, const juce::String& leadingWord)
    {
        // With the leading word "Hat_Open", "Hat Open 3 bright" matches the spaced form, leaves "
        // 3 bright" and ends as "3_bright".
        auto rest = name.trim();

        if (leadingWord.isNotEmpty())
        {
            for (const auto& word : { leadingWord.replaceCharacter ('_', ' '), leadingWord })
            {
                if (! rest.startsWithIgnoreCase (word))
                    continue;

                const auto after = rest.substring (word.length());

                // With "Kick", "Kicker 2" goes on with "e", so nothing is dropped. A name that is
                // just "Kick" passes and gives an empty result.
                if (after.isNotEmpty() && ! juce::String (" _-").containsChar (after[0]))
                    continue;

                rest = after.trimCharactersAtStart (" _-");
                // One match ends the loop: "Kick Kick 2" becomes "Kick_2".
                break;
            }
        }

        auto words = juce::StringArray::fromTokens (rest, " ", {});
        words.trim();
        words.removeEmptyStrings();
        return words.joinIntoString ("_");
    }
}
