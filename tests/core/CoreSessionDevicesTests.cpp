// The session's audio and MIDI devices on an engine and edit of their own, with no window: the
// devices opened and followed as they change, an input dropped to keep the output, MIDI inputs switched on by the preferences, MIDI sync,
// OSC and monitor preferences, record formats, takes, and the control surfaces' channels and
// selection.
#include "daw/app/Prefs.h"
#include "daw/core/DeviceFollow.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/SelectionManager.h"
#include "tests/support/EditFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

namespace core_session_devices
{
    /** Counts the times the device (re)starts. */
    struct StartCounter : public te::DeviceManager::AudioClient
    {
        // Counted by difference in the tests, since starts that came before the action under test
        // are counted too.
        void deviceAboutToStart (double, int) override    { ++starts; }
        void renderBlock (const float* const*, int, float* const*, int, int) noexcept override {}
        void deviceStopped() override                    {}
        int starts = 0;
    };

    struct ChangeCounter : public juce::ChangeListener
    {
        // JUCE delivers change messages asynchronously and may merge several into one, so pending
        // messages have to be dispatched before the count is read.
        void changeListenerCallback (juce::ChangeBroadcaster*) override    { ++count; }
        int count = 0;
    };

    // Something selectable that is not a track, used to make a selection of more than one object.
    struct OtherSelectable : public te::Selectable
    {
        juce::String getSelectableDescription() override    { return "a clip"; }
    };

    /** Fresh live preferences for a test, the old ones put back after it. */
    struct ScopedFreshPrefs
    {
        // The old preferences are copied in the initialiser list, before the body resets the live
        // ones. In the other order the defaults would be saved and the old values lost.
        ScopedFreshPrefs() : saved (dawprefs::live())   { dawprefs::live() = {}; }
        // Runs also when a fatal assertion leaves a test early, so one test's preferences do not
        // leak into the next.
        ~ScopedFreshPrefs()                             { dawprefs::live() = saved; }
        dawprefs::Prefs saved;
    };

    // Varies only the inputs, and the two outputs stay. The input channels appear as stereo pairs:
    // 2 channels give one wave input and 4 give two.
    inline qtest::FakeAudioDeviceOptions fake (int ins)
    {
        qtest::FakeAudioDeviceOptions o;
        o.numInputChannels = ins;
        o.numOutputChannels = 2;
        return o;
    }
}

using namespace core_session_devices;

/** An engine and edit of their own, and fresh live preferences. */
class CoreSessionDevices : public qtest::EditTest
{
protected:
    te::DeviceManager& dm()     { return engine->getDeviceManager(); }

    // As a fixture member it is in place before SetUp and the test body run, and it is undone only
    // after TearDown.
    ScopedFreshPrefs prefs;
};

TEST_F (CoreSessionDevices, KeepOutputOnlyDropsTheInputButNotAsTheUsersChoice)
{
    StartCounter counter;
    dm().addAudioClient (&counter);
    ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, fake (2)), nullptr);
    ASSERT_EQ (dm().getNumWaveInDevices(), 1);
    // Taken after the device is open, so the start from opening it is not counted as a reopening.
    const auto startsBefore = counter.starts;

    dawsession::keepOutputOnly (*engine);
    // Handles the device manager's pending change message now, so the list of wave inputs is up to
    // date when it is counted below.
    dm().deviceManager.dispatchPendingMessages();

    auto setup = dm().deviceManager.getAudioDeviceSetup();
    // The name, the channels and the use of default channels are all checked: with the last one
    // left on, a later setup could bring an input back.
    EXPECT_TRUE (setup.inputDeviceName.isEmpty());
    EXPECT_TRUE (setup.inputChannels.isZero());
    EXPECT_FALSE (setup.useDefaultInputChannels);
    EXPECT_EQ (dm().getNumWaveInDevices(), 0);
    EXPECT_EQ (counter.starts, startsBefore + 1) << "the device reopens without its input";

    // What the user chose (with the input) is still what the next start opens.
    auto chosen = dm().deviceManager.createStateXml();
    ASSERT_NE (chosen, nullptr);
    EXPECT_EQ (chosen->getStringAttribute ("audioInputDeviceName"), qtest::FakeAudioIODeviceType::deviceName);

    // Now there is no input: a second call leaves the device alone.
    dawsession::keepOutputOnly (*engine);
    EXPECT_EQ (counter.starts, startsBefore + 1);
    // The counter is a local object, so it has to be taken off the device manager before it goes
    // out of scope.
    dm().removeAudioClient (&counter);
}

TEST_F (CoreSessionDevices, KeepOutputOnlyWithoutAnyDeviceDoesNothing)
{
    // A device is open here, with two outputs and no input, so the call has nothing to drop and
    // must not restart it.
    ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, fake (0)), nullptr);
    StartCounter counter;
    dm().addAudioClient (&counter);
    // Read after the client is added, because adding a client to a running device can itself call
    // deviceAboutToStart.
    const auto startsBefore = counter.starts;
    dawsession::keepOutputOnly (*engine);
    EXPECT_EQ (counter.starts, startsBefore);
    EXPECT_NE (dm().getCurrentAudioDevice(), nullptr);
    dm().removeAudioClient (&counter);
}

TEST_F (CoreSessionDevices, EnableMidiInputsHonoursTheOffListAndCountsWhatItSwitchedOn)
{
    // The four devices cover each pairing of listed or unlisted with on or off. Only the two that
    // are meant to be off are switched by hand.
    auto& offButOn = dm().createVirtualMidiDevice ("Listed On");
    auto& offAndOff = dm().createVirtualMidiDevice ("Listed Off");
    auto& unlistedOn = dm().createVirtualMidiDevice ("Plain On");
    auto& unlistedOff = dm().createVirtualMidiDevice ("Plain Off");
    offAndOff.setEnabled (false);
    unlistedOff.setEnabled (false);
    // The comparison is exact: a name differing in case is not listed.
    dawprefs::live().midiInputsOff = { "Listed On", "Listed Off", "plain off" };

    // The machine's own ports are counted apart from the four made here, so the expected answer
    // holds on any machine.
    const int systemInputs = dm().getNumMidiInDevices() - 4;   // ports of this machine, if any
    // Three of the four devices end up on, yet they add only 2 to the answer, so it is not simply
    // the number of enabled inputs. "Plain Off" is among those on, because "plain off" in the list
    // does not match it.
    EXPECT_EQ (dawsession::enableMidiInputs (*engine), 2 + systemInputs);

    EXPECT_TRUE (offButOn.isEnabled()) << "a listed input that is on stays on";
    EXPECT_FALSE (offAndOff.isEnabled());
    EXPECT_TRUE (unlistedOn.isEnabled());
    EXPECT_TRUE (unlistedOff.isEnabled());
}

TEST_F (CoreSessionDevices, EnableMidiInputsWithoutDevicesAnswersZero)
{
    // The answer of zero can only be checked on a machine without MIDI ports, so elsewhere the
    // test is skipped rather than failed.
    if (dm().getNumMidiInDevices() > 0)
        GTEST_SKIP() << "this machine has MIDI inputs";

    EXPECT_EQ (dawsession::enableMidiInputs (*engine), 0);
}

TEST_F (CoreSessionDevices, RestoreMidiSyncMmcOnlyTurnsMmcOn)
{
    auto& stored = dm().createVirtualMidiOutputDevice ("Sync A");
    auto& storedOff = dm().createVirtualMidiOutputDevice ("Sync B");
    auto& none = dm().createVirtualMidiOutputDevice ("Sync C");
    auto& storage = engine->getPropertyStorage();
    // The setting is stored per output, under "mmc_" followed by the device's name. Sync C gets no
    // entry, which covers the case of nothing stored.
    storage.setPropertyItem (te::SettingID::midiout, "mmc_Sync A", true);
    storage.setPropertyItem (te::SettingID::midiout, "mmc_Sync B", false);
    // Sync B is sending although its stored value is false, so a restore that copied the stored
    // value would switch it off and fail below.
    storedOff.setSendingMMC (true);

    dawsession::restoreMidiSyncMmc (*engine);

    EXPECT_TRUE (stored.isSendingMMC());
    EXPECT_TRUE (storedOff.isSendingMMC()) << "never turned off";
    EXPECT_FALSE (none.isSendingMMC());
}

TEST_F (CoreSessionDevices, OscConfigDefaultsAndStoredValues)
{
    // Nothing is stored yet, so these are the defaults: off, with port 9000.
    EXPECT_EQ (dawsession::getOscConfig (*engine), std::make_pair (false, 9000));

    auto& storage = engine->getPropertyStorage();
    storage.setPropertyItem (te::SettingID::externOscInputPort, "enabled", true);
    storage.setPropertyItem (te::SettingID::externOscInputPort, "port", 9123);
    EXPECT_EQ (dawsession::getOscConfig (*engine), std::make_pair (true, 9123));
}

TEST_F (CoreSessionDevices, PreferredMonitorModeFromThePreference)
{
    using M = dawsession::MonitorMode;
    // Only 0 and 1 have a mode of their own. The value 2 and every out-of-range value tried here,
    // negative or large, give on.
    const std::vector<std::pair<int, M>> table { { 0, M::off }, { 1, M::automatic }, { 2, M::on },
                                                 { -1, M::on }, { 3, M::on }, { 42, M::on } };

    for (auto [pref, expected] : table)
    {
        dawprefs::live().inputMonitorMode = pref;
        EXPECT_EQ (dawsession::preferredMonitorMode(), expected) << pref;
    }
}

TEST_F (CoreSessionDevices, RecordFormatsByName)
{
    ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, fake (2)), nullptr);
    auto& in = *dm().getWaveInDevice (0);

    // Case does not matter for AIFF and FLAC. A name that is not recognised, such as "mp3", and an
    // empty one both fall back to WAV.
    const std::vector<std::pair<const char*, const char*>> table {
        { "AIFF", "AIFF file" }, { "Aiff", "AIFF file" }, { "flac", "FLAC file" },
        { "FLAC", "FLAC file" }, { "mp3", "WAV file" }, { "wav", "WAV file" }, { "", "WAV file" } };

    for (auto [pref, format] : table)
    {
        dawprefs::live().recordFormat = pref;
        // Applied again for each row on the same input, so a row also shows that the format left
        // by the row before it is replaced.
        dawsession::applyRecordPrefs (*engine);
        EXPECT_EQ (in.getOutputFileFormat(), format) << pref;
    }
}

TEST_F (CoreSessionDevices, ApplyRecordPrefsSetsEveryInput)
{
    // Four channels give two wave inputs, so the loop below can show that the preferences reach
    // more than the first.
    ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, fake (4)), nullptr);
    ASSERT_EQ (dm().getNumWaveInDevices(), 2);
    auto& keys = dm().createVirtualMidiDevice ("Keys");
    auto& wave = *dm().getWaveInDevice (1);
    // The second input starts with another mask and merge mode, so the checks below cannot pass on
    // values that were already there.
    wave.setFilenameMask ("%edit%");
    wave.setMergeMode (te::WaveInputDevice::overlayMerge);

    auto& p = dawprefs::live();
    p.recordFormat = "flac";
    p.recordBitDepth = 16;
    // A half is exact in binary, so -7.5 can be compared without a tolerance below.
    p.recordAdjustmentMs = -7.5;
    p.retrospectiveSeconds = 60;
    p.inputMonitorMode = 0;
    dawsession::applyRecordPrefs (*engine);

    for (int i = 0; i < dm().getNumWaveInDevices(); ++i)
    {
        auto& in = *dm().getWaveInDevice (i);
        EXPECT_EQ (in.getFilenameMask(), "%projectdir%/recordings/%track%_%take%");
        EXPECT_EQ (in.getOutputFileFormat(), "FLAC file");
        EXPECT_EQ (in.getBitDepth(), 16);
        EXPECT_EQ (in.getRecordAdjustmentMs(), -7.5);
        // The merge mode is an index into this list of names, and comparing the text ties the
        // number to what the mode does.
        EXPECT_EQ (te::WaveInputDevice::getMergeModeNames()[in.getMergeMode()], "Replace old clips in edit with new ones");
        EXPECT_EQ (in.getRetrospectiveLength(), 60.0);
        EXPECT_EQ (in.getMonitorMode(), dawsession::MonitorMode::off);
    }

    // The MIDI input is given the same retrospective length and monitor mode as the wave inputs.
    EXPECT_EQ (keys.getRetrospectiveLength(), 60.0);
    EXPECT_EQ (keys.getMonitorMode(), dawsession::MonitorMode::off);
    EXPECT_EQ ((int) engine->getPropertyStorage().getProperty (te::SettingID::retrospectiveRecord), 60);

    // What changed is kept for the next start.
    auto kept = engine->getPropertyStorage().getXmlPropertyItem (te::SettingID::wavein, wave.getName());
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getStringAttribute ("format"), "FLAC file");
}

TEST_F (CoreSessionDevices, ABitDepthTheDeviceDoesNotOfferIsLeft)
{
    ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, fake (2)), nullptr);
    auto& in = *dm().getWaveInDevice (0);
    dawprefs::live().recordFormat = "flac";
    // FLAC offers only 16 and 24 bits, so this first apply is accepted and gives a known depth to
    // fall back on.
    dawprefs::live().recordBitDepth = 16;
    dawsession::applyRecordPrefs (*engine);
    ASSERT_EQ (in.getAvailableBitDepths(), juce::Array<int> ({ 16, 24 }));
    ASSERT_EQ (in.getBitDepth(), 16);

    // 32 is not among the depths on offer, so the apply must keep 16 and not move to the nearest
    // one, which would be 24.
    dawprefs::live().recordBitDepth = 32;
    dawsession::applyRecordPrefs (*engine);
    EXPECT_EQ (in.getBitDepth(), 16);
}

TEST_F (CoreSessionDevices, ASecondApplyChangesNothingButStillStoresTheRetrospectiveLength)
{
    ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, fake (2)), nullptr);
    auto& in = *dm().getWaveInDevice (0);
    auto& keys = dm().createVirtualMidiDevice ("Keys");
    auto& storage = engine->getPropertyStorage();
    dawprefs::live().retrospectiveSeconds = 10;
    // The first call brings the devices in line with the preferences, so the second has no format,
    // mask or mode left to change.
    dawsession::applyRecordPrefs (*engine);

    // Anything the second call set on a device would be stored again.
    storage.getPropertiesFile().removeValue (te::PropertyStorage::itemKey (te::SettingID::wavein, in.getName()));
    storage.getPropertiesFile().removeValue (te::PropertyStorage::itemKey (te::SettingID::midiin, keys.getName()));
    // 99 is a planted wrong value. It can turn into 10 only if the second call stores the length
    // again.
    storage.setProperty (te::SettingID::retrospectiveRecord, 99);
    // Both lengths must return from 5 to 10 while no device entry reappears, so the length is set
    // each time without saving the device's settings.
    in.setRetrospectiveLength (5.0);
    keys.setRetrospectiveLength (5.0);

    dawsession::applyRecordPrefs (*engine);

    EXPECT_EQ (storage.getXmlPropertyItem (te::SettingID::wavein, in.getName()), nullptr);
    EXPECT_EQ (storage.getXmlPropertyItem (te::SettingID::midiin, keys.getName()), nullptr);
    EXPECT_EQ ((int) storage.getProperty (te::SettingID::retrospectiveRecord), 10);
    EXPECT_EQ (in.getRetrospectiveLength(), 10.0);
    EXPECT_EQ (keys.getRetrospectiveLength(), 10.0);
}

TEST_F (CoreSessionDevices, TakesReplaceWhatTheyCover)
{
    ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, fake (2)), nullptr);
    auto& in = *dm().getWaveInDevice (0);

    // The replace mode is in the list as well, so the call is also shown to keep a mode that is
    // already right.
    for (int mode : { (int) te::WaveInputDevice::overlayMerge, (int) te::WaveInputDevice::noRecording,
                      (int) te::WaveInputDevice::replaceMerge })
    {
        in.setMergeMode (mode);
        dawsession::takesReplaceWhatTheyCover (in);
        EXPECT_EQ (in.getMergeMode(), 1) << mode;
    }
}

TEST_F (CoreSessionDevices, SurfaceChannelsAreThePlainAudioTracks)
{
    // Only the exact lower-case prefixes with their colon exclude a track. "busy: work" merely
    // begins with the same letters, "my bus" has no prefix and "Bus:1" differs in case, so all
    // three count as channels.
    const std::vector<std::pair<const char*, bool>> table {
        { "Drums", true }, { "my bus", true }, { "busy: work", true }, { "Bus:1", true },
        { "bus:1", false }, { "return:2", false }, { "sink:null", false } };

    for (auto [name, expected] : table)
    {
        track (0).setName (name);
        EXPECT_EQ (dawsession::isSurfaceChannel (track (0)), expected) << name;
    }

    // A folder is refused although "Drums" was accepted for an audio track above, so the kind of
    // track decides before the name.
    auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, false);
    ASSERT_NE (folder, nullptr);
    folder->setName ("Drums");
    EXPECT_FALSE (dawsession::isSurfaceChannel (*folder));
}

TEST_F (CoreSessionDevices, SelectTrackOnSurfacesSendsOnlyRealChanges)
{
    te::SelectionManager sm (*engine);
    ChangeCounter changes;
    sm.addChangeListener (&changes);
    // Delivers waiting change messages at once. Without it the counts below would be read before
    // the listener had been called.
    auto settle = [&] { sm.dispatchPendingMessages(); };

    dawsession::selectTrackOnSurfaces (sm, nullptr);
    settle();
    EXPECT_EQ (changes.count, 0) << "nothing selected, nothing to deselect";

    dawsession::selectTrackOnSurfaces (sm, &track (0));
    settle();
    EXPECT_EQ (changes.count, 1);
    EXPECT_TRUE (sm.isSelected (&track (0)));

    dawsession::selectTrackOnSurfaces (sm, &track (0));
    settle();
    EXPECT_EQ (changes.count, 1) << "already selected alone: not sent again";

    // With the clip added, the track is still selected but no longer alone, so the call has to act
    // and leave only the track.
    OtherSelectable clip;
    sm.addToSelection (&clip);
    settle();
    // Adding the clip sends a change of its own, so the count is taken again before the call under
    // test.
    const auto before = changes.count;
    dawsession::selectTrackOnSurfaces (sm, &track (0));
    settle();
    EXPECT_GT (changes.count, before);
    EXPECT_EQ (sm.getNumObjectsSelected(), 1);
    EXPECT_TRUE (sm.isSelected (&track (0)));

    // Moving to another track replaces the selection rather than adding to it, so the number
    // selected stays 1.
    dawsession::selectTrackOnSurfaces (sm, &track (1));
    EXPECT_EQ (sm.getNumObjectsSelected(), 1);
    EXPECT_TRUE (sm.isSelected (&track (1)));

    dawsession::selectTrackOnSurfaces (sm, nullptr);
    EXPECT_EQ (sm.getNumObjectsSelected(), 0);
    // The listener was declared after the selection manager and is destroyed first, so it has to
    // be removed before the scope ends.
    sm.removeChangeListener (&changes);
}


TEST_F (CoreSessionDevices, TheSessionOpensItsDevicesAndFollowsTheirChanges)
{
    dawcore::audiodevices::openOutputs (*engine);
    // Made before the MIDI devices are opened, so it is already listening when they and the later
    // devices appear.
    dawcore::DeviceFollow follow (*engine);
    int followed = 0;
    follow.onChange = [&followed] { ++followed; };
    dawcore::audiodevices::openMidi (*engine);

    // Opened, with no input, whether or not this machine has sound hardware.
    EXPECT_TRUE (dm().isInitialised());
    EXPECT_TRUE (dm().deviceManager.getAudioDeviceSetup().inputDeviceName.isEmpty());

    // A device arriving later: the recording preferences and MIDI sync are applied to it.
    dawprefs::live().retrospectiveSeconds = 120;
    dawprefs::live().inputMonitorMode = 2;
    // Stored before the output exists, so the setting is already there to be found when the device
    // arrives.
    engine->getPropertyStorage().setPropertyItem (te::SettingID::midiout, "mmc_Late Out", true);
    auto& out = dm().createVirtualMidiOutputDevice ("Late Out");
    auto& keys = dm().createVirtualMidiDevice ("Late Keys");
    // Creating the output does not switch MMC on by itself. The change is handled later on the
    // message loop, which the wait below pumps for up to 5 s.
    EXPECT_FALSE (out.isSendingMMC());

    EXPECT_TRUE (qtest::pumpUntil ([&] { return out.isSendingMMC() && followed > 0; }, 5000));
    // Checked after the wait without one of their own, as the recording preferences must be in
    // place once the MIDI sync has been restored and onChange called.
    EXPECT_EQ (keys.getRetrospectiveLength(), 120.0);
    EXPECT_EQ (keys.getMonitorMode(), dawsession::MonitorMode::on);
    EXPECT_EQ ((int) engine->getPropertyStorage().getProperty (te::SettingID::retrospectiveRecord), 120);
}
