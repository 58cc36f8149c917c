#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginCache.h"
#include "engine/model/SelectionManager.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <vector>

namespace te = tracktion::engine;

namespace surfaces_tests
{
    /** One hook call as the host saw it. */
    struct Call
    {
        std::string hook;
        juce::String track;     // or the key number for key presses
        float value = 0.0f;
        bool flag = false;
    };

    using Bytes = std::vector<int>;

    inline Bytes bytesOf (const juce::MidiMessage& m)
    {
        return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
    }

    inline juce::String hex (const Bytes& b)
    {
        juce::StringArray s;
        for (auto v : b)
            s.add (juce::String::toHexString (v).paddedLeft ('0', 2));
        return s.joinIntoString (" ");
    }
}

//==============================================================================
/** An edit with nine audio tracks T1..T9 and a "bus:A" track between T1 and T2 that the
    host's filter keeps off the surface; the Mackie MCU on ports "MCU In" / "MCU Out",
    every hook recording what it was called with and claiming the event. */
class EngineSurfaces : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
    std::unique_ptr<te::SelectionManager> selection;
    te::ExternalControllerManager* manager = nullptr;
    te::ExternalController* mcu = nullptr;
    std::vector<surfaces_tests::Call> calls;
    std::vector<surfaces_tests::Bytes> sent;
    bool hooksClaim = true;

    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelEngineSurfaces");
        edit = te::createEmptyEdit (*engine, {});
        te::getAudioTracks (*edit)[0]->setName ("T1");
        addTrack ("bus:A");

        for (int i = 2; i <= 9; ++i)
            addTrack ("T" + juce::String (i));

        manager = &engine->getExternalControllerManager();
        manager->channelTrackFilter = [] (const te::Track& t)
        {
            return t.isAudioTrack() && ! t.getName().startsWith ("bus:");
        };
        manager->onMidiOutput = [this] (const juce::String& device, const juce::MidiMessage& m)
        {
            EXPECT_EQ (device, "MCU Out");
            sent.push_back (surfaces_tests::bytesOf (m));
        };

        mcu = manager->findController ("Mackie MCU");
        ASSERT_NE (mcu, nullptr);
        mcu->setMidiInputDevice (0, "MCU In");
        mcu->setBackChannelDevice (0, "MCU Out");
        mcu->setEnabled (true);
        selection = std::make_unique<te::SelectionManager> (*engine);
        manager->setCurrentEdit (edit.get(), selection.get());
    }

    void TearDown() override
    {
        manager->detachFromEdit (edit.get());
        selection.reset();
        edit.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    te::AudioTrack* addTrack (const juce::String& name)
    {
        auto t = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr);
        t->setName (name);
        return t.get();
    }

    te::AudioTrack* trackNamed (const juce::String& name) const
    {
        for (auto* t : te::getAudioTracks (*edit))
            if (t->getName() == name)
                return t;
        return nullptr;
    }

    void installRecordingHooks()
    {
        auto log = [this] (std::string hook, const te::Track& t, float v, bool f)
        {
            calls.push_back ({ std::move (hook), t.getName(), v, f });
            return hooksClaim;
        };

        manager->onFaderMoved       = [=] (te::Track& t, float v, bool d) { return log ("fader", t, v, d); };
        manager->onPanMoved         = [=] (te::Track& t, float v, bool d) { return log ("pan", t, v, d); };
        manager->onMutePressed      = [=] (te::Track& t, bool f)          { return log ("mute", t, 0, f); };
        manager->onSoloPressed      = [=] (te::Track& t, bool f)          { return log ("solo", t, 0, f); };
        manager->onRecEnablePressed = [=] (te::Track& t, bool f)          { return log ("rec", t, 0, f); };
        manager->onAuxMoved         = [=] (te::AudioTrack& t, te::AuxSendPlugin&, float v) { return log ("aux", t, v, false); };
        manager->onAuxPressed       = [=] (te::AudioTrack& t, te::AuxSendPlugin&)          { return log ("auxPress", t, 0, false); };
        manager->onMasterFaderMoved = [this] (te::Edit&, float v, bool d)
        {
            calls.push_back ({ "master", "master", v, d });
            return hooksClaim;
        };
        manager->onKeyPressed = [this] (te::ControlSurface&, te::SurfaceKey k, float v)
        {
            calls.push_back ({ "key", juce::String ((int) k), v, false });
            return hooksClaim;
        };
    }

    /** Feeds raw bytes as they come from the surface and lets the message thread handle them. */
    void feed (surfaces_tests::Bytes bytes)
    {
        std::vector<juce::uint8> raw (bytes.begin(), bytes.end());
        mcu->acceptMidiBytes (raw.data(), (int) raw.size());
        mcu->dispatchPendingMessages();
    }

    void expectCalls (const std::vector<surfaces_tests::Call>& expected)
    {
        ASSERT_EQ (calls.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (calls[i].hook, expected[i].hook) << "call " << i;
            EXPECT_EQ (calls[i].track, expected[i].track) << "call " << i;
            EXPECT_NEAR (calls[i].value, expected[i].value, 1.0e-4) << "call " << i;
            EXPECT_EQ (calls[i].flag, expected[i].flag) << "call " << i;
        }
    }
};

TEST_F (EngineSurfaces, FaderBytesBecomeFaderHooksWithPositions)
{
    installRecordingHooks();
    // Pitch bend: status E0 + strip, then the low and high 7 bits of a 14-bit value.
    feed ({ 0xe0, 0x00, 0x40,       // strip 1: 64 * 128 = 8192
            0xe1, 0x7f, 0x7f,       // strip 2: 16383, the top
            0xe2, 0x00, 0x00,       // strip 3: 0, the bottom
            0x00, 0x20,             // running status, strip 3 again: 32 * 128 = 4096
            0xe8, 0x7f, 0x3f });    // channel 9, the master: 63 * 128 + 127 = 8191

    expectCalls ({ { "fader", "T1", 8192.0f / 16383.0f, false },
                   { "fader", "T2", 1.0f, false },
                   { "fader", "T3", 0.0f, false },
                   { "fader", "T3", 4096.0f / 16383.0f, false },
                   { "master", "master", 8191.0f / 16383.0f, false } });
}

TEST_F (EngineSurfaces, VPotsTurnPanBothWaysAndSendsInSendMode)
{
    installRecordingHooks();
    auto send = edit->getPluginCache().createNewPlugin ("auxsend", {});
    ASSERT_NE (trackNamed ("T2")->pluginList.insertPlugin (send, 0), nullptr);
    auto* aux = dynamic_cast<te::AuxSendPlugin*> (send.get());
    aux->gainParam->setParameter (0.5f, juce::sendNotification);

    feed ({ 0xb0, 0x10, 0x03,       // V-pot 1, three ticks clockwise
            0xb0, 0x11, 0x45,       // V-pot 2, five ticks anticlockwise (0x40 | 5)
            0x90, 0x21, 0x7f,       // V-pot 2 pushed: pan back to the centre
            0x90, 0x29, 0x7f,       // Send: the pots now move the first send
            0xb0, 0x11, 0x04,       // four ticks up on T2's send
            0xb0, 0x11, 0x42,       // two ticks down
            0x90, 0x21, 0x7f });    // push: the send's switch

    // A pan tick is 0.02 of the -1..1 range, a send tick 0.01 of the 0..1 position.
    expectCalls ({ { "pan", "T1", 0.06f, true },
                   { "pan", "T2", -0.10f, true },
                   { "pan", "T2", 0.0f, false },
                   { "aux", "T2", 0.54f, false },
                   { "aux", "T2", 0.48f, false },   // the claimed move left the send at 0.5
                   { "auxPress", "T2", 0.0f, false } });
}

TEST_F (EngineSurfaces, StripKeysPressOnceAndOptionGivesTheAlternatives)
{
    installRecordingHooks();
    feed ({ 0x90, 0x10, 0x7f,  0x90, 0x10, 0x00,    // MUTE 1 pressed and released
            0x90, 0x09, 0x7f,  0x90, 0x09, 0x00,    // SOLO 2
            0x90, 0x02, 0x7f,  0x80, 0x02, 0x40,    // REC 3, released with a note off
            0x90, 0x47, 0x7f,                       // option held
            0x90, 0x08, 0x7f,                       // SOLO 1: isolate
            0x90, 0x03, 0x7f,                       // REC 4: input monitoring
            0x90, 0x17, 0x7f,                       // MUTE 8: volume only
            0x90, 0x47, 0x00,
            0x90, 0x11, 0x7f });                    // MUTE 2, plain again

    expectCalls ({ { "mute", "T1", 0, false },
                   { "solo", "T2", 0, false },
                   { "rec", "T3", 0, false },
                   { "solo", "T1", 0, true },
                   { "rec", "T4", 0, true },
                   { "mute", "T8", 0, true },
                   { "mute", "T2", 0, false } });
}

TEST_F (EngineSurfaces, TransportAndGlobalKeysReachTheKeyHook)
{
    installRecordingHooks();

    struct Case { surfaces_tests::Bytes bytes; std::vector<std::pair<int, float>> keys; };
    const Case cases[] =
    {
        { { 0x90, 0x5e, 0x7f, 0x90, 0x5e, 0x00 }, { { 0, 0.0f } } },                // PLAY -> play
        { { 0x90, 0x5d, 0x7f }, { { 1, 0.0f } } },                                  // STOP
        { { 0x90, 0x5f, 0x7f }, { { 2, 0.0f } } },                                  // RECORD
        { { 0x90, 0x5b, 0x7f, 0x90, 0x5b, 0x00 }, { { 5, 1.0f }, { 5, 0.0f } } },   // REWIND held, let go
        { { 0x90, 0x5c, 0x7f, 0x90, 0x5c, 0x00 }, { { 6, 1.0f }, { 6, 0.0f } } },   // FAST FWD
        { { 0xb0, 0x3c, 0x02 }, { { 7, 2.0f } } },                                  // jog two ticks on
        { { 0xb0, 0x3c, 0x45 }, { { 7, -5.0f } } },                                 // jog five back
        { { 0x90, 0x46, 0x7f, 0x90, 0x5b, 0x7f, 0x90, 0x5b, 0x00, 0x90, 0x46, 0x00 }, { { 3, 0.0f } } }, // shift+REWIND -> home, release silent
        { { 0x90, 0x51, 0x7f }, { { 29, 0.0f } } },                                 // UNDO
        { { 0x90, 0x46, 0x7f, 0x90, 0x51, 0x7f, 0x90, 0x46, 0x00 }, { { 30, 0.0f } } }, // shift+UNDO -> redo
        { { 0x90, 0x56, 0x7f }, { { 54, 0.0f } } },                                 // CYCLE -> loop
        { { 0x90, 0x59, 0x7f }, { { 56, 0.0f } } },                                 // CLICK
        { { 0x90, 0x4b, 0x7f }, { { 13, 0.0f } } },                                 // WRITE -> automation writing
        { { 0x90, 0x38, 0x7f }, { { 51, 3.0f } } },                                 // F3 -> user action 3
        { { 0x90, 0x64, 0x7f, 0x90, 0x63, 0x7f, 0x90, 0x64, 0x7f }, { { 18, 0.0f } } }, // ZOOM, right -> zoom in
        { { 0x90, 0x62, 0x7f }, { { 65, 0.0f } } },                                 // left, no zoom -> scroll left
    };

    for (auto& c : cases)
    {
        calls.clear();
        feed (c.bytes);
        SCOPED_TRACE (surfaces_tests::hex (c.bytes).toStdString());
        ASSERT_EQ (calls.size(), c.keys.size());

        for (size_t i = 0; i < c.keys.size(); ++i)
        {
            EXPECT_EQ (calls[i].track, juce::String (c.keys[i].first));
            EXPECT_FLOAT_EQ (calls[i].value, c.keys[i].second);
        }
    }
}

TEST_F (EngineSurfaces, FilterAndBankDecideWhichTrackAStripMoves)
{
    installRecordingHooks();
    // Channels: T1..T9 (the bus is filtered out), so strip 2 is T2, not "bus:A".
    EXPECT_EQ (manager->getNumChannelTracks(), 9);
    EXPECT_EQ (manager->getChannelNumberForTrack (trackNamed ("bus:A")), -1);

    feed ({ 0x90, 0x11, 0x7f });                // MUTE 2
    feed ({ 0x90, 0x2f, 0x7f });                // BANK right: eight channels on
    EXPECT_EQ (manager->getBankOffset(), 8);
    feed ({ 0x90, 0x10, 0x7f });                // MUTE 1 -> channel 9 = T9
    feed ({ 0x90, 0x11, 0x7f });                // MUTE 2 -> channel 10: nothing there
    feed ({ 0x90, 0x30, 0x7f });                // CHANNEL left: one back
    feed ({ 0x90, 0x10, 0x7f });                // MUTE 1 -> channel 8 = T8
    feed ({ 0x90, 0x2e, 0x7f, 0x90, 0x2e, 0x7f }); // BANK left twice: stops at 0
    EXPECT_EQ (manager->getBankOffset(), 0);

    expectCalls ({ { "mute", "T2", 0, false },
                   { "mute", "T9", 0, false },
                   { "mute", "T8", 0, false } });

    // Without a filter no track is a channel.
    calls.clear();
    manager->channelTrackFilter = nullptr;
    feed ({ 0x90, 0x10, 0x7f, 0xe0, 0x00, 0x40 });
    EXPECT_TRUE (calls.empty());
}

TEST_F (EngineSurfaces, WithoutHooksOrWhenTheyDeclineTheEngineActs)
{
    auto* t1 = trackNamed ("T1");
    auto* vp = t1->getVolumePlugin();
    ASSERT_NE (vp, nullptr);

    feed ({ 0xe0, 0x7f, 0x5f });                // 95 * 128 + 127 = 12287
    EXPECT_NEAR (vp->getSliderPos(), 12287.0f / 16383.0f, 1.0e-4);
    feed ({ 0xb0, 0x10, 0x05 });                // pan +5 ticks of 0.02
    EXPECT_NEAR (vp->getPan(), 0.10f, 1.0e-4);
    feed ({ 0x90, 0x10, 0x7f });                // MUTE 1
    EXPECT_TRUE (t1->isMuted (false));
    feed ({ 0x90, 0x08, 0x7f });                // SOLO 1
    EXPECT_TRUE (t1->isSolo (false));

    // A hook that answers false leaves the action to the engine; one that answers true
    // keeps the engine out.
    hooksClaim = false;
    installRecordingHooks();
    feed ({ 0x90, 0x10, 0x7f });
    EXPECT_FALSE (t1->isMuted (false));
    hooksClaim = true;
    feed ({ 0x90, 0x10, 0x7f, 0xe0, 0x00, 0x00 });
    EXPECT_FALSE (t1->isMuted (false));
    EXPECT_NEAR (vp->getSliderPos(), 12287.0f / 16383.0f, 1.0e-4);
    EXPECT_EQ (calls.size(), 3u);
}

TEST_F (EngineSurfaces, ParameterControlsPassTheHooksFirst)
{
    auto* vp = trackNamed ("T1")->getVolumePlugin();
    auto& pan = *vp->panParam;

    manager->userMovedParameter (pan, 0.75f);       // normalised 0.75 of -1..1 is 0.5
    EXPECT_NEAR (vp->getPan(), 0.5f, 1.0e-5);
    manager->userPressedParameter (pan);            // pressed at or above the middle: to the bottom, -1
    EXPECT_NEAR (vp->getPan(), -1.0f, 1.0e-5);

    std::vector<std::pair<float, bool>> seen;
    manager->onParameterMoved = [&] (te::AutomatableParameter&, float v) { seen.push_back ({ v, false }); return true; };
    manager->onParameterPressed = [&] (te::AutomatableParameter&) { seen.push_back ({ 0.0f, true }); return true; };
    manager->userMovedParameter (pan, 0.25f);
    manager->userPressedParameter (pan);
    EXPECT_NEAR (vp->getPan(), -1.0f, 1.0e-5) << "claimed moves leave the parameter alone";
    EXPECT_EQ (seen, (std::vector<std::pair<float, bool>> { { 0.25f, false }, { 0.0f, true } }));
}

TEST_F (EngineSurfaces, FaderPositionsAndLightsBecomeBytes)
{
    sent.clear();
    const int t2Index = edit->getTrackList().getAllTracks().indexOf (trackNamed ("T2"));
    manager->moveFader (t2Index, 0.5f);            // 0.5 * 16383 = 8191.5 -> 8192 = 0x40 << 7
    manager->moveFader (t2Index, 0.5f);            // unchanged: not sent again
    manager->moveMasterFader (1.0f);               // 16383 = 0x7f, 0x7f on channel 9
    manager->moveFader (edit->getTrackList().getAllTracks().indexOf (trackNamed ("bus:A")), 1.0f); // not a channel

    feed ({ 0x90, 0x6a, 0x7f });                   // a finger on fader 3
    manager->moveFader (edit->getTrackList().getAllTracks().indexOf (trackNamed ("T3")), 0.25f);
    feed ({ 0x90, 0x6a, 0x00 });
    manager->moveFader (edit->getTrackList().getAllTracks().indexOf (trackNamed ("T3")), 0.25f); // 4095.75 -> 4096

    manager->keyLightOverride = [] (te::SurfaceKey k) -> std::optional<bool>
    {
        if (k == te::SurfaceKey::snap) return true;
        return std::nullopt;
    };
    manager->automationModeChanged (false, true);  // WRITE lit; snap lit by the host

    const std::vector<surfaces_tests::Bytes> expected
    {
        { 0xe1, 0x00, 0x40 },
        { 0xe8, 0x7f, 0x7f },
        { 0xe2, 0x00, 0x20 },
        { 0x90, 0x4b, 0x7f },
        { 0x90, 0x58, 0x7f },
    };
    ASSERT_EQ (sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (surfaces_tests::hex (sent[i]), surfaces_tests::hex (expected[i]));
}

TEST_F (EngineSurfaces, EditChangesReachTheStripsNamesAndLights)
{
    sent.clear();
    trackNamed ("T2")->setMute (true);
    trackNamed ("T3")->setName ("Vocals lead");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return sent.size() >= 2; }, 10000));
    qtest::pumpFor (50);

    // Mute light of strip 2 is note 0x10 + 1; the name goes to display offset 2 * 7,
    // cut to six characters and a space.
    const surfaces_tests::Bytes muteOn { 0x90, 0x11, 0x7f };
    const surfaces_tests::Bytes name { 0xf0, 0x00, 0x00, 0x66, 0x14, 0x12, 14, 'V', 'o', 'c', 'a', 'l', 's', ' ', 0xf7 };
    std::vector<juce::String> got;
    for (auto& b : sent)
        got.push_back (surfaces_tests::hex (b));

    EXPECT_EQ (got.size(), 2u);
    EXPECT_NE (std::find (got.begin(), got.end(), surfaces_tests::hex (muteOn)), got.end());
    EXPECT_NE (std::find (got.begin(), got.end(), surfaces_tests::hex (name)), got.end());
}

TEST_F (EngineSurfaces, SwitchingOnShowsEveryStripAndTheHooksOverrideLevels)
{
    manager->faderPositionOverride = [] (te::Track& t) -> std::optional<float>
    {
        if (t.getName() == "T1") return 0.25f;
        return std::nullopt;
    };
    manager->masterFaderPositionOverride = [] (te::Edit&) -> std::optional<float> { return 1.0f; };
    trackNamed ("T2")->getVolumePlugin()->setSliderPos (0.5f);

    mcu->setEnabled (false);
    sent.clear();
    mcu->setEnabled (true);

    auto findSent = [this] (surfaces_tests::Bytes b)
    {
        return std::find (sent.begin(), sent.end(), b) != sent.end();
    };
    EXPECT_TRUE (findSent ({ 0xe0, 0x00, 0x20 }));     // T1: the host's 0.25 -> 4096
    EXPECT_TRUE (findSent ({ 0xe1, 0x00, 0x40 }));     // T2: its own 0.5 -> 8192
    EXPECT_TRUE (findSent ({ 0xe8, 0x7f, 0x7f }));     // master: the host's 1.0
    EXPECT_TRUE (findSent ({ 0xf0, 0x00, 0x00, 0x66, 0x14, 0x12, 0, 'T', '1', ' ', ' ', ' ', ' ', ' ', 0xf7 }));
    EXPECT_TRUE (findSent ({ 0xb0, 0x30, 6 }));        // pan centre: the sixth of eleven LEDs

    // Switching off blanks the surface and nothing more goes out or comes in.
    sent.clear();
    mcu->setEnabled (false);
    EXPECT_TRUE (findSent ({ 0xe0, 0x00, 0x00 }));
    const auto after = sent.size();
    installRecordingHooks();
    feed ({ 0x90, 0x10, 0x7f });
    manager->moveMasterFader (0.0f);
    EXPECT_TRUE (calls.empty());
    EXPECT_EQ (sent.size(), after);
}

TEST_F (EngineSurfaces, SelectKeysSelectAndTheSelectedStripIsLit)
{
    sent.clear();
    feed ({ 0x90, 0x19, 0x7f });                // SELECT 2
    EXPECT_TRUE (selection->isSelected (trackNamed ("T2")));
    EXPECT_EQ (selection->getSelectedObjects().size(), 1);
    // SELECT lights are notes 0x18 + strip.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! sent.empty(); }, 10000));
    EXPECT_EQ (surfaces_tests::hex (sent.front()), "90 19 7f");

    sent.clear();
    selection->selectOnly (trackNamed ("T4"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return sent.size() >= 2; }, 10000));
    qtest::pumpFor (20);
    // Strip 2 goes out, strip 4 lights.
    std::vector<juce::String> got;
    for (auto& b : sent)
        got.push_back (surfaces_tests::hex (b));
    EXPECT_EQ (got, std::vector<juce::String> ({ "90 19 00", "90 1b 7f" }));
}

TEST_F (EngineSurfaces, DeviceInputIsQueuedAndHandledOnTheMessageThread)
{
    installRecordingHooks();
    std::thread device ([this]
    {
        manager->midiInputMessage ("MCU In", juce::MidiMessage::noteOn (1, 0x5e, (juce::uint8) 0x7f));
        manager->midiInputMessage ("Other In", juce::MidiMessage::noteOn (1, 0x5d, (juce::uint8) 0x7f));
    });
    device.join();
    EXPECT_TRUE (calls.empty()) << "nothing runs on the device's thread";
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! calls.empty(); }, 10000));
    qtest::pumpFor (20);
    expectCalls ({ { "key", "0", 0, false } });
}

TEST_F (EngineSurfaces, DetachedSurfacesFindNoChannels)
{
    installRecordingHooks();
    EXPECT_EQ (mcu->getEdit(), edit.get());
    manager->detachFromEdit (edit.get());
    EXPECT_EQ (mcu->getEdit(), nullptr);
    EXPECT_EQ (manager->getNumChannelTracks(), 0);
    feed ({ 0x90, 0x10, 0x7f, 0xe0, 0x00, 0x40 });
    EXPECT_TRUE (calls.empty());

    manager->setCurrentEdit (edit.get(), selection.get());
    feed ({ 0x90, 0x10, 0x7f });
    expectCalls ({ { "mute", "T1", 0, false } });
}

//==============================================================================
class EngineSurfaceList : public qtest::TempHomeTest {};

TEST_F (EngineSurfaceList, TheBuiltInSurfacesAndTheirPortsPersist)
{
    const juce::StringArray expected { "Mackie MCU", "Mackie MCU Extender 1", "Mackie MCU Extender 2", "Mackie MCU Extender 3",
                                       "Icon Pro G2", "Tranzport", "AlphaTrack", "Novation ReMOTE SL" };
    {
        te::Engine engine ("QuorvelEngineSurfaceList");
        juce::StringArray names;
        for (auto* c : engine.getExternalControllerManager().getControllers())
        {
            names.add (c->getName());
            EXPECT_FALSE (c->isEnabled());
        }
        EXPECT_EQ (names, expected);

        auto* xt = engine.getExternalControllerManager().findController ("Mackie MCU Extender 1");
        xt->setMidiInputDevice (0, "XT In");
        xt->setBackChannelDevice (0, "XT Out");
        xt->setEnabled (true);
    }

    te::Engine again ("QuorvelEngineSurfaceList");
    auto* xt = again.getExternalControllerManager().findController ("Mackie MCU Extender 1");
    ASSERT_NE (xt, nullptr);
    EXPECT_TRUE (xt->isEnabled());
    EXPECT_EQ (xt->getMidiInputDevice (0), "XT In");
    EXPECT_EQ (xt->getBackChannelDevice (0), "XT Out");
    EXPECT_FALSE (again.getExternalControllerManager().findController ("Mackie MCU")->isEnabled());
}

TEST_F (EngineSurfaceList, AnExtenderTakesTheNextEightChannels)
{
    te::Engine engine ("QuorvelEngineSurfaceExt");
    auto edit = te::createEmptyEdit (engine, {});
    for (int i = 0; i < 11; ++i)
        edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr)->setName ("A" + juce::String (i + 2));
    te::getAudioTracks (*edit)[0]->setName ("A1");

    auto& m = engine.getExternalControllerManager();
    m.channelTrackFilter = [] (const te::Track& t) { return t.isAudioTrack(); };
    std::vector<std::pair<juce::String, surfaces_tests::Bytes>> out;
    m.onMidiOutput = [&] (const juce::String& d, const juce::MidiMessage& msg) { out.push_back ({ d, surfaces_tests::bytesOf (msg) }); };
    juce::StringArray moved;
    m.onFaderMoved = [&] (te::Track& t, float, bool) { moved.add (t.getName()); return true; };

    auto* main = m.findController ("Mackie MCU");
    auto* xt = m.findController ("Mackie MCU Extender 1");
    for (auto* c : { main, xt })
    {
        c->setMidiInputDevice (0, c->getName() + " in");
        c->setBackChannelDevice (0, c->getName() + " out");
        c->setEnabled (true);
    }
    m.setCurrentEdit (edit.get(), nullptr);
    EXPECT_EQ (m.getFaderBankStep(), 16);

    const juce::uint8 strip3[] = { 0xe2, 0x00, 0x40 };
    xt->acceptMidiBytes (strip3, 3);
    xt->dispatchPendingMessages();
    main->acceptMidiBytes (strip3, 3);
    main->dispatchPendingMessages();
    EXPECT_EQ (moved, juce::StringArray ({ "A11", "A3" }));

    // The extender's display has its own device id (0x15) and no master fader. The edit
    // change also shows the real levels again on the strips whose moves the host claimed
    // without changing anything: 0 dB is position 0.75, 0.75 * 16383 = 12287 = 0x5f << 7 | 0x7f.
    out.clear();
    m.moveMasterFader (0.5f);                       // 8192 = 0x40 << 7
    te::getAudioTracks (*edit)[8]->setName ("Keys");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return out.size() >= 5; }, 10000));
    qtest::pumpFor (20);

    const std::vector<std::pair<juce::String, surfaces_tests::Bytes>> expected
    {
        { "Mackie MCU out", { 0xe8, 0x00, 0x40 } },
        { "Mackie MCU out", { 0xe2, 0x7f, 0x5f } },
        { "Mackie MCU out", { 0xe8, 0x7f, 0x5f } },     // the master volume is at 0 dB too
        { "Mackie MCU Extender 1 out", { 0xf0, 0x00, 0x00, 0x66, 0x15, 0x12, 0, 'K', 'e', 'y', 's', ' ', ' ', ' ', 0xf7 } },
        { "Mackie MCU Extender 1 out", { 0xe2, 0x7f, 0x5f } },
    };
    ASSERT_EQ (out.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (out[i].first, expected[i].first) << i;
        EXPECT_EQ (surfaces_tests::hex (out[i].second), surfaces_tests::hex (expected[i].second)) << i;
    }
    m.detachFromEdit (edit.get());
}
