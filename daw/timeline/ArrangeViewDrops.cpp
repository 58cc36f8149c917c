// What a drag over the arrangement shows (the target row, the time marker, the groove's
// clip outline) and the plan that sends clips released below the lanes to their rows.
#include "daw/timeline/ArrangeView.h"

#include "daw/look/PelPalette.h"

#include "engine/model/AudioTrack.h"

// Paints at most one of three previews, the first that applies: the groove outline, a frame round
// the whole row for a drop without a time, or a line with an arrow at the drop time. It changes no
// state. The row plan at the end stands apart from painting and turns row numbers into existing
// tracks or new-track indices.
void ArrangeView::drawDropPreview (juce::Graphics& g)
{
    if (grooveTargetRect.getWidth() > 0 && grooveTargetRect.getHeight() > 0)
    {
        const auto r = grooveTargetRect.toFloat();
        g.setColour (PelPalette::accent.withAlpha (0.9f));
        g.drawRoundedRectangle (r.getX() + 1.0f, r.getY() + 1.0f, std::max (0.0f, r.getWidth() - 2.0f),
                                std::max (0.0f, r.getHeight() - 2.0f), 3.0f, 1.6f);
        return;
    }

    const auto band = dropMarkerBand();

    if (band.isEmpty())
        return;

    const int left = margin, width = std::max (getWidth() - 2 * margin, 0);

    if (dropPreviewTime < 0.0)
    {
        g.setColour (PelPalette::accent.withAlpha (0.85f));
        g.drawRect (left, band.getY() + 1, width, band.getHeight() - 2, 1);

        if (dropHint.isNotEmpty() && band.getHeight() >= 20 && width > 16)
        {
            const juce::Font font (12.0f, juce::Font::bold);
            const auto label = juce::Rectangle<int> (left + 6, band.getY() + 5,
                                                     std::min (width - 12, juce::roundToInt (font.getStringWidthFloat (dropHint)) + 12), 18);
            g.setColour (juce::Colours::black.withAlpha (0.75f));
            g.fillRoundedRectangle (label.toFloat(), 3.0f);
            g.setColour (PelPalette::accent);
            g.setFont (font);
            g.drawText (dropHint, label.reduced (6, 0), juce::Justification::centredLeft, true);
        }

        return;
    }

    // Worked out again from the time and not taken from the stored column, so the marker stays
    // right if the view zooms or scrolls during the drag.
    const int x = timeToX (dropPreviewTime, std::max (viewLen, 1.0));

    if (x < left || x > left + width)
        return;

    const auto top = (float) band.getY() + 1.0f;
    g.setColour (PelPalette::accent);
    g.fillRect (x - 1, band.getY() + 1, 2, band.getHeight() - 2);
    juce::Path arrow;
    arrow.addTriangle ((float) x - 4.5f, top, (float) x + 4.5f, top, (float) x, (float) band.getY() + 8.5f);
    g.fillPath (arrow);
}

ArrangeView::DropPlan ArrangeView::dropPlanFor (const juce::Array<int>& rows) const
{
    DropPlan plan;
    const int lanes = laneTracks.size(), ordinary = lanes - returnLaneCount;

    for (const int r : rows)
    {
        // Rows past the ordinary lanes are counted from 0 as new tracks: with 6 ordinary lanes,
        // row 7 gives 1 and row 3 gives -1.
        plan.newTrackIndex.add (r >= ordinary ? r - ordinary : -1);
        // Group heads and negative rows get a null track and -1. Both lists gain one entry per
        // row, so index i in either describes rows[i].
        const bool lane = r >= 0 && r < ordinary && r < lanes && ! (r < (int) laneIsGroupHead.size() && laneIsGroupHead[(size_t) r]);
        plan.tracks.add (lane ? laneTracks[r] : nullptr);
    }

    return plan;
}
