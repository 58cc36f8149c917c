/*
 * Compares the power that tracks send to the master with the power the master puts out, and turns
 * the comparison into a steady warning state. The reading adds up linear power from each
 * contributing track's device chain, then divides the master's own gain out of its meter. Anything
 * that would make a track's meter differ from what it really sends ends the reading early with a
 * reason. The latch is separate and keeps no state itself: its caller holds the flag and the hold
 * count between ticks.
 */
#include "daw/session/DawMixSum.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/VCAPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>

namespace te = tracktion::engine;

namespace daw_mix_sum_detail
{
    /** The track, or one of the (at most 64) tracks its output leads to, is frozen. */
    bool playsFrozen (te::AudioTrack& track)
    {
        te::AudioTrack* at = &track;

        // The hop limit guarantees an end even if outputs were to form a loop.
        for (int hops = 0; at != nullptr && hops <= 64; ++hops)
        {
            if (at->isFrozen (te::FreezeType::anyFreeze))
                return true;

            at = at->getOutput().getDestinationTrack();
        }

        return false;
    }

    /** The first enabled plug-in after the chain that changes the sound (not the fader, a
        send or a meter); null when none. */
    te::Plugin* pluginAfterChain (te::AudioTrack& track, te::DeviceChainPlugin& chain)
    {
        bool after = false;

        for (auto* plugin : track.pluginList)
        {
            if (plugin == &chain)
            {
                after = true;
                continue;
            }

            // Only what follows the chain matters, because the power is read at the chain; an
            // effect further on would change the sound between that reading and the master.
            if (! after || ! plugin->isEnabled() || dynamic_cast<te::VolumeAndPanPlugin*> (plugin) != nullptr
                 || dynamic_cast<te::AuxSendPlugin*> (plugin) != nullptr || dynamic_cast<te::LevelMeterPlugin*> (plugin) != nullptr)
                continue;

            return plugin;
        }

        return nullptr;
    }

    // Power, not amplitude, hence the division by 10: -3 dB gives about 0.5 and +10 dB gives 10.
    double powerOfDb (double db)     { return std::pow (10.0, db / 10.0); }
}

dawsession::MixSumReading dawsession::readMixSum (te::Edit& edit)
{
    using namespace daw_mix_sum_detail;
    MixSumReading reading;

    for (auto* track : te::getAudioTracks (edit))
    {
        // A track that feeds another track is skipped, since its sound is already part of the
        // destination's reading and would be counted twice.
        if (! track->isAudible() || track->getOutput().getDestinationTrack() != nullptr)
            continue;

        auto* chain = track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();

        if (chain == nullptr)
            continue;

        if (playsFrozen (*track))
        {
            // Returning here leaves the sum partly filled with ok still false, so the powers mean
            // something only when ok is set.
            reading.reason = "'" + track->getName() + "' is frozen: what it plays is not on its meter";
            return reading;
        }

        if (auto* after = pluginAfterChain (*track, *chain))
        {
            reading.reason = "'" + track->getName() + "' plays through " + after->getName() + " after its own devices";
            return reading;
        }

        double power = chain->getPostFaderPower();

        // The gain of a VCA on the direct parent folder is applied here by calculation: at -6 dB
        // the track's power is multiplied by about 0.25.
        if (auto* folder = track->getParentFolderTrack())
            if (auto* vca = folder->getVCAPlugin())
                power *= powerOfDb (vca->getVolumeDb());

        reading.tracksPower += power;
    }

    auto* master = edit.getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>();

    if (master == nullptr)
    {
        reading.reason = "the master has no meter";
        return reading;
    }

    // The master's own gain is taken out: the lane's value where it plays, else the stem gain.
    float gainDb = master->getStemGainDb();
    // Replaces the stem gain only when the lane reports a value at the transport's current
    // position.
    float played = 0.0f;

    if (master->playedLaneValue ("gain.gain_db", edit.getTransport().getPosition().inSeconds(), played))
        gainDb = played;

    // Undoes the master's gain in the power domain: a master at +6 dB reads about four times the
    // power, and dividing by 3.98 brings it back to the level of the sum.
    reading.masterPower = master->getPostFaderPower() / powerOfDb (gainDb);
    reading.ok = true;
    return reading;
}

// After a reading of -3.5 dB the hold is 18. If each later tick reads -1 dB, the flag stays set
// for 17 ticks while the hold falls to 1, and the 18th brings it to 0 and clears the flag.
bool dawsession::mixSumLossAfter (double db, bool loss, int& hold) noexcept
{
    if (db <= -3.0)
    {
        hold = 18;
        return true;
    }

    if (hold > 0)
        --hold;

    // Between -3 and -1.5 dB the flag stays as it was even with the hold at 0, so a level hovering
    // near one threshold does not make the warning flicker.
    return hold == 0 && db > -1.5 ? false : loss;
}
