/*
 * Sets the stem width in the chain, tells what is driving a chain target, and keeps a bounded
 * history of band levels per tap. A width or fader change made by hand marks its target as
 * overridden, and drivenBy then stops reporting the lane for it. The history is shared between
 * feedBandHistory, which appends rows, and readBandHistory, which copies them out, both under the
 * history's own lock. A free function fits a spectral tilt to eight band levels.
 */
#include "daw/devices/MonitorChainPlugin.h"

#include <cmath>

namespace tracktion::engine
{

namespace chain_channel_detail
{
    constexpr const char* widthTarget = "width.width";
    constexpr const char* faderTarget = "gain.gain_db";
    constexpr float maxWidth = 2.0f;
}

// Fits a least-squares line through the band levels, with log2 of the frequency as x, so the slope
// comes out in dB per octave. Two bands at x 6 and 7 with -20 and -23 dB give (2 * -281 - 13 *
// -43) / (2 * 85 - 169) = -3.
double bandTiltDbPerOct (const std::array<float, 8>& bandsDb)
{
    double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    int n = 0;

    for (size_t i = 0; i < bandsDb.size(); ++i)
    {
        // Bands at or below -99.5 dB count as silent; left in, they would pull the slope towards
        // the empty bands.
        if (bandsDb[i] <= -99.5f)
            continue;

        const double x = std::log2 (std::sqrt (chainBandEdgesHz[i] * chainBandEdgesHz[i + 1]));
        sumX += x;
        sumY += bandsDb[i];
        sumXX += x * x;
        sumXY += x * bandsDb[i];
        ++n;
    }

    const double denominator = n * sumXX - sumX * sumX;
    // A slope needs two bands at different frequencies; with fewer, or a vanishing denominator,
    // the tilt is 0.
    return n < 2 || std::abs (denominator) < 1.0e-12 ? 0.0 : (n * sumXY - sumX * sumY) / denominator;
}

//==============================================================================
MonitorChainPlugin::StemWidthChange MonitorChainPlugin::setStemWidth (float width)
{
    width = juce::jlimit (0.0f, chain_channel_detail::maxWidth, width);
    StemWidthChange change;

    // The edit is made on a clone, so chainVar stays as it was until setChain stores the finished
    // description.
    auto chain = chainVar.isObject() ? chainVar.clone() : juce::var (new juce::DynamicObject());

    if (! chain.getProperty ("entries", {}).isArray())
        chain.getDynamicObject()->setProperty ("entries", juce::Array<juce::var>());

    // The var returned here is a temporary, but it shares its array with the chain object, so the
    // pointer stays valid and an added entry lands in the chain.
    auto* entries = chain.getProperty ("entries", {}).getArray();
    juce::DynamicObject* entry = nullptr;

    for (auto& candidate : *entries)
        if (candidate.getProperty ("type", {}).toString() == "width")
        {
            entry = candidate.getDynamicObject();
            break;
        }

    if (entry == nullptr)
    {
        auto* made = new juce::DynamicObject();
        made->setProperty ("type", "width");
        entries->add (juce::var (made));
        entry = made;
    }
    else if (entry->hasProperty ("enabled") && ! (bool) entry->getProperty ("enabled"))
    {
        // Reported only for an entry that was explicitly disabled; a new entry, or one without
        // "enabled", does not count as switched on.
        change.switchedOn = true;
    }

    entry->setProperty ("width", width);
    entry->setProperty ("enabled", true);
    setChain (chain);

    if (laneHasPoints (chain_channel_detail::widthTarget))
    {
        change.overrodeLane = true;
        setTargetOverridden (chain_channel_detail::widthTarget, true);
    }

    return change;
}

bool MonitorChainPlugin::laneHasPoints (const juce::String& target) const
{
    for (auto& lane : getLanes())
        if (lane.target == target && ! lane.points.empty())
            return true;

    // The second source describes its lanes with "param" and "num_points" instead of "target" and
    // a list of points, so both have to be asked.
    if (auto* stored = getAutomationLanesVar().getArray())
        for (auto& lane : *stored)
            if (lane.getProperty ("param", {}).toString() == target && (int) lane.getProperty ("num_points", 0) > 0)
                return true;

    return false;
}

void MonitorChainPlugin::faderMovedByHand()
{
    setTargetOverridden (chain_channel_detail::faderTarget, true);
}

// An enabled modulator is reported ahead of a lane, and overriding the target silences only the
// lane answer. A modulator without "enabled" counts as enabled.
juce::String MonitorChainPlugin::drivenBy (const juce::String& target) const
{
    if (auto* modifiers = getModifiersVar().getArray())
        for (auto& modifier : *modifiers)
            if ((bool) modifier.getProperty ("enabled", true) && modifier.getProperty ("target", {}).toString() == target)
                return "modulator";

    if (laneHasPoints (target) && ! overriddenTargets().contains (target))
        return "lane";

    return {};
}

std::vector<ChainBandRow> MonitorChainPlugin::readBandHistory (int tap, int maxRows) const
{
    std::vector<ChainBandRow> out;

    if (! juce::isPositiveAndBelow (tap, ChainBandHistory::taps) || maxRows <= 0)
        return out;

    const juce::ScopedLock hold (bandHistory->lock);
    const auto& rows = bandHistory->rows[(size_t) tap];
    // Starts at the newest maxRows rows, oldest of them first: 10 rows with maxRows 4 start at
    // index 6. The size test keeps the unsigned subtraction from wrapping.
    const auto first = rows.size() > (size_t) maxRows ? rows.size() - (size_t) maxRows : 0;
    out.assign (rows.begin() + (std::ptrdiff_t) first, rows.end());
    return out;
}

void MonitorChainPlugin::feedBandHistory (int tap, const ChainBandRow& row)
{
    if (! juce::isPositiveAndBelow (tap, ChainBandHistory::taps))
        return;

    const juce::ScopedLock hold (bandHistory->lock);
    auto& rows = bandHistory->rows[(size_t) tap];
    rows.push_back (row);

    // New rows join at the back, so dropping from the front discards the oldest.
    while (rows.size() > (size_t) ChainBandHistory::rowsKept)
        rows.pop_front();
}

//==============================================================================
} // namespace tracktion::engine
