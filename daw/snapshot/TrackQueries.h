#pragma once

#include "engine/inputs/InputDeviceInstance.h"

#include <juce_core/juce_core.h>

#include <map>

namespace tracktion::engine
{
class Edit;
class Track;
class AudioTrack;
}

/** Read-only questions about one track that the edit snapshot, the mixer strips, the
    commands and the errands share: its returns and sends, input monitoring, input and
    output names, instrument kind and the audio the brain measured. Message thread; no
    locks, nothing changed. */
namespace dawsession
{
    /** Return id by aux bus number: for every "return:" track in track order, the bus of
        its first aux-return plug-in; a later return on the same bus wins. */
    std::map<int, juce::String> returnIdsByBus (tracktion::engine::Edit&);

    /** The return id of the first return track carrying an aux return on the bus; empty
        when none does. */
    juce::String returnIdOfBus (tracktion::engine::Edit&, int busNumber);

    /** The send level in dB by return id, for the track's sends to known returns; a later
        send to the same return replaces an earlier one. Ordered by return id. */
    std::map<juce::String, double> trackSendsDb (const std::map<int, juce::String>& returnIdsByBus,
                                                 tracktion::engine::AudioTrack&);

    /** Every destination of the playback context's inputs that targets the track, in input
        and destination order; empty without a playback context. */
    juce::Array<tracktion::engine::InputDeviceInstance::Destination*>
        trackMonitorDestinations (tracktion::engine::Edit&, tracktion::engine::AudioTrack&);

    /** Some input can play through the track. */
    bool trackCanMonitor (tracktion::engine::Edit&, tracktion::engine::AudioTrack&);

    /** 0 off, 1 automatic, 2 in: the track's first destination with a mode of its own,
        else the first feeding input's device mode, else the preference. */
    int trackMonitorMode (tracktion::engine::Edit&, tracktion::engine::AudioTrack&);

    /** The one MIDI input that feeds the track, "*" for two or more, empty for none. */
    juce::String trackMidiInputName (tracktion::engine::Edit&, tracktion::engine::AudioTrack&);

    /** The device of the first audio input, in input order, that targets the track;
        empty without a playback context. */
    juce::String trackInputName (tracktion::engine::Edit&, tracktion::engine::AudioTrack&);

    /** The track output's device name when that device is a MIDI output, else empty. */
    juce::String trackMidiOutputName (tracktion::engine::AudioTrack&);

    /** The audio the brain is given as the track's stem: the file of its first audio clip
        whose file exists, and where that clip starts in the song (never before 0 s). */
    struct StemSource
    {
        juce::File file;
        double startS = 0.0;
    };

    /** The track's stem source; an empty file when none of its clips plays one. */
    StemSource trackStemSource (tracktion::engine::AudioTrack&);

    /** "drum_rack", "plugin", "drums" (the engine's sampler), "sampler" (the
        workstation's sampler device), "4osc" or "none". */
    juce::String trackInstrumentType (tracktion::engine::AudioTrack&);

    /** The audio file the brain last measured for the track (full path), empty for none. */
    juce::String brainAudioSource (const tracktion::engine::Track&);

    /** The source file (full path) of the first audio clip in the track's launcher slots
        that plays or is queued to play; empty when none does. */
    juce::String liveSlotSource (tracktion::engine::AudioTrack&);

    /** Some MIDI input of the playback context records into the track; false without a
        playback context. */
    bool isTrackMidiArmed (tracktion::engine::Edit&, tracktion::engine::AudioTrack&);

    /** The track's "keepLatency" flag; true when it was never set. */
    bool trackKeepsLatency (const tracktion::engine::Track&);
}

namespace dawcmd
{
    /** A pan of -1..1 as people read it: "C", or 1..50 and "L" or "R". */
    juce::String panReadout (double pan);
}
