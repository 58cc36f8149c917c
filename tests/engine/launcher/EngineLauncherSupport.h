#pragma once

#include "tests/engine/EngineTransportSupport.h"

#include "engine/graph/EditRenderGraph.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/midi/MidiList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"

using namespace transport_test;

namespace launcher_playback_test
{
    namespace lpt = tracktion::engine;

    /** Samples of one beat at 120 BPM and 48 kHz. */
    inline constexpr juce::int64 launcherBeat = 24000;

    struct LauncherPadNote
    {
        double start, length;
        int pitch = 60;
    };

    /** How track 2 hears track 0, which runs a plug-in with latency first: not at all, through
        a send into a return at the head of track 2's list, or as the key of a plug-in there. */
    enum class LatentFeed { none, returnFromLatentTrack, keyFromLatentTrack };

    inline const char* latentFeedName (LatentFeed f)
    {
        return f == LatentFeed::none ? "no feed" : f == LatentFeed::returnFromLatentTrack ? "a return" : "a key";
    }
}

using namespace launcher_playback_test;

/** Tracks with a MIDI recorder and a gate synth each, launcher pads made of MIDI clips, and
    the transport played through the fake device at 120 BPM in 4/4. */
class EngineLauncherPlayback : public EngineTransportTest
{
protected:
    void SetUp() override
    {
        EngineTransportTest::SetUp();
        edit->insertNewAudioTrack (lpt::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
        render_graph_test::makeUnity (track (1).getVolumePlugin());

        for (int t = 0; t < 2; ++t)
        {
            recorders[t] = dynamic_cast<render_graph_test::MidiRecorder*> (
                render_graph_test::addPlugin (track (t), render_graph_test::MidiRecorder::xmlTypeName, 0));
            render_graph_test::addPlugin (track (t), render_graph_test::GateSynth::xmlTypeName, 1);
            track (t).getClipSlotList().ensureNumberOfSlots (4);
        }
    }

    /** A MIDI clip of lengthBeats holding the notes; looping over [loopStart, loopStart + loopLength)
        when loopLength > 0. */
    lpt::MidiClip* makeMidiClip (lpt::AudioTrack& t, double startBeat, double lengthBeats,
                                 const std::vector<LauncherPadNote>& notes, double loopStart = 0, double loopLength = 0)
    {
        auto& tempo = edit->tempoSequence;
        auto range = tempo.toTime (lpt::BeatRange (lpt::BeatPosition::fromBeats (startBeat), lpt::BeatDuration::fromBeats (lengthBeats)));
        auto clip = t.insertMIDIClip ("pad", range);
        for (auto& n : notes)
            clip->getSequence().addNote (n.pitch, lpt::BeatPosition::fromBeats (n.start), lpt::BeatDuration::fromBeats (n.length),
                                         100, 0, nullptr);
        if (loopLength > 0)
            clip->setLoopRangeBeats (lpt::BeatRange (lpt::BeatPosition::fromBeats (loopStart), lpt::BeatDuration::fromBeats (loopLength)));
        return clip.get();
    }

    /** Puts a clip made as above into a slot; answers its launch handle. */
    std::shared_ptr<lpt::LaunchHandle> makePad (int t, int slot, double lengthBeats, const std::vector<LauncherPadNote>& notes,
                                                double loopStart = 0, double loopLength = 0)
    {
        auto* clip = makeMidiClip (track (t), 0, lengthBeats, notes, loopStart, loopLength);
        auto* s = track (t).getClipSlotList().getClipSlots()[slot];
        EXPECT_TRUE (s->setClip (clip));
        return s->getClip()->getLaunchHandle();
    }

    /** The monotonic beat at which playback reaches an edit beat (no loop since the start). */
    lpt::MonotonicBeat monotonicAt (double editBeat)
    {
        auto sync = context().getSyncPoint();
        EXPECT_TRUE (sync.has_value());
        return { lpt::BeatPosition::fromBeats (sync->monotonicBeat.v.inBeats() + editBeat - sync->beat.inBeats()) };
    }

    /** The MIDI recorder of track t (track 2's once added). */
    render_graph_test::MidiRecorder& recorderOf (int t) const    { return t < 2 ? *recorders[(size_t) t] : *fedRecorder; }

    std::vector<juce::int64> samplesOf (int t, bool noteOns) const
    {
        std::vector<juce::int64> result;
        for (auto& r : recorderOf (t).received)
            if (noteOns ? r.message.isNoteOn() : r.message.isNoteOff())
                result.push_back (r.sample);
        return result;
    }

    /** The note-ons a track's recorder saw: sample and pitch. */
    std::vector<std::pair<juce::int64, int>> noteOnsOf (int t) const
    {
        std::vector<std::pair<juce::int64, int>> result;
        for (auto& r : recorderOf (t).received)
            if (r.message.isNoteOn())
                result.push_back ({ r.sample, r.message.getNoteNumber() });
        return result;
    }

    /** Adds track 2, with a MIDI recorder and a gate synth of its own and 4 slots. */
    lpt::AudioTrack& addFedTrack()
    {
        auto t = edit->insertNewAudioTrack (lpt::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
        render_graph_test::makeUnity (t->getVolumePlugin());
        fedRecorder = dynamic_cast<render_graph_test::MidiRecorder*> (
            render_graph_test::addPlugin (*t, render_graph_test::MidiRecorder::xmlTypeName, 0));
        render_graph_test::addPlugin (*t, render_graph_test::GateSynth::xmlTypeName, 1);
        t->getClipSlotList().ensureNumberOfSlots (4);
        return *t;
    }

    /** Feeds track 2 from track 0 as the case says; answers the plug-ins it added. */
    std::vector<lpt::Plugin::Ptr> feedTrack2 (LatentFeed feed)
    {
        std::vector<lpt::Plugin::Ptr> added;
        if (feed == LatentFeed::none)
            return added;

        auto insert = [&] (lpt::AudioTrack& t, const char* type, int index)
        {
            added.push_back (t.pluginList.insertPlugin (juce::ValueTree (lpt::IDs::PLUGIN).setProperty (lpt::IDs::type, type, nullptr), index));
            EXPECT_NE (added.back(), nullptr);
            return added.back().get();
        };

        insert (track (0), render_graph_test::LatencyPlugin::xmlTypeName, 0);
        if (feed == LatentFeed::returnFromLatentTrack)
        {
            dynamic_cast<lpt::AuxSendPlugin&> (*insert (track (0), "auxsend", -1)).setBusNumber (2);
            dynamic_cast<lpt::AuxReturnPlugin&> (*insert (track (2), "auxreturn", 0)).setBusNumber (2);
        }
        else
        {
            insert (track (2), render_graph_test::SidechainRecorder::xmlTypeName, 0)->setSidechainSourceID (track (0).itemID);
        }
        return added;
    }

    lpt::Clip* padClip (int t, int slot)   { return track (t).getClipSlotList().getClipSlots()[slot]->getClip(); }

    void clearRecorders()
    {
        for (auto* r : recorders)
            r->received.clear();
        if (fedRecorder != nullptr)
            fedRecorder->received.clear();
    }

    void startPlaying()
    {
        context().rebuildGraph();
        transport().setPosition (lpt::TimePosition());
        transport().play (false);
    }

    std::array<render_graph_test::MidiRecorder*, 2> recorders {};
    render_graph_test::MidiRecorder* fedRecorder = nullptr;   // track 2's, once added
};

