/*
 * Puts automation on fader, send, instrument and device-chain parameters, writes the track or
 * master record and compares its automation keys, mostly as JSON text, so that key order counts as
 * well as values. The tests share one map from track name to live device chain, which chainOn
 * fills and record() hands to the writer. Each test changes the edit first and calls record()
 * afterwards, since a record already returned is an earlier reading.
 */
#include "daw/app/Prefs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/snapshot/SnapshotChannels.h"
#include "daw/snapshot/SnapshotTracks.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/EngineConstants.h"
#include "engine/model/Identifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

/** The automation keys of track records: lanes, their caps, targets and what is held. */
class DawSnapshotAutomation : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        // Keep the running preferences before resetting them; TearDown puts this copy back,
        // otherwise the defaults set here would carry over into later tests in the same process.
        savedPrefs = dawprefs::live();
        dawprefs::live() = {};
        // insertPlugin builds a plugin from its type name, so the chain's type has to be
        // registered before chainOn asks for one.
        engine->getPluginManager().createBuiltInType<te::DeviceChainPlugin>();
        track (0).setName ("Lead");
    }

    void TearDown() override
    {
        dawprefs::live() = savedPrefs;
        qtest::EditTest::TearDown();
    }

    // Index -1 appends to the end of the list. The list keeps the plugin alive; the raw pointer
    // returned owns nothing.
    te::Plugin* addPlugin (te::Track& t, const juce::String& type)
    {
        return t.pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, type, nullptr), -1).get();
    }

    // The map entry is made under the track's name at this moment, so name the track before
    // calling this; a later rename would leave the chain under the old key.
    te::DeviceChainPlugin& chainOn (te::AudioTrack& t)
    {
        auto& chain = dynamic_cast<te::DeviceChainPlugin&> (*addPlugin (t, te::DeviceChainPlugin::xmlTypeName));
        chains[t.getName()] = &chain;
        return chain;
    }

    // Picks the record by name, so the tracks under test need distinct names. With withMap false
    // the writer gets a null map, even when chains has entries.
    juce::var record (int trackIndex = 0, bool withMap = true)
    {
        const auto tracks = editsnapshot::writeTracks (*edit, withMap ? &chains : nullptr, {}, dawsession::returnIdsByBus (*edit), {}).tracks;
        for (auto& r : *tracks.getArray())
            if (r["name"].toString() == track (trackIndex).getName())
                return r;
        ADD_FAILURE() << "no record";
        return {};
    }

    // Lists the property names from the given one to the end, in stored order; the result is empty
    // when the name is absent.
    static juce::StringArray keysAfter (const juce::var& r, const juce::String& from)
    {
        juce::StringArray keys;
        bool on = false;
        for (auto& p : r.getDynamicObject()->getProperties())
        {
            on = on || p.name.toString() == from;
            if (on)
                keys.add (p.name.toString());
        }
        return keys;
    }

    // Both sides of a comparison are printed by the same writer, so spacing in the expected text
    // is free, but key order counts, and so does 1 against 1.0.
    static juce::String json (const juce::var& v)              { return juce::JSON::toString (v, true); }
    static juce::String expected (const juce::String& text)    { return json (juce::JSON::parse (text)); }

    static inline const juce::StringArray automationKeys { "hosted_lanes_omitted", "instrument_lanes_omitted",
        "automation_overridden", "modifiers", "automatable_targets", "automation" };

    editsnapshot::LiveChainMap chains;
    dawprefs::Prefs savedPrefs;
};

TEST_F (DawSnapshotAutomation, ATrackWithoutAutomationOrTargetsWritesNoneOfTheKeys)
{
    chainOn (track (0));
    const auto r = record();
    for (auto& key : automationKeys)
        EXPECT_FALSE (r.hasProperty (key)) << key;
}

TEST_F (DawSnapshotAutomation, FaderLanesAreInDecibelsAndNamedByTheChain)
{
    auto& curve = track (0).getVolumePlugin()->volParam->getCurve();
    // The volume curve holds fader positions while the record gives decibels: the unity position
    // becomes 0.0 and position 0 the silence level. A point's curve is written for 0.25 and left
    // out for 0.
    curve.addPoint (te::TimePosition::fromSeconds (0.5), (float) te::constants::faderUnityPosition, 0.0f, nullptr);
    curve.addPoint (te::TimePosition::fromSeconds (1.5), 0.0f, 0.25f, nullptr);
    auto& pan = track (0).getVolumePlugin()->panParam->getCurve();
    pan.addPoint (te::TimePosition::fromSeconds (1.0), -0.5f, 0.0f, nullptr);

    const auto silence = te::constants::faderSilenceDb;
    const auto lanes = [&] (const char* faderName)
    {
        return expected (juce::String (R"([{"param": ")") + faderName + R"(", "num_points": 2, "points": [
            {"t_s": 0.5, "value": 0.0}, {"t_s": 1.5, "value": )" + juce::String (silence, 1) + R"(, "curve": 0.25}]},
            {"param": "pan", "num_points": 1, "points": [{"t_s": 1.0, "value": -0.5}]}])");
    };

    // The fader lane is called post_volume only when the map leads to a chain. The last check has
    // the chain on the track but no map, and the name is volume again.
    EXPECT_EQ (json (record (0, false)["automation"]), lanes ("volume"));
    chainOn (track (0));
    EXPECT_EQ (json (record()["automation"]), lanes ("post_volume"));
    EXPECT_EQ (json (record (0, false)["automation"]), lanes ("volume"));
}

TEST_F (DawSnapshotAutomation, ALaneShowsItsFirstThirtyTwoPointsAndCountsAll)
{
    auto& curve = track (0).getVolumePlugin()->panParam->getCurve();
    // Points stand 0.25 s apart and alternate between 0 and 1, so the last one shown, index 31, is
    // at 31 × 0.25 = 7.75 s with value 1.
    for (int i = 0; i < 100; ++i)
        curve.addPoint (te::TimePosition::fromSeconds (i * 0.25), (float) (i % 2), 0.0f, nullptr);

    const auto lane = record()["automation"][0];
    EXPECT_EQ ((int) lane["num_points"], 100);
    ASSERT_EQ (lane["points"].size(), 32);
    EXPECT_EQ (json (lane["points"][31]), expected (R"({"t_s": 7.75, "value": 1.0})"));
}

TEST_F (DawSnapshotAutomation, SendsNameTheirReturnAndABusWithoutReturnAddsNothing)
{
    auto& ret = track (1);
    ret.setName ("return:verb");
    dynamic_cast<te::AuxReturnPlugin&> (*addPlugin (ret, te::AuxReturnPlugin::xmlTypeName)).setBusNumber (2);

    auto& served = dynamic_cast<te::AuxSendPlugin&> (*addPlugin (track (0), te::AuxSendPlugin::xmlTypeName));
    served.setBusNumber (2);
    auto& orphan = dynamic_cast<te::AuxSendPlugin&> (*addPlugin (track (0), te::AuxSendPlugin::xmlTypeName));
    orphan.setBusNumber (5);
    // The send to bus 5 gets a point of its own, so its missing lane comes from the bus having no
    // return and not from an empty curve.
    orphan.gainParam->getCurve().addPoint (te::TimePosition::fromSeconds (1.0), 0.5f, 0.0f, nullptr);

    auto r = record();
    EXPECT_EQ (json (r["automatable_targets"]), expected (R"(["send:verb"])"));
    EXPECT_FALSE (r.hasProperty ("automation"));

    served.gainParam->getCurve().addPoint (te::TimePosition::fromSeconds (2.0), (float) te::constants::faderUnityPosition, 0.0f, nullptr);
    r = record();
    EXPECT_EQ (json (r["automation"]), expected (R"([{"param": "send:verb", "num_points": 1, "points": [{"t_s": 2.0, "value": 0.0}]}])"));
    EXPECT_EQ (keysAfter (r, "automatable_targets"), juce::StringArray ({ "automatable_targets", "automation", "clips" }));
}

TEST_F (DawSnapshotAutomation, InstrumentLanesAreCappedAtTwentyFourAndTheRestCounted)
{
    auto* synth = addPlugin (track (0), te::FourOscPlugin::xmlTypeName);
    ASSERT_NE (synth, nullptr);
    // The loop below indexes 30 parameters, and 30 lanes against a limit of 24 leave 6 to count as
    // omitted.
    ASSERT_GE (synth->getNumAutomatableParameters(), 30);

    for (int i = 0; i < 30; ++i)
        synth->getAutomatableParameter (i)->getCurve().addPoint (te::TimePosition::fromSeconds (1.0), 0.5f, 0.0f, nullptr);

    const auto r = record();
    EXPECT_EQ ((int) r["instrument_lanes_omitted"], 6);
    ASSERT_EQ (r["automation"].size(), 24);
    EXPECT_EQ (r["automation"][0]["param"].toString(), "instrument." + synth->getAutomatableParameter (0)->paramID);
    EXPECT_EQ (r["automation"][23]["param"].toString(), "instrument." + synth->getAutomatableParameter (23)->paramID);
    EXPECT_FALSE (r.hasProperty ("hosted_lanes_omitted"));
}

TEST_F (DawSnapshotAutomation, MacrosOfARackAreTargets)
{
    auto rackType = edit->getRackList().addNewRackType();
    rackType->setName ("Crush");
    rackType->createMacroParameter();
    rackType->createMacroParameter();
    // A macro target is the rack's name plus the macro's position, counted from 0.
    track (0).pluginList.insertPlugin (te::RackInstance::create (*rackType), -1);

    EXPECT_EQ (json (record()["automatable_targets"]), expected (R"(["macro:Crush#0", "macro:Crush#1"])"));
}

TEST_F (DawSnapshotAutomation, ChainLanesHeldTargetsAndModulatorsFollowInOrder)
{
    auto& chain = chainOn (track (0));
    std::vector<te::DeviceChainPlugin::Point> points;
    // Forty points exceed the 32 a lane shows. Point 1 alone has a curve, so it is written with
    // one at 0.5 s, and point 2, at 1.0 s, without.
    for (int i = 0; i < 40; ++i)
        points.push_back ({ i * 0.5, (float) i, i == 1 ? 0.5f : 0.0f });
    chain.setLanes ({ { "eq.gain_db", points } });
    chain.setTargetOverridden ("eq.gain_db", true);
    chain.setModifiersFromVar (juce::JSON::parse (R"([{"target": "comp.threshold_db", "type": 0}])"));
    track (0).getVolumePlugin()->panParam->getCurve().addPoint (te::TimePosition::fromSeconds (1.0), 0.25f, 0.0f, nullptr);

    const auto r = record();
    EXPECT_EQ (keysAfter (r, "automation_overridden"),
               juce::StringArray ({ "automation_overridden", "modifiers", "automation", "clips" }));
    EXPECT_EQ (json (r["automation_overridden"]), expected (R"(["eq.gain_db"])"));
    ASSERT_EQ (r["automation"].size(), 2);
    EXPECT_EQ (r["automation"][0]["param"].toString(), "pan");
    const auto lane = r["automation"][1];
    EXPECT_EQ (lane["device"], juce::var (true));
    EXPECT_EQ ((int) lane["num_points"], 40);
    ASSERT_EQ (lane["points"].size(), 32);
    EXPECT_EQ (json (lane["points"][1]), expected (R"({"t_s": 0.5, "value": 1.0, "curve": 0.5})"));
    EXPECT_EQ (json (lane["points"][2]), expected (R"({"t_s": 1.0, "value": 2.0})"));

    chain.setTargetOverridden ("eq.gain_db", false);
    EXPECT_FALSE (record().hasProperty ("automation_overridden"));
}

TEST_F (DawSnapshotAutomation, TheMasterListsItsLanesBeforeWhatIsHeld)
{
    auto& master = dynamic_cast<te::DeviceChainPlugin&> (*edit->getMasterPluginList().insertPlugin (
        juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::DeviceChainPlugin::xmlTypeName, nullptr), -1));
    master.setLanes ({ { "limiter.ceiling_db", { { 0.0, -1.0f, 0.0f } } } });
    master.setTargetOverridden ("limiter.ceiling_db", true);
    // The master's chain is looked up in the same map as the tracks' chains, under the key master.
    // Its record puts automation before automation_overridden, the reverse of a track record.
    chains["master"] = &master;

    juce::DynamicObject::Ptr root = new juce::DynamicObject();
    editsnapshot::masterAndReturnsInto (*root, *edit, &chains);
    EXPECT_EQ (json (root->getProperty ("master")), expected (R"({"name": "master", "kind": "master", "gain_db": 0.0,
        "device_count": 0, "devices": [],
        "automation": [{"param": "limiter.ceiling_db", "device": true, "num_points": 1, "points": [{"t_s": 0.0, "value": -1.0}]}],
        "automation_overridden": ["limiter.ceiling_db"]})"));
}
