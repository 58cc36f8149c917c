// The mix-sum watch of the session timer: while the transport plays, the master's power
// against the sum of its tracks', with a loss that latches.

#include "daw/window/DawComponent.h"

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

    if (mixSumValid == validBefore && mixSumCancel == lossBefore && std::abs (mixSumDb - dbBefore) < 0.1)
        return;

    // The master strip's mix-sum readout comes with the mixer's strips; the snapshot reads
    // the values from here.
}
