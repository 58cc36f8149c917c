#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
}

namespace dawsession
{
    /** What an audio track plays now: its unmuted audio clips, each as a copy of its state
        with its position, gain and fades. A clip an earlier song build wrote is read as the
        clip it was cut from (its `qorArrangedFrom` marker), so rebuilding always cuts from
        the same material. */
    struct ArrangementAudioPart
    {
        struct Clip
        {
            juce::ValueTree state;
            double start = 0.0, end = 0.0, offset = 0.0;
            float gain = 0.0f;
            double fadeIn = 0.0, fadeOut = 0.0;
            /** The marker every copy cut from this clip carries. */
            juce::String marker;
        };

        /** Ascending by start. */
        std::vector<Clip> clips;
        /** The latest clip end; 0 without clips. */
        double end = 0.0;
    };

    /** What a MIDI track plays now, in timeline beats: its unmuted MIDI clips, every note
        and controller event as it sounds (loops unrolled), and the count of all its notes. */
    struct ArrangementMidiPart
    {
        struct Clip
        {
            juce::ValueTree state;
            double startBeat = 0.0, endBeat = 0.0;
        };

        struct Note
        {
            int clipIndex = 0, noteIndex = 0;
            double beat = 0.0, length = 0.0;
            int pitch = 0, velocity = 0, colour = 0;
            bool mute = false;
        };

        struct Event
        {
            int clipIndex = 0;
            double beat = 0.0;
            int type = 0, value = 0, metadata = 0;
        };

        /** Ascending by start; a clip's place here is its clip index. */
        std::vector<Clip> clips;
        /** In reading order. */
        std::vector<Note> notes;
        /** Sorted by beat (stable). */
        std::vector<Event> events;
        double endBeat = 0.0;
        /** Every note of the track's MIDI clips, muted and very short clips included. */
        int noteCount = 0;
    };

    /** The marker text of a clip state: start, offset, length, gain, fade in, fade out. */
    juce::String arrangedFromText (double start, double offset, double length, float gain, double fadeIn, double fadeOut);

    ArrangementAudioPart readAudioPart (tracktion::engine::AudioTrack&);
    ArrangementMidiPart readMidiPart (tracktion::engine::Edit&, tracktion::engine::AudioTrack&);

    /** Whether a track is a MIDI track by its stored kind (qorTrackKind "midi" or "audio"),
        else by the kind its content suggests. */
    bool trackTakesMidiClips (tracktion::engine::AudioTrack&);
}
