#pragma once

// The audio clip editor's edits as the clip commands they are (daw/core/ClipEditorOps.cpp):
// the editor's controls change a clip only through the commands, so that they are undone and
// refused as the same command sent from a menu or by the assistant.
#include <juce_core/juce_core.h>

#include <optional>

namespace tracktion::engine { class Clip; class Edit; }

namespace dawcore::clipeditorops
{
    /** A command by key with its arguments. */
    struct EditorCommand
    {
        juce::String key;
        juce::var args;
    };

    /** The clip command of an editor control's edit of the clip at `index` on `track`: "pitch"
        (clip.pitch semitones), "gain" (clip.gain gain_db), "reverse" (clip.reverse reversed),
        "warp", "loop" and "auto_pitch" (clip.warp, clip.loop, clip.auto_pitch on), with
        "same_gesture" while one drag goes on. Following the key needs the clip's root: an
        audio clip whose file knows none takes the song's key at the clip's start
        ("root_note"). None for a control that has no command. */
    std::optional<EditorCommand> commandFor (const tracktion::engine::Edit* edit, tracktion::engine::Clip& clip,
                                             const juce::String& track, int index, const juce::String& control,
                                             const juce::var& value, bool sameGesture);

    /** What the snapshot reports of a clip open in an editor: {"kind", "track", "clip"} (its
        index on its track); void once the clip is off an audio track (or none is open). */
    juce::var openEditorVar (const juce::String& kind, const tracktion::engine::Clip* clip);
}
