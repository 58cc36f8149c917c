// The application look-and-feel: colours, typefaces, buttons, toggles, alerts, text fields,
// combo boxes, sliders, bubbles and call-out boxes. Menus and tooltips: PelvaronLookAndFeelMenus.cpp.
#include "daw/look/PelvaronLookAndFeel.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/KeptLayers.h"
#include "daw/look/LookPainters.h"
#include "daw/look/PelFonts.h"
#include "daw/look/PelPalette.h"
#include "daw/look/TextScale.h"

#include <set>

namespace
{
    using P = PelPalette;

    // The local bounds moved half a pixel right and down and one pixel smaller (not below 0),
    // so that one-pixel outlines fall on whole pixels.
    juce::Rectangle<float> insetBounds (const juce::Component& c)
    {
        // An 80 × 24 component gives 0.5, 0.5, 79 × 23, so a one-pixel line on the right edge is
        // centred on 79.5 and covers just the last pixel column.
        return { 0.5f, 0.5f, (float) juce::jmax (c.getWidth() - 1, 0), (float) juce::jmax (c.getHeight() - 1, 0) };
    }

    // Reads a yes/no drawing choice that the component carries in its property set. A component
    // without the property counts as false, so plain components need no setup.
    bool flag (const juce::Component& c, const char* name)
    {
        return (bool) c.getProperties().getWithDefault (name, false);
    }

    // The characters a TrueType font maps to a glyph, read from its "cmap" table (formats 4
    // and 12 of the Unicode subtables).
    std::set<juce::juce_wchar> mappedCharacters (const void* data, size_t size)
    {
        // Font files are big-endian, so the numbers are put together byte by byte. The two readers
        // take offsets from the start of the file and give 0 for a 16-bit word that would pass the
        // end, so a cut-off table yields missing characters instead of a read outside the data.
        std::set<juce::juce_wchar> mapped;
        const auto* b = static_cast<const juce::uint8*> (data);
        auto u16 = [&] (size_t at) -> juce::uint32 { return at + 2 <= size ? (juce::uint32) ((b[at] << 8) | b[at + 1]) : 0u; };
        auto u32 = [&] (size_t at) -> juce::uint32 { return (u16 (at) << 16) | u16 (at + 2); };
        size_t cmap = 0;

        // The table directory follows a 12-byte header in records of 16 bytes: the tag comes first
        // and the table's offset 8 bytes in. Record 2 thus starts at 44 and its offset is read at
        // 52.
        for (juce::uint32 i = 0, tables = u16 (4); i < tables; ++i)
            if (u32 (12 + 16 * i) == 0x636d6170)   // "cmap"
                cmap = u32 (12 + 16 * i + 8);

        // With no such table the set stays empty, and RajdhaniTypeface then sends every character
        // from 0x20 up to its fallback face.
        if (cmap == 0)
            return mapped;

        for (juce::uint32 i = 0, count = u16 (cmap + 2); i < count; ++i)
        {
            const auto platform = u16 (cmap + 4 + 8 * i), encoding = u16 (cmap + 6 + 8 * i);

            // Takes the Unicode platform, and of the Windows platform the encodings 1 (16-bit
            // Unicode) and 10 (full Unicode). Other encodings number characters differently and
            // would put wrong entries in the set. Results of several subtables are merged.
            if (! (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))))
                continue;

            const size_t sub = cmap + u32 (cmap + 8 + 8 * i);
            const auto format = u16 (sub);

            if (format == 4)
            {
                // The file stores twice the segment count. Four parallel arrays of 16-bit words
                // follow, with one padding word after the first: for 3 segments they start at sub
                // + 14, + 22, + 28 and + 34.
                const auto segments = u16 (sub + 6) / 2;
                const size_t ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                             offsets = deltas + 2 * segments;

                for (juce::uint32 s = 0; s < segments; ++s)
                {
                    const auto start = u16 (starts + 2 * s), end = u16 (ends + 2 * s), delta = u16 (deltas + 2 * s);
                    const auto rangeOffset = u16 (offsets + 2 * s);

                    // The last segment of this format is a closing mark that ends at 0xffff, which
                    // is no character, so the loop stops before it.
                    for (juce::uint32 c = start; c <= end && c != 0xffff; ++c)
                    {
                        // Without a range offset the glyph is character plus delta, modulo 65536:
                        // 0x20 with delta 0xffe3 gives 3. Otherwise the range offset counts in
                        // bytes from its own place in the array to the segment's glyph list. Only
                        // zero or not zero matters here, so the delta is not added to a listed
                        // glyph.
                        const auto glyph = rangeOffset == 0 ? ((c + delta) & 0xffff)
                                                            : u16 (offsets + 2 * s + rangeOffset + 2 * (c - start));
                        if (glyph != 0)
                            mapped.insert ((juce::juce_wchar) c);
                    }
                }
            }
            else if (format == 12)
            {
                // Each 12-byte group holds the first character, the last character and a first
                // glyph number, which is not needed here. The limit 0x110000 is the end of Unicode
                // and keeps a damaged group from running through billions of values.
                for (juce::uint32 g = 0, groups = u32 (sub + 12); g < groups; ++g)
                    for (auto c = u32 (sub + 16 + 12 * g), end = u32 (sub + 20 + 12 * g); c <= end && c < 0x110000; ++c)
                        mapped.insert ((juce::juce_wchar) c);
            }
        }

        return mapped;
    }

    // A Rajdhani cut that draws the characters it has not (arrows, ticks, carets, symbols) in
    // the system's sans-serif face: the embedded faces would draw them as empty boxes.
    class RajdhaniTypeface : public juce::Typeface
    {
    public:
        // Takes the name and style of the Rajdhani face, so the pair presents itself as one
        // typeface. The system face may be null; the first face then draws everything.
        RajdhaniTypeface (juce::Typeface::Ptr face, std::set<juce::juce_wchar> chars, juce::Typeface::Ptr system)
            : Typeface (face->getName(), face->getStyle()), primary (face), fallback (system), mapped (std::move (chars))
        {
        }

        // The metrics come from the Rajdhani face alone, so a character borrowed from the fallback
        // does not move the baseline or change the line height.
        float getAscent() const override                { return primary->getAscent(); }
        float getDescent() const override               { return primary->getDescent(); }
        float getHeightToPointsFactor() const override  { return primary->getHeightToPointsFactor(); }

        // Measures through getGlyphPositions, so the width includes the switches between faces and
        // agrees with what is drawn.
        float getStringWidth (const juce::String& text) override
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            getGlyphPositions (text, glyphs, offsets);
            return offsets.isEmpty() ? 0.0f : offsets.getLast();
        }

        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& offsets) override
        {
            // The offsets hold one entry more than the glyphs: the start of each glyph and, last,
            // the end of the text. An empty text leaves the single 0, hence width 0.
            offsets.add (0.0f);
            float x = 0.0f;
            auto t = text.getCharPointer();

            while (! t.isEmpty())
            {
                // A run of characters that one face draws keeps that face's kerning.
                const bool own = has (*t);
                // Reading at least one character per run is certain, as the run's own first
                // character set the value it is compared with; the outer loop therefore always
                // moves on.
                juce::String run;

                while (! t.isEmpty() && has (*t) == own)
                    run += t.getAndAdvance();

                auto* face = own || fallback == nullptr ? primary.get() : fallback.get();
                juce::Array<int> runGlyphs;
                juce::Array<float> runOffsets;
                face->getGlyphPositions (run, runGlyphs, runOffsets);

                // Each run is measured from 0, so its offsets are shifted by the width so far and
                // its leading 0 is skipped. Runs with offsets 0, 0.5, 1.1 and 0, 0.6 join to 0,
                // 0.5, 1.1, 1.7.
                for (int i = 0; i < runGlyphs.size(); ++i)
                {
                    glyphs.add (runGlyphs[i]);
                    offsets.add (x + runOffsets[i + 1]);
                }

                x += runOffsets.isEmpty() ? 0.0f : runOffsets.getLast();
            }
        }

        // Chooses the face by the same test as getGlyphPositions. The two must stay in step, or a
        // glyph number given by one face would be looked up in the other.
        bool getOutlineForGlyph (int glyph, juce::Path& path) override
        {
            // Both faces number their glyphs by character.
            auto* face = has ((juce::juce_wchar) glyph) || fallback == nullptr ? primary.get() : fallback.get();
            return face->getOutlineForGlyph (glyph, path);
        }

    private:
        // Control characters below 0x20 count as the face's own, so a line break or tab in a text
        // does not start a run in the fallback face.
        bool has (juce::juce_wchar c) const { return c < 0x20 || mapped.count (c) > 0; }

        juce::Typeface::Ptr primary, fallback;
        std::set<juce::juce_wchar> mapped;
    };

    struct Typefaces
    {
        juce::Typeface::Ptr medium, semiBold;
    };

    // Builds one cut from a compiled-in resource. Answers null when the resource is unknown or the
    // system refuses the font data; getTypefaceForFont then uses the framework's choice.
    juce::Typeface::Ptr makeRajdhani (const char* resource, bool bold)
    {
        int size = 0;
        auto* data = pelfonts::getNamedResource (resource, size);

        if (data == nullptr)
            return {};

        auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

        if (face == nullptr)
            return {};

        // The system's own sans-serif, asked of the framework directly, not of a look-and-feel.
        auto system = juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f,
                                                                         bold ? juce::Font::bold : juce::Font::plain));
        return new RajdhaniTypeface (face, mappedCharacters (data, (size_t) size), system);
    }

    const Typefaces& rajdhani()
    {
        // Built at the first call and kept, since reading the character tables is too much work
        // for each font request. The building must not ask this look-and-feel for a typeface:
        // getTypefaceForFont calls this function and would enter it again before the static is
        // ready.
        static const Typefaces faces { makeRajdhani ("RajdhaniMedium_ttf", false), makeRajdhani ("RajdhaniSemiBold_ttf", true) };
        return faces;
    }

    // The LCD well of a "well" button, a combo box and a bar value field.
    void lcdWell (juce::Graphics& g, juce::Rectangle<float> r)
    {
        hw::lcdWell (g, r, 3.0f, 1.0f);
    }

    // Null for a component that is not inside an alert; the button painters use this as their test
    // for alert buttons. Only parents are searched, not the component itself.
    juce::AlertWindow* alertOf (const juce::Component& c)
    {
        return c.findParentComponentOfClass<juce::AlertWindow>();
    }

    bool isWarning (const juce::AlertWindow& alert)
    {
        return alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
    }

    // The button that the Return key triggers is taken as the alert's main answer: its background
    // is drawn lit and its text white.
    bool answersReturn (const juce::Button& b)
    {
        return b.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    }

    // A colour set on the button itself wins over the one from applyPalette, so single buttons can
    // light up in their own colour.
    juce::Colour onColour (const juce::Button& b)
    {
        return b.findColour (juce::TextButton::buttonOnColourId);
    }
}

PelvaronLookAndFeel::PelvaronLookAndFeel()
{
    // Takes the colours the palette holds at this moment; a skin chosen later needs another call
    // of applyPalette.
    applyPalette();
}

PelvaronLookAndFeel::~PelvaronLookAndFeel() = default;

// Copies palette values into the look-and-feel's own colour table, where they stay as they were
// copied. After PelPalette::setTheme this must run again, or the carets, text highlights, lit
// buttons and tooltip texts keep the old skin. The painters below that read the palette directly
// follow at their next paint.
void PelvaronLookAndFeel::applyPalette()
{
    setColour (juce::ResizableWindow::backgroundColourId, P::bg);
    setColour (juce::Slider::textBoxTextColourId, P::text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, P::textDim);
    setColour (juce::TextButton::textColourOffId, P::textDim);
    setColour (juce::TextButton::buttonColourId, P::panelHi);
    setColour (juce::TextButton::buttonOnColourId, P::accent);
    setColour (juce::TextEditor::highlightColourId, P::accent.withAlpha (0.3f));
    setColour (juce::CaretComponent::caretColourId, P::accent);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfa17191b));
    setColour (juce::PopupMenu::textColourId, P::text);
    setColour (juce::PopupMenu::headerTextColourId, P::textDim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff33383c));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff1b1e20));
    setColour (juce::AlertWindow::textColourId, P::text);
    setColour (juce::AlertWindow::outlineColourId, P::border);
    setColour (juce::DocumentWindow::textColourId, P::text);
    setColour (juce::TooltipWindow::textColourId, P::lcdText);
}

// The point of the 0 to 1 travel that drawRotarySlider hands to the knob painters as the centre:
// the middle for a slider flagged "bipolar", the lower end for others.
float PelvaronLookAndFeel::arcOrigin (const juce::Slider& slider)
{
    return flag (slider, "bipolar") ? 0.5f : 0.0f;
}

juce::Typeface::Ptr PelvaronLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();

    // Fonts made without a typeface name, or with the default sans-serif name, get Rajdhani; a
    // font that names another typeface keeps it. Bold selects the semi-bold cut, and other styles
    // use the medium one.
    if (name.isEmpty() || name == juce::Font::getDefaultSansSerifFontName())
    {
        const auto& faces = rajdhani();
        auto face = font.isBold() ? faces.semiBold : faces.medium;

        if (face != nullptr)
            return face;
    }

    return LookAndFeel_V4::getTypefaceForFont (font);
}

// Draws just the thumb, with no track behind it. The thumb is 4 pixels thick and centred across
// the bar: in a bar 10 wide at x = 0 it covers 3 to 7. It brightens while the mouse is anywhere
// over the bar, not only over the thumb.
void PelvaronLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                                         int thumbStart, int thumbSize, bool, bool)
{
    const auto thumb = vertical ? juce::Rectangle<float> ((float) (x + width / 2 - 2), (float) thumbStart, 4.0f, (float) thumbSize)
                                : juce::Rectangle<float> ((float) thumbStart, (float) (y + height / 2 - 2), (float) thumbSize, 4.0f);
    g.setColour (bar.isMouseOver (true) ? P::panelHi : P::panel);
    g.fillRoundedRectangle (thumb, 2.0f);
}

// The cases are tried in order and the first match draws the whole background, so the order is
// part of the look. A button in an alert ignores its flags, and a disabled "glass" or "noBorder"
// button never reaches the disabled case further down. The background colour passed in counts only
// for "noBorder".
void PelvaronLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                                bool hover, bool down)
{
    const auto r = insetBounds (button);

    if (auto* alert = alertOf (button))
    {
        hw::glassKey (g, r, hover, down, answersReturn (button), isWarning (*alert) ? juce::Colour (0xffe0524c) : P::accent, 4.0f);
        return;
    }

    if (flag (button, "well"))
    {
        lcdWell (g, r);

        // The wash and the accent outline go over the finished well, stronger while pressed than
        // while hovered. A disabled button gets neither.
        if (button.isEnabled() && (hover || down))
        {
            g.setColour (juce::Colours::white.withAlpha (down ? 0.12f : 0.07f));
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (P::accent.withAlpha (down ? 0.55f : 0.38f));
            g.drawRoundedRectangle (r.reduced (1.0f), 3.0f, 1.0f);
        }

        // The cursor is kept in step with the enabled state from within painting, so it changes at
        // the first paint after the state does. Comparing first means a paint that finds the right
        // cursor sets nothing.
        const auto cursor = button.isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;

        if (button.getMouseCursor() != juce::MouseCursor (cursor))
            button.setMouseCursor (cursor);

        return;
    }

    if (flag (button, "glass"))
    {
        hw::glassKey (g, r, hover, down, button.getToggleState(), onColour (button), 2.5f);
        return;
    }

    if (flag (button, "noBorder"))
    {
        // Starts as transparent black, which means no fill. A toggled button at rest therefore
        // draws no background, even with an opaque colour passed in; its state shows in the text
        // colour that drawButtonText picks.
        juce::Colour fill;

        if (button.getToggleState())
        {
            if (hover || down)
                fill = P::panelHi.withAlpha (down ? 0.5f : 0.3f);
        }
        else if (background.isTransparent())
        {
            if (hover || down)
                fill = P::panelHi.withAlpha (down ? 0.8f : 0.45f);
        }
        else
        {
            // Pressed is tested before hovered because a pressed button is usually hovered as
            // well.
            fill = down ? background.brighter (0.18f) : (hover ? background.brighter (0.09f) : background);
        }

        if (! fill.isTransparent())
        {
            g.setColour (fill);
            g.fillRoundedRectangle (r, 5.0f);
        }

        return;
    }

    // Flat and half transparent, with no hover, press or toggle state shown.
    if (! button.isEnabled())
    {
        g.setColour (P::deck.withAlpha (0.55f));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (P::border.withAlpha (0.75f));
        g.drawRoundedRectangle (r.reduced (1.0f), 3.0f, 1.0f);
        return;
    }

    // The call-out box may be any parent of the button, but the dialog window must be the
    // outermost component. Buttons in alerts were already handled above.
    if (button.findParentComponentOfClass<juce::CallOutBox>() != nullptr
        || dynamic_cast<juce::DialogWindow*> (button.getTopLevelComponent()) != nullptr)
    {
        hw::glassKey (g, r, hover, down, button.getToggleState(), onColour (button), 3.0f);
        return;
    }

    hw::raisedButton (g, r, hover, down, button.getToggleState(), 3.0f);
}

// The font depends on the "caps" flag and not on the button's height. The flag changes only size
// and spacing here; drawButtonText does the upper-casing.
juce::Font PelvaronLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    if (flag (button, "caps"))
        return juce::Font (10.5f, juce::Font::bold).withExtraKerningFactor (0.07f);

    return juce::Font (13.0f, juce::Font::bold);
}

// Draws the text by the first case that fits: alert button, centred dropdown, plain dropdown,
// power sign, ordinary text. Colours pass through one shading step, so the hover and disabled
// looks agree between the cases.
void PelvaronLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool hover, bool down)
{
    const bool enabled = button.isEnabled();
    const float alphaFactor = enabled ? 1.0f : 0.45f;
    // Only enabled "well" and "dropdown" buttons answer the mouse in their text. For a disabled
    // button the brightening stays 0 and only the alpha factor 0.45 applies.
    const bool brightens = enabled && (flag (button, "well") || flag (button, "dropdown"));
    const float brighten = ! brightens ? 0.0f : (down ? 0.45f : (hover ? 0.28f : 0.0f));
    auto shade = [&] (juce::Colour c) { return (brighten > 0.0f ? c.brighter (brighten) : c).withMultipliedAlpha (alphaFactor); };

    const auto on = onColour (button), off = button.findColour (juce::TextButton::textColourOffId);
    auto font = getTextButtonFont (button, button.getHeight());
    const auto bounds = button.getLocalBounds();
    const auto text = button.getButtonText();

    if (auto* alert = alertOf (button))
    {
        juce::ignoreUnused (alert);
        g.setFont (font.withExtraKerningFactor (0.06f));
        // In an alert the toggle state and the button's own text colours are left aside; only the
        // answer to Return stands out.
        g.setColour (shade (answersReturn (button) ? juce::Colours::white : P::text));
        g.drawText (text.toUpperCase(), bounds, juce::Justification::centred, false);
        return;
    }

    const auto textColour = shade (button.getToggleState() ? on : off);
    const bool dropdown = flag (button, "dropdown");

    if (dropdown && flag (button, "centred"))
    {
        const juce::Font small (9.0f);
        const auto arrow = juce::String::fromUTF8 ("\xe2\x86\x92"), caret = juce::String::fromUTF8 ("\xe2\x96\xbe");
        const int a = juce::roundToInt (small.getStringWidthFloat (arrow));
        const int t = juce::roundToInt (font.getStringWidthFloat (text));
        const int c = juce::roundToInt (small.getStringWidthFloat (caret));
        // Arrow, text and caret are centred as one group with two gaps of 5, the 10 in the sum.
        // With width 120 and parts of 9, 50 and 7 the group is 76 wide: the arrow starts at 22,
        // the text at 36 and the caret at 91, ending at 98.
        const int start = bounds.getX() + bounds.getWidth() / 2 - (a + t + c + 10) / 2;
        const int y = bounds.getY(), h = bounds.getHeight();

        g.setFont (small);
        g.setColour (shade (P::textDim));
        // The measured widths are rounded and may come out a fraction short, so each part gets one
        // pixel more to be drawn in.
        g.drawText (arrow, start, y, a + 1, h, juce::Justification::centredLeft, false);
        g.setFont (font);
        g.setColour (textColour);
        g.drawText (text, start + a + 5, y, t + 1, h, juce::Justification::centredLeft, false);
        g.setFont (small);
        g.setColour (shade (P::textDim));
        g.drawText (caret, start + a + 5 + t + 5, y, c + 1, h, juce::Justification::centredLeft, false);
        return;
    }

    if (dropdown)
    {
        g.setFont (font);
        g.setColour (textColour);
        // The text keeps 8 pixels free on both sides, while the caret ends 6 pixels from the right
        // edge, whatever the length of the text.
        g.drawText (text, bounds.getX() + 8, bounds.getY(), bounds.getWidth() - 16, bounds.getHeight(), juce::Justification::centredLeft, false);
        g.setFont (juce::Font (9.0f));
        g.setColour (shade (P::textDim));
        g.drawText (juce::String::fromUTF8 ("\xe2\x96\xbe"), bounds.getX(), bounds.getY(), bounds.getWidth() - 6, bounds.getHeight(),
                    juce::Justification::centredRight, false);
        return;
    }

    if (hw::isPowerSign (text))
    {
        // Drawn, not typeset: the interface fonts may not carry the sign.
        const auto area = bounds.toFloat();
        // The sign follows the smaller of button and font height: a button 24 high with the 13
        // point font gives a radius of 13 * 0.34 = 4.42.
        const float radius = juce::jmin (area.getHeight(), font.getHeight()) * 0.34f;

        // When on, a wider and fainter stroke goes down first and shows as a glow around the sharp
        // sign drawn over it.
        if (button.getToggleState())
        {
            g.setColour (textColour.withMultipliedAlpha (0.3f));
            hw::powerSign (g, area, radius, 2.6f);
        }

        g.setColour (textColour);
        hw::powerSign (g, area, radius, 1.4f);
        return;
    }

    const auto shown = flag (button, "caps") ? text.toUpperCase() : text;
    g.setFont (font);

    // A lit text gets its glow from two faint copies, one pixel to the left and one to the right.
    // They must come before the sharp text, which covers their middle.
    if (button.getToggleState())
    {
        g.setColour (textColour.withMultipliedAlpha (0.3f));
        keptlayer::drawText (g, shown, bounds.translated (-1, 0), juce::Justification::centred);
        keptlayer::drawText (g, shown, bounds.translated (1, 0), juce::Justification::centred);
    }

    g.setColour (textColour);
    keptlayer::drawText (g, shown, bounds, juce::Justification::centred);
}

void PelvaronLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool hover, bool down)
{
    const bool enabled = button.isEnabled(), on = button.getToggleState();
    // The box is at most 15 pixels and shrinks with low buttons: height 24 gives 15 at y = 4.5,
    // height 12 gives 10 at y = 1.
    const float s = (float) juce::jmin (button.getHeight() - 2, 15);
    const juce::Rectangle<float> box (1.0f, ((float) button.getHeight() - s) / 2.0f, s, s);
    hw::raisedButton (g, box, hover && enabled, down, on, 2.5f);

    if (on)
    {
        const auto c = enabled ? P::accent : P::textFaint;
        g.setColour (c.withAlpha (enabled ? 0.28f : 0.15f));
        // Two squares make the mark, the faint larger one forming a rim round the bright one. For
        // a box of 15 they are 7.8 and 5.7 wide.
        g.fillRect (box.reduced (0.24f * s));
        g.setColour (c);
        g.fillRect (box.reduced (0.31f * s));
    }

    if (button.getButtonText().isNotEmpty())
    {
        g.setFont (juce::Font (12.0f));
        g.setColour (! enabled ? P::textFaint : (on ? P::text : P::textDim));
        // The text starts 8 pixels right of the box, which begins at x = 1, and takes the rest of
        // the width; a text that is too long ends in an ellipsis.
        g.drawText (button.getButtonText(), juce::Rectangle<float> (s + 9.0f, 0.0f, (float) button.getWidth() - s - 9.0f,
                                                                    (float) button.getHeight()),
                    juce::Justification::centredLeft, true);
    }
}

// Draws the title and the message itself and leaves the text area and the layout it is handed
// unused, so changes to those do not show here.
void PelvaronLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&, juce::TextLayout&)
{
    const auto r = insetBounds (alert);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.045f));
    g.drawLine (r.getX() + 9.0f, 1.0f, r.getRight() - 2.0f, 1.0f, 1.0f);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (r, 6.0f, 1.0f);

    // Leaves about 18 pixels on each side: an alert 400 wide gives 399.5 - 36 = 363.5. Very narrow
    // alerts make this negative, hence the lower limits where it is used.
    const float width = r.getRight() - 36.0f;
    g.setFont (getAlertWindowTitleFont().withExtraKerningFactor (0.1f));
    g.setColour (isWarning (alert) ? juce::Colour (0xffe0524c) : juce::Colour (0xffe8ecef));
    g.drawText (alert.getName().toUpperCase(), juce::Rectangle<float> (18.0f, 16.0f, juce::jmax (width, 0.0f), 18.0f),
                juce::Justification::topLeft, false);

    juce::String message;

    // The message is read from the alert's first label child. An alert without a label shows its
    // title alone.
    for (auto* child : alert.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            message = label->getText();
            break;
        }

    const auto prefix = alert.getName() + ". ";

    // The label's text may open with the alert's name, which already stands above as the title.
    // With the name "Delete" the text "Delete. Are you sure?" is drawn as "Are you sure?".
    if (message.startsWith (prefix))
        message = message.substring (prefix.length());

    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.append (message, getAlertWindowMessageFont(), P::textDim);
    text.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (text, juce::jmax (width, 1.0f));
    // The message area runs from below the title to above a strip of button height: an alert 160
    // high leaves 159 - 42 - 30 = 87.
    layout.draw (g, { 18.0f, 42.0f, juce::jmax (width, 0.0f),
                      juce::jmax (r.getHeight() - 42.0f - (float) getAlertWindowButtonHeight(), 0.0f) });
}

// Also the height drawAlertBox keeps free below the message. It stays fixed, while the alert fonts
// grow with the text factor.
int PelvaronLookAndFeel::getAlertWindowButtonHeight()   { return 30; }
// The factor is read at each call, so a changed text size counts from the next time the font is
// asked for.
juce::Font PelvaronLookAndFeel::getAlertWindowTitleFont()   { return juce::Font (15.0f * textscale::get(), juce::Font::bold); }
juce::Font PelvaronLookAndFeel::getAlertWindowMessageFont() { return juce::Font (14.5f * textscale::get()); }
juce::Font PelvaronLookAndFeel::getAlertWindowFont()        { return juce::Font (13.0f * textscale::get()); }

// The "noBorder" flag removes both this fill and the outline, so such a field shows whatever lies
// behind it.
void PelvaronLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (flag (editor, "noBorder"))
        return;

    const auto colour = editor.findColour (juce::TextEditor::backgroundColourId);
    // A transparent background colour is taken as not chosen and replaced by the palette's; a
    // field that is meant to stay clear needs the flag instead.
    g.setColour (colour.isTransparent() ? P::deck : colour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
}

void PelvaronLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (flag (editor, "noBorder"))
        return;

    juce::Colour colour;

    // Focus counts when a child component of the editor holds it too. The accent then replaces any
    // outline colour set on the editor.
    if (editor.hasKeyboardFocus (true))
        colour = P::accent.withAlpha (0.55f);
    else
    {
        colour = editor.findColour (juce::TextEditor::outlineColourId);

        if (colour.isTransparent())
            colour = P::border;
    }

    g.setColour (colour);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), 5.0f, 1.0f);
}

// Draws only the body, with no pointer towards the tip. The body is inset by half a pixel as in
// insetBounds, but keeps its own position, since it need not start at the component's corner.
void PelvaronLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&, const juce::Rectangle<float>& body)
{
    const juce::Rectangle<float> r (body.getX() + 0.5f, body.getY() + 0.5f, juce::jmax (body.getWidth() - 1.0f, 0.0f),
                                    juce::jmax (body.getHeight() - 1.0f, 0.0f));
    g.setColour (P::lcd.withAlpha (0.97f));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    // The light line stops 3 pixels short at both ends, the corner radius, so it does not stick
    // out of the rounded corners.
    g.drawLine (r.getX() + 3.0f, r.getY() + 1.0f, r.getRight() - 3.0f, r.getY() + 1.0f, 1.0f);
    g.setColour (P::border);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
}

void PelvaronLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto r = insetBounds (box);
    g.setColour (P::lcd);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawLine (3.5f, 1.5f, (float) width - 3.0f, 1.5f, 1.6f);
    g.setColour (juce::Colour (0xff060808));
    g.drawRoundedRectangle (r.reduced (1.0f), 3.0f, 1.0f);

    // The same wash and accent outline as a hovered "well" button, so both kinds of field react
    // alike. The pressed state passed in is not used.
    if (box.isEnabled() && box.isMouseOver (true))
    {
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (P::accent.withAlpha (0.38f));
        g.drawRoundedRectangle (r.reduced (1.0f), 3.0f, 1.0f);
    }

    // The caret is drawn as a path and needs no font. It is 8 wide and 5 high, from 15 to 7 pixels
    // before the right edge: in a box of 120 × 24 it goes from 105 to 113 and from 9.5 down to
    // 14.5.
    juce::Path caret;
    const float cy = (float) height / 2.0f;
    caret.startNewSubPath ((float) width - 15.0f, cy - 2.5f);
    caret.lineTo ((float) width - 11.0f, cy + 2.5f);
    caret.lineTo ((float) width - 7.0f, cy - 2.5f);
    g.setColour (P::textDim.withAlpha (box.isEnabled() ? 0.85f : 0.4f));
    g.strokePath (caret, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font PelvaronLookAndFeel::getComboBoxFont (juce::ComboBox&)  { return juce::Font (13.0f, juce::Font::bold); }
juce::Font PelvaronLookAndFeel::getSliderPopupFont (juce::Slider&) { return juce::Font (13.0f, juce::Font::bold); }
int PelvaronLookAndFeel::getSliderPopupPlacement (juce::Slider&)   { return juce::BubbleComponent::above; }

void PelvaronLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // In a box 120 wide the label covers 8 to 106, which leaves the last 14 pixels to the caret
    // side.
    label.setBounds (8, 0, box.getWidth() - 22, box.getHeight());
    label.setFont (getComboBoxFont (box));
    // The colour is stored in the label, so it reflects the skin and the enabled state at the time
    // of this call, unlike the parts that drawComboBox reads anew at each paint.
    label.setColour (juce::Label::textColourId, P::lcdText.withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.45f));
}

// The menu opens at the selected item in one column, at least as wide as the box. Its items take
// the label's height, which positionComboBoxText sets to the height of the box.
juce::PopupMenu::Options PelvaronLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withInitiallySelectedItem (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (label.getHeight());
}

void PelvaronLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float minPos,
                                            float maxPos, const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the two bar styles are drawn here, as value fields that show the number and no filled
    // length; other linear styles keep the framework's drawing.
    if (style != juce::Slider::LinearBar && style != juce::Slider::LinearBarVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, pos, minPos, maxPos, style, slider);
        return;
    }

    const auto r = insetBounds (slider);
    lcdWell (g, r);
    const auto text = slider.getTextFromValue (slider.getValue());

    if (slider.isMouseOverOrDragging())
    {
        g.setColour (juce::Colours::white.withAlpha (0.03f));
        g.fillRoundedRectangle (r, 3.0f);
    }

    const auto& props = slider.getProperties();
    // The tint is a 32-bit ARGB number, and an opaque one such as 0xff20bd86 is too large for a
    // signed 32-bit integer. Reading it as 64 bits and then cutting it to 32 keeps all of its
    // bits.
    const auto tint = props.contains ("tint") ? juce::Colour ((juce::uint32) (juce::int64) props["tint"]) : juce::Colours::transparentBlack;
    const auto label = props.getWithDefault ("fieldLabel", juce::String()).toString();

    // From 42 pixels on, a field with a label shows the label at the left and the value at the
    // right, each 6 pixels from its edge. A narrower field drops the label and centres the value.
    if (width > 41 && label.isNotEmpty())
    {
        hw::lcdValue (g, text, { x, y, width - 6, height }, 12.0f, true, juce::Justification::centredRight, tint);
        g.setFont (juce::Font (8.5f, juce::Font::bold));
        g.setColour (P::textFaint);
        g.drawText (label.toUpperCase(), x + 6, y, width - 12, height, juce::Justification::centredLeft, true);
        return;
    }

    hw::lcdValue (g, text, { x, y, width, height }, 12.0f, true, juce::Justification::centred, tint);
}

void PelvaronLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float, float, juce::Slider& slider)
{
    // Keeps 3 pixels free on each side, so a slider of 60 × 60 gives the knob 54 × 54; sizes under
    // 6 give 0 and not a negative area.
    const juce::Rectangle<float> area ((float) x + 3.0f, (float) y + 3.0f, (float) juce::jmax (width - 6, 0), (float) juce::jmax (height - 6, 0));
    const auto& props = slider.getProperties();
    const float centre = arcOrigin (slider);

    // The presence of "revKnob" decides, whatever its value, and the value is passed on as a
    // number. Such knobs take neither the tint nor the mouse state. The start and end angles
    // handed in are not used for either kind.
    if (props.contains ("revKnob"))
    {
        revskin::knob (g, area, sliderPos, slider.isEnabled(), centre, (int) props["revKnob"]);
        return;
    }

    const auto colour = props.contains ("tint") ? juce::Colour ((juce::uint32) (juce::int64) props["tint"]) : P::accent;
    hw::knob (g, area, sliderPos, colour, slider.isEnabled(), centre, slider.isMouseOverOrDragging (true));
}

// The path already contains the box with its arrow, so one fill and one stroke draw both without a
// seam. The image offered for caching stays unused, and the background is drawn anew at each
// paint.
void PelvaronLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g, const juce::Path& path, juce::Image&)
{
    g.setColour (P::lcd.withAlpha (0.97f));
    g.fillPath (path);
    g.setColour (P::border);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}
