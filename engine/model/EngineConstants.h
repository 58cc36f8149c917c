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
}
