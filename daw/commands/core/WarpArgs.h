#pragma once

#include "daw/commands/interpreter/Call.h"

#include <functional>

namespace tracktion::engine { class AudioClipBase; class AudioTrack; }

/** What the warp, pitch and groove commands read alike on a session: the track a command
    names, the clip clip.match_key and clip.pitch_correct take, and clip.extract_groove up to
    where an audio clip's groove needs the brain. */
namespace warpargs
{
    /** The plain track the "track" argument names for a command that needs an edit and a
        track: null with the refusal in `refusal` ("no edit", "<key> needs a track", "no
        track <name>"). */
    tracktion::engine::AudioTrack* namedTrack (dawcmd::Call& call, juce::String& refusal);

    /** The audio clip clip.pitch_correct names, once it can be analysed (an audio clip of a
        plain track, with its source audio, that a tuning could cut); null with the refusal in
        `refusal`. */
    tracktion::engine::AudioClipBase* clipToTune (dawcmd::Call& call, juce::String& refusal);

    /** The audio clip clip.match_key names: the pad's at "scene" ("no audio clip in that
        slot"), else the one at "clip" of the named track ("no audio clip <n> on <track>");
        null with the refusal in `refusal` (void unless it is a scene's). */
    tracktion::engine::AudioClipBase* clipToMatch (dawcmd::Call& call, juce::var& refusal);

    /** What measures an audio clip's groove for clip.extract_groove: given the clip, the
        template's name and whether to apply it, the reply. */
    using AudioGrooveMeasure = std::function<juce::var (tracktion::engine::AudioClipBase& clip, const juce::String& name, bool apply)>;

    /** clip.extract_groove: a MIDI clip's feel goes into the groove pool (and, with "apply",
        the part is straightened onto the grid and follows it); an audio clip goes to
        `measureAudio`. The reply, or the refusal when the track or clip is missing or has
        nothing to extract. */
    juce::var extractGroove (dawcmd::Call& call, const AudioGrooveMeasure& measureAudio);
}
