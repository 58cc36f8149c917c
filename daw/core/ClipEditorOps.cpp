// The audio clip editor's edits mapped to the clip commands.
#include "daw/core/ClipEditorOps.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/LoopInfo.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/TempoSequence.h"

namespace te = tracktion::engine;

namespace dawcore::clipeditorops
{
// Translates one editor control's change into a command key and an argument object, and describes
// an open clip for the snapshot. Neither function alters the clip: the caller gets data to send or
// report. The mapping table decides which controls exist, so a new one needs a row there, and
// anything outside it yields nullopt before arguments are built.
std::optional<EditorCommand> commandFor (const te::Edit* edit, te::Clip& clip, const juce::String& track, int index,
                                         const juce::String& control, const juce::var& value, bool sameGesture)
{
    struct Mapping { const char* control; const char* command; const char* argument; };
    static constexpr Mapping mappings[] {
        { "pitch", "clip.pitch", "semitones" }, { "gain", "clip.gain", "gain_db" }, { "reverse", "clip.reverse", "reversed" },
        { "warp", "clip.warp", "on" }, { "loop", "clip.loop", "on" }, { "auto_pitch", "clip.auto_pitch", "on" },
    };

    const Mapping* mapping = nullptr;

    for (const auto& m : mappings)
        if (control == m.control)
            mapping = &m;

    if (mapping == nullptr)
        return std::nullopt;

    auto* args = new juce::DynamicObject();
    // The var takes shared ownership of the object at once; `args` remains a plain pointer for
    // filling it and is valid as long as `holder` lives.
    juce::var holder (args);
    args->setProperty ("track", track);
    args->setProperty ("clip", index);

    if (sameGesture)
        args->setProperty ("same_gesture", true);

    args->setProperty (mapping->argument, value);

    // Following the key needs the clip's root: a file that knows none takes the song's key at
    // the clip's start.
    if (control == "auto_pitch" && (bool) value && edit != nullptr)
        if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip); audio != nullptr && audio->getLoopInfo().getRootNote() < 0)
        {
            const auto beat = edit->tempoSequence.toBeats (audio->getPosition().getStart());
            // Reduces the pitch to a note from 0 to 11: 57 gives 9. Adding 12 before the second
            // modulo keeps a negative pitch in range, so -3 also gives 9.
            args->setProperty ("root_note", ((edit->pitchSequence.getPitchAt (beat).getPitch() % 12) + 12) % 12);
        }

    return EditorCommand { mapping->command, holder };
}

juce::var openEditorVar (const juce::String& kind, const te::Clip* clip)
{
    auto* track = clip != nullptr ? dynamic_cast<te::AudioTrack*> (clip->getTrack()) : nullptr;

    if (track == nullptr)
        return {};

    // The cast only satisfies indexOf's parameter type; the clip is compared by address and not
    // changed.
    const int index = track->getClips().indexOf (const_cast<te::Clip*> (clip));

    if (index < 0)
        return {};

    auto* obj = new juce::DynamicObject();
    obj->setProperty ("kind", kind);
    obj->setProperty ("track", track->getName());
    obj->setProperty ("clip", index);
    return juce::var (obj);
}
}
