/*
 * Compares the notes of a MIDI clip with the key changes of its edit. notesOutOfKey first asks
 * songHasKey and reports nothing for an edit that still has just its default key. keyNameAt does
 * not ask, so it names C major there, and it answers empty text only when the pitch sequence is
 * empty.
 */
#include "daw/snapshot/NotesInKey.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/Scale.h"

namespace te = tracktion::engine;

namespace notes_in_key_detail
{
    juce::String keyName (const te::PitchSetting& key)
    {
        // The double modulo keeps the index within 0 to 11 for negative pitches too: 69 gives 9,
        // "A", and -1 gives 11, "B".
        static const char* const tonics[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        return juce::String (tonics[((key.getPitch() % 12) + 12) % 12]) + " " + te::Scale::getNameForType (key.getScale());
    }
}

bool dawsession::songHasKey (const te::Edit& edit)
{
    const auto& pitches = edit.pitchSequence;

    if (pitches.getNumPitches() == 0)
        return false;

    const auto* first = pitches.getPitch (0);
    // A lone C major counts as a key of its own if it starts after beat 0. The octave is ignored,
    // so pitch 60 is C as well.
    return ! (pitches.getNumPitches() == 1 && first != nullptr && first->getStartBeat().inBeats() <= 0.0
              && first->getPitch() % 12 == 0 && first->getScale() == te::Scale::major);
}

juce::String dawsession::keyNameAt (const te::Edit& edit, double editBeat)
{
    if (edit.pitchSequence.getNumPitches() == 0)
        return {};

    return notes_in_key_detail::keyName (edit.pitchSequence.getPitchAt (te::BeatPosition::fromBeats (editBeat)));
}

std::vector<dawsession::OutOfKeyNote> dawsession::notesOutOfKey (const te::MidiClip& clip)
{
    std::vector<OutOfKeyNote> found;
    auto& edit = clip.edit;

    if (! songHasKey (edit))
        return found;

    const auto& notes = clip.getSequence().getNotes();

    for (int i = 0; i < notes.size(); ++i)
    {
        auto* note = notes.getUnchecked (i);
        if (note == nullptr)
            continue;

        // The list's beat 0 plays at the clip's content start beat of the song.
        const auto editBeat = note->getStartBeat() + (clip.getContentStartBeat() - te::BeatPosition());
        const auto& key = edit.pitchSequence.getPitchAt (editBeat);
        const te::Scale scale (key.getScale());

        // The interval is counted from the tonic: in A minor with tonic 69, note 73 is 4 semitones
        // up, a major third, and is reported.
        if (! scale.containsInterval (note->getNoteNumber() - key.getPitch()))
            found.push_back ({ i, note->getNoteNumber(), note->getStartBeat().inBeats(), notes_in_key_detail::keyName (key) });
    }

    return found;
}
