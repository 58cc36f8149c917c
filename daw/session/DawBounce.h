#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace tracktion::engine { class AudioTrack; class Edit; class DeviceChainPlugin; }

/** Bouncing a time range of one track into a new audio track: the track's own sound is
    rendered into a new file beside the edit, and a new track right after the source plays
    it from where the range starts. */
namespace dawsession
{
    /** The first free file in the folder for a track's bounce: "<name> bounce.wav", then
        "<name> bounce 2.wav" and on, the name made legal for a file. */
    juce::File bounceFileFor (const juce::File& folder, const juce::String& trackName);

    /** Renders the range of the track (through its plug-ins, 32-bit float) into a new file
        in the folder and adds a track named after it (" bounce", " bounce 2" …) right
        after the source, with one clip playing the file over the range, as the user-edit
        step "bounce to new track". `renderHold` is called once before the render and its
        result held until it ends. Null when the range is 1 ms or shorter, the transport
        records, another render runs, the render failed (its words in `error`), the source
        left the edit or no track could be added; the file made by this call is then deleted.
        The new track's device chain comes back through chainOut. */
    tracktion::engine::AudioTrack* bounceRangeToNewTrack (tracktion::engine::Edit&, tracktion::engine::AudioTrack& source,
                                                          double start, double end, const juce::File& folder,
                                                          tracktion::engine::DeviceChainPlugin** chainOut,
                                                          const std::function<std::shared_ptr<void>()>& renderHold,
                                                          juce::String* error);
}
