// The export panel's painting: its headers, labels and notes, the well with the summary,
// the progress or the outcome, and the two small widgets beside it.
#include "daw/export/ExportPanel.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/LookPainters.h"
#include "daw/look/PelPalette.h"

namespace export_panel_paint_detail
{
    // Shared by the overwrite note, a failed outcome and the armed overwrite message, so all three
    // read as the same kind of warning.
    const juce::Colour amber { 0xffe8913a };

    // Draws the title in capitals from x 16 and a hairline from its end to 16 pixels before the
    // right edge. With a width of 400 and a title measuring 70, w is 80, the line starts at 96 and
    // is 288 long, so it ends at 384. On a narrow panel the clamps keep both widths from going
    // negative.
    void header (juce::Graphics& g, const juce::String& title, int y, int width)
    {
        const auto font = juce::Font (10.5f, juce::Font::bold).withExtraKerningFactor (0.1f);
        const auto caps = title.toUpperCase();
        const int w = std::min (juce::roundToInt (font.getStringWidthFloat (caps)) + 10, std::max (0, width - 32));

        g.setFont (font);
        g.setColour (PelPalette::textFaint);
        g.drawText (caps, 16, y + 5, w, 14, juce::Justification::centredLeft, false);
        g.setColour (PelPalette::border.withMultipliedAlpha (0.7f));
        g.fillRect (16 + w, y + 11, std::max (0, width - 16 - (16 + w)), 1);
    }

    // Uses the font and colour the caller has already set. The label takes its height and position
    // from the widget beside it, so it follows the layout; its right edge sits at x 120.
    void rowLabel (juce::Graphics& g, const juce::String& text, const juce::Component& beside)
    {
        g.drawText (text, 16, beside.getY(), 104, beside.getHeight(), juce::Justification::centredRight, true);
    }
}

namespace dawexport
{
    using namespace export_panel_paint_detail;

    // Places everything relative to the child widgets, so they must be created and laid out before
    // this runs. Only the range row may be missing; the normalise, rate and stems widgets are
    // dereferenced without a test.
    void ExportPanel::paint (juce::Graphics& g)
    {
        const int W = getWidth();
        g.fillAll (PelPalette::bg);

        header (g, "Destination", nameEditor.getY() - 24, W);
        header (g, "Format", formatRow.getY() - 26, W);
        if (rangeRow != nullptr)
            header (g, "Range", rangeRow->getY() - 26, W);
        header (g, "Options", normaliseToggle->getY() - 24, W);

        g.setFont (juce::Font (12.0f));
        g.setColour (PelPalette::textDim);
        rowLabel (g, "File name", nameEditor);
        rowLabel (g, "Folder", pathLabel);
        rowLabel (g, "Format", formatRow);
        // The row can be hidden, and its label must go with it. Its bounds remain usable, which
        // the mp3 note further down relies on.
        if (depthRow.isVisible())
            rowLabel (g, "Bit depth", depthRow);
        rowLabel (g, "Sample rate", *rateCombo);
        if (rangeRow != nullptr)
            rowLabel (g, "Render", *rangeRow);

        const auto format = chosenFormat();
        g.setColour (PelPalette::textFaint);
        g.drawText ("." + format, nameEditor.getRight() + 6, nameEditor.getY(), 46, nameEditor.getHeight(),
                    juce::Justification::centredLeft, true);

        // The note belongs to the settings stage: once a render has started, the target may exist
        // because the run itself wrote it.
        if (stage == settings)
        {
            const auto s = currentSettings();
            const auto warning = overwriteWarning (s);

            if (warning.isNotEmpty())
            {
                g.setFont (juce::Font (10.5f));
                g.setColour (amber.withMultipliedAlpha (0.85f));
                // The warning can come from the file or from the stems folder. The file is tested
                // first, so when both exist the note speaks of the file. It fills the right half
                // of the Destination header's row.
                g.drawText (targetFile (s).existsAsFile() ? "replaces the existing file" : "replaces the existing stems",
                            W / 2, nameEditor.getY() - 24, std::max (0, W - 16 - W / 2), 24, juce::Justification::centredRight, true);
            }
        }

        if (format == "mp3")
        {
            g.setFont (juce::Font (11.5f));
            g.setColour (PelPalette::textFaint);
            g.drawText (juce::String::fromUTF8 ("320 kbps CBR \xc2\xb7 fixed by the encoder"), depthRow.getBounds(),
                        juce::Justification::centredLeft, true);
        }

        g.setFont (juce::Font (11.0f));
        g.setColour (PelPalette::textFaint);
        g.drawText ("dBFS peak", normaliseField->getRight() + 6, normaliseField->getY(), 80, normaliseField->getHeight(),
                    juce::Justification::centredLeft, true);

        // Without tracks there is nothing to say about stems. The 190 pixels leave room for the
        // toggle's own caption, and the font and colour are still those set for the peak label
        // above.
        if (data.trackCount > 0)
        {
            const int x = stemsToggle->getX() + 190;
            g.drawFittedText (stemsHintText(), x, stemsToggle->getY(), std::max (0, W - 10 - x), stemsToggle->getHeight(),
                              juce::Justification::centredLeft, 1, 1.0f);
        }

        paintWell (g);
    }

    // Shows one thing at a time, chosen by stage: progress, then outcome, then the armed overwrite
    // message, and otherwise the summary. Each case returns, so a new one has to go before the
    // summary at the end.
    void ExportPanel::paintWell (juce::Graphics& g) const
    {
        if (well.getWidth() <= 0 || well.getHeight() <= 0)
            return;

        hw::lcdWell (g, well.toFloat(), 2.5f, 0.5f);

        auto text = well.withTrimmedLeft (10).withTrimmedRight (10).withTrimmedTop (6).withTrimmedBottom (6);

        if (stage == rendering)
        {
            // Cutting the bar off the bottom also shrinks the text area, so the percentage is
            // centred in what remains above it.
            const int h = std::min (text.getHeight(), 7);
            auto bar = text.removeFromBottom (h);
            g.setColour (PelPalette::grid);
            g.fillRect (bar);
            g.setColour (PelPalette::lcdText);
            // progressShown is taken as a fraction from 0 to 1. At 0.42 a bar 200 pixels wide is
            // filled for 84 pixels and the text says 42%.
            g.fillRect (bar.withWidth (juce::roundToInt ((float) bar.getWidth() * progressShown)));
            hw::lcdValue (g, juce::String::fromUTF8 ("exporting\xe2\x80\xa6 ") + juce::String (juce::roundToInt (progressShown * 100.0f)) + "%",
                          text, 12.0f, false, juce::Justification::centredLeft, PelPalette::lcdText);
            return;
        }

        if (stage == done || stage == failed)
        {
            g.setFont (juce::Font (11.0f, juce::Font::bold));
            g.setColour (stage == done ? PelPalette::lcdText : amber);
            g.drawFittedText (message, text, juce::Justification::centredLeft, 2);
            return;
        }

        const auto s = currentSettings();

        // The message counts for the exact target it was armed for. Changing the name, folder or
        // stems choice changes the key, and the summary comes back even though armedTarget is
        // still set. The same happens when the existing file or folder has gone.
        if (armedTarget.isNotEmpty() && message.isNotEmpty() && armedTarget == armKey (s) && overwriteWarning (s).isNotEmpty())
        {
            g.setFont (juce::Font (12.5f, juce::Font::bold));
            g.setColour (amber);
            g.drawText (message, text, juce::Justification::centredLeft, true);
            return;
        }

        hw::lcdValue (g, summaryText(), text, 13.0f, false, juce::Justification::centredLeft, PelPalette::lcdText);
    }

    //==============================================================================
    namespace detail
    {
        SegRow::SegRow (const juce::StringArray& texts, int index) : options (texts), selected (index) {}

        // With a width of 250 and three options the step is 83.33: the segments start at 0, 83 and
        // 167 and are 80 wide. Rounding each start from the exact step keeps the error from adding
        // up along the row.
        juce::Rectangle<int> SegRow::segmentBounds (int index) const
        {
            const int n = std::max (1, options.size());
            const float step = (float) getWidth() / (float) n;
            return { juce::roundToInt (step * (float) index), 0, juce::roundToInt (step) - 3, getHeight() };
        }

        // Scales x to an index with integer division, so the gap after a segment counts as part of
        // it. With a width of 250 and three options, x 81 gives 243 / 250 = 0 and x 84 gives 252 /
        // 250 = 1.
        int SegRow::indexAt (int x) const
        {
            const int n = std::max (1, options.size()), w = std::max (1, getWidth());
            const int index = x * n / w;
            // The test on x is needed because integer division rounds towards zero: a small
            // negative x would otherwise land on segment 0. An empty row gives -1 everywhere.
            return x >= 0 && index < options.size() ? index : -1;
        }

        void SegRow::paint (juce::Graphics& g)
        {
            for (int j = 0; j < options.size(); ++j)
            {
                // The bitset holds eight flags and its index is not checked, so a row may have at
                // most eight options.
                const bool off = disabled[(size_t) j] || ! isEnabled();
                const bool on = j == selected;
                const auto r = segmentBounds (j);

                // The chosen segment is lit in the accent, as the look's other chosen keys are;
                // drawn pressed in, it read darker than the others.
                hw::raisedButton (g, r.toFloat(), j == hovered && ! off, false, false, 3.0f);

                if (on)
                    hw::glassKey (g, r.toFloat(), j == hovered && ! off, false, true, PelPalette::accent, 3.0f);

                g.setFont (juce::Font (11.5f, on ? juce::Font::bold : juce::Font::plain));
                // Disabled wins over chosen: a chosen segment that is off still gets the faint
                // text.
                g.setColour (off ? PelPalette::textFaint.withAlpha (0.55f)
                                 : on ? PelPalette::text : (j == hovered ? PelPalette::text : PelPalette::textDim));
                g.drawText (options[j], r, juce::Justification::centred, true);
            }
        }

        void SegRow::mouseMove (const juce::MouseEvent& e)
        {
            const int index = indexAt (e.x);
            if (index != hovered)
            {
                // A disabled segment is recorded as hovered too; paint leaves out its highlight.
                hovered = index;
                repaint();
            }
        }

        void SegRow::mouseExit (const juce::MouseEvent&)
        {
            if (hovered != -1)
            {
                hovered = -1;
                repaint();
            }
        }

        void SegRow::mouseDown (const juce::MouseEvent& e)
        {
            const int index = indexAt (e.x);

            // The negative index must be ruled out before it reaches the bitset. A click on the
            // chosen segment is ignored, so onChange reports real changes.
            if (index < 0 || index == selected || disabled[(size_t) index] || ! isEnabled())
                return;

            // The selection is stored before the callback, so code called from onChange already
            // reads the new value. Assigning selected directly does not call onChange.
            selected = std::min (index, options.size() - 1);
            repaint();
            if (onChange)
                onChange (selected);
        }

        //==============================================================================
        juce::String PathLabel::shownText (const juce::String& full, const juce::Font& font, float space)
        {
            // Each pass drops two characters and puts one ellipsis in front, so the text gets one
            // shorter: "/Users/me/Music" becomes "…sers/me/Music", then "…ers/me/Music". The
            // second pass removes the earlier ellipsis, so there is never more than one, and the
            // loop ends at 12 characters at the latest.
            auto t = full;
            while (t.length() > 12 && font.getStringWidthFloat (t) > space)
                t = juce::String::fromUTF8 ("\xe2\x80\xa6") + t.substring (2);
            return t;
        }

        void PathLabel::paint (juce::Graphics& g)
        {
            const auto r = getLocalBounds().toFloat();
            g.setColour (PelPalette::deck);
            g.fillRoundedRectangle (r, 2.0f);
            g.setColour (juce::Colours::black.withAlpha (0.3f));
            g.drawLine (r.getX() + 2.0f, r.getY() + 0.8f, r.getRight() - 2.0f, r.getY() + 0.8f, 1.2f);
            g.setColour (PelPalette::border);
            g.drawRoundedRectangle (r.reduced (0.5f), 2.0f, 1.0f);

            const juce::Font font (11.5f);
            const float space = (float) (getWidth() - 14);
            g.setFont (font);
            g.setColour (isEnabled() ? PelPalette::textDim : PelPalette::textFaint);
            // The text is already shortened from the front, so drawText must not add an ellipsis
            // of its own, which would hide the end of the path.
            g.drawText (shownText (text, font, space), 7, 0, std::max (0, getWidth() - 14), getHeight(),
                        juce::Justification::centredLeft, false);
        }

        void PathLabel::mouseEnter (const juce::MouseEvent&)
        {
            setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        }

        void PathLabel::enablementChanged()
        {
            // mouseEnter does not come again while the pointer rests on the label, so the cursor
            // has to be changed here as well.
            setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
            repaint();
        }

        void PathLabel::mouseDown (const juce::MouseEvent&)
        {
            if (isEnabled() && onClick)
                onClick();
        }
    }
}
