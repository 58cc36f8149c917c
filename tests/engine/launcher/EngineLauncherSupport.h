#pragma once

#include "tests/engine/EngineTransportSupport.h"

#include "engine/graph/EditRenderGraph.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/midi/MidiList.h"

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

    std::vector<juce::int64> samplesOf (int t, bool noteOns) const
    {
        std::vector<juce::int64> result;
        for (auto& r : recorders[t]->received)
            if (noteOns ? r.message.isNoteOn() : r.message.isNoteOff())
                result.push_back (r.sample);
        return result;
    }

    /** The note-ons a track's recorder saw: sample and pitch. */
    std::vector<std::pair<juce::int64, int>> noteOnsOf (int t) const
    {
        std::vector<std::pair<juce::int64, int>> result;
        for (auto& r : recorders[t]->received)
            if (r.message.isNoteOn())
                result.push_back ({ r.sample, r.message.getNoteNumber() });
        return result;
    }

    lpt::Clip* padClip (int t, int slot)   { return track (t).getClipSlotList().getClipSlots()[slot]->getClip(); }

    void clearRecorders()
    {
        for (auto* r : recorders)
            r->received.clear();
    }

    void startPlaying()
    {
        context().rebuildGraph();
        transport().setPosition (lpt::TimePosition());
        transport().play (false);
    }

    std::array<render_graph_test::MidiRecorder*, 2> recorders {};
};

