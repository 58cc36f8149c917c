#include "engine/devices/DeviceManager.h"
#include "engine/devices/WaveOutputDevice.h"
#include "engine/model/Engine.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/JackServer.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

namespace device_jack_tests
{
    /** Counts the blocks the device runs and checks that the outputs come cleared. */
    struct CountingClient : public te::DeviceManager::AudioClient
    {
        void deviceAboutToStart (double sr, int bs) override   { rate = sr; block = bs; }
        void deviceStopped() override                          {}

        void renderBlock (const float* const*, int, float* const* outs, int numOuts, int n) noexcept override
        {
            for (int c = 0; c < numOuts; ++c)
                for (int i = 0; i < n; ++i)
                    if (outs[c][i] != 0.0f)
                        dirtyOutputs = true;

            samples += n;
            ++blocks;
        }

        std::atomic<double> rate { 0 };
        std::atomic<int> block { 0 }, blocks { 0 };
        std::atomic<int64_t> samples { 0 };
        std::atomic<bool> dirtyOutputs { false };
    };
}

class EngineDeviceJack : public qtest::TempHomeTest {};

TEST_F (EngineDeviceJack, TheEngineOpensTheJackDeviceAndRunsItsCallback)
{
    qtest::JackServer jack (48000.0, 512);

    if (! qtest::JackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed (tools/setup.sh installs jackd2)";

    ASSERT_TRUE (jack.start()) << jack.getError().toStdString();

    te::Engine engine ("QuorvelJackTests");
    auto& dm = engine.getDeviceManager();
    dm.initialise (0, 2);

    dm.deviceManager.setCurrentAudioDeviceType ("JACK", true);
    auto* device = dm.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "no JACK device opened";
    EXPECT_EQ (device->getTypeName(), "JACK");

    device_jack_tests::CountingClient client;
    dm.addAudioClient (&client);

    EXPECT_EQ (dm.getSampleRate(), 48000.0);
    EXPECT_EQ (dm.getBlockSize(), 512);
    EXPECT_EQ (client.rate.load(), 48000.0);
    EXPECT_EQ (client.block.load(), 512);

    // The dummy driver runs in real time: 20 blocks of 512 at 48 kHz take about 0.2 s.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return client.blocks.load() >= 20; }, 10000))
        << "blocks seen: " << client.blocks.load();
    EXPECT_FALSE (client.dirtyOutputs.load());
    EXPECT_EQ (client.samples.load() % 512, 0);

    qtest::pumpUntil ([&] { return dm.getNumWaveOutDevices() > 0; }, 2000);
    EXPECT_GE (dm.getNumWaveOutDevices(), 1);

    dm.removeAudioClient (&client);
    const auto after = client.blocks.load();
    qtest::pumpFor (100);
    EXPECT_EQ (client.blocks.load(), after) << "a removed client was called again";

    dm.closeDevices();
}

// A JACK server stopped under the engine calls each of its clients twice as it goes (its
// "info" shutdown call and then the plain one). The device is let go of as soon as it is seen
// closed, as the window does, and the server comes back each round: the process lives through
// every round, the device of each round plays again, and every lost device is kept, not freed
// under the server's second call; a device the engine closes itself is freed.
TEST_F (EngineDeviceJack, ADeviceLostWithItsServerIsLetGoOfAtOnceAndTheServerComesBackFiveTimes)
{
    if (! qtest::JackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed (tools/setup.sh installs jackd2)";

    qtest::JackServer jack (48000.0, 512);
    ASSERT_TRUE (jack.start()) << jack.getError().toStdString();

    te::Engine engine ("QuorvelJackTests");
    auto& dm = engine.getDeviceManager();
    dm.initialise (0, 2);
    dm.deviceManager.setCurrentAudioDeviceType ("JACK", true);
    ASSERT_NE (dm.getCurrentAudioDevice(), nullptr) << "no JACK device opened";

    device_jack_tests::CountingClient client;
    dm.addAudioClient (&client);
    const int keptBefore = te::AudioDeviceManagerWithKeptJack::lostJackDevicesKept();

    for (int round = 1; round <= 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const int blocks = client.blocks.load();
        ASSERT_TRUE (qtest::pumpUntil ([&] { return client.blocks.load() >= blocks + 10; }, 10000)) << "the device did not play";

        jack.askToEnd();
        ASSERT_TRUE (qtest::pumpUntil ([&] { return dm.hasLostAudioDevice(); }, 10000)) << "the device was not seen lost";
        dm.releaseLostAudioDevice();
        EXPECT_EQ (dm.getCurrentAudioDevice(), nullptr);

        // The device hears of the end before the server has taken its clients out of its
        // metadata database: it is let end by itself (killed, it would leave the database
        // locked for every server after it).
        EXPECT_TRUE (jack.endsWithin (10000)) << "the server asked to end did not end";
        jack.kill();   // only a server that did not end
        EXPECT_EQ (te::AudioDeviceManagerWithKeptJack::lostJackDevicesKept(), keptBefore + round);

        ASSERT_TRUE (jack.start()) << jack.getError().toStdString();
        ASSERT_TRUE (dm.reopenLostAudioDevice()) << "the device did not open on the server that came back";
        ASSERT_NE (dm.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (dm.getCurrentAudioDevice()->getTypeName(), "JACK");
    }

    const int blocks = client.blocks.load();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return client.blocks.load() >= blocks + 10; }, 10000)) << "the last device did not play";
    EXPECT_EQ (client.rate.load(), 48000.0) << "the client heard of the device it plays on";

    dm.removeAudioClient (&client);
    dm.closeDevices();
    EXPECT_EQ (te::AudioDeviceManagerWithKeptJack::lostJackDevicesKept(), keptBefore + 5) << "a device closed by the engine is freed";
}
