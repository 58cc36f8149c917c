// Switching between open projects: the window sent behind keeps its edit, undo history and
// chat, gives up the audio device, the OSC port and the device set-up writes and plays
// nothing; the window brought back takes them again and re-reads the key mappings, the
// preferences, the theme and the plug-in quarantine that other windows changed meanwhile.
// (What the session itself does behind and in front, and the quarantine's marks in the edit
// both ways: tests/core/CoreProjectForegroundTests.cpp.)
// Retirement: a window whose errand will not stop is set aside (hidden, its timer stopped,
// said on standard error) and a quit then ends the process with code 0.
#include "daw/agent/panel/EngineerPanel.h"
#include "tests/support/FreePorts.h"
#include "tests/support/FeedListing.h"
#include "daw/app/CrashReporter.h"
#include "daw/app/MainWindow.h"
#include "daw/app/PelvaronDawApplication.h"
#include "daw/app/Prefs.h"
#include "daw/app/UiState.h"
#include "daw/look/PelPalette.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/EngineSettings.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/ChildRun.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StatusLines.h"

namespace project_switching_tests
{
    namespace te = tracktion::engine;
    using App = PelvaronDawApplication;

    bool listensOn (DawComponent& window, int port)
    {
        return window.osc != nullptr && window.osc->isListening() && window.osc->getPort() == port;
    }

    dawsession::EngineSettings& storeOf (DawComponent& window)
    {
        return dynamic_cast<dawsession::EngineSettings&> (window.getEngine().getPropertyStorage());
    }

    /** A marker element for a setting, to see whose write reached the shared file. */
    juce::XmlElement marker (const juce::String& who)
    {
        juce::XmlElement xml ("MARK");
        xml.setAttribute ("who", who);
        return xml;
    }

    juce::String markOf (DawComponent& reader, te::SettingID setting)
    {
        auto xml = reader.getEngine().getPropertyStorage().getXmlProperty (setting);
        return xml != nullptr ? xml->getStringAttribute ("who") : juce::String();
    }

    class AppProjectSwitching : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<App> app;
        /** Shown first, so that the application has a main window to switch in. */
        std::unique_ptr<DawComponent> seed;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            app = std::make_unique<App>();
            app->registerApplicationCommands();
            app->applyTheme (6, false);
            seed = std::make_unique<DawComponent> (folderInHome ("Start"));
            app->showWindow (seed.get());
            ASSERT_NE (app->getMainWindow(), nullptr);
        }

        void TearDown() override
        {
            app->applyTheme (6, false);
            app.reset();
            seed.reset();
            TempHomeTest::TearDown();
        }

        /** Switches to the project folder of that name and answers the window shown. */
        DawComponent* switchTo (const juce::String& name)
        {
            const auto folder = home().getChildFile (name);
            app->switchProject (folder);
            qtest::pumpUntil ([this, &folder]
            {
                auto* shown = app->currentWindow();
                return shown != nullptr && shown->getProjectFolder() == folder && shown->armed;
            }, 10000);
            return app->currentWindow();
        }
    };
}

using namespace project_switching_tests;

//==============================================================================
TEST_F (AppProjectSwitching, AReturnsToItsOwnWindowAsItWasWithItsDeviceKeysPreferencesAndThemeReread)
{
    const auto folderA = home().getChildFile ("A");
    ASSERT_FALSE (folderA.exists());
    const auto bounds = app->getMainWindow()->getBounds();

    auto* a = switchTo ("A");
    ASSERT_NE (a, nullptr);
    ASSERT_NE (a, seed.get());
    EXPECT_TRUE (folderA.isDirectory()) << "a missing folder is made";
    EXPECT_EQ (app->getCurrentProjectFolder(), folderA);
    EXPECT_EQ (app->getMainWindow()->getName(), App::titleFor (folderA));
    EXPECT_EQ (app->getRecentProjects()[0], folderA.getFullPathName());
    EXPECT_STREQ (crashreport::g_projectDir, folderA.getFullPathName().toRawUTF8());
    EXPECT_EQ (app->getMainWindow()->getBounds(), bounds) << "the main window keeps its size";
    EXPECT_TRUE (seed->backgrounded) << "the window shown before went behind";
    EXPECT_EQ (DawComponent::frontProject, a);

    // A plays on a device of its own, with an edit, an undo step and a chat of its own.
    ASSERT_NE (qtest::openFakeAudioDevice (a->getEngine().getDeviceManager().deviceManager), nullptr);
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the device's change notices posted ahead of this ran";
    auto* editA = a->getEdit();
    editA->ensureNumberOfAudioTracks (1);
    auto* lane = te::getAudioTracks (*editA)[0];
    const auto firstName = lane->getName();
    editA->getUndoManager().beginNewTransaction ("name the lane");
    lane->setName ("Kept");
    a->engineerPanel->append ("a line of A's chat");
    editA->getTransport().ensureContextAllocated();
    editA->getTransport().play (false);
    ASSERT_TRUE (editA->getTransport().isPlaying());

    // Behind, A plays nothing and holds no device.
    auto* b = switchTo ("B");
    ASSERT_NE (b, nullptr);
    ASSERT_NE (b, a);
    EXPECT_TRUE (a->backgrounded);
    EXPECT_FALSE (b->backgrounded);
    EXPECT_EQ (DawComponent::frontProject, b);
    EXPECT_FALSE (editA->getTransport().isPlaying());
    EXPECT_EQ (editA->getTransport().getCurrentPlaybackContext(), nullptr);
    EXPECT_EQ (a->getEngine().getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (storeOf (*a).inBackground.load());
    EXPECT_FALSE (storeOf (*b).inBackground.load());
    ASSERT_NE (a->browser, nullptr);
    EXPECT_EQ (a->browser->previewDeviceManager(), nullptr) << "the browser's player left the device";

    // In B: a key mapping saved, a preference chosen, another theme.
    const auto command = b->commandManager.getCommandForIndex (0)->commandID;
    const juce::KeyPress chord ('j', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier
                                       | juce::ModifierKeys::shiftModifier, 0);
    ASSERT_FALSE (a->commandManager.getKeyMappings()->containsMapping (command, chord));
    const auto keymapBefore = dawui::defaultKeyMappingsFile().loadFileAsString();
    b->commandManager.getKeyMappings()->addKeyPress (command, chord);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return dawui::defaultKeyMappingsFile().loadFileAsString() != keymapBefore; }, 3000));
    const auto keymapText = dawui::defaultKeyMappingsFile().loadFileAsString();

    ASSERT_NE (b->arrangeView, nullptr);
    const bool follow = ! a->arrangeView->followPlayhead;
    b->arrangeView->followPlayhead = follow;

    const auto themeBefore = a->themeSignature;
    app->applyTheme (2, false);
    ASSERT_NE (DawComponent::paletteSignature(), themeBefore);
    EXPECT_EQ (a->themeSignature, themeBefore) << "the theme reaches only the window shown";

    // Back to A: the same window, with everything as it was and what B changed taken in.
    EXPECT_EQ (switchTo ("A"), a);
    EXPECT_EQ (app->getWindows().size(), 2u);
    EXPECT_FALSE (a->backgrounded);
    EXPECT_TRUE (b->backgrounded);
    EXPECT_EQ (DawComponent::frontProject, a);
    EXPECT_FALSE (storeOf (*a).inBackground.load());

    EXPECT_EQ (a->getEdit(), editA);
    EXPECT_EQ (lane->getName(), "Kept");
    EXPECT_TRUE (qtest::feedTexts (*a->engineerPanel).contains ("a line of A's chat"));
    editA->getUndoManager().undo();
    EXPECT_EQ (lane->getName(), firstName) << "the undo history is A's as it was";

    auto* device = a->getEngine().getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the device is opened anew";
    EXPECT_TRUE (device->isOpen());
    EXPECT_EQ (device->getName(), qtest::FakeAudioIODeviceType::deviceName);
    EXPECT_EQ (a->audioDeviceSig, a->currentAudioDevSig());
    EXPECT_NE (editA->getTransport().getCurrentPlaybackContext(), nullptr);
    EXPECT_EQ (a->browser->previewDeviceManager(), &a->getEngine().getDeviceManager().deviceManager);

    EXPECT_TRUE (a->commandManager.getKeyMappings()->containsMapping (command, chord)) << "B's mapping is active in A";
    qtest::pumpFor (30);   // a short look: a write taken up later would show in the file
    EXPECT_EQ (dawui::defaultKeyMappingsFile().loadFileAsString(), keymapText) << "taking them in writes nothing back";
    EXPECT_EQ (a->arrangeView->followPlayhead, follow) << "B's preference is A's now";
    EXPECT_EQ (dawprefs::live().followEnabled, follow);

    EXPECT_EQ (a->themeSignature, DawComponent::paletteSignature());
    for (auto* picker : { &a->projectPicker, &a->editPicker })
    {
        EXPECT_EQ (picker->findColour (juce::ComboBox::backgroundColourId), PelPalette::lcd);
        EXPECT_EQ (picker->findColour (juce::ComboBox::textColourId), PelPalette::accent);
    }

    // Switching to the project already shown changes nothing.
    const auto title = app->getMainWindow()->getName();
    EXPECT_EQ (switchTo ("A"), a);
    EXPECT_EQ (app->getWindows().size(), 2u);
    EXPECT_FALSE (a->backgrounded);
    EXPECT_TRUE (b->backgrounded);
    EXPECT_EQ (a->getEngine().getDeviceManager().getCurrentAudioDevice(), device);
    EXPECT_NE (editA->getTransport().getCurrentPlaybackContext(), nullptr);
    EXPECT_EQ (app->getMainWindow()->getName(), title);
}

TEST_F (AppProjectSwitching, TheOscPortGoesWithTheWindowInFrontAndATakenPortIsSaidOnReturn)
{
    auto* a = switchTo ("A");
    const int port = qtest::freeUdpPort();
    ASSERT_GT (port, 0);
    dawsession::setOscConfig (a->getEngine(), { true, port });
    ASSERT_TRUE (a->applyOscConfig());
    ASSERT_TRUE (listensOn (*a, port));

    // The window in front listens on the port the one behind gave up.
    auto* b = switchTo ("B");
    EXPECT_FALSE (a->osc->isListening());
    EXPECT_TRUE (listensOn (*b, port));

    EXPECT_EQ (switchTo ("A"), a);
    EXPECT_TRUE (listensOn (*a, port));
    EXPECT_FALSE (b->osc->isListening());

    // Another program took the stored port while A was behind: A says so and stays off.
    EXPECT_EQ (switchTo ("B"), b);
    juce::DatagramSocket holder (false);
    holder.setEnablePortReuse (false);
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    const int taken = holder.getBoundPort();
    dawsession::setOscConfig (b->getEngine(), { true, taken });

    qtest::StatusLines lines (*a);
    EXPECT_EQ (switchTo ("A"), a);
    const auto said = "OSC remote: could not listen on port " + juce::String (taken) + " (in use) - it is off for now";
    EXPECT_TRUE (lines.waitFor ([&] (const juce::String& line) { return line.contains (said); })) << lines.all();
    EXPECT_FALSE (a->osc->isListening());
}

TEST_F (AppProjectSwitching, AWindowBehindDropsItsDeviceSetUpWritesAndKeepsTheOthers)
{
    auto* a = switchTo ("A");
    auto* b = switchTo ("B");
    ASSERT_TRUE (a->backgrounded);

    struct Case { te::SettingID setting; bool dropped; };
    const Case cases[] = { { te::SettingID::audio_device_setup, true }, { te::SettingID::audiosettings, true },
                           { te::SettingID::defaultWaveDevice, true }, { te::SettingID::defaultWaveInDevice, true },
                           { te::SettingID::grooveTemplates, false } };

    for (const auto& c : cases)
    {
        b->getEngine().getPropertyStorage().setXmlProperty (c.setting, marker ("B"));
        a->getEngine().getPropertyStorage().setXmlProperty (c.setting, marker ("A"));
        EXPECT_EQ (markOf (*b, c.setting), c.dropped ? "B" : "A") << te::toString (c.setting);
    }

    // In front again, A's device set-up is stored.
    EXPECT_EQ (switchTo ("A"), a);
    a->getEngine().getPropertyStorage().setXmlProperty (te::SettingID::audio_device_setup, marker ("A"));
    EXPECT_EQ (markOf (*b, te::SettingID::audio_device_setup), "A");
}

TEST_F (AppProjectSwitching, SurfaceDevicesAndKnownPluginsStoredByAnotherWindowAreTakenInOnReturn)
{
    auto* a = switchTo ("A");
    auto* b = switchTo ("B");
    const auto controllers = b->getEngine().getExternalControllerManager().getControllers();
    ASSERT_FALSE (controllers.isEmpty());
    const auto surface = controllers.getFirst()->getName();
    auto* surfaceOfA = a->getEngine().getExternalControllerManager().findController (surface);
    ASSERT_NE (surfaceOfA, nullptr);

    ASSERT_TRUE (dawsession::setControlSurface (b->getEngine(), surface, std::nullopt, juce::String ("QIn 1"), juce::String ("QOut 2")));
    EXPECT_EQ (surfaceOfA->getMidiInputDevice (0), "") << "nothing reaches a window behind";

    juce::PluginDescription borrowed;
    borrowed.name = "Borrowed Synth";
    borrowed.pluginFormatName = "VST3";
    borrowed.fileOrIdentifier = "/nowhere/Borrowed Synth.vst3";
    borrowed.uniqueId = 77;
    borrowed.isInstrument = true;
    ASSERT_TRUE (b->getEngine().getPluginManager().knownPluginList.addType (borrowed));
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        auto stored = b->getEngine().getPropertyStorage().getXmlProperty (te::SettingID::knownPluginList64);
        return stored != nullptr && stored->toString().contains ("Borrowed Synth");
    }, 3000));
    auto& knownOfA = a->getEngine().getPluginManager().knownPluginList;
    ASSERT_EQ (knownOfA.getTypeForFile (borrowed.fileOrIdentifier), nullptr);

    EXPECT_EQ (switchTo ("A"), a);
    EXPECT_EQ (surfaceOfA->getMidiInputDevice (0), "QIn 1");
    EXPECT_EQ (surfaceOfA->getBackChannelDevice (0), "QOut 2");
    EXPECT_NE (knownOfA.getTypeForFile (borrowed.fileOrIdentifier), nullptr);

    // Read again with nothing new stored: the list stays as it is.
    const auto before = knownOfA.createXml()->toString();
    dawsession::rereadEngineSettings (a->getEngine());
    EXPECT_EQ (knownOfA.createXml()->toString(), before);
    EXPECT_EQ (surfaceOfA->getMidiInputDevice (0), "QIn 1");
}

TEST_F (AppProjectSwitching, AQuarantineMadeBehindReachesTheEditOnReturnWithoutAnUndoStep)
{
    auto* a = switchTo ("A");
    auto* edit = a->getEdit();
    edit->ensureNumberOfAudioTracks (1);
    auto description = hosted_test::describeTestPlugin (a->getEngine(), "QTestGain");
    ASSERT_TRUE (description.has_value());
    auto* hosted = hosted_test::host (*edit, *te::getAudioTracks (*edit)[0], *description);
    ASSERT_NE (hosted, nullptr);
    ASSERT_TRUE (hosted->isEnabled());
    edit->getUndoManager().clearUndoHistory();
    auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&a->getEngine().getEngineBehaviour());
    ASSERT_NE (behaviour, nullptr);

    // Another window quarantines the plug-in (its guard writes the quarantine file).
    switchTo ("B");
    dawguard::quarantineAdd (dawguard::defaultPaths(), description->name.toUpperCase());
    EXPECT_TRUE ((bool) hosted->isEnabled()) << "nothing reaches a window behind";

    EXPECT_EQ (switchTo ("A"), a);
    EXPECT_TRUE (behaviour->quarantined.contains (description->name, true));
    EXPECT_FALSE (hosted->isEnabled());
    EXPECT_TRUE ((bool) hosted->state.getProperty (DawComponent::kQuarantineOff, false));
    EXPECT_FALSE (edit->getUndoManager().canUndo()) << "no undo step";

    // The window's own read of the quarantine is the session's: a plug-in trusted again
    // plays again, owing the brain's picture of the edit.
    dawguard::quarantineRemove (dawguard::defaultPaths(), description->name);
    a->freshSnapshotOwed = false;
    a->syncQuarantineFromDisk();
    EXPECT_TRUE (hosted->isEnabled());
    EXPECT_TRUE (a->freshSnapshotOwed.load());
}

TEST_F (AppProjectSwitching, TheThemeSignatureWeighsAccentLcdAndLaneBackgroundWrapping)
{
    struct Case { juce::uint32 accent, lcd, lane; juce::int32 signature; };
    const Case cases[] = { { 1, 1, 1, 39 },
                           { 0x00000001, 0x00000010, 0x00000100, 31 + 7 * 16 + 256 },
                           { 0xffffffff, 0xffffffff, 0xffffffff, -39 },
                           { 0x80000000, 0, 0, (juce::int32) 0x80000000 } };

    for (const auto& c : cases)
    {
        PelPalette::accent = juce::Colour (c.accent);
        PelPalette::lcd = juce::Colour (c.lcd);
        PelPalette::laneBg = juce::Colour (c.lane);
        EXPECT_EQ (DawComponent::paletteSignature(), c.signature) << c.accent << " " << c.lcd << " " << c.lane;
    }

    // refreshTheme stores the signature of the palette it applies.
    app->applyTheme (3, false);
    seed->refreshTheme();
    EXPECT_EQ (seed->themeSignature, DawComponent::paletteSignature());
}

TEST_F (AppProjectSwitching, TheSetAsideLineNamesTheFolderAndTheWaitInWholeSeconds)
{
    const struct { int joinMs; const char* seconds; } cases[] = { { 15000, "15" }, { 1999, "1" }, { 300, "0" } };

    for (const auto& c : cases)
    {
        const juce::ScopedValueSetter<int> join (DawComponent::workerJoinMs, c.joinMs);
        EXPECT_EQ (seed->setAsideMessage(),
                   "a worker thread of Start had not stopped " + juce::String (c.seconds)
                       + " s after the project was closed (the engineer's); the project is set aside, not freed");
    }
}

//==============================================================================
/** Run in a child process by the next test: a window set aside by hand, then a quit with a
    project whose errand will not stop. */
TEST (AppProjectSwitchingStuckProbe, SetAsideThenQuit)
{
    if (juce::SystemStats::getEnvironmentVariable ("QUORVEL_TEST_SET_ASIDE", {}).isEmpty())
        GTEST_SKIP() << "only run as a child of AppProjectSwitchingStuck";

    qtest::ScopedTempHome home;
    DawComponent::workerJoinMs = 1000;

    App app;
    app.registerApplicationCommands();
    DawComponent seed (home.home().getChildFile ("Start"));
    app.showWindow (&seed);

    // A window retired under an errand that ignores its exit request.
    juce::Component holder;
    auto lone = std::make_unique<DawComponent> (home.home().getChildFile ("Lone Song"));
    holder.addAndMakeVisible (*lone);
    auto* window = lone.get();
    window->parkMs = 60000;
    ASSERT_TRUE (window->startAction ("console_park_deaf"));
    ASSERT_EQ (DawComponent::frontProject, window);

    // The session timer's ticks move the slow block's counter (kept far from its mark).
    const auto ticking = [window] (int lookMs)
    {
        constexpr int far = -1000000;
        window->slowTicks = far;
        return qtest::pumpUntil ([window] { return window->slowTicks != far; }, lookMs);
    };
    ASSERT_TRUE (ticking (10000));

    const bool destroyed = DawComponent::retire (lone);
    std::printf ("[aside] destroyed=%d slot=%d listed=%d visible=%d timer=%d parent=%d front=%d\n", destroyed ? 1 : 0,
                 lone != nullptr ? 1 : 0, (int) DawComponent::abandoned().size(), window->isVisible() ? 1 : 0,
                 ticking (300) ? 1 : 0, window->getParentComponent() != nullptr ? 1 : 0,
                 DawComponent::frontProject == window ? 1 : 0);
    std::fflush (stdout);

    // A project of the application whose errand will not stop: the quit sets it aside too
    // and ends the process at once.
    app.switchProject (home.home().getChildFile ("Stuck Song"));
    auto* stuck = app.currentWindow();
    ASSERT_NE (stuck, nullptr);
    stuck->parkMs = 60000;
    ASSERT_TRUE (stuck->startAction ("console_park_deaf"));
    std::printf ("[aside] quitting\n");
    std::fflush (stdout);

    app.shutdown();
    std::printf ("[aside] shutdown returned\n");
    std::fflush (stdout);
}

TEST (AppProjectSwitchingStuck, AWindowWhoseErrandWillNotStopIsSetAsideAndTheQuitThenExitsWith0)
{
    qtest::ScopedTempHome home;
    auto r = qtest::ChildRun::run (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                                   { "--gtest_filter=AppProjectSwitchingStuckProbe.*" },
                                   { { "QUORVEL_TEST_SET_ASIDE", "1" } }, 90000);
    ASSERT_TRUE (r.started);
    EXPECT_EQ (r.exitCode, 0) << r.out << r.err;
    EXPECT_NE (r.out.find ("[aside] destroyed=0 slot=0 listed=1 visible=0 timer=0 parent=0 front=0"), std::string::npos) << r.out;
    EXPECT_NE (r.out.find ("[aside] quitting"), std::string::npos) << r.out;
    EXPECT_EQ (r.out.find ("[aside] shutdown returned"), std::string::npos) << "the quit ends the process";

    for (const char* folder : { "Lone Song", "Stuck Song" })
        EXPECT_NE (r.err.find (std::string ("[daw] a worker thread of ") + folder
                               + " had not stopped 1 s after the project was closed (the engineer's); the project is set aside, not freed\n"),
                   std::string::npos) << r.err;
}
