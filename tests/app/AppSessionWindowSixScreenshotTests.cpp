// The session window with its editors as a person sees them on the test's display: the
// sampler editor in the lower band, the dock below it showing a drum kit, a sampler with its
// waveform and a hosted QTestGain, and the four-oscillator synth's editor in its own window
// beside the session window.
#include "tests/app/AppNoteEditorWindowFixture.h"

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/plugins/FxWindow.h"

#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/SamplerPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

#include <cmath>

namespace te = tracktion::engine;

class AppSessionWindowSixScreenshot : public AppNoteEditorWindowTest
{
protected:
    void TearDown() override
    {
        if (w != nullptr)
        {
            w->editorWindows.clear();
            if (w->isOnDesktop())
                w->removeFromDesktop();
        }
        AppNoteEditorWindowTest::TearDown();
    }

    /** A drum loop of two seconds: decaying bursts on each quarter, the first of each bar louder. */
    juce::File writeLoop()
    {
        const auto file = home().getChildFile ("Break Loop.wav");
        juce::AudioBuffer<float> b (2, 96000);
        juce::Random random (7);
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const int beat = i / 12000, at = i % 12000;
            const float level = (beat % 4 == 0 ? 0.8f : 0.4f) * std::exp (-(float) at / 2500.0f);
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * level);
        }
        EXPECT_TRUE (qtest::audio::write (file, b, 48000.0, 24));
        return file;
    }
};

TEST_F (AppSessionWindowSixScreenshot, SamplerEditorDockAndSynthWindow)
{
    // Keys: the stock drum kit, a sampler with a loop and a hosted QTestGain.
    ASSERT_TRUE ((bool) run ("track.set_instrument", R"({"track": "Keys", "instrument": "drums", "kit": "gm"})")["ok"]);
    auto* kit = keys->pluginList.findFirstPluginOfType<te::SamplerPlugin>();
    ASSERT_NE (kit, nullptr);
    auto sampler = keys->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SimplerPlugin::xmlTypeName, nullptr),
                                                  keys->pluginList.indexOf (kit) + 1);
    auto* simpler = dynamic_cast<te::SimplerPlugin*> (sampler.get());
    ASSERT_NE (simpler, nullptr);
    ASSERT_TRUE (simpler->setSample (writeLoop(), 60).isEmpty());
    ASSERT_TRUE (qtest::pumpUntil ([&] { return simpler->getSampleBlob() != nullptr; }, 5000));

    auto gain = hosted_test::describeTestPlugin (w->getEngine(), "QTestGain");
    ASSERT_TRUE (gain.has_value());
    ASSERT_NE (hosted_test::host (edit(), *keys, *gain, keys->pluginList.indexOf (simpler) + 1), nullptr);

    // Synth: the four-oscillator synth, its editor in a window of its own.
    ASSERT_NE (dawsession::appendNamedTrack (edit(), "Synth", "midi"), nullptr);
    ASSERT_TRUE ((bool) run ("track.set_instrument", R"({"track": "Synth", "instrument": "4osc"})")["ok"]);
    auto* synthTrack = w->trackById ("Synth");
    ASSERT_NE (synthTrack, nullptr);
    auto* synth = synthTrack->pluginList.findFirstPluginOfType<te::FourOscPlugin>();
    ASSERT_NE (synth, nullptr);
    w->buildTrackUI();

    w->setBounds (0, 0, 1300, 1060);
    w->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    w->setVisible (true);
    w->focusNode ("Keys");
    w->openSimplerEditor (keys, simpler, -1);
    ASSERT_NE (w->samplerEditor, nullptr);

    w->openPluginEditor (synthTrack, synthTrack->pluginList.indexOf (synth));
    auto* record = w->findEditorWindow (synth);
    ASSERT_NE (record, nullptr);
    ASSERT_NE (record->window, nullptr);
    // Beside the session window, running off the display's right edge.
    record->window->setTopLeftPosition (w->getRight() + 8, 40);

    // The dock lists the kit, the sampler with its picture and the hosted box.
    auto& dock = *w->deviceView;
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        dock.syncFromChain();
        return dock.pluginItems.size() == 3;
    }, 10000));
    juce::StringArray names;
    for (auto& item : dock.pluginItems)
        names.add (item["name"].toString());
    juce::StringArray expected { "Drum Kit", "", "QTestGain" };
    expected.set (1, juce::String::fromUTF8 ("Sampler \xc2\xb7 Break Loop"));
    EXPECT_EQ (names, expected);
    EXPECT_EQ (dock.pluginItems[1]["peaks"].size(), 144);

    // The lower band: the sampler editor above the dock.
    const auto band = w->samplerEditor->getScreenBounds().getUnion (dock.getScreenBounds());
    ASSERT_FALSE (band.isEmpty());
    ASSERT_TRUE (dock.isVisible());

    juce::Image shot;
    const bool shown = qtest::pumpUntil ([&]
    {
        w->repaint();
        shot = qtest::x11::saveScreenshot (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}), "session-window-6-editors.png");
        return shot.isValid() && qtest::x11::holdsMoreThanOneColour (shot, w->samplerEditor->getScreenBounds())
               && qtest::x11::holdsMoreThanOneColour (shot, dock.getScreenBounds());
    }, 15000);
    EXPECT_TRUE (shown) << "the lower band shows one colour";
}
