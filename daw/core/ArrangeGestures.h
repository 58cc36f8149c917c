#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class AudioTrack; class Clip; }

namespace dawcore
{
    class Session;

    /** What the arrangement's own gestures ask of the session (daw/core/ArrangeGestures.cpp):
        the tracks its add buttons and drops make, the clips released below the lanes, the hint
        over an instrument's drop and the clip menu's commands. What shows the session follows
        through the host's track hooks (trackMade, tracksChanged, trackShown) and
        `instrumentTrackAdded`. Message thread. */
    namespace arrangegestures
    {
        /** Adds an empty MIDI track ("MIDI", made unique; with the stock synth when
            `withSynth`) as the user's step "add MIDI track", its chain among the session's
            chain nodes: the host takes it in, shows and
            chooses it, owes a snapshot and says so on the status line and the feed. The
            track's name; empty when none was added. */
        juce::String addMidiTrack (Session&, bool withSynth);

        /** Adds a track for the instrument kind ("drums": a drum kit with the stock kit on its
            pads; "sampler": a sampler; else the stock synth) with a MIDI clip of sixteen beats
            at the tempo at the start, as the user's step "add drum track" or "add MIDI track":
            the host takes it in, shows and chooses it, brings the instrument or the clip into
            view (`instrumentTrackAdded`) and says what to do next. The track's name; empty
            when none was added. */
        juce::String addInstrumentTrack (Session&, const juce::String& kind);

        /** The line shown while an instrument of that kind hovers over the track's row (`track`
            empty: below the lanes, where a new track is made): what the drop does, or why an
            audio track takes none; empty for a track the edit does not have. */
        juce::String instrumentDropHint (Session&, const juce::String& kind, const juce::String& track);

        /** Moves the clips released on rows below or across the lanes: clip `i` onto
            `targets[i]`, or (a null target) onto the new track of slot `newTrackSlots[i]`,
            made with its device chain, which the session's chain nodes take in; then the views
            rebuild, the last plain track comes into view, a snapshot is owed and the status
            line counts the new tracks. Answers how many tracks were made. */
        int dropClipsToNewTracks (Session&, const juce::Array<tracktion::engine::Clip*>& clips,
                                  const juce::Array<tracktion::engine::AudioTrack*>& targets,
                                  const juce::Array<int>& newTrackSlots);

        /** Runs the clip command `key` on the track's clip (`{track, clip}`) as the clip menu
            does: a refusal is said on the status line and the feed (its error, else
            `fallback`). The command's reply. */
        juce::var runClipCommand (Session&, const juce::String& key, const juce::String& track, int clipIndex,
                                  const juce::String& fallback);

        /** Puts the groove template on the track's clip (clip.set_groove) as a drop of it does:
            the status line names the groove, or says the refusal. The command's reply. */
        juce::var setClipGroove (Session&, const juce::String& groove, const juce::String& track, int clipIndex);

        /** A plug-in dropped on the track's row (`track` empty: below the lanes, where a new
            track is made, a MIDI one for an instrument the engine knows by that name): added
            with plugin.add, its refusal said on the status line. The command's reply; void
            when no track could take it (said on the status line). */
        juce::var dropPlugin (Session&, const juce::String& pluginName, const juce::String& track);

        /** The track a built-in device dropped from the browser goes on: `track`, else
            (dropped below the lanes) a new one, a MIDI track for the arpeggiator ("arp") and
            an audio track for the others, with `made` set; empty when there is none, said on
            the status line. What shows the session then adds the device its way. */
        juce::String deviceDropTrack (Session&, const juce::String& type, const juce::String& track, bool& made);

        /** What the status line says once the device is on the track: on a track made for the
            arpeggiator, that it needs an instrument to sound; nothing otherwise. */
        void deviceDropDone (Session&, const juce::String& type, const juce::String& track, bool made);
    }
}
