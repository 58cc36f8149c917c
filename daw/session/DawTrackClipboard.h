#pragma once

#include "daw/session/DawTrackSnapshot.h"

#include <vector>

/** The process-wide track clipboard: whole lanes copied or cut in any session window, to
    paste as new lanes in the same project or to hand to another project's import. Each
    entry keeps the lane's snapshot (with the colour it showed) and the bus the brain had it
    on, so nothing in it points into the edit it came from. */
class TrackClipboard
{
public:
    struct Entry
    {
        /** The lane's name when copied. */
        juce::String name;
        dawsession::TrackSnapshot snapshot;
        /** The bus the brain's plan had the lane on, empty when none. */
        juce::String bus;
        /** The lane's item id in its edit: a paste copies the lane itself only while this
            very lane is still there; a new lane that took its name gets a rebuilt copy. */
        juce::String laneId;
    };

    static TrackClipboard& instance();

    /** Empties the source folder and every entry. */
    void clear();
    /** The name of every entry, in order. */
    juce::StringArray ids() const;
    bool isEmpty() const noexcept       { return entries.empty(); }

    /** The full path of the project folder of the window that filled it. */
    juce::String sourceFolder;
    /** The id of the edit the lanes were copied from. */
    juce::String sourceEdit;
    std::vector<Entry> entries;
};
