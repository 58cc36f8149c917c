// The session window opens the audio and MIDI devices and follows a device that arrives later.
#include "daw/app/Prefs.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

namespace app_session_devices
{
    /** Fresh live preferences for a test, the old ones put back after it. */
    struct ScopedFreshPrefs
    {
        ScopedFreshPrefs() : saved (dawprefs::live())   { dawprefs::live() = {}; }
        ~ScopedFreshPrefs()                             { dawprefs::live() = saved; }
        dawprefs::Prefs saved;
    };
}

using namespace app_session_devices;

//==============================================================================
class AppSessionDevicesWindow : public qtest::TempHomeTest
{
protected:
    ScopedFreshPrefs prefs;
};

TEST_F (AppSessionDevicesWindow, TheWindowOpensItsDevicesAndFollowsTheirChanges)
{
    auto folder = home().getChildFile ("P");
    folder.createDirectory();
    auto window = std::make_unique<DawComponent> (folder);
    auto& engine = window->getEngine();
    auto& dm = engine.getDeviceManager();

    // Opened, with no input, whether or not this machine has sound hardware.
    EXPECT_TRUE (dm.isInitialised());
    EXPECT_TRUE (dm.deviceManager.getAudioDeviceSetup().inputDeviceName.isEmpty());

    // A device arriving later: the recording preferences and MIDI sync are applied to it.
    dawprefs::live().retrospectiveSeconds = 120;
    dawprefs::live().inputMonitorMode = 2;
    engine.getPropertyStorage().setPropertyItem (te::SettingID::midiout, "mmc_Late Out", true);
    auto& out = dm.createVirtualMidiOutputDevice ("Late Out");
    auto& keys = dm.createVirtualMidiDevice ("Late Keys");
    EXPECT_FALSE (out.isSendingMMC());

    EXPECT_TRUE (qtest::pumpUntil ([&] { return out.isSendingMMC(); }, 5000));
    EXPECT_EQ (keys.getRetrospectiveLength(), 120.0);
    EXPECT_EQ (keys.getMonitorMode(), dawsession::MonitorMode::on);
    EXPECT_EQ ((int) engine.getPropertyStorage().getProperty (te::SettingID::retrospectiveRecord), 120);
}
