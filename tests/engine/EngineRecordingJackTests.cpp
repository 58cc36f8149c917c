#include "EngineJackSupport.h"
#include "EngineRecordingSupport.h"

#include "tests/support/JackServer.h"

#include <cstdio>
#include "tests/support/MessageLoop.h"

using namespace engine_recording_test;

namespace engine_recording_jack
{
    /** Runs a JACK tool of the test's server (it inherits JACK_DEFAULT_SERVER). */
    inline bool runJackTool (const juce::StringArray& args, juce::String* output = nullptr)
    {
        juce::ChildProcess p;
        if (! p.start (args))
            return false;
        auto out = p.readAllProcessOutput();
        if (output != nullptr)
            *output = out;
        return p.waitForProcessToFinish (5000) && p.getExitCode() == 0;
    }

    /** Sample positions where a click starts: the first loud sample after a quiet stretch. */
    inline std::vector<int> clickOnsets (const juce::AudioBuffer<float>& b)
    {
        std::vector<int> onsets;
        int quiet = 1 << 30;
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            if (std::abs (b.getSample (0, i)) > 0.01f)
            {
                if (quiet > 4800)
                    onsets.push_back (i);
                quiet = 0;
            }
            else
            {
                ++quiet;
            }
        }
        return onsets;
    }
}

class EngineRecordingJack : public qtest::TempHomeTest {};

TEST_F (EngineRecordingJack, AMetronomeRecordedThroughJackKeepsItsBeatToTheSample)
{
    qtest::JackServer jack (48000.0, 512);
    if (! qtest::JackServer::isInstalled() || ! juce::File ("/usr/bin/jack_metro").existsAsFile())
        GTEST_SKIP() << "jackd2 is not installed (tools/setup.sh installs it)";
    ASSERT_TRUE (jack.start()) << jack.getError().toStdString();

    te::Engine engine ("QuorvelRecordingJack");
    auto& dm = engine.getDeviceManager();
    dm.initialise (2, 2);
    dm.deviceManager.setCurrentAudioDeviceType ("JACK", true);
    ASSERT_NE (dm.getCurrentAudioDevice(), nullptr) << "no JACK device opened";
    ASSERT_GE (dm.getNumWaveInDevices(), 1);

    // The metronome of jackd2's examples, into the engine's first input.
    juce::ChildProcess metro;
    ASSERT_TRUE (metro.start (juce::StringArray { "/usr/bin/jack_metro", "-b", "120", "-n", "qmetro" }));
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        juce::String ports;
        return engine_recording_jack::runJackTool ({ "jack_lsp" }, &ports) && ports.contains ("qmetro:120_bpm");
    }, 10000));
    juce::String ports;
    engine_recording_jack::runJackTool ({ "jack_lsp" }, &ports);
    ASSERT_TRUE (ports.contains ("JUCEJack:in_1")) << ports;
    ASSERT_TRUE (engine_recording_jack::runJackTool ({ "jack_connect", "qmetro:120_bpm", "JUCEJack:in_1" }));

    auto edit = render_graph_test::makeEdit (engine, 1);
    auto editFile = home().getChildFile ("jack.tracktionedit");
    edit->editFileRetriever = [editFile] { return editFile; };
    auto& track = *te::getAudioTracks (*edit)[0];
    track.setName ("Metro");
    edit->setCountInMode (te::Edit::CountIn::none);
    auto& in = *dm.getWaveInDevice (0);
    in.setMonitorMode (te::InputDevice::MonitorMode::off);
    in.setBitDepth (32);
    auto* instance = edit->getEditInputDevices().getInstanceForDevice (in);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->setTarget (track.itemID, false, nullptr).wasOk());
    instance->setRecordingEnabled (track.itemID, true);

    engine_jack_support::ArmingClient arm (true), disarm (false);
    dm.addAudioClient (&arm);
    auto& transport = edit->getTransport();
    transport.ensureContextAllocated();
    dm.addAudioClient (&disarm);

    auto xrunCount = [&dm] { return dm.getCurrentAudioDevice() != nullptr ? dm.getCurrentAudioDevice()->getXRunCount() : 0; };
    const int xrunsBefore = xrunCount();
    const auto skippedBefore = dm.getNumSkippedCallbacks();
    ASSERT_TRUE (transport.record (false));
    ASSERT_NE (transport.getCurrentRecording(), nullptr);
    auto& recorder = transport.getCurrentRecording()->getAudioRecorder (0);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return transport.getPosition().inSeconds() >= 4.0; }, 20000));
    EXPECT_EQ (recorder.getNumOverruns(), 0);
    transport.stop (false, false);
    const auto playedSamples = (juce::int64) std::llround (transport.getPosition().inSeconds() * 48000.0);
    EXPECT_EQ (dm.getNumSkippedCallbacks() - skippedBefore, 0) << "the engine played every block JACK handed it";

    EXPECT_GT (disarm.blocks.load(), 300);
    EXPECT_EQ (disarm.allocations.load(), 0);
    // The last moments before the stop are still on their way back through the latencies.
    const int latency = dm.getInputLatencySamples() + dm.getOutputLatencySamples();

    // Cycles the server skipped (a busy machine: jackd runs without real-time priority here)
    // are missing from some clients and not others, so the beat can only be held to the sample
    // when the server skipped none. The server tells its clients of a skip on a thread of
    // their own, a moment later: the count is read once those messages are in.
    juce::Thread::sleep (500);
    const int xruns = xrunCount() - xrunsBefore;

    dm.removeAudioClient (&disarm);
    dm.removeAudioClient (&arm);
    transport.freePlaybackContext();
    metro.kill();
    dm.closeDevices();

    ASSERT_EQ (track.getNumClips(), 1);
    auto b = readFile (home().getChildFile ("recordings/Metro_1.wav"));
    EXPECT_GE (b.getNumSamples(), 4 * 48000 - latency - 1024);
    // However busy the machine, the take holds every sample of the timeline the engine played
    // (its blocks are placed by the frames they carry, never by a clock), less those still
    // on their way back through the latencies at the stop.
    EXPECT_EQ ((juce::int64) b.getNumSamples(), playedSamples - latency);
    auto onsets = engine_recording_jack::clickOnsets (b);
    ASSERT_GE (onsets.size(), 6u);
    if (xruns > 0)
        GTEST_SKIP() << "the JACK server skipped " << xruns << " cycles; the beat cannot be timed to the sample";
    // jackd runs here without real-time priority: on a machine busier than its cores the
    // beat between two clients of the server can break by whole stretches it does not report
    // (the checks above hold even then: the engine played and kept every block it was
    // handed), so the beat is timed only when the machine was quiet enough for a real-time
    // server to keep up.
    double load = 0;
    if (std::FILE* f = std::fopen ("/proc/loadavg", "r"))
    {
        if (std::fscanf (f, "%lf", &load) != 1)
            load = 0;
        std::fclose (f);
    }
    if (load > juce::SystemStats::getNumCpus())
        GTEST_SKIP() << "load " << load << " on " << juce::SystemStats::getNumCpus() << " cores; the beat is not timed to the sample";
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_EQ (onsets[i] - onsets[i - 1], 24000) << "click " << i;
}
