/*
 * Builds the snapshot's records for the master and return channels, the tempo map and the
 * transport. Channels depend on the live-chain map: each is looked up by name, and one without a
 * live chain plug-in is left out. channelVar makes the part that master and returns share, and
 * returnVar adds what only a track can tell. The tempo and transport records read the edit
 * directly and are produced whether or not any chain is live.
 */
#include "daw/snapshot/SnapshotChannels.h"

#include "daw/devices/ClickPlugin.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/SnapshotAutomation.h"
#include "daw/snapshot/SnapshotDevicesChain.h"

#include "engine/io/CheckedNumbers.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/PropertyStorage.h"
#include "engine/model/tempo/TempoSetting.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace editsnapshot
{
    namespace te = tracktion::engine;

    // Starts from the chain's level rows and adds each device's settings to its row, then lets the
    // automation and chain helpers write into the same record.
    juce::var channelVar (const juce::String& name, const juce::String& kind, te::DeviceChainPlugin& chain)
    {
        // No var holds this object until the return statement. Code in between must pass it by
        // reference: wrapping it in a temporary var would delete it when that var goes.
        auto* record = new juce::DynamicObject();
        record->setProperty ("name", name);
        record->setProperty ("kind", kind);
        record->setProperty ("gain_db", (double) chain.getStemGainDb());
        record->setProperty ("device_count", chain.getChainEntryCount());
        // Each device with its settings beside its meters, as a track's devices are given.
        auto devices = chain.getDeviceLevelsVar();
        const auto described = chain.getChainVar();

        // The rows are edited in place, so "devices" below carries the additions. A row finds its
        // settings by type and "occ" together, since one chain can hold several devices of a type;
        // a missing "occ" reads as 0. Rows without a matching entry stay without "params". The
        // clone keeps the record from sharing objects with the chain description.
        if (auto* rows = devices.getArray())
            for (auto& row : *rows)
                if (auto* object = row.getDynamicObject())
                    if (const auto entry = chainEntryFor (described, row["type"].toString(),
                                                          te::checked::toInt (row.getProperty ("occ", 0)));
                        entry.isObject())
                        object->setProperty ("params", entry.clone());

        record->setProperty ("devices", devices);

        // Written from 2 upwards, so a missing key means 0 or 1 runs.
        if (const int runs = chain.eqRunCount(); runs >= 2)
            record->setProperty ("eq_bank_runs", runs);

        channelAutomationInto (*record, chain);
        chainTruthInto (*record, chain);
        return juce::var (record);
    }

    namespace snapshot_channels_detail
    {
        // Needs the track as well as its chain, because mute, solo, pan and delay are read from
        // the track.
        static juce::var returnVar (te::AudioTrack& track, te::DeviceChainPlugin& chain)
        {
            auto record = channelVar (track.getName(), "return", chain);
            // Not checked for null, because channelVar returns an object on every path. The
            // pointer stays valid while record holds it.
            auto* object = record.getDynamicObject();
            object->setProperty ("muted", track.isMuted (false));
            object->setProperty ("solo", track.isSolo (false));

            panInto (*object, track);
            trackDelayInto (*object, track);

            // The brain keeps each return's side of the fader: it learns it from here.
            if (const auto pre = dawsession::sendsIntoReturnPreFader (track); ! pre.isVoid())
                object->setProperty ("pre_fader", pre);

            return record;
        }
    }

    void masterAndReturnsInto (juce::DynamicObject& root, te::Edit& edit, const LiveChainMap* liveChains)
    {
        // The master is found under the fixed key "master", whereas returns are found under their
        // track names. The map's keys must therefore match the tracks' current names.
        if (auto* master = liveChainFor (liveChains, "master"))
            root.setProperty ("master", channelVar ("master", "master", *master));

        juce::Array<juce::var> returns;

        for (auto* track : te::getAudioTracks (edit))
            if (dawsession::isReturnTrack (track))
                if (auto* chain = liveChainFor (liveChains, track->getName()))
                    returns.add (snapshot_channels_detail::returnVar (*track, *chain));

        // A missing "returns" can mean that there are no return tracks or that none has a live
        // chain.
        if (! returns.isEmpty())
            root.setProperty ("returns", returns);
    }

    // The top-level values are those at time 0, not at the playhead; later changes appear in the
    // lists. With 120 bpm held for 16 beats of 4/4 and then 90, "bpm" is 120 and the second entry
    // of "tempos" has beat 16, at_s 8 and bpm 90.
    juce::var tempoVar (te::Edit& edit)
    {
        auto& sequence = edit.tempoSequence;
        auto& timeSig = sequence.getTimeSigAt (te::TimePosition());

        auto* tempo = new juce::DynamicObject();
        tempo->setProperty ("bpm", sequence.getTempoAt (te::TimePosition()).getBpm());
        tempo->setProperty ("numerator", timeSig.getNumerator());
        tempo->setProperty ("denominator", timeSig.getDenominator());

        juce::Array<juce::var> tempos, timeSigs;

        for (int i = 0; i < sequence.getNumTempos(); ++i)
        {
            if (auto* setting = sequence.getTempo (i))
            {
                auto* entry = new juce::DynamicObject();
                entry->setProperty ("beat", setting->getStartBeat().inBeats());
                entry->setProperty ("at_s", setting->getStartTime().inSeconds());
                entry->setProperty ("bpm", setting->getBpm());
                entry->setProperty ("curve", (double) setting->getCurve());
                tempos.add (juce::var (entry));
            }
        }

        for (int i = 0; i < sequence.getNumTimeSigs(); ++i)
        {
            if (auto* setting = sequence.getTimeSig (i))
            {
                auto* entry = new juce::DynamicObject();
                entry->setProperty ("beat", setting->getStartBeat().inBeats());
                entry->setProperty ("at_s", setting->getStartTime().inSeconds());
                entry->setProperty ("numerator", setting->getNumerator());
                entry->setProperty ("denominator", setting->getDenominator());
                timeSigs.add (juce::var (entry));
            }
        }

        // Both lists are written even when empty, so a reader can rely on the keys.
        tempo->setProperty ("tempos", tempos);
        tempo->setProperty ("time_sigs", timeSigs);
        return juce::var (tempo);
    }

    namespace snapshot_channels_detail
    {
        // A mode other than one or two bars gives 0, so 0 alone need not mean that there is no
        // count-in; transportVar writes "count_in_beats" beside it.
        static int countInBars (te::Edit::CountIn mode)
        {
            switch (mode)
            {
                case te::Edit::CountIn::twoBar:  return 2;
                case te::Edit::CountIn::oneBar:  return 1;
                default:                         return 0;
            }
        }

        // Any mode other than read counts as writing, and one such track is enough.
        static bool anyTrackWritesAutomation (te::Edit& edit)
        {
            for (auto* track : te::getAudioTracks (edit))
                if (track->getAutomationMode() != te::AutomationMode::read)
                    return true;

            return false;
        }
    }

    juce::var transportVar (te::Edit& edit, bool launcherPlayback)
    {
        auto& transport = edit.getTransport();
        auto* out = new juce::DynamicObject();
        out->setProperty ("position_s", transport.getPosition().inSeconds());
        out->setProperty ("playing", transport.isPlaying());
        out->setProperty ("recording", transport.isRecording());
        out->setProperty ("metronome", edit.clickTrackEnabled.get());
        out->setProperty ("count_in_beats", edit.getNumCountInBeats());
        out->setProperty ("count_in_bars", snapshot_channels_detail::countInBars (edit.getCountInMode()));

        // The click's rhythm and sound come from the first click plug-in in the master list.
        // Without one, both keys are missing.
        for (auto* plugin : edit.getMasterPluginList())
        {
            if (auto* click = dynamic_cast<te::ClickPlugin*> (plugin))
            {
                out->setProperty ("metronome_rhythm", click->getRhythm());
                out->setProperty ("metronome_sound", click->getSound());
                break;
            }
        }

        out->setProperty ("metronome_record_only", edit.clickTrackRecordingOnly.get());
        out->setProperty ("loop_on", transport.looping.get());

        // Like "session_mode" below, this key appears only when true, so a reader must take its
        // absence as false.
        if ((bool) edit.getTransportState().getProperty ("pelvaronDeckLoopHeld", false))
            out->setProperty ("loop_held_for_deck", true);

        // The range is written even while looping is off; "loop_on" tells whether it applies.
        auto loop = transport.getLoopRange();
        out->setProperty ("loop_start_s", loop.getStart().inSeconds());
        out->setProperty ("loop_end_s", loop.getEnd().inSeconds());
        out->setProperty ("punch", edit.isPunchEnabled());
        // Comes from the engine's property storage, not the edit, so edits of one engine report
        // the same value. It is 30 when nothing is stored.
        out->setProperty ("retrospective_s", (int) edit.engine.getPropertyStorage()
                                                        .getProperty (te::SettingID::retrospectiveRecord, 30));
        out->setProperty ("automation_write", snapshot_channels_detail::anyTrackWritesAutomation (edit));

        if (launcherPlayback)
            out->setProperty ("session_mode", true);

        return juce::var (out);
    }
}
