#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small buttons of the file browser's frame: the tabs, the word toggles (chips and search
    scope), the filter clear cross and the action rows (scan, browse). Each reads the palette
    when it paints. */
namespace filebrowser
{
    /** One of the five tabs: its title in the interface typeface, an accent bar under it when
        selected. `fontScale` shrinks the text when the tabs do not fit. */
    class TabButton : public juce::Button
    {
    public:
        explicit TabButton (const juce::String& title) : juce::Button (title) {}

        /** 11.5 pt times the scale, bold when selected. */
        static juce::Font font (float scale, bool selected);

        float fontScale = 1.0f;

        void paintButton (juce::Graphics&, bool hovered, bool pressed) override;
    };

    /** A word that is on or off: the filter chips and the search scope. */
    class WordToggle : public juce::Button
    {
    public:
        explicit WordToggle (const juce::String& word) : juce::Button (word) {}

        /** 10.5 pt, bold when on. */
        static juce::Font font (bool on);

        void paintButton (juce::Graphics&, bool hovered, bool pressed) override;
    };

    /** The cross that clears the filters. */
    class ClearButton : public juce::Button
    {
    public:
        ClearButton() : juce::Button ("clear") {}

        void paintButton (juce::Graphics&, bool hovered, bool pressed) override;
    };

    /** A row-wide button with an icon text and a label ("Scan for plug-ins…"). */
    class ActionRow : public juce::Button
    {
    public:
        ActionRow (const juce::String& icon, const juce::String& label, bool isPlain);

        juce::String iconText;
        bool plain = false;

        void paintButton (juce::Graphics&, bool hovered, bool pressed) override;
    };
}
