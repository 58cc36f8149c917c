/*
 * Words a strip's output key by collecting candidate texts in order of preference and measuring
 * them in the given font. A name that splits at plus signs into several ports adds shorter forms,
 * while a single port has just its full text. The first candidate that fits is returned, so the
 * order of the add calls decides which form is preferred.
 */
#include "daw/mixer/OutputKeyText.h"

namespace dawmixer
{

juce::String outputKeyText (const juce::String& lead, const juce::String& name, const juce::Font& font, float width)
{
    juce::StringArray candidates { lead + name };
    auto ports = juce::StringArray::fromTokens (name, "+", {});
    ports.trim();
    ports.removeEmptyStrings();

    if (ports.size() > 1)
    {
        // Their shared start, not ending inside a number ("PLAYBACK_" for _9 and _10).
        auto shared = ports[0];

        for (const auto& port : ports)
            while (! port.startsWith (shared))
                shared = shared.dropLastCharacters (1);

        // Ports ending in 10 and 11 share "PLAYBACK_1" at first; dropping that digit leaves the
        // ends as whole numbers, "10" and "11", not "0" and "1".
        while (shared.isNotEmpty() && juce::CharacterFunctions::isDigit (shared.getLastCharacter()))
            shared = shared.dropLastCharacters (1);

        if (shared.isNotEmpty())
        {
            juce::StringArray ends;

            for (const auto& port : ports)
                ends.add (port.substring (shared.length()));

            const auto joined = ends.joinIntoString (juce::String::fromUTF8 ("\xc2\xb7"));

            // A port equal to the shared start, like "OUT" beside "OUT_2", leaves an empty end, so
            // no joined form is offered.
            if (! ends.contains ({}))
            {
                candidates.add (lead + shared + joined);

                // Without the client all of them belong to ("SYSTEM:").
                if (shared.containsChar (':'))
                    candidates.add (lead + shared.fromLastOccurrenceOf (":", false, false) + joined);
            }
        }

        candidates.add (lead + ports[0] + " +" + juce::String (ports.size() - 1));

        if (ports[0].containsChar (':'))
            candidates.add (lead + ports[0].fromLastOccurrenceOf (":", false, false) + " +" + juce::String (ports.size() - 1));
    }

    for (const auto& text : candidates)
        if (font.getStringWidthFloat (text) <= width)
            return text;

    auto shortest = candidates[0];

    // The strict comparison keeps the earlier candidate on a tie.
    for (const auto& text : candidates)
        if (font.getStringWidthFloat (text) < font.getStringWidthFloat (shortest))
            shortest = text;

    return shortest;
}

}
