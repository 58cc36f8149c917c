/*
 * Builds the preferences controls and lays them out as a column of rows, gaps and notes. A page
 * owns its components and keeps a parallel list of raw pointers and heights; measuring and placing
 * both go through the same height rule, so the total a caller asks for matches what is laid out. A
 * row measures its hint with the layout it later paints, which lets a page grow it before drawing.
 * Heights depend on width, so a page needs its width before its content height means anything. The
 * factories at the end wrap callbacks that may be empty, and set initial values without calling
 * them.
 */
#include "daw/prefs/PrefsWidgets.h"

#include "daw/look/PelPalette.h"

namespace dawprefs::detail
{
    //==============================================================================
    Page::~Page()
    {
        // Done here rather than left to the members, so that the children go last first while the
        // page is still whole.
        clear();
    }

    // The raw pointer is read before the move empties the unique_ptr. Nothing is placed here: the
    // component gets its bounds the next time resized() runs.
    void Page::addOwned (std::unique_ptr<juce::Component> c, int height)
    {
        auto* raw = c.get();
        owned.push_back (std::move (c));
        entries.push_back ({ raw, height });
        addAndMakeVisible (raw);
    }

    void Page::clear()
    {
        // The entries hold raw pointers into the owned components, so they go first and never
        // point at a deleted one.
        entries.clear();

        while (! owned.empty())
            owned.pop_back();
    }

    // A 28 px row whose hint fits and a 10 px gap give 16 + 38 + 16 = 70. The sum can change with
    // the page's width, because rows may grow.
    int Page::contentHeight() const
    {
        int sum = 0;
        for (auto& e : entries)
            sum += heightOf (e);
        return 16 + sum + 16;
    }

    int Page::heightOf (const Entry& e) const
    {
        // Only rows grow; gaps (a null component) and other widgets keep their fixed height. Until
        // the page is wider than its two 16 px margins there is no width to wrap a hint in, so the
        // fixed height stands.
        if (auto* row = dynamic_cast<const Row*> (e.component); row != nullptr && getWidth() > 32)
            return std::max (e.height, row->heightToShowHint (getWidth() - 32));

        return e.height;
    }

    void Page::resized()
    {
        int y = 16;

        for (auto& e : entries)
        {
            const int h = heightOf (e);

            // A gap has nothing to place but still moves y on. The minimum of 10 keeps the width
            // positive on a very narrow page.
            if (e.component != nullptr)
                e.component->setBounds (16, y, std::max (10, getWidth() - 32), h);
            y += h;
        }
    }

    //==============================================================================
    namespace
    {
        // Walks the whole component tree and keeps a tooltip that a part already has. It reaches
        // only the children that exist at the time of the call.
        void spreadTooltip (juce::Component& c, const juce::String& tip)
        {
            if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c))
                if (client->getTooltip().isEmpty())
                    client->setTooltip (tip);

            for (auto* child : c.getChildren())
                spreadTooltip (*child, tip);
        }
    }

    Row::Row (const juce::String& labelText, std::unique_ptr<juce::Component> controlToOwn, int width,
              const juce::String& hintText, const juce::String& tooltipText)
        : label (labelText), hint (hintText), tooltip (tooltipText), control (std::move (controlToOwn)), controlWidth (width)
    {
        if (control != nullptr)
            addAndMakeVisible (*control);

        // The fallback must be settled before the tooltip is spread over the control below.
        if (tooltip.isEmpty())
            tooltip = hint.isNotEmpty() ? label + "\n" + hint : label;

        if (control != nullptr)
            spreadTooltip (*control, tooltip);
    }

    namespace
    {
        /** The height of a row's line: the control and the label keep it in a taller row. */
        constexpr int rowLineHeight = 28;
    }

    void Row::resized()
    {
        // A row of 28 px or more gives a control 24 px high at the top, so a row grown for its
        // hint does not stretch it.
        if (control != nullptr)
            control->setBounds (180, 2, controlWidth, std::min (getHeight(), rowLineHeight) - 4);
    }

    juce::Rectangle<int> Row::hintArea (int width, int height) const
    {
        // The hint starts 8 px right of the control and ends 8 px before the row's edge: at width
        // 568 with a 200 px control, x is 388 and the width 172, ending at 560.
        return { controlWidth + 188, 0, std::max (10, width - controlWidth - 196), height };
    }

    juce::TextLayout Row::hintLayout (int areaWidth) const
    {
        juce::AttributedString text;
        text.setWordWrap (juce::AttributedString::byWord);
        text.setJustification (juce::Justification::centredLeft);
        text.append (hint, juce::Font (11.0f), PelPalette::textFaint);

        juce::TextLayout layout;
        layout.createLayout (text, (float) areaWidth);
        return layout;
    }

    int Row::heightToShowHint (int width) const
    {
        if (hint.isEmpty())
            return 0;

        // Only the area's width matters here, and it does not depend on the height passed. paint()
        // uses the same width, so the lines break where they were measured.
        const auto area = hintArea (width, rowLineHeight);
        return (int) std::ceil (hintLayout (area.getWidth()).getHeight()) + 2;
    }

    void Row::paint (juce::Graphics& g)
    {
        const int line = std::min (getHeight(), rowLineHeight);
        g.setColour (PelPalette::textDim);
        g.setFont (juce::Font (12.0f));
        g.drawText (label, 0, 0, 168, line, juce::Justification::centredRight, true);

        if (hint.isNotEmpty())
        {
            // The hint is centred in the full height, while the label stays on the first line
            // beside the control.
            const auto area = hintArea (getWidth(), getHeight());
            hintLayout (area.getWidth()).draw (g, area.toFloat());
        }
    }

    //==============================================================================
    void Note::paint (juce::Graphics& g)
    {
        g.setColour (PelPalette::textFaint);
        g.setFont (juce::Font (11.5f));
        g.drawFittedText (text, 2, 0, getWidth() - 2, getHeight(), juce::Justification::centredLeft, 2);
    }

    void SectionHeader::paint (juce::Graphics& g)
    {
        const int bandHeight = std::max (0, getHeight() - 8);
        const auto font = juce::Font (10.5f, juce::Font::bold).withExtraKerningFactor (0.1f);
        const auto caps = title.toUpperCase();
        // The extra 10 px separate the title from the rule. A title as wide as the header or wider
        // is capped, which leaves a rule of length 0.
        const int titleWidth = std::min (getWidth(), juce::roundToInt (font.getStringWidthFloat (caps)) + 10);

        g.setFont (font);
        g.setColour (PelPalette::textFaint);
        g.drawText (caps, 0, 4, titleWidth, bandHeight, juce::Justification::centredLeft, false);

        g.setColour (PelPalette::border.withMultipliedAlpha (0.7f));
        g.fillRect (titleWidth, 4 + (bandHeight - 1) / 2, std::max (0, getWidth() - titleWidth), 1);
    }

    //==============================================================================
    std::unique_ptr<juce::ComboBox> makeCombo (const juce::StringArray& items, int selected,
                                               std::function<void (int)> onChange)
    {
        auto combo = std::make_unique<juce::ComboBox>();

        for (int i = 0; i < items.size(); ++i)
            combo->addItem (items[i], i + 1);

        // Id 0 is the combo box's "nothing selected", hence ids from 1. With 5 items, −1 gives 0,
        // 2 gives 3 and 7 gives 5; an empty list gives 0.
        const int id = selected < -1 ? 0 : std::min (selected + 1, items.size());
        combo->setSelectedId (id, juce::dontSendNotification);

        // The callback lives inside the combo, so the raw pointer cannot outlast it.
        auto* raw = combo.get();
        combo->onChange = [raw, onChange]
        {
            if (onChange && raw->getSelectedId() > 0)
                onChange (raw->getSelectedId() - 1);
        };
        return combo;
    }

    std::unique_ptr<juce::ToggleButton> makeToggle (const juce::String& caption, bool state,
                                                    std::function<void (bool)> onChange)
    {
        auto toggle = std::make_unique<juce::ToggleButton> (caption);
        toggle->setToggleState (state, juce::dontSendNotification);

        auto* raw = toggle.get();
        toggle->onClick = [raw, onChange]
        {
            if (onChange)
                onChange (raw->getToggleState());
        };
        return toggle;
    }

    std::unique_ptr<juce::TextEditor> makeField (const juce::String& text, int maxLength, const juce::String& allowed,
                                                 std::function<void (const juce::String&)> commit)
    {
        auto field = std::make_unique<juce::TextEditor>();
        field->setMultiLine (false);
        field->setPasswordCharacter (0);
        field->setText (text, juce::dontSendNotification);

        if (maxLength > 0)
            field->setInputRestrictions (maxLength, allowed);

        field->setJustification (juce::Justification::centredLeft);

        auto* raw = field.get();
        // Return and a later focus loss both commit, even when the text has not changed, so the
        // commit function must accept the same text twice.
        auto commitNow = [raw, commit]
        {
            if (commit)
                commit (raw->getText());
        };
        field->onReturnKey = commitNow;
        field->onFocusLost = commitNow;
        return field;
    }

    std::unique_ptr<juce::TextButton> makeMenuButton (const juce::String& text,
                                                      std::function<void (juce::Component&)> onClick)
    {
        auto button = std::make_unique<juce::TextButton> (text);
        auto* raw = button.get();
        button->onClick = [raw, onClick]
        {
            if (onClick)
                onClick (*raw);
        };
        return button;
    }
}
