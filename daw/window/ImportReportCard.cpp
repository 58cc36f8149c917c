/*
 * Lays out and paints a small card with a title, a read-only list and a close button. The
 * constructor fills the list once; the card then places itself at its parent's top right whenever
 * the parent's size changes, and setting its bounds places the children.
 */
#include "ImportReportCard.h"

namespace import_report_card_detail
{
    constexpr int cardWidth = 460, cardHeight = 300, margin = 12, titleHeight = 28, buttonHeight = 26;
}

ImportReportCard::ImportReportCard (const juce::String& titleIn, const juce::StringArray& lines)
    : title (titleIn)
{
    setName ("import report");
    list.setMultiLine (true, true);
    list.setReadOnly (true);
    list.setScrollbarsShown (true);
    list.setCaretVisible (false);
    list.setText (lines.joinIntoString ("\n"), false);
    addAndMakeVisible (list);

    close.onClick = [this]
    {
        // The callback may delete the card, so nothing may touch a member after it.
        if (onClose != nullptr)
            onClose();
    };
    addAndMakeVisible (close);
    setSize (import_report_card_detail::cardWidth, import_report_card_detail::cardHeight);
}

void ImportReportCard::paint (juce::Graphics& g)
{
    using namespace import_report_card_detail;
    // Half a pixel in, so the one-pixel outline falls on whole pixels and is not clipped.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId).brighter (0.08f));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (juce::Colours::orange.withAlpha (0.8f));
    g.drawRoundedRectangle (area, 6.0f, 1.0f);
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawFittedText (title, getLocalBounds().reduced (margin, 0).removeFromTop (titleHeight + margin / 2).withTrimmedTop (margin / 2),
                      juce::Justification::centredLeft, 1);
}

void ImportReportCard::resized()
{
    using namespace import_report_card_detail;
    auto area = getLocalBounds().reduced (margin);
    area.removeFromTop (titleHeight);
    close.setBounds (area.removeFromBottom (buttonHeight).removeFromRight (90));
    area.removeFromBottom (margin / 2);
    list.setBounds (area);
}

void ImportReportCard::parentSizeChanged()
{
    using namespace import_report_card_detail;
    if (auto* parent = getParentComponent())
    {
        const auto width = juce::jmin (cardWidth, parent->getWidth() - 2 * margin);
        const auto height = juce::jmin (cardHeight, parent->getHeight() - 2 * margin);
        // The left edge comes from the width before the 120 minimum. A parent 1000 wide gives 460
        // at x 528; one 100 wide gives 76, so x is 12 and the card, widened to 120, runs past the
        // right edge.
        setBounds (parent->getWidth() - width - margin, 64, juce::jmax (120, width), juce::jmax (80, height));
    }
}
