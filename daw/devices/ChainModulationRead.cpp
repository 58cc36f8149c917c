/*
 * Turns one modulation device's description into a filled parameter record and stores it in the
 * chain state. The dispatcher at the end picks a reader by type name and writes the result into
 * the slot for that occurrence; each reader builds a complete record, so nothing of the slot's
 * earlier contents survives. The chorus reader first decides which of two key sets the entry uses,
 * and sends the older set through a conversion that also derives a compensating output level.
 */
#include "ChainModulationRead.h"
#include "DeviceChainRead.h"

#include <cfloat>
#include <cmath>

using namespace monitorchain;

namespace
{
    /** Round to nearest with halves to even. */
    double modulationRoundEven (double v) noexcept   { return std::nearbyint (v); }

    double unbounded (const juce::var& entry, const char* key, double def)
    {
        return chainread::finite (entry, key, def, -DBL_MAX, DBL_MAX);
    }

    // Fractional input lands on the nearest integer, ties going to the even one under the default
    // rounding mode: 0.5 gives 0 and 1.5 gives 2.
    int roundedInt (const juce::var& entry, const char* key, double def, int lo, int hi)
    {
        return juce::jlimit (lo, hi, (int) modulationRoundEven (chainread::finite (entry, key, def, lo, hi)));
    }
}

ChorusParams modulationread::chorusFromLegacy (double rateHz, double voices, double stereoDeg, double mix)
{
    ChorusParams p;
    p.present = true;

    // Voices are held to 1..3 and rounded before the choice of mode, so 1.4 counts as a single
    // voice, while 1.5 rounds to 2 and selects mode 2.
    const double v = voices < 1.0 ? 1.0 : modulationRoundEven (std::min (voices, 3.0));
    const bool single = v < 2.0;
    // Several voices give mode 2 whatever the rate. A single voice gives mode 1 above 0.6 Hz and
    // mode 0 at or below it.
    p.mode = ! single ? 2 : (rateHz >= 0.01 && std::min (rateHz, 10.0) > 0.6 ? 1 : 0);

    const double m = juce::jlimit (0.0, 1.0, mix);
    // Maps 0..180 degrees to 0..1 with four decimals, so 90 becomes 0.5.
    p.stereo = stereoDeg < 0.0 ? 0.0f : (float) (std::round (std::min (stereoDeg, 180.0) / 180.0 * 10000.0) / 10000.0);
    const double roundedMix = std::round (m * 10000.0) / 10000.0;
    p.mix = (float) roundedMix;

    // The level that keeps the older device's loudness under the mix law of this one.
    const double x = juce::jlimit (0.0, 1.0, roundedMix);
    // Folds the mix around 0.5 so one pair of curves serves both halves, with low and high
    // swapping roles. Both equal 1 at x = 0.5, so there is no jump where they swap.
    const double h = x > 0.5 ? 1.0 - x : x;
    const double low = 2.0 * h * h + h, high = 1.0 + h - 2.0 * h * h;
    const double M = x > 0.5 ? low : high;
    const double G = 1.3455 * (x > 0.5 ? high : low);
    // Power of the linear dry/wet mix minus the power under this device's law, in dB; mode 2
    // counts the G term twice. For mix 0.5 and one voice, M = 1 and G = 1.3455, so f is about
    // -3.01 - 4.49 = -7.5 dB.
    const double f = 10.0 * std::log10 (std::max ((1.0 - m) * (1.0 - m) + m * m, 1.0e-12))
                     - 10.0 * std::log10 (M * M + G * G * (p.mode == 2 ? 2.0 : 1.0));
    p.outputDb = f < -24.0 ? -24.0f : (float) (std::round (std::min (f, 6.0) * 10.0) / 10.0);
    return p;
}

ChorusParams modulationread::readChorus (const juce::var& entry)
{
    auto has = [&entry] (const char* key) { return chainread::has (entry, key); };
    // One newer key is enough to rule out the older form. "mix" belongs to both forms and so
    // decides nothing: an entry holding only "mix" is read as the newer one.
    const bool older = ! has ("mode") && ! has ("stereo") && ! has ("output_db")
                       && (has ("rate_hz") || has ("depth") || has ("delay_ms") || has ("voices") || has ("stereo_deg"));

    if (older)
        return chorusFromLegacy (unbounded (entry, "rate_hz", 0.8), unbounded (entry, "voices", 1.0),
                                 unbounded (entry, "stereo_deg", 90.0), unbounded (entry, "mix", 0.5));

    ChorusParams p;
    p.present = true;
    // The value is narrowed to -4..4 before the cast because converting a double outside int's
    // range is undefined; the outer limit then picks the valid mode.
    p.mode = juce::jlimit (0, 2, (int) modulationRoundEven (juce::jlimit (-4.0, 4.0, unbounded (entry, "mode", 0.0))));
    p.stereo = (float) chainread::finite (entry, "stereo", 1.0, 0.0, 1.0);
    p.mix = (float) chainread::finite (entry, "mix", 0.5, 0.0, 1.0);
    p.outputDb = (float) chainread::finite (entry, "output_db", 0.0, -24.0, 6.0);
    return p;
}

FlangerParams modulationread::readFlanger (const juce::var& entry)
{
    FlangerParams p;
    p.present = true;
    p.rateHz = (float) chainread::plain (entry, "rate_hz", 0.5, 0.01, 10.0);
    p.depth = (float) chainread::plain (entry, "depth", 0.6, 0.0, 1.0);
    p.delayMs = (float) chainread::plain (entry, "delay_ms", 3.0, 0.5, 20.0);
    p.feedback = (float) chainread::plain (entry, "feedback", 0.0, -0.95, 0.95);
    p.mix = (float) chainread::plain (entry, "mix", 0.5, 0.0, 1.0);
    p.stereoDeg = (float) chainread::plain (entry, "stereo_deg", 0.0, 0.0, 180.0);
    return p;
}

AutoFilterParams modulationread::readAutoFilter (const juce::var& entry)
{
    AutoFilterParams p;
    p.present = true;
    p.filterType = roundedInt (entry, "filter_type", 0.0, 0, 3);
    // Only two slopes exist, so anything between them snaps at the midpoint: 17.9 gives 12 and 18
    // gives 24.
    p.slope = chainread::finite (entry, "slope_db_oct", 12.0, 12.0, 24.0) >= 18.0 ? 24 : 12;
    p.cutoffHz = chainread::finite (entry, "cutoff_hz", 1000.0, 20.0, 20000.0);
    p.resonance = chainread::finite (entry, "resonance", 0.3, 0.0, 1.0);
    p.lfoAmountOct = chainread::finite (entry, "lfo_amount_oct", 1.0, 0.0, 6.0);
    p.lfoShape = roundedInt (entry, "lfo_shape", 0.0, 0, 5);
    p.lfoSync = chainread::finite (entry, "lfo_sync", 0.0, 0.0, 1.0) > 0.5;
    p.lfoRateHz = chainread::finite (entry, "lfo_rate_hz", 0.5, 0.01, 20.0);
    p.lfoRateNote = roundedInt (entry, "lfo_rate_note", 8.0, 0, 16);
    p.lfoPhaseDeg = chainread::finite (entry, "lfo_phase_deg", 0.0, 0.0, 360.0);
    p.lfoStereoDeg = chainread::finite (entry, "lfo_stereo_deg", 0.0, 0.0, 180.0);
    p.envAmountOct = chainread::finite (entry, "env_amount_oct", 0.0, -6.0, 6.0);
    p.envAttackMs = chainread::finite (entry, "env_attack_ms", 10.0, 0.1, 500.0);
    p.envReleaseMs = chainread::finite (entry, "env_release_ms", 200.0, 10.0, 3000.0);
    p.mix = chainread::finite (entry, "mix", 1.0, 0.0, 1.0);
    // Only the presence of a key stem id is recorded here; the id itself does not enter the
    // record.
    p.keyed = chainread::text (entry, "key_stem_id", {}).isNotEmpty();
    return p;
}

bool modulationread::read (const juce::String& type, const juce::var& entry, ChainState& s, int occurrence)
{
    // The occurrence indexes fixed arrays below, so it has to be checked before any of them is
    // touched.
    if (occurrence < 0 || occurrence >= kMaxInstances)
        return false;

    if (type == "chorus")
        s.choParams[occurrence] = readChorus (entry);
    else if (type == "flanger")
        s.flaParams[occurrence] = readFlanger (entry);
    else if (type == "auto_filter")
        s.afParams[occurrence] = readAutoFilter (entry);
    else
        return false;

    return true;
}
