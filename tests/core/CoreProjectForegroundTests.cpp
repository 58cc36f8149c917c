// A project's session going behind another project's and coming back, with no window: behind
// it plays nothing, holds no device and no longer stores the engine settings; in front again
// it opens the device anew with a playback context and stores them again; and a quarantine
// another session made (or lifted) on disk meanwhile reaches its edit without an undo step,
// owing the brain a snapshot only when something changed; and the remote ports go free behind
// and are taken back in front.
#include "daw/app/StoredIds.h"
#include "daw/core/Session.h"
#include "daw/core/project/Foreground.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/EngineSettings.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/OscRemote.h"
#include "daw/remote/OscBridge.h"

namespace core_project_foreground_tests
{
    namespace te = tracktion::engine;

    class CoreProjectForeground : public qtest::SessionTest
    {
    protected:
        /** The program's settings store (it knows when it is behind) and its quarantine list. */
        std::unique_ptr<te::Engine> makeEngine() override
        {
            return std::make_unique<te::Engine> (std::make_unique<dawsession::EngineSettings> ("QuorvelTests"),
                                                 std::make_unique<te::UIBehaviour>(),
                                                 std::make_unique<dawsession::DawEngineBehaviour>());
        }

        dawsession::EngineSettings& store()
        {
            return *dynamic_cast<dawsession::EngineSettings*> (&engine->getPropertyStorage());
        }

        te::DeviceManager& devices() { return engine->getDeviceManager(); }
    };
}

using namespace core_project_foreground_tests;

TEST_F (CoreProjectForeground, BehindItPlaysNothingAndHoldsNoDeviceAndInFrontItOpensTheDeviceAnew)
{
    ASSERT_NE (qtest::openFakeAudioDevice (devices().deviceManager), nullptr);
    auto& transport = edit().getTransport();
    transport.ensureContextAllocated (true);
    transport.play (false);
    ASSERT_TRUE (transport.isPlaying());

    dawcore::foreground::leave (*session);
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_EQ (transport.getCurrentPlaybackContext(), nullptr);
    EXPECT_EQ (devices().getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (store().inBackground.load()) << "the device set-up is not this session's to store";

    // Behind, the session's device watch rests as the window's does: the closed device is no
    // change to report.
    EXPECT_TRUE (session->audioWatchRests());
    const auto linesBehind = host.lines.size();
    session->audioDevicesChanged();
    EXPECT_EQ (host.lines.size(), linesBehind) << host.statusText();

    EXPECT_EQ (dawcore::foreground::enter (*session, false), qtest::FakeAudioIODeviceType::deviceName);
    EXPECT_FALSE (session->audioWatchRests());
    EXPECT_EQ (session->audioWatch().deviceName, qtest::FakeAudioIODeviceType::deviceName) << "the device opened is the one known";
    EXPECT_EQ (session->audioWatch().deviceSig, dawcore::audiowatch::deviceSignature (*engine));
    EXPECT_EQ (host.lines.size(), linesBehind) << "no device change is said";
    auto* device = devices().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the device is opened anew";
    EXPECT_TRUE (device->isOpen());
    EXPECT_TRUE (devices().deviceManager.getAudioDeviceSetup().inputDeviceName.isEmpty()) << "outputs only";
    EXPECT_NE (transport.getCurrentPlaybackContext(), nullptr);
    EXPECT_FALSE (store().inBackground.load());

    // What others changed is looked at again: the samples whose drive came back among it.
    session->mediaWatch().sampleRetryOwed = false;
    dawcore::foreground::takeUpChanges (*session);
    EXPECT_TRUE (session->mediaWatch().sampleRetryOwed);
}

TEST_F (CoreProjectForeground, InFrontAgainWithNoDeviceToOpenPlaybackIsSaidToBeSilent)
{
    ASSERT_NE (qtest::openFakeAudioDevice (devices().deviceManager), nullptr);
    auto* type = dynamic_cast<qtest::FakeAudioIODeviceType*> (devices().deviceManager.getCurrentDeviceTypeObject());
    ASSERT_NE (type, nullptr);

    dawcore::foreground::leave (*session);
    type->refuseDevices = true;

    EXPECT_EQ (dawcore::foreground::enter (*session, false), "");
    EXPECT_FALSE (session->audioWatchRests());
    EXPECT_EQ (session->audioWatch().deviceName, "");
    EXPECT_TRUE (host.statusText().contains ("no audio output")) << host.statusText();
    type->refuseDevices = false;
}

TEST_F (CoreProjectForeground, AQuarantineMadeOrLiftedOnDiskReachesTheEditWithoutAnUndoStep)
{
    edit().ensureNumberOfAudioTracks (1);
    const auto description = hosted_test::describeTestPlugin (*engine, "QTestGain");
    ASSERT_TRUE (description.has_value());
    auto* hosted = hosted_test::host (edit(), *te::getAudioTracks (edit())[0], *description);
    ASSERT_NE (hosted, nullptr);
    ASSERT_TRUE (hosted->isEnabled());
    edit().getUndoManager().clearUndoHistory();
    auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&engine->getEngineBehaviour());
    ASSERT_NE (behaviour, nullptr);

    // Another session's guard quarantines the plug-in (it writes the quarantine file).
    dawguard::quarantineAdd (dawguard::defaultPaths(), description->name.toUpperCase());
    host.snapshotsOwed = 0;
    EXPECT_TRUE (dawcore::foreground::syncQuarantine (*session));
    EXPECT_TRUE (behaviour->quarantined.contains (description->name, true));
    EXPECT_FALSE (hosted->isEnabled());
    EXPECT_TRUE ((bool) hosted->state.getProperty (storedids::quarantineOff, false));
    EXPECT_FALSE (edit().getUndoManager().canUndo()) << "no undo step";
    EXPECT_EQ (host.snapshotsOwed, 1);

    // Trusted again on disk: the mark goes and the plug-in plays again, the brain's picture
    // of the edit is owed; with nothing changed, nothing is marked and nothing owed.
    dawguard::quarantineRemove (dawguard::defaultPaths(), description->name);
    EXPECT_TRUE (dawcore::foreground::syncQuarantine (*session));
    EXPECT_FALSE (behaviour->quarantined.contains (description->name, true));
    EXPECT_TRUE (hosted->isEnabled());
    EXPECT_FALSE (hosted->state.hasProperty (storedids::quarantineOff));
    EXPECT_FALSE (edit().getUndoManager().canUndo());
    EXPECT_EQ (host.snapshotsOwed, 2);

    EXPECT_FALSE (dawcore::foreground::syncQuarantine (*session));
    EXPECT_EQ (host.snapshotsOwed, 2);
    EXPECT_TRUE (hosted->isEnabled());
}

TEST_F (CoreProjectForeground, BehindTheRemotePortsGoFreeAndInFrontTheyAreTakenBackOrSaidTaken)
{
    const int port = qtest::freeUdpPort();
    ASSERT_GT (port, 0);
    qtest::setOsc (*engine, true, port);
    ASSERT_TRUE (session->applyOsc());
    ASSERT_NE (session->oscBridge(), nullptr);
    ASSERT_TRUE (session->oscBridge()->isListening());

    dawcore::foreground::freeRemotes (*session);
    EXPECT_FALSE (session->oscBridge()->isListening()) << "the port is free for the session in front";

    // Free again in front: listening as the settings say. Taken meanwhile: said, and off.
    struct Case { const char* name; bool taken; };
    const Case cases[] = { { "free", false }, { "taken by another program", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dawcore::foreground::freeRemotes (*session);
        juce::DatagramSocket other;

        if (c.taken)
            ASSERT_TRUE (other.bindToPort (port, "127.0.0.1"));

        host.lines.clear();
        dawcore::foreground::takeRemotesBack (*session);
        EXPECT_EQ (session->oscBridge()->isListening(), ! c.taken);
        EXPECT_EQ (host.lines.contains ("OSC remote: could not listen on port " + juce::String (port) + " (in use) - it is off for now"),
                   c.taken)
            << host.statusText();
    }

    qtest::setOsc (*engine, false, port);
    ASSERT_TRUE (session->applyOsc());
}
