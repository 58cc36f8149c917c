/*
 * Selects the named track and, unless its lane is unknown or pinned, scrolls the lanes just far
 * enough to bring it into view.
 */
#include "daw/timeline/ArrangeView.h"

void ArrangeView::revealTrack (const juce::String& name)
{
    setSelectedTrack (name);
    const int lane = laneNames.indexOf (name);

    // Pinned return lanes are always in view.
    if (lane < 0 || lane >= (int) laneLayout.heights.size() || laneLayout.isPinned (lane))
        return;

    int laneTop = 0;

    for (int i = 0; i < lane; ++i)
        laneTop += laneLayout.heights[(size_t) i];

    const int laneBottom = laneTop + laneLayout.heights[(size_t) lane];
    const int visible = std::max (0, laneArea().getHeight() - laneLayout.pinnedRegionHeight());

    // A lane taller than the view is aligned by its top: 100 to 400 with 200 visible gives 100.
    if (laneTop < laneLayout.scroll)
        laneLayout.scroll = laneTop;
    else if (laneBottom > laneLayout.scroll + visible)
        laneLayout.scroll = std::min (laneTop, laneBottom - visible);

    repaint();
}
