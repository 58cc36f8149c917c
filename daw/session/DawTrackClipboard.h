#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace tracktion::engine
{
class Edit;
}

/** The process-wide track clipboard: whole tracks copied or cut in any session window, to
    paste as new tracks, also into another project. In its least form an entry keeps a deep
    copy of the track's state; the track snapshot (with its shown colour and bus) replaces it
    once the track core offers one. */
class TrackClipboard
{
public:
    struct Entry
    {
        /** The track reference as the copy was asked for. */
        juce::String id;
        juce::ValueTree snapshot;
        /** The bus the track played into, empty when none. */
        juce::String bus;
    };

    static TrackClipboard& instance();

    /** Empties the source project and every entry. */
    void clear();
    /** The id of every entry, in order. */
    juce::StringArray ids() const;
    bool isEmpty() const noexcept       { return entries.empty(); }

    juce::String sourceProject;
    std::vector<Entry> entries;
};

namespace dawsession
{
    /** Copies the named plain tracks (never "master", a bus, a return or the sink) into the
        track clipboard, replacing it; answers how many were copied. Nothing copied leaves
        the clipboard as it was. */
    int copyTracksToClipboard (tracktion::engine::Edit&, const juce::StringArray& names, const juce::String& projectPath);
    /** Adds the clipboard's tracks after the last track, with fresh ids and names not yet
        taken; answers their names in order. */
    juce::StringArray pasteTracksFromClipboard (tracktion::engine::Edit&);
}
