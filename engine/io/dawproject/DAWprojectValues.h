#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** The numbers of a DAWproject file as the importer takes them: only plain decimal numbers
    (never "NaN", "inf" or a word read as 0), and the bounds past which a value is refused. */
namespace tracktion::engine::dawproject
{
    /** The last time (in seconds) an import places anything at: a week. */
    inline constexpr double lastImportSeconds = 7.0 * 24.0 * 3600.0;
    /** The longest clip an import makes: a day. */
    inline constexpr double longestClipSeconds = 24.0 * 3600.0;
    /** The most notes and clips an import makes, all tracks together: an edit holding them
        is a few tens of megabytes, well within what an edit file may be, and opens again. */
    inline constexpr juce::int64 mostImportedNotes = 500 * 1000;
    inline constexpr juce::int64 mostImportedClips = 100 * 1000;
    /** The tempi an import takes. */
    inline constexpr double lowestImportBpm = 20.0, highestImportBpm = 999.0;

    /** Whether the text is a decimal number as the format writes one: a sign, digits with
        at most one point, an exponent; spaces around it allowed, nothing else. */
    inline bool isPlainNumber (const juce::String& textIn)
    {
        const auto text = textIn.trim();
        auto p = text.getCharPointer();
        if (*p == '+' || *p == '-')
            ++p;

        int digits = 0;
        while (juce::CharacterFunctions::isDigit (*p)) { ++p; ++digits; }
        if (*p == '.')
        {
            ++p;
            while (juce::CharacterFunctions::isDigit (*p)) { ++p; ++digits; }
        }
        if (digits == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;
            if (*p == '+' || *p == '-')
                ++p;
            int exponentDigits = 0;
            while (juce::CharacterFunctions::isDigit (*p)) { ++p; ++exponentDigits; }
            if (exponentDigits == 0)
                return false;
        }

        return p.isEmpty();
    }

    /** A number attribute as read: whether it is there, whether it is a finite plain number,
        its value (the fallback unless it is) and its text. */
    struct Number
    {
        bool present = false, valid = false;
        double value = 0.0;
        juce::String text;

        /** Present but not a number the importer can take. */
        bool bad() const { return present && ! valid; }
    };

    inline Number readNumber (const juce::XmlElement& e, const char* attribute, double fallback)
    {
        Number n;
        n.value = fallback;
        if (! e.hasAttribute (attribute))
            return n;

        n.present = true;
        n.text = e.getStringAttribute (attribute);
        if (! isPlainNumber (n.text))
            return n;

        const auto v = n.text.trim().getDoubleValue();
        if (std::isfinite (v))
        {
            n.valid = true;
            n.value = v;
        }
        return n;
    }

    /** A number as a reply says it: at most three decimals, no trailing zeros ("20", "2.5"). */
    inline juce::String plainNumber (double v)
    {
        auto text = juce::String (v, 3);
        return text.containsChar ('.') ? text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".") : text;
    }

    /** A time in seconds as a reply says it: "2.5 s", "3 hours", "1e+12 s". */
    inline juce::String spokenSeconds (double s)
    {
        if (std::abs (s) >= 1.0e7)
            return juce::String (s, 3, true) + " s";
        if (std::abs (s) >= 7200.0)
            return juce::String (s / 3600.0, 1) + " hours";
        return plainNumber (s) + " s";
    }
}
