/*
 * Drives the device manager and its wave and MIDI devices through a fake audio device and virtual
 * MIDI ports, so that the tests need no hardware. The fixture gives each test a fresh engine;
 * openFake puts a device under it, and processBlock on that device runs the audio callback on the
 * calling thread, which hands the block to the added clients. Clients and consumers are owned by
 * the tests and have to be removed before they are destroyed, as the engine lives on until
 * TearDown. restartEngine makes a new engine on the same settings and so shows what has been
 * stored.
 */
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/devices/WaveOutputDevice.h"
#include "engine/model/Engine.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;


namespace device_manager_tests
{
    /** Writes a constant into one output channel and copies an input into another, as a
        playback context adds its mix into the device's outputs. */
    struct RecordingClient : public te::DeviceManager::AudioClient
    {
        // copyFromInput and copyToOutput go together: with both left at -1 nothing is copied.
        RecordingClient (float level, int outChannel, int copyFromInput = -1, int copyToOutput = -1)
            : constant (level), channel (outChannel), copyIn (copyFromInput), copyOut (copyToOutput) {}

        void deviceAboutToStart (double sr, int bs) override    { ++starts; startRate = sr; startBlock = bs; }
        void deviceStopped() override                           { ++stops; }

        // Adds to the outputs instead of setting them, since all clients share the same buffers: a
        // client that assigned would wipe out what the ones before it added.
        void renderBlock (const float* const* ins, int numIns, float* const* outs, int numOuts, int n) noexcept override
        {
            ++blocks;
            lastNumSamples = n;
            lastNumInputs = numIns;

            // A device may have fewer channels than the client wants; the client then writes
            // nothing but still counts the block.
            if (channel < numOuts)
                for (int i = 0; i < n; ++i)
                    outs[channel][i] += constant;

            if (copyIn >= 0 && copyIn < numIns && copyOut < numOuts)
                for (int i = 0; i < n; ++i)
                    outs[copyOut][i] += ins[copyIn][i];
        }

        float constant;
        int channel, copyIn, copyOut;
        // Plain ints are enough because the tests that use this client call processBlock from
        // their own thread.
        int starts = 0, stops = 0, blocks = 0, lastNumSamples = 0, lastNumInputs = 0;
        double startRate = 0;
        int startBlock = 0;
    };

    /** Fresh options of the fake device; tests change what they need. */
    inline qtest::FakeAudioDeviceOptions fakeOptions (double rate, int block, int ins, int outs)
    {
        qtest::FakeAudioDeviceOptions o;
        o.sampleRate = rate;
        o.blockSize = block;
        o.numInputChannels = ins;
        o.numOutputChannels = outs;
        return o;
    }

    // Puts names, order and on/off state into one list, so that a single comparison shows the
    // whole layout.
    inline juce::StringArray waveInNames (te::DeviceManager& dm)
    {
        juce::StringArray names;

        for (int i = 0; i < dm.getNumWaveInDevices(); ++i)
            names.add (dm.getWaveInDevice (i)->getName() + (dm.getWaveInDevice (i)->isEnabled() ? "" : " (off)"));

        return names;
    }

    inline juce::StringArray waveOutNames (te::DeviceManager& dm)
    {
        juce::StringArray names;

        for (int i = 0; i < dm.getNumWaveOutDevices(); ++i)
            names.add (dm.getWaveOutDevice (i)->getName());

        return names;
    }

    // The manager owns the device: the pointer is good until the device is closed or another one
    // is opened, and tests check it for null before using it.
    inline qtest::FakeAudioIODevice* openFake (te::DeviceManager& dm, const qtest::FakeAudioDeviceOptions& o)
    {
        return qtest::openFakeAudioDevice (dm.deviceManager, o);
    }
}

using namespace device_manager_tests;

class EngineDeviceManager : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class sets up the temporary home first, because the engine keeps its settings
        // there.
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelDeviceTests");
    }

    void TearDown() override
    {
        // The engine goes first, while the home it may still write to exists.
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    // Looked up at each call, since restartEngine destroys the engine and with it the manager that
    // a stored reference would point to.
    te::DeviceManager& dm() { return engine->getDeviceManager(); }

    /** A second engine on the same settings file, as the next start of the program. */
    void restartEngine()
    {
        // The old engine has to be gone before the new one is made. Assigning straight away would
        // build the second while the first still lived and perhaps had not written its settings.
        engine.reset();
        engine = std::make_unique<te::Engine> ("QuorvelDeviceTests");
    }

    std::unique_ptr<te::Engine> engine;
};

TEST_F (EngineDeviceManager, NothingIsOpenedBeforeInitialiseAndNoHardwareIsNoFailure)
{
    EXPECT_EQ (dm().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (dm().isInitialised());
    juce::Array<juce::File> filesBefore;
    home().findChildFiles (filesBefore, juce::File::findFiles, true);
    // Making an engine must not by itself write to the home directory.
    EXPECT_TRUE (filesBefore.isEmpty()) << filesBefore[0].getFullPathName();

    const auto started = juce::Time::getMillisecondCounter();
    dm().initialise (0, 2);
    // The counter is unsigned, so the difference stays right even when it wraps. The limit is
    // wide, as it only has to tell a slow search from a hang.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 20000u) << "initialise must not hang without devices";
    EXPECT_TRUE (dm().isInitialised());

    // What comes before holds on any machine, the rest only without a device, so the skip stands
    // here and not at the top.
    if (dm().getCurrentAudioDevice() != nullptr)
        GTEST_SKIP() << "this machine has an audio device; the no-device case cannot be seen here";

    // Without a device, callers still get a rate and a block size they can calculate with, and
    // zero for both latencies.
    EXPECT_EQ (dm().getSampleRate(), 44100.0);
    EXPECT_EQ (dm().getBlockSize(), 512);
    EXPECT_EQ (dm().getNumWaveInDevices(), 0);
    EXPECT_EQ (dm().getNumWaveOutDevices(), 0);
    EXPECT_EQ (dm().getDefaultWaveOutDevice(), nullptr);
    EXPECT_EQ (dm().getDefaultAudioOutDeviceName (false), "(none)");
    EXPECT_EQ (dm().getInputLatencySeconds(), 0.0);
    EXPECT_EQ (dm().getOutputLatencySeconds(), 0.0);

    // A second initialise (the window coming back to the foreground with inputs open)
    // must not fail either, and the MIDI rescan copes with no MIDI system.
    dm().initialise (64, 2);
    dm().rescanMidiDeviceList();
    EXPECT_EQ (dm().getCurrentAudioDevice(), nullptr);
}

TEST_F (EngineDeviceManager, TheChosenSetUpIsStoredAndRestoredOnTheNextStart)
{
    // The device's own defaults are 44100 Hz and 1024 samples; the user picks others.
    const auto deviceDefaults = fakeOptions (44100.0, 1024, 2, 2);
    dm().deviceManager.addAudioDeviceType (std::make_unique<qtest::FakeAudioIODeviceType> (deviceDefaults));
    dm().initialise (0, 2);
    // The device first opens at its own defaults, so 96000 and 256 can only come from the change
    // below.
    ASSERT_NE (openFake (dm(), deviceDefaults), nullptr);
    auto setup = dm().deviceManager.getAudioDeviceSetup();
    setup.sampleRate = 96000.0;
    setup.bufferSize = 256;
    // The true marks the set-up as the user's choice, without which JUCE does not keep it in its
    // saved state. An empty string means success.
    ASSERT_TRUE (dm().deviceManager.setAudioDeviceSetup (setup, true).isEmpty());
    EXPECT_EQ (dm().getSampleRate(), 96000.0);
    EXPECT_EQ (dm().getBlockSize(), 256);

    restartEngine();
    // Read before initialise, so this is what the first engine left behind.
    auto stored = engine->getPropertyStorage().getXmlProperty (te::SettingID::audio_device_setup);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("deviceType"), qtest::FakeAudioIODeviceType::typeName);

    // Device types belong to the manager that went with the old engine, so the type is registered
    // again, and before initialise, which has to open the stored device by itself: openFake is not
    // called here.
    dm().deviceManager.addAudioDeviceType (std::make_unique<qtest::FakeAudioIODeviceType> (deviceDefaults));
    dm().initialise (0, 2);
    ASSERT_NE (dm().getCurrentAudioDevice(), nullptr);
    // 44100 and 1024 here would mean that the device had opened with its defaults.
    EXPECT_EQ (dm().getSampleRate(), 96000.0);
    EXPECT_EQ (dm().getBlockSize(), 256);
}

TEST_F (EngineDeviceManager, ClientsAddIntoClearedOutputsAndHearTheInputs)
{
    auto* fake = openFake (dm(), fakeOptions (48000.0, 64, 2, 2));
    ASSERT_NE (fake, nullptr);

    // Both clients add to output 0, and a also copies input 1 to output 1.
    RecordingClient a (0.25f, 0, 1, 1), b (0.5f, 0);
    dm().addAudioClient (&a);
    dm().addAudioClient (&b);

    // Added to a running device: told its rate and block size first.
    EXPECT_EQ (a.starts, 1);
    EXPECT_EQ (a.startRate, 48000.0);
    EXPECT_EQ (a.startBlock, 64);

    auto& in = fake->getInputBuffer();
    // Only input 1 is given a signal, so a copy from the wrong channel would show.
    for (int i = 0; i < 64; ++i)
        in.setSample (1, i, (float) i / 64.0f);

    ASSERT_TRUE (fake->processBlock (64));
    const auto& out = fake->getOutputBuffer();

    // Steps of 9 reach from sample 0 to 63, the last of the block.
    for (int i = 0; i < 64; i += 9)
    {
        EXPECT_FLOAT_EQ (out.getSample (0, i), 0.75f) << i;         // 0.25 + 0.5 on a cleared channel
        EXPECT_FLOAT_EQ (out.getSample (1, i), (float) i / 64.0f) << i;
    }

    EXPECT_EQ (a.lastNumInputs, 2);

    dm().removeAudioClient (&b);
    const auto blocksOfB = b.blocks;
    // A block may be shorter than the size the device was opened with.
    ASSERT_TRUE (fake->processBlock (32));
    EXPECT_EQ (b.blocks, blocksOfB);
    EXPECT_EQ (a.lastNumSamples, 32);
    // 0.25 and not 1.0: the 0.75 left by the block before was cleared, and b adds nothing any
    // more.
    EXPECT_FLOAT_EQ (out.getSample (0, 31), 0.25f);

    // Closing the device tells the clients; reopening tells them again.
    dm().closeDevices();
    // From here on fake must not be used, as its device has been closed.
    EXPECT_EQ (a.stops, 1);
    // No client is added again: the list of clients outlives the device.
    ASSERT_NE (openFake (dm(), fakeOptions (44100.0, 128, 2, 2)), nullptr);
    EXPECT_EQ (a.starts, 2);
    EXPECT_EQ (a.startRate, 44100.0);
    EXPECT_EQ (a.startBlock, 128);
    // a is a local and the engine lives until TearDown, so it has to be taken out before the test
    // ends.
    dm().removeAudioClient (&a);
}

namespace device_manager_tests
{
    /** Notes a call that comes after its removal was complete. */
    struct RemovalWatch : public te::DeviceManager::AudioClient
    {
        void deviceAboutToStart (double, int) override {}
        void deviceStopped() override {}

        void renderBlock (const float* const*, int, float* const*, int, int) noexcept override
        {
            ++calls;

            // The flag is set once removeAudioClient has returned, so a call made while the
            // removal is still under way does not count as late.
            if (removed.load())
                calledAfterRemoval = true;
        }

        // Atomic, as the audio thread and the test thread both use them.
        std::atomic<bool> removed { false }, calledAfterRemoval { false };
        std::atomic<int> calls { 0 };
    };
}

TEST_F (EngineDeviceManager, NoCallReachesAClientAfterItsRemoval)
{
    auto* fake = openFake (dm(), fakeOptions (48000.0, 64, 0, 2));
    ASSERT_NE (fake, nullptr);

    std::atomic<bool> running { true };
    // Plays the part of the device's own thread, running blocks without a pause so that removals
    // can fall into the middle of a callback.
    std::thread audio ([&] { while (running.load()) fake->processBlock (64); });

    // Keeps every client alive to the end: a late call then sets a flag instead of reaching a
    // destroyed object.
    std::vector<std::unique_ptr<RemovalWatch>> watches;
    int heard = 0;

    for (int i = 0; i < 300; ++i)
    {
        auto& w = *watches.emplace_back (std::make_unique<RemovalWatch>());
        dm().addAudioClient (&w);

        // Every third client waits until it has been called; the others are removed at once,
        // perhaps before their first block or in the middle of one.
        while (w.calls.load() == 0 && i % 3 == 0)
            std::this_thread::yield();

        dm().removeAudioClient (&w);
        w.removed = true;
        heard += w.calls.load() > 0 ? 1 : 0;
    }

    running = false;
    audio.join();

    for (auto& w : watches)
        EXPECT_FALSE (w->calledAfterRemoval.load());

    // Rounds 0, 3 and so on up to 297 make 100.
    EXPECT_GE (heard, 100) << "every third client waits for a call, so at least those were heard";
}

TEST_F (EngineDeviceManager, TheCallbackDoesNotAllocate)
{
    auto* fake = openFake (dm(), fakeOptions (48000.0, 512, 2, 2));
    ASSERT_NE (fake, nullptr);
    RecordingClient a (0.1f, 0, 0, 1), b (0.2f, 1);
    dm().addAudioClient (&a);
    dm().addAudioClient (&b);
    // The first block may still set things up, so it runs before the counter is armed.
    fake->processBlock();   // warm up

    render_allocation_counter::count = 0;
    render_allocation_counter::armed = true;

    for (int i = 0; i < 100; ++i)
        fake->processBlock();

    // Disarmed before the checks, since gtest may allocate memory itself.
    render_allocation_counter::armed = false;
    EXPECT_EQ (render_allocation_counter::count, 0);
    // One warm-up block and 100 counted ones: the client really ran while nothing was allocated.
    EXPECT_EQ (a.blocks, 101);
    dm().removeAudioClient (&a);
    dm().removeAudioClient (&b);
}

TEST_F (EngineDeviceManager, WaveInputsFollowTheChannelSettingsAndKeepThem)
{
    ASSERT_NE (openFake (dm(), fakeOptions (48000.0, 512, 5, 4)), nullptr);

    // Five inputs give two stereo pairs and a single input for the odd channel; four outputs give
    // two pairs.
    EXPECT_EQ (waveInNames (dm()).joinIntoString ("|"), "In 1 + In 2|In 3 + In 4|In 5");
    EXPECT_EQ (waveOutNames (dm()).joinIntoString ("|"), "Out 1 + Out 2|Out 3 + Out 4");
    auto* first = dm().getWaveInDevice (0);

    // Channels count from 0 and names from 1: channel 3 is In 4, and its pair with In 3 splits
    // into two single inputs.
    dm().setDeviceInChannelStereo (3, false);     // channel 3 is in the pair of 2 and 3
    EXPECT_TRUE (dm().isDeviceInChannelStereo (0));
    EXPECT_FALSE (dm().isDeviceInChannelStereo (2));
    EXPECT_EQ (waveInNames (dm()).joinIntoString ("|"), "In 1 + In 2|In 3|In 4|In 5");
    // Changing one pair must not replace the others, or pointers held to them would dangle.
    EXPECT_EQ (dm().getWaveInDevice (0), first) << "an unchanged input keeps its object";

    dm().setWaveInChannelsEnabled ({ 3 }, false);
    EXPECT_EQ (waveInNames (dm()).joinIntoString ("|"), "In 1 + In 2|In 3|In 4 (off)|In 5");

    // A stereo input is on while either of its channels is.
    dm().getWaveInDevice (0)->setEnabled (false);
    // Switching off the stereo input switches off both of its channels, 0 and 1.
    EXPECT_FALSE (dm().isDeviceInEnabled (0));
    EXPECT_FALSE (dm().isDeviceInEnabled (1));
    EXPECT_EQ (waveInNames (dm()).joinIntoString ("|"), "In 1 + In 2 (off)|In 3|In 4 (off)|In 5");

    // Nothing is saved by hand before the restart: the channel settings have to be stored as they
    // change.
    restartEngine();
    dm().initialise (0, 2);
    ASSERT_NE (openFake (dm(), fakeOptions (48000.0, 512, 5, 4)), nullptr);
    EXPECT_EQ (waveInNames (dm()).joinIntoString ("|"), "In 1 + In 2 (off)|In 3|In 4 (off)|In 5");
}

TEST_F (EngineDeviceManager, LatenciesAndTheDefaultOutput)
{
    auto o = fakeOptions (48000.0, 512, 2, 4);
    o.inputLatencySamples = 256;
    o.outputLatencySamples = 480;
    ASSERT_NE (openFake (dm(), o), nullptr);

    EXPECT_EQ (dm().getInputLatencySamples(), 256);
    EXPECT_NEAR (dm().getInputLatencySeconds(), 0.0053333, 1.0e-6);    // 256 / 48000
    EXPECT_NEAR (dm().getOutputLatencySeconds(), 0.01, 1.0e-9);        // 480 / 48000
    EXPECT_NEAR (dm().getBlockSizeMs(), 10.6667, 1.0e-3);               // 512 / 48 ms

    EXPECT_EQ (dm().getDefaultAudioOutDeviceName (false), "Out 1 + Out 2");
    dm().setDefaultWaveOutDevice (1);
    EXPECT_EQ (dm().getDefaultAudioOutDeviceName (false), "Out 3 + Out 4");
    EXPECT_EQ (dm().findOutputDeviceWithName ("Out 3 + Out 4"), dm().getDefaultWaveOutDevice());

    restartEngine();
    dm().initialise (0, 2);
    ASSERT_NE (openFake (dm(), o), nullptr);
    // The choice is stored, so the new manager takes the second pair again and not the first,
    // which was the default at the start.
    EXPECT_EQ (dm().getDefaultAudioOutDeviceName (false), "Out 3 + Out 4");
}

TEST_F (EngineDeviceManager, WaveInputSettingsAndTheirStore)
{
    ASSERT_NE (openFake (dm(), fakeOptions (48000.0, 512, 2, 2)), nullptr);
    ASSERT_EQ (dm().getNumWaveInDevices(), 1);
    auto& in = *dm().getWaveInDevice (0);

    EXPECT_EQ (te::WaveInputDevice::getMergeModeNames(),
               juce::StringArray ({ "Overlay newly recorded clips onto edit",
                                    "Replace old clips in edit with new ones",
                                    "Don't make recordings from this device" }));
    EXPECT_EQ (in.getFilenameMask(), "%projectdir%/recordings/%track%_%take%");
    EXPECT_EQ (in.getOutputFileFormat(), "WAV file");

    // WAV records 16, 24 and 32-bit float; FLAC only 16 and 24 (8 bits is not offered).
    EXPECT_EQ (in.getAvailableBitDepths(), juce::Array<int> ({ 16, 24, 32 }));
    // 32 is chosen first, so that the change to FLAC has a depth to correct.
    in.setBitDepth (32);
    EXPECT_EQ (in.getBitDepth(), 32);
    in.setOutputFileFormat ("FLAC file");
    EXPECT_EQ (in.getAvailableBitDepths(), juce::Array<int> ({ 16, 24 }));
    EXPECT_EQ (in.getBitDepth(), 24) << "a depth the new format lacks becomes the nearest it has";
    // Asking for a depth that the format does not have ends at 24 as well.
    in.setBitDepth (32);
    EXPECT_EQ (in.getBitDepth(), 24);
    // An unknown format name is ignored and the last valid one stays.
    in.setOutputFileFormat ("No Such Format");
    EXPECT_EQ (in.getOutputFileFormat(), "FLAC file");

    in.setFilenameMask ("%edit%_%take%");
    in.setRecordAdjustmentMs (-12.5);
    in.setMergeMode (te::WaveInputDevice::replaceMerge);
    in.setRetrospectiveLength (30.0);
    in.setMonitorMode (te::InputDevice::MonitorMode::on);
    in.saveProps();

    restartEngine();
    ASSERT_NE (openFake (dm(), fakeOptions (48000.0, 512, 2, 2)), nullptr);
    auto& again = *dm().getWaveInDevice (0);
    EXPECT_EQ (again.getFilenameMask(), "%edit%_%take%");
    EXPECT_EQ (again.getOutputFileFormat(), "FLAC file");
    EXPECT_EQ (again.getBitDepth(), 24);
    EXPECT_EQ (again.getRecordAdjustmentMs(), -12.5);
    EXPECT_EQ (again.getMergeMode(), (int) te::WaveInputDevice::replaceMerge);
    EXPECT_EQ (again.getRetrospectiveLength(), 30.0);
    EXPECT_EQ (again.getMonitorMode(), te::InputDevice::MonitorMode::on);
}

//==============================================================================
namespace device_manager_tests
{
    // The array has no lock: messages arrive on the test's own thread, or on one that is joined
    // before heard is read.
    struct CollectingConsumer : public te::MidiInputDevice::Consumer
    {
        void handleIncomingMidiMessage (const juce::MidiMessage& m) override    { heard.add (m); }
        juce::Array<juce::MidiMessage> heard;
    };

    // One message sent through one set-up; std::nullopt in out means that the consumer must hear
    // nothing.
    struct FilterCase
    {
        const char* what;
        std::function<void (te::MidiInputDevice&)> setUp;
        juce::MidiMessage in;
        std::optional<juce::MidiMessage> out;
    };

    inline juce::String describe (const juce::MidiMessage& m)    { return m.getDescription(); }
}

TEST_F (EngineDeviceManager, MidiInputFiltersAreAppliedBeforeConsumersHear)
{
    using juce::MidiMessage;
    const std::vector<FilterCase> cases {
        { "no settings: passes as it is", [] (auto&) {}, MidiMessage::noteOn (3, 60, (juce::uint8) 40), MidiMessage::noteOn (3, 60, (juce::uint8) 40) },
        { "disallowed channel is dropped", [] (auto& d) { d.setChannelAllowed (3, false); },
          MidiMessage::noteOn (3, 60, (juce::uint8) 40), std::nullopt },
        { "another channel still passes", [] (auto& d) { d.setChannelAllowed (3, false); },
          MidiMessage::controllerEvent (4, 7, 100), MidiMessage::controllerEvent (4, 7, 100) },
        { "forced channel rewrites", [] (auto& d) { d.setChannelToUse (10); },
          MidiMessage::noteOn (2, 36, (juce::uint8) 90), MidiMessage::noteOn (10, 36, (juce::uint8) 90) },
        { "the channel filter looks at the incoming channel, before forcing",
          [] (auto& d) { d.setChannelAllowed (2, false); d.setChannelToUse (5); },
          MidiMessage::noteOn (2, 36, (juce::uint8) 90), std::nullopt },
        { "below the note range", [] (auto& d) { d.setNoteFilterRange ({ 36, 48 }); },
          MidiMessage::noteOn (1, 35, (juce::uint8) 90), std::nullopt },
        { "the range's start passes", [] (auto& d) { d.setNoteFilterRange ({ 36, 48 }); },
          MidiMessage::noteOn (1, 36, (juce::uint8) 90), MidiMessage::noteOn (1, 36, (juce::uint8) 90) },
        { "the last note of the range passes", [] (auto& d) { d.setNoteFilterRange ({ 36, 48 }); },
          MidiMessage::noteOff (1, 47, (juce::uint8) 0), MidiMessage::noteOff (1, 47, (juce::uint8) 0) },
        { "the range's end is excluded", [] (auto& d) { d.setNoteFilterRange ({ 36, 48 }); },
          MidiMessage::noteOn (1, 48, (juce::uint8) 90), std::nullopt },
        { "the note range leaves controllers alone", [] (auto& d) { d.setNoteFilterRange ({ 36, 48 }); },
          MidiMessage::controllerEvent (1, 1, 5), MidiMessage::controllerEvent (1, 1, 5) },
        { "velocity override gives full velocity", [] (auto& d) { d.setOverridingNoteVelocities (true); },
          MidiMessage::noteOn (1, 60, (juce::uint8) 12), MidiMessage::noteOn (1, 60, (juce::uint8) 127) },
        { "velocity override leaves note-offs", [] (auto& d) { d.setOverridingNoteVelocities (true); },
          MidiMessage::noteOff (1, 60, (juce::uint8) 12), MidiMessage::noteOff (1, 60, (juce::uint8) 12) },
        { "system messages pass every channel filter",
          [] (auto& d) { for (int c = 1; c <= 16; ++c) d.setChannelAllowed (c, false); },
          MidiMessage::midiClock(), MidiMessage::midiClock() },
        { "a disabled input plays nothing", [] (auto& d) { d.setEnabled (false); },
          MidiMessage::noteOn (1, 60, (juce::uint8) 90), std::nullopt },
    };

    int n = 0;

    for (auto& c : cases)
    {
        // Each case gets a name of its own, since asking for a known name returns the existing
        // device, with the settings of the case before.
        auto& device = dm().createVirtualMidiDevice ("Filter " + juce::String (++n));
        CollectingConsumer consumer;
        device.addConsumer (&consumer);
        c.setUp (device);
        device.handleIncomingMidiMessage (c.in);
        // The consumer lives for one round only, while the device stays until the engine goes.
        device.removeConsumer (&consumer);

        if (! c.out)
        {
            EXPECT_TRUE (consumer.heard.isEmpty()) << c.what;
            continue;
        }

        // Ends the test on an empty list, so that the access to element 0 below has something to
        // read.
        ASSERT_EQ (consumer.heard.size(), 1) << c.what;
        const auto& got = consumer.heard.getReference (0);
        EXPECT_EQ (got.getRawDataSize(), c.out->getRawDataSize()) << c.what;
        // Comparing the raw bytes covers message type, channel, note and velocity at once and
        // leaves time stamps out.
        EXPECT_EQ (0, memcmp (got.getRawData(), c.out->getRawData(), (size_t) got.getRawDataSize()))
            << c.what << ": got " << describe (got) << ", expected " << describe (*c.out);
    }
}

TEST_F (EngineDeviceManager, AVirtualInputReachesItsConsumersAndItsKeyboardState)
{
    auto& device = dm().createVirtualMidiDevice ("Test Keys");
    // Devices are found by name, so a second request gives the same object and not a second port.
    EXPECT_EQ (&dm().createVirtualMidiDevice ("Test Keys"), &device);
    EXPECT_TRUE (device.isEnabled());
    EXPECT_EQ (device.getDeviceType(), te::InputDevice::virtualMidiDevice);
    ASSERT_GE (dm().getNumMidiInDevices(), 1);
    EXPECT_EQ (dm().getMidiInDevice (dm().getNumMidiInDevices() - 1), &device);

    CollectingConsumer first, second;
    device.addConsumer (&first);
    device.addConsumer (&second);
    device.addConsumer (&second);   // once is enough

    // From another thread, as a MIDI port delivers.
    std::thread player ([&] { device.handleIncomingMidiMessage (juce::MidiMessage::noteOn (1, 64, 0.5f)); });
    // Joined before the counts are read, so the note has surely been delivered by then.
    player.join();

    EXPECT_EQ (first.heard.size(), 1);
    EXPECT_EQ (second.heard.size(), 1);
    EXPECT_TRUE (device.getKeyboardState().isNoteOn (1, 64));

    device.removeConsumer (&first);
    // The keyboard state follows the messages, not the list of consumers, so it has to change here
    // even though first no longer listens.
    device.handleIncomingMidiMessage (juce::MidiMessage::noteOff (1, 64));
    EXPECT_EQ (first.heard.size(), 1);
    EXPECT_EQ (second.heard.size(), 2);
    EXPECT_FALSE (device.getKeyboardState().isNoteOn (1, 64));

    // A rescan of the system's ports keeps virtual inputs.
    dm().rescanMidiDeviceList();
    EXPECT_NE (dm().findMidiInputDeviceForID ("Test Keys"), nullptr);
    device.removeConsumer (&second);
}

TEST_F (EngineDeviceManager, MidiInputSettingsAreKeptBySaveProps)
{
    {
        // The enclosing block keeps this d from being used after restartEngine, when the device it
        // refers to is gone.
        auto& d = dm().createVirtualMidiDevice ("Kept Keys");
        d.setChannelAllowed (2, false);
        d.setChannelAllowed (16, false);
        d.setChannelToUse (9);
        d.setNoteFilterRange ({ 24, 100 });
        d.setOverridingNoteVelocities (true);
        d.setManualAdjustmentMs (-20.0);
        d.setMinimumLengthMs (15.0);
        d.setMergingRecordings (false);
        d.setReplacingExistingClips (true);
        d.setQuantisationType ("1/16 beat");
        d.setMPEDevice (true);
        d.setRetrospectiveLength (10.0);
        d.setMonitorMode (te::InputDevice::MonitorMode::off);
        d.saveProps();

        // Changed after saving: not kept.
        d.setChannelToUse (3);
    }

    restartEngine();
    auto& d = dm().createVirtualMidiDevice ("Kept Keys");
    juce::BigInteger expectedOff;
    // Bit 0 stands for channel 1, so channels 2 and 16 are bits 1 and 15.
    expectedOff.setBit (1);
    expectedOff.setBit (15);
    EXPECT_EQ (d.getDisallowedChannels(), expectedOff);
    EXPECT_FALSE (d.isChannelAllowed (2));
    EXPECT_TRUE (d.isChannelAllowed (3));
    // 9 and not 3, which was set after saveProps.
    EXPECT_EQ (d.getChannelToUse(), 9);
    EXPECT_EQ (d.getNoteFilterRange(), juce::Range<int> (24, 100));
    EXPECT_TRUE (d.isOverridingNoteVelocities());
    EXPECT_EQ (d.getManualAdjustmentMs(), -20.0);
    EXPECT_EQ (d.getMinimumLengthMs(), 15.0);
    EXPECT_FALSE (d.isMergingRecordings());
    EXPECT_TRUE (d.isReplacingExistingClips());
    EXPECT_EQ (d.getQuantisationType(), "1/16 beat");
    EXPECT_TRUE (d.isMPEDevice());
    EXPECT_EQ (d.getRetrospectiveLength(), 10.0);
    EXPECT_EQ (d.getMonitorMode(), te::InputDevice::MonitorMode::off);

    // A fresh input has the defaults.
    auto& fresh = dm().createVirtualMidiDevice ("Fresh Keys");
    // Settings are stored under the input's name, so nothing of Kept Keys shows up here.
    EXPECT_TRUE (fresh.getDisallowedChannels().isZero());
    // The end is exclusive, so 0 to 128 lets through all notes from 0 to 127.
    EXPECT_EQ (fresh.getNoteFilterRange(), juce::Range<int> (0, 128));
    EXPECT_TRUE (fresh.isMergingRecordings());
    EXPECT_FALSE (fresh.isReplacingExistingClips());
    EXPECT_EQ (fresh.getMonitorMode(), te::InputDevice::MonitorMode::automatic);
}

TEST_F (EngineDeviceManager, MidiOutputSyncSwitches)
{
    auto& out = dm().createVirtualMidiOutputDevice ("Sync Out");
    EXPECT_TRUE (out.isMidi());
    EXPECT_FALSE (out.isSendingTimecode());
    out.flipSendingTimecode();
    EXPECT_TRUE (out.isSendingTimecode());
    out.flipSendingTimecode();
    EXPECT_FALSE (out.isSendingTimecode());

    out.setSendingClock (true);
    // Timecode was off again after the two flips above, so this third one leaves it on for
    // saveProps.
    out.flipSendingTimecode();
    out.setSendingMMC (true);
    out.sendMessageNow (juce::MidiMessage::midiStart());
    auto sent = out.takeSentMessages();
    // Just the start message: switching on clock, timecode and MMC has sent nothing by itself.
    ASSERT_EQ (sent.size(), 1);
    EXPECT_TRUE (sent[0].isMidiStart());
    EXPECT_TRUE (out.takeSentMessages().isEmpty());
    out.saveProps();

    restartEngine();
    auto& again = dm().createVirtualMidiOutputDevice ("Sync Out");
    EXPECT_TRUE (again.isSendingClock());
    EXPECT_TRUE (again.isSendingTimecode());
    // MMC is the workstation's to restore at start-up, not the device's.
    EXPECT_FALSE (again.isSendingMMC());
    EXPECT_EQ (dm().findOutputDeviceForID ("Sync Out"), &again);
}
