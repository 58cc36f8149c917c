#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine
{
class Clip;
class AudioClipBase;
class MidiClip;
class StepClip;
class AudioTrack;
class Edit;
}

/** Read-only questions about clips that the edit snapshot, the arrangement view, the
    piano roll and the commands share. Message thread; nothing is changed. */
namespace dawsession
{
    /** One row of a step clip's first pattern that has at least one step on. The three
        per-step lists are empty when every on-step has velocity 100, gate 1 and
        probability 1. */
    struct StepChannelInfo
    {
        int note = 0;
        juce::String name;
        std::vector<int> steps;
        std::vector<int> velocities;
        std::vector<double> gates;
        std::vector<float> probabilities;
    };

    /** The clip's name, or its track's name when the name is empty or the engine's name
        for a new MIDI or step clip. */
    juce::String clipTitle (const tracktion::engine::Clip&);

    /** True when clipTitle shows the track's name: the clip's own name is empty or the
        engine's name for a new MIDI or step clip. */
    bool clipTitleIsTrackName (const tracktion::engine::Clip&);

    /** The groove template put on an audio clip; empty for none. */
    juce::String audioClipGroove (const tracktion::engine::AudioClipBase&);

    /** The strength of that groove, 0..1; 1 when never set. */
    double audioClipGrooveStrength (const tracktion::engine::AudioClipBase&);

    /** The groove strength set on a MIDI clip (0..1), else the engine's own strength. */
    double clipGrooveUserStrength (const tracktion::engine::MidiClip&);

    /** The beat of the clip's content that plays at the clip's start. */
    double midiFirstBeat (tracktion::engine::MidiClip&);

    /** The groove a clip plays with: an audio clip's "pelvaronGroove", a MIDI clip's groove
        template; empty for none and for other clips. */
    juce::String clipGrooveName (const tracktion::engine::Clip&);

    /** The warp times of the warp markers placed by hand: none unless warp time is on; the
        fixed markers at the source's two ends are left out, and after a groove only the
        markers listed in "pelvaronPreGrooveWarp" count. */
    std::vector<double> handPlacedWarpSeconds (tracktion::engine::AudioClipBase&);

    /** The number of effects in the clip's effect list (reported or not). */
    int clipEffectCount (const tracktion::engine::AudioClipBase&);

    /** The snapshot's name of an engine clip-effect type; empty for effects not reported. */
    juce::String clipEffectRawKeyToString (const juce::String&);

    /** The reported clip effects of an audio clip, in order. */
    juce::StringArray listClipEffects (const tracktion::engine::AudioClipBase&);

    /** The same effects as objects {"type"}, a filter with "freq_hz" and "highpass". */
    juce::var listClipEffectDetails (const tracktion::engine::AudioClipBase&);

    /** The number of steps of a step clip's pattern 0; 0 when it has no pattern. */
    int stepClipNumSteps (const tracktion::engine::StepClip&);

    /** The first step clip of the track's arrangement, or null. */
    tracktion::engine::StepClip* trackStepClip (tracktion::engine::AudioTrack&);

    /** The rows of the track's first step clip's pattern 0 that have a step on. */
    std::vector<StepChannelInfo> stepPattern (tracktion::engine::AudioTrack&);

    /** The rows of this step clip's pattern 0 that have a step on. */
    std::vector<StepChannelInfo> stepPattern (const tracktion::engine::StepClip&);

    /** Where the clip is as the commands name it: its audio track's name and its index there.
        False (and both left as they were) for a null clip or one on no audio track of the edit. */
    bool clipAddress (const tracktion::engine::Edit&, tracktion::engine::Clip*, juce::String& trackName, int& index);
}
