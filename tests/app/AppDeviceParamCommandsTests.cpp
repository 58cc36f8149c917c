// The device parameter and sidechain key commands through the window: the session finding
// every chain the window maps from the edit alone; and, through the stand-in brain, each change reported exactly once and the assistant's
// new Duck leaving the window's focus where it was.
#include "daw/app/StoredIds.h"
#include "daw/core/DeviceOps.h"
#include "daw/devices/ChainParams.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTurnState.h"
#include "tests/app/AppChannelFixture.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/ChainReadings.h"

#include <map>

namespace device_param_commands_tests
{
    namespace te = tracktion::engine;

    using qtest::chains::fieldOf;
    using qtest::chains::setDevicesOf;
    const char* const voxDevices = qtest::chains::voxParamDevices;

    juce::String json (const juce::var& v)   { return juce::JSON::toString (v, true); }

    /** How many co-edits of the reply's own contain the text. */
    int ownedContaining (const juce::var& reply, const juce::String& text)
    {
        int n = 0;

        if (auto* list = reply["coedits_own"].getArray())
            for (auto& item : *list)
                n += item.toString().contains (text) ? 1 : 0;

        return n;
    }

    juce::StringArray ownedList (const juce::var& reply)
    {
        juce::StringArray out;

        if (auto* list = reply["coedits_own"].getArray())
            for (auto& item : *list)
                out.add (item.toString());

        return out;
    }

    class AppDeviceParamCommands : public app_channel::ChannelTest
    {
    protected:
        void SetUp() override
        {
            ChannelTest::SetUp();
            setDevicesOf (chain ("Vox"), voxDevices);
        }

        te::DeviceChainPlugin& chain (const juce::String& id)   { return *w->nodeForTrack (id); }
        double field (const juce::String& id, const char* type, int occurrence, const char* key)
        {
            return fieldOf (chain (id), type, occurrence, key);
        }

        juce::UndoManager& undo()   { return edit().getUndoManager(); }

        /** Every chain's stored text, by channel. */
        std::map<juce::String, juce::String> storedChains()
        {
            std::map<juce::String, juce::String> out;

            for (auto& [id, node] : w->trackedNodes)
                if (node != nullptr)
                    out[id] = node->storedChainJson();

            return out;
        }
    };
}

using namespace device_param_commands_tests;

//==============================================================================
namespace device_param_commands_tests
{
    class AppDeviceParamCommandsBrain : public AppStandInBrainTest
    {
    protected:
        std::unique_ptr<app_channel::Session> s;

        void TearDown() override
        {
            s.reset();
            AppStandInBrainTest::TearDown();
        }

        /** The window on the channel session, with "Bass" (a clip, a chain without a Duck)
            beside Vox (voxDevices and an Auto Filter), and the brain's steps. */
        void openWith (const char* steps)
        {
            ASSERT_TRUE (script.replaceWithText (juce::String (R"({"methods":{"chat":{"steps":[)") + steps + "]}}}"));
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            qtest::pumpFor (30);
            s = std::make_unique<app_channel::Session> (*w, folderInHome ("Sources"));
            auto* bass = s->lane ("Bass");
            app_channel::Session::clip (*bass, app_channel::Session::source (folderInHome ("Sources"), "bass",
                                                                              qtest::audio::sine (55.0, 0.25f, app_channel::clipSeconds,
                                                                                                  app_channel::rate, 2, 0.0)));

            auto vox = juce::JSON::parse (voxDevices);
            vox["entries"].getArray()->add (juce::JSON::parse (R"({"type": "auto_filter"})"));
            w->nodeForTrack ("Vox")->setChainUndoable (vox);
            setDevicesOf (*w->nodeForTrack ("Bass"), R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "comp", "ratio": 4}]})");
        }

        void runTurn()
        {
            ASSERT_TRUE (w->startAction ("chat"));
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
            qtest::pumpFor (100);
        }
    };
}

TEST_F (AppDeviceParamCommandsBrain, EachChangeIsReportedOnceInItsOwnWords)
{
    openWith (R"(
        {"daw_request":"device.set","args":{"track":"Vox","params":{"comp.ratio":3,"comp.channel":"mid"}},"turn":1},
        {"daw_request":"device.set","args":{"track":"Vox","target":"duck.mix","value":1},"turn":1},
        {"daw_request":"duck.set_key","args":{"stem":"Vox","key":"Kick"},"turn":1},
        {"daw_request":"auto_filter.set_key","args":{"track":"Vox","key":"Kick"},"turn":1}
    )");
    runTurn();

    const auto params = replyTo (1);
    EXPECT_TRUE ((bool) params["ok"]) << json (params);
    EXPECT_EQ (ownedList (params).joinIntoString ("\n"),
               "/api/device_channel?stem=Vox&device_type=comp&occurrence=0&channel=mid&seed=1\n"
               "/api/device_param?stem=Vox&device_type=comp&occurrence=0&param=ratio&value=3.0000");

    // The assistant's full duck is held to 12 dB, and told so.
    const auto mix = replyTo (2);
    EXPECT_NEAR ((double) mix["applied"]["duck.mix"], storedids::duckMixDefault, 1.0e-12) << json (mix);
    EXPECT_EQ (ownedList (mix).joinIntoString ("\n"), "/api/device_param?stem=Vox&device_type=duck&occurrence=0&param=mix&value=0.7488");
    EXPECT_NEAR (fieldOf (*w->nodeForTrack ("Vox"), "duck", 0, "mix"), storedids::duckMixDefault, 1.0e-12);

    EXPECT_EQ (ownedList (replyTo (3)).joinIntoString ("\n"), "/api/set_duck?stem=Vox&key=Kick");
    EXPECT_EQ (ownedList (replyTo (4)).joinIntoString ("\n"), "/api/set_key?type=auto_filter&stem=Vox&key=Kick");
    EXPECT_EQ (w->nodeForTrack ("Vox")->getTriggerStemId(), "Kick");
}

TEST_F (AppDeviceParamCommandsBrain, TheAssistantsKeyAddsATwelveDbDuckAndLeavesTheFocus)
{
    openWith (R"({"daw_request":"duck.set_key","args":{"stem":"Bass","key":"Kick"},"turn":1})");
    w->selectNode ("Kick");
    runTurn();

    const auto reply = replyTo (1);
    EXPECT_TRUE ((bool) reply["ok"]) << json (reply);
    auto& bass = *w->nodeForTrack ("Bass");
    EXPECT_TRUE (bass.hasDevice ("duck"));
    EXPECT_EQ (bass.getTriggerStemId(), "Kick");
    EXPECT_NEAR (fieldOf (bass, "duck", 0, "mix"), storedids::duckMixDefault, 1.0e-12);
    EXPECT_EQ (w->focusedNode, "Kick");

    // The Duck's arrival, its mix and its key: each once, in the words of the one that made it.
    EXPECT_EQ (ownedContaining (reply, "/api/add_device?device_type=duck"), 1) << ownedList (reply).joinIntoString ("\n");
    EXPECT_EQ (ownedContaining (reply, "device_type=duck&occurrence=0&param=mix&value=0.7488"), 1);
    EXPECT_EQ (ownedContaining (reply, "/api/set_duck?stem=Bass&key=Kick"), 1);
    EXPECT_EQ (ownedContaining (reply, "set_duck"), 1);
    EXPECT_EQ (ownedContaining (reply, "param=trigger"), 0);
    EXPECT_EQ (ownedContaining (reply, "param=key_stem_id"), 0);
}

//==============================================================================
TEST_F (AppDeviceParamCommands, TheSessionFindsEveryChainTheWindowMapsFromTheEditAlone)
{
    // A rack chain's own node beside the tracks, the return, the group and the master.
    app_channel::expectOk (run ("rack.create", R"({"track": "Kick", "name": "R"})"));
    const auto rackNode = run ("rack.device_add", R"({"rack": "R", "device": "comp", "chain": 0})")["node"].toString();
    ASSERT_TRUE (rackNode.startsWith ("rack:")) << rackNode;
    ASSERT_NE (w->nodeForTrack (rackNode), nullptr);

    auto& tracks = w->getSession().tracks();
    juce::StringArray mapped;

    for (const auto& [id, node] : w->trackedNodes)
    {
        if (node == nullptr)
            continue;

        mapped.add (id);
        EXPECT_EQ (dawcore::devices::chainNode (tracks, id), node) << id;
    }

    for (const char* id : { "Vox", "Kick", "return:A", "bus:Drums", "master" })
        EXPECT_TRUE (mapped.contains (id)) << id;

    EXPECT_EQ (dawcore::devices::chainChannelIds (tracks).joinIntoString (", "), mapped.joinIntoString (", "));

    for (const char* id : { "", "Nobody", "sink:null", "bus:none", "return:B", "rack:nothing#0" })
        EXPECT_EQ (dawcore::devices::chainNode (tracks, id), nullptr) << id;
}
