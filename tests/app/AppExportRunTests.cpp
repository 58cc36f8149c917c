// What the session window adds to the export run: only the user's call opens the export
// window, and stems exported while the live graph plays on a JACK device are whole. (The run
// itself and the clean edit kept clean while the put-back settles are tested on a headless
// session: tests/core/CoreExportRunTests.cpp; the window's timer ticking it is
// tests/app/AppAutosaveTests.cpp.)
#include "AppClipFixture.h"

#include "engine/model/PluginCache.h"
#include "engine/playback/TransportControl.h"
#include "engine/devices/DeviceManager.h"
#include "tests/support/JackServer.h"

#include <atomic>
#include <cmath>
#include <map>

namespace app_export_run
{
    const juce::String exportDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
}

using namespace app_export_run;

class AppExportRun : public AppClipFixture
{
protected:
    juce::File bounces() { return w->getProjectFolder().getChildFile ("bounces"); }

    /** Runs a command that starts the export thread and answers the run's own reply
        (void when the command itself refused; its answer goes to `first`). */
    juce::var exportWith (const char* key, const juce::String& args, juce::var* first = nullptr)
    {
        auto got = std::make_shared<juce::var>();
        w->exportReply = [got] (const juce::var& r) { *got = r; };
        w->exportReplyRequest = 7;

        // The exporter takes one run at a time: the next starts once the last has let it go.
        EXPECT_TRUE (qtest::pumpUntil ([this] { return ! w->exportRun.inProgress(); }, 20000)) << "the exporter is idle";
        const auto answer = run (key, args);
        if (first != nullptr)
            *first = answer;

        // A refusal is the reply, so that a check on it says what refused the export.
        if (! (bool) answer["ok"] || ! answer.hasProperty ("deferred"))
        {
            w->exportReply = nullptr;
            return (bool) answer["ok"] ? juce::var() : answer;
        }

        EXPECT_TRUE (qtest::pumpUntil ([&] { return ! got->isVoid() && ! w->exportThread.isThreadRunning(); }, 120000));
        qtest::runOnMessageThread ([] {});   // what the export posted as it ended has run
        w->exportReply = nullptr;
        return *got;
    }

    /** The track's device chain, added when it has none. */
    te::DeviceChainPlugin& chainOn (te::AudioTrack& t)
    {
        if (auto* c = dawsession::monitorNodeOn (t))
            return *c;
        t.pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 0);
        return *dawsession::monitorNodeOn (t);
    }
};

TEST_F (AppExportRun, AnAiffNamedExportIsWrittenAndOnlyTheUsersCallOpensTheExportWindow)
{
    addWave (0, 0.0, 1.0);
    const auto aif = home().getChildFile ("song.aif").getFullPathName();

    // ".aif" names an aiff file; the assistant must name a format.
    const auto aiffReply = exportWith ("session.export", "{\"format\":\"aiff\",\"file\":\"" + aif + "\"}");
    EXPECT_TRUE ((bool) aiffReply["ok"]) << juce::JSON::toString (aiffReply);
    EXPECT_EQ (aiffReply["settings"]["format"].toString(), "aiff");
    EXPECT_EQ (errorOf (runAsAgent ("session.export", "{}")),
               "session.export needs a format (wav|aiff|flac) - name it and the reply will carry the file it wrote");
    EXPECT_EQ (w->exportDialog, nullptr) << "the agent's call opens nothing";
    expectOk (run ("session.export", "{}"));
    ASSERT_NE (w->exportDialog, nullptr) << "the user's call opens the export window";
    delete w->exportDialog.getComponent();
}

TEST_F (AppExportRun, StemsExportedFiftyTimesWhileJackRunsEveryTimeDeviceAreWhole)
{
    if (! qtest::JackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed (tools/setup.sh installs jackd2)";

    qtest::JackServer jack (48000.0, 512);
    ASSERT_TRUE (jack.start()) << jack.getError().toStdString();

    auto& dm = w->getEngine().getDeviceManager();
    // The device goes before the server does, whatever way the test ends.
    struct CloseDevices { te::DeviceManager& dm; ~CloseDevices() { dm.closeDevices(); } } closeDevices { dm };
    // The window was made before the server ran: its JACK type looks for the server again.
    for (auto* type : dm.deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
            type->scanForDevices();
    dm.deviceManager.setCurrentAudioDeviceType ("JACK", true);
    qtest::pumpUntil ([&] { auto* d = dm.getCurrentAudioDevice(); return d != nullptr && d->getTypeName() == "JACK"; }, 5000);
    auto* device = dm.getCurrentAudioDevice();
    if (device == nullptr || device->getTypeName() != "JACK")
        GTEST_SKIP() << "no JACK device type here";

    // Counts the callback's blocks, after the edit's context has played into them.
    struct Callbacks : public te::DeviceManager::AudioClient
    {
        void deviceAboutToStart (double, int) override {}
        void deviceStopped() override {}
        void renderBlock (const float* const*, int, float* const* outputs, int numOutputs, int numSamples) noexcept override
        {
            float p = 0.0f;
            for (int ch = 0; ch < numOutputs; ++ch)
                if (outputs[ch] != nullptr)
                    p = std::max (p, juce::FloatVectorOperations::findMaximum (outputs[ch], numSamples));
            peak.store (std::max (peak.load(), p));
            ++blocks;
        }
        std::atomic<int> blocks { 0 };
        std::atomic<float> peak { 0.0f };
    } callbacks;
    dm.addAudioClient (&callbacks);
    struct RemoveClient { te::DeviceManager& dm; te::DeviceManager::AudioClient* c; ~RemoveClient() { dm.removeAudioClient (c); } }
        removeClient { dm, &callbacks };

    // Every device with a time of its own: the IR Reverb's convolution, the reverb and the
    // delay on a send's return and in the chain, chorus, flanger and the auto filter's LFO.
    track (0).setName ("Vocal");
    track (1).setName ("Keys");
    addWave (0, 0.0, 1.0);
    addWave (1, 0.25, 1.0);
    chainOn (track (0)).setChain (juce::JSON::parse (R"({"entries": [{"type": "send_return", "send_db": -6, "return_entries": [
        {"type": "return_convolution", "ir": "plate", "decay_s": 0.6}, {"type": "return_reverb", "decay_s": 0.5},
        {"type": "return_delay", "delay_ms": 120, "feedback": 0.3}]}]})"));
    chainOn (track (1)).setChain (juce::JSON::parse (R"({"entries": [{"type": "chorus"}, {"type": "flanger", "depth": 0.5},
        {"type": "auto_filter"}, {"type": "return_delay", "delay_ms": 90}, {"type": "return_reverb", "decay_s": 0.4},
        {"type": "return_convolution", "ir": "room", "decay_s": 0.4}]})"));

    auto& transport = edit().getTransport();
    transport.ensureContextAllocated (true);
    std::map<juce::String, juce::AudioBuffer<float>> first;

    auto listenAfterTheLiveGraph = [&]
    {
        dm.removeAudioClient (&callbacks);
        callbacks.peak = 0.0f;
        dm.addAudioClient (&callbacks);
    };

    auto callbackRuns = [&]
    {
        const auto from = callbacks.blocks.load();
        return qtest::pumpUntil ([&] { return callbacks.blocks.load() > from + 8; }, 20000);
    };

    for (int run = 0; run < 50 && ! HasFatalFailure(); ++run)
    {
        SCOPED_TRACE ("run " + juce::String (run).toStdString());
        ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.getCurrentPlaybackContext() != nullptr; }, 20000));

        if (run % 2 == 1)
        {
            transport.setPosition (te::TimePosition::fromSeconds (0.1 * (run % 7)));
            transport.play (false);
            ASSERT_TRUE (transport.isPlaying());
        }

        // Each export gives the device a new context: the listener goes after it again.
        listenAfterTheLiveGraph();
        ASSERT_TRUE (callbackRuns()) << "the JACK callback runs the live graph";
        if (transport.isPlaying())
            EXPECT_GT (callbacks.peak.load(), 0.01f) << "the live graph is heard as the export starts";

        const auto reply = exportWith ("session.export", R"({"format":"wav","stems":true})");
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        ASSERT_EQ (juce::JSON::toString (reply["stems"], true), "[\"Vocal.wav\", \"Keys.wav\"]");
        const juce::File folder (reply["stems_folder"].toString());
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.exporting*").isEmpty());
        EXPECT_TRUE (bounces().findChildFiles (juce::File::findFiles, false, "*.exporting*").isEmpty());
        const auto master = qtest::audio::read (juce::File (reply["file"].toString()));
        EXPECT_GT (master.getNumSamples(), 44100) << "the master is whole";
        EXPECT_GT (qtest::audio::peak (master), 0.05f) << "the master sounds";

        // Whole: as long as the song and its tails, sounding, and the same as the first run's.
        for (auto name : { "Vocal.wav", "Keys.wav" })
        {
            const auto stem = qtest::audio::read (folder.getChildFile (name));
            ASSERT_GT (stem.getNumSamples(), 44100) << name;
            ASSERT_GT (qtest::audio::peak (stem), 0.05f) << name;

            if (run == 0)
            {
                first[name] = stem;
                continue;
            }

            const auto& was = first[name];
            ASSERT_EQ (stem.getNumSamples(), was.getNumSamples()) << name;
            float worst = 0.0f;
            for (int ch = 0; ch < stem.getNumChannels(); ++ch)
                for (int i = 0; i < stem.getNumSamples(); ++i)
                    worst = std::max (worst, std::abs (stem.getSample (ch, i) - was.getSample (ch, i)));
            EXPECT_LT (worst, 1.0e-4f) << name;
        }
    }

    // After the last export the live graph is back and heard.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.getCurrentPlaybackContext() != nullptr; }, 20000));
    listenAfterTheLiveGraph();
    transport.setPosition (te::TimePosition());
    transport.play (false);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return callbacks.peak.load() > 0.05f; }, 20000));
    transport.stop (false, true);
}
