#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
}

/** Drum kits and sampler instruments made from a sample pack: planning reads the manifest
    and opens the files it names (changing nothing), building adds one MIDI track inside
    the caller's undo transaction and deletes it again when a pad or a layer is refused.
    Message thread. */
namespace samplepacks
{
    /** The most pads a kit from a pack gets, and the most zones the sampler holds. */
    constexpr int mostKitPads = 16;
    constexpr int mostInstrumentZones = 16;

    /** One planned pad of a kit. */
    struct KitPad
    {
        int note = 0;
        /** The sound's "name" in the manifest. */
        juce::String soundName;
        /** The sound's "kind" as the manifest writes it. */
        juce::String kind;
        /** The sound's file inside the pack. */
        juce::File file;
        /** 0 unless balanced against the kit's kick. */
        double gainDb = 0.0;
        /** 1 for hats and open hats (they cut each other off), else 0. */
        int chokeGroup = 0;
    };

    /** One zone of an instrument as its manifest entry holds it. */
    struct InstrumentZone
    {
        juce::File file;
        int rootNote = 60;
        int loNote = 0;
        int hiNote = 127;
    };

    /** Chooses the kit's sounds (every drum one-shot of the manifest when no names are
        given, the first 16 of them; else the named ones, in order) and plans a pad for
        each: its note, its gain against the kick and its choke group. Sounds beyond the 16
        go to leftOut. Empty when planned, else why not. */
    juce::String planKit (const juce::File& packFolder, const juce::var& manifest, const juce::StringArray& names,
                          std::vector<KitPad>& pads, juce::StringArray& leftOut);

    /** Adds a drum track named after trackName whose sampler plays the pads; null with the
        message when the track or a pad could not be made (the track is then gone again). */
    tracktion::engine::AudioTrack* buildKit (tracktion::engine::Edit&, const juce::String& trackName,
                                             const std::vector<KitPad>& pads, juce::String& error);

    /** The zones of the named instrument (trimmed, ignoring case), each file opened once.
        Empty when planned, else why not. */
    juce::String planInstrument (const juce::File& packFolder, const juce::var& manifest, const juce::String& name,
                                 std::vector<InstrumentZone>& zones);

    /** Adds a MIDI track named after trackName with the workstation's sampler holding one
        layer per zone; null with the message when it could not (the track is then gone
        again). */
    tracktion::engine::AudioTrack* buildInstrument (tracktion::engine::Edit&, const juce::String& trackName,
                                                    const std::vector<InstrumentZone>& zones, juce::String& error);
}
