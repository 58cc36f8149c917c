// A brain move as the engineer feed shows it.

#include "daw/devices/DeviceLabels.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/window/DawComponent.h"

namespace feed_moves_detail
{
    /** The fields of a move's parameters that say where it landed, not what it set. */
    bool isAddress (const juce::Identifier& key)
    {
        static const juce::StringArray addressKeys { "stem", "stem_id", "type", "rationale", "uid", "id" };
        return addressKeys.contains (key.toString());
    }

    juce::String numberText (double value)
    {
        auto text = juce::String (value, 2);

        while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
            text = text.dropLastCharacters (1);

        return text == "-0" ? juce::String ("0") : text;
    }

    /** The parameters as the feed reads them: "key value" pairs in order, levels in dB
        with their sign, joined by "  ·  ". */
    juce::String valueText (const juce::var& params)
    {
        juce::StringArray parts;

        if (auto* object = params.getDynamicObject())
        {
            for (const auto& p : object->getProperties())
            {
                if (isAddress (p.name) || p.value.isObject() || p.value.isVoid())
                    continue;

                const auto key = p.name.toString();
                juce::String text;

                if (p.value.isBool())
                    text = (bool) p.value ? "on" : "off";
                else if (p.value.isString())
                    text = p.value.toString();
                else if (key.endsWith ("_db"))
                    text = DawComponent::moveDb ((double) p.value);
                else
                    text = numberText ((double) p.value);

                parts.add (key + " " + text);
            }
        }
        else if (! params.isVoid())
        {
            parts.add (params.toString());
        }

        return parts.joinIntoString (juce::String::fromUTF8 ("  \xc2\xb7  "));
    }
}

juce::String DawComponent::moveDb (double db)
{
    return (db >= 0 ? "+" : "") + juce::String (db, 1) + " dB";
}

EngineerPanel::Move DawComponent::moveFromVar (const juce::var& move) const
{
    EngineerPanel::Move m;
    m.type = move["type"].toString();
    m.device = deviceLabel (m.type);
    m.stem = move.getProperty ("stem", "master").toString();

    if (m.stem.isEmpty())
        m.stem = "master";

    m.track = m.stem;
    m.colour = effectiveTrackColour (m.stem).getARGB();
    m.value = feed_moves_detail::valueText (move["params"]);
    m.why = move["rationale"].toString().trim();
    return m;
}
