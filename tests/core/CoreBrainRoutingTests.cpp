// The edit owns its routing, on a headless session against the stand-in brain: a routing
// command's request carries what the edit holds, only what the brain's answer removes by name
// is deleted (an answer that leaves out a return or a bus is refused with the project kept),
// a request with no brain to start is refused saying so, a brain that cannot save its
// state says so once, as a warning, while the work goes on, and a brain killed with its state
// gone loses none of the routing, which one undo takes back a step of at a time.

#include "tests/support/AudioGen.h"
#include "tests/support/CoreBrainFixture.h"
#include "tests/support/SharedBrainKill.h"
#include "tests/support/StandInRecord.h"
#include "tests/engine/RenderGraphTestSupport.h"

#include "daw/commands/interpreter/RoutingCommandsLimits.h"
#include "daw/core/ChannelReads.h"
#include "daw/core/brain/MixApply.h"
#include "daw/session/DawRouting.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxSendPlugin.h"

#include <cmath>

namespace core_brain_routing_tests
{
    namespace te = tracktion::engine;

    class CoreBrainRouting : public qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>
    {
    protected:
        /** Opens the session afresh on a folder holding one sine file per stem. */
        void openWith (const juce::StringArray& stems)
        {
            session.reset();
            folder.deleteRecursively();
            ASSERT_TRUE (folder.createDirectory());

            for (const auto& stem : stems)
                ASSERT_TRUE (qtest::audio::write (folder.getChildFile (stem + ".wav"), qtest::audio::sine (440.0, 0.5f, 1.0, 44100.0),
                                                  44100.0, 32));

            session = dawcore::Session::open (*engine, folder, host);
            ASSERT_NE (session, nullptr);
            ASSERT_EQ (te::getAudioTracks (edit()).size(), stems.size());
        }

        /** The project "verb" return (kick sends into it at -6 dB) and "drums" bus (holding
            kick), made as an answer of the brain's makes them. */
        void makeVerbAndDrums()
        {
            auto& nodes = dawcore::mixapply::chainNodes (*session);
            edit().getUndoManager().beginNewTransaction ("agent routing");
            dawsession::realizeBuses (edit(), juce::JSON::parse (R"({"drums": ["kick"]})"), nodes, juce::JSON::parse ("{}"));
            dawsession::realizeReturns (edit(), juce::JSON::parse (R"({"returns": [{"id": "verb"}], "sends": {"kick": {"verb": -6}}})"),
                                        nodes, {}, nullptr);
            edit().getUndoManager().beginNewTransaction();
        }

        juce::StringArray routingTracks()
        {
            juce::StringArray names;

            for (auto* t : te::getAudioTracks (edit()))
                if (t->getName().startsWith ("bus:") || t->getName().startsWith ("return:"))
                    names.add (t->getName());

            return names;
        }

        te::AudioTrack& track (const juce::String& name)
        {
            auto* t = session->tracks().trackByExactName (name);
            EXPECT_NE (t, nullptr) << name;
            return *t;
        }

        juce::String destinationOf (const juce::String& name)
        {
            auto* into = track (name).getOutput().getDestinationTrack();
            return into != nullptr ? into->getName() : juce::String ("master");
        }

        /** The params of the last request of that method the brain received. */
        juce::var lastParams (const juce::String& method)
        {
            juce::var found;

            for (const auto& line : qtest::standInReceived (recordFile))
                if (line["method"].toString() == method)
                    found = line["params"];

            return found;
        }

        bool runsNoErrand() { return ! session->errands().isRunning(); }

        /** No errand runs and no co-edit waits for the brain. */
        bool idle() { return runsNoErrand() && session->brain().queued().isEmpty(); }

        /** The brain's state folder, as the brain the session starts finds it. */
        juce::File brainStateFolder()
        {
            const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});
            const auto base = juce::File::isAbsolutePath (xdg) ? juce::File (xdg) : home().getChildFile (".local/state");
            return base.getChildFile ("Quorvel/brain");
        }
    };
}

using namespace core_brain_routing_tests;

//==============================================================================
TEST_F (CoreBrainRouting, ARequestCarriesTheEditsRoutingAndOnlyWhatTheAnswerRemovesByNameIsDeleted)
{
    // (what the test brain answers a return.add with, what the project holds after it, the status)
    struct Case
    {
        const char* what;
        const char* answer;
        const char* holds;
        const char* status;
    };

    const Case cases[] = {
        { "an answer that leaves out the return",
          R"({"send_returns": {"returns": [{"id": "delay", "kind": "delay"}], "sends": {}}, "buses": {"drums": ["kick"]}, "bus_outputs": {}})",
          "bus:drums,return:verb", "left out return:verb" },
        { "an answer that leaves out the bus",
          R"({"send_returns": {"returns": [{"id": "verb"}, {"id": "delay", "kind": "delay"}], "sends": {"kick": {"verb": -6}}}, "buses": {}, "bus_outputs": {}})",
          "bus:drums,return:verb", "left out bus:drums" },
        { "an answer that leaves out both",
          R"({"send_returns": {"returns": [], "sends": {}}, "buses": {}, "bus_outputs": {}})",
          "bus:drums,return:verb", "left out return:verb, bus:drums" },
        { "an answer that removes the return by name",
          R"({"send_returns": {"returns": [], "sends": {}}, "buses": {"drums": ["kick"]}, "bus_outputs": {}, "remove_return": ["verb"]})",
          "bus:drums", "return added" },
        { "an answer that keeps everything and adds the delay",
          R"({"send_returns": {"returns": [{"id": "verb"}, {"id": "delay", "kind": "delay"}], "sends": {"kick": {"verb": -6}}}, "buses": {"drums": ["kick"]}, "bus_outputs": {}})",
          "bus:drums,return:verb,return:delay", "return added" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        session.reset();
        SharedBrain::instance().discard();
        recordFile.deleteFile();
        useScript (juce::String (R"({"methods": {"add_return": {"result": )") + c.answer + "}}}");
        openWith ({ "kick", "snare" });
        makeVerbAndDrums();
        ASSERT_EQ (routingTracks().joinIntoString (","), "bus:drums,return:verb");

        ok ("return.add", R"({"kind": "delay"})");
        ASSERT_TRUE (qtest::pumpUntil ([&] { return runsNoErrand() && host.saw (c.status); }, 30000)) << host.statusText();
        ASSERT_TRUE (qtest::pumpUntil ([&] { return routingTracks().joinIntoString (",") == c.holds; }, 5000))
            << routingTracks().joinIntoString (",");

        EXPECT_EQ (routingTracks().joinIntoString (","), c.holds);
        EXPECT_EQ (destinationOf ("kick"), "bus:drums") << "the member stays on its bus";

        if (juce::String (c.holds).contains ("return:verb"))
            EXPECT_NE (track ("kick").pluginList.findFirstPluginOfType<te::AuxSendPlugin>(), nullptr) << "kick's send stays";

        // The request carried what the edit held, with the undo count and the return limit.
        const auto sent = lastParams ("add_return")["routing"];
        ASSERT_TRUE (sent.isObject());
        EXPECT_EQ (juce::JSON::toString (sent["returns"], true), R"([{"id": "verb", "kind": "blank", "pre_fader": false}])");
        EXPECT_EQ (sent["buses"][0]["id"].toString(), "drums");
        EXPECT_EQ (juce::JSON::toString (sent["buses"][0]["members"], true), R"(["kick"])");
        EXPECT_EQ ((int) sent["max_returns"], dawcmd::maxReturns);
        EXPECT_TRUE (sent.hasProperty ("undo_count"));
        bool kickSends = false;

        for (auto& t : *sent["tracks"].getArray())
            if (t["name"].toString() == "kick")
                kickSends = t["output"].toString() == "bus:drums" && std::abs ((double) t["sends"]["verb"] + 6.0) < 0.01;

        EXPECT_TRUE (kickSends) << juce::JSON::toString (sent["tracks"], true);
    }
}

TEST_F (CoreBrainRouting, ARoutingRequestWithNoBrainToStartIsRefusedSayingSo)
{
    const qtest::ScopedEnv missing ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain").getFullPathName());
    SharedBrain::instance().discard();
    openWith ({ "kick", "snare" });

    struct Case { const char* key; const char* args; const char* status; };
    const Case cases[] = {
        { "return.add", R"({"kind": "reverb"})", "the return was not made: the engineer could not be started" },
        { "group.create", R"({"stems": ["kick", "snare"]})", "the bus was not made: the engineer could not be started" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return runsNoErrand(); }, 30000));
        ok (c.key, c.args);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return runsNoErrand() && host.saw (c.status); }, 30000)) << host.statusText();
        EXPECT_TRUE (routingTracks().isEmpty());
    }
}

TEST_F (CoreBrainRouting, InATurnANewReturnOrBusIsMadeAtOnceOtherRoutingIsQueuedAndOutsideOneRefused)
{
    openWith ({ "kick", "snare" });
    makeVerbAndDrums();
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"return.add","args":{},"turn":1},
        {"daw_request":"group.create","args":{"stems":["snare"]},"turn":1},
        {"daw_request":"bus.rename","args":{"bus":"drums","new_name":"Beats"},"turn":1},
        {"daw_request":"return.add","args":{},"turn":0}
    ]}}})");
    runErrandToEnd ("chat");

    // The new return is planned beside the turn and made at once: its id is in the reply,
    // and it is in the edit before the turn ends.
    const auto made = replyTo (1);
    EXPECT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made, true);
    EXPECT_FALSE (made.hasProperty ("queued")) << juce::JSON::toString (made, true);
    EXPECT_EQ (made["return_id"].toString(), "fx");
    EXPECT_EQ (made["track"].toString(), "return:fx");
    EXPECT_NE (session->tracks().trackByExactName ("return:fx"), nullptr);

    // So is a new bus, and it is the one chosen.
    const auto grouped = replyTo (2);
    EXPECT_TRUE ((bool) grouped["ok"]) << juce::JSON::toString (grouped, true);
    EXPECT_FALSE (grouped.hasProperty ("queued")) << juce::JSON::toString (grouped, true);
    const auto busId = grouped["bus_id"].toString();
    ASSERT_TRUE (busId.isNotEmpty()) << juce::JSON::toString (grouped, true);
    EXPECT_EQ (grouped["track"].toString(), "bus:" + busId);
    EXPECT_EQ (destinationOf ("snare"), "bus:" + busId);
    {
        const juce::ScopedLock sl (host.lock);
        EXPECT_TRUE (host.routingEvents.contains ("made bus:" + busId)) << host.routingEvents.joinIntoString (" | ");
    }

    EXPECT_EQ (replyTo (3)["note"].toString(),
               "queued: the rename runs when this turn ends. Until then the bus is still bus:drums - use that id for the rest "
               "of the turn (\"Beats\" does not exist yet)");

    EXPECT_EQ (replyTo (4)["error"].toString(),
               juce::String::fromUTF8 ("routing is busy (a brain action is in flight) \xe2\x80\x94 retry in a moment"));

    // The queue drains after the turn: the brain hears the rename then, and its answer keeps
    // what the turn made.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! lastParams ("rename_bus").isVoid(); }, 20000));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return runsNoErrand() && session->tracks().trackByExactName ("bus:Beats") != nullptr; }, 20000))
        << routingTracks().joinIntoString (",") << " | " << host.statusText();
    EXPECT_EQ (lastParams ("rename_bus")["new_name"].toString(), "Beats");
    EXPECT_FALSE (lastParams ("add_return").isVoid());
    EXPECT_NE (session->tracks().trackByExactName ("return:fx"), nullptr) << "the rename's answer keeps the return made in the turn";
    EXPECT_EQ (session->tracks().trackByExactName ("bus:drums"), nullptr) << routingTracks().joinIntoString (",");
    EXPECT_EQ (destinationOf ("kick"), "bus:Beats");
}

TEST_F (CoreBrainRouting, AStateTheBrainCannotSaveIsSaidOnceAsAWarningAndTheWorkGoesOn)
{
    // A folder where the project's routing plan file belongs: every save of the plan fails.
    openWith ({ "kick", "snare" });        // the brain as it ships answers: the script is empty
    const auto project = folder.getLinkedTarget().getFullPathName().toStdString();
    const auto digest = juce::SHA256 (project.data(), project.size()).toHexString().substring (0, 24);
    const auto blocker = brainStateFolder().getChildFile ("routing/" + digest + ".json");
    ASSERT_TRUE (blocker.createDirectory());

    ok ("return.add", R"({"kind": "reverb"})");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return idle() && session->tracks().trackByExactName ("return:reverb") != nullptr; }, 60000))
        << host.statusText();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw ("the brain could not save its state"); }, 10000)) << host.statusText();

    // Written again once it can be, and the session hears so.
    ASSERT_TRUE (blocker.deleteRecursively());
    ok ("return.add", R"({"kind": "delay"})");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return idle() && session->tracks().trackByExactName ("return:delay") != nullptr; }, 60000))
        << host.statusText();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw ("the engineer's state is saved again"); }, 10000)) << host.statusText();

    juce::StringArray unsaved;
    {
        const juce::ScopedLock sl (host.lock);

        for (auto& line : host.lines)
            if (line.contains ("could not save its state"))
                unsaved.add (line);
    }

    EXPECT_EQ (unsaved.size(), 1) << "said once: " << host.statusText();
    EXPECT_EQ (host.warnings, unsaved) << "as a warning";
    EXPECT_TRUE (blocker.existsAsFile()) << "the plan is written again";
    EXPECT_EQ (routingTracks().joinIntoString (","), "return:reverb,return:delay");
}

//==============================================================================
// The whole way with the shipped brain on a session no window holds: a reverb return and a drum
// bus, the brain killed with its state folder gone, and a delay return made after it came back.
TEST_F (CoreBrainRouting, ALostBrainStateAndABrainKilledLoseNoRoutingAndOneUndoTakesBackOnlyTheDelay)
{
    openWith ({ "kick", "snare", "vox" });        // the brain as it ships: the script is empty

    auto step = [&] (const char* key, const char* args, std::function<bool()> done)
    {
        ok (key, args);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return idle() && done(); }, 60000)) << key << "; status: " << host.statusText();
    };
    auto has = [this] (const char* name) { return [this, name] { return session->tracks().trackByExactName (name) != nullptr; }; };
    auto voxSend = [this] { return dawcore::channelreads::sendLevelDb (*session, "vox", "reverb", -60.0f); };

    step ("return.add", R"({"kind": "reverb"})", has ("return:reverb"));
    step ("group.create", R"({"stems": ["kick", "snare"]})", has ("bus:Bus"));
    step ("bus.rename", R"({"id": "Bus", "new_name": "Drums"})", has ("bus:Drums"));
    step ("send.set", R"({"source": "vox", "return": "reverb", "gain_db": 0})", [&] { return voxSend() > -1.0f; });

    // The brain loses its state folder and dies.
    ASSERT_TRUE (brainStateFolder().isDirectory());
    ASSERT_TRUE (brainStateFolder().deleteRecursively());
    const int pid = qtest::killSharedBrain();
    ASSERT_GT (pid, 0);
    const auto undoSteps = edit().getUndoManager().getUndoDescriptions().size();

    step ("return.add", R"({"kind": "delay"})", has ("return:delay"));
    ASSERT_NE (SharedBrain::instance().getProcess(), nullptr);
    EXPECT_NE (SharedBrain::instance().getProcess()->getPid(), pid) << "a brain started again";

    EXPECT_EQ (routingTracks().joinIntoString (","), "return:reverb,bus:Drums,return:delay");
    EXPECT_EQ (destinationOf ("kick"), "bus:Drums");
    EXPECT_EQ (destinationOf ("snare"), "bus:Drums");
    EXPECT_GT (voxSend(), -1.0f);
    EXPECT_EQ (edit().getUndoManager().getUndoDescriptions().size(), undoSteps + 1) << "the delay is one step";

    // The sends into the reverb are heard: a tail after the stems end (1 s), where the song
    // with the reverb return muted is silent.
    auto tail = [&] (bool reverbMuted)
    {
        if (track ("return:reverb").isMuted (false) != reverbMuted)
            track ("return:reverb").setMute (reverbMuted);

        const auto heard = render_graph_test::render (edit(), (int) (render_graph_test::rate * 1.6), 512);
        const auto from = (int) (render_graph_test::rate * 1.1), to = (int) (render_graph_test::rate * 1.5);
        return juce::Decibels::gainToDecibels (heard.getRMSLevel (0, from, to - from), -150.0f);
    };

    const auto wet = tail (false);
    EXPECT_GT (wet, -70.0f) << "the reverb is not heard after the stems end";

    // One undo takes back the delay and nothing else.
    step ("edit.undo", "{}", [this] { return session->tracks().trackByExactName ("return:delay") == nullptr; });
    EXPECT_EQ (routingTracks().joinIntoString (","), "return:reverb,bus:Drums");
    EXPECT_EQ (destinationOf ("kick"), "bus:Drums");
    EXPECT_GT (voxSend(), -1.0f);
    EXPECT_GT (tail (false), -70.0f) << "the reverb is still heard after the undo";

    // The tail is the reverb's: with its return muted the song ends silent.
    const auto dry = tail (true);
    EXPECT_GT (wet, dry + 20.0f) << "the reverb return adds no tail (muted: " << dry << " dBFS)";
}
