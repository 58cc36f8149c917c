// A click on a channel taken into the track selection by its modifier keys.
#include "daw/core/SelectionClicks.h"

namespace dawcore::selectionclicks
{
juce::String click (TrackSelection& selection, const juce::StringArray& rows, const juce::String& key, const Click& how)
{
    auto& selected = selection.selected;

    // Range wins when both modifiers are set; with the anchor or the key not among the rows, the
    // click falls through to a toggle or a plain click.
    if (how.range && rows.contains (key) && rows.contains (selection.anchor))
    {
        const auto from = rows.indexOf (selection.anchor), to = rows.indexOf (key);
        juce::StringArray range;

        // Works in either direction: rows A, B, C, D with the anchor on C and a click on A select
        // A, B, C.
        for (int i = std::min (from, to); i <= std::max (from, to); ++i)
            range.add (rows[i]);

        selected = range;
    }
    else if (how.toggle)
    {
        if (! selected.contains (key))
            selected.add (key);
        else if (selected.size() > 1)
            selected.removeString (key);

        selection.anchor = key;
    }
    else
    {
        selected = juce::StringArray (key);
        selection.anchor = key;
    }

    selection.clipPicked = how.byClips ? selected : juce::StringArray();
    // Toggling B out of A, B answers A, though the anchor now stands on B.
    return selected.contains (key) ? key : selected[selected.size() - 1];
}
}
