#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Edit;
class Track;
class AudioTrack;
class Plugin;
class ArpPlugin;
class RackInstance;
}

/** What the workstation asks about a track: whether it is one of the routing tracks the
    assistant manages (told by name), whether it is a MIDI track, what instrument,
    arpeggiator or drum rack it carries and which MIDI inputs feed it; and arming a track
    for MIDI recording. They read the edit directly and keep no state. Message thread. */
namespace dawsession
{
    /** A bus ("bus:…") or a return ("return:…") track; false for null. */
    bool isAgentTrack (const tracktion::engine::Track*);
    /** A track whose name begins with "bus:"; false for null. */
    bool isBusTrack (const tracktion::engine::Track*);
    /** A track whose name begins with "return:"; false for null. */
    bool isReturnTrack (const tracktion::engine::Track*);
    /** The name of the index-th audio track (from 0) in edit order, buses and returns not
        counted; empty text past the end or for a negative index. */
    juce::String nonAgentTrackIdAtIndex (tracktion::engine::Edit&, int index);
    /** The null sink, named exactly "sink:null"; false for null. */
    bool isSinkTrack (const tracktion::engine::Track*);

    /** The stored kind decides ("midi" or "audio"); any other value or none falls back
        to inferTrackKind. */
    bool isMidiTrack (tracktion::engine::AudioTrack&);

    /** The kind a track's content suggests: 1 (MIDI) with an instrument or an
        arpeggiator, else 0 (audio) with a wave clip, else 1 with a MIDI or step clip,
        else 0. */
    int inferTrackKind (tracktion::engine::AudioTrack&);

    /** The first synth in the track's list (four-oscillator synth, the engine's sampler,
        the workstation's sampler, a hosted synth); failing that, the first drum rack;
        else null. */
    tracktion::engine::Plugin* trackInstrument (tracktion::engine::AudioTrack&);

    /** The track has an instrument (trackInstrument) and it is switched off: the track's
        MIDI plays nothing until it is on again. */
    bool trackInstrumentOff (tracktion::engine::AudioTrack&);

    /** The name the window gives a built-in instrument word: "Drum Kit" ("drums"), "Sampler"
        ("sampler"), "Synth (4OSC)" (any other word). */
    juce::String instrumentKindLabel (const juce::String& kind);

    /** The name of the track's instrument as the window shows it (the built-in ones as
        instrumentKindLabel names them, a drum rack "Drum Kit", a hosted synth its own name);
        empty without one. */
    juce::String trackInstrumentLabel (tracktion::engine::AudioTrack&);

    /** A plug-in that is an instrument: the four-oscillator synth, either sampler, or a
        hosted synth. */
    bool isInstrumentPlugin (tracktion::engine::Plugin&);

    /** The first arpeggiator in the track's plug-in list, or null. */
    tracktion::engine::ArpPlugin* trackArp (tracktion::engine::AudioTrack&);

    /** The first rack instance in the track's list whose rack type is a drum rack. */
    tracktion::engine::RackInstance* drumRackInstance (tracktion::engine::AudioTrack&);

    /** The names of the MIDI inputs that have the track among their targets, once each,
        in the playback context's input order; empty without a playback context. */
    juce::StringArray trackMidiInputNames (tracktion::engine::Edit&, tracktion::engine::AudioTrack&);

    /** Arms the track for MIDI recording, or disarms it. Arming uses the MIDI inputs that
        already feed the track (every MIDI input with allInputs, or when none does): each
        gets the track as a target, records into it and plays through in the preferred
        monitor mode. Disarming stops every MIDI input recording into the track and, with
        detach, removes the track from their targets. Answers whether any input was
        touched; false without a playback context. */
    bool armTrackForMidi (tracktion::engine::Edit&, tracktion::engine::AudioTrack&,
                          bool arm, bool detach, bool allInputs);
}
