#pragma once

// The song builder's working records, shared by its check-and-write unit and its MIDI unit.
#include "daw/session/DawArrangementParts.h"

#include "engine/model/clips/Clip.h"

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace dawsession::arrangement
{
    /** One track the plan may name: exactly one of its parts is set. */
    struct Source
    {
        tracktion::engine::AudioTrack* track = nullptr;
        std::shared_ptr<ArrangementMidiPart> midi;
        std::shared_ptr<ArrangementAudioPart> audio;
    };

    /** One track's stretch in one section. Negative fades and loop mean "not given". */
    struct Piece
    {
        juce::String track;
        double sourceStart = 0.0, offset = 0.0, length = 0.0;
        double fadeIn = -1.0, fadeOut = -1.0;
        bool hasGain = false;
        double gain = 0.0;
        double loop = -1.0;
        /** The timeline start, set by the placement check. */
        double at = 0.0;
        juce::String section;
    };

    struct Section
    {
        juce::String name;
        double length = 0.0, sourceStart = 0.0;
        std::vector<Piece> pieces;
    };

    /** Track name to source, ordered by name; tracks sharing a name are all kept. */
    using Sources = std::multimap<juce::String, Source>;

    /** One new MIDI clip to write; beats of the notes and events are relative to its start. */
    struct MidiPlacement
    {
        tracktion::engine::AudioTrack* track = nullptr;
        const ArrangementMidiPart* part = nullptr;
        int clipIndex = 0;
        double startBeat = 0.0, endBeat = 0.0;
        std::vector<ArrangementMidiPart::Note> notes;
        std::vector<ArrangementMidiPart::Event> events;
        bool hasVolume = false;
        double volume = 0.0;
    };

    struct MidiPlan
    {
        std::vector<MidiPlacement> placements;
        /** Per track, the note indexes some placement copies. */
        std::map<const tracktion::engine::AudioTrack*, std::set<int>> usedNotes;
    };

    /** "section \"name\", track: ", the prefix of a piece's refusals. */
    juce::String piecePrefix (const Piece&);

    /** Plans every MIDI piece; answers the first refusal, empty when all can be written. */
    juce::String planMidi (tracktion::engine::Edit&, const std::vector<Section>&, const Sources&, MidiPlan&);
    /** Per MIDI source, the notes a replacing build clears that no placement plays. */
    std::vector<std::pair<juce::String, int>> leftOutNotes (const Sources&, const MidiPlan&);
    /** Writes the planned clips; answers the failure text, empty on success. */
    juce::String writeMidi (tracktion::engine::Edit&, const MidiPlan&, std::vector<tracktion::engine::Clip::Ptr>& created,
                            int& clips, int& midiClips);
}
