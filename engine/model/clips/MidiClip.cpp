/*
 * Keeps a clip's notes in a MidiList over its SEQUENCE child and its other settings as properties
 * of the clip's tree. Looping and extending work in beats and convert through the edit's tempo
 * sequence, so they hold across tempo changes. Both finish with setPosition and an offset of zero,
 * after the old offset has been worked into the loop start or the notes.
 */
#include "MidiClip.h"
#include "ClipIdentifiers.h"
#include "ClipStateHelpers.h"
#include "../AudioTrack.h"
#include "../Edit.h"
#include "../midi/MidiControllerEvent.h"
#include "../midi/MidiList.h"
#include "../midi/MidiNote.h"

namespace tracktion::engine
{

MidiClip::MidiClip (const juce::ValueTree& v, EditItemID id, ClipTrack& owner)
    : Clip (v, owner, id, Type::midi)
{
    // The note list exists from the start (outside the undo history: it is part of what
    // a MIDI clip is, not an edit of it).
    auto seq = clipstate::getOrCreateChild (state, IDs::SEQUENCE, nullptr);
    sequence = std::make_unique<MidiList> (seq, getUndoManager());
    grooveStrength.referTo (state, IDs::grooveStrength, getUndoManager(), 0.1f);
}

MidiClip::~MidiClip() = default;

MidiList& MidiClip::getSequence() const     { return *sequence; }

AudioTrack* MidiClip::getAudioTrack() const
{
    // Null when the clip's track is not an audio track.
    return dynamic_cast<AudioTrack*> (getTrack());
}

void MidiClip::setNumberOfLoops (int numLoops)
{
    if (numLoops < 1)
        return;

    auto& ts = edit.tempoSequence;
    auto pos = getPosition();
    auto startBeat = ts.toBeats (pos.getStart());
    // Measured in beats so that each repeat has the same musical length even if the tempo changes.
    // A clip at beat 4 lasting 4 beats, looped 3 times, ends at beat 16.
    auto lengthBeats = ts.toBeats (pos.getEnd()) - startBeat;

    if (lengthBeats <= BeatDuration())
        return;

    // The loop is what the clip shows now: its content from the offset, for its length.
    auto loopStart = getLoopStartBeats() + getOffsetInBeats();
    setLoopRangeBeats ({ loopStart, lengthBeats });
    // The offset returns to zero because loopStart already includes it; keeping it would count it
    // twice.
    setPosition ({ { pos.getStart(), ts.toTime (startBeat + lengthBeats * (double) numLoops) }, TimeDuration() });
}

void MidiClip::extendStart (TimePosition newStart)
{
    auto pos = getPosition();
    newStart = std::max (TimePosition(), newStart);

    // Only an earlier start is accepted; the same or a later one changes nothing.
    if (newStart >= pos.getStart())
        return;

    auto& ts = edit.tempoSequence;
    // The beat on the timeline where the content's beat 0 falls. For a clip at beat 8 with offset
    // 2 that is 6. Moving the start to beat 4 gives a shift of 2, so a note at content beat 3
    // moves to 5 and still sounds at beat 9.
    auto contentStart = ts.toBeats (pos.getStart()) - getOffsetInBeats();
    auto shift = contentStart - ts.toBeats (newStart);

    if (shift > BeatDuration())
    {
        auto* um = getUndoManager();

        for (auto* n : sequence->getNotes())
            n->setStartAndLength (n->getStartBeat() + shift, n->getLengthBeats(), um);

        for (auto* e : sequence->getControllerEvents())
            e->setBeatPosition (e->getBeatPosition() + shift, um);
    }

    setPosition ({ { newStart, pos.getEnd() }, TimeDuration() });
}

bool MidiClip::getMPEMode() const           { return (bool) state.getProperty (IDs::mpeMode, false); }
void MidiClip::setMPEMode (bool b)          { state.setProperty (IDs::mpeMode, b, getUndoManager()); }

float MidiClip::getVolumeDb() const         { return (float) state.getProperty (IDs::volDb, 0.0f); }

void MidiClip::setVolumeDb (float dB)
{
    state.setProperty (IDs::volDb, juce::jlimit (-100.0f, 24.0f, dB), getUndoManager());
}

void MidiClip::setUsesProxy (bool b)        { state.setProperty (IDs::proxyAllowed, b, getUndoManager()); }
bool MidiClip::usesProxy() const            { return (bool) state.getProperty (IDs::proxyAllowed, false); }

juce::String MidiClip::getGrooveTemplate() const
{
    // Without a GROOVE child the lookup yields an invalid tree, whose property reads as an empty
    // string.
    return state.getChildWithName (IDs::GROOVE)[IDs::current].toString();
}

void MidiClip::setGrooveTemplate (const juce::String& name)
{
    clipstate::getOrCreateChild (state, IDs::GROOVE, getUndoManager()).setProperty (IDs::current, name, getUndoManager());
}

} // namespace tracktion::engine
