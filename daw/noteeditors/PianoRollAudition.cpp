// The piano roll's overlap passes (notes of one pitch, controller events on one beat) and the
// audition of pressed and dragged notes through the clip's track.
#include "daw/noteeditors/PianoRollView.h"

#include "daw/session/DawMidiClips.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiControllerEvent.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"

namespace te = tracktion::engine;

// Removes overlaps among notes and among controller events, and sounds pressed pitches on the
// clip's track. resolveOverlaps passes the edited notes on as preferred and, unless the pass
// returns 0, drops the view's pointers to notes that have left the sequence. resolveCcOverlaps
// keeps the given event and removes others of its type on its beat. audition remembers the
// sounding pitch and its track, so a drag within one pitch does not strike it again.
void PianoRollView::resolveOverlaps (const juce::Array<te::MidiNote*>& preferred)
{
    if (dawsession::resolveNoteOverlaps (clip, preferred, &edit.getUndoManager()) == 0)
        return;

    pruneSelection();
    hoverNote = nullptr;
    const auto& notes = clip.getSequence().getNotes();
    dragRefs.removeIf ([&notes] (const DragRef& r) { return ! notes.contains (r.note); });

    if (dragNote != nullptr && ! notes.contains (dragNote))
        dragNote = nullptr;

    repaint();
}

void PianoRollView::normaliseOverlaps()
{
    resolveOverlaps ({});
}

void PianoRollView::resolveCcOverlaps (te::MidiControllerEvent* event)
{
    if (event == nullptr)
        return;

    auto& sequence = clip.getSequence();

    if (! sequence.getControllerEvents().contains (event))
        return;

    const double beat = event->getBeatPosition().inBeats();
    // Rivals are gathered first, because removing them inside the loop would change the list being
    // walked.
    juce::Array<te::MidiControllerEvent*> doomed;

    // Beats closer than 0.0001 count as equal: beside an event at 2.0, one at 2.00005 goes and one
    // at 2.001 stays.
    for (auto* other : sequence.getControllerEvents())
        if (other != event && other->getType() == event->getType()
            && std::abs (other->getBeatPosition().inBeats() - beat) < 0.0001)
            doomed.add (other);

    for (auto* other : doomed)
        sequence.removeControllerEvent (*other, &edit.getUndoManager());

    if (! doomed.isEmpty())
        repaint();
}

void PianoRollView::audition (int pitch, int velocity)
{
    if (! auditionOn || pitch == auditionPitch)
        return;

    if (pitch == releasePitch)
    {
        releasePitch = -1;
        releaseTicks = 0;
    }

    auto* track = clip.getAudioTrack();

    if (track == nullptr)
        return;

    // Only the latest track is remembered, so a different earlier one is silenced before it is
    // forgotten.
    if (auto* previous = dynamic_cast<te::AudioTrack*> (auditionTrack.get()); previous != nullptr && previous != track)
        previous->turnOffGuideNotes();

    // The engine clamps the channel to 1..16, so a sequence without one (0) sounds on 1.
    track->playGuideNote (pitch, clip.getSequence().getMidiChannel(), juce::jlimit (1, 127, velocity), true, false, false);
    auditionTrack = track;
    auditionPitch = pitch;

    if (onNoteAudition)
        onNoteAudition (pitch);

    repaint();
}
