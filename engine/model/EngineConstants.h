#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

/** The engine layer's own choices: values and laws that nothing outside the layer fixes.
    Each is chosen once, here, with the reason next to it. */
namespace tracktion::engine
{
namespace constants
{
    //==============================================================================
    // Fader law: gain = (position / unityPosition) ^ exponent, so a fader position p in 0..1
    // reads 20 × exponent × log10 (p / unityPosition) dB. A power law keeps the top of the
    // travel fine-grained around 0 dB (where mixes are set) and spreads the quiet end out,
    // like the taper of a physical fader; and it inverts in closed form.

    /** Unity gain sits at three quarters of the travel, leaving room above it to boost. */
    inline constexpr double faderUnityPosition = 0.75;

    /** The top of the travel: +6 dB, the usual headroom of a channel fader. */
    inline constexpr double faderMaxDb = 6.0;

    /** Position 0 reads this, not −∞: the value ends up in JSON replies and stored trees,
        which cannot carry infinities, and 10^(−1000/20) is 1e−50, which is 0 in any float
        sample. Anything at or below it is position 0. */
    inline constexpr double faderSilenceDb = -1000.0;

    /** The power that puts +6 dB at the top: 6 = 20 × k × log10 (1 / 0.75). */
    inline double faderExponent() { return faderMaxDb / (20.0 * std::log10 (1.0 / faderUnityPosition)); }

    //==============================================================================
    // Tempo map defaults.

    /** A new edit plays at 120 BPM, the common default of sequencers and of MIDI files
        without a tempo. */
    inline constexpr double defaultBpm = 120.0;

    /** Tempi are kept in 1..1000 BPM for the conversions: a tempo of 0 would stop time and
        a negative one run it backwards, so neither can be integrated. */
    inline constexpr double minBpm = 1.0;
    inline constexpr double maxBpm = 1000.0;

    /** A new tempo point holds its tempo up to the next point (curve ±1 is a step): adding a
        tempo change then changes the tempo at that point only, as users expect, instead of
        ramping from the previous point. */
    inline constexpr float defaultTempoCurve = 1.0f;

    /** A tempo curve this close to ±1 counts as a step. */
    inline constexpr double tempoStepCurveTolerance = 1.0e-6;

    /** A new edit is in 4/4; numerators and denominators are kept in 1..256 so that a bar
        always has a length. */
    inline constexpr int defaultNumerator = 4;
    inline constexpr int defaultDenominator = 4;
    inline constexpr int maxTimeSigPart = 256;

    /** Two tempo or time-signature points closer than this (in beats) are one point: it
        is far below any grid step and far above the error of a beat-time round trip. */
    inline constexpr double beatEpsilon = 1.0e-6;

    //==============================================================================
    // MIDI lists.

    /** Notes are kept at least this long (in beats): a zero-length note sends its note-off
        with its note-on and never sounds. 1/960 beat is one tick at 960 PPQ. */
    inline constexpr double minNoteLengthBeats = 1.0 / 960.0;

    /** The stored controller values are 14-bit; pitch-wheel centre is 8192. */
    inline constexpr int maxControllerValue = 16383;
    inline constexpr int pitchWheelCentre = 8192;

    //==============================================================================
    // Grooves.

    /** Templates are limited to 1..64 notes per beat and 1..256 steps: finer or longer than
        that is no longer a groove but a performance. */
    inline constexpr int maxGrooveNotesPerBeat = 64;
    inline constexpr int maxGrooveSteps = 256;
} // namespace constants

//==============================================================================
/** The fader position (0..1) as decibels; position 0 reads `constants::faderSilenceDb`. */
inline double volumeFaderPositionToDB (double position)
{
    if (! (position > 0.0))
        return constants::faderSilenceDb;

    auto db = 20.0 * constants::faderExponent() * std::log10 (std::min (position, 1.0) / constants::faderUnityPosition);
    return std::max (db, constants::faderSilenceDb);
}

/** The fader position (0..1) for a level in decibels: the inverse of volumeFaderPositionToDB,
    limited to the fader's travel. */
inline double decibelsToVolumeFaderPosition (double db)
{
    if (std::isnan (db) || db <= constants::faderSilenceDb)
        return 0.0;

    auto pos = constants::faderUnityPosition * std::pow (10.0, db / (20.0 * constants::faderExponent()));
    return std::clamp (pos, 0.0, 1.0);
}

//==============================================================================
/** How a pan position (−1 left .. 1 right) splits one signal into left and right gains. */
enum class PanLaw
{
    balance,       ///< the side away from the pan is turned down linearly; centre is unity on both sides
    equalPower     ///< sine/cosine law, −3 dB on each side at the centre, constant power across
};

/** The process-wide default pan law. Before anything sets it, it is the equal-power law of
    most mixing desks; the workstation sets "Balance" before any edit loads. */
inline std::atomic<PanLaw>& defaultPanLawStorage()
{
    static std::atomic<PanLaw> law { PanLaw::equalPower };
    return law;
}

inline PanLaw getDefaultPanLaw()           { return defaultPanLawStorage().load(); }
inline void setDefaultPanLaw (PanLaw law)  { defaultPanLawStorage().store (law); }

/** The name of a pan law as menus and stored settings show it. */
inline const char* getPanLawName (PanLaw law)
{
    return law == PanLaw::balance ? "Balance" : "Equal Power (-3 dB)";
}

/** The left and right gains for a pan position under a law (pan is clamped to −1..1). */
struct PanGains { float left = 1.0f, right = 1.0f; };

inline PanGains getPanGains (PanLaw law, float pan, float gain = 1.0f)
{
    pan = std::clamp (pan, -1.0f, 1.0f);

    if (law == PanLaw::balance)
        return { gain * std::min (1.0f, 1.0f - pan), gain * std::min (1.0f, 1.0f + pan) };

    auto angle = (double) (pan + 1.0f) * 0.25 * 3.14159265358979323846;
    return { gain * (float) std::cos (angle), gain * (float) std::sin (angle) };
}
} // namespace tracktion::engine

//==============================================================================
// The multi-sound sampler (a drum kit: one sound per key).
namespace tracktion::engine::constants
{
    /** A sound that is not open-ended fades out over this after its note-off: long enough
        not to click, short enough to keep a closed drum pattern tight. */
    inline constexpr double samplerNoteOffFadeSeconds = 0.005;

    /** A sound cut off by another of its choke group fades out over this: a closed hat
        stops an open one at once, as on a real hi-hat, without a click. */
    inline constexpr double samplerChokeFadeSeconds = 0.002;

    /** A gain or pan change of a ringing sound glides over this instead of jumping, so a
        level drag does not click. */
    inline constexpr double samplerGainGlideSeconds = 0.005;

    /** Voices that sound at once; a new note past this takes the oldest voice. 64 covers a
        dense kit pattern with long cymbal tails. */
    inline constexpr int samplerMaxVoices = 64;

    /** A sound's pan turns the far side down linearly, so a centred sound plays at its
        recorded level on both sides. */
    inline constexpr PanLaw samplerPanLaw = PanLaw::balance;

    /** A new sound: key note middle C over the whole keyboard, unity gain, centred, in tune,
        stopped by its note-off, in no choke group. */
    inline constexpr int samplerDefaultKeyNote = 60;
    inline constexpr int samplerDefaultMinNote = 0;
    inline constexpr int samplerDefaultMaxNote = 127;

    /** The ranges a sound's settings are kept in. Gains at or below the lowest are silent. */
    inline constexpr float samplerMinGainDb = -100.0f;
    inline constexpr float samplerMaxGainDb = 24.0f;
    inline constexpr float samplerMaxFineTuneSemitones = 48.0f;
    inline constexpr int samplerMaxChokeGroup = 16;

    /** A note's velocity scales its sound linearly: 127 plays at the sound's gain. */
    inline float samplerVelocityGain (int velocity)   { return (float) std::clamp (velocity, 0, 127) / 127.0f; }
}

// Recording.
namespace tracktion::engine::constants
{
    /** Each recorder's FIFO between the audio thread and the disk writer holds this many
        seconds of its input at the device's rate: a disk that stalls for less loses nothing.
        10 s outlasts the pauses of a busy or spun-down disk, and costs 3.7 MB per stereo
        input at 48 kHz. */
    inline constexpr double recordingFifoSeconds = 10.0;

    /** The disk writer looks for new input this often when nothing wakes it (ms). */
    inline constexpr int recordingWriterIntervalMs = 5;

    /** Retrospective record keeps this many seconds of every enabled input unless the
        engine setting "retrospectiveRecord" says otherwise; 0 keeps none. */
    inline constexpr double defaultRetrospectiveSeconds = 30.0;

    /** The longest retrospective buffer the setting may ask for: 5 minutes of a stereo input
        at 48 kHz is 110 MB. */
    inline constexpr double maxRetrospectiveSeconds = 300.0;
}

//==============================================================================
// The four-oscillator synth ("4osc"): its knobs, their ranges and the choices behind its sound.
namespace tracktion::engine::constants
{
    /** One knob of the four-oscillator synth: its stored id, its display name, its range in
        its own units (interval 0: continuous), the value a synth without the property
        reads (the INIT sound's value) and whether the modulation matrix may move it. */
    struct FourOscKnob
    {
        const char* id;
        const char* name;
        float start, end, interval, defaultValue;
        bool isModTarget;
    };

    inline constexpr int fourOscNumOscillators = 4;
    inline constexpr int fourOscNumLfos = 2;
    inline constexpr int fourOscNumModEnvs = 2;

    /** The top of the cut-off range: the note number of 20 kHz (12 log2 (20000 / 440) + 69,
        held to a float), the upper edge of hearing; every filter mode stays meaningful there. */
    inline constexpr float fourOscFilterFreqTop = 135.07623291015625f;

    /** The knobs in their stored order. Ranges: tune ±36 semitones in whole steps (three
        octaves either way reaches a kick's body from any key); fine tune ±100 cents (one
        semitone either way, the rest is tune's); levels, master, feedback and crossfeed in dB
        from −100 (silence) to 0 (no gain above unity inside the synth); pulse width 0.01..0.99
        (0 and 1 would be silence); detune 0..0.5 semitones to the outermost unison voice;
        spread −100..100 % (negative swaps the sides); pans −1..1; LFO rates 0..50 Hz (up to
        fast trills; 0 holds the LFO); envelope times 0..60 s (a minute is the longest swell
        a pad asks for); sustains, velocities, resonance and key tracking in per cent;
        the envelope amount −1..1 of the cut-off range; the effect amounts 0..1; chorus
        speed 0.05..10 Hz and depth 0.1..20 ms (the span from slow ensemble to vibrato);
        glide 0..1000 ms. Names are the knob's words, with the oscillator's, LFO's or
        envelope's number; the three effect mixes are each "Mix" and the master level
        "Level", as every caller expects. Glide ("legato") is not a modulation target: it
        acts between notes, where no voice's modulation is running. */
    inline constexpr FourOscKnob fourOscKnobs[] =
    {
        { "tune1", "Tune 1", -36.0f, 36.0f, 1.0f, 0.0f, true },
        { "fineTune1", "Fine Tune 1", -100.0f, 100.0f, 0.0f, 0.0f, true },
        { "level1", "Level 1", -100.0f, 0.0f, 0.0f, 0.0f, true },
        { "pulseWidth1", "Pulse Width 1", 0.01f, 0.99f, 0.0f, 0.5f, true },
        { "detune1", "Detune 1", 0.0f, 0.5f, 0.0f, 0.0f, true },
        { "spread1", "Spread 1", -100.0f, 100.0f, 0.0f, 0.0f, true },
        { "pan1", "Pan 1", -1.0f, 1.0f, 0.0f, 0.0f, true },
        { "tune2", "Tune 2", -36.0f, 36.0f, 1.0f, 0.0f, true },
        { "fineTune2", "Fine Tune 2", -100.0f, 100.0f, 0.0f, 0.0f, true },
        { "level2", "Level 2", -100.0f, 0.0f, 0.0f, 0.0f, true },
        { "pulseWidth2", "Pulse Width 2", 0.01f, 0.99f, 0.0f, 0.5f, true },
        { "detune2", "Detune 2", 0.0f, 0.5f, 0.0f, 0.0f, true },
        { "spread2", "Spread 2", -100.0f, 100.0f, 0.0f, 0.0f, true },
        { "pan2", "Pan 2", -1.0f, 1.0f, 0.0f, 0.0f, true },
        { "tune3", "Tune 3", -36.0f, 36.0f, 1.0f, 0.0f, true },
        { "fineTune3", "Fine Tune 3", -100.0f, 100.0f, 0.0f, 0.0f, true },
        { "level3", "Level 3", -100.0f, 0.0f, 0.0f, 0.0f, true },
        { "pulseWidth3", "Pulse Width 3", 0.01f, 0.99f, 0.0f, 0.5f, true },
        { "detune3", "Detune 3", 0.0f, 0.5f, 0.0f, 0.0f, true },
        { "spread3", "Spread 3", -100.0f, 100.0f, 0.0f, 0.0f, true },
        { "pan3", "Pan 3", -1.0f, 1.0f, 0.0f, 0.0f, true },
        { "tune4", "Tune 4", -36.0f, 36.0f, 1.0f, 0.0f, true },
        { "fineTune4", "Fine Tune 4", -100.0f, 100.0f, 0.0f, 0.0f, true },
        { "level4", "Level 4", -100.0f, 0.0f, 0.0f, 0.0f, true },
        { "pulseWidth4", "Pulse Width 4", 0.01f, 0.99f, 0.0f, 0.5f, true },
        { "detune4", "Detune 4", 0.0f, 0.5f, 0.0f, 0.0f, true },
        { "spread4", "Spread 4", -100.0f, 100.0f, 0.0f, 0.0f, true },
        { "pan4", "Pan 4", -1.0f, 1.0f, 0.0f, 0.0f, true },
        { "lfoRate1", "LFO Rate 1", 0.0f, 50.0f, 0.0f, 5.5f, true },
        { "lfoDepth1", "LFO Depth 1", 0.0f, 1.0f, 0.0f, 0.0f, true },
        { "lfoRate2", "LFO Rate 2", 0.0f, 50.0f, 0.0f, 1.0f, true },
        { "lfoDepth2", "LFO Depth 2", 0.0f, 1.0f, 0.0f, 0.0f, true },
        { "modAttack1", "Mod Attack 1", 0.0f, 60.0f, 0.0f, 0.1f, true },
        { "modDecay1", "Mod Decay 1", 0.0f, 60.0f, 0.0f, 0.1f, true },
        { "modSustain1", "Mod Sustain 1", 0.0f, 100.0f, 0.0f, 50.0f, true },
        { "modRelease1", "Mod Release 1", 0.0f, 60.0f, 0.0f, 0.1f, true },
        { "modAttack2", "Mod Attack 2", 0.0f, 60.0f, 0.0f, 0.1f, true },
        { "modDecay2", "Mod Decay 2", 0.0f, 60.0f, 0.0f, 0.1f, true },
        { "modSustain2", "Mod Sustain 2", 0.0f, 100.0f, 0.0f, 50.0f, true },
        { "modRelease2", "Mod Release 2", 0.0f, 60.0f, 0.0f, 0.1f, true },
        { "ampAttack", "Amp Attack", 0.0f, 60.0f, 0.0f, 0.002f, true },
        { "ampDecay", "Amp Decay", 0.0f, 60.0f, 0.0f, 0.1f, true },
        { "ampSustain", "Amp Sustain", 0.0f, 100.0f, 0.0f, 80.0f, true },
        { "ampRelease", "Amp Release", 0.0f, 60.0f, 0.0f, 0.15f, true },
        { "ampVelocity", "Amp Velocity", 0.0f, 100.0f, 0.0f, 30.0f, true },
        { "filterAttack", "Filter Attack", 0.0f, 60.0f, 0.0f, 0.002f, true },
        { "filterDecay", "Filter Decay", 0.0f, 60.0f, 0.0f, 0.1f, true },
        { "filterSustain", "Filter Sustain", 0.0f, 100.0f, 0.0f, 80.0f, true },
        { "filterRelease", "Filter Release", 0.0f, 60.0f, 0.0f, 0.1f, true },
        { "filterFreq", "Filter Freq", 0.0f, fourOscFilterFreqTop, 0.0f, fourOscFilterFreqTop, true },
        { "filterResonance", "Filter Resonance", 0.0f, 100.0f, 0.0f, 0.0f, true },
        { "filterAmount", "Filter Amount", -1.0f, 1.0f, 0.0f, 0.0f, true },
        { "filterKey", "Filter Key", 0.0f, 100.0f, 0.0f, 0.0f, true },
        { "filterVelocity", "Filter Velocity", 0.0f, 100.0f, 0.0f, 0.0f, true },
        { "distortion", "Distortion", 0.0f, 1.0f, 0.0f, 0.25f, false },
        { "reverbSize", "Reverb Size", 0.0f, 1.0f, 0.0f, 0.55f, false },
        { "reverbDamping", "Reverb Damping", 0.0f, 1.0f, 0.0f, 0.5f, false },
        { "reverbWidth", "Reverb Width", 0.0f, 1.0f, 0.0f, 1.0f, false },
        { "reverbMix", "Mix", 0.0f, 1.0f, 0.0f, 0.25f, false },
        { "delayFeedback", "Delay Feedback", -100.0f, 0.0f, 0.0f, -24.0f, false },
        { "delayCrossfeed", "Delay Crossfeed", -100.0f, 0.0f, 0.0f, -100.0f, false },
        { "delayMix", "Mix", 0.0f, 1.0f, 0.0f, 0.25f, false },
        { "chorusSpeed", "Chorus Speed", 0.05f, 10.0f, 0.0f, 0.9f, false },
        { "chorusDepth", "Chorus Depth", 0.1f, 20.0f, 0.0f, 3.0f, false },
        { "chorusWidth", "Chorus Width", 0.0f, 1.0f, 0.0f, 0.6f, false },
        { "chorusMix", "Mix", 0.0f, 1.0f, 0.0f, 0.3f, false },
        { "legato", "Legato", 0.0f, 1000.0f, 0.0f, 0.0f, false },
        { "masterLevel", "Level", -100.0f, 0.0f, 0.0f, -3.0f, false },
    };

    inline constexpr int fourOscNumKnobs = (int) (sizeof (fourOscKnobs) / sizeof (fourOscKnobs[0]));

    /** The synth's modulation sources: two LFOs, two envelopes, pressure, timbre, note,
        velocity and the 128 controllers. */
    inline constexpr int fourOscNumModSources = 8 + 128;

    /** A depth below −1 is no route; a cleared route holds this. */
    inline constexpr float fourOscNoRouteDepth = -2.0f;

    /** Controllers parked at rest ("ccRest" set): the value each reads before any message
        arrives, 0..1. A controller's modulation counts from its rest value, so a knob turned
        to the top of its range with a route from expression (11) or brightness (74) at full
        depth sounds as set until the controller is moved down; every other controller,
        the mod wheel included, rests at 0 and only adds. Without "ccRest" all rest at 0. */
    struct FourOscControllerRest { int controller; float value; };
    inline constexpr FourOscControllerRest fourOscParkedControllers[] = { { 11, 1.0f }, { 74, 1.0f } };

    inline constexpr float fourOscControllerRest (int controller, bool parked)
    {
        if (parked)
            for (auto& r : fourOscParkedControllers)
                if (r.controller == controller)
                    return r.value;
        return 0.0f;
    }

    /** MPE reading: "mpePressure" is the latest channel pressure (or polyphonic aftertouch
        of the voice's own note) on the voice's MIDI channel, 0..1 from rest 0; "mpeTimbre"
        is controller 74 on the voice's channel, 0..1 from rest 0; the pitch wheel too is
        read per channel, so each MPE note bends alone and a one-channel keyboard bends all. */
    inline constexpr int fourOscTimbreController = 74;

    /** Pitch-bend range without a stored "bendSemitones": two semitones, the General MIDI
        default every keyboard assumes. */
    inline constexpr int fourOscDefaultBendSemitones = 2;

    /** Polyphony and unison limits. */
    inline constexpr int fourOscMaxVoices = 32;
    inline constexpr int fourOscMaxUnison = 8;

    /** Modulation, LFOs and filter coefficients are updated every this many samples
        (0.67 ms at 48 kHz, finer than any envelope or LFO step can be heard); envelopes and
        oscillators run per sample. */
    inline constexpr int fourOscControlBlock = 32;

    /** "ampAnalog": each note gets its own small random deviation, as the parts of an analog
        amplifier and envelope drift: envelope times within ±4 % and level within ±0.3 dB.
        Off, every note of one velocity sounds exactly alike. */
    inline constexpr float fourOscAnalogTimeSpread = 0.04f;
    inline constexpr float fourOscAnalogLevelSpreadDb = 0.3f;

    /** Envelope decay and release are exponential, reaching −60 dB of their span in the set
        time (how the ear hears a release end); attack is a straight rise. */
    inline constexpr double fourOscEnvelopeSpanDb = 60.0;

    /** A released voice is free again once its level is below this (−100 dB). */
    inline constexpr float fourOscSilenceLevel = 1.0e-5f;

    /** Filter resonance 0..100 % spans Q 0.707 (no peak) to 20 (ringing just short of
        self-oscillation), exponentially. Key tracking counts from middle C (60). */
    inline constexpr float fourOscMinQ = 0.70710678f;
    inline constexpr float fourOscMaxQ = 20.0f;
    inline constexpr int fourOscKeyTrackCentre = 60;

    /** The delay line holds 8 s: four beats, the longest delay, at 30 bpm. Longer delays
        (slower tempi) are held to it. */
    inline constexpr double fourOscMaxDelaySeconds = 8.0;

    /** The reverb's tail counts as this long after the last note (its longest room, to −60 dB). */
    inline constexpr double fourOscReverbTailSeconds = 4.0;

    /** The chorus delays around a centre of 8 ms plus its depth, so the shortest delay is
        never below the 8 ms at which a chorus would turn into a flanger. */
    inline constexpr double fourOscChorusCentreMs = 8.0;

    /** Drive: the signal is pushed into a tanh curve by up to 30× (≈ 30 dB) at amount 1. */
    inline constexpr float fourOscMaxDrive = 30.0f;

    /** Effect mixes: the chorus crossfades dry and wet (a chorus replaces the sound); delay
        and reverb add their wet signal at the mix level over the full dry sound (they add
        space, and switching them on does not duck the note). */
} // namespace tracktion::engine::constants

namespace tracktion::engine::constants
{
    //==============================================================================
    // Hosted plug-ins with a mono main bus on a stereo track: the input is the mix of the
    // two channels at half each (so a centred signal keeps its level and a signal on one
    // side only drops 6 dB, with no clipping of correlated material), and the mono output
    // goes to both channels unchanged, so the plug-in sits in the centre of the track.
    inline constexpr float hostedMonoInputGain = 0.5f;
}

// Time-stretch and warped audio clips.
namespace tracktion::engine::constants
{
    /** A stretcher's output is kept between 1/8 and 8 times the input's length: beyond that
        the overlap-add method smears or stutters audibly, and no tempo match needs more. */
    inline constexpr double minStretchRatio = 0.125;
    inline constexpr double maxStretchRatio = 8.0;

    /** Pitch changes are kept within four octaves either way. */
    inline constexpr double maxStretchSemitones = 48.0;

    /** A clip stored with a mode number the engine does not offer (an edit made elsewhere)
        keeps its number but plays through SoundTouch (Better), the engine's best mode. */
    inline constexpr int stretchModeForUnofferedNumbers = 4;

    /** A clip that needs stretching while its mode is 0 (off) plays varispeed: the timing
        follows speed, tempo and warp markers by resampling, so the pitch moves with the
        speed, and a pitch change on its own is not heard. This keeps the clip in time with
        the song, which matters more than its pitch when nothing may stretch it. */
    inline constexpr bool clipsWithoutStretchPlayResampled = true;

    /** Auto pitch moves a clip by the nearest interval from its root note to the key: a
        shift within −6..+5 semitones, so a tritone goes down rather than up. */
    inline constexpr int autoPitchLowestShift = -6;

    /** A stretched clip in the graph runs its stretcher in blocks of at most this many
        frames, whatever the graph's block size. */
    inline constexpr int stretchBlockFrames = 512;
}

//==============================================================================
// Clip effects: the settings an effect plays with (its tree stores only its type).
namespace tracktion::engine::constants
{
    /** Step volume gates the clip in sixteenth notes (a quarter of a beat), on, off, on,
        off … from the clip's start: the classic trance gate. */
    inline constexpr double stepVolumeStepBeats = 0.25;

    /** Each step edge fades over 2 ms, short enough to keep the gate crisp and long enough
        not to click. */
    inline constexpr double stepVolumeFadeSeconds = 0.002;

    /** Tape start-stop: the tape runs up from standstill over the clip's first quarter
        second and runs down to standstill over its last, its speed changing linearly, so
        the clip plays at position t² ÷ (2 × 0.25) while starting. */
    inline constexpr double tapeStartSeconds = 0.25;
    inline constexpr double tapeStopSeconds = 0.25;

    /** The filter effect runs the engine's low-pass plug-in: a second-order Butterworth
        section, 12 dB per octave beyond its cut-off. */
    inline constexpr double clipFilterSlopeDbPerOctave = 12.0;

    /** The MIDI messages a graph node's block list holds without growing; devices that set
        messages aside within a block size their stores to the same figure. */
    inline constexpr int blockMidiMessageCapacity = 1024;
}

//==============================================================================
// Read-ahead for the stretch nodes of a graph (when the engine's behaviour switches it on).
namespace tracktion::engine::constants
{
    /** The read-ahead thread keeps a stretched clip this many chunks (of stretchBlockFrames)
        ahead of playback: 16 × 512 frames, about 170 ms at 48 kHz, enough to ride out the
        thread being held up by the system while costing little memory per clip. */
    inline constexpr int stretchReadAheadChunks = 16;

    /** After a jump the audio thread stretches the clip itself and asks the read-ahead
        thread to take over this many frames later (about 85 ms at 48 kHz); when the thread
        has not got there yet, the audio thread goes on and asks again as far on. The same
        happens when the thread's queue runs dry: the audio thread never plays silence for
        want of stretched audio. */
    inline constexpr int stretchReadAheadHandoverFrames = 4096;

    /** Where playback passes from the audio thread's stretcher to the read-ahead thread's,
        the two cross-fade over this many frames (about 5 ms at 48 kHz), so the seam between
        two runs of the stretcher does not click. */
    inline constexpr int stretchReadAheadCrossfadeFrames = 256;

    /** An offline render waits for the read-ahead thread rather than stretching the clip
        itself, so its samples are the same with read-ahead on or off; it gives up waiting
        (and stretches the clip itself) after this long without a chunk. */
    inline constexpr double stretchReadAheadOfflineWaitSeconds = 5.0;
}

namespace tracktion::engine::constants
{
    /** Playback takes a stretched clip back from the read-ahead thread when, after a block,
        less than this much of it is queued (two chunks): the thread has fallen behind, and
        taking over while the queue still holds audio lets the two cross-fade. */
    inline constexpr int stretchReadAheadLowWaterFrames = 1024;
}

// Sidechains.
namespace tracktion::engine::constants
{
    /** The points of a track a plug-in keyed from it may hear. */
    enum class SidechainTap
    {
        afterPlugins,   ///< the track's sound as it reaches its fader (its volume plug-in)
        trackOutput     ///< what the track sends on: after its fader, VCAs and mute
    };

    /** A key is the source track's sound after its plug-ins and before its fader, the tap
        of a console's pre-fader key insert: the fader is the mix's choice, not the
        performance's, so riding the kick down does not weaken how hard the bass ducks,
        and a trigger track with its fader pulled right down still keys (the usual "ghost
        kick"). A source the graph does not process at all keys nothing. */
    inline constexpr SidechainTap sidechainTap = SidechainTap::afterPlugins;
}

//==============================================================================
// Control surfaces.
namespace tracktion::engine::constants
{
    /** A MIDI input bound to an enabled control surface belongs to the surface alone: its
        messages do not play into tracks or the launcher and do not reach MIDI learn, so a
        surface's keys (which are notes) never play the armed track. */
    inline constexpr bool surfaceInputsAlsoPlay = false;

    /** Rewind and fast-forward held on a surface wind the playhead at this many seconds of
        the edit per second, in steps of surfaceWindStepMs. */
    inline constexpr double surfaceWindSecondsPerSecond = 8.0;
    inline constexpr int surfaceWindStepMs = 50;

    /** One tick of a surface's jog wheel moves the playhead this far. */
    inline constexpr double surfaceJogSecondsPerTick = 0.1;
}

//==============================================================================
// Idle chains in playback.
namespace tracktion::engine::constants
{
    /** A sample quieter than this (-110 dBFS) counts as silence for the idle rule: under the
        least step of a 16-bit file and 10 dB under the floor the meters show (-100 dB), yet
        above the noise a float reverb's feedback settles into and keeps up for ever
        (about -122 dBFS), which would otherwise keep its chain awake. */
    inline constexpr float idleSilenceLevel = 3.16227766e-6f;

    /** Besides its input being silent for longer than its tails, a chain sleeps only once
        its own output (and what its sends pick up) was silent for this long: a device whose
        tail is longer than it says keeps it awake, and the meters fed from the chain have
        had the silence through their longest window (the short-term loudness's 3 s and the
        stereo image's ring), so that what they show when it sleeps is what they would
        show had they been fed the silence on. */
    inline constexpr double idleQuietOutputSeconds = 3.5;
    inline constexpr int idleQuietOutputExtraSamples = 8192;
}
