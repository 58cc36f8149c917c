#pragma once

// A session window playing through a JACK server of the test's own (dummy driver, 48 kHz,
// 512-frame periods), with no brain and no tracks of its own.

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/JackServer.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <optional>

class AppJackWindowTest : public qtest::TempHomeTest
{
public:
    static constexpr double jackRate = 48000.0;
    static constexpr int jackBlock = 512;

protected:

    qtest::JackServer jack { jackRate, jackBlock };
    std::optional<qtest::ScopedEnv> noBrain, noAutoBrain;
    std::unique_ptr<DawComponent> w;

    void TearDown() override
    {
        if (w != nullptr)
        {
            w->getEngine().getDeviceManager().closeDevices();
            w.reset();
        }

        noAutoBrain.reset();
        noBrain.reset();
        jack.stop();
        TempHomeTest::TearDown();
    }

    /** Starts the server, opens the window with JACK as its device type and takes its
        tracks away. Skips the test where jackd or the JACK device type is missing; the
        caller returns when IsSkipped() or HasFatalFailure(). With sessionTimer false the
        window's own timer is stopped. */
    void openOnJack (bool sessionTimer)
    {
        if (! qtest::JackServer::isInstalled())
            GTEST_SKIP() << "jackd is not installed (tools/setup.sh installs jackd2)";

        ASSERT_TRUE (jack.start()) << jack.getError().toStdString();

        noBrain.emplace ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain").getFullPathName());
        noAutoBrain.emplace ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        w = std::make_unique<DawComponent> (folderInHome ("Song"));

        if (! sessionTimer)
            w->stopSessionTimer();

        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->session->loadSettled(); }, 10000)) << "the posted load settling";

        auto& dm = w->getEngine().getDeviceManager();
        dm.deviceManager.setCurrentAudioDeviceType ("JACK", true);
        qtest::pumpUntil ([&] { auto* d = dm.getCurrentAudioDevice(); return d != nullptr && d->getTypeName() == "JACK"; }, 5000);
        auto* device = dm.getCurrentAudioDevice();

        if (device == nullptr || device->getTypeName() != "JACK")
            GTEST_SKIP() << "no JACK device type here";

        auto& edit = *w->getEdit();

        while (! tracktion::engine::getAudioTracks (edit).isEmpty())
            edit.deleteTrack (tracktion::engine::getAudioTracks (edit).getFirst());

        w->pruneChainNodes();
    }

    /** The window's answer to a command given as JSON text. */
    juce::var command (const juce::String& key, const juce::String& args)
    {
        return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
    }
};
