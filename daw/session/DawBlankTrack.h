#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class DeviceChainPlugin;
}

namespace dawsession
{
    /** One new audio track after the last one, named exactly `name` and marked with the
        kind ("audio" or "midi", without undo); nothing else is put on it. Null when the
        engine added no track. */
    tracktion::engine::AudioTrack* appendNamedTrack (tracktion::engine::Edit&, const juce::String& name, const juce::String& kind);

    /** Adds an audio track after the last one, named exactly `name` (the caller made it
        unique), marked as an audio track and carrying a device chain at the top of its
        plug-ins, which goes to chainOut when one was made. Opens no undo transaction: the
        change belongs to the caller's. Null when the engine added no track. */
    tracktion::engine::AudioTrack* addBlankAudioTrack (tracktion::engine::Edit&, const juce::String& name,
                                                      tracktion::engine::DeviceChainPlugin** chainOut);
}
