#pragma once

#include <juce_core/juce_core.h>

namespace chatsessions { struct Meta; }
namespace tracktion::engine { class Edit; }

namespace dawcore
{
    class Session;

    /** The parts of the edit snapshot that the session holds beside the edit
        (daw/core/SnapshotParts.cpp). Nothing when the snapshot is not an object. */
    namespace snapshotparts
    {
        /** Stamps the build with the next "seq" drawn from `seq` (it only grows), the undo
            steps taken, and the engineer's undos when the session has any. */
        void stamp (Session&, juce::var& snapshot, int& seq);
        /** The master's "tracks_sum_db" (and "tracks_cancel" when the tracks cancel out) from
            the last mix-sum reading, while it is valid. */
        void appendMixSum (Session&, juce::var& snapshot);
        /** The transport's "arrangement_plays_until_launch" while a quantised launch of the
            deck waits for its pads. */
        void appendDeckWait (Session&, juce::var& snapshot);
        /** The chat sessions as the snapshot lists them: the active id, the twelve newest
            (id, title, turns, age in minutes, the other edit's name) and the total when
            there are more. */
        juce::var chatSessions (const juce::Array<chatsessions::Meta, juce::DummyCriticalSection, 0>& metas,
                                const juce::String& activeId);

        /** The project's key as the transport shows it ("A min"): the edit's first pitch, its
            scale cut to three letters; empty for no pitch or for the default C major alone. */
        juce::String projectKeyText (const tracktion::engine::Edit&);
        /** The snapshot's "key" object: what is shown ("-" for none), its "source" ("set",
            "detected" or "none") and the key the readout detected when it differs from the
            set one; a detected key stands in only while none is set. */
        juce::var keyVar (const juce::String& setKey, const juce::String& detected);
        /** The snapshot's "key" from the edit and the brain's readout (`mixResults`). */
        void appendKey (Session&, juce::var& snapshot);

        /** How many saved rack presets the snapshot names. */
        constexpr int rackPresetsListed = 64;
        /** The saved rack presets' names (`names`, the first `rackPresetsListed`) as
            "rack_presets", and "rack_presets_total" when there are more; nothing for none. */
        void appendRackPresets (juce::var& snapshot, const juce::StringArray& names);

        /** The "osc" part's "listening": whether the session's OSC bridge
            (Session::oscBridge, one per session) is bound to a port. Nothing when the
            snapshot has no "osc" part. */
        void appendOscListening (Session&, juce::var& snapshot);

        /** The "projects" open in the program as the host lists them
            (SessionHost::openProjects); a host that lists none: the session's own, focused. */
        void appendOpenProjects (Session&, juce::var& snapshot);
        /** The "chat_sessions" of the project (chatrail::projectSessions) with the active
            one's id (the turn inputs' `chatSessionId`). */
        void appendChatSessions (Session&, juce::var& snapshot);

        /** How many synth presets the snapshot names. */
        constexpr int synthPresetsListed = 96;
        /** The synth's presets by id as "synth_presets": the user's first, then the factory
            bank's, each in listing order, the first `synthPresetsListed` as "list" and the
            "total" when there are more. */
        juce::var synthPresets();

        /** What the snapshot lists beside the edit and the views' choices: the OSC bridge's
            listening, the project's key, the synth presets and sample packs the assistant may
            pick from, a MIDI learn that waits, the saved rack presets (read once and kept:
            `Session::rackPresetNames`), then the host's view choices (SessionHost::viewChoices). */
        void appendChoices (Session&, juce::var& snapshot);
    }
}
