#include "EngineJackSupport.h"
#include "EngineRecordingSupport.h"

#include "tests/support/JackServer.h"
#include "tests/support/MessageLoop.h"

#include <dlfcn.h>

using namespace engine_recording_test;

namespace engine_recording_jack
{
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

    /** A JACK client of the test's own, through libjack as JUCE loads it: port "click"
        sounds a 64-frame click on every frame of the server's that is a whole number of
        beats (its frame counter, not its own count of the cycles it ran), and port "frames"
        carries the server's frame each sample was made for (modulo 2^23, exact in a float). */
    struct FrameMetronome
    {
        explicit FrameMetronome (int framesPerBeat) : beat ((juce::uint32) framesPerBeat) {}
        ~FrameMetronome()   { close(); }

        static constexpr juce::int64 frameRange = 1 << 23;
        static constexpr int clickFrames = 64;

        static juce::int64 frameOf (float sample)     { return (juce::int64) std::llround ((double) sample * (double) frameRange); }
        static juce::int64 framesBetween (juce::int64 from, juce::int64 to)
        {
            return ((to - from) % frameRange + frameRange) % frameRange;
        }

        bool open (const juce::String& serverName)
        {
            lib = ::dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);
            if (lib == nullptr)
                return fail ("libjack.so.0 cannot be loaded");

            using OpenFn = void* (*) (const char*, int, int*, ...);
            using RegisterFn = void* (*) (void*, const char*, const char*, unsigned long, unsigned long);
            using ProcessFn = int (*) (void*, int (*) (juce::uint32, void*), void*);
            using ActivateFn = int (*) (void*);

            auto openClient = reinterpret_cast<OpenFn> (::dlsym (lib, "jack_client_open"));
            auto registerPort = reinterpret_cast<RegisterFn> (::dlsym (lib, "jack_port_register"));
            auto setProcess = reinterpret_cast<ProcessFn> (::dlsym (lib, "jack_set_process_callback"));
            auto activate = reinterpret_cast<ActivateFn> (::dlsym (lib, "jack_activate"));
            getBuffer = reinterpret_cast<BufferFn> (::dlsym (lib, "jack_port_get_buffer"));
            lastFrameTime = reinterpret_cast<FrameFn> (::dlsym (lib, "jack_last_frame_time"));
            connectPorts = reinterpret_cast<ConnectFn> (::dlsym (lib, "jack_connect"));
            closeClient = reinterpret_cast<CloseFn> (::dlsym (lib, "jack_client_close"));

            if (openClient == nullptr || registerPort == nullptr || setProcess == nullptr || activate == nullptr
                || getBuffer == nullptr || lastFrameTime == nullptr || connectPorts == nullptr || closeClient == nullptr)
                return fail ("libjack lacks a function the metronome needs");

            constexpr int noStartServer = 0x01, useServerName = 0x04;
            constexpr unsigned long isOutput = 0x2;
            int status = 0;
            client = openClient ("qmetro", noStartServer | useServerName, &status, serverName.toRawUTF8());
            if (client == nullptr)
                return fail ("the metronome could not join the server");

            clickPort = registerPort (client, "click", "32 bit float mono audio", isOutput, 0);
            framePort = registerPort (client, "frames", "32 bit float mono audio", isOutput, 0);
            if (clickPort == nullptr || framePort == nullptr || setProcess (client, &FrameMetronome::process, this) != 0
                || activate (client) != 0)
                return fail ("the metronome's ports could not be made");

            return true;
        }

        bool connect (const char* clickTo, const char* framesTo)
        {
            if (connectPorts (client, "qmetro:click", clickTo) != 0 || connectPorts (client, "qmetro:frames", framesTo) != 0)
                return fail ("the metronome could not be connected");
            return true;
        }

        void close()
        {
            if (client != nullptr && closeClient != nullptr)
                closeClient (client);
            client = nullptr;
        }

        juce::String error;

    private:
        using BufferFn = void* (*) (void*, juce::uint32);
        using FrameFn = juce::uint32 (*) (const void*);
        using ConnectFn = int (*) (void*, const char*, const char*);
        using CloseFn = int (*) (void*);

        bool fail (const juce::String& why)    { error = why; close(); return false; }

        static int process (juce::uint32 numFrames, void* arg)
        {
            auto& m = *static_cast<FrameMetronome*> (arg);
            auto* click = static_cast<float*> (m.getBuffer (m.clickPort, numFrames));
            auto* frames = static_cast<float*> (m.getBuffer (m.framePort, numFrames));
            const auto first = m.lastFrameTime (m.client);

            for (juce::uint32 i = 0; i < numFrames; ++i)
            {
                const auto frame = first + i;
                click[i] = frame % m.beat < (juce::uint32) clickFrames ? 0.5f : 0.0f;
                frames[i] = (float) ((double) (frame % (juce::uint32) frameRange) / (double) frameRange);
            }

            return 0;
        }

        const juce::uint32 beat;
        void* lib = nullptr;
        void* client = nullptr;
        void* clickPort = nullptr;
        void* framePort = nullptr;
        BufferFn getBuffer = nullptr;
        FrameFn lastFrameTime = nullptr;
        ConnectFn connectPorts = nullptr;
        CloseFn closeClient = nullptr;
    };
}

class EngineRecordingJack : public qtest::TempHomeTest {};

TEST_F (EngineRecordingJack, AMetronomeRecordedThroughJackKeepsItsBeatToTheSample)
{
    using engine_recording_jack::FrameMetronome;
    constexpr int beatFrames = 24000;   // 120 bpm at 48 kHz

    // Synchronous: every client runs in every cycle the server makes, however busy the
    // machine (jackd runs here without real-time priority).
    qtest::JackServer jack (48000.0, 512, true);
    if (! qtest::JackServer::isInstalled())
        GTEST_SKIP() << "jackd2 is not installed (tools/setup.sh installs it)";
    ASSERT_TRUE (jack.start()) << jack.getError().toStdString();

    te::Engine engine ("QuorvelRecordingJack");
    auto& dm = engine.getDeviceManager();
    dm.initialise (2, 2);
    dm.deviceManager.setCurrentAudioDeviceType ("JACK", true);
    ASSERT_NE (dm.getCurrentAudioDevice(), nullptr) << "no JACK device opened";
    ASSERT_GE (dm.getNumWaveInDevices(), 1);

    // A metronome of the test's own on the server: its clicks sit on the server's frames,
    // and its second port carries the frame each sample was made for.
    FrameMetronome metro (beatFrames);
    ASSERT_TRUE (metro.open (jack.getName())) << metro.error;
    ASSERT_TRUE (metro.connect ("JUCEJack:in_1", "JUCEJack:in_2")) << metro.error;

    auto edit = render_graph_test::makeEdit (engine, 1);
    auto editFile = home().getChildFile ("jack.tracktionedit");
    edit->editFileRetriever = [editFile] { return editFile; };
    auto& track = *te::getAudioTracks (*edit)[0];
    track.setName ("Metro");
    edit->setCountInMode (te::Edit::CountIn::none);
    auto& in = *dm.getWaveInDevice (0);
    ASSERT_EQ (in.getChannels().size(), 2u) << "the first two inputs are one stereo input";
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

    const auto skippedBefore = dm.getNumSkippedCallbacks();
    ASSERT_TRUE (transport.record (false));
    ASSERT_NE (transport.getCurrentRecording(), nullptr);
    auto& recorder = transport.getCurrentRecording()->getAudioRecorder (0);

    // Four seconds of the frames the server delivered, however long they take to come.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.getPosition().inSeconds() >= 4.0; }, 120000));
    EXPECT_EQ (recorder.getNumOverruns(), 0);
    transport.stop (false, false);
    const auto playedSamples = (juce::int64) std::llround (transport.getPosition().inSeconds() * 48000.0);
    EXPECT_EQ (dm.getNumSkippedCallbacks() - skippedBefore, 0) << "the engine played every block JACK handed it";

    EXPECT_GE (disarm.blocks.load(), 4 * 48000 / 512);
    EXPECT_EQ (disarm.allocations.load(), 0);
    // The last moments before the stop are still on their way back through the latencies.
    const int latency = dm.getInputLatencySamples() + dm.getOutputLatencySamples();

    dm.removeAudioClient (&disarm);
    dm.removeAudioClient (&arm);
    transport.freePlaybackContext();
    metro.close();
    dm.closeDevices();

    ASSERT_EQ (track.getNumClips(), 1);
    auto b = readFile (home().getChildFile ("recordings/Metro_1.wav"));
    ASSERT_EQ (b.getNumChannels(), 2);
    // The take holds what was recorded until the four seconds were seen played, and no more
    // than the engine played (the transport may play a block past the recording's end).
    EXPECT_GE ((juce::int64) b.getNumSamples(), 4 * 48000 - latency);
    EXPECT_LE ((juce::int64) b.getNumSamples(), playedSamples - latency);

    // Every recorded sample follows the one before in the server's frames: the next frame,
    // or (where the server made no cycle for anyone) whole cycles later. The recording
    // neither drops nor repeats nor moves a sample of what it was handed.
    std::vector<juce::int64> frames ((size_t) b.getNumSamples());
    for (int i = 0; i < b.getNumSamples(); ++i)
        frames[(size_t) i] = FrameMetronome::frameOf (b.getSample (1, i));

    int breaks = 0;
    for (int i = 1; i < b.getNumSamples(); ++i)
    {
        const auto step = FrameMetronome::framesBetween (frames[(size_t) i - 1], frames[(size_t) i]);
        if (step != 1 && (step < 1 || (step - 1) % jack.getBlockSize() != 0))
            if (++breaks <= 5)
                ADD_FAILURE() << "sample " << i << " is " << step << " frames after the one before";
    }
    EXPECT_EQ (breaks, 0);

    // The beat: each click starts on its own frame of the server's, a beat after the one
    // before (the server makes every cycle: its frame counter moves on by whole cycles).
    auto onsets = engine_recording_jack::clickOnsets (b);
    ASSERT_GE (onsets.size(), 6u);
    for (size_t k = 0; k < onsets.size(); ++k)
    {
        const auto frame = frames[(size_t) onsets[k]];
        EXPECT_EQ (frame % beatFrames, 0) << "click " << k << " at frame " << frame;

        if (k > 0)
        {
            const auto apart = FrameMetronome::framesBetween (frames[(size_t) onsets[k - 1]], frame);
            EXPECT_EQ (apart, beatFrames) << "click " << k << ": the clicks come a beat apart";
        }
    }
}
