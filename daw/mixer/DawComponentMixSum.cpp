// The mix-sum watch of the session timer: while the transport plays, the master's power
// against the sum of its tracks', with a loss that latches.

#include "daw/window/DawComponent.h"

#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawMixSum.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

void DawComponent::tickMixSum()
{
    if (edit == nullptr)
        return;

    const bool validBefore = mixSumValid, lossBefore = mixSumCancel;
    const double dbBefore = mixSumDb;

    auto reset = [this] (const juce::String& why)
    {
        mixSumPower = mixMasterPower = mixSumDb = 0.0;
        mixSumValid = mixSumCancel = false;
        mixSumHold = 0;
        mixSumWhy = why;
    };

    if (! edit->getTransport().isPlaying())
    {
        reset ("nothing is playing");
    }
    else if (const auto reading = dawsession::readMixSum (*edit); ! reading.ok)
    {
        reset (reading.reason);
    }
    else
    {
        mixSumPower = reading.tracksPower;
        mixMasterPower = reading.masterPower;

        if (mixSumPower < 1.0e-6)
        {
            mixSumValid = false;
            mixSumHold = 0;
            mixSumWhy = "the tracks are quiet";
        }
        else
        {
            mixSumValid = true;
            mixSumWhy.clear();
            mixSumDb = 10.0 * std::log10 (std::max (mixMasterPower, 1.0e-12) / mixSumPower);

            mixSumCancel = dawsession::mixSumLossAfter (mixSumDb, mixSumCancel, mixSumHold);
        }
    }

    // The master strip shows the reading: its tick on the fader scale, its colour and its
    // tooltip line (the snapshot reads the same values from here). A rebuilt strip gets them
    // on the next tick; an unchanged reading repaints nothing.
    const bool changed = mixSumValid != validBefore || mixSumCancel != lossBefore || std::abs (mixSumDb - dbBefore) >= 0.1;

    for (auto* strip : strips)
    {
        if (strip == nullptr || strip->key != "master")
            continue;

        const bool stale = strip->mixSumShown != mixSumValid || strip->mixSumLow != mixSumCancel
                        || strip->mixSumReason != mixSumWhy;
        strip->mixSumShown = mixSumValid;
        strip->mixSumLow = mixSumCancel;
        strip->mixSumDb = (float) mixSumDb;
        strip->mixSumReason = mixSumWhy;

        if (changed || stale)
            strip->repaint();
    }
}
