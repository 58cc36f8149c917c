// MIDI clips made from the window: the arrangement's create callback and the insert command
// come here, and the clip itself is made by the command midi.add_clip.
#include "daw/window/DawComponent.h"

#include "daw/session/DawMidiSound.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/tempo/TempoSequence.h"

namespace te = tracktion::engine;

namespace dawcomponent_midi_clips_detail
{
    constexpr int addMidiClipId = 10885;
    /** A clip made without a length is one bar of four beats. */
    constexpr double defaultClipBeats = 4.0;
}

bool DawComponent::createMidiClipAt (const juce::String& trackId, double startSeconds, double lengthSeconds)
{
    using namespace dawcomponent_midi_clips_detail;

    if (edit == nullptr)
        return false;

    auto* track = trackById (trackId);

    if (track == nullptr || ! dawsession::isMidiTrack (*track))
        return false;

    const bool sounds = dawsession::trackPlaysMidi (*track);
    const double start = std::max (startSeconds, 0.0);

    if (! (lengthSeconds > 0.0))
        lengthSeconds = defaultClipBeats * 60.0 / std::max (edit->tempoSequence.getBpmAt (te::TimePosition::fromSeconds (start)), 1.0);

    auto* args = new juce::DynamicObject();
    args->setProperty ("track", trackId);
    args->setProperty ("start_s", start);
    args->setProperty ("length_s", lengthSeconds);

    if (nestedGesture)
        args->setProperty ("same_gesture", true);

    const auto reply = invokeCommand (addMidiClipId, juce::var (args));

    if (! (bool) reply.getProperty ("ok", false))
        return false;

    selectNode (trackId);

    // The new clip is the last one on the track: it opens in the piano roll.
    if (auto* made = track->getClips().isEmpty() ? nullptr : dynamic_cast<te::MidiClip*> (track->getClips().getLast()))
        openPianoRoll (*made);

    if (! sounds)
    {
        sayStatus (trackId + juce::String::fromUTF8 (": the clip is made \xe2\x80\x94 its notes play nothing until an instrument "
                                                     "is on the track (drop one on it, or the dock's +)"));
        repaint (statusStripArea());
    }

    return true;
}

te::MidiClip* DawComponent::midiClipByIndex (te::AudioTrack* track, int index)
{
    if (track == nullptr || ! juce::isPositiveAndBelow (index, track->getClips().size()))
        return nullptr;

    return dynamic_cast<te::MidiClip*> (track->getClips()[index]);
}
