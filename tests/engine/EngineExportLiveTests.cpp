// An export of the mix and its stems, run on a thread of its own as the window's export thread
// runs it, while another thread drives the device's callback: the live graph is let go of for
// each render and made again after, and every file comes out whole and the same each time,
// with the transport stopped and playing. (The thread-sanitizer build runs this to find races
// between the renders and the live callback.)
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/ExportLock.h"
#include "daw/export/ExportSequence.h"
#include "daw/export/ExportStems.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/session/EngineSettings.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <atomic>
#include <map>
#include <thread>

namespace
{
    namespace te = tracktion::engine;
    constexpr double deviceRate = 48000.0;
    constexpr int deviceBlock = 512;

    /** Pulls blocks through the device's callback on a thread of its own, as a device's
        callback thread does, keeping the loudest sample it was given. */
    struct CallbackThread
    {
        explicit CallbackThread (qtest::FakeAudioIODevice& d) : device (d)
        {
            thread = std::thread ([this]
            {
                while (! stop.load())
                {
                    device.processBlock (deviceBlock);
                    float p = 0.0f;

                    for (int ch = 0; ch < 2; ++ch)
                        p = std::max (p, device.getOutputBuffer().getMagnitude (ch, 0, deviceBlock));

                    if (p > peak.load())
                        peak.store (p);

                    blocks.fetch_add (1);
                    std::this_thread::yield();
                }
            });
        }

        ~CallbackThread()
        {
            stop.store (true);
            thread.join();
        }

        /** Runs the message loop until the thread has pulled n more blocks. */
        bool pull (int n)
        {
            const auto target = blocks.load() + n;
            return qtest::pumpUntil ([this, target] { return blocks.load() >= target; }, 60000);
        }

        qtest::FakeAudioIODevice& device;
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::atomic<float> peak { 0.0f };
        std::thread thread;
    };

    /** The export's steps on the edit as the window's export thread takes them: the borrow,
        the master, the stems, the hand-back. */
    struct ExportThread : public juce::Thread
    {
        ExportThread (te::Engine& e, te::Edit& ed, const juce::File& m, std::vector<te::AudioTrack::Ptr> c)
            : juce::Thread ("export"), engine (e), edit (ed), master (m),
              measure (m.getSiblingFile ("before " + m.getFileName())), candidates (std::move (c)) {}

        void run() override
        {
            dawsession::ExportBorrow borrow;
            {
                const dawexport::WorkerLock lock;

                if (! lock.held())
                    return;

                dawexport::takeBorrow (edit, borrow);
            }

            dawsession::RenderOptions base;
            base.sampleRate = deviceRate;
            base.progress = &progress;
            base.progressSpan = 1.0f / (float) (candidates.size() + 1);
            base.cancel = &cancel;

            // The measure before the master's limiter, as an export toward a loudness target
            // takes it: the master's chain cut at its limiter for a render, then uncut.
            te::Plugin::Ptr cut;
            {
                const dawexport::WorkerLock lock;

                if (lock.held())
                    cut = dawexport::cutMasterChainAtLastLimiter (edit);
            }

            auto measureOptions = base;
            measureOptions.bitDepth = 32;
            measureOptions.error = &error;
            measured = cut != nullptr && dawsession::renderEditToFile (engine, edit, measure, measureOptions);
            {
                const dawexport::WorkerLock lock;

                if (lock.held())
                    dawexport::uncutMasterChain (edit, cut);
            }

            auto masterOptions = base;
            masterOptions.error = &error;
            masterOk = dawsession::renderEditToFile (engine, edit, master, masterOptions);

            if (masterOk)
                stems = dawexport::renderStems (engine, edit, borrow, candidates, base, master, false, "wav", cancel);

            const dawexport::WorkerLock lock;

            if (lock.held())
                dawexport::giveBackTracks (edit, borrow);
        }

        te::Engine& engine;
        te::Edit& edit;
        const juce::File master, measure;
        const std::vector<te::AudioTrack::Ptr> candidates;
        std::atomic<float> progress { 0.0f };
        std::atomic<bool> cancel { false };
        bool masterOk = false, measured = false;
        juce::String error;
        dawexport::StemsOutcome stems;
    };
}

class EngineExportLive : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> (std::make_unique<dawsession::EngineSettings> ("QuorvelExportLiveTests"),
                                               std::make_unique<dawsession::DawUIBehaviour>(),
                                               std::make_unique<dawsession::DawEngineBehaviour>());
        dawsession::registerNativeNodes (*engine);

        qtest::FakeAudioDeviceOptions o;
        o.sampleRate = deviceRate;
        o.blockSize = deviceBlock;
        o.numInputChannels = 0;
        fake = qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, o);
        ASSERT_NE (fake, nullptr);

        edit = te::createEmptyEdit (*engine, home().getChildFile ("songs/song.tracktionedit"));

        while (! te::getAudioTracks (*edit).isEmpty())
            edit->deleteTrack (te::getAudioTracks (*edit).getFirst());

        render_graph_test::makeUnity (edit->getMasterVolumePlugin());
    }

    void TearDown() override
    {
        edit.reset();
        engine->getDeviceManager().deviceManager.closeAudioDevice();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    /** A track with a device chain first, a unity fader and a sine clip. */
    te::DeviceChainPlugin& lane (const juce::String& name, double frequency, double start)
    {
        te::DeviceChainPlugin* chain = nullptr;
        auto* t = dawsession::addBlankAudioTrack (*edit, name, &chain);
        render_graph_test::makeUnity (t->getVolumePlugin());
        const auto file = render_graph_test::writeSource (home(), name, qtest::audio::sine (frequency, 0.4f, 1.0, deviceRate));
        render_graph_test::addClip (*t, file, start, 1.0);
        return *chain;
    }

    std::unique_ptr<te::Engine> engine;
    qtest::FakeAudioIODevice* fake = nullptr;
    std::unique_ptr<te::Edit> edit;
};

TEST_F (EngineExportLive, MixAndStemsRenderedWhileAnotherThreadRunsTheCallbackAreWholeAndTheSameEachTime)
{
    // Every device with a time of its own: the IR Reverb's convolution, the reverb and the
    // delay on a send's return and in the chain, chorus, flanger and the auto filter's LFO.
    lane ("Vocal", 440.0, 0.0).setChain (juce::JSON::parse (R"({"entries": [{"type": "send_return", "send_db": -6, "return_entries": [
        {"type": "return_convolution", "ir": "plate", "decay_s": 0.6}, {"type": "return_reverb", "decay_s": 0.5},
        {"type": "return_delay", "delay_ms": 120, "feedback": 0.3}]}]})"));
    lane ("Keys", 220.0, 0.25).setChain (juce::JSON::parse (R"({"entries": [{"type": "chorus"}, {"type": "flanger", "depth": 0.5},
        {"type": "auto_filter"}, {"type": "return_delay", "delay_ms": 90}, {"type": "return_reverb", "decay_s": 0.4},
        {"type": "return_convolution", "ir": "room", "decay_s": 0.4}]})"));
    // A track that plays into another: its stem goes straight to the master meanwhile.
    lane ("Pad", 330.0, 0.5).setChain (juce::JSON::parse (R"({"entries": [{"type": "return_delay", "delay_ms": 60}]})"));
    te::getAudioTracks (*edit)[2]->getOutput().setOutputToTrack (te::getAudioTracks (*edit)[1]);

    // A master chain whose limiter aims at a loudness: the export measures before it.
    auto masterPlugin = edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
    edit->getMasterPluginList().insertPlugin (masterPlugin, 0);
    auto& masterChain = dynamic_cast<te::DeviceChainPlugin&> (*masterPlugin);
    masterChain.setChain (juce::JSON::parse (R"({"entries": [{"type": "limiter", "target_lufs_i": -14.0, "enabled": true}]})"));
    const auto masterDescription = juce::JSON::toString (masterChain.getChainVar(), true);

    std::vector<te::AudioTrack::Ptr> candidates;
    for (auto* t : te::getAudioTracks (*edit))
        candidates.push_back (t);

    auto& transport = edit->getTransport();
    transport.ensureContextAllocated (true);
    ASSERT_NE (transport.getCurrentPlaybackContext(), nullptr);

    CallbackThread callback (*fake);
    std::map<juce::String, juce::AudioBuffer<float>> first;
    const auto bounces = home().getChildFile ("bounces");
    bounces.createDirectory();
    const auto master = bounces.getChildFile ("mix.wav");
    const auto stemsFolder = dawexport::stemsFolderFor (master);

    constexpr int rounds = 6;

    for (int round = 0; round < rounds && ! HasFatalFailure(); ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round).toStdString());
        ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.getCurrentPlaybackContext() != nullptr; }, 20000));
        const bool playing = round % 2 == 1;

        if (playing)
        {
            transport.setPosition (te::TimePosition::fromSeconds (0.1 * round));
            transport.play (false);
            ASSERT_TRUE (transport.isPlaying());
        }

        // The live graph is heard (while playing) as the export starts.
        callback.peak.store (0.0f);
        ASSERT_TRUE (callback.pull (16));
        if (playing)
            EXPECT_GT (callback.peak.load(), 0.01f) << "the callback plays the live graph";

        ExportThread exporter (*engine, *edit, master, candidates);
        const auto blocksBefore = callback.blocks.load();
        ASSERT_TRUE (exporter.startThread());
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! exporter.isThreadRunning(); }, 600000)) << "the export ends";
        EXPECT_GT (callback.blocks.load(), blocksBefore) << "the callback ran on through the export";

        ASSERT_TRUE (exporter.measured) << exporter.error;
        ASSERT_TRUE (exporter.masterOk) << exporter.error;
        EXPECT_EQ (juce::JSON::toString (masterChain.getChainVar(), true), masterDescription) << "the master's chain is uncut";
        EXPECT_EQ (exporter.stems.written, juce::StringArray ({ "Vocal.wav", "Keys.wav", "Pad.wav" }));
        EXPECT_TRUE (exporter.stems.notWritten.isEmpty()) << exporter.stems.notWritten.joinIntoString (", ");
        EXPECT_TRUE (exporter.stems.silent.isEmpty()) << exporter.stems.silent.joinIntoString (", ");
        EXPECT_TRUE (stemsFolder.findChildFiles (juce::File::findFiles, false, "*.exporting*").isEmpty());
        EXPECT_TRUE (bounces.findChildFiles (juce::File::findFiles, false, "*.exporting*").isEmpty());
        EXPECT_FALSE (transport.isPlaying()) << "a render stops the transport";
        EXPECT_EQ (te::getAudioTracks (*edit)[2]->getOutput().getDestinationTrack(), te::getAudioTracks (*edit)[1])
            << "the borrowed output is given back";

        // Whole: as long as the song and its tails, sounding, and the same as the first round's.
        const std::vector<std::pair<juce::String, juce::File>> files { { "mix", master },
                                                                       { "before the limiter", exporter.measure },
                                                                       { "Vocal", stemsFolder.getChildFile ("Vocal.wav") },
                                                                       { "Keys", stemsFolder.getChildFile ("Keys.wav") },
                                                                       { "Pad", stemsFolder.getChildFile ("Pad.wav") } };

        for (const auto& [name, file] : files)
        {
            const auto sound = qtest::audio::read (file);
            ASSERT_GT (sound.getNumSamples(), (int) (1.25 * deviceRate)) << name;
            ASSERT_GT (sound.getMagnitude (0, 0, sound.getNumSamples()), 0.05f) << name;

            if (round == 0)
            {
                first[name] = sound;
                continue;
            }

            const auto& was = first[name];
            ASSERT_EQ (sound.getNumSamples(), was.getNumSamples()) << name;
            float worst = 0.0f;

            for (int ch = 0; ch < sound.getNumChannels(); ++ch)
                for (int i = 0; i < sound.getNumSamples(); ++i)
                    worst = std::max (worst, std::abs (sound.getSample (ch, i) - was.getSample (ch, i)));

            EXPECT_LT (worst, 1.0e-4f) << name;
        }
    }

    // After the last export the live graph is back and heard.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.getCurrentPlaybackContext() != nullptr; }, 20000));
    transport.setPosition (te::TimePosition());
    transport.play (false);
    callback.peak.store (0.0f);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return callback.peak.load() > 0.05f; }, 20000)) << "the live graph plays again";
    transport.stop (false, true);
    ASSERT_TRUE (callback.pull (4));
}
