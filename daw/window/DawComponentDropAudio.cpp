// Dropping an audio file onto a track as a new clip.
#include "daw/window/DawComponent.h"

#include "daw/session/DawClipOrder.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace te = tracktion::engine;

// On either failure this returns false and leaves the reply as it was, so a caller should read it
// only after true.
bool DawComponent::dropAudioClip (const juce::File& file, te::AudioTrack& track, double startSeconds, bool /*warp*/,
                                  bool /*renameEmptyTrack*/, juce::var& result)
{
    const te::AudioFile audio (file);

    if (! audio.isValid() || audio.getLength() <= 0.0)
        return false;

    // A drop left of the timeline's start lands on it: with startSeconds at -1.5 and a file of 4
    // seconds, the clip spans 0.0 to 4.0.
    const auto start = te::TimePosition::fromSeconds (std::max (startSeconds, 0.0));
    const te::ClipPosition where { { start, start + te::TimeDuration::fromSeconds (audio.getLength()) }, {} };

    if (track.insertWaveClip (file.getFileNameWithoutExtension(), file, where, te::DeleteExistingClips::no) == nullptr)
        return false;

    dawsession::sortClipsNow (track);
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("track", track.getName());
    // The var holds a counted reference to the object, so nothing here deletes it.
    result = juce::var (reply);
    return true;
}
