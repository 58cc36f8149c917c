// The device-chain commands from the assistant, through the real stand-in brain: each change
// is told to the brain once (a switch in the command's words, an add and a removal by the
// chain view, a placement as one device order), and the assistant's device on the master
// goes in ahead of its limiter.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/MessageLoop.h"

namespace
{
    namespace te = tracktion::engine;

    // Fixture for commands that arrive from the assistant during a chat turn. A test opens the
    // window, sets the chains, writes the turn's requests into the brain's script and runs it; it
    // then reads the numbered replies, the co-edits each one claims and the chains that result.
    class AppDeviceCommandsBrain : public AppStandInBrainTest
    {
    protected:
        // Call this inside ASSERT_NO_FATAL_FAILURE: a failed ASSERT in here returns from this
        // function only, and the test would otherwise go on with a half-built window.
        void open()
        {
            // Written before the window is created, so the brain has a valid script with no
            // methods until runTurn() supplies one.
            ASSERT_TRUE (script.replaceWithText (R"({"methods":{}})"));
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            qtest::pumpFor (30);
            auto& edit = *w->getEdit();

            while (! te::getAudioTracks (edit).isEmpty())
                edit.deleteTrack (te::getAudioTracks (edit).getFirst());

            w->pruneChainNodes();
            w->registerTrackNode (dawsession::addBlankAudioTrack (edit, "Audio 1", nullptr));
            ASSERT_NE (w->nodeForTrack ("Audio 1"), nullptr);
            w->brainStemNames.add ("Audio 1");   // the brain holds the stem, so its co-edits are sent
            ASSERT_NE (w->nodeForTrack ("master"), nullptr);
            // The engine's facts, told on the session timer's ticks, stay out of the turn.
            w->stopSessionTimer();
        }

        void setChain (const juce::String& id, const char* json)
        {
            w->nodeForTrack (id)->setChainStep (juce::JSON::parse (juce::String (json)));
        }

        // `steps` is a comma-separated run of JSON objects that is spliced into the chat method's
        // list. Replies are numbered from 1 in the order of the steps, so replyTo (2) answers the
        // second object.
        void runTurn (const juce::String& steps)
        {
            ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[)" + steps + "]}}}"));
            ASSERT_TRUE (w->startAction ("chat"));
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
            // The thread may have posted messages before it ended; this gives them time to be
            // handled before a test looks at the result.
            qtest::pumpFor (100);
        }

        /** The co-edits the reply owns. */
        static juce::StringArray owned (const juce::var& reply)
        {
            juce::StringArray strings;

            if (auto* list = reply["coedits_own"].getArray())
                for (auto& item : *list)
                    strings.add (item.isString() ? item.toString() : item.getProperty ("url", {}).toString());

            return strings;
        }

        // Counts the strings that contain the text, not its appearances: a string that has it
        // twice still adds one.
        static int countContaining (const juce::StringArray& strings, const juce::String& text)
        {
            int n = 0;

            for (const auto& s : strings)
                n += s.contains (text) ? 1 : 0;

            return n;
        }

        juce::String devicesOf (const juce::String& id)
        {
            juce::StringArray types;

            // `held` is declared in the condition so that it outlives the loop, as `entries`
            // points into it.
            if (const auto held = w->nodeForTrack (id)->getChainVar(); auto* entries = held["entries"].getArray())
                for (auto& entry : *entries)
                    if (entry["type"].toString() != "gain")
                        types.add (entry["type"].toString() + ((bool) entry.getProperty ("enabled", true) ? "" : ":off"));

            return types.joinIntoString (" ");
        }
    };
}

TEST_F (AppDeviceCommandsBrain, ASwitchIsToldOnceInTheCommandsWords)
{
    ASSERT_NO_FATAL_FAILURE (open());
    setChain ("Audio 1", R"({"entries": [{"type": "comp"}, {"type": "width", "width": 1.4}]})");
    // The third request repeats the second, to see what is told when a switch changes nothing.
    runTurn (R"(
        {"daw_request":"device.enable","args":{"track":"Audio 1","device":"comp","on":false},"turn":1},
        {"daw_request":"device.enable","args":{"track":"Audio 1","device":"width","on":false},"turn":1},
        {"daw_request":"device.enable","args":{"track":"Audio 1","device":"width","on":false},"turn":1}
    )");

    const auto comp = owned (replyTo (1));
    EXPECT_TRUE ((bool) replyTo (1)["ok"]) << juce::JSON::toString (replyTo (1));
    EXPECT_TRUE (comp.contains ("/api/device_enabled?device_type=comp&occurrence=0&enabled=false&stem=Audio%201"))
        << comp.joinIntoString ("\n");
    // Two counts guard against a double report: one for this command's own address, and one for
    // anything that mentions the compressor, which would catch the same change told again in other
    // words.
    EXPECT_EQ (countContaining (comp, "device_enabled"), 1) << comp.joinIntoString ("\n");
    EXPECT_EQ (countContaining (comp, "comp"), 1) << comp.joinIntoString ("\n");

    const auto width = owned (replyTo (2));
    // The strip width is switched through a stem setting, width_on=0, and not through
    // device_enabled, so the generic address must be absent here.
    EXPECT_TRUE (width.contains ("/api/set_stem?width_on=0&stem=Audio%201")) << width.joinIntoString ("\n");
    EXPECT_EQ (countContaining (width, "width"), 1) << width.joinIntoString ("\n");
    EXPECT_EQ (countContaining (width, "device_enabled"), 0) << width.joinIntoString ("\n");

    // Unchanged: nothing to tell.
    EXPECT_TRUE ((bool) replyTo (3)["unchanged"]) << juce::JSON::toString (replyTo (3));
    EXPECT_EQ (countContaining (owned (replyTo (3)), "width"), 0);
    // Switching off leaves both devices in the chain and in their places.
    EXPECT_EQ (devicesOf ("Audio 1"), "comp:off width:off");
}

TEST_F (AppDeviceCommandsBrain, TheAssistantsAddLandsAheadOfTheMastersLimiterAndEachChangeIsToldOnce)
{
    ASSERT_NO_FATAL_FAILURE (open());
    setChain ("master", R"({"entries": [{"type": "limiter"}]})");
    setChain ("Audio 1", R"({"entries": [{"type": "eq"}, {"type": "eq"}, {"type": "comp"}]})");
    // The ratio of 40 is deliberately beyond what the compressor takes, and the first removal
    // names the type without a band.
    runTurn (R"(
        {"daw_request":"device.add","args":{"track":"master","type":"comp","params":{"ratio":40}},"turn":1},
        {"daw_request":"device.remove","args":{"track":"Audio 1","device":"eq"},"turn":1},
        {"daw_request":"device.remove","args":{"track":"Audio 1","device":"comp"},"turn":1}
    )");

    const auto add = replyTo (1);
    EXPECT_TRUE ((bool) add["ok"]) << juce::JSON::toString (add);
    // The reply gives the value that took effect: the requested 40 was limited to 10.
    EXPECT_DOUBLE_EQ ((double) add["applied"]["ratio"], 10.0) << juce::JSON::toString (add);
    // The request named no position, yet the compressor stands before the limiter, which stays
    // last on the master.
    EXPECT_EQ (devicesOf ("master"), "comp limiter");
    EXPECT_EQ (countContaining (owned (add), "add_device"), 1) << owned (add).joinIntoString ("\n");

    const auto bank = replyTo (2);
    EXPECT_EQ (bank["removed"].toString(), "eq (2 bands)") << juce::JSON::toString (bank);
    // Naming "eq" removes the whole bank, and the brain is told once for each band, hence two
    // removals for this one command.
    EXPECT_EQ (countContaining (owned (bank), "remove_device"), 2) << owned (bank).joinIntoString ("\n");

    const auto comp = replyTo (3);
    EXPECT_TRUE ((bool) comp["ok"]) << juce::JSON::toString (comp);
    EXPECT_EQ (countContaining (owned (comp), "remove_device"), 1) << owned (comp).joinIntoString ("\n");
    EXPECT_EQ (devicesOf ("Audio 1"), "");

    // The turn is one undo step.
    w->getEdit()->getUndoManager().undo();
    // A single undo takes back the addition and both removals, and stops at the chains that were
    // set before the turn.
    EXPECT_EQ (devicesOf ("master"), "limiter");
    EXPECT_EQ (devicesOf ("Audio 1"), "eq eq comp");
}

TEST_F (AppDeviceCommandsBrain, APlacementIsToldAsOneDeviceOrder)
{
    ASSERT_NO_FATAL_FAILURE (open());
    auto& known = w->getEngine().getPluginManager().knownPluginList;
    auto description = hosted_test::describeTestPlugin (w->getEngine(), "QTestGain");
    ASSERT_TRUE (description.has_value());
    // The plug-in has to be on the known list before plugin.add can find it by name.
    known.addType (*description);

    // Added outside the turn, so this setup does not show up among the co-edits of the reply
    // checked below.
    const auto added = w->invokeCommand (dawcmd::idForKey ("plugin.add"), juce::JSON::parse (R"({"track": "Audio 1", "name": "QTestGain"})"));
    ASSERT_TRUE ((bool) added["ok"]) << juce::JSON::toString (added);
    auto* track = te::getAudioTracks (*w->getEdit())[0];
    int gain = -1;

    // The position is searched for by name because the track's list can hold other plug-ins too;
    // -1 remains if it is not found.
    for (int i = 0; i < track->pluginList.size(); ++i)
        if (track->pluginList[i]->getName() == "QTestGain")
            gain = i;

    ASSERT_GE (gain, 0);
    setChain ("Audio 1", R"({"entries": [{"type": "comp"}]})");
    // `after_plugin` takes the index in the track's plug-in list, so the number just found is
    // written into the request.
    runTurn (R"({"daw_request":"device.place","args":{"track":"Audio 1","device":"comp","after_plugin":)" + juce::String (gain)
             + R"(},"turn":1})");

    const auto reply = replyTo (1);
    EXPECT_TRUE ((bool) reply["changed"]) << juce::JSON::toString (reply);
    EXPECT_EQ (reply["plugin"].toString(), "QTestGain");
    // A placement is one order message, not a removal followed by an addition.
    EXPECT_EQ (countContaining (owned (reply), "/api/device_order?"), 1) << owned (reply).joinIntoString ("\n");
    // The chain remembers its place by the plug-in's item ID and not by the index that was sent,
    // so the link does not depend on the plug-in keeping its position in the list.
    EXPECT_EQ (w->nodeForTrack ("Audio 1")->getChainVar()["entries"][0]["after"].toString(), track->pluginList[gain]->itemID.toString());
}
