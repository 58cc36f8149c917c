/*
 * Plays a two-second edit through a real JACK server and follows the transport position in real
 * time until it reaches the end. Two audio clients registered around the playback context supply
 * the block and allocation counts checked afterwards. The server must be running before the engine
 * opens its device.
 */
#include "EngineTransportSupport.h"

#include "EngineJackSupport.h"
#include "tests/support/JackServer.h"

using namespace transport_test;

class EngineTransportJack : public qtest::TempHomeTest {};

TEST_F (EngineTransportJack, TheEnginePlaysATwoSecondEditThroughJack)
{
    qtest::JackServer jack (48000.0, 512);
    if (! qtest::JackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed (tools/setup.sh installs jackd2)";
    ASSERT_TRUE (jack.start()) << jack.getError().toStdString();

    te::Engine engine ("QuorvelTransportJack");
    auto& dm = engine.getDeviceManager();
    dm.initialise (0, 2);
    dm.deviceManager.setCurrentAudioDeviceType ("JACK", true);
    ASSERT_NE (dm.getCurrentAudioDevice(), nullptr) << "no JACK device opened";
    ASSERT_EQ (dm.getCurrentAudioDevice()->getTypeName(), "JACK");

    auto edit = render_graph_test::makeEdit (engine, 1);
    auto source = render_graph_test::writeSource (home(), "two", render_graph_test::dc (0.25f, 2 * 48000));
    // The clip lasts as long as its 96000-sample source at 48 kHz, which makes the edit exactly 2
    // s long.
    render_graph_test::addClip (*te::getAudioTracks (*edit)[0], source, 0.0, 2.0);
    ASSERT_NEAR (edit->getLength().inSeconds(), 2.0, 1.0e-9);

    engine_jack_support::ArmingClient arm (true), disarm (false);
    // Keep this order: arm is added before the context is allocated and disarm after it.
    dm.addAudioClient (&arm);
    auto& transport = edit->getTransport();
    transport.ensureContextAllocated();
    dm.addAudioClient (&disarm);

    ASSERT_NE (transport.getCurrentPlaybackContext(), nullptr);
    EXPECT_EQ (transport.getCurrentPlaybackContext()->getSampleRate(), 48000.0);

    transport.play (false);
    const auto started = juce::Time::getMillisecondCounterHiRes();

    // The dummy driver runs in real time: about two seconds, with a generous bound.
    double last = 0.0;
    bool wentBack = false;
    EXPECT_TRUE (qtest::pumpUntil ([&]
    {
        auto p = transport.getPosition().inSeconds();
        // Latches, so a single backward step between polls fails the test even if the position
        // recovers.
        wentBack = wentBack || p < last;
        last = p;
        return p >= 2.0;
    }, 15000)) << "position reached " << transport.getPosition().inSeconds();

    EXPECT_FALSE (wentBack);
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 1500.0) << "faster than real time";
    // Two seconds at 48000 Hz in blocks of 512 is about 187 callbacks; 150 leaves slack.
    EXPECT_GT (disarm.blocks.load(), 150);
    EXPECT_EQ (disarm.allocations.load(), 0);

    transport.stop (false, false);
    EXPECT_GE (transport.getPosition().inSeconds(), 2.0);
    EXPECT_NEAR ((double) transport.state[te::IDs::position], transport.getPosition().inSeconds(), 1.0e-9);

    // Both clients are locals, so they are unregistered before they go out of scope.
    dm.removeAudioClient (&disarm);
    dm.removeAudioClient (&arm);
    transport.freePlaybackContext();
    dm.closeDevices();
}
