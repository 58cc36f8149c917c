#include "EngineTransportSupport.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"

using namespace transport_test;

class EngineTransportLive : public EngineTransportTest {};

TEST_F (EngineTransportLive, AGuideNoteSoundsAndIsReleased)
{
    // The gate synth sounds velocity / 127 while a note is held; the faders are at unity.
    render_graph_test::addPlugin (track(), render_graph_test::GateSynth::xmlTypeName, 0);
    context();
    run (512);

    // Stopped: guide notes still reach the instrument.
    track().playGuideNote (60, 1, 127, false, true, false);
    auto on = run (512);
    EXPECT_FLOAT_EQ (on.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (on.getSample (0, 511), 1.0f);

    track().turnOffGuideNotes();
    auto off = run (512);
    EXPECT_EQ (off.getMagnitude (0, 0, 512), 0.0f);

    // With auto-release the note stops by itself.
    track().playGuideNote (64, 1, 127, false, true, true);
    EXPECT_FLOAT_EQ (run (512).getSample (0, 100), 1.0f);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return track().getNumGuideNotesSounding() == 0; }, 3000));
    EXPECT_EQ (run (512).getMagnitude (0, 0, 512), 0.0f);
}

TEST_F (EngineTransportLive, AnInjectedNoteReachesTheInstrumentInTheNextBlock)
{
    auto* recorder = dynamic_cast<render_graph_test::MidiRecorder*> (
        render_graph_test::addPlugin (track(), render_graph_test::MidiRecorder::xmlTypeName, 0));
    ASSERT_NE (recorder, nullptr);

    transport().setPosition (te::TimePosition::fromSeconds (1.0));
    transport().play (false);
    run (1024);
    EXPECT_TRUE (recorder->received.empty());

    track().injectLiveMidiMessage (juce::MidiMessage::noteOn (3, 67, (juce::uint8) 90));
    run (512);

    // It arrives at the start of the very next block: timeline sample 48000 + 1024.
    ASSERT_EQ (recorder->received.size(), 1u);
    EXPECT_TRUE (recorder->received[0].message.isNoteOn());
    EXPECT_EQ (recorder->received[0].message.getNoteNumber(), 67);
    EXPECT_EQ (recorder->received[0].message.getChannel(), 3);
    EXPECT_EQ (recorder->received[0].sample, 48000 + 1024);
}

TEST_F (EngineTransportLive, StoppingLetsGoOfTheInstrumentsNotes)
{
    auto* recorder = dynamic_cast<render_graph_test::MidiRecorder*> (
        render_graph_test::addPlugin (track(), render_graph_test::MidiRecorder::xmlTypeName, 0));
    ASSERT_NE (recorder, nullptr);
    transport().play (false);
    run (512);

    transport().stop (false, true);
    run (512);

    // An all-notes-off on each of the 16 channels, in the block after the stop.
    ASSERT_EQ (recorder->received.size(), 16u);
    for (int ch = 1; ch <= 16; ++ch)
    {
        auto& m = recorder->received[(size_t) ch - 1].message;
        EXPECT_TRUE (m.isAllNotesOff());
        EXPECT_EQ (m.getChannel(), ch);
    }
}

TEST_F (EngineTransportLive, TheAudioCallbackNeverAllocates)
{
    // Clips, a plug-in with latency, an instrument playing a MIDI clip and a guide note, the
    // click and a loop that wraps inside blocks.
    auto tracks = te::getAudioTracks (*edit);
    edit->ensureNumberOfAudioTracks (4);
    tracks = te::getAudioTracks (*edit);
    auto rampFile = render_graph_test::writeSource (home(), "ramp", ramp());
    for (int i = 0; i < 3; ++i)
        render_graph_test::addClip (*tracks[i], rampFile, 0.01 * i, 2.0);
    render_graph_test::addPlugin (*tracks[1], render_graph_test::LatencyPlugin::xmlTypeName, 0);

    auto* synthTrack = tracks[3];
    render_graph_test::addPlugin (*synthTrack, render_graph_test::GateSynth::xmlTypeName, 0);
    auto midiClip = synthTrack->insertMIDIClip ("m", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
    for (int n = 0; n < 32; ++n)
        midiClip->getSequence().addNote (48 + n % 12, te::BeatPosition::fromBeats (n * 0.25), te::BeatDuration::fromBeats (0.2), 100, 0, nullptr);

    edit->clickTrackEnabled = true;
    transport().setLoopRange ({ te::TimePosition::fromSeconds (0.2), te::TimePosition::fromSeconds (0.9) });
    transport().looping = true;
    transport().play (false);
    run (2048);   // the first blocks take the graph over

    long allocations = 0;
    for (int round = 0; round < 3; ++round)
    {
        synthTrack->playGuideNote (72, 1, 100, false, true, false);
        {
            ScopedAllocationCount counter;
            for (int b = 0; b < 60; ++b)
                fake->processBlock (b % 3 == 0 ? 300 : deviceBlock);
            allocations += counter.get();
        }

        // A rebuild on the message thread is taken over by the next block, still without allocating.
        synthTrack->turnOffGuideNotes();
        edit->restartPlayback();
        context().collectGarbage();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (transport().isPlaying());
}

TEST_F (EngineTransportLive, ALoopWrapEndsTheNotesItCutsShort)
{
    // 120 bpm: a note from beat 0.5 to beat 2.5 (0.25 s to 1.25 s) under a loop of 0 to 1 s.
    // At each wrap the note is still held, and nothing in the clip would end it.
    auto* recorder = dynamic_cast<render_graph_test::MidiRecorder*> (
        render_graph_test::addPlugin (track(), render_graph_test::MidiRecorder::xmlTypeName, 0));
    ASSERT_NE (recorder, nullptr);
    auto clip = track().insertMIDIClip ("m", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
    clip->getSequence().addNote (60, te::BeatPosition::fromBeats (0.5), te::BeatDuration::fromBeats (2.0), 100, 0, nullptr);

    transport().setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (1.0) });
    transport().looping = true;
    transport().play (false);
    run ((int) (2.6 * rate));   // two wraps and part of the third pass

    std::vector<std::pair<bool, juce::int64>> notes;   // (on, timeline sample) of note 60
    for (auto& r : recorder->received)
        if ((r.message.isNoteOn() || r.message.isNoteOff()) && r.message.getNoteNumber() == 60)
            notes.push_back ({ r.message.isNoteOn(), r.sample });

    const auto noteStart = (juce::int64) (0.25 * rate);
    const std::vector<std::pair<bool, juce::int64>> expected {
        { true, noteStart }, { false, 0 },     // first pass, ended at the wrap
        { true, noteStart }, { false, 0 },     // second pass
        { true, noteStart } };                 // third pass, still held
    EXPECT_EQ (notes, expected);
}
