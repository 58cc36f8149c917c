#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "engine/model/EditItemID.h"
#include "engine/model/clips/WarpTimeManager.h"
#include "engine/model/groove/GrooveTemplate.h"

#include <optional>
#include <vector>

namespace tracktion::engine
{
class AudioClipBase;
class Edit;
}

/** Grooves on audio clips: a groove template bends the clip's warp map so that every grid
    step of the audio plays where the template wants it. The map from before the first
    groove is kept on the clip, and every bend starts from it. None of these opens an undo
    transaction; stored properties go through the undo manager given. Message thread. */
namespace dawsession
{
    /** The tempo frame a groove is laid in: the file's tempo and the song beat at which
        the file's start sits. */
    struct GrooveFrame
    {
        double sourceBpm = 0.0, sourceStartBeat = 0.0;
        bool operator== (const GrooveFrame&) const = default;
    };

    /** The stretch of the file to measure a groove in: its tempo, where the clip starts in
        the file and how much of it it plays (file seconds), and the file seconds from the
        clip's start to the first whole song beat. */
    struct GrooveWindow
    {
        double sourceBpm = 0.0, sourceStartS = 0.0, sourceLengthS = 0.0, firstBeatS = 0.0;
        /** The tempo is the song's (the clip states none of its own). */
        bool songTempo = false;
    };

    /** Puts the named pool template on the warped clip at a strength; empty on success,
        else why not. */
    juce::String applyGrooveToAudioClip (tracktion::engine::Edit&, tracktion::engine::AudioClipBase&,
                                         const juce::String& templateName, double strength, juce::UndoManager*);

    /** All a grooved clip's bent map is built from, read from the clip on the message thread:
        its base map text, a copy of its template, its frame, the strength it plays at and
        its offset and length in song beats. */
    struct AudioGrooveInputs
    {
        tracktion::engine::EditItemID clip;
        juce::String base;
        tracktion::engine::GrooveTemplate groove;
        GrooveFrame frame;
        float strength = 0.0f;
        double offsetBeats = 0.0, lengthBeats = 0.0;
        bool operator== (const AudioGrooveInputs&) const = default;
    };

    /** A rebuilt map: the markers in the order the clip keeps them, and whether the groove
        was laid (false when the base holds fewer than 2 markers: the markers are then the
        base's alone, which the clip still gets). */
    struct AudioGrooveMap
    {
        std::vector<tracktion::engine::WarpMarker> markers;
        bool grooved = false;
    };

    /** The clip's inputs at an edit-wide amount; empty when the clip carries no usable
        groove (no template name, a template missing or empty, no frame). */
    std::optional<AudioGrooveInputs> audioGrooveInputs (tracktion::engine::Edit&, tracktion::engine::AudioClipBase&, double amount);

    /** Builds the bent map from the inputs alone: touches no clip, so any thread. */
    AudioGrooveMap buildAudioGrooveMap (const AudioGrooveInputs&);

    /** Rebuilds the grooved warp map from the stored base, template, strength and the edit's
        groove amount; false when the clip carries no usable groove. */
    bool recomputeAudioGroove (tracktion::engine::Edit&, tracktion::engine::AudioClipBase&, juce::UndoManager*);

    /** The clip's frame: its tempo from its loop info, else its file name; empty when neither
        states one. */
    std::optional<GrooveFrame> audioGrooveFrame (tracktion::engine::Edit&, tracktion::engine::AudioClipBase&);

    /** The measuring window of a clip (at the song tempo over its speed when it is not
        warped or has no tempo of its own). */
    GrooveWindow grooveMeasureWindow (tracktion::engine::Edit&, tracktion::engine::AudioClipBase&);

    /** Grid markers, together with the base map's, are never more than this. */
    inline constexpr int maxGrooveMarkers = 512;
}
