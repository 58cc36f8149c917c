// The header column's tooltips for what it paints itself (rails, name bars, footer cells,
// meters) and the spoken names of every control.
#include "daw/timeline/TrackHeadColumn.h"

#include "daw/look/SpokenNames.h"

// Returns the text for the first region that holds p, so the order of the tests settles overlaps.
// Name bars and meters are clipped to their row's band, so a part that sticks out of it gives no
// tooltip.
juce::String TrackHeadColumn::tooltipAt (juce::Point<int> p) const
{
    // The dash is spelled as UTF-8 bytes, which juce::String must be told to decode; its plain
    // char constructor expects ASCII.
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    // 1. A group rail wins over the name bar under it.
    if (const int g = railRowAt (p); g >= 0)
        return "Group rail" + dash + specs.getReference (g).name
               + "\nIt runs from the bus down past its last member, so you can see what belongs to it. Click anywhere on it"
                 " to fold or unfold the group; right-click for the bus's own menu.";

    // 2. Name bars, only inside their row's band.
    for (int j = 0; j < specs.size(); ++j)
        if (nameBarRect (j).getIntersection (rowBand (j)).contains (p))
            return "Track name\n" + specs.getReference (j).name
                   + (specs.getReference (j).id == "master" ? "\nRight-click the head for its menu."
                                                             : "\nDouble-click the name to rename it. Right-click the head for the track menu.");

    // 3. The footer's cells.
    const int f = footerTop();
    const int d = footerCellSize();
    // Held at 0 so that a column narrower than 4 pixels gives no negative width.
    const int a = std::max (getWidth() - 4, 0);

    if (p.y >= f + 2 && p.y < f + 2 + d)
    {
        // The grid cell takes what the fit cells leave. With a = 200 and d = 20 it covers x 2 to
        // 153; with a = 46 the end falls back to 2, which makes the range below empty.
        const int gridEnd = a - 2 * d - 8 < 0 ? 2 : a - 2 * d - 6;
        const int e = std::max (getHeight() - f - 4, 4);

        if (p.x >= 2 && p.x < gridEnd)
            return "Grid" + dash + "the arrangement's snap division.\nClick for the grid menu: a fixed value, adaptive, triplets, or snap off.";

        if (p.x >= a - 2 * d - 1 && p.x < a - d - 1)
            return "Fit width" + dash + "zoom the arrangement so the whole song fits the window.";

        if (p.x >= a - e + 6 && p.x < a + d - e + 6)
            return "Fit height" + dash + "size every track so they all fit without scrolling.";
    }

    // 4. The rows' meters.
    for (int j = 0; j < specs.size(); ++j)
        if (meterRectFor (j).getIntersection (rowBand (j)).contains (p))
            return "Level" + dash + "this track's output, post-fader and post-pan.\nClick to reset the peak-hold line.";

    // An empty string means no tooltip, as for the gaps between cells.
    return {};
}

juce::String TrackHeadColumn::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

// Builds the names from the specs as they stand at the call, so a renamed track needs another
// call. A send without an id is spoken by its position, counted from 1.
void TrackHeadColumn::nameForSpeech()
{
    // Rows and specs are paired by index; stopping at the shorter list keeps both lookups in
    // range.
    for (int k = 0; k < rows.size() && k < specs.size(); ++k)
    {
        auto& row = *rows[k];
        const auto& spec = specs.getReference (k);
        // An unnamed track is spoken by its id.
        const auto t = spec.name.isNotEmpty() ? spec.name : spec.id;

        dawui::speakAs (row.power, "Power", t);
        dawui::speakAs (row.mute, "Mute", t);
        dawui::speakAs (row.solo, "Solo", t);
        dawui::speakAs (row.arm, "Record arm", t);
        dawui::speakAs (row.freeze, "Freeze", t);
        dawui::speakAs (row, "Output", t);
        dawui::speakAs (row.autoTarget, "Automation shown", t);
        dawui::speakAs (row.pan, "Pan", t);
        dawui::speakAs (row.gain, "Volume", t);
        dawui::speakAs (row.width, "Stereo width", t);

        for (int n = 0; n < row.sends.size(); ++n)
            row.sends[n]->setTitle ("Send to " + (n < row.sendIds.size() ? row.sendIds[n] : juce::String (n + 1))
                                    + (t.isNotEmpty() ? ", " + t : juce::String()));
    }

    dawui::speakAs (masterPan, "Pan", "Master");
    dawui::speakAs (masterGain, "Volume", "Master");
}
