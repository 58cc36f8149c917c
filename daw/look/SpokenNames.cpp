/*
 * Builds the words a screen reader speaks for controls, from parameter keys, component names and
 * tooltips. The text functions hold no state and can be called in any order. The walk over a
 * component tree writes titles into the controls it finds, taking the tooltip's first phrase where
 * the component name is too poor to speak.
 */
#include "SpokenNames.h"

namespace dawui
{

namespace spoken_detail
{
    // Digits and symbols count for nothing, so "1/4" gives 0 and "A/B" gives 2; both fall short of
    // the three letters a usable name needs.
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
    // Whole keys come before the suffix rule, which would shorten "delay_ms" to "Delay" and
    // "decay_s" to "Decay".
    if (key == "delay_ms") return "Delay time";
    if (key == "decay_s")  return "Decay time";
    if (key == "q")        return "Q";

    auto name = key;

    // At most one suffix goes. The leading underscore keeps "_s" from matching "attack_ms", so the
    // order of the list does not matter.
    for (auto* suffix : { "_dbtp", "_db", "_ms", "_hz", "_pct", "_st", "_s" })
    {
        if (name.endsWith (suffix))
        {
            name = name.dropLastCharacters ((int) std::strlen (suffix));
            break;
        }
    }

    name = name.replaceCharacter ('_', ' ').trim();

    // A key that is nothing but a suffix, such as "_ms", is returned as it came rather than as an
    // empty name.
    if (name.isEmpty())
        return key;

    return name.substring (0, 1).toUpperCase() + name.substring (1);
}

juce::String spokenFromTooltip (const juce::String& tooltip)
{
    static const juce::String separators[] = { juce::String::fromUTF8 (" \xe2\x80\x94 "), " - ", ": ", ". ", " (", "\n",
                                               juce::String::fromUTF8 (" \xc2\xb7 "), ", " };
    const auto text = tooltip.trim();

    // The first phrase ends at the earliest separator; one that opens the text starts
    // no phrase, so the search begins after the first character.
    int cut = text.length();
    // The smallest position wins whatever the order of the list: "Gain: output level, in dB" has
    // ": " at 4 and ", " at 18, so the name is "Gain".
    for (const auto& separator : separators)
        if (const auto at = text.indexOf (1, separator); at > 0)
            cut = juce::jmin (cut, at);

    auto name = text.substring (0, cut).trim();
    // A full stop at the very end has no space after it, so no separator caught it.
    if (name.endsWithChar ('.'))
        name = name.dropLastCharacters (1);

    constexpr int longest = 48;
    if (name.length() <= longest)
        return name;

    name = name.substring (0, longest);
    const auto lastSpace = name.lastIndexOfChar (' ');
    return lastSpace > 0 ? name.substring (0, lastSpace).trimEnd() : name;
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

            // A button's text stands in for an empty title, not for a short one. Titles given
            // below have three letters or more, so a second pass leaves them alone.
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

        // Goes into controls as well as plain containers, since either may hold further controls;
        // the root itself is not named.
        named += nameUnnamedControls (*child);
    }

    return named;
}

} // namespace dawui
