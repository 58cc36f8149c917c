#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The shared widgets of the preferences pages (and of the export window): a page that
    stacks its entries, labelled rows, notes, section headers, and the control factories. */
namespace dawprefs::detail
{
    /** A page: its entries stacked from the top, 16 px in from every side. Not painted. */
    class Page : public juce::Component
    {
    public:
        struct Entry
        {
            juce::Component* component = nullptr;   // null for a gap
            int height = 0;
        };

        ~Page() override;

        /** Takes the component, appends it with the row height and shows it; answers it. */
        template <typename ComponentType>
        ComponentType* add (std::unique_ptr<ComponentType> c, int height)
        {
            auto* raw = c.get();
            addOwned (std::unique_ptr<juce::Component> (c.release()), height);
            return raw;
        }

        /** An entry that only takes vertical space. */
        void addGap (int height)                        { entries.push_back ({ nullptr, height }); }

        /** Empties the entries and deletes the owned components, last first. */
        void clear();

        /** 16 + the entries' heights + 16 (32 without entries). */
        int contentHeight() const;
        /** An entry's height at the page's width: a row whose hint needs more lines than its
            height holds grows to show it whole. */
        int heightOf (const Entry&) const;

        void resized() override;

        std::vector<std::unique_ptr<juce::Component>> owned;
        std::vector<Entry> entries;

    private:
        void addOwned (std::unique_ptr<juce::Component> c, int height);
    };

    /** A label right-aligned in the left 168 px, a control at x 180 and an optional hint
        to the control's right. The tooltip reaches every part of the control that has none. */
    class Row : public juce::Component
    {
    public:
        Row (const juce::String& label, std::unique_ptr<juce::Component> control, int controlWidth,
             const juce::String& hint = {}, const juce::String& tooltip = {});

        void resized() override;
        void paint (juce::Graphics&) override;

        /** Where the hint goes in a row of this size. */
        juce::Rectangle<int> hintArea (int width, int height) const;
        /** The hint laid out, wrapped at words, for a hint area this wide. */
        juce::TextLayout hintLayout (int areaWidth) const;
        /** The height a row this wide needs to show its hint whole (0 without one). */
        int heightToShowHint (int width) const;

        juce::String label, hint, tooltip;
        std::unique_ptr<juce::Component> control;
        int controlWidth = 0;
    };

    /** Holds children that its filler places; neither paints nor lays out. */
    class OwningRow : public juce::Component
    {
    public:
        std::vector<std::unique_ptr<juce::Component>> owned;
    };

    /** A faint explanatory line (at most two lines). */
    class Note : public juce::Component
    {
    public:
        explicit Note (const juce::String& text) : text (text) {}
        void paint (juce::Graphics&) override;
        juce::String text;
    };

    /** A capitalised title followed by a rule. */
    class SectionHeader : public juce::Component
    {
    public:
        explicit SectionHeader (const juce::String& title) : title (title) {}
        void paint (juce::Graphics&) override;
        juce::String title;
    };

    /** Item i gets id i + 1; the selection (−1 or below: none, past the end: the last) is set
        without a call; a pick calls onChange with its index. */
    std::unique_ptr<juce::ComboBox> makeCombo (const juce::StringArray& items, int selected,
                                               std::function<void (int)> onChange);
    /** A toggle whose click calls onChange with the new state. */
    std::unique_ptr<juce::ToggleButton> makeToggle (const juce::String& caption, bool state,
                                                    std::function<void (bool)> onChange);
    /** A one-line field: Return and focus loss commit its whole text. A maximum length above
        0 limits input to that many of the allowed characters (empty: all). */
    std::unique_ptr<juce::TextEditor> makeField (const juce::String& text, int maxLength, const juce::String& allowed,
                                                 std::function<void (const juce::String&)> commit);
    /** A text button whose clicks hand the button itself to onClick (to anchor a menu). */
    std::unique_ptr<juce::TextButton> makeMenuButton (const juce::String& text,
                                                      std::function<void (juce::Component&)> onClick);
}
