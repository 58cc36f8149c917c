/*
 * Writes one pad's settings straight into the track's drum rack or, when it has none, into the
 * first sampler sound keyed to the note. The null last argument of each setter keeps the writes
 * out of the undo history.
 */
#include "DrumPadLiveSet.h"

#include "daw/session/DawRackDrumPads.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/plugins/SamplerPlugin.h"

void dawsession::drumPadLiveSet (tracktion::engine::AudioTrack& track, int note, double gainDb, double pan, double tune, int choke)
{
    namespace te = tracktion::engine;

    if (auto* rack = drumRackInstance (track))
    {
        if (auto type = rack->getRackType())
        {
            auto* settings = new juce::DynamicObject();
            settings->setProperty ("gain_db", gainDb);
            settings->setProperty ("pan", pan);
            settings->setProperty ("tune", tune);
            settings->setProperty ("choke", choke);
            drumRackSetPad (*type, note, juce::var (settings), nullptr);
        }
        // A drum rack ends the call even when its type is not found, so the sampler is never tried
        // after it.
        return;
    }

    if (auto* kit = dynamic_cast<te::SamplerPlugin*> (trackInstrument (track)))
        for (int i = 0; i < kit->getNumSounds(); ++i)
            if (kit->getKeyNote (i) == note)
            {
                kit->setSoundGains (i, (float) gainDb, (float) pan, nullptr);
                kit->setSoundFineTune (i, (float) tune, nullptr);
                kit->setSoundChokeGroup (i, choke, nullptr);
                return;
            }
}
