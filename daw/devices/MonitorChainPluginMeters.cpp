/*
 * Starts and stops a meter feed on the chain's monitor and reads its results back, either as band
 * history or as a snapshot. The snapshot is cached in the plug-in and refreshed once it is at
 * least 4 ms old by a clock that every instance shares and that can be swapped while running.
 */
#include "MonitorChainPlugin.h"

#include <atomic>

namespace tracktion::engine
{

void MonitorChainPlugin::startMeterFeed (double sampleRate, int blockSize)
{
    feed.monitor = &monitor;
    feed.start (sampleRate, 2, blockSize);
}

void MonitorChainPlugin::stopMeterFeed()
{
    feed.stop();
}

bool MonitorChainPlugin::readBandHistory (int tap, std::vector<float>& levels, std::vector<float>& times) const
{
    if (tap < 0)
        return feed.meters.readBandHistory (levels, times);

    if (auto* meters = feed.getTapMeters (tap))
        return meters->readBandHistory (levels, times);

    // Emptied so a caller reusing its vectors does not see rows from an earlier read.
    levels.clear();
    times.clear();
    return false;
}

namespace
{
    juce::uint32 systemMeterClockMs()
    {
        return juce::Time::getMillisecondCounter();
    }

    std::atomic<MonitorChainPlugin::MeterClock> meterClock { &systemMeterClockMs };
}

void MonitorChainPlugin::setMeterClock (MeterClock clock) noexcept
{
    // Null puts the system clock back, so getMeterSnapshot can call the stored pointer unchecked.
    meterClock.store (clock != nullptr ? clock : &systemMeterClockMs, std::memory_order_release);
}

const LiveMeters::Snapshot& MonitorChainPlugin::getMeterSnapshot()
{
    const auto now = meterClock.load (std::memory_order_acquire)();

    // Zero means nothing was read yet. The unsigned difference survives counter wrap: from
    // 0xFFFFFFFE to 2 is 4, so it refreshes.
    if (meterSnapshotMs == 0 || now - meterSnapshotMs >= 4)
    {
        feed.meters.readSnapshotInto (meterSnapshot);
        // Kept at 1 or more, because 0 is the mark for never read.
        meterSnapshotMs = juce::jmax ((juce::uint32) 1, now);
    }

    return meterSnapshot;
}

} // namespace tracktion::engine
