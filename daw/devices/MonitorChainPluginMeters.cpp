#include "MonitorChainPlugin.h"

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

    levels.clear();
    times.clear();
    return false;
}

const LiveMeters::Snapshot& MonitorChainPlugin::getMeterSnapshot()
{
    const auto now = juce::Time::getMillisecondCounter();

    if (meterSnapshotMs == 0 || now - meterSnapshotMs >= 4)
    {
        feed.meters.readSnapshotInto (meterSnapshot);
        meterSnapshotMs = juce::jmax ((juce::uint32) 1, now);
    }

    return meterSnapshot;
}

} // namespace tracktion::engine
