#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace soundtouch { class SoundTouch; }

namespace tracktion::engine
{
class Engine;

/** Changes the speed and the pitch of audio independently, over the SoundTouch library.

    The engine numbers its stretch modes: 0 is off; it offers SoundTouch (Normal) as mode 3
    and SoundTouch (Better) as mode 4. Normal runs the library with its own default
    settings, the settings of the `soundstretch` tool: windows whose length the library
    picks from the tempo (longer when slowing down, up to 125 ms), which suit sustained
    sound. Better fixes short windows (30 ms sequences, a 10 ms search, 8 ms overlaps), so
    that beats and transients land within a few milliseconds of their place at any tempo,
    which is what music that follows the song needs. Both search at full precision.

    A speed ratio r makes the output r times as long as the input: above 1 the audio is
    longer and slower. Feed it input with processData and take out what is ready; flush
    gives the tail once the input is over.

    Set up (initialise) on any thread but the audio thread: a real-time stretcher is primed
    there, so that processing, reset and tempo changes afterwards allocate nothing. */
class TimeStretcher
{
public:
    enum Mode
    {
        disabled = 0,
        soundtouchNormal = 3,
        soundtouchBetter = 4,
        defaultMode = soundtouchBetter
    };

    /** Settings beyond the mode; the defaults suit music. */
    struct Options
    {
        /** Lets the stretcher look for a matching waveform quickly (as Normal does). */
        bool quickSeek = false;
    };

    TimeStretcher();
    ~TimeStretcher();

    /** The names of the modes the engine offers, in mode order ("SoundTouch (Normal)",
        "SoundTouch (Better)"). */
    static juce::StringArray getPossibleModes (Engine&, bool forEditing);
    /** The mode a name stands for (as getPossibleModes writes it); disabled for any other name. */
    static Mode getModeFromName (Engine&, const juce::String& name);
    /** The name of a mode; empty for a mode the engine does not offer. */
    static juce::String getNameOfMode (Mode);
    /** Whether audio can be stretched in a mode. */
    static bool canProcessFor (Mode);
    /** The mode a stored mode number plays through: 0 stays off, the engine's own modes stay,
        and a number it does not offer (an edit made elsewhere) plays through Better. */
    static Mode modeForStoredNumber (int storedMode);

    /** Prepares for audio at a rate, processed in blocks of up to framesPerBlock frames.
        False when the mode cannot be processed or the arguments make no sense. */
    bool initialise (double sampleRate, int framesPerBlock, int numChannels,
                     Mode, Options, bool realtime);
    bool isInitialised() const noexcept             { return soundTouch != nullptr; }

    /** Clears everything held inside, keeping the settings. Allocates nothing. */
    void reset();

    /** Sets the output-to-input length ratio (kept in 1/8..8) and the pitch change in
        semitones (kept in −48..48). False when not initialised or a value is not a number.
        A real-time stretcher primes itself again when the pitch changes, so change only
        the speed on the audio thread. */
    bool setSpeedAndPitch (float speedRatio, float semitonesUp);

    /** The input frames the next block of output needs (0 while a block is ready). */
    int getFramesNeeded() const;
    /** The most input frames getFramesNeeded can ask for at the current speed. */
    int getMaxFramesNeeded() const;

    /** Takes numFrames of input and writes at most the block size of ready output;
        answers the frames written. */
    int processData (const float* const* input, int numFrames, float* const* output);
    /** Once the input is over: writes at most a block of what remains; answers the frames
        written (0 when nothing is left). */
    int flush (float* const* output);

    /** Lower-level use (the clip player): adds input, answers the frames ready, takes out
        up to maxFrames of them. */
    void putInput (const float* const* input, int numFrames);
    int getNumReady() const;
    int takeOutput (float* const* output, int maxFrames, int destOffset = 0);

    /** Output frames that pass between a sound going in and coming out, at the current
        settings. */
    int getLatencyFrames() const;

    /** How many input frames early, on average, a sound comes out at the current settings
        (negative: late). Feeding that much sooner puts sounds where they belong. */
    double getTransientLeadFrames() const;

private:
    std::unique_ptr<soundtouch::SoundTouch> soundTouch;
    juce::HeapBlock<float> interleaved;
    int blockSize = 0, channels = 0, interleavedFrames = 0;
    double rate = 48000.0, ratio = 1.0, pitchFactor = 1.0;
    bool flushed = false, realtime = false;

    void prime();
    JUCE_DECLARE_NON_COPYABLE (TimeStretcher)
};

/** Stretches a whole buffer offline the way the engine's callers do: feeds it to a
    stretcher in the frames it asks for, then drains the tail. The result holds the frames
    produced; empty when the mode cannot be processed or the ratio is refused, and when
    shouldStop (asked between blocks, when given) answers true. */
std::optional<juce::AudioBuffer<float>> stretchBufferOffline (const juce::AudioBuffer<float>&, double sampleRate,
                                                              TimeStretcher::Mode, float speedRatio, float semitones,
                                                              const std::function<bool()>& shouldStop = {});

} // namespace tracktion::engine
