#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace tracktion::engine
{
class AudioTrack;
class Clip;
class Edit;
}

/** Gluing a run of audio clips of one track into one rendered file, and the guard that
    lets a track's own output be rendered whatever its mute, solo and routing. */
namespace dawsession
{
    /** The folder for glued files beside an edit's file: its "Imported" folder; none when
        the edit's folder is unknown. */
    juce::File glueFolderOf (const juce::File& editFolder);

    /** The first free file in the folder for a track's glued audio: "<name> glued.wav", then
        "<name> glued 2.wav" and on, the name made legal for a file. */
    juce::File gluedFileFor (const juce::File& folder, const juce::String& trackName);

    /** The first free file in the folder named after a track and a word: "<name> <word>.wav",
        then "<name> <word> 2.wav" and on, the name made legal for a file. */
    juce::File numberedTrackFile (const juce::File& folder, const juce::String& trackName, const juce::String& word);

    /** Renders the clips' span (earliest start to latest end) of the track alone into a new
        32-bit float WAV in the folder and replaces the clips with one clip playing it,
        named after the track followed by " glued". Null, with the edit unchanged, when the
        list is empty, a clip is not on the track, the transport records, another render
        runs, the render failed (its words in `error`) or the clips changed meanwhile.
        `renderHold` is called once before the render and its result held until it ends.
        With openTransaction, one user-edit step "consolidate clips". */
    tracktion::engine::Clip* consolidateClips (tracktion::engine::Edit&, tracktion::engine::AudioTrack&,
                                               const juce::Array<tracktion::engine::Clip*>& clips, const juce::File& folder,
                                               bool openTransaction, const std::function<std::shared_ptr<void>()>& renderHold,
                                               juce::String* error);

    /** While it lives, the track plays out of the default output, unmuted, solo-isolated and
        from its arrangement clips; afterwards it is as it was, and an edit that had no
        unsaved changes has none again. */
    class ScopedDirectOutput
    {
    public:
        explicit ScopedDirectOutput (tracktion::engine::AudioTrack&);
        ~ScopedDirectOutput();

    private:
        tracktion::engine::AudioTrack& track;
        tracktion::engine::Edit& edit;
        bool wasUnsaved = false, wasMuted = false, wasIsolated = false, playedSlots = false, redirected = false;
        juce::var previousOutput;

        JUCE_DECLARE_NON_COPYABLE (ScopedDirectOutput)
    };
}
