// Real LV2 plug-ins from Debian, hosted on tracks: found by scanning the default LV2
// folders, rendering at the level they are set to, keeping their controls across save and
// load, reporting latency the graph compensates, and an LV2 instrument.
// Skipped, with the package named, when x42-plugins or lsp-plugins-lv2 is not installed.
#include "HostedPluginTestSupport.h"

#include "engine/graph/AudioThreadMarks.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MessageLoop.h"

using namespace hosted_test;

namespace hosted_lv2_tests
{
    constexpr const char* balanceUri = "http://gareus.org/oss/lv2/balance";
    constexpr const char* limiterUri = "http://gareus.org/oss/lv2/dpl#stereo";
    constexpr const char* monoLimiterUri = "http://gareus.org/oss/lv2/dpl#mono";
    constexpr const char* samplerUri = "http://lsp-plug.in/plugins/lv2/sampler_stereo";

    inline bool bundleInstalled (const char* bundle)
    {
        return juce::File ("/usr/lib/lv2").getChildFile (bundle).isDirectory();
    }
}

using namespace hosted_lv2_tests;

class EngineHostedLv2 : public HostedTest
{
protected:
    void SetUp() override
    {
        HostedTest::SetUp();
        if (! bundleInstalled ("balance.lv2") || ! bundleInstalled ("dpl.lv2"))
            GTEST_SKIP() << "the package x42-plugins is not installed (tools/setup.sh installs it)";
    }

    juce::PluginDescription lv2 (const char* uri)
    {
        auto d = describe (*engine, "LV2", uri);
        EXPECT_TRUE (d.has_value()) << uri;
        return d.value_or (juce::PluginDescription());
    }
};

TEST_F (EngineHostedLv2, AScanOfTheDefaultFoldersListsTheBalanceControl)
{
    auto& pm = engine->getPluginManager();
    auto* format = pm.findFormat ("LV2");
    ASSERT_NE (format, nullptr);
    EXPECT_EQ (pm.findFormat ("AudioUnit"), nullptr);

    juce::PluginDirectoryScanner scanner (pm.knownPluginList, *format, format->getDefaultLocationsToSearch(),
                                          true, home().getChildFile ("pedal"), false);
    juce::String name;
    while (scanner.scanNextFile (true, name)) {}

    bool found = false;
    for (auto& d : pm.knownPluginList.getTypes())
        if (d.fileOrIdentifier == balanceUri)
            found = d.pluginFormatName == "LV2" && d.name == "Stereo Balance Control";
    EXPECT_TRUE (found);
}

TEST_F (EngineHostedLv2, TheBalanceTrimRendersAtItsLevelAndReloads)
{
    auto source = addSine (track(), 1000.0, 0.25f, 2.0);
    auto* balance = host (*edit, track(), lv2 (balanceUri));
    ASSERT_NE (balance, nullptr);
    ASSERT_NE (balance->getAudioPluginInstance(), nullptr);
    EXPECT_EQ (balance->getPluginFormatName(), "LV2");

    auto* trim = paramNamed (*balance, "Trim/Gain [dB]");
    ASSERT_NE (trim, nullptr);
    auto trimDb = [trim] (double db) { trim->setParameter ((float) ((db + 20.0) / 40.0), juce::sendNotificationSync); };

    // The plug-in glides to a new gain: measure after its glide.
    trimDb (3.0);
    auto out = render_graph_test::render (*edit, 96000, 512);
    EXPECT_NEAR (gainDb (out, source, 48000, 96000), 3.0, 0.01);

    // Moved again while nothing plays: the plug-in has not run with the new value when the
    // edit is saved.
    trimDb (6.0);

    // Saved and loaded in another engine, it is found again by its URI and keeps its ids.
    edit->flushState();
    auto savedAtSix = findHostedTree (edit->state).createCopy();
    te::Engine other ("QuorvelLv2Other");
    auto loaded = saveAndLoad (*edit, other, home().getChildFile ("lv2.tracktionedit"));
    auto* reloaded = hostedOn (*te::getAudioTracks (*loaded)[0]);
    ASSERT_NE (reloaded, nullptr);
    ASSERT_NE (reloaded->getAudioPluginInstance(), nullptr);
    EXPECT_EQ (reloaded->state[te::IDs::filename].toString(), balanceUri);
    auto* reloadedTrim = paramNamed (*reloaded, "Trim/Gain [dB]");
    ASSERT_NE (reloadedTrim, nullptr);
    EXPECT_EQ (reloadedTrim->paramID, trim->paramID);

    // Its controls came back: the trim's value, and the level it renders; the plug-in made
    // anew for the render's rate does not take them back.
    qtest::pumpFor (100);
    EXPECT_NEAR (reloadedTrim->getCurrentValue(), 26.0f / 40.0f, 1.0e-4f);
    auto again = render_graph_test::render (*loaded, 96000, 512);
    EXPECT_NEAR (gainDb (again, source, 48000, 96000), 6.0, 0.01);
    qtest::pumpFor (100);
    EXPECT_NEAR (reloadedTrim->getCurrentValue(), 26.0f / 40.0f, 1.0e-4f);

    // Saved once more after that render, the level is the same again.
    loaded->flushState();
    te::Engine third ("QuorvelLv2Third");
    auto loadedAgain = saveAndLoad (*loaded, third, home().getChildFile ("lv2again.tracktionedit"));
    auto thirdOut = render_graph_test::render (*loadedAgain, 96000, 512);
    EXPECT_NEAR (gainDb (thirdOut, source, 48000, 96000), 6.0, 0.01);

    // Given back a stored tree (as undo and copies do), the controls follow it.
    reloadedTrim->setParameter (0.5f, juce::sendNotificationSync);    // 0 dB
    reloaded->restorePluginStateFromValueTree (savedAtSix);
    EXPECT_NEAR (reloadedTrim->getCurrentValue(), 26.0f / 40.0f, 1.0e-4f);
    auto restored = render_graph_test::render (*loaded, 96000, 512);
    EXPECT_NEAR (gainDb (restored, source, 48000, 96000), 6.0, 0.01);
}

TEST_F (EngineHostedLv2, TheLimiterLatencyIsCompensated)
{
    for (int t = 0; t < 2; ++t)
    {
        auto f = render_graph_test::writeSource (home(), "impulse" + juce::String (t),
                                                 qtest::audio::clicks ({ 24000 }, t == 0 ? 0.25f : 0.125f, 48000));
        render_graph_test::addClip (track (t), f, 0.0, 1.0);
    }

    auto* limiter = host (*edit, track (0), lv2 (limiterUri));
    ASSERT_NE (limiter, nullptr);
    ASSERT_NE (limiter->getAudioPluginInstance(), nullptr);

    auto out = render_graph_test::render (*edit, 48000, 512);
    EXPECT_GT (limiter->getLatencySeconds(), 0.0);

    // The limiter smears its impulse a little around the peak; its peak must land on the
    // other track's impulse.
    int peakAt = 0;
    for (int i = 0; i < out.getNumSamples(); ++i)
        if (std::abs (out.getSample (0, i)) > std::abs (out.getSample (0, peakAt)))
            peakAt = i;
    EXPECT_EQ (peakAt, 24000);
}

TEST_F (EngineHostedLv2, AMonoPluginTakesHalfOfEachSideAndFeedsBoth)
{
    // A tone on the left only, far below the limiter's threshold, so it passes at unity.
    auto tone = qtest::audio::sine (700.0, 0.25f, 1.0, rate);
    tone.clear (1, 0, tone.getNumSamples());
    auto f = render_graph_test::writeSource (home(), "left", tone);
    render_graph_test::addClip (track(), f, 0.0, 1.0);

    auto* mono = host (*edit, track(), lv2 (monoLimiterUri));
    ASSERT_NE (mono, nullptr);
    ASSERT_NE (mono->getAudioPluginInstance(), nullptr);
    EXPECT_EQ (mono->getAudioPluginInstance()->getTotalNumInputChannels(), 1);

    auto out = render_graph_test::render (*edit, 24000, 512);
    const auto g = te::constants::hostedMonoInputGain;
    for (int i = 2000; i < 24000; i += 37)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR (out.getSample (ch, i), g * tone.getSample (0, i), 1.0e-4f) << "channel " << ch << ", sample " << i;
}

TEST_F (EngineHostedLv2, TheLspSamplerIsAnInstrument)
{
    if (! bundleInstalled ("lsp-plugins.lv2"))
        GTEST_SKIP() << "the package lsp-plugins-lv2 is not installed (tools/setup.sh installs it)";

    auto* sampler = host (*edit, track(), lv2 (samplerUri));
    ASSERT_NE (sampler, nullptr);
    EXPECT_TRUE (sampler->isSynth());
    EXPECT_TRUE (sampler->takesMidiInput());
}

TEST_F (EngineHostedLv2, AllocationsOfThirdPartyPluginsArePrinted)
{
    addSine (track(), 1000.0, 0.25f, 2.0);
    host (*edit, track(), lv2 (balanceUri));
    host (*edit, track (1), lv2 (limiterUri));

    te::EditRenderGraph::Options o;
    o.sampleRate = rate;
    o.maxBlockSize = 512;
    o.isRendering = true;
    o.numThreads = 3;
    auto graph = te::EditRenderGraph::build (*edit, o);
    juce::AudioBuffer<float> out (2, 512);
    for (int b = 0; b < 8; ++b)
        graph->process (b * 512, 512, out);

    long engineOwn = 0, insidePlugins = 0;
    float loudest = 0.0f;
    {
        // This thread stands for the device's callback.
        qtest::ScopedAudioThreadAllocationCount counter;
        const te::audio_thread_marks::ScopedRendering rendering;
        for (int b = 8; b < 1008; ++b)
        {
            graph->process (b * 512, 512, out);
            loudest = std::max (loudest, out.getMagnitude (0, 0, 512));
        }
        engineOwn = counter.get();
        insidePlugins = counter.insideHostedPlugins();
    }

    // A third-party plug-in may allocate by itself: its figure is printed, not asserted.
    std::printf ("lv2 balance + limiter: %ld allocations inside the plug-ins in 1000 blocks\n", insidePlugins);
    EXPECT_EQ (engineOwn, 0) << "the engine allocates nothing around them";
    EXPECT_GT (loudest, 0.1f) << "the sine played through both";
}
