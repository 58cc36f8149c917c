/*
 * Finds a tempo and a musical key in free-form file names by plain text scanning. The tempo search
 * works backwards from each "bpm" to the number before it. The key search splits the name into
 * tokens and tries the strict reading of a token first, accepting a lone letter only where the
 * word "key" vouches for it. Both take the first acceptable match from the left.
 */
#include "daw/session/DawNameTempoKey.h"
#include "daw/session/DawKeyNames.h"

namespace name_tempo_key_detail
{
    constexpr double lowestBpm = 40.0, highestBpm = 220.0;

    bool inTempoRange (double bpm)          { return bpm >= lowestBpm && bpm <= highestBpm; }
    bool isDigit (juce::juce_wchar c)       { return c >= '0' && c <= '9'; }

    /** A letter's pitch class (A..G, upper case), or -1. */
    int letterPitch (juce::juce_wchar upper)
    {
        static const int letters[] = { 9, 11, 0, 2, 4, 5, 7 };     // A B C D E F G
        return upper >= 'A' && upper <= 'G' ? letters[upper - 'A'] : -1;
    }

    bool isModeWord (const juce::String& lower)
    {
        return lower == "m" || lower == "min" || lower == "minor" || lower == "maj" || lower == "major";
    }
}

juce::String dawsession::MusicalKey::label() const
{
    if (tonic < 0)
        return {};

    return tonicName (tonic) + (minor ? "m" : "");
}

double dawsession::bpmFromFilename (const juce::String& name)
{
    using namespace name_tempo_key_detail;
    const auto lower = name.toLowerCase();

    for (int p = lower.indexOf ("bpm"); p >= 1; p = lower.indexOf (p + 3, "bpm"))
    {
        int end = p;

        // Traced for "loop 92.5 bpm": end steps back over the space, start stops at the 5 after
        // the point, and whole then moves back to the 9, giving 92.5.
        while (end > 0 && lower[end - 1] == ' ')
            --end;

        int start = end;

        while (start > 0 && isDigit (lower[start - 1]))
            --start;

        if (start == end)
            continue;

        // The point counts as a decimal one only with a digit before it, so "a.120bpm" still reads
        // as 120.
        if (start >= 2 && lower[start - 1] == '.' && isDigit (lower[start - 2]))
        {
            int whole = start - 1;

            while (whole > 0 && isDigit (lower[whole - 1]))
                --whole;

            if (const auto bpm = lower.substring (whole, end).getDoubleValue(); inTempoRange (bpm))
                return bpm;
        }
        else if (const auto bpm = lower.substring (start, end).getDoubleValue(); inTempoRange (bpm))
        {
            return bpm;
        }
    }

    return 0.0;
}

dawsession::MusicalKey dawsession::keyFromToken (const juce::String& token, bool allowBareNote)
{
    using namespace name_tempo_key_detail;
    const auto text = token.trim();

    if (text.isEmpty())
        return {};

    int pitch = letterPitch (juce::CharacterFunctions::toUpperCase (text[0]));

    if (pitch < 0)
        return {};

    int rest = 1;

    // Only the note letter ignores case; the accidental must be lower case. "Bbm" starts at 11 for
    // B, drops to 10 for the flat and leaves "m" as the mode.
    if (text.length() > 1 && (text[1] == '#' || text[1] == 's'))
    {
        ++pitch;
        rest = 2;
    }
    else if (text.length() > 1 && text[1] == 'b')
    {
        --pitch;
        rest = 2;
    }

    const auto mode = text.substring (rest).toLowerCase();
    MusicalKey key;

    // Any other remainder rejects the token, which keeps ordinary words out: "Bass" begins with a
    // note letter, but "ass" is no mode.
    if (mode == "m" || mode == "min" || mode == "minor")
        key.minor = true;
    else if (mode == "maj" || mode == "major")
        key.minor = false;
    else if (mode.isNotEmpty() || ! allowBareNote)
        return {};

    // Wraps notes pushed over the octave's edge: "Cb" goes from -1 to 11, and "B#" from 12 to 0.
    key.tonic = ((pitch % 12) + 12) % 12;
    return key;
}

dawsession::MusicalKey dawsession::keyFromFilename (const juce::String& name)
{
    using namespace name_tempo_key_detail;
    const auto stem = name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
    auto tokens = juce::StringArray::fromTokens (stem, " _-.()[]", "");
    bool afterKeyWord = false;

    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto t = tokens[i].trim();
        const auto l = t.toLowerCase();

        // Separators in a row can leave empty tokens; skipping them before the flag is reset below
        // lets "key - G" still read as G.
        if (t.isEmpty())
            continue;

        if (l == "key" || l == "keys")
        {
            afterKeyWord = true;
            continue;
        }

        if (l.startsWith ("key") && t.length() >= 4)
        {
            const auto r = t.substring (3);

            if (auto key = keyFromToken (r, false); key.isKey())
                return key;

            // A bare note joined to "key" must be a capital, so "keyG" gives G while "keyb" is not
            // taken for B.
            if (juce::CharacterFunctions::isUpperCase (r[0]) && ! r.endsWithIgnoreCase ("s"))
                if (auto key = keyFromToken (r, true); key.isKey())
                    return key;
        }

        if (auto key = keyFromToken (t, false); key.isKey())
            return key;

        // Joins a note to the mode word directly after it, so "C" and "minor" are read as
        // "Cminor".
        if (i + 1 < tokens.size())
            if (const auto next = tokens[i + 1].trim().toLowerCase(); isModeWord (next))
                if (auto key = keyFromToken (t + next, false); key.isKey())
                    return key;

        if (afterKeyWord)
            if (auto key = keyFromToken (t, true); key.isKey())
                return key;

        // The permission for a bare note lasts for one non-empty token after "key".
        afterKeyWord = false;
    }

    return {};
}
