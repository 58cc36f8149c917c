// The routing commands: sends and return levels written at once, a track's output set here
// or handed to route.stem, and the routing errands started, queued or refused, through the
// interpreter and through the real stand-in brain.
#include "tests/app/AppRoutingFixture.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StatusLines.h"

namespace
{
    using namespace app_routing;

    const char* const twoReturns = R"({"send_returns":{"returns":[{"id":"A"},{"id":"B"}],"sends":{"Vox":{"A":-6}}}})";

    class AppRoutingCommands : public AppStandInBrainTest
    {
    protected:
        Song song;

        void SetUp() override
        {
            AppStandInBrainTest::SetUp();
            ASSERT_TRUE (script.replaceWithText ("{}"));
            song.make (folderInHome ("Song"), folderInHome ("audio"));
            song.realize (twoReturns);
        }

        void TearDown() override
        {
            if (song.w != nullptr)
                qtest::pumpUntil ([this] { return ! song.w->runThread.isThreadRunning(); }, 20000);

            song.w.reset();
            AppStandInBrainTest::TearDown();
        }

        DawComponent& window() { return *song.w; }

        bool errandEnds() { return qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000); }

        /** The params of the first request of that method the stand-in heard; void when none. */
        juce::var heard (const juce::String& method)
        {
            for (const auto& line : qtest::standInReceived (record))
                if (line["method"].toString() == method)
                    return line["params"];

            return {};
        }

        /** Runs a chat turn whose steps are the scripted brain requests; answers when it ends. */
        void runTurn (const juce::String& steps)
        {
            ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[)" + steps + "]}}}"));
            ASSERT_TRUE (window().startAction ("chat"));
            ASSERT_TRUE (errandEnds());
            qtest::pumpFor (100);
        }

        juce::var replyOf (int id)
        {
            for (const auto& line : qtest::standInReceived (record))
                if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == id)
                    return line["result"];

            return {};
        }

        te::AuxSendPlugin* sendOf (const juce::String& track, int bus)
        {
            for (auto* p : song.track (track)->pluginList)
                if (auto* send = dynamic_cast<te::AuxSendPlugin*> (p); send != nullptr && send->getBusNumber() == bus)
                    return send;

            return nullptr;
        }
    };
}

TEST_F (AppRoutingCommands, SendAndReturnLevelsCheckTheirArgumentsAndWriteAtOnce)
{
    const struct { const char* key; const char* args; const char* error; } refusals[] {
        { "send.set", R"({"source":"Vox","return":"A","gain_db":0.5})", "send.set gain_db must be -60..0 dB (what the project file keeps)" },
        { "send.set", R"({"source":"return:B","return":"A","gain_db":-6})", "send.set: return:B cannot send to A (a return may only send to a LATER return)" },
        { "send.set", R"({"source":"Nope","return":"A","gain_db":-6})", "send.set: no track named 'Nope'" },
        { "send.set", R"({"source":"Vox","return":"Z","gain_db":-6})", "send.set: no return 'Z' (send_returns lists the return ids)" },
        { "send.set", R"({"source":"Vox","gain_db":-6})", "send.set needs source + return" },
        { "return.set_level", R"({"id":"A","gain_db":7})", "return.set_level gain_db must be -60..+6 dB (what the project file keeps)" },
        { "return.set_level", R"({"id":"Z","gain_db":-3})", "return.set_level: no return 'Z' (send_returns lists the return ids)" },
        { "return.set_level", R"({"gain_db":-3})", "return.set_level needs an id" },
    };

    for (auto& r : refusals)
        EXPECT_EQ (errorOf (song.run (r.key, r.args)), r.error) << r.key << " " << r.args;

    EXPECT_EQ (errorOf (song.run ("return.set_level", R"({"id":"return:A","gain_db":-3})")), "<ok>");
    EXPECT_NEAR (window().trackedNodes["return:A"]->getStemGainDb(), -3.0f, 1.0e-4f);

    EXPECT_EQ (errorOf (song.run ("send.set", R"({"source":"return:A","return":"B","gain_db":-9})")), "<ok>");
    ASSERT_NE (sendOf ("return:A", 2), nullptr) << "a return may feed a later one";
    EXPECT_NEAR (sendOf ("return:A", 2)->getGainDb(), -9.0f, 0.05f);

    EXPECT_EQ (errorOf (song.run ("send.set", R"({"source":"Vox","return":"A","gain_db":-60})")), "<ok>");
    EXPECT_EQ (sendOf ("Vox", 1), nullptr) << "-60 dB disconnects";
}

TEST_F (AppRoutingCommands, TheBrainsSendAndReturnLevelsComeBackAsItsOwnCoedits)
{
    runTurn (R"({"daw_request":"send.set","args":{"source":"Vox","return":"A","gain_db":-12.5},"turn":1},
                {"daw_request":"return.set_level","args":{"id":"return:A","gain_db":-3},"turn":1})");

    const auto send = replyOf (1);
    EXPECT_TRUE ((bool) send["ok"]) << juce::JSON::toString (send, true);
    ASSERT_TRUE (send["coedits_own"].isArray()) << juce::JSON::toString (send, true);
    const auto own = send["coedits_own"][0];
    EXPECT_EQ (own["change"].toString(), "set_send") << "a routing co-edit travels as an object";
    EXPECT_EQ (own["source"].toString() + ">" + own["return"].toString(), "Vox>A");
    EXPECT_DOUBLE_EQ ((double) own["gain_db"], -12.5);
    EXPECT_NEAR (sendOf ("Vox", 1)->getGainDb(), -12.5f, 0.05f);

    const auto level = replyOf (2);
    ASSERT_TRUE (level["coedits_own"].isArray()) << juce::JSON::toString (level, true);
    EXPECT_TRUE (level["coedits_own"].getArray()->contains ("/api/set_return_level?return=A&gain_db=-3.00"));
}

TEST_F (AppRoutingCommands, ATracksOutputIsSetHereOrHandedToRouteStem)
{
    song.realize (R"({"buses":{"Drums":["Snare"]}})");

    const struct { const char* args; const char* error; } refusals[] {
        { R"({"track":"Vox","output":"return:A"})", "a return takes its audio through sends (send.set {source, return, gain_db}) - a track cannot output into one" },
        { R"({"track":"Vox","output":"track:return:A"})", "a return takes its audio through sends (send.set {source, return, gain_db}) - a track cannot output into one" },
        { R"({"track":"Vox","output":"track:Vox"})", "a track cannot output into itself" },
        { R"({"track":"bus:Drums","output":"master"})", "track.set_output is for an ordinary track - a group's own output is bus.route {bus, target}" },
        { R"({"track":"return:A","output":"master"})", "track.set_output is for an ordinary track - a return plays into the master" },
        { R"({"track":"master","output":"ext:nope"})", "no audio output 'nope' (read daw_edit_state.audio_outputs)" },
        { R"({"track":"master","output":"Drums"})", "the master's output is a hardware device (ext:<id> from audio_outputs)" },
        { R"({"track":"Nope","output":"master"})", "no track 'Nope'" },
        { R"({"track":"Vox","output":"track:Nope"})", "no track 'Nope'" },
        { R"({"output":"master"})", "needs a track" },
        { R"({"track":"Vox"})", "needs an output" },
    };

    for (auto& r : refusals)
        EXPECT_EQ (errorOf (song.run ("track.set_output", r.args)), r.error) << r.args;

    // Into another track, and the way back refused as feedback.
    EXPECT_EQ (errorOf (song.run ("track.set_output", R"({"track":"Vox","output":"track:Kick"})")), "<ok>");
    EXPECT_EQ (song.destinationOf ("Vox"), "Kick");
    EXPECT_EQ (song.edit().getUndoManager().getUndoDescription(), "route to track");
    EXPECT_EQ (errorOf (song.run ("track.set_output", R"({"track":"Kick","output":"track:Vox"})")),
               "routing 'Kick' into 'Vox' would feed back");

    // Each spelling of a bus clears the stored output and asks the brain through route.stem.
    for (auto* output : { "Drums", "bus:Drums", "track:bus:Drums" })
    {
        SCOPED_TRACE (output);
        song.track ("Kick")->state.setProperty ("qorOutputTarget", "sends_only", nullptr);
        record.deleteFile();
        auto* args = new juce::DynamicObject();
        args->setProperty ("track", "Kick");
        args->setProperty ("output", output);
        EXPECT_EQ (errorOf (window().invokeCommand (dawcmd::idForKey ("track.set_output"), juce::var (args))), "<ok>");
        EXPECT_FALSE (song.track ("Kick")->state.hasProperty ("qorOutputTarget"));
        ASSERT_TRUE (errandEnds());
        const auto params = heard ("route_stem");
        EXPECT_EQ (params["stem"].toString(), "Kick");
        EXPECT_EQ (params["bus"].toString(), "Drums");
    }
}

TEST_F (AppRoutingCommands, SendsOnlyIsSilentOnTheMasterButHeardThroughItsSend)
{
    for (auto* name : { "Kick", "Snare" })
        song.track (name)->setMute (true);

    render_graph_test::makeUnity (song.track ("return:A")->getVolumePlugin());
    render_graph_test::makeUnity (song.track ("return:B")->getVolumePlugin());
    EXPECT_EQ (errorOf (song.run ("send.set", R"({"source":"Vox","return":"A","gain_db":0})")), "<ok>");
    EXPECT_EQ (errorOf (song.run ("track.set_output", R"({"track":"Vox","output":"Sends Only"})")), "<ok>");

    EXPECT_EQ (song.track ("Vox")->state["qorOutputTarget"].toString(), "sends_only");
    int sinks = 0;
    for (auto* t : te::getAudioTracks (song.edit()))
        sinks += t->getName() == "sink:null" ? 1 : 0;
    EXPECT_EQ (sinks, 1);

    const auto peak = [&] { return qtest::audio::peak (render_graph_test::render (song.edit(), 4800)); };
    EXPECT_NEAR (peak(), 0.125f, 0.01f) << "only the send reaches the master";

    EXPECT_EQ (errorOf (song.run ("send.set", R"({"source":"Vox","return":"A","gain_db":-60})")), "<ok>");
    EXPECT_LT (peak(), 1.0e-4f);
}

TEST_F (AppRoutingCommands, RoutingErrandsStartWithTheirParamsOrRefuse)
{
    const struct { const char* key; const char* args; const char* error; } refusals[] {
        { "bus.rename", R"({"bus":"Drums","new_name":"x:y"})", "a bus name can't contain ':'" },
        { "bus.rename", R"({"bus":"Drums","new_name":"Master"})", "\"master\" is taken" },
        { "bus.rename", R"({"bus":"Drums","new_name":"Vox"})", "\"Vox\" is a track name" },
        { "bus.rename", R"({"bus":"Drums"})", "bus.rename needs bus + new_name" },
        { "return.rename", R"({"id":"A","new_name":"B"})", "a return called \"B\" already exists" },
        { "return.rename", R"({"id":"Z","new_name":"Q"})", "return.rename: no return 'Z' (send_returns lists the return ids)" },
        { "return.remove", R"({"id":"Z"})", "return.remove: no return 'Z' (send_returns lists the return ids)" },
        { "return.remove", R"({})", "return.remove needs an id" },
        { "return.set_prefader", R"({"return":"Z"})", "return.set_prefader: no return 'Z' (send_returns lists the return ids)" },
        { "route.stem", R"({"bus":"Drums"})", "route.stem needs a stem" },
        { "group.create", R"({"stems":["master","bus:Drums","return:A"]})", "group.create needs at least one track" },
        { "bus.remove", R"({})", "bus.remove needs an id" },
        { "bus.route", R"({"target":"master"})", "bus.route needs a bus" },
    };

    for (auto& r : refusals)
        EXPECT_EQ (errorOf (song.run (r.key, r.args)), r.error) << r.key << " " << r.args;

    EXPECT_EQ (errorOf (song.run ("return.rename", R"({"id":"return:A","new_name":"A"})")), "<ok>");
    EXPECT_FALSE (window().runThread.isThreadRunning()) << "renaming to the same name starts nothing";

    // Each errand sends the params of its table row, from the pending fields.
    const struct { const char* key; const char* args; const char* method; const char* params; } starts[] {
        { "return.add", "{}", "add_return", R"({"kind":"blank"})" },
        { "return.remove", R"({"id":"return:B"})", "remove_return", R"({"id":"B"})" },
        { "return.set_prefader", R"({"return":"A","pre_fader":true})", "set_return_prefader", R"({"return":"A","pre_fader":true})" },
        { "group.create", R"({"stems":["Kick","Snare","Kick","master"]})", "group_stems", R"({"stems":["Kick","Snare"]})" },
        { "bus.remove", R"({"id":"bus:Drums"})", "remove_bus", R"({"id":"Drums"})" },
        { "bus.route", R"({"bus":"bus:Drums","target":"bus:Keys"})", "route_bus", R"({"bus":"Drums","target":"Keys"})" },
        { "bus.rename", R"({"id":"Drums","new_name":" Beats "})", "rename_bus", R"({"bus":"Drums","new_name":"Beats"})" },
        { "return.rename", R"({"return":"A","new_name":"Verb"})", "rename_return", R"({"return":"A","new_name":"Verb"})" },
    };

    for (auto& s : starts)
    {
        SCOPED_TRACE (s.key);
        record.deleteFile();
        EXPECT_EQ (errorOf (song.run (s.key, s.args)), "<ok>");
        ASSERT_TRUE (errandEnds());
        auto params = heard (s.method);
        ASSERT_TRUE (params.isObject()) << record.loadFileAsString();

        // Every routing request carries the routing the edit holds (its returns A and B here).
        const auto routing = params["routing"];
        EXPECT_EQ (routing["returns"][0]["id"].toString(), "A");
        EXPECT_EQ ((int) routing["max_returns"], 12);
        EXPECT_TRUE (routing["tracks"].isArray());
        params.getDynamicObject()->removeProperty ("routing");
        EXPECT_EQ (juce::JSON::toString (params, true), juce::JSON::toString (juce::JSON::parse (s.params), true))
            << record.loadFileAsString();
    }
}

TEST_F (AppRoutingCommands, WhileTheBrainIsBusyRoutingIsQueuedInATurnAndRefusedOutsideOne)
{
    runTurn (R"({"daw_request":"return.add","args":{},"turn":1},
                {"daw_request":"bus.rename","args":{"bus":"Drums","new_name":"Beats"},"turn":1},
                {"daw_request":"return.add","args":{},"turn":0})");

    const auto queued = replyOf (1);
    EXPECT_TRUE ((bool) queued["ok"]);
    EXPECT_TRUE ((bool) queued["queued"]);
    EXPECT_EQ (queued["note"].toString(),
               "queued behind the running agent action and applied when it ends; the next edit snapshot shows the result, not this reply");

    EXPECT_EQ (replyOf (2)["note"].toString(),
               "queued: the rename runs when this turn ends. Until then the bus is still bus:Drums - use that id for the rest "
               "of the turn (\"Beats\" does not exist yet)");

    EXPECT_EQ (errorOf (replyOf (3)), juce::String::fromUTF8 ("routing is busy (a brain action is in flight) \xe2\x80\x94 retry in a moment"));

    // The queue drains after the turn: the brain hears both jobs.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! heard ("rename_bus").isVoid(); }, 20000));
    ASSERT_TRUE (errandEnds());
    EXPECT_FALSE (heard ("add_return").isVoid());
    EXPECT_EQ (heard ("rename_bus")["new_name"].toString(), "Beats");
}

TEST_F (AppRoutingCommands, AQueuedRoutingCommandSaysSoInTheStatusLine)
{
    ASSERT_TRUE (window().startAction ("console_park"));

    dawsession::agentTurnActiveFlag() = true;
    const auto queued = song.run ("return.add", R"({"kind":"reverb"})");
    EXPECT_TRUE ((bool) queued["queued"]) << juce::JSON::toString (queued, true);
    EXPECT_TRUE (qtest::StatusLines::showsLine (window(), "add return queued after this pass"));
    {
        const juce::ScopedLock sl (window().routingLock);
        ASSERT_EQ (window().routingJobs.size(), 1u);
        EXPECT_EQ (window().routingJobs.front().kind, "add_return");
        EXPECT_EQ (window().routingJobs.front().args["kind"].toString(), "reverb");
    }

    dawsession::agentTurnActiveFlag() = false;
    EXPECT_EQ (errorOf (song.run ("route.stem", R"({"stem":"Kick","bus":"new"})")),
               juce::String::fromUTF8 ("routing is busy (a brain action is in flight) \xe2\x80\x94 retry in a moment"));
    EXPECT_EQ (errorOf (song.run ("send.set", R"({"source":"Vox","return":"A","gain_db":-3})")), "<ok>")
        << "live levels never wait for the brain";

    window().parkEvent.signal();
    ASSERT_TRUE (errandEnds());
}

TEST_F (AppRoutingCommands, TwelveReturnsAreTheMostAndGroupsComeFromTheSelection)
{
    song.realize (R"({"send_returns":{"returns":[{"id":"1"},{"id":"2"},{"id":"3"},{"id":"4"},{"id":"5"},{"id":"6"},
                                                  {"id":"7"},{"id":"8"},{"id":"9"},{"id":"10"},{"id":"11"},{"id":"12"}]},
                     "remove_return":["A","B"]})");
    EXPECT_EQ (errorOf (song.run ("return.add", "{}")), juce::String::fromUTF8 ("return limit reached \xe2\x80\x94 12 max"));
    EXPECT_TRUE (qtest::StatusLines::showsLine (window(), "12 returns max"));
    EXPECT_FALSE (window().runThread.isThreadRunning());

    song.edit().deleteTrack (song.track ("return:12"));
    record.deleteFile();
    EXPECT_EQ (errorOf (song.run ("return.add", R"({"kind":"reverb"})")), "<ok>");
    ASSERT_TRUE (errandEnds());
    EXPECT_EQ (heard ("add_return")["kind"].toString(), "reverb");

    // Without a stems list the selected tracks are grouped, the master and buses left out.
    window().selectedTrackNames = { "Snare", "master", "Kick", "Snare" };
    record.deleteFile();
    EXPECT_EQ (errorOf (song.run ("group.create", "{}")), "<ok>");
    ASSERT_TRUE (errandEnds());
    EXPECT_EQ (juce::JSON::toString (heard ("group_stems")["stems"], true), R"(["Snare", "Kick"])");
}
