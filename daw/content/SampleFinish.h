#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <utility>

/** Turns a raw render into a file for a sample pack: one-shots trimmed to where they sound
    and faded, loops cut to their length with what rang past the end folded onto the start,
    DC removed, near-mono stereo folded (when asked), the true peak set to a ceiling, and the
    result written as a 24-bit WAV with its loop and root-note facts. Stateless functions on
    one buffer of one or two channels; any thread. */
namespace samplefinish
{
    struct Options
    {
        /** The sound is a loop of a known length. */
        bool loop = false;
        /** The loop's length in samples (0 for one-shots). */
        juce::int64 loopSamples = 0;
        /** What rings past a loop's end is folded onto its start; false cuts it. */
        bool wrapTail = true;
        /** The level ceiling in dB true peak. */
        double targetDbtp = -1.0;
        /** Quieter sounds are raised to the ceiling too, not only louder ones lowered. */
        bool raiseToTarget = true;
        /** A stereo sound without side content becomes mono. */
        bool foldMono = true;
    };

    /** What shaping and levelling did; counts in samples of the buffer's rate. */
    struct Report
    {
        bool ok = false;
        juce::String error;
        int nonFiniteDropped = 0;
        int leadTrimmed = 0;
        int tailTrimmed = 0;
        int fadeInSamples = 0;
        int fadeOutSamples = 0;
        int wrappedSamples = 0;
        double dcDb = -200.0;
        bool dcRemoved = false;
        double cutDb = -200.0;
        bool cutWhileSounding = false;
        bool foldedToMono = false;
        double gainDb = 0.0;
        double truePeakDb = -200.0;
        double samplePeakDb = -200.0;
        double rmsDb = -200.0;
        int channels = 0;
        juce::int64 samples = 0;
    };

    /** What a written file says about itself. */
    struct FileTags
    {
        bool loop = false;
        int beats = 0;
        double bpm = 0.0;
        /** The note the sound was played at; outside 0..127 means none. */
        int rootNote = -1;
    };

    /** Reads a whole file (at most its first two channels); false, with the outputs
        untouched, when it cannot be read or holds no audio. */
    bool readWhole (const juce::File&, juce::AudioBuffer<float>& buffer, double& sampleRate);

    /** Trims or cuts, removes DC, fades and optionally folds to mono, in place. On failure
        the buffer may already be partly changed. */
    Report shape (juce::AudioBuffer<float>& buffer, double sampleRate, const Options&);

    /** The linear true peak over all channels (four times oversampled); wrap measures the
        buffer as if it repeated. 0 for an empty buffer. */
    double peakBetweenSamples (const juce::AudioBuffer<float>& buffer, bool wrap);

    /** The highest absolute sample over all channels. */
    double samplePeak (const juce::AudioBuffer<float>& buffer);

    /** Applies the level gain so that measuredPeak (a linear true peak the caller measured)
        lands on the ceiling, and fills the report's gain and levels. */
    void level (juce::AudioBuffer<float>& buffer, Report& report, const Options&, double measuredPeak);

    /** Writes a 24-bit WAV through a hidden temporary sibling replaced in one step; false
        leaves the file as it was. */
    bool writeWav24 (const juce::File&, const juce::AudioBuffer<float>& buffer, double sampleRate, const FileTags&);

    /** The WAV metadata pairs ("acid" and "smpl" chunk facts) of the tags. */
    juce::StringPairArray metadataFor (const FileTags&);

    namespace detail
    {
        /** Keeps length samples from start in every channel (a negative length keeps none). */
        void crop (juce::AudioBuffer<float>& buffer, int start, int length);
        /** The mid energy, sum of ((L+R)/2)^2, and the side energy, sum of ((L-R)/2)^2, of a
            stereo buffer (both 0 for any other). */
        std::pair<double, double> midAndSideEnergy (const juce::AudioBuffer<float>& buffer);
        /** Replaces a stereo buffer by one channel holding (L+R)/2. */
        void foldToMono (juce::AudioBuffer<float>& buffer);
        /** Folds a stereo buffer whose side is 60 dB or more below its mid to one channel. */
        void foldToMonoIfNoSide (juce::AudioBuffer<float>& buffer, Report& report);
        /** The interpolation filter: three phases of 24 taps. */
        const double* taps();
    }
}

namespace samplepacks
{
    /** The "finish" object of a reply and a manifest entry. */
    juce::var finishVar (const samplefinish::Report&, bool isLoop, bool wrapTail);
}
