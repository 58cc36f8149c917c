#pragma once

#include "engine/core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class GrooveTemplate;

/** One note of a MIDI list: pitch, start and length in the list's beats, velocity, colour
    index and mute. A view over a "NOTE" child of the list; its setters change the tree
    through the undo manager given. */
class MidiNote : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiNote>;

    explicit MidiNote (const juce::ValueTree&);

    int getNoteNumber() const;
    BeatPosition getStartBeat() const;
    BeatDuration getLengthBeats() const;
    BeatPosition getEndBeat() const             { return getStartBeat() + getLengthBeats(); }
    BeatRange getRangeBeats() const             { return { getStartBeat(), getEndBeat() }; }
    int getVelocity() const;
    /** The velocity its note-off is sent with (0..127; 0 when the note has none of its own). */
    int getReleaseVelocity() const;
    int getColour() const;
    bool isMute() const;

    void setStartAndLength (BeatPosition, BeatDuration, juce::UndoManager*);
    void setNoteNumber (int, juce::UndoManager*);
    void setVelocity (int, juce::UndoManager*);
    void setReleaseVelocity (int, juce::UndoManager*);
    void setColour (int, juce::UndoManager*);
    void setMute (bool, juce::UndoManager*);

    enum class PlayEdge { start, end };

    /** Where an edge of the note plays, in the list's beats, with a groove applied at a
        strength. The groove's grid counts from song beat 0, so the list's beats are placed at
        contentStartBeat (the song beat of the list's beat 0) for it. The end keeps the
        note's length after its grooved start. */
    BeatPosition getPlaybackBeats (PlayEdge, BeatPosition contentStartBeat,
                                   const GrooveTemplate*, float grooveStrength) const;

    /** The same for a clip: its content start beat and groove strength. */
    template <typename ClipType>
        requires requires (const ClipType& c) { c.getContentStartBeat(); }
    BeatPosition getPlaybackBeats (PlayEdge edge, const ClipType& clip, const GrooveTemplate* groove) const
    {
        float strength = 1.0f;
        if constexpr (requires { clip.getGrooveStrength(); })
            strength = (float) clip.getGrooveStrength();
        return getPlaybackBeats (edge, clip.getContentStartBeat(), groove, strength);
    }

    juce::ValueTree state;
};
}
