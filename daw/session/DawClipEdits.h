#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "engine/model/clips/ClipEffect.h"
#include "engine/model/clips/WarpTimeManager.h"

#include <vector>

namespace tracktion::engine
{
class AudioClipBase;
class Clip;
class Edit;
}

/** Edits of one clip that the arrangement view, its clip menu and the assistant share:
    the warp-map text and taking a groove off an audio clip, switching a clip's loop
    without a jump in what is heard, and the clip's offline effects. None opens an undo
    transaction of its own; the callers open the named one first. Message thread. */
namespace dawsession
{
    //==============================================================================
    /** Takes the groove off an audio clip and gives it back the warp map (and warp-time
        switch) it had before its first groove, removing the four groove properties through
        the undo manager; false when the clip carries neither a groove nor a base map. */
    bool removeGrooveFromAudioClip (tracktion::engine::AudioClipBase&, juce::UndoManager*);

    /** The clip's warp markers as text: "source:warp" per marker, seconds with 9 decimals,
        joined by ";"; empty without markers. */
    juce::String serializeWarpMap (const tracktion::engine::AudioClipBase&);

    /** Replaces the clip's warp markers by those of the text; pieces without ":" are
        ignored, a marker within 1e-6 s of one present is not added twice. */
    void restoreWarpMap (tracktion::engine::AudioClipBase&, const juce::String& text);

    /** The markers restoreWarpMap reads from the text, in the text's order (before they are
        placed in warp-time order). Touches no clip: any thread. */
    std::vector<tracktion::engine::WarpMarker> parseWarpMap (const juce::String& text);

    /** Markers met so far, to tell whether a new one lies within 1e-6 s of one of them in
        both source and warp time; found through the source times in order, not by a walk
        over every marker. */
    class WarpMarkerSieve
    {
    public:
        /** True, and the marker kept, when no kept marker lies that near it. */
        bool keep (const tracktion::engine::WarpMarker&);

    private:
        std::vector<std::pair<double, double>> bySource;   // (source, warp), sorted by source
    };

    //==============================================================================
    /** Why the clip's loop cannot be switched so (a step clip, a clip that is neither audio
        nor MIDI, a warped audio clip without beats to loop on); empty when it can. */
    juce::String clipLoopRefusal (tracktion::engine::Clip&, bool turningOn);

    /** Switches the loop on (looping exactly what the clip played) or off (keeping the pass
        the clip's start was in); answers a refusal, empty when fine. `changed` is true only
        when the loop state was switched. */
    juce::String setClipLooping (tracktion::engine::Edit&, tracktion::engine::Clip&, bool on, bool& changed);

    //==============================================================================
    /** The clip-effect type of a word ("filter", "step_volume", "invert", "make_mono",
        "tape_stop" and their one-word forms; trimmed, any case); none for any other. */
    tracktion::engine::ClipEffect::EffectType clipEffectTypeFromString (const juce::String&);

    /** Appends an effect to the clip's list (switching effects on first); a filter is a
        low-pass plug-in, high-pass with `highPass`, at `value` Hz (10..22000). False when
        the word is unknown or the clip cannot have effects. */
    bool addClipEffect (tracktion::engine::AudioClipBase&, const juce::String& typeWord, double value, bool highPass);

    /** Removes the effect at the index; the last one leaves the clip's effects off. */
    bool removeClipEffect (tracktion::engine::AudioClipBase&, int index);
}
