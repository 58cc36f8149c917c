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
} // namespace tracktion::engine::constants
