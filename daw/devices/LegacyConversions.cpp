// Conversions of chains, lanes and modulators stored by earlier versions: each older device
// form is recognised by the keys it has and rewritten into today's form while the plug-in is
// made, so a current entry passes untouched and a second run changes nothing more.
#include "daw/devices/DeviceChainPlugin.h"

#include "daw/devices/ChainJson.h"
#include "daw/devices/ColourClipLaw.h"
#include "daw/devices/EqLaw.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainDesign.h"
#include "engine/io/SafeParse.h"
#include "engine/io/CheckedNumbers.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tracktion::engine
{

namespace chain_legacy_detail
{
    constexpr double sqrt2 = 1.4142135623730951;

    bool has (const juce::var& entry, const char* key)
    {
        auto* o = entry.getDynamicObject();
        return o != nullptr && o->hasProperty (key);
    }

    double num (const juce::var& entry, const char* key, double fallback = 0.0)
    {
        return has (entry, key) ? (double) entry.getProperty (key, fallback) : fallback;
    }

    /** Present and finite, else the default. */
    double get (const juce::var& entry, const char* key, double fallback)
    {
        const double x = num (entry, key, fallback);
        return has (entry, key) && std::isfinite (x) ? x : fallback;
    }

    void set (const juce::var& entry, const char* key, const juce::var& value)
    {
        if (auto* o = entry.getDynamicObject())
            o->setProperty (key, value);
    }

    void remove (const juce::var& entry, std::initializer_list<const char*> keys)
    {
        if (auto* o = entry.getDynamicObject())
            for (auto* k : keys)
                o->removeProperty (k);
    }

    double round4 (double v)    { return std::round (v * 10000.0) / 10000.0; }
    double round1 (double v)    { return std::round (v * 10.0) / 10.0; }

    juce::String typeOf (const juce::var& entry)
    {
        return entry.getProperty ("type", {}).toString();
    }

    juce::Array<juce::var>* entriesOf (juce::var& chain)
    {
        return chain.getProperty ("entries", {}).getArray();
    }

    /** The old EQ law's q and gain carried into today's: bells and notches widen by √2,
        shelves follow their new slope law (tilt shelves at half the gain), 12 dB/oct passes
        by √2 and steeper ones are flat at 1. */
    std::pair<double, double> eqRule (eqlaw::Shape shape, int slope, double q, double gain)
    {
        if (slope < 1)
            slope = 6;

        switch (shape)
        {
            case 0: case 5: case 6:
                return { q * sqrt2, gain };
            case 1: case 2: case 7:
                return { std::pow (std::max (q, 1.0e-6) / 0.7064, 2.127659574468085), shape == 7 ? gain * 0.5 : gain };
            case 3: case 4:
                return { slope == 12 ? q * sqrt2 : slope > 12 ? 1.0 : q, gain };
            default:
                return { q, gain };
        }
    }

    bool knownShape (const juce::var& entry, eqlaw::Shape& shape)
    {
        return has (entry, "shape") && eqlaw::shapeFromName (entry.getProperty ("shape", {}).toString().toRawUTF8(), shape);
    }

    struct TargetParts
    {
        juce::String head, key, type;
        int n = 0;
    };

    TargetParts partsOf (const juce::String& target)
    {
        TargetParts p;
        p.head = target.upToFirstOccurrenceOf (".", false, false);
        p.key = target.containsChar ('.') ? target.fromFirstOccurrenceOf (".", false, false) : juce::String();
        p.type = p.head.upToFirstOccurrenceOf ("#", false, false);
        p.n = p.head.containsChar ('#') ? p.head.fromFirstOccurrenceOf ("#", false, false).getIntValue() : 0;
        return p;
    }

    bool contains (const std::vector<int>& list, int n)
    {
        return std::find (list.begin(), list.end(), n) != list.end();
    }

    /** Applies a value conversion to a modulator's centre or to each of a lane's points. */
    template <typename Convert>
    void convertValues (const juce::var& row, bool modulators, Convert&& convert)
    {
        auto write = [] (const juce::var& obj, const char* key, std::optional<double> x)
        {
            if (x.has_value() && std::isfinite (*x))
                set (obj, key, *x);
        };

        if (modulators)
        {
            if (has (row, "center"))
                write (row, "center", convert ((double) row.getProperty ("center", 0.0)));

            return;
        }

        if (auto* points = row.getProperty ("points", {}).getArray())
            for (auto& p : *points)
                if (p.isObject())
                    write (p, "value", convert ((double) p.getProperty ("value", 0.0)));
    }

}

//==============================================================================
void DeviceChainPlugin::convertLegacyEq (juce::var& chain)
{
    using namespace chain_legacy_detail;

    if (! chain.isObject() || tracktion::engine::checked::toInt (chain.getProperty ("eq_law", 0)) > 1)
        return;

    if (auto* entries = entriesOf (chain))
        for (auto& entry : *entries)
        {
            eqlaw::Shape shape = 0;

            if (! entry.isObject() || typeOf (entry) != "eq" || ! has (entry, "q") || ! knownShape (entry, shape))
                continue;

            const auto [q, gain] = eqRule (shape, (int) num (entry, "slope_db_oct", 0.0), num (entry, "q"), num (entry, "gain_db"));
            set (entry, "q", juce::jlimit (0.1, 40.0, q));
            set (entry, "gain_db", gain);
        }

    set (chain, "eq_law", 2);
}

void DeviceChainPlugin::convertLegacyClip (juce::var& chain)
{
    using namespace chain_legacy_detail;
    auto* entries = entriesOf (chain);

    if (entries == nullptr)
        return;

    for (int i = 0; i < entries->size(); ++i)
    {
        const auto entry = entries->getReference (i);

        if (! entry.isObject() || typeOf (entry) != "clip"
            || ! (has (entry, "threshold_db") || has (entry, "hardness") || has (entry, "output_db"))
            || has (entry, "gain_db") || has (entry, "clip_pct") || has (entry, "softness"))
            continue;

        const double t = num (entry, "threshold_db", -3.0), h = num (entry, "hardness", 0.5);
        const double o = num (entry, "output_db", 0.0), s = num (entry, "oversample", 1.0);
        const bool enabled = (bool) entry.getProperty ("enabled", true);

        const auto law = cliplaw::fromLegacy (t, h, o, (juce::int64) s);
        const double g = juce::jlimit (-12.0, 12.0, o), makeup = law.gainDb;

        remove (entry, { "threshold_db", "hardness", "output_db" });
        set (entry, "gain_db", makeup);
        set (entry, "clip_pct", (double) law.clipPct);
        set (entry, "softness", (double) law.softness);
        set (entry, "oversample", law.oversample);

        if (const double residual = round4 (g - makeup); std::abs (residual) > 1.0e-9)
        {
            auto* utility = new juce::DynamicObject();
            utility->setProperty ("type", "utility");
            utility->setProperty ("gain_db", residual);
            utility->setProperty ("enabled", enabled);
            entries->insert (i + 1, juce::var (utility));
            ++i;
        }
    }
}

void DeviceChainPlugin::convertLegacyOtt (juce::var& chain)
{
    using namespace chain_legacy_detail;
    static const char* const bands[] = { "low", "mid", "high" };

    if (auto* entries = entriesOf (chain))
        for (auto& entry : *entries)
        {
            if (! entry.isObject() || typeOf (entry) != "ott" || has (entry, "upward_pct"))
                continue;

            set (entry, "upward_pct", 100.0);
            set (entry, "downward_pct", 100.0);
            const double depth = has (entry, "depth") ? juce::jlimit (0.0, 1.0, num (entry, "depth")) : 0.5;
            set (entry, "depth", depth);

            for (int b = 0; b < 3; ++b)
            {
                if (! entry.getProperty (bands[b], {}).isObject())
                    set (entry, bands[b], juce::var (new juce::DynamicObject()));

                const auto band = entry.getProperty (bands[b], {});

                if (! has (band, "threshold_pct"))
                    set (band, "threshold_pct", 100.0);

                if (has (band, "up") && has (band, "down") && num (band, "up") <= 0.0 && num (band, "down") <= 0.0)
                    set (band, "gain_db", juce::jlimit (-12.0, 12.0, num (band, "gain_db") - ottlaw::kMakeupDb[b] * depth));
            }

            if (! has (entry, "crossover_lo_hz") || num (entry, "crossover_lo_hz") == 150.0)
                set (entry, "crossover_lo_hz", 88.3);

            if (! has (entry, "crossover_hi_hz") || num (entry, "crossover_hi_hz") == 2000.0)
                set (entry, "crossover_hi_hz", 2500.0);
        }
}

void DeviceChainPlugin::convertLegacyDuck (juce::var& chain)
{
    using namespace chain_legacy_detail;

    if (auto* entries = entriesOf (chain))
        for (auto& entry : *entries)
        {
            if (! entry.isObject() || typeOf (entry) != "duck" || has (entry, "curve")
                || ! (has (entry, "threshold_db") || has (entry, "depth_db") || has (entry, "attack_ms") || has (entry, "release_ms")))
                continue;

            const double depth = num (entry, "depth_db", 6.0);
            remove (entry, { "threshold_db", "depth_db", "attack_ms", "release_ms" });
            set (entry, "trigger", 1);
            set (entry, "curve", 1);
            set (entry, "length", 1);
            const double mix = std::isfinite (depth) ? 1.0 - std::pow (10.0, -depth / 20.0) : 0.49881276637272776;
            set (entry, "mix", round4 (juce::jlimit (0.0, 1.0, mix)));
            set (entry, "band", false);
            set (entry, "band_hz", 320.0);
        }
}

std::vector<int> DeviceChainPlugin::convertLegacyDynamics (juce::var& chain)
{
    using namespace chain_legacy_detail;
    std::vector<int> converted;
    int dynamicEqs = 0;

    if (auto* entries = entriesOf (chain))
        for (auto& entry : *entries)
        {
            const auto type = typeOf (entry);
            const bool isDynEq = type == "dynamic_eq";
            const int ordinal = isDynEq ? dynamicEqs++ : -1;

            if (! entry.isObject() || ! (isDynEq || type == "deess") || ! has (entry, "ratio"))
                continue;

            const double ratio = num (entry, "ratio");
            remove (entry, { "ratio" });

            if (isDynEq)
            {
                if (const double q = num (entry, "q", std::nan ("")); has (entry, "q") && std::isfinite (q))
                {
                    const double widened = q * sqrt2;
                    set (entry, "q", widened < 0.3 ? 0.3 : round4 (std::min (widened, 12.0)));
                }

                converted.push_back (ordinal);
            }
            else
            {
                remove (entry, { "attack_ms", "release_ms" });

                if (has (entry, "range_db"))
                    set (entry, "range_db", juce::jlimit (-24.0, 0.0, num (entry, "range_db")));
            }

            if (! std::isfinite (ratio) || ratio <= 1.0)
                set (entry, "enabled", false);
        }

    return converted;
}

std::vector<int> DeviceChainPlugin::convertLegacyStereo (juce::var& chain)
{
    using namespace chain_legacy_detail;
    std::vector<int> utilityMap;
    auto* entries = entriesOf (chain);

    if (entries == nullptr)
        return utilityMap;

    juce::Array<juce::var> rebuilt;
    int utilities = 0;
    bool met = false;

    for (auto& entry : *entries)
    {
        const auto type = typeOf (entry);

        if (type != "imager" && type != "band_width")
        {
            if (type == "utility")
                utilityMap.push_back (utilities++);

            rebuilt.add (entry);
            continue;
        }

        met = true;
        auto* utility = new juce::DynamicObject();
        utility->setProperty ("type", "utility");

        for (auto* key : { "uid", "enabled" })
            if (has (entry, key))
                utility->setProperty (key, entry.getProperty (key, {}));

        if (type == "imager")
        {
            utility->setProperty ("width", juce::jlimit (0.0, 2.0, get (entry, "width_mid", 1.0)));

            if (get (entry, "width_low", 1.0) <= 0.5)
            {
                utility->setProperty ("bass_mono", true);
                utility->setProperty ("bass_mono_hz", juce::jlimit (50.0, 500.0, get (entry, "crossover_lo_hz", 150.0)));
            }
        }
        else
        {
            const double top = get (entry, "hi_hz", 20000.0);

            if (! (top <= 300.0 && get (entry, "width", 1.0) <= 0.5))
            {
                delete utility;
                continue;
            }

            utility->setProperty ("bass_mono", true);
            utility->setProperty ("bass_mono_hz", juce::jlimit (50.0, 500.0, top));
        }

        rebuilt.add (juce::var (utility));
        ++utilities;
    }

    if (met)
        set (chain, "entries", rebuilt);

    return utilityMap;
}

std::vector<int> DeviceChainPlugin::convertLegacyChorus (juce::var& chain)
{
    using namespace chain_legacy_detail;
    std::vector<int> converted;
    int choruses = 0;

    if (auto* entries = entriesOf (chain))
        for (auto& entry : *entries)
        {
            if (typeOf (entry) != "chorus")
                continue;

            const int ordinal = choruses++;

            if (! entry.isObject() || has (entry, "mode") || has (entry, "stereo") || has (entry, "output_db")
                || ! (has (entry, "rate_hz") || has (entry, "depth") || has (entry, "delay_ms") || has (entry, "voices")
                      || has (entry, "stereo_deg")))
                continue;

            const double rate = get (entry, "rate_hz", 0.8), voices = get (entry, "voices", 1.0);
            const double spread = get (entry, "stereo_deg", 90.0), mix = get (entry, "mix", 0.5);

            const double count = voices < 1.0 ? 1.0 : std::nearbyint (std::min (voices, 3.0));
            const int mode = count > 1.0 ? 2 : (std::min (rate, 10.0) > 0.6 && rate >= 0.01) ? 1 : 0;
            const double stereo = spread < 0.0 ? 0.0 : round4 (std::min (spread, 180.0) / 180.0);
            const double m = juce::jlimit (0.0, 1.0, mix);
            const double stored = round4 (m);

            const double before = 10.0 * std::log10 (std::max ((1.0 - m) * (1.0 - m) + m * m, 1.0e-12));
            const double p = stored <= 0.5 ? stored : 1.0 - stored;
            const double a = 1.0 + p - 2.0 * p * p, b = 2.0 * p * p + p;
            const double dry = stored <= 0.5 ? a : b, wet = stored <= 0.5 ? b : a;
            const double k = mode == 2 ? 2.0 : 1.0;
            const double after = 10.0 * std::log10 (dry * dry + k * (1.3455 * wet) * (1.3455 * wet));
            const double output = before - after;

            remove (entry, { "rate_hz", "depth", "delay_ms", "voices", "stereo_deg" });
            set (entry, "mode", mode);
            set (entry, "stereo", stereo);
            set (entry, "mix", stored);
            set (entry, "output_db", output < -24.0 ? -24.0 : round1 (std::min (output, 6.0)));
            converted.push_back (ordinal);
        }

    return converted;
}

void DeviceChainPlugin::convertLegacyRows (juce::var& rows, const char* targetKey, bool modulators, const juce::var& chain,
                                            bool legacyEqLaw, const std::vector<int>& dynamicEqs,
                                            const std::vector<int>& utilityMap, const std::vector<int>& choruses)
{
    using namespace chain_legacy_detail;
    auto* list = rows.getArray();

    if (list == nullptr)
        return;

    auto targetOf = [targetKey] (const juce::var& row) { return row.getProperty (targetKey, {}).toString(); };

    // The chorus spread moved from degrees to 0 … 1.
    if (! choruses.empty())
        for (auto& row : *list)
        {
            const auto parts = partsOf (targetOf (row));

            if (parts.type != "chorus" || parts.key != "stereo_deg" || ! contains (choruses, parts.n))
                continue;

            set (row, targetKey, parts.head + ".stereo");
            auto toUnit = [] (double x) { return juce::jlimit (0.0, 180.0, x) / 180.0; };

            if (modulators)
            {
                if (has (row, "center"))
                    set (row, "center", toUnit ((double) row.getProperty ("center", 0.0)));

                if (has (row, "depth"))
                    set (row, "depth", (double) row.getProperty ("depth", 0.0) / 180.0);
            }
            else
            {
                convertValues (row, false, [&] (double x) { return std::optional<double> (toUnit (x)); });
            }
        }

    // Utilities follow their new numbers after converted imagers.
    if (! utilityMap.empty())
        for (auto& row : *list)
        {
            const auto parts = partsOf (targetOf (row));

            if (parts.type != "utility" || parts.n < 0 || parts.n >= (int) utilityMap.size())
                continue;

            if (const int m = utilityMap[(size_t) parts.n]; m != parts.n)
                set (row, targetKey, (m == 0 ? juce::String ("utility") : "utility#" + juce::String (m)) + "." + parts.key);
        }

    juce::Array<juce::var> kept;

    for (auto& row : *list)
    {
        const auto target = targetOf (row);

        if (target.isNotEmpty() && ! DeviceChain::isLiveParamTarget (target))
            continue;

        const auto parts = partsOf (target);

        if (legacyEqLaw && parts.type == "eq" && (parts.key == "q" || parts.key == "gain_db"))
        {
            int seen = 0;
            juce::var eq;

            if (auto* entries = chain.getProperty ("entries", {}).getArray())
                for (auto& entry : *entries)
                    if (typeOf (entry) == "eq" && seen++ == parts.n)
                    {
                        eq = entry;
                        break;
                    }

            if (eqlaw::Shape shape = 0; eq.isObject() && knownShape (eq, shape))
            {
                const int slope = (int) num (eq, "slope_db_oct", 6.0);
                const bool isQ = parts.key == "q";
                convertValues (row, modulators, [&] (double x)
                {
                    const auto [q, gain] = eqRule (shape, slope, isQ ? x : 1.0, isQ ? 0.0 : x);
                    return std::optional<double> (isQ ? juce::jlimit (0.1, 40.0, q) : gain);
                });
            }
        }
        else if (parts.type == "dynamic_eq" && parts.key == "q" && contains (dynamicEqs, parts.n))
        {
            convertValues (row, modulators, [] (double x) { return std::optional<double> (juce::jlimit (0.3, 12.0, x * sqrt2)); });
        }

        kept.add (row);
    }

    rows = kept;
}

//==============================================================================
void DeviceChainPlugin::loadStoredLanesAndModifiers (const juce::var& convertedChain, bool legacyEqLaw,
                                                      const std::vector<int>& dynamicEqs,
                                                      const std::vector<int>& utilityMap, const std::vector<int>& choruses)
{
    for (const bool mods : { false, true })
    {
        const auto& prop = mods ? modProp() : autoProp();

        if (! state.hasProperty (prop))
            continue;

        auto rows = tracktion::engine::safeParseJson (state[prop].toString());
        const auto before = chainjson::oneLine (rows);
        convertLegacyRows (rows, mods ? "target" : "param", mods, convertedChain, legacyEqLaw, dynamicEqs, utilityMap, choruses);

        if (const auto after = chainjson::oneLine (rows); after != before)
        {
            const juce::ScopedValueSetter<bool> writing (writingOwnState, true);
            state.setProperty (prop, after, nullptr);
        }

        if (mods)
            setModifiersFromVar (rows);
        else
            setAutomationFromVar (rows);
    }
}

} // namespace tracktion::engine
