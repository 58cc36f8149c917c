#include "DeviceParamClamps.h"
#include "DeviceChain.h"
#include "DeviceChainDesign.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace monitorchain;

namespace
{
    /** A live target split into its three parts, in fixed buffers (no allocation). */
    struct LiveName
    {
        char type[40] {};
        char param[48] {};
        int occurrence = 0;
        bool hasHash = false;
    };

    bool splitLiveName (const char* text, LiveName& out) noexcept
    {
        const char* dot = std::strrchr (text, '.');

        if (dot == nullptr || dot == text)
            return false;

        const char* hash = nullptr;

        for (const char* p = text; p < dot; ++p)
            if (*p == '#') { hash = p; break; }

        const char* typeEnd = hash != nullptr ? hash : dot;
        const auto typeLength = (size_t) (typeEnd - text);
        const auto paramLength = std::strlen (dot + 1);

        if (typeLength >= sizeof (out.type) || paramLength >= sizeof (out.param))
            return false;

        std::memcpy (out.type, text, typeLength);
        std::memcpy (out.param, dot + 1, paramLength);

        if (hash != nullptr)
        {
            char digits[24] {};
            std::memcpy (digits, hash + 1, std::min<size_t> ((size_t) (dot - hash - 1), sizeof (digits) - 1));
            out.occurrence = std::atoi (digits);
            out.hasHash = true;
        }

        return true;
    }

    bool is (const char* a, const char* b) noexcept { return std::strcmp (a, b) == 0; }

    /** "low_", "mid_" or "high_" prefix: 0, 1, 2, with the rest of the key; -1 otherwise. */
    int bandPrefix (const char* param, const char*& rest) noexcept
    {
        static const char* const prefixes[] = { "low_", "mid_", "high_" };

        for (int b = 0; b < 3; ++b)
        {
            const auto n = std::strlen (prefixes[b]);

            if (std::strncmp (param, prefixes[b], n) == 0)
            {
                rest = param + n;
                return b;
            }
        }

        return -1;
    }

    float linearOf (float db) noexcept { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }

    template <typename T> T atLeast (T v, T lo) noexcept { return v < lo ? lo : v; }
    template <typename T> T within (T v, T lo, T hi) noexcept { return std::min (std::max (v, lo), hi); }

    int returnKindOf (const SendReturnParams& r) noexcept   { return r.hasReverb ? 0 : r.hasDelay ? 1 : 2; }

    bool writeReturn (ChainState& s, int kind, int n, const char* p, float v, double sr) noexcept
    {
        const bool known = kind == 0 ? (is (p, "decay_s") || is (p, "pre_delay_ms") || is (p, "tone") || is (p, "mix"))
                         : kind == 1 ? (is (p, "delay_ms") || is (p, "feedback") || is (p, "tone") || is (p, "mix"))
                                     : is (p, "mix");
        if (! known)
            return false;

        int seen = 0;

        for (int slot = 0; slot < std::min (s.returnCount, kMaxReturnSlots); ++slot)
        {
            auto& r = s.returns[slot];

            if (returnKindOf (r) != kind)
                continue;

            if (seen++ != n)
                continue;

            if (! r.present)
                return true;

            if (is (p, "mix"))              r.mix = within (v, 0.0f, 1.0f);
            else if (is (p, "feedback"))    r.feedback = within (v, 0.0f, 0.85f);
            else if (is (p, "tone"))        (kind == 0 ? r.reverbTone : r.tone) = v;
            else if (is (p, "decay_s"))     r.decay = within (v, 0.2f, 12.0f);
            else if (is (p, "pre_delay_ms"))
                r.preDelay = within ((int) (sr * within (v, 0.0f, 250.0f) / 1000.0) + (int) std::lround (sr * 6.5 / 1000.0),
                                     0, (int) (0.257 * sr) + 2);

            // The derived designs follow the value that moved.
            if (kind == 0 && ! is (p, "mix"))
                DeviceChain::designReverb (r, sr);
            else if (kind == 1 && is (p, "delay_ms"))
                DeviceChain::designDelay (r, v, sr);
            else if (kind == 1 && is (p, "tone") && sr > 0.0)
                DeviceChain::designDelay (r, r.delay * 1000.0 / sr, sr);

            return true;
        }

        return true;
    }
}

bool DeviceChain::writeLiveParam (ChainState& s, const juce::String& target, float v, double sr)
{
    LiveName name;

    if (! splitLiveName (target.toRawUTF8(), name))
        return false;

    if (! std::isfinite (v))
        return false;

    if (const auto* row = findDeviceParamClamp (name.type, name.param))
        v = clampDeviceParam (*row, v);

    const char* t = name.type;
    const char* p = name.param;
    const int n = name.occurrence;
    const bool instanceOk = n >= 0 && n < kMaxInstances;
    const char* rest = nullptr;
    const int band = bandPrefix (p, rest);

    if (is (t, "gain"))
    {
        if (! is (p, "gain_db"))
            return false;

        s.chainGain = std::pow (10.0f, within (v, -60.0f, 6.0f) / 20.0f);
        return true;
    }

    if (is (t, "eq"))
    {
        const bool freq = is (p, "freq_hz"), gain = is (p, "gain_db"), q = is (p, "q");

        if (! (freq || gain || q))
            return false;

        if (n < 0 || n > 31 || n >= s.eqEntryCount || s.eqOccurrenceBand[n] < 0 || s.eqOccurrenceBand[n] >= s.eqBandCount)
            return true;

        auto& b = s.eqBands[s.eqOccurrenceBand[n]];
        auto spec = b.spec;

        if (freq) spec.freqHz = (float) within ((double) v, 2.0, 0.49 * sr);
        if (gain) spec.gainDb = v;
        if (q)    spec.q = atLeast (v, 0.1f);

        if (spec.freqHz != b.spec.freqHz || spec.gainDb != b.spec.gainDb || spec.q != b.spec.q)
        {
            b.spec = spec;
            makeBandCascade (spec, sr, b.sections, b.sectionCount);
        }

        return true;
    }

    if (is (t, "tilt"))
    {
        const bool tilt = is (p, "tilt_db"), pivot = is (p, "pivot_hz"), out = is (p, "output_db");

        if (! (tilt || pivot || out))
            return false;

        if (n < 0 || n >= s.tiltCount || n >= kMaxTilts)
            return true;

        auto& rec = s.tilts[n];
        const int b = rec.firstBand;

        if (b < 0 || b + 1 >= s.eqBandCount)
            return true;

        if (tilt || pivot)
        {
            if (tilt)  rec.tiltDb = v;
            if (pivot) rec.pivotHz = within ((double) v, 20.0, 0.49 * sr);

            s.eqBands[b].sections[0] = makeBiquadD (1, sr, rec.pivotHz, rec.q, -rec.tiltDb);
            s.eqBands[b + 1].sections[0] = makeBiquadD (2, sr, rec.pivotHz, rec.q, rec.tiltDb);
            s.eqBands[b].sectionCount = s.eqBands[b + 1].sectionCount = 1;
            return true;
        }

        const float g = linearOf (v);
        const float old = rec.outputGain;
        rec.outputGain = g;

        if (s.eqBands[b].startS >= 0.0f)
        {
            s.eqBands[b + 1].outputGain = g;
        }
        else if (const int step = s.tiltStep[n]; step >= 0 && step < kMaxSteps)
        {
            // The step's base gain times the output gains of its untimed tilts.
            float base = old != 0.0f ? s.stepGain[step] / old : 1.0f;
            s.stepGain[step] = base * g;
        }

        return true;
    }

    if (is (t, "dynamic_eq"))
    {
        static const char* const keys[] = { "gain_db", "threshold_db", "attack_ms", "release_ms", "freq_hz", "q" };
        bool known = false;
        for (auto* k : keys) known = known || is (p, k);

        if (! known)
            return false;

        if (n < 0 || n >= s.dynEqCount || n >= kMaxDynEq)
            return true;

        auto& d = s.dynEq[n];
        const float wasGain = d.gainDb, wasFreq = d.freqHz, wasQ = d.q;

        if (is (p, "gain_db"))           d.gainDb = v;
        else if (is (p, "threshold_db")) d.thresholdDb = v;
        else if (is (p, "attack_ms"))    d.attackMs = atLeast (v, 0.01f);
        else if (is (p, "release_ms"))   d.releaseMs = atLeast (v, 1.0f);
        else
        {
            if (is (p, "freq_hz")) d.freqHz = (float) within ((double) v, 20.0, 0.45 * sr);
            else                   d.q = atLeast (v, 0.05f);

            d.detector = makeBiquad (7, sr, d.freqHz, d.q * 1.1, 0.0);
            d.band = makeBiquadD (7, sr, d.freqHz, d.q * 1.1, 0.0);
        }

        // The gain-step designs were made for the old band: a real change empties them (lanes
        // send the same value every block, which keeps them).
        if ((d.gainDb != wasGain || d.freqHz != wasFreq || d.q != wasQ) && s.dynEqCache[n] != nullptr)
            std::fill (std::begin (s.dynEqCache[n]->built), std::end (s.dynEqCache[n]->built), false);

        return true;
    }

    if (is (t, "send"))
    {
        if (n < 0 || n > 14)
            return false;

        if (is (p, "send_db"))        s.returns[n].sendGain = linearOf (v);
        else if (is (p, "return_db")) s.returns[n].returnGain = linearOf (v);
        else return false;

        return true;
    }

    if (is (t, "return_reverb"))      return n >= 0 && writeReturn (s, 0, n, p, v, sr);
    if (is (t, "return_delay"))       return n >= 0 && writeReturn (s, 1, n, p, v, sr);
    if (is (t, "return_convolution")) return n >= 0 && writeReturn (s, 2, n, p, v, sr);

    if (is (t, "deess"))
    {
        if (n < 0 || n > 3)
            return false;

        auto& d = s.deessParams[n];

        if (is (p, "threshold_db"))  d.thresholdDb = v;
        else if (is (p, "range_db")) d.range = v > 0.0f ? 0.0f : v < -24.0f ? 24.0f : -v;
        else if (is (p, "freq_hz"))  { d.freqHz = (float) within ((double) v, 20.0, 0.45 * sr); setDeessFilters (d, sr); }
        else if (is (p, "top_hz"))   { d.topHz = within (v, 20.0f, 20000.0f); setDeessFilters (d, sr); }
        else if (is (p, "mode"))     d.mode = std::lround (v) > 0 ? 1 : 0;
        else return false;

        return true;
    }

    // Every other type addresses one of 128 pooled instances.
    if (! instanceOk)
        return false;

    if (is (t, "comp"))
    {
        auto& c = s.compParams[n];

        if (is (p, "threshold_db"))     c.thresholdDb = v;
        else if (is (p, "ratio"))       c.ratio = atLeast (v, 1.0f);
        else if (is (p, "makeup_db"))   c.makeupDb = v;
        else if (is (p, "attack_ms"))   c.attackMs = atLeast (v, 0.01f);
        else if (is (p, "release_ms"))  c.releaseMs = atLeast (v, 1.0f);
        else if (is (p, "mix"))         c.mix = v;
        else if (is (p, "knee_db"))     c.kneeDb = within (v, 0.0f, 72.0f);
        else return false;

        return true;
    }

    if (is (t, "mb_comp"))
    {
        auto& m = s.mbParams[n];

        if (band >= 0)
        {
            if (is (rest, "threshold_db"))   m.band[band].thresholdDb = v;
            else if (is (rest, "ratio"))     m.band[band].ratio = atLeast (v, 1.0f);
            else if (is (rest, "makeup_db")) m.band[band].makeupDb = v;
            else return false;
        }
        else if (is (p, "attack_ms"))  m.attackMs = atLeast (v, 0.01f);
        else if (is (p, "release_ms")) m.releaseMs = atLeast (v, 1.0f);
        else return false;

        return true;
    }

    if (is (t, "transient"))
    {
        auto& r = s.transParams[n];

        if (is (p, "attack_db"))       r.attackDb = v;
        else if (is (p, "sustain_db")) r.sustainDb = v;
        else if (is (p, "speed"))      r.speed = atLeast (v, 0.001f);
        else if (is (p, "output_db"))  r.outputDb = v;
        else return false;

        return true;
    }

    if (is (t, "duck"))
    {
        auto& d = s.duckParams[n];

        if (is (p, "mix"))            d.mix = within (v, 0.0f, 1.0f);
        else if (is (p, "curve"))     d.curve = within ((int) std::lround (v), 1, 16);
        else if (is (p, "length"))    d.length = within ((int) std::lround (v), 0, 3);
        else if (is (p, "band"))      d.band = v > 0.5f;
        else if (is (p, "band_hz"))   d.bandHz = within (v, 20.0f, 5120.0f);
        else return false;

        return true;
    }

    if (is (t, "saturation"))
    {
        auto& d = s.satParams[n];

        if (band >= 0)
        {
            auto& b = d.band[band];
            if (is (rest, "drive_db"))        b.driveDb = within (v, 0.0f, 24.0f);
            else if (is (rest, "output_db"))  b.outputDb = within (v, -12.0f, 12.0f);
            else if (is (rest, "mix"))        b.mix = within (v, 0.0f, 1.0f);
            else return false;
        }
        else if (is (p, "drive_db"))  d.driveDb = v;
        else if (is (p, "output_db")) d.outputDb = v;
        else if (is (p, "mix"))       d.mix = within (v, 0.0f, 1.0f);
        else return false;

        return true;
    }

    if (is (t, "clip"))
    {
        auto& c = s.clipParams[n];

        if (is (p, "gain_db"))       c.gainDb = within (v, 0.0f, 12.0f);
        else if (is (p, "clip_pct")) c.clipPct = within (v, 0.0f, 100.0f);
        else if (is (p, "softness")) c.softness = within (v, 0.0f, 1.0f);
        else return false;

        return true;
    }

    if (is (t, "overdrive"))
    {
        auto& o = s.odParams[n];

        if (is (p, "drive_db"))
        {
            o.driveDb = within (v, 0.0f, 36.0f);
            o.driveGain = std::pow (10.0f, o.driveDb / 20.0f);
            o.invDrive = o.driveGain != 0.0f ? 1.0f / o.driveGain : 1.0f;
            setOverdriveCharacter (o);
        }
        else if (is (p, "tone"))      o.tone = v;
        else if (is (p, "mix"))       o.mix = v;
        else if (is (p, "output_db")) o.outGain = linearOf (v);
        else if (is (p, "freq_hz") || is (p, "q"))
        {
            if (is (p, "freq_hz")) o.freqHz = (float) within ((double) v, 40.0, std::min (0.45 * sr, 12000.0));
            else                   o.q = within (v, 0.3f, 8.0f);

            o.bandF = makeBiquad (7, sr, o.freqHz, o.q, 0.0);
            o.band = makeBiquadD (7, sr, o.freqHz, o.q, 0.0);
        }
        else return false;

        return true;
    }

    if (is (t, "limiter"))
    {
        auto& l = s.limParams[n];

        if (is (p, "ceiling_dbtp"))       l.ceilingDb = std::min (v, 0.0f);
        else if (is (p, "gain_db"))       l.gainDb = within (v, 0.0f, 24.0f);
        else if (is (p, "makeup_db"))     l.makeupDb = within (v, 0.0f, 24.0f);
        else if (is (p, "release_ms"))    l.releaseMs = atLeast (v, 1.0f);
        else if (is (p, "lookahead_ms"))  l.lookaheadMs = atLeast (v, 0.1f);
        else if (is (p, "channel_link"))  l.channelLink = within (v, 0.0f, 1.0f);
        else return false;

        return true;
    }

    if (is (t, "gate"))
    {
        auto& g = s.gateParams[n];

        if (is (p, "threshold_db"))        g.thresholdDb = v;
        else if (is (p, "ratio"))          g.ratio = atLeast (v, 1.0f);
        else if (is (p, "attack_ms"))      g.attackMs = atLeast (v, 0.01f);
        else if (is (p, "release_ms"))     g.releaseMs = atLeast (v, 1.0f);
        else if (is (p, "hold_ms"))        g.holdMs = atLeast (v, 0.0f);
        else if (is (p, "range_db"))       g.rangeDb = v;
        else if (is (p, "hysteresis_db"))  g.hysteresisDb = v;
        else if (is (p, "sc_hpf_hz"))
        {
            g.scHpfHz = atLeast (v, 0.0f);
            g.scHpfOn = g.scHpfHz >= 20.0f;
            if (g.scHpfOn) g.scHpf = makeBiquad (6, sr, std::min ((double) g.scHpfHz, 0.45 * sr), 0.0, 0.0);
        }
        else if (is (p, "sc_lpf_hz"))
        {
            g.scLpfHz = atLeast (v, 0.0f);
            g.scLpfOn = g.scLpfHz < 20000.0f;
            if (g.scLpfOn) g.scLpf = makeBiquad (5, sr, std::min ((double) g.scLpfHz, 0.45 * sr), 0.0, 0.0);
        }
        else if (is (p, "character"))      setGateCharacter (g, (int) std::lround (v), sr);
        else return false;

        return true;
    }

    if (is (t, "width"))
    {
        auto& w = s.widParams[n];

        if (is (p, "width"))              w.width = within (v, 0.0f, 2.0f);
        else if (is (p, "stereoize_ms"))  w.stereoizeMs = (float) within ((int) std::floor (v + 0.5f), 1, 20);
        else return false;

        return true;
    }

    if (is (t, "utility"))
    {
        auto& u = s.utilParams[n];

        if (is (p, "gain_db"))       { u.gainDb = within (v, -24.0f, 24.0f); u.gain = std::pow (10.0f, u.gainDb / 20.0f); }
        else if (is (p, "width"))    u.width = within (v, 0.0f, 2.0f);
        else if (is (p, "mono"))     u.mono = v > 0.5f;
        else if (is (p, "invert"))   u.invert = u.invertLeft = u.invertRight = v > 0.5f;
        else if (is (p, "balance"))  u.balance = within (v, -1.0f, 1.0f);
        else if (is (p, "bass_mono_hz"))
        {
            u.bassMonoHz = (float) within ((double) v, 50.0, std::min (0.45 * sr, 500.0));
            setUtilityCrossover (u, sr);
        }
        else return false;

        return true;
    }

    if (is (t, "ott"))
    {
        auto& o = s.ottParams[n];

        if (band >= 0 && is (rest, "gain_db"))       o.band[band].bandGain = linearOf (v);
        else if (band >= 0 && is (rest, "up"))       o.band[band].up = within (v, 0.0f, 1.0f);
        else if (band >= 0 && is (rest, "down"))     o.band[band].down = within (v, 0.0f, 1.0f);
        else if (band >= 0 && is (rest, "threshold_pct")) o.band[band].thresholdPct = within (v, 0.0f, 200.0f);
        else if (is (p, "in_gain_db"))    o.inGain = linearOf (v);
        else if (is (p, "out_gain_db"))   o.outGain = linearOf (v);
        else if (is (p, "depth"))         o.depth = within (v, 0.0f, 1.0f);
        else if (is (p, "time"))          o.time = within (v, 0.0f, 10.0f);
        else if (is (p, "upward_pct"))    o.upwardPct = within (v, 0.0f, 200.0f);
        else if (is (p, "downward_pct"))  o.downwardPct = within (v, 0.0f, 100.0f);
        else return false;

        // Every write but a gain changes the band law.
        if (! (band >= 0 && is (rest, "gain_db")) && ! is (p, "in_gain_db") && ! is (p, "out_gain_db"))
            deriveOtt (o, sr);

        return true;
    }

    if (is (t, "chorus"))
    {
        auto& c = s.choParams[n];

        if (is (p, "mode"))            c.mode = within ((int) std::lround (v), 0, 2);
        else if (is (p, "stereo"))     c.stereo = within (v, 0.0f, 1.0f);
        else if (is (p, "mix"))        c.mix = within (v, 0.0f, 1.0f);
        else if (is (p, "output_db"))  c.outputDb = within (v, -24.0f, 6.0f);
        else return false;

        return true;
    }

    if (is (t, "flanger"))
    {
        auto& f = s.flaParams[n];

        if (is (p, "rate_hz"))          f.rateHz = within (v, 0.01f, 10.0f);
        else if (is (p, "depth"))       f.depth = v;
        else if (is (p, "delay_ms"))    f.delayMs = within (v, 0.5f, 20.0f);
        else if (is (p, "feedback"))    f.feedback = within (v, -0.95f, 0.95f);
        else if (is (p, "mix"))         f.mix = v;
        else if (is (p, "stereo_deg"))  f.stereoDeg = within (v, 0.0f, 180.0f);
        else return false;

        return true;
    }

    if (is (t, "auto_filter"))
    {
        auto& a = s.afParams[n];

        if (is (p, "filter_type"))          a.filterType = within ((int) std::lround (v), 0, 3);
        else if (is (p, "slope_db_oct"))    a.slope = v >= 18.0f ? 24 : 12;
        else if (is (p, "cutoff_hz"))       a.cutoffHz = v;
        else if (is (p, "resonance"))       a.resonance = v;
        else if (is (p, "lfo_amount_oct"))  a.lfoAmountOct = v;
        else if (is (p, "lfo_shape"))       a.lfoShape = within ((int) std::lround (v), 0, 5);
        else if (is (p, "lfo_sync"))        a.lfoSync = v > 0.5f;
        else if (is (p, "lfo_rate_hz"))     a.lfoRateHz = v;
        else if (is (p, "lfo_rate_note"))   a.lfoRateNote = within ((int) std::lround (v), 0, 16);
        else if (is (p, "lfo_phase_deg"))   a.lfoPhaseDeg = v;
        else if (is (p, "lfo_stereo_deg"))  a.lfoStereoDeg = v;
        else if (is (p, "env_amount_oct"))  a.envAmountOct = v;
        else if (is (p, "env_attack_ms"))   a.envAttackMs = v;
        else if (is (p, "env_release_ms"))  a.envReleaseMs = v;
        else if (is (p, "mix"))             a.mix = v;
        else return false;

        return true;
    }

    return false;
}

bool DeviceChain::isLiveParamTarget (const juce::String& target)
{
    // A write of 0 into an empty chain. Writes into an empty chain change values only, never what
    // is present or how many, so the answer depends on the name alone and one empty chain per
    // thread serves every call (a project's load checks every lane and modulator).
    thread_local const auto empty = std::make_unique<ChainState>();
    return writeLiveParam (*empty, target, 0.0f, 44100.0);
}

bool DeviceChain::setLiveParam (const juce::String& target, float value) noexcept
{
    int expected = 0;

    if (! stateLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        return true;

    bool written = false;

    try
    {
        written = writeLiveParam (*liveState, target, value, sampleRate);
    }
    catch (...) {}

    liveEdits.fetch_add (1, std::memory_order_relaxed);
    exitStateLock();
    return written;
}

juce::StringArray DeviceChain::liveTargetsOf (const ChainState& s)
{
    juce::StringArray out { "gain.gain_db" };

    auto prefix = [] (const char* type, int n) { return n == 0 ? juce::String (type) + "." : juce::String (type) + "#" + juce::String (n) + "."; };
    auto addAll = [&out] (const juce::String& head, std::initializer_list<const char*> keys) { for (auto* k : keys) out.add (head + k); };

    for (int n = 0; n < std::min (s.eqEntryCount, kMaxEqBands); ++n)
    {
        const int b = s.eqOccurrenceBand[n];

        if (b < 0 || b >= s.eqBandCount)
            continue;

        const auto& spec = s.eqBands[b].spec;
        const juce::String head = "eq#" + juce::String (n) + ".";
        out.add (head + "freq_hz");

        if (spec.shape == 0 || spec.shape == 1 || spec.shape == 2 || spec.shape == 9)
            out.add (head + "gain_db");

        if (! ((spec.shape == 3 || spec.shape == 4) && spec.slopeDbOct <= 6))
            out.add (head + "q");
    }

    for (int n = 0; n < kMaxInstances; ++n)
        if (s.compParams[n].present)
            addAll (prefix ("comp", n), { "threshold_db", "makeup_db", "ratio", "attack_ms", "release_ms", "mix", "knee_db" });

    for (int n = 0; n < std::min (s.satCount, kMaxInstances); ++n)
    {
        if (! s.satParams[n].present) continue;
        if (s.satParams[n].multiband)
            addAll (prefix ("saturation", n), { "mix", "low_drive_db", "low_output_db", "low_mix", "mid_drive_db", "mid_output_db", "mid_mix",
                                                 "high_drive_db", "high_output_db", "high_mix" });
        else
            addAll (prefix ("saturation", n), { "drive_db", "output_db", "mix" });
    }

    for (int n = 0; n < std::min (s.clipCount, kMaxInstances); ++n)
        if (s.clipParams[n].present) addAll (prefix ("clip", n), { "gain_db", "clip_pct", "softness" });

    for (int n = 0; n < std::min (s.tiltCount, kMaxTilts); ++n)
        if (s.tilts[n].firstBand >= 0) addAll (prefix ("tilt", n), { "tilt_db", "pivot_hz", "output_db" });

    for (int n = 0; n < std::min (s.widCount, kMaxInstances); ++n)
        if (s.widParams[n].present) addAll (prefix ("width", n), { "width", "stereoize_ms" });

    for (int n = 0; n < std::min (s.utilCount, kMaxInstances); ++n)
        if (s.utilParams[n].active) addAll (prefix ("utility", n), { "gain_db", "width", "bass_mono_hz", "balance", "mono" });

    for (int n = 0; n < std::min (s.limCount, kMaxInstances); ++n)
        if (s.limParams[n].enabled) addAll (prefix ("limiter", n), { "ceiling_dbtp", "gain_db", "makeup_db", "release_ms", "lookahead_ms", "channel_link" });

    for (int n = 0; n < kMaxDeess; ++n)
        if (s.deessParams[n].present) addAll (prefix ("deess", n), { "threshold_db", "range_db", "freq_hz", "top_hz", "mode" });

    for (int n = 0; n < std::min (s.gateCount, kMaxInstances); ++n)
        if (s.gateParams[n].present)
            addAll (prefix ("gate", n), { "threshold_db", "ratio", "attack_ms", "release_ms", "hold_ms", "range_db", "hysteresis_db", "sc_hpf_hz", "sc_lpf_hz" });

    for (int n = 0; n < std::min (s.ottCount, kMaxInstances); ++n)
        if (s.ottParams[n].present)
            addAll (prefix ("ott", n), { "depth", "time", "in_gain_db", "out_gain_db", "upward_pct", "downward_pct", "low_up", "low_down", "mid_up",
                                         "mid_down", "high_up", "high_down", "low_threshold_pct", "mid_threshold_pct", "high_threshold_pct",
                                         "low_gain_db", "mid_gain_db", "high_gain_db" });

    for (int n = 0; n < std::min (s.odCount, kMaxInstances); ++n)
        if (s.odParams[n].present) addAll (prefix ("overdrive", n), { "drive_db", "tone", "output_db", "mix", "freq_hz", "q" });

    for (int n = 0; n < std::min (s.choCount, kMaxInstances); ++n)
        if (s.choParams[n].present) addAll (prefix ("chorus", n), { "mode", "stereo", "mix", "output_db" });

    for (int n = 0; n < std::min (s.flaCount, kMaxInstances); ++n)
        if (s.flaParams[n].present) addAll (prefix ("flanger", n), { "rate_hz", "depth", "delay_ms", "feedback", "mix", "stereo_deg" });

    for (int n = 0; n < std::min (s.afCount, kMaxInstances); ++n)
        if (s.afParams[n].present)
            addAll (prefix ("auto_filter", n), { "filter_type", "slope_db_oct", "cutoff_hz", "resonance", "lfo_amount_oct", "lfo_shape", "lfo_sync",
                                                 "lfo_rate_hz", "lfo_rate_note", "lfo_phase_deg", "lfo_stereo_deg", "env_amount_oct",
                                                 "env_attack_ms", "env_release_ms", "mix" });

    for (int n = 0; n < std::min (s.transCount, kMaxInstances); ++n)
        if (s.transParams[n].present) addAll (prefix ("transient", n), { "attack_db", "sustain_db", "speed", "output_db" });

    for (int n = 0; n < std::min (s.duckCount, kMaxInstances); ++n)
        if (s.duckParams[n].present) addAll (prefix ("duck", n), { "mix", "curve", "length", "band", "band_hz" });

    for (int n = 0; n < std::min (s.mbCount, kMaxInstances); ++n)
        if (s.mbParams[n].present)
            addAll (prefix ("mb_comp", n), { "low_threshold_db", "low_ratio", "low_makeup_db", "mid_threshold_db", "mid_ratio", "mid_makeup_db",
                                             "high_threshold_db", "high_ratio", "high_makeup_db", "attack_ms", "release_ms" });

    for (int n = 0; n < std::min (s.dynEqCount, kMaxDynEq); ++n)
        if (s.dynEq[n].present)
        {
            const juce::String head = "dynamic_eq#" + juce::String (n) + ".";
            for (auto* k : { "gain_db", "threshold_db", "attack_ms", "release_ms", "freq_hz", "q" })
                out.add (head + k);
        }

    int kindCount[3] {};

    for (int r = 0; r < std::min (s.returnCount, kMaxReturnSlots); ++r)
    {
        const auto& slot = s.returns[r];

        if (slot.present)
            out.add ("send#" + juce::String (r) + ".send_db");

        const int kind = returnKindOf (slot);
        const int k = kindCount[kind]++;

        if (! slot.present)
            continue;

        static const char* const kinds[] = { "return_reverb", "return_delay", "return_convolution" };
        const auto head = prefix (kinds[kind], k);

        if (kind == 0)      addAll (head, { "decay_s", "pre_delay_ms", "tone", "mix" });
        else if (kind == 1) addAll (head, { "delay_ms", "feedback", "tone", "mix" });
        else                out.add (head + "mix");
    }

    return out;
}
