// The session timer's "edit_state" push to the stand-in brain over a real socket: sent
// once the edit has been still long enough, one build per quiet spell, "seq" growing by one
// (a fresh push and the quiet time's ticks are tested headless: tests/core/CoreSnapshotPushTests.cpp).

#include "daw/agent/SharedBrain.h"
#include "tests/app/AppDrumPads.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include "engine/model/EditTracks.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

class AppSnapshotPush : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        SharedBrain::instance().discard();
        recordFile = home().getChildFile ("received.txt");
        auto script = home().getChildFile ("script.json");
        ASSERT_TRUE (script.replaceWithText ("{}"));
        vars.push_back (std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", qtest::standInBrain().getFullPathName()));
        vars.push_back (std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_RECORD", recordFile.getFullPathName()));
        vars.push_back (std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_SCRIPT", script.getFullPathName()));
        vars.push_back (std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1"));
    }

    void TearDown() override
    {
        window.reset();
        SharedBrain::instance().discard();
        vars.clear();
        TempHomeTest::TearDown();
    }

    juce::Array<juce::var> editStates()
    {
        juce::Array<juce::var> found;
        for (auto& m : qtest::standInReceived (recordFile))
            if (m["method"] == juce::var ("edit_state"))
                found.add (m);
        return found;
    }

    juce::File recordFile;
    std::vector<std::unique_ptr<qtest::ScopedEnv>> vars;
    std::unique_ptr<DawComponent> window;
};

TEST_F (AppSnapshotPush, TheTimerSendsEditStateOnceTheEditIsStill)
{
    window = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_TRUE (window->ensureBrain());
    ASSERT_TRUE (window->brainUp.load());

    // The opened edit is owed its first picture.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return editStates().size() >= 1; }, 5000));
    qtest::pumpFor (400);
    auto first = editStates();
    ASSERT_EQ (first.size(), 1);
    const auto& params = first[0]["params"];
    EXPECT_FALSE (first[0].hasProperty ("id"));   // a notification, not a request
    EXPECT_TRUE (params["tracks"].isArray());
    EXPECT_TRUE (params["commands"].isArray());
    const int seq = params["seq"];
    EXPECT_GE (seq, 1);
    EXPECT_EQ (params["key"]["source"].toString(), "none");

    // Changes every 60 ms keep the edit from being still: nothing is sent meanwhile.
    auto& edit = *window->getEdit();
    const int tracksBefore = tracktion::engine::getAudioTracks (edit).size();
    juce::uint32 lastChange = 0;
    for (int i = 0; i < 6; ++i)
    {
        edit.ensureNumberOfAudioTracks (tracksBefore + i + 1);
        lastChange = juce::Time::getMillisecondCounter();
        qtest::pumpFor (60);
    }
    EXPECT_EQ (editStates().size(), 1);

    // Once still, exactly one build is sent, at least 201 ms after the last change.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return editStates().size() >= 2; }, 5000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - lastChange, (juce::uint32) DawComponent::snapshotQuietMs);
    qtest::pumpFor (400);
    auto all = editStates();
    ASSERT_EQ (all.size(), 2);
    EXPECT_EQ (all[1]["params"]["seq"], juce::var (seq + 1));
    EXPECT_EQ (all[1]["params"]["tracks"].size(), tracksBefore + 6);
}

TEST_F (AppSnapshotPush, TheBrainReceivesTheRecordsOfARichEditInTheirPlacesAndPadsInAStableOrder)
{
    namespace te = tracktion::engine;
    window = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_TRUE (window->ensureBrain());
    ASSERT_TRUE (qtest::pumpUntil ([this] { return editStates().size() >= 1; }, 5000));

    auto& edit = *window->getEdit();
    edit.ensureNumberOfAudioTracks (3);
    auto tracks = te::getAudioTracks (edit);
    auto& drums = *tracks[0];
    drums.setName ("Drums");
    app_drum_pads::addDrumRack (edit, drums, { 42, 36, 38, 36 });
    auto& fader = drums.getVolumePlugin()->volParam->getCurve();
    fader.addPoint (te::TimePosition::fromSeconds (1.0), (float) te::constants::faderUnityPosition, 0.0f, nullptr);
    drums.getClipSlotList().ensureNumberOfSlots (2);

    auto& ret = *tracks[1];
    ret.setName ("return:verb");
    auto returnPlugin = edit.getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
    dynamic_cast<te::AuxReturnPlugin&> (*returnPlugin).setBusNumber (1);
    ret.pluginList.insertPlugin (returnPlugin, 0);

    auto crush = edit.getRackList().addNewRackType();
    crush->setName ("Crush");
    crush->createMacroParameter();
    tracks[2]->setName ("Keys");
    tracks[2]->pluginList.insertPlugin (te::RackInstance::create (*crush), 0);

    const int before = editStates().size();
    window->pushFreshEditSnapshot();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return editStates().size() > before; }, 5000));
    const auto params = editStates().getLast()["params"];

    // What crossed the socket is the window's own build, key for key and in order.
    EXPECT_EQ (juce::JSON::toString (params, true), juce::JSON::toString (window->storedEditSnapshot, true));

    auto json = [] (const juce::var& v) { return juce::JSON::toString (v, true); };
    auto recordNamed = [&params] (const juce::String& name)
    {
        for (auto& t : *params["tracks"].getArray())
            if (t["name"].toString() == name)
                return t;
        return juce::var();
    };

    const auto drumRecord = recordNamed ("Drums");
    ASSERT_TRUE (drumRecord.isObject());
    juce::StringArray keys;
    for (auto& p : drumRecord.getDynamicObject()->getProperties())
        keys.add (p.name.toString());

    EXPECT_EQ (drumRecord["instrument"].toString(), "drum_rack");
    EXPECT_EQ (keys.indexOf ("drum_rack") + 1, keys.indexOf ("output"));
    EXPECT_GE (keys.indexOf ("automation"), 0);
    EXPECT_LT (keys.indexOf ("clips"), keys.indexOf ("clip_slots"));
    EXPECT_EQ (keys.indexOf ("plugins") + 1, keys.indexOf ("clips"));

    // Pads by note, equal notes by chain: the chains were made 42, 36, 38, 36.
    juce::StringArray pads;
    for (auto& pad : *drumRecord["drum_rack"].getArray())
        pads.add (pad["note"].toString() + "/" + pad["chain"].toString());
    EXPECT_EQ (pads.joinIntoString (" "), "36/1 36/3 38/2 42/0");

    EXPECT_EQ (json (drumRecord["clip_slots"]), json (juce::JSON::parse (R"([{"scene": 0}, {"scene": 1}])")));
    ASSERT_TRUE (drumRecord["automation"].isArray());
    EXPECT_EQ (drumRecord["automation"].size(), 1);

    const auto keysRecord = recordNamed ("Keys");
    ASSERT_TRUE (keysRecord.isObject());
    EXPECT_EQ (keysRecord["plugins"][0]["rack"].toString(), "Crush");

    bool rackListed = false;
    for (auto& r : *params["racks"].getArray())
        rackListed = rackListed || r["name"].toString() == "Crush";
    EXPECT_TRUE (rackListed) << json (params["racks"]);

    // A second build of the unchanged edit lists the pads alike.
    window->pushFreshEditSnapshot();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return editStates().size() > before + 1; }, 5000));
    const auto again = editStates().getLast()["params"];
    for (auto& t : *again["tracks"].getArray())
        if (t["name"].toString() == "Drums")
            EXPECT_EQ (json (t["drum_rack"]), json (drumRecord["drum_rack"]));
}
