/*
 * Sets the pitch of the clip in one launcher slot, with separate paths for audio and MIDI. Both
 * look the clip up through the same slot helper and write nothing when the value is already in
 * place. Audio keeps the pitch as a clip property, with the stretcher armed before the change and
 * released afterwards if it is not needed. MIDI has its notes rewritten, so the clip also stores
 * the transpose already applied, and the next call works from that.
 */
#include "daw/session/DawSlotTuning.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawWarp.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"

#include <cmath>

namespace te = tracktion::engine;

namespace slot_tuning_detail
{
    te::Clip* slotClip (te::AudioTrack& track, int scene)
    {
        auto* slot = track.getClipSlotList().getSlot (scene);
        return slot != nullptr ? slot->getClip() : nullptr;
    }
}

te::AudioClipBase* dawsession::slotAudioClipAt (te::AudioTrack& track, int scene)
{
    return dynamic_cast<te::AudioClipBase*> (slot_tuning_detail::slotClip (track, scene));
}

bool dawsession::tuneSlotClip (te::AudioTrack& track, int scene, double semitones)
{
    auto* clip = slotAudioClipAt (track, scene);

    if (clip == nullptr)
        return false;

    // A value the clip already has writes nothing: a live knob drag sets the pitch before
    // its command repeats it, and a stamp alone would make an undo step that changes nothing.
    const auto pitch = (float) juce::jlimit (-48.0, 48.0, semitones);

    if (std::abs (pitch - clip->getPitchChange()) <= 1.0e-6f)
        return true;

    preArmStretcher (*clip);
    clip->setPitchChange (pitch);
    releaseAutoArmedStretcher (*clip, clip->getUndoManager());
    stampAgentPitchSeen (*clip, clip->getUndoManager());
    return true;
}

bool dawsession::tuneSlotMidiClip (te::AudioTrack& track, int scene, double semitones)
{
    // An audio clip in the slot fails this cast just as an empty slot does, so both answer false.
    auto* clip = dynamic_cast<te::MidiClip*> (slot_tuning_detail::slotClip (track, scene));

    if (clip == nullptr)
        return false;

    // The transpose is absolute: the notes move by what separates it from the one applied.
    const int target = (int) std::round (juce::jlimit (-48.0, 48.0, semitones));
    const int current = slotMidiTranspose (*clip);

    if (target == current)
        return true;

    // With 3 applied and 5 asked, shift is 2: a note loaded at 60 stands at 63 and moves to 65.
    const int shift = target - current;
    const auto& notes = clip->getSequence().getNotes();

    // All notes are checked before the first is written, so a refusal leaves the clip as it was; a
    // note at 126 with shift 2 would reach 128 and refuses the whole move.
    for (auto* note : notes)
        if (const int pitch = note->getNoteNumber() + shift; pitch < 0 || pitch > 127)
            return false;

    auto* um = &clip->edit.getUndoManager();

    for (auto* note : notes)
        note->setNoteNumber (note->getNoteNumber() + shift, um);

    // Stored through the same undo manager as the notes, so undo takes both back; a transpose out
    // of step with the notes would make the next shift wrong.
    clip->state.setProperty (storedids::midiTranspose, target, um);
    return true;
}
