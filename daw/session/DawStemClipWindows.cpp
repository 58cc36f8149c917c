/*
 * Describes where a track's audio clips lie, as a struct for a single clip or as text for several,
 * and compares two such texts. Both descriptions filter the track's clips down to audio and read
 * each position in seconds, so a track yields at most one of the two forms.
 */
#include "daw/session/DawStemClipWindows.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"

namespace stem_clip_windows_detail
{
    namespace te = tracktion::engine;

    juce::Array<te::AudioClipBase*> audioClipsOf (te::AudioTrack& track)
    {
        juce::Array<te::AudioClipBase*> clips;

        for (auto* clip : track.getClips())
            if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip))
                clips.add (audio);

        return clips;
    }

    dawsession::ClipWindow windowOf (te::AudioClipBase& clip)
    {
        const auto position = clip.getPosition();
        return { position.getStart().inSeconds(), position.getOffset().inSeconds(), position.getLength().inSeconds() };
    }
}

dawsession::ClipWindow dawsession::stemClipWindow (tracktion::engine::AudioTrack& track)
{
    const auto clips = stem_clip_windows_detail::audioClipsOf (track);
    // Other kinds of clip are not counted, so one audio clip beside a MIDI clip still gives its
    // window.
    return clips.size() == 1 ? stem_clip_windows_detail::windowOf (*clips[0]) : ClipWindow {};
}

juce::String dawsession::stemClipWindows (tracktion::engine::AudioTrack& track)
{
    const auto clips = stem_clip_windows_detail::audioClipsOf (track);

    if (clips.size() < 2)
        return {};

    juce::StringArray windows;

    for (auto* clip : clips)
    {
        const auto w = stem_clip_windows_detail::windowOf (*clip);
        // A clip at 1.5 s, read from its source's start for 2 s, becomes "1.5000:0.0000:2.0000".
        windows.add (juce::String (w.atS, 4) + ":" + juce::String (w.fromS, 4) + ":" + juce::String (w.forS, 4));
    }

    return windows.joinIntoString (";");
}

// Compares by number rather than by character, so "1.5" and "1.5000" agree. Two empty texts hold
// no numbers and count as the same.
bool dawsession::clipWindowsSame (const juce::String& a, const juce::String& b)
{
    const auto numbersOf = [] (const juce::String& text)
    {
        juce::Array<double> numbers;

        for (const auto& window : juce::StringArray::fromTokens (text, ";", {}))
            for (const auto& n : juce::StringArray::fromTokens (window, ":", {}))
                numbers.add (n.getDoubleValue());

        return numbers;
    };

    const auto x = numbersOf (a), y = numbersOf (b);

    // A differing count means a window more or less; it also keeps the loop below inside both
    // arrays.
    if (x.size() != y.size())
        return false;

    // Order matters, as numbers are compared place by place: 1.0000 and 1.0004 agree, 1.0000 and
    // 1.0010 do not.
    for (int i = 0; i < x.size(); ++i)
        if (std::abs (x[i] - y[i]) >= 0.0005)
            return false;

    return true;
}
