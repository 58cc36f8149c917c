// The process-wide track clipboard record; the window's copy and paste fill and read it
// (daw/window/session/DawTrackPaste.cpp).
#include "daw/session/DawTrackClipboard.h"

TrackClipboard& TrackClipboard::instance()
{
    static TrackClipboard clipboard;
    return clipboard;
}

void TrackClipboard::clear()
{
    sourceFolder = {};
    sourceEdit = {};
    entries.clear();
}

juce::StringArray TrackClipboard::ids() const
{
    juce::StringArray out;

    for (auto& entry : entries)
        out.add (entry.name);

    return out;
}
