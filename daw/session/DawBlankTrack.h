#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class MonitorChainPlugin;
}

namespace dawsession
{
    /** Adds an audio track after the last one, named exactly `name` (the caller made it
        unique), marked as an audio track and carrying a device chain at the top of its
        plug-ins, which goes to chainOut when one was made. Opens no undo transaction: the
        change belongs to the caller's. Null when the engine added no track. */
    tracktion::engine::AudioTrack* addBlankAudioTrack (tracktion::engine::Edit&, const juce::String& name,
                                                      tracktion::engine::MonitorChainPlugin** chainOut);
}
