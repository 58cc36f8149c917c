/*
 * Turns one reading of the edit's track and master powers into a decibel ratio and a latched loss,
 * and tells the caller whether the display is out of date.
 */
#include "daw/core/MixSum.h"

#include "daw/session/DawMixSum.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <cmath>

namespace dawcore
{
bool MixSum::tick (tracktion::engine::Edit& edit)
{
    const bool validBefore = valid, lossBefore = loss;
    const double dbBefore = db;

    const auto reset = [this] (const juce::String& reason)
    {
        tracksPower = masterPower = db = 0.0;
        valid = loss = false;
        hold = 0;
        why = reason;
    };

    if (! edit.getTransport().isPlaying())
    {
        reset ("nothing is playing");
    }
    else if (const auto reading = dawsession::readMixSum (edit); ! reading.ok)
    {
        reset (reading.reason);
    }
    else
    {
        tracksPower = reading.tracksPower;
        masterPower = reading.masterPower;

        if (tracksPower < 1.0e-6)
        {
            // Unlike reset, this keeps loss and db, so a latched loss outlasts a quiet passage.
            valid = false;
            hold = 0;
            why = "the tracks are quiet";
        }
        else
        {
            valid = true;
            why.clear();
            // Powers take a factor of 10: master 0.25 against tracks 1.0 gives about -6 dB. The
            // floor keeps a silent master from a logarithm of zero.
            db = 10.0 * std::log10 (std::max (masterPower, 1.0e-12) / tracksPower);
            loss = dawsession::mixSumLossAfter (db, loss, hold);
        }
    }

    return valid != validBefore || loss != lossBefore || std::abs (db - dbBefore) >= 0.1;
}
}
