// Hosted plug-ins in real-time playback on the fake device: reported latency compensated by
// the graph (and re-compensated when the plug-in changes it while playing), and a callback
// that does not allocate with hosted plug-ins in it.
#include "EngineTransportSupport.h"
#include "HostedPluginTestSupport.h"

#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"

using namespace hosted_test;

namespace hosted_playback_tests
{
    constexpr juce::int64 impulseAt = 24000;

    /** The output's non-zero samples on the first channel, with their values. */
    inline std::vector<std::pair<int, float>> nonZero (const juce::AudioBuffer<float>& b)
    {
        std::vector<std::pair<int, float>> found;
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (0, i)) > 1.0e-6f)
                found.push_back ({ i, b.getSample (0, i) });
        return found;
    }
}

using namespace hosted_playback_tests;

class EngineHostedPluginPlayback : public EngineTransportTest
{
protected:
    void SetUp() override
    {
        EngineTransportTest::SetUp();
        render_graph_test::makeUnity (edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true)->getVolumePlugin());
    }

    juce::PluginDescription testPlugin (const juce::String& name)
    {
        auto d = describeTestPlugin (*engine, name);
        EXPECT_TRUE (d.has_value()) << name;
        return d.value_or (juce::PluginDescription());
    }

    /** Plays from a little before the impulses; answers what the device put out. */
    juce::AudioBuffer<float> playAcrossImpulses()
    {
        transport().setPosition (te::TimePosition::fromSeconds ((impulseAt - 4096) / rate));
        transport().play (false);
        auto out = run (8192);
        transport().stop (false, false);
        return out;
    }
};

TEST_F (EngineHostedPluginPlayback, LatencyIsCompensatedAndFollowedWhilePlaying)
{
    // Impulses of different heights at the same time on both tracks: aligned, they make one
    // sample of their sum on the master.
    for (int t = 0; t < 2; ++t)
    {
        auto f = render_graph_test::writeSource (home(), "impulse" + juce::String (t),
                                                 qtest::audio::clicks ({ impulseAt }, t == 0 ? 0.5f : 0.25f, 48000));
        render_graph_test::addClip (track (t), f, 0.0, 1.0);
    }

    auto* gain = host (*edit, track (0), testPlugin ("QTestGain"));
    ASSERT_NE (gain, nullptr);
    auto* latency = paramNamed (*gain, "Latency");
    ASSERT_NE (latency, nullptr);

    latency->setParameter (256.0f / 4096.0f, juce::sendNotificationSync);
    context();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return gain->getAudioPluginInstance()->getLatencySamples() == 256; }, 5000));
    EXPECT_DOUBLE_EQ (gain->getLatencySeconds(), 256.0 / rate);
    qtest::pumpFor (100);

    auto hits = nonZero (playAcrossImpulses());
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_FLOAT_EQ (hits[0].second, 0.75f);

    // Changed while playing: one restart, and the blocks after it are aligned again.
    transport().setPosition (te::TimePosition());
    transport().play (false);
    run (4096);
    const auto restarts = edit->getNumPlaybackRestarts();
    latency->setParameter (512.0f / 4096.0f, juce::sendNotificationSync);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return edit->getNumPlaybackRestarts() > restarts; }, 5000));
    qtest::pumpFor (200);
    EXPECT_EQ (edit->getNumPlaybackRestarts(), restarts + 1);
    EXPECT_DOUBLE_EQ (gain->getLatencySeconds(), 512.0 / rate);
    run (4096);
    transport().stop (false, false);

    hits = nonZero (playAcrossImpulses());
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_FLOAT_EQ (hits[0].second, 0.75f);
}

TEST_F (EngineHostedPluginPlayback, RenderingHostedPluginsAddsNoAllocation)
{
    auto* synth = host (*edit, track (0), testPlugin ("QTestSynth"));
    ASSERT_NE (synth, nullptr);
    auto clip = track (0).insertMIDIClip ("chords", { te::TimePosition(), te::TimePosition::fromSeconds (12.0) });
    for (int n = 0; n < 8; ++n)
        clip->getSequence().addNote (60 + n, te::BeatPosition::fromBeats (n * 0.25), te::BeatDuration::fromBeats (4.0), 100, 0, nullptr);
    clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (5.0) });

    auto& curve = paramNamed (*synth, "Osc 1 Level")->getCurve();
    curve.addPoint (te::TimePosition(), 0.2f, 0.0f);
    curve.addPoint (te::TimePosition::fromSeconds (8.0), 0.9f, 0.0f);

    auto ramp = render_graph_test::writeSource (home(), "ramp", transport_test::ramp());
    render_graph_test::addClip (track (1), ramp, 0.0, 2.5);
    render_graph_test::addClip (track (1), ramp, 2.5, 2.5);
    render_graph_test::addClip (track (1), ramp, 5.0, 2.5);
    render_graph_test::addClip (track (1), ramp, 7.5, 2.5);
    render_graph_test::addClip (track (1), ramp, 10.0, 2.5);
    ASSERT_NE (host (*edit, track (1), testPlugin ("QTestGain")), nullptr);

    // Playing on the fake device: its callback on this thread, the graph's helpers on theirs.
    transport().setPosition (te::TimePosition());
    transport().play (false);
    run (8 * deviceBlock);

    long engineOwn = 0, insidePlugins = 0;
    float loudest = 0.0f;
    {
        qtest::ScopedAudioThreadAllocationCount counter;
        for (int b = 0; b < 1000; ++b)
        {
            fake->processBlock();
            loudest = std::max (loudest, fake->getOutputBuffer().getMagnitude (0, 0, deviceBlock));
        }
        engineOwn = counter.get();
        insidePlugins = counter.insideHostedPlugins();
    }
    transport().stop (false, false);

    // JUCE 7.0.5's VST3 wrapper, built into the plug-in, copies a channel map holding a vector
    // for each input bus in every block: allocations of the plug-in's own, counted apart.
    std::printf ("allocations inside the hosted plug-ins' processing in 1000 blocks: %ld\n", insidePlugins);
    EXPECT_EQ (engineOwn, 0) << "the engine allocates nothing on its audio threads";
    EXPECT_GT (loudest, 0.1f) << "both tracks played";
}
