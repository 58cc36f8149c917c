#pragma once

#include "../model/tempo/InternalTempoSequence.h"
#include "SharedRecord.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace tracktion::engine
{
class Engine;

/** The metronome of playback: a click on every beat of the edit's tempo map, the accented
    sound on the first beat of a bar and the normal one on the others, each starting at the
    beat's own sample. It sounds while the edit's click is on (only while recording when the
    edit asks so), inside the edit's click range, and always during a count-in, whose beats
    are counted back from where the recording starts.

    The click sounds are the engine's: two audio files set per engine (accented and normal),
    or sounds made here when none is set or a file cannot be read. */
class ClickGenerator
{
public:
    ClickGenerator();
    ~ClickGenerator();

    /** Sets the file of the engine's accented or normal click (empty: the built-in sound). */
    static void setClickWaveFile (Engine&, bool accented, const juce::String& path);
    static juce::String getClickWaveFile (Engine&, bool accented);
    /** The click as it plays at a rate: the engine's file, else the built-in sound (mono). */
    static juce::AudioBuffer<float> loadClick (Engine&, bool accented, double sampleRate);
    static juce::AudioBuffer<float> makeBuiltInClick (bool accented, double sampleRate);

    /** What a block needs to place and play the clicks: a copy of the tempo map and the two
        sounds at the device's rate. Made on the message thread. */
    struct Frame
    {
        std::shared_ptr<const tempo::Sequence> tempo;
        std::shared_ptr<const juce::AudioBuffer<float>> accent, normal;
        double sampleRate = 44100.0;
    };

    /** The two sounds at a rate, kept from one graph rebuild to the next: a click file is
        read and resampled again only when the rate, the file set or the file itself (its
        size or time of change) moved. Message thread. */
    class Sounds
    {
    public:
        std::shared_ptr<const juce::AudioBuffer<float>> get (Engine&, bool accented, double sampleRate);
        /** How many times a sound was made (a file read, or the built-in one made). */
        int getNumMade() const noexcept                 { return numMade; }

    private:
        struct Kept
        {
            double sampleRate = 0;
            juce::String path;
            juce::int64 size = -1;
            juce::Time modified;
            std::shared_ptr<const juce::AudioBuffer<float>> sound;
        };

        Kept kept[2];
        int numMade = 0;
    };

    /** Message thread: hands a new frame to the audio thread. */
    void post (std::unique_ptr<Frame>);
    /** Message thread: deletes the frames no block uses any more. */
    void collectGarbage();
    int getNumFramesHeld() const noexcept               { return (int) frames.size(); }

    //==============================================================================
    /** The edit's click settings, for the audio thread (set on the message thread). */
    std::atomic<bool> enabled { false }, recordingOnly { false }, recording { false };
    std::atomic<float> gain { 1.0f };
    /** A range of timeline samples in which the click always sounds (empty: none). */
    void setAlwaysRange (juce::int64 start, juce::int64 end) noexcept;

    /** A count-in: numBeats beats of beatLength samples from start (none when numBeats is 0),
        the first beat of each bar of beatsPerBar accented. */
    struct CountIn
    {
        juce::int64 start = 0;
        int numBeats = 0, beatsPerBar = 4;
        double beatLength = 0;

        /** Where the recording starts: the end of the last beat. */
        juce::int64 end() const noexcept     { return start + (juce::int64) std::llround (numBeats * beatLength); }
        /** The sample of a beat of the count-in. */
        juce::int64 beatSample (int beat) const noexcept { return start + (juce::int64) std::llround (beat * beatLength); }
    };

    /** The count-in: numBeats beats of beatLength samples from countInStart. */
    void setCountIn (juce::int64 countInStart, int numBeats, double beatLength, int beatsPerBar) noexcept;
    /** The end of the count-in (where recording starts), or none. */
    std::optional<juce::int64> getCountInEnd() const noexcept;
    /** The count-in as last set (any thread). */
    CountIn getCountIn() const noexcept                 { return countIn.read(); }

    //==============================================================================
    /** Audio thread: the frame for this block (null before the first). */
    const Frame* getFrameForBlock() noexcept;

    /** Audio thread: adds the clicks of a timeline stretch into the first two channels of
        dest from offset (sounds that started before go on). */
    void renderChunk (const Frame&, juce::int64 timelineStart, int numSamples,
                      juce::AudioBuffer<float>& dest, int offset) noexcept;
    /** Audio thread: lets sounding clicks ring on over samples that play no timeline. */
    void renderTails (juce::AudioBuffer<float>& dest, int offset, int numSamples) noexcept;

private:
    struct Voice
    {
        const float* data = nullptr;
        int length = 0, pos = 0;
    };

    struct Held
    {
        juce::uint64 generation;
        std::unique_ptr<Frame> frame;
    };

    static constexpr int maxVoices = 4;
    static constexpr int maxClicksPerChunk = 64;

    // Frames live until no block can use them: a block announces the generation it started
    // from before reading the frame, and only older ones than any announced are deleted.
    std::vector<Held> frames;
    juce::uint64 generation = 0;
    std::atomic<Frame*> latest { nullptr };
    std::atomic<juce::uint64> latestGeneration { 0 }, generationInUse { 0 };
    const Frame* lastFrame = nullptr;

    struct AlwaysRange
    {
        juce::int64 start = 0, end = 0;
    };

    Voice voices[maxVoices];
    SharedRecord<AlwaysRange> alwaysRange;
    SharedRecord<CountIn> countIn;

    bool isClickAllowedAt (juce::int64 sample) const noexcept;
    void playVoices (juce::AudioBuffer<float>& dest, int offset, int numSamples, float g) noexcept;
    void startVoice (const juce::AudioBuffer<float>&) noexcept;

    JUCE_DECLARE_NON_COPYABLE (ClickGenerator)
};

} // namespace tracktion::engine
