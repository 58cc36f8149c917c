/*
 * Starts and stops the meter feed and serves its readings: band history, spectrogram, peaks, gain
 * reduction and a cached snapshot. Reads report themselves through monitor.noteMeterRead(),
 * directly or by way of metersOfTap. The snapshot is copied again only after a new publish, with
 * its time taken from a replaceable clock.
 */
#include "DeviceChainPlugin.h"

#include <atomic>

namespace tracktion::engine
{

void DeviceChainPlugin::startMeterFeed (double sampleRate, int blockSize)
{
    // Set before start, so the feed has its source from the beginning.
    feed.monitor = &monitor;
    feed.start (sampleRate, 2, blockSize);
}

void DeviceChainPlugin::stopMeterFeed()
{
    feed.stop();
}

// A negative tap means the feed's main meters. Other numbers go to getTapMeters, and callers check
// the result for null.
const LiveMeters* DeviceChainPlugin::metersOfTap (int tap) const noexcept
{
    monitor.noteMeterRead();
    return tap < 0 ? &feed.meters : feed.getTapMeters (tap);
}

std::int64_t DeviceChainPlugin::readBandHistory (int tap, std::vector<float>& bands, std::vector<float>& loudness) const
{
    if (auto* meters = metersOfTap (tap))
        return meters->readBandHistory (bands, loudness);

    bands.clear();
    loudness.clear();
    return 0;
}

// Taps are numbered one higher here than in the other overload: 0 is the main meters, and 1 to
// kTaps are taps 0 to kTaps - 1.
std::vector<ChainBandRow> DeviceChainPlugin::readBandHistory (int tap, int maxRows) const
{
    std::vector<ChainBandRow> out;

    if (! juce::isPositiveAndBelow (tap, ChainMeterFeed::kTaps + 1) || maxRows <= 0)
        return out;

    std::vector<float> bands, loudness;
    const auto rows = (int) readBandHistory (tap - 1, bands, loudness);
    // Keeps the last maxRows rows: with 100 rows and a limit of 30, copying starts at row 70.
    const int first = juce::jmax (0, rows - maxRows);

    for (int r = first; r < rows; ++r)
    {
        ChainBandRow row;
        // Each row is eight consecutive bands, so row 2 is read from elements 16 to 23.
        std::copy (bands.begin() + r * 8, bands.begin() + r * 8 + 8, row.bands.begin());
        row.lufs = loudness[(size_t) r];
        out.push_back (row);
    }

    return out;
}

std::int64_t DeviceChainPlugin::readSpectrogram (int tap, std::int64_t since, std::vector<std::uint8_t>& bytes, bool reassigned,
                                                  std::vector<double>* times) const
{
    if (auto* meters = metersOfTap (tap))
        return meters->readSpectrogram (since, bytes, reassigned, times);

    bytes.clear();

    if (times != nullptr)
        times->clear();

    // Handing back the caller's own position means it does not advance when there are no meters.
    return since;
}

float DeviceChainPlugin::getInputPeakDb() const noexcept
{
    monitor.noteMeterRead();
    return juce::jmax (monitor.slotPeakDb[0][0].load (std::memory_order_relaxed),
                       monitor.slotPeakDb[0][1].load (std::memory_order_relaxed));
}

float DeviceChainPlugin::getGainReductionDb() const noexcept
{
    monitor.noteMeterRead();
    return juce::jmin (0.0f, monitor.chainGrDb[0].load (std::memory_order_relaxed));
}

namespace
{
    juce::uint32 systemMeterClockMs()
    {
        return juce::Time::getMillisecondCounter();
    }

    std::atomic<DeviceChainPlugin::MeterClock> meterClock { &systemMeterClockMs };
}

void DeviceChainPlugin::setMeterClock (MeterClock clock) noexcept
{
    // Null brings back the system clock, so the stored pointer can always be called.
    meterClock.store (clock != nullptr ? clock : &systemMeterClockMs, std::memory_order_release);
}

const LiveMeters::Snapshot& DeviceChainPlugin::getMeterSnapshot()
{
    return getMeterSnapshot (meterClock.load (std::memory_order_acquire)());
}

const LiveMeters::Snapshot& DeviceChainPlugin::getMeterSnapshot (juce::uint32 now)
{
    monitor.noteMeterRead();

    // The copy is made again as soon as the meters published since it, and never while they
    // stand (at rest, or between two of the drain's updates); the stamp moves with each copy
    // and otherwise at most every 4 ms.
    const auto count = feed.meters.getPublishCount();
    const bool published = meterSnapshotMs == 0 || count != meterSnapshotCount;

    // Unsigned subtraction survives the counter's wrap: a stamp of 4294967295 and a time of 2 are
    // 3 ms apart.
    if (published || now - meterSnapshotMs >= 4)
    {
        if (published)
        {
            // The count was taken before this copy, so a publish that lands during it differs from
            // the stored count and brings a fresh copy next time.
            feed.meters.readSnapshotInto (meterSnapshot);
            meterSnapshotCount = count;
        }

        // A stamp of 0 means that no copy exists yet, so a clock reading of 0 is stored as 1.
        meterSnapshotMs = juce::jmax ((juce::uint32) 1, now);
    }

    return meterSnapshot;
}

} // namespace tracktion::engine
