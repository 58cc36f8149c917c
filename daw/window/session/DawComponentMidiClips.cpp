// MIDI clips made from the window: the arrangement's create callback comes here, and the
// clip itself is made by the session (daw/core/EmptyMidiClips.h) through midi.add_clip.
#include "daw/window/DawComponent.h"

#include "daw/core/EmptyMidiClips.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"

namespace te = tracktion::engine;

bool DawComponent::createMidiClipAt (const juce::String& trackId, double startSeconds, double lengthSeconds)
{
    return dawcore::emptymidi::makeAt (*session, trackId, startSeconds, lengthSeconds, nestedGesture);
}

te::MidiClip* DawComponent::midiClipByIndex (te::AudioTrack* track, int index)
{
    if (track == nullptr || ! juce::isPositiveAndBelow (index, track->getClips().size()))
        return nullptr;

    return dynamic_cast<te::MidiClip*> (track->getClips()[index]);
}
