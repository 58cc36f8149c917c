#include "SpokenNames.h"

namespace dawui
{

namespace spoken_detail
{
    int countLetters (const juce::String& s)
    {
        int n = 0;
        for (auto c : s)
            if (juce::CharacterFunctions::isLetter (c))
                ++n;
        return n;
    }
}

void speakAs (juce::Component& control, const juce::String& what, const juce::String& owner)
{
    control.setTitle (owner.isEmpty() ? what : what + ", " + owner);
}

juce::String spokenParamName (const juce::String& key)
{
    if (key == "delay_ms") return "Delay time";
    if (key == "decay_s")  return "Decay time";
    if (key == "q")        return "Q";

    auto name = key;

    for (auto* suffix : { "_dbtp", "_db", "_ms", "_hz", "_pct", "_st", "_s" })
    {
        if (name.endsWith (suffix))
        {
            name = name.dropLastCharacters ((int) std::strlen (suffix));
            break;
        }
    }

    name = name.replaceCharacter ('_', ' ').trim();

    if (name.isEmpty())
        return key;

    return name.substring (0, 1).toUpperCase() + name.substring (1);
}

juce::String spokenFromTooltip (const juce::String& tooltip)
{
    auto phrase = tooltip.upToFirstOccurrenceOf ("\n", false, false);

    for (auto* end : { " \xe2\x80\x94 ", ". ", " (" })
    {
        const auto marker = juce::String::fromUTF8 (end);
        if (phrase.contains (marker))
            phrase = phrase.upToFirstOccurrenceOf (marker, false, false);
    }

    return phrase.trim().substring (0, 48).trim();
}

int nameUnnamedControls (juce::Component& root)
{
    using namespace spoken_detail;
    int named = 0;

    for (auto* child : root.getChildren())
    {
        auto* button = dynamic_cast<juce::Button*> (child);
        const bool isControl = button != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr
                                || dynamic_cast<juce::ComboBox*> (child) != nullptr;

        if (isControl)
        {
            auto current = child->getTitle();
            if (current.isEmpty() && button != nullptr)
                current = button->getButtonText();

            if (countLetters (current) < 3)
            {
                auto candidate = child->getName();

                if (countLetters (candidate) < 3)
                    if (auto* tipped = dynamic_cast<juce::SettableTooltipClient*> (child))
                        if (tipped->getTooltip().isNotEmpty())
                            candidate = spokenFromTooltip (tipped->getTooltip());

                if (countLetters (candidate) >= 3)
                {
                    child->setTitle (candidate);
                    ++named;
                }
            }
        }

        named += nameUnnamedControls (*child);
    }

    return named;
}

} // namespace dawui
