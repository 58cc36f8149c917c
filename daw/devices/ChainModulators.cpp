// Modulators of the device-chain plug-in: an LFO, an envelope follower on the track's input,
// a random generator and a step sequence per live target, stored in "pelModifiers" and
// evaluated once per audio block after the lanes.
#include "daw/devices/DeviceChainPlugin.h"

#include "daw/devices/ChainJson.h"
#include "daw/devices/DeviceChain.h"

#include "engine/model/Edit.h"
#include "engine/io/CheckedNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace tracktion::engine
{

namespace chain_modulator_detail
{
    // Caps the step lists that arrive through addModifier. setModifiersFromVar passes the largest
    // int instead, so a longer stored list is read whole.
    constexpr int maxSteps = 32;
    // The order has to match the type numbers that parseModType returns and evalModifier switches
    // on, as getModifiersVar indexes this table with them. The shape names below are tied to
    // parseShapeVar in the same way.
    constexpr const char* typeNames[] = { "lfo", "env", "random", "step" };
    constexpr const char* shapeNames[] = { "sine", "triangle", "saw", "square" };

    /** A number of the modulator's description, or the fallback when it is absent or not finite. */
    double finiteOr (const juce::var& desc, const char* key, double fallback)
    {
        if (! desc.hasProperty (key))
            return fallback;

        const double x = desc.getProperty (key, fallback);
        return std::isfinite (x) ? x : fallback;
    }

    // Unlike finiteOr, a value that is present but not finite becomes 0 here; the fallback covers
    // only a missing key.
    double numberOr (const juce::var& desc, const char* key, double fallback)
    {
        const double x = desc.getProperty (key, fallback);
        return std::isfinite (x) ? x : 0.0;
    }

    // Anything but an array gives an empty list. An entry that is not finite becomes 0 rather than
    // being dropped, so later steps keep their positions.
    std::vector<float> stepsOf (const juce::var& list, int limit)
    {
        std::vector<float> out;

        if (auto* a = list.getArray())
            for (auto& v : *a)
            {
                if ((int) out.size() >= limit)
                    break;

                const double x = v;
                out.push_back (juce::jlimit (0.0f, 1.0f, std::isfinite (x) ? (float) x : 0.0f));
            }

        return out;
    }

    /** SplitMix64 of seed and step index, mapped to -1 … 1. */
    double randomAt (int seed, std::int64_t k) noexcept
    {
        // The result depends only on seed and k, so jumping back in time repeats the same values
        // without any stored generator state. The arithmetic is unsigned because its overflow must
        // wrap.
        std::uint64_t z = (std::uint64_t) (std::int64_t) seed * 0x9E3779B97F4A7C15ull
                          + (std::uint64_t) k * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z = z ^ (z >> 31);
        // The top 53 bits fit a double exactly, which puts unit in 0..1 with 1 itself excluded.
        const double unit = (double) (z >> 11) * (1.0 / 9007199254740992.0);
        return 2.0 * unit - 1.0;
    }
}

//==============================================================================
int DeviceChainPlugin::parseModType (const juce::var& v)
{
    // Only non-text values are taken as numbers. Text is matched by its beginning, so "envelope"
    // gives 1, while the text "2" matches nothing and gives 0.
    if (! v.isString())
        return juce::jlimit (0, 3, (int) v);

    const auto s = v.toString().toLowerCase();

    if (s.startsWith ("env"))                   return 1;
    if (s.startsWith ("rand") || s == "rnd")    return 2;
    if (s.startsWith ("step"))                  return 3;
    return 0;
}

int DeviceChainPlugin::parseShapeVar (const juce::var& v)
{
    if (! v.isString())
        return juce::jlimit (0, 3, (int) v);

    const auto s = v.toString().toLowerCase();

    if (s.startsWith ("tri"))   return 1;
    if (s.startsWith ("saw"))   return 2;
    if (s.startsWith ("squ"))   return 3;
    return 0;
}

// The result is center + depth * f. LFO, random and step give f in -1..1, so depth swings both
// ways; the envelope gives 0..1 and moves only to one side of center. Only the envelope keeps
// state between calls, in envLevel; the others follow from the time alone.
float DeviceChainPlugin::evalModifier (Modifier& m, double t, double beats, float envInput, double dt) noexcept
{
    using namespace chain_modulator_detail;
    double f = 0.0;

    switch (m.type)
    {
        case 1:
        {
            const double ms = m.envLevel < envInput ? m.attackMs : m.releaseMs;
            const double tau = std::max (ms * 0.001, 0.0001);
            // One-pole smoothing scaled by the block's duration, so the speed does not depend on
            // block size. With a 10 ms attack and a 10 ms block, a jump from 0 to 1 reaches about
            // 0.63. A dt of 0 leaves the level where it is.
            m.envLevel += (envInput - m.envLevel) * (1.0 - std::exp (-dt / tau));
            f = m.envLevel;
            break;
        }

        case 2:
        case 3:
        {
            // Here x counts steps: rateBeats is the length of a step in beats, rateHz the number
            // of steps per second. The division relies on addModifier and setModifiersFromVar
            // keeping rateBeats at 0.001 or more.
            const double x = m.sync ? beats / m.rateBeats : t * m.rateHz;

            if (m.type == 3)
            {
                // A stored row can have type 3 and no steps; without this return the modulo below
                // would divide by zero.
                if (m.steps.empty())
                    return (float) m.center;

                const int n = (int) m.steps.size();
                int i = (int) std::floor (x) % n;

                // The remainder keeps the sign of a negative x. With four steps, x = -0.5 floors
                // to -1 and becomes index 3, so the pattern also repeats before time zero.
                if (i < 0)
                    i += n;

                f = 2.0 * m.steps[(size_t) i] - 1.0;
                break;
            }

            const double floorX = std::floor (x);
            const auto k = (std::int64_t) floorX;
            const double r = randomAt (m.seed, k);

            if (m.smooth)
            {
                // The cosine weight runs from 0 to 1 across the step, so the value arrives at the
                // next random number just as that one becomes current and the curve has no jumps.
                const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (x - floorX));
                f = r + (randomAt (m.seed, k + 1) - r) * w;
            }
            else
            {
                f = r;
            }

            break;
        }

        default:
        {
            const double x = (m.sync ? beats / m.rateBeats : m.rateHz * t) + m.phase;
            // Keeps the fraction of the cycle in 0..1, for negative positions too. Phase is
            // therefore measured in cycles, not degrees.
            const double g = x - std::floor (x);

            switch (m.shape)
            {
                case 3:  f = g < 0.5 ? 1.0 : -1.0; break;
                case 2:  f = 2.0 * g - 1.0; break;
                // The triangle starts at its peak: 1 at g = 0, -1 at g = 0.5, then back up.
                case 1:  f = 4.0 * std::abs (g - 0.5) - 1.0; break;
                default: f = std::sin (2.0 * juce::MathConstants<double>::pi * g); break;
            }

            break;
        }
    }

    return (float) (m.center + m.depth * f);
}

//==============================================================================
bool DeviceChainPlugin::addModifier (const juce::var& desc)
{
    using namespace chain_modulator_detail;
    const auto target = desc.getProperty ("target", {}).toString();

    // Refused before anything is changed, so a false result leaves both the list and the stored
    // state as they were.
    if (target.isEmpty() || ! DeviceChain::isLiveParamTarget (target))
        return false;

    // The current value becomes the center of a newly made modifier, which then swings around the
    // present setting unless the description names a center. It and the step list are worked out
    // before the lock, since other threads spin while laneLock is held.
    const double current = target == "gain.gain_db" ? (double) getStemGainDb() : (double) entryField (target).value_or (0.0f);
    auto steps = desc.hasProperty ("steps") ? std::optional<std::vector<float>> (stepsOf (desc["steps"], maxSteps)) : std::nullopt;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        // There is at most one modifier per target through this path: a second call edits the
        // existing one, and keys missing from the description keep their values.
        auto it = std::find_if (modifiers.begin(), modifiers.end(), [&] (auto& m) { return m.target == target; });

        if (it == modifiers.end())
        {
            Modifier made;
            made.target = target;
            made.center = current;
            modifiers.push_back (std::move (made));
            it = std::prev (modifiers.end());
        }

        auto& m = *it;

        if (desc.hasProperty ("type"))      m.type = parseModType (desc["type"]);
        if (desc.hasProperty ("shape"))     m.shape = parseShapeVar (desc["shape"]);
        if (desc.hasProperty ("sync"))      m.sync = (bool) desc["sync"];
        // A rate or time that is not finite takes the default (an infinite rate would
        // store as null and read back as 0).
        m.rateHz = std::max (finiteOr (desc, "rate_hz", desc.hasProperty ("rate_hz") ? 1.0 : m.rateHz), 0.0);
        // The inner choice separates two cases: a key that is present but unusable gives 1, a
        // missing key keeps the current rate. Depth, center and phase keep the current value in
        // both cases.
        m.rateBeats = std::max (finiteOr (desc, "rate_beats", desc.hasProperty ("rate_beats") ? 1.0 : m.rateBeats), 0.001);
        m.depth = finiteOr (desc, "depth", m.depth);
        m.center = finiteOr (desc, "center", m.center);
        const double phase = finiteOr (desc, "phase", m.phase);
        // Wraps into one cycle: 1.25 becomes 0.25 and -0.25 becomes 0.75.
        m.phase = phase - std::floor (phase);
        m.attackMs = std::max (finiteOr (desc, "attack_ms", desc.hasProperty ("attack_ms") ? 10.0 : m.attackMs), 0.1);
        m.releaseMs = std::max (finiteOr (desc, "release_ms", desc.hasProperty ("release_ms") ? 200.0 : m.releaseMs), 0.1);
        if (desc.hasProperty ("seed"))      m.seed = tracktion::engine::checked::toInt (desc["seed"]);
        if (desc.hasProperty ("smooth"))    m.smooth = (bool) desc["smooth"];

        if (steps.has_value())
            m.steps = std::move (*steps);

        // Covers a new step modifier without a list as well as one given an empty list, so it
        // starts with an audible on/off pattern instead of resting at center.
        if (m.type == 3 && m.steps.empty())
            m.steps = { 1.0f, 0.0f, 1.0f, 0.0f };

        // Any edit, even one that does not touch the envelope settings, restarts the follower from
        // zero.
        m.envLevel = 0.0;
    }

    // Must stay outside the locked block: it calls getModifiersVar, which takes laneLock again,
    // and a juce::SpinLock is not re-entrant, so the thread would wait for itself.
    commitModifiersToState();
    return true;
}

void DeviceChainPlugin::clearModifier (const juce::String& target)
{
    // Declared outside the locked block so that, when everything is cleared, the lock covers just
    // a swap and the old entries are freed after it is released.
    std::vector<Modifier> removed;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);

        // An empty target means all modifiers.
        if (target.isEmpty())
            removed.swap (modifiers);
        else
            modifiers.erase (std::remove_if (modifiers.begin(), modifiers.end(), [&] (auto& m) { return m.target == target; }),
                             modifiers.end());
    }

    // playModulators no longer writes a removed target, so the chain is applied again; otherwise
    // the last modulated value could stay in the monitor.
    if (prepared.load() && chainVar.isObject())
        monitor.applyDeviceChain (chainToPlay(), false);

    commitModifiersToState();
}

void DeviceChainPlugin::commitModifiersToState()
{
    const auto rows = getModifiersVar();
    // ValueTree listeners run inside setProperty and removeProperty, so the flag is up while they
    // are called and returns to its earlier value on exit.
    const juce::ScopedValueSetter<bool> writing (writingOwnState, true);

    // An empty list removes the property instead of storing an empty array. Both paths go through
    // the undo manager.
    if (rows.size() > 0)
        state.setProperty (modProp(), chainjson::oneLine (rows), getUndoManager());
    else
        state.removeProperty (modProp(), getUndoManager());
}

juce::var DeviceChainPlugin::getModifiersVar() const
{
    using namespace chain_modulator_detail;
    juce::Array<juce::var> rows;
    const juce::SpinLock::ScopedLockType lock (laneLock);

    for (auto& m : modifiers)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("target", m.target);
        // The number is what setModifiersFromVar reads back; type_name and shape_name are ignored
        // there. The running envLevel is not written.
        o->setProperty ("type", m.type);
        o->setProperty ("type_name", typeNames[juce::jlimit (0, 3, m.type)]);
        o->setProperty ("shape", m.shape);
        o->setProperty ("shape_name", shapeNames[juce::jlimit (0, 3, m.shape)]);
        o->setProperty ("sync", m.sync);
        o->setProperty ("rate_hz", m.rateHz);
        o->setProperty ("rate_beats", m.rateBeats);
        o->setProperty ("depth", m.depth);
        o->setProperty ("center", m.center);
        o->setProperty ("phase", m.phase);
        o->setProperty ("attack_ms", m.attackMs);
        o->setProperty ("release_ms", m.releaseMs);
        o->setProperty ("seed", m.seed);
        o->setProperty ("smooth", m.smooth);

        // Left out when empty, which stepsOf reads back as an empty list.
        if (! m.steps.empty())
        {
            juce::Array<juce::var> steps;

            for (auto s : m.steps)
                steps.add ((double) s);

            o->setProperty ("steps", steps);
        }

        rows.add (juce::var (o));
    }

    return rows;
}

void DeviceChainPlugin::setModifiersFromVar (const juce::var& rows)
{
    using namespace chain_modulator_detail;
    const juce::SpinLock::ScopedLockType lock (laneLock);
    // The rows replace the whole list, so a value that is not an array just clears it. The state
    // is not written from here.
    modifiers.clear();

    if (auto* list = rows.getArray())
        for (auto& row : *list)
        {
            const auto target = row.getProperty ("target", {}).toString();

            // Rows for unknown targets are skipped one by one and the rest still load. Rows
            // repeating a target are not merged.
            if (target.isEmpty() || ! DeviceChain::isLiveParamTarget (target))
                continue;

            Modifier m;
            m.target = target;
            m.type = juce::jlimit (0, 3, tracktion::engine::checked::toInt (row.getProperty ("type", 0)));
            m.shape = juce::jlimit (0, 3, tracktion::engine::checked::toInt (row.getProperty ("shape", 0)));
            m.sync = (bool) row.getProperty ("sync", false);
            // Rates and times that are not finite take their defaults.
            m.rateHz = std::max (finiteOr (row, "rate_hz", 1.0), 0.0);
            m.rateBeats = std::max (finiteOr (row, "rate_beats", 1.0), 0.001);
            m.depth = numberOr (row, "depth", 0.0);
            m.center = numberOr (row, "center", 0.0);
            // Phase is stored without wrapping, which is harmless to the waveform because
            // evalModifier takes the fraction of the cycle.
            m.phase = numberOr (row, "phase", 0.0);
            m.attackMs = std::max (finiteOr (row, "attack_ms", 10.0), 0.1);
            m.releaseMs = std::max (finiteOr (row, "release_ms", 200.0), 0.1);
            m.seed = tracktion::engine::checked::toInt (row.getProperty ("seed", 1));
            m.smooth = (bool) row.getProperty ("smooth", false);
            m.steps = stepsOf (row.getProperty ("steps", {}), std::numeric_limits<int>::max());
            modifiers.push_back (std::move (m));
        }
}

std::vector<DeviceChainPlugin::Modifier> DeviceChainPlugin::getModifiers() const
{
    const juce::SpinLock::ScopedLockType lock (laneLock);
    // The copy is made while the lock is held, so the caller gets a consistent list that later
    // edits do not touch.
    return modifiers;
}

//==============================================================================
double DeviceChainPlugin::beatsAt (double t) noexcept
{
    bool needsMap = false;

    // Envelopes ignore beats, so only a synced modifier of another type makes the tempo map lookup
    // worthwhile.
    for (auto& m : modifiers)
        needsMap = needsMap || (m.sync && m.type != 1);

    // With a fixed tempo of 120, 2 s gives 4 beats.
    if (! needsMap || tempoCursor == nullptr)
        return t * tempoBpm / 60.0;

    tempoCursor->set (TimePosition::fromSeconds (t));
    const auto& s = tempoCursor->getSection();
    // Tempo is constant within a section, so the beat follows linearly: a section starting at beat
    // 8 and 4 s with 2 beats per second gives beat 10 at 5 s.
    return s.startBeat + (t - s.startTime) * s.beatsPerSecond;
}

void DeviceChainPlugin::playModulators (double time, const juce::AudioBuffer<float>& block) noexcept
{
    if (modifiers.empty())
        return;

    const double beats = beatsAt (time);
    const double rate = monitor.sampleRate;
    const double dt = rate > 0.0 ? block.getNumSamples() / rate : 0.0;
    // A negative value means not measured yet. The peak is thus taken at most once per block, and
    // only if there is an envelope modifier to use it.
    float envInput = -1.0f;

    for (auto& m : modifiers)
    {
        if (m.type == 1 && envInput < 0.0f)
        {
            float peak = 0.0f;

            for (int c = 0; c < std::min (block.getNumChannels(), 2); ++c)
                peak = std::max (peak, block.getMagnitude (c, 0, block.getNumSamples()));

            // Maps -60..0 dB to 0..1 once divided by 60 below: a peak of 0.1 is -20 dB and gives
            // about 0.67. Silence is handled apart because log10 of 0 is minus infinity.
            const float level = peak > 0.0f ? std::max (20.0f * std::log10 (peak), -60.0f) + 60.0f : 0.0f;
            envInput = juce::jlimit (0.0f, 1.0f, level / 60.0f);
        }

        // The inner max keeps the unmeasured marker of -1 from reaching evalModifier when no
        // envelope has come up yet.
        monitor.setLiveParam (m.target, evalModifier (m, time, beats, std::max (envInput, 0.0f), dt));
    }
}

} // namespace tracktion::engine
