/*
 * Measures what the FourOsc synth and its effects put out: when an echo lands, whether a reverb
 * tail remains, which harmonics drive adds and how far chorus parts the two sides. The first tests
 * render through a Rig, while the later ones put the synth on a track and run the whole graph,
 * offline or through a fake device. Two tests share a heavy patch and a 32-note chord and count
 * allocations, but only after some uncounted blocks have gone through. Both also sum the level, so
 * that a silent run cannot pass.
 */
#include "FourOscTestSupport.h"
#include "EngineTransportSupport.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "tests/support/AllocationCounter.h"

using namespace fourosc_test;

class EngineFourOscRender : public qtest::TempHomeTest {};

namespace fourosc_render_test
{
    /** The first sample from `from` on whose magnitude exceeds a threshold, or −1. */
    int onsetAfter (const juce::AudioBuffer<float>& b, int from, float threshold = 1.0e-3f)
    {
        // Only the left channel is read, and the sample must be above the threshold, not equal to
        // it. A threshold of 0 therefore finds the first sample that is not zero.
        for (int i = from; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (0, i)) > threshold)
                return i;
        return -1;
    }

    /** A short sine blip through a single echo at full mix. */
    void makeEcho (Rig& rig)
    {
        rig.setState ("ampAnalog", false);
        rig.setState ("phaseReset", true);
        rig.setState ("waveShape1", 1);
        rig.setState ("delayOn", true);
        rig.setState ("delay", 1.0);
        rig.set ("ampAttack", 0.0f);
        // No attack and a 5 ms release keep the blip short, so it is over long before its echo and
        // the two onsets can be told apart.
        rig.set ("ampRelease", 0.005f);
        rig.set ("delayFeedback", -100.0f);
        rig.set ("delayMix", 1.0f);
    }

    /** Puts every effect on and a heavy patch: four saws, eight unison voices each. */
    void makeHeavy (te::FourOscPlugin& s)
    {
        for (int o = 0; o < 4; ++o)
        {
            s.oscParams[(size_t) o]->waveShapeValue = 3;
            s.oscParams[(size_t) o]->voicesValue = 8;
            s.oscParams[(size_t) o]->detune->setParameter (0.2f, juce::sendNotificationSync);
            s.oscParams[(size_t) o]->spread->setParameter (70.0f, juce::sendNotificationSync);
        }
        s.filterSlopeValue = 24;
        s.filterFreq->setParameter (90.0f, juce::sendNotificationSync);
        s.distortionOnValue = true;
        s.chorusOnValue = true;
        s.delayOnValue = true;
        s.reverbOnValue = true;
        s.lfoParams[1]->syncValue = true;
        // Source 1 is the second LFO, the one synced just above; source 2 is the first modulation
        // envelope.
        s.setModulationDepth (1, s.filterFreq.get(), 0.1f);
        s.setModulationDepth (2, s.oscParams[1]->pan.get(), 0.5f);
    }

    // Puts the synth first in the track's chain and gives it a clip of held notes. The result is
    // null if the plugin made is not a FourOsc, so callers check it before use.
    te::FourOscPlugin* addSynthWithChord (te::AudioTrack& track, int numNotes, double seconds)
    {
        auto* synth = dynamic_cast<te::FourOscPlugin*> (track.pluginList.insertPlugin (creationState(), 0).get());
        auto clip = track.insertMIDIClip ("chord", { te::TimePosition(), te::TimePosition::fromSeconds (seconds) });
        // Notes climb in whole tones from 36, so 32 of them end at 98, and more than 46 would pass
        // MIDI's top note of 127. At 120 bpm a 4 second clip is 8 beats: each note lasts 7, and
        // the last starts at beat 0.31 and ends at 7.31, inside the clip.
        for (int n = 0; n < numNotes; ++n)
            clip->getSequence().addNote (36 + n * 2, te::BeatPosition::fromBeats (0.01 * n), te::BeatDuration::fromBeats (seconds * 2.0 - 1.0),
                                         100, 0, nullptr);
        return synth;
    }
}

using namespace fourosc_render_test;

TEST_F (EngineFourOscRender, TheDelayEchoesOneBeatLaterAndFollowsATempoChange)
{
    Rig rig;
    makeEcho (rig);
    auto first = rig.render (1.0, { on (0.1, 69), off (0.13, 69) });
    const int dry = onsetAfter (first, 0);
    // The search starts at 0.3 s to step over the dry blip, which is released at 0.13 s; the echo
    // is due at about 0.6 s.
    const int echo = onsetAfter (first, secs (0.3));
    ASSERT_GE (dry, secs (0.1));
    // Dry sound and echo cross the same threshold at the same point of their wave, so the distance
    // is the delay itself and can be compared exactly.
    EXPECT_EQ (echo - dry, secs (0.5)) << "one beat at 120 bpm, to the sample";

    rig.edit->tempoSequence.getTempo (0)->setBpm (60.0);
    rig.render (1.0);   // the first echo's line runs empty
    auto second = rig.render (2.0, { on (0.1, 69), off (0.13, 69) });
    const int dry2 = onsetAfter (second, 0);
    const int echo2 = onsetAfter (second, secs (0.3));
    EXPECT_EQ (echo2 - dry2, secs (1.0)) << "one beat at 60 bpm";
    // The last argument is a length, so this covers 0.3 to 1.1 s. An echo at the old tempo would
    // fall near 0.6 s, and the new one is not due before 1.1 s.
    EXPECT_LT (second.getMagnitude (0, secs (0.3), secs (0.8)), 1.0e-3f) << "no echo at the old tempo";
}

TEST_F (EngineFourOscRender, ReverbDriveAndChorusDoWhatTheySay)
{
    // Each call builds a new Rig, so no effect's tail or setting carries over into the next sound.
    auto play = [] (const char* power, std::function<void (Rig&)> more = {})
    {
        Rig rig;
        rig.setState ("ampAnalog", false);
        rig.setState ("phaseReset", true);
        rig.setState ("waveShape1", 1);
        rig.set ("ampRelease", 0.05f);
        if (power != nullptr)
            rig.setState (power, true);
        if (more)
            more (rig);
        return rig.render (1.5, { on (0.0, 57), off (0.5, 57) });
    };

    auto dry = play (nullptr);
    auto wet = play ("reverbOn");
    // The note ends at 0.5 s with a 50 ms release, so by 0.8 s only an effect can still sound.
    const int tailFrom = secs (0.8), tailTo = secs (1.2);
    EXPECT_LT (rmsOf (dry, 0, tailFrom, tailTo), 1.0e-6);
    EXPECT_GT (rmsOf (wet, 0, tailFrom, tailTo), 1.0e-3) << "a tail after the dry sound ended";

    const int a = secs (0.1), b = secs (0.45);
    auto driven = play ("distortionOn", [] (Rig& r) { r.set ("distortion", 0.5f); });
    // Note 57 is 220 Hz and 660 Hz is its third harmonic. A sine has none, so what is found there
    // comes from the distortion.
    auto third = [&] (const juce::AudioBuffer<float>& o) { return dB (magnitudeAt (o, 0, a, b, 660.0) / magnitudeAt (o, 0, a, b, 220.0)); };
    EXPECT_LT (third (dry), -60.0);
    EXPECT_GT (third (driven), -30.0);

    auto chorus = play ("chorusOn");
    float dryDiff = 0, chorusDiff = 0;
    for (int i = a; i < b; ++i)
    {
        dryDiff = std::max (dryDiff, std::abs (dry.getSample (0, i) - dry.getSample (1, i)));
        chorusDiff = std::max (chorusDiff, std::abs (chorus.getSample (0, i) - chorus.getSample (1, i)));
    }
    EXPECT_EQ (dryDiff, 0.0f);
    EXPECT_GT (chorusDiff, 0.01f);
}

TEST_F (EngineFourOscRender, AMidiClipPlaysTheSynthThroughTheGraphOnItsSample)
{
    te::Engine engine ("QuorvelFourOscGraph");
    auto edit = render_graph_test::makeEdit (engine, 1);
    auto* track = te::getAudioTracks (*edit)[0];
    auto* synth = dynamic_cast<te::FourOscPlugin*> (track->pluginList.insertPlugin (creationState(), 0).get());
    ASSERT_NE (synth, nullptr);
    synth->ampAnalogValue = false;
    synth->oscParams[0]->waveShapeValue = 1;
    synth->ampAttack->setParameter (0.0f, juce::sendNotificationSync);
    auto clip = track->insertMIDIClip ("m", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
    // Beat 1 at 120 bpm is 0.5 s, which is sample 24000 at 48 kHz.
    clip->getSequence().addNote (69, te::BeatPosition::fromBeats (1.0), te::BeatDuration::fromBeats (1.0), 127, 0, nullptr);

    auto out = render_graph_test::render (*edit, (int) (1.5 * render_graph_test::rate), 100);
    EXPECT_EQ (out.getMagnitude (0, 0, 24000), 0.0f);
    // With a threshold of 0 any sound counts. A sine that starts at phase 0 has a first sample of
    // exactly 0, so its onset shows one sample late, at 24001.
    const int onset = onsetAfter (out, 0, 0.0f);
    EXPECT_GE (onset, 24000);
    EXPECT_LE (onset, 24001) << "the note starts on its sample (a sine from phase 0 or a free phase)";
    EXPECT_NEAR (peakFrequency (out, 0, 30000, 60000, 400, 480), 440.0, 0.5);
}

TEST_F (EngineFourOscRender, AHeavyChordRendersWithoutAllocating)
{
    te::Engine engine ("QuorvelFourOscAlloc");
    auto edit = render_graph_test::makeEdit (engine, 1);
    auto* synth = addSynthWithChord (*te::getAudioTracks (*edit)[0], 32, 4.0);
    ASSERT_NE (synth, nullptr);
    makeHeavy (*synth);

    te::EditRenderGraph::Options o;
    o.sampleRate = sr;
    o.maxBlockSize = 512;
    o.isRendering = true;
    auto graph = te::EditRenderGraph::build (*edit, o);
    juce::AudioBuffer<float> out (2, 512);
    juce::int64 pos = 0;
    // These first four blocks are not counted, so work done once at the start does not fail the
    // test.
    for (int b = 0; b < 4; ++b, pos += 512)
        graph->process (pos, 512, out);

    double energy = 0;
    long allocations = 0;
    {
        qtest::ScopedAllocationCount counter;
        // pos runs on from the blocks above, so the graph sees one unbroken timeline. The chord's
        // starts are spread over 0.31 of a beat, so later voices start while allocations are
        // counted.
        for (int b = 0; b < 150; ++b, pos += 512)
        {
            graph->process (pos, 512, out);
            energy += out.getRMSLevel (0, 0, 512);
        }
        allocations = counter.get();
    }
    EXPECT_EQ (allocations, 0);
    // All 32 notes are still held here, so this shows that none was dropped or lost its voice.
    EXPECT_EQ (synth->getNumActiveVoices(), 32);
    EXPECT_GT (energy, 1.0) << "the chord was heard";
}

class EngineFourOscRealtime : public EngineTransportTest {};

TEST_F (EngineFourOscRealtime, TheChordPlaysThroughTheFakeDeviceWithoutAllocating)
{
    auto* synth = addSynthWithChord (track(), 32, 4.0);
    ASSERT_NE (synth, nullptr);
    makeHeavy (*synth);

    transport().play (false);
    run (4096);   // the first blocks take the graph over

    long allocations = 0;
    double energy = 0;
    {
        transport_test::ScopedAllocationCount counter;
        for (int b = 0; b < 100; ++b)
        {
            // The callback is driven by hand on this thread, so the count covers the blocks and
            // the level reading and nothing between them.
            fake->processBlock (deviceBlock);
            energy += fake->getOutputBuffer().getRMSLevel (0, 0, deviceBlock);
        }
        allocations = counter.get();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_GT (energy, 1.0);
    EXPECT_GE (synth->getNumActiveVoices(), 30);
}
