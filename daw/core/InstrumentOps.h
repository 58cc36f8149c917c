#pragma once

#include "daw/core/ClipEditorOps.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace tracktion::engine { class AudioTrack; class Edit; class SimplerPlugin; }

namespace dawcore
{
    class Session;

    /** The session's operations on a track's instrument that the commands and the editors
        share (daw/core/InstrumentOps.cpp). */
    namespace instrumentops
    {
        /** The sampler of the drum pad at `note` on the track: a drum rack's pad chain holds
            it; a plain kit is promoted to a drum rack first (its own undo step outside the
            assistant's turn, and the host hears that the tracks changed), so that every pad
            has a sampler of its own. Empty when `out` is set; else the refusal ("no edit",
            "no drum kit on this track to address by note", "no pad at note <n>", a freeze's
            or the promotion's refusal). */
        juce::String padSamplerFor (Session&, tracktion::engine::AudioTrack& track, int note,
                                    tracktion::engine::SimplerPlugin*& out);

        /** The audio track of the edit with that item id while it still has that name (a pad
            editor returns to it); null otherwise, or without an edit, an id or a name. */
        tracktion::engine::AudioTrack* trackWithIdAndName (const tracktion::engine::Edit* edit, const juce::String& itemId,
                                                           const juce::String& name);

        /** The command a file dropped on the drum kit's pad at `note` runs: "sampler.replace_sound"
            for a pad that has a sound, else "sampler.add_sound". */
        juce::String padLoadCommand (tracktion::engine::AudioTrack& track, int note);

        /** A command an instrument editor's control sends, by key with its arguments. */
        using EditorCommand = clipeditorops::EditorCommand;

        /** The target every sampler command of an editor starts with: "track" while the track
            is there (null: gone), then "note" for a pad's sampler (`padNote` 0 or more). */
        juce::var samplerTarget (const tracktion::engine::AudioTrack* track, int padNote);
        /** samplerTarget followed by every property of the options object, in its order. */
        juce::var samplerTargetWith (const tracktion::engine::AudioTrack* track, int padNote, const juce::var& options);
        /** The command the sampler editor's power switch sends: plugin.enable on the sampler's
            place in the track's own plug-in list, else (a pad's sampler) sampler.set
            "enabled" when that changes it; none when nothing would change. */
        std::optional<EditorCommand> samplerPowerCommand (tracktion::engine::AudioTrack& track,
                                                          tracktion::engine::SimplerPlugin& sampler, int padNote, bool on);
        /** The command the drum kit panel's power switch sends: plugin.enable on the track's
            drum rack (else its instrument) in its plug-in list; none without one. */
        std::optional<EditorCommand> kitPowerCommand (tracktion::engine::AudioTrack& track, bool on);
        /** The command a sample dropped on the sampler editor loads it with:
            instrument.load_sample for the track's sampler, sampler.replace_sound for a pad's. */
        EditorCommand sampleLoadCommand (const tracktion::engine::AudioTrack* track, int padNote, const juce::String& path);
        /** The command the drum kit panel's pad settings send (sampler.set_sound): the track,
            the note and those of "gain_db", "pan", "open_ended", "choke" and "tune" the
            settings hold. */
        EditorCommand padSettingsCommand (const tracktion::engine::AudioTrack& track, int note, const juce::var& settings);
    }
}
