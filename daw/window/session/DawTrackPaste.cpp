// The session window's track clipboard: the session copies and pastes whole tracks
// (daw/core/TrackPaste.h); the window takes a rebuilt track into its views.
#include "daw/window/DawComponent.h"

#include "daw/core/TrackPaste.h"

namespace te = tracktion::engine;

int DawComponent::copyTracks (const juce::StringArray& names)
{
    return dawcore::trackpaste::copy (*session, names);
}

int DawComponent::copySelectedTracksCount()
{
    return dawcore::trackpaste::copySelected (*session);
}

juce::String DawComponent::restoreCutTrack (const TrackClipboard::Entry& entry)
{
    return dawcore::trackpaste::restoreCut (*session, entry);
}

juce::var DawComponent::pasteTracksFromClipboard()
{
    return dawcore::trackpaste::paste (*session);
}

void DawComponent::clearClipAndTrackClipboards()
{
    dawcore::trackpaste::clearWithClips();
}

void DawComponent::trackRestored (te::AudioTrack& track)
{
    const auto name = track.getName();
    trackNames.addIfNotAlreadyThere (name);
    chainNodeCount = (int) trackedNodes.size();
    buildTrackUI();
    updateView();
}
