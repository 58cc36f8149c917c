#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace dawcore
{
    class Session;

    /** What a channel's controls show, read from the session's edit (daw/core/ChannelReads.cpp):
        its output and the outputs a group bus may choose, its sends, its record arm, and the
        channels one of its keys acts on across the selection. Message thread. */
    namespace channelreads
    {
        /** The kinds of mixer channel, by their keys. */
        enum class ChannelKind { track, bus, ret, vca, master };

        /** A channel's kind by its key: "master", "vca:…", "bus:…", "return:…", else a track. */
        ChannelKind kindOf (const juce::String& key);

        /** The groups a group bus may play into: every other group bus of the edit whose own
            chain of outputs does not lead back to it. */
        juce::StringArray busRouteTargets (Session&, const juce::String& group);

        /** Where a channel's output goes, as shown and as chosen: its stored target ("Sends
            Only", a track's name, an output device's name as "ext:<id>"), else the group bus it
            plays into, else "Master"/"master". */
        std::pair<juce::String, juce::String> outputLabelAndValue (Session&, const juce::String& name);

        /** The returns a channel may send to: every return, or for a return only those after it. */
        juce::StringArray sendTargets (Session&, const juce::String& key);

        /** The letters a channel's send row names its targets by: each return's letter in the
            order of every return of the edit ("A", "B", …, after "Z" again from "A"). */
        juce::StringArray sendLabels (Session&, const juce::String& key);

        /** The channel's send level to the return in dB; `offDb` when it has none. */
        float sendLevelDb (Session&, const juce::String& key, const juce::String& returnId, float offDb);

        /** The track records when a take runs: a MIDI track its MIDI arm, an audio track its
            first input's. */
        bool isArmed (Session&, const juce::String& key);

        /** The selection moves together: more than one channel picked as channels (not the
            clips' pick). */
        bool selectionGangs (Session&);

        /** The channels a key of `key` acts on: the selection when it moves together and holds
            the key, else the key alone. */
        juce::StringArray keyTargets (Session&, const juce::String& key);

        /** The automation mode a fader ride on the channel writes in (a te::AutomationMode):
            a track's own mode, else the preferred mode while any track writes
            (automationArmed), else read. */
        int rideModeFor (Session&, const juce::String& name);

        /** A channel a key across the selection acts on: not the master, not a VCA. */
        bool takesPartInSelection (const juce::String& key);

        /** The channel's fader is automated: its device chain's fader lane holds points, or
            (without a chain) its track's volume curve does. */
        bool volumeAutomated (Session&, const juce::String& key);

        /** The channel's meters move: the master's while the edit plays or its chain meters,
            another channel's while the edit plays (not while the launcher deck has taken
            playback over and runs), else while its chain meters. */
        bool metersLive (Session&, const juce::String& key);

        /** The VCA group's fader level in dB; 0 for a name no VCA has. */
        float vcaGainDb (Session&, const juce::String& vcaName);

        // The mixer strips' readings of their channel's delay, latency, freeze and letter.
        /** The user delay of the channel's device chain in ms; 0 for a channel without one. */
        double delayMs (Session&, const juce::String& key);

        /** The track of that exact name keeps its latency (no bypass while it is armed); true
            for a name no track has. */
        bool keepsLatency (Session&, const juce::String& key);

        /** The channel offers the keep-latency switch: a plain track the edit holds (no bus,
            return, VCA or master). */
        bool showsKeepLatency (Session&, const juce::String& key);

        /** The track of that exact name can be frozen. */
        bool canFreeze (Session&, const juce::String& key);

        /** The letter a return's strip shows: its place among the edit's returns ("A", "B", …,
            after "Z" again from "A"); empty for a name no return has. */
        juce::String returnLetter (Session&, const juce::String& returnId);
    }

    /** A channel's mute and solo keys across the selection (daw/core/ChannelReads.cpp). */
    namespace channelflags
    {
        /** Mutes (or, `mute` false, solos) every channel the key acts on (keyTargets, those
            that take part in a selection), the statuses worked out once for them all; each
            mute is told to the brain as the user's co-edit. Then the returns stay solo-safe
            (unless the host holds the graph) and the host hears mixChanged. */
        void set (Session&, const juce::String& key, bool mute, bool on);

        /** Solos the key's channels; soloing on without `keepOthers` first takes every other
            track's solo off. */
        void solo (Session&, const juce::String& key, bool on, bool keepOthers);

        /** The strip's arm key: arms every plain track the key acts on (keyTargets, no bus,
            return, VCA or master) through "record.arm", or disarms them when the key's track
            is armed (the track the focus armed by itself counts as not armed: the key arms
            it for good). Answers the first refusal ("couldn't arm" when it says nothing);
            empty when every track took it. */
        juce::String arm (Session&, const juce::String& key);

        /** A strip control's change told to the brain as the user's co-edit (a "/api/…" url):
            a return's level goes through its own answer (routingops' return level), so of a
            return only the pan and mute are co-edits. Answers whether it was queued. */
        bool coedit (Session&, const juce::String& key, const juce::String& url);
    }
}
