// Live playback through a real JACK server of the test's own (dummy driver, real time): a
// session window plays a new project, a synth put on its MIDI track while it plays is heard
// within a bar, muting the track silences it within a bar, and what went out matches the
// offline render of the same edit.

#include "tests/app/AppJackWindowFixture.h"
#include "engine/graph/EditRenderGraph.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"

#include <atomic>
#include <cmath>

namespace te = tracktion::engine;

namespace app_live_jack_detail
{
    constexpr double ljRate = AppJackWindowTest::jackRate;
    constexpr int ljBlock = AppJackWindowTest::jackBlock;
    constexpr juce::int64 ljBar = 96000;   // 120 bpm, 4/4

    /** Runs after the playback context in the device callback: keeps what went out to JACK,
        with the timeline sample each block played from. Sized before it starts. */
    struct LiveJackCapture : public te::DeviceManager::AudioClient
    {
        LiveJackCapture (te::EditPlaybackContext& c, int seconds)
            : context (c), samples (2, (int) (seconds * ljRate)) { samples.clear(); }

        void deviceAboutToStart (double, int) override {}
        void deviceStopped() override {}

        void renderBlock (const float* const*, int, float* const* outputs, int numOutputs, int numSamples) noexcept override
        {
            // The context moved its play head through the block it just rendered.
            const auto end = context.getPlayHead().getPosition();
            const auto start = end - numSamples;
            if (! context.getPlayHead().isPlaying() || start < 0 || end > samples.getNumSamples() || numOutputs < 2)
                return;

            for (int ch = 0; ch < 2; ++ch)
                if (outputs[ch] != nullptr)
                    samples.copyFrom (ch, (int) start, outputs[ch], numSamples);

            furthest.store (std::max (furthest.load(), end));
        }

        te::EditPlaybackContext& context;
        juce::AudioBuffer<float> samples;   // by timeline sample
        std::atomic<juce::int64> furthest { 0 };
    };

    float ljPeak (const juce::AudioBuffer<float>& b, juce::int64 from, juce::int64 to)
    {
        float p = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            p = std::max (p, b.getMagnitude (ch, (int) from, (int) (to - from)));
        return p;
    }
}

using namespace app_live_jack_detail;

class AppLivePlaybackJack : public AppJackWindowTest {};

TEST_F (AppLivePlaybackJack, ASynthAddedAndMutedWhilePlayingIsHeardWithinABarAsItRenders)
{
    openOnJack (false);
    if (IsSkipped() || HasFatalFailure())
        return;

    auto& dm = w->getEngine().getDeviceManager();
    auto run = [this] (const juce::String& key, const juce::String& args)
    {
        const auto reply = command (key, args);
        EXPECT_TRUE ((bool) reply["ok"]) << key << ": " << juce::JSON::toString (reply, true);
    };

    auto& edit = *w->getEdit();
    run ("track.add_midi", R"({"name": "Keys", "instrument": "none"})");
    run ("midi.add_clip", R"({"track": "Keys", "start_s": 0, "length_s": 16})");
    juce::String notes;
    for (int beat = 0; beat < 32; ++beat)
        notes << (beat > 0 ? "," : "") << R"({"pitch": )" << (60 + (beat % 4) * 3) << R"(, "start_beat": )" << beat
              << R"(, "length_beats": 0.25, "velocity": 100})";
    run ("midi.add_notes", R"({"track": "Keys", "clip": 0, "notes": [)" + notes + "]}");

    auto& transport = edit.getTransport();
    transport.ensureContextAllocated();
    auto* context = transport.getCurrentPlaybackContext();
    ASSERT_NE (context, nullptr);
    ASSERT_EQ (context->getSampleRate(), ljRate);
    LiveJackCapture capture (*context, 12);
    dm.addAudioClient (&capture);
    transport.setPosition (te::TimePosition());
    transport.play (false);

    auto waitFor = [&] (juce::int64 sample)
    {
        return qtest::pumpUntil ([&] { return capture.furthest.load() >= sample; }, 30000);
    };

    ASSERT_TRUE (waitFor (ljRate / 2)) << "JACK plays";
    EXPECT_EQ (ljPeak (capture.samples, 0, capture.furthest.load()), 0.0f) << "nothing sounds yet";

    // The synth goes on while it plays: heard within one bar of the edit.
    run ("track.set_instrument", R"({"track": "Keys", "instrument": "synth"})");
    run ("instrument.set_param", R"({"track": "Keys", "param": "voice.phase", "value": "reset"})");
    run ("instrument.set_param", R"({"track": "Keys", "param": "amp.analog", "value": false})");
    const auto added = capture.furthest.load();
    const auto heardFrom = added + ljBar;
    ASSERT_TRUE (waitFor (heardFrom + ljBar));
    EXPECT_GT (ljPeak (capture.samples, heardFrom, heardFrom + ljBar), 0.05f) << "the synth is heard within a bar";

    // Muted while it plays: silent within one bar of the edit.
    run ("track.set_mute", R"({"track": "Keys", "muted": true})");
    const auto muted = capture.furthest.load();
    ASSERT_TRUE (waitFor (muted + 2 * ljBar));
    EXPECT_EQ (ljPeak (capture.samples, muted + ljBar, muted + 2 * ljBar), 0.0f) << "the mute is heard within a bar";

    transport.stop (false, false);
    dm.removeAudioClient (&capture);

    // The bar the synth played in, against the offline render of the edit before the mute.
    run ("track.set_mute", R"({"track": "Keys", "muted": false})");
    transport.freePlaybackContext();
    {
        te::EditRenderGraph::Options o;
        o.sampleRate = ljRate;
        o.maxBlockSize = ljBlock;
        o.isRendering = true;
        auto g = te::EditRenderGraph::build (edit, o);
        const auto latency = g->getLatencySamples();
        const auto end = heardFrom + ljBar + latency;
        juce::AudioBuffer<float> all (2, (int) end);
        for (juce::int64 pos = 0; pos < end; pos += ljBlock)
            g->process (pos, (int) std::min<juce::int64> (ljBlock, end - pos), all, (int) pos);

        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (auto s = heardFrom; s < heardFrom + ljBar; ++s)
                largest = std::max (largest, std::abs (capture.samples.getSample (ch, (int) s) - all.getSample (ch, (int) (s + latency))));

        EXPECT_LE (largest, 3.1623e-5f) << "what JACK carried is the render, within -90 dB";
    }
}
