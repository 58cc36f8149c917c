// The audio server going away while a session window plays through it, and coming back: a
// JACK server of the test's own (dummy driver) is killed mid-play and started again. The
// status line and the transport say the output stopped and the transport stops; within 5 s
// of the server's return the window's ports are on it again, and a Play is heard by another
// JACK client recording those ports.

#include "tests/app/AppJackWindowFixture.h"
#include "daw/transport/TransportBar.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"

namespace app_audio_server_detail
{
    constexpr double asRate = AppJackWindowTest::jackRate;
    /** The ports the window's JACK client registers. */
    const juce::String ourClient ("JUCEJack");

    /** The ports of the server, as jack_lsp lists them (empty when it cannot reach it). */
    juce::StringArray serverPorts()
    {
        juce::ChildProcess lsp;
        if (! lsp.start ("jack_lsp", juce::ChildProcess::wantStdOut))
            return {};
        const auto out = lsp.readAllProcessOutput();
        lsp.waitForProcessToFinish (5000);
        return juce::StringArray::fromLines (out.trim());
    }

    bool ourPortsAreOn()
    {
        const auto ports = serverPorts();
        return ports.contains (ourClient + ":out_1") && ports.contains (ourClient + ":out_2");
    }

    /** Records `seconds` of our first output with jack_rec into the file; false when it could
        not be run to its end. */
    bool recordOurOutput (const juce::File& file, int seconds)
    {
        juce::ChildProcess rec;
        if (! rec.start (juce::StringArray { "jack_rec", "-f", file.getFullPathName(), "-d", juce::String (seconds), "-b", "16",
                                             ourClient + ":out_1" }, 0))
            return false;
        // The window's audio runs on the server's threads; its message loop goes on meanwhile.
        if (! qtest::pumpUntil ([&] { return ! rec.isRunning(); }, (seconds + 20) * 1000))
        {
            rec.kill();
            return false;
        }
        return file.existsAsFile();
    }
}

using namespace app_audio_server_detail;

class AppAudioServerJack : public AppJackWindowTest {};

TEST_F (AppAudioServerJack, AServerThatDiesWhilePlayingIsSaidAndTheWindowComesBackOnItWhenItReturns)
{
    if (! juce::File ("/usr/bin/jack_rec").existsAsFile() || ! juce::File ("/usr/bin/jack_lsp").existsAsFile())
        GTEST_SKIP() << "jack_rec and jack_lsp are not installed (tools/setup.sh installs jackd2)";

    // The session timer runs: its watchers are what notice the server go and come back.
    openOnJack (true);
    if (IsSkipped() || HasFatalFailure())
        return;

    ASSERT_TRUE (qtest::pumpUntil (ourPortsAreOn, 5000)) << serverPorts().joinIntoString (", ").toStdString();

    // One track playing a 60-s tone.
    const auto tone = home().getChildFile ("tone.wav");
    ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (440.0, 0.5f, 60.0, asRate), asRate, 16));
    auto& edit = *w->getEdit();
    const auto added = command ("track.add", "{\"path\": " + juce::JSON::toString (tone.getFullPathName()) + "}");
    ASSERT_TRUE ((bool) added["ok"]) << juce::JSON::toString (added).toStdString();

    // Every status line shown (the brain's own lines come and go beside them).
    juce::StringArray shown;
    w->statusShownForTest = [&shown] (const juce::String& text) { shown.add (text); };
    auto said = [&shown] (const juce::String& words) { return shown.joinIntoString ("\n").contains (words); };

    auto& transport = edit.getTransport();
    auto seconds = [&transport] { return transport.getPosition().inSeconds(); };
    ASSERT_TRUE ((bool) command ("transport.play_pause", "{}")["ok"]);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.isPlaying() && seconds() > 0.5; }, 10000)) << "it plays";

    // The server dies while it plays.
    jack.kill();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return said ("the audio output stopped"); }, 10000))
        << "status: " << shown.joinIntoString (" | ");
    EXPECT_FALSE (transport.isPlaying()) << "the transport stops";
    ASSERT_NE (w->transportBar, nullptr);
    EXPECT_TRUE (w->transportBar->notice.contains ("audio output stopped")) << w->transportBar->notice;
    const auto stoppedAt = seconds();

    // While it is away the window keeps looking; a Play is refused with the same words.
    qtest::pumpFor (1500);   // kept: several of the window's looks go by while the server is away, and none is to say it back
    EXPECT_FALSE (said ("audio output is back"));
    // (The brain's failing starts say their own lines meanwhile: the refusal says it again
    // unless the line already stands.)
    shown.clear();
    command ("transport.play_pause", "{}");
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_TRUE (qtest::pumpUntil ([&] { return said ("the audio output stopped") || w->statusText.contains ("the audio output stopped"); },
                                   2000))
        << w->statusText << "; shown: " << shown.joinIntoString (" | ");
    EXPECT_TRUE (w->transportBar->notice.contains ("audio output stopped")) << w->transportBar->notice;

    // Back: within 5 s the window's ports are on it again, and the window says so.
    ASSERT_TRUE (jack.start()) << jack.getError().toStdString();
    const auto backAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ourPortsAreOn() && said ("audio output is back"); }, 8000))
        << "status: " << shown.joinIntoString (" | ") << "; ports: " << serverPorts().joinIntoString (", ");
    EXPECT_LE (juce::Time::getMillisecondCounter() - backAt, 5000u) << "back within 5 s";
    EXPECT_TRUE (w->transportBar->notice.isEmpty()) << w->transportBar->notice;

    // A Play moves the play head, and the tone is heard by a client recording our port.
    ASSERT_TRUE ((bool) command ("transport.play_pause", "{}")["ok"]);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.isPlaying() && seconds() > stoppedAt + 0.5; }, 5000))
        << "the play head moves: " << seconds() << " from " << stoppedAt;
    const auto capture = home().getChildFile ("capture.wav");
    ASSERT_TRUE (recordOurOutput (capture, 2));
    const auto heard = qtest::audio::read (capture);
    ASSERT_GT (heard.getNumSamples(), (int) asRate) << "a second and more was recorded";
    EXPECT_GT (qtest::audio::peak (heard), 0.05f) << "the tone goes out through the server again";

    transport.stop (false, false);
    w->statusShownForTest = nullptr;
}
