// The routing commands on a headless session: sends and return levels written at once, a
// track's output set here or handed to route.stem, and the routing errands checked against the
// edit and handed to the host (queued or refused as its brain answers), or started on a session
// whose host leaves them to it, refused on the status line when no brain can be started.
#include "tests/core/CoreRoutingFixture.h"

#include "daw/agent/SharedBrain.h"
#include "daw/core/RoutingJobs.h"
#include "tests/support/StandInRecord.h"

namespace core_routing_commands
{
    using namespace core_routing;

    // The order of the returns matters to the tests below: "A" is bus 1 and "B" is bus 2 in the
    // sendOf calls, and a return may feed a later one, so A into B is allowed and B into A is not.
    const char* const twoReturns = R"({"send_returns":{"returns":[{"id":"A"},{"id":"B"}],"sends":{"Vox":{"A":-6}}}})";

    // Adds two returns and one send to the shared session. Nothing here reaches a brain: a test
    // runs a command, then reads what the host was handed (host.started, host.coedits) or sets
    // host.busyReply first to make the host answer as a busy one.
    class CoreRoutingCommands : public RoutingSessionTest
    {
    protected:
        void SetUp() override
        {
            RoutingSessionTest::SetUp();

            // A failed ASSERT in the base SetUp just returns from that function, so the check
            // keeps realize from working on a session that was never opened.
            if (! HasFatalFailure())
                realize (twoReturns);
        }

        /** The errand and the params of its brain request, from the request it was handed. */
        static juce::String paramsOf (const RoutingHost::Started& s)
        {
            // Compares at the level of the brain's params rather than the request's fields, so
            // both the reading of the command and requestParams are under test. The errand's name
            // is put in front so that one string comparison covers both.
            return s.errand + " " + juce::JSON::toString (dawcore::routingops::requestParams (s.errand, s.request), true);
        }

        // The expected JSON is parsed and printed again, so its spacing does not matter. The order
        // of its properties still does, since juce objects keep the order they were filled in.
        static juce::String paramsText (const char* errand, const char* json)
        {
            return juce::String (errand) + " " + juce::JSON::toString (juce::JSON::parse (json), true);
        }
    };
}

using namespace core_routing_commands;

// Refusals come first, while the edit is still as SetUp left it, so the check for no co-edits
// covers them all; the accepted writes then build on each other.
TEST_F (CoreRoutingCommands, SendAndReturnLevelsCheckTheirArgumentsAndWriteAtOnce)
{
    // The two range rows sit just past the upper ends: 0.5 dB is over a send's limit of 0 and 7 dB
    // over a return's +6. The other rows cover a return feeding an earlier one, unknown names and
    // missing arguments.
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
        EXPECT_EQ (errorOf (run (r.key, r.args)), r.error) << r.key << " " << r.args;

    EXPECT_TRUE (host.coedits.isEmpty()) << "a refused level tells the brain nothing";

    // The id is given in its lane spelling, "return:A", where the co-edit below must carry the
    // bare "A" and the gain with two decimals.
    EXPECT_EQ (errorOf (run ("return.set_level", R"({"id":"return:A","gain_db":-3})")), "<ok>");
    // Asserted, not merely expected, because the next line dereferences the chain.
    ASSERT_NE (dawcore::chainFor (*session, "return:A"), nullptr);
    EXPECT_NEAR (dawcore::chainFor (*session, "return:A")->getStemGainDb(), -3.0f, 1.0e-4f);
    EXPECT_TRUE (host.coedits.contains ("/api/set_return_level?return=A&gain_db=-3.00")) << host.coedits.joinIntoString ("\n");

    // The plan gave return A no send, so this one is made by the command and not just changed.
    EXPECT_EQ (errorOf (run ("send.set", R"({"source":"return:A","return":"B","gain_db":-9})")), "<ok>");
    ASSERT_NE (sendOf ("return:A", 2), nullptr) << "a return may feed a later one";
    EXPECT_NEAR (sendOf ("return:A", 2)->getGainDb(), -9.0f, 0.05f);

    // -60 dB is inside the accepted range but means no send at all. Vox starts with its -6 dB send
    // from SetUp, so finding none afterwards shows that it was taken out rather than turned down.
    EXPECT_EQ (errorOf (run ("send.set", R"({"source":"Vox","return":"A","gain_db":-60})")), "<ok>");
    EXPECT_EQ (sendOf ("Vox", 1), nullptr) << "-60 dB disconnects";
    EXPECT_TRUE (host.started.empty()) << "live levels never wait for the brain";
}

TEST_F (CoreRoutingCommands, ATracksOutputIsSetHereOrHandedToRouteStem)
{
    // Plans add to what the edit holds: the returns from SetUp stay beside the new bus, and the
    // refusals below rely on both.
    realize (R"({"buses":{"Drums":["Snare"]}})");

    // A target is judged by what it is, not by its spelling, so "return:A" and "track:return:A"
    // get the same answer. The master is the exception among the sources: it is accepted as a
    // track, but its output must be a hardware device.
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
        EXPECT_EQ (errorOf (run ("track.set_output", r.args)), r.error) << r.args;

    // Refused outputs must not refresh the views, and the zero here is what makes the count of 1
    // below belong to the first accepted change.
    EXPECT_EQ (host.outputRefreshes, 0);

    // Into another track, and the way back refused as feedback.
    EXPECT_EQ (errorOf (run ("track.set_output", R"({"track":"Vox","output":"track:Kick"})")), "<ok>");
    EXPECT_EQ (destinationOf ("Vox"), "Kick");
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "route to track");
    EXPECT_TRUE (host.saw ("Vox -> Kick")) << host.statusText();
    EXPECT_EQ (host.outputRefreshes, 1) << "the views show the new output";
    // Vox already plays into Kick, so Kick into Vox would close a loop.
    EXPECT_EQ (errorOf (run ("track.set_output", R"({"track":"Kick","output":"track:Vox"})")),
               "routing 'Kick' into 'Vox' would feed back");

    // Each spelling of a bus clears the stored output and hands route.stem the stem and bus.
    for (auto* output : { "Drums", "bus:Drums", "track:bus:Drums" })
    {
        SCOPED_TRACE (output);
        // The stored output is planted again in each pass because the command clears it. Without
        // it, the check that the property is gone would pass even if nothing had been cleared.
        track ("Kick")->state.setProperty ("qorOutputTarget", "sends_only", nullptr);
        host.started.clear();
        // The juce::var made from this pointer shares ownership by reference count, so the object
        // needs no delete.
        auto* args = new juce::DynamicObject();
        args->setProperty ("track", "Kick");
        args->setProperty ("output", output);
        EXPECT_EQ (errorOf (session->run ("track.set_output", juce::var (args))), "<ok>");
        EXPECT_FALSE (track ("Kick")->state.hasProperty ("qorOutputTarget"));
        ASSERT_EQ (host.started.size(), 1u);
        // All three spellings must come down to the bare "Drums" in the params.
        EXPECT_EQ (paramsOf (host.started[0]), paramsText ("route_stem", R"({"stem":"Kick","bus":"Drums"})"));
    }
}

// Checks the routing by ear: a render is measured with the send open and again with it gone.
TEST_F (CoreRoutingCommands, SendsOnlyIsSilentOnTheMasterButHeardThroughItsSend)
{
    // With the other two lanes muted, whatever the render holds comes from Vox.
    for (auto* name : { "Kick", "Snare" })
        track (name)->setMute (true);

    // Both returns are set to unity so that the peak can be read directly as Vox's own level times
    // the send's gain.
    render_graph_test::makeUnity (track ("return:A")->getVolumePlugin());
    render_graph_test::makeUnity (track ("return:B")->getVolumePlugin());
    // Replaces the -6 dB send from SetUp. At 0 dB Vox's 0.125 arrives unchanged, whereas -6 dB
    // would give about 0.063, and a direct path heard beside the send would give about 0.25; both
    // lie outside the 0.01 tolerance.
    EXPECT_EQ (errorOf (run ("send.set", R"({"source":"Vox","return":"A","gain_db":0})")), "<ok>");
    EXPECT_EQ (errorOf (run ("track.set_output", R"({"track":"Vox","output":"Sends Only"})")), "<ok>");

    // The display spelling "Sends Only" is stored as the fixed token "sends_only".
    EXPECT_EQ (track ("Vox")->state["qorOutputTarget"].toString(), "sends_only");
    // The silent output is an audio track named "sink:null", and there must be exactly one after
    // the command.
    int sinks = 0;
    for (auto* t : te::getAudioTracks (edit()))
        sinks += t->getName() == "sink:null" ? 1 : 0;
    EXPECT_EQ (sinks, 1);

    // Renders afresh at each call, so the second reading hears the edit after the send was
    // removed.
    const auto peak = [&] { return qtest::audio::peak (render_graph_test::render (edit(), 4800)); };
    EXPECT_NEAR (peak(), 0.125f, 0.01f) << "only the send reaches the master";

    // With the send disconnected nothing is left to hear, which proves that the peak above came
    // through it and not straight from the track.
    EXPECT_EQ (errorOf (run ("send.set", R"({"source":"Vox","return":"A","gain_db":-60})")), "<ok>");
    EXPECT_LT (peak(), 1.0e-4f);
}

// Goes through refusals, a rename that changes nothing, accepted errands and the bus colour,
// clearing host.started before each count so that one command's errand is not taken for another's.
TEST_F (CoreRoutingCommands, RoutingErrandsAreHandedTheirRequestOrRefused)
{
    realize (R"({"buses":{"Drums":["Snare"]}})");

    // New names are checked against several kinds of lane: "Vox" is a track, "B" a return and
    // "Drums" a bus. The reserved word is matched whatever its case, as "Master" is refused as
    // "master". The group.create row lists three stems, none an ordinary track, so nothing remains
    // to group.
    const struct { const char* key; const char* args; const char* error; } refusals[] {
        { "bus.rename", R"({"bus":"Drums","new_name":"x:y"})", "a bus name can't contain ':'" },
        { "bus.rename", R"({"bus":"Drums","new_name":"Master"})", "\"master\" is taken" },
        { "bus.rename", R"({"bus":"Drums","new_name":"Vox"})", "\"Vox\" is a track name" },
        { "bus.rename", R"({"bus":"Drums"})", "bus.rename needs bus + new_name" },
        { "return.rename", R"({"id":"A","new_name":"B"})", "a return called \"B\" already exists" },
        { "return.rename", R"({"id":"A","new_name":"Drums"})", "a bus called \"Drums\" already exists" },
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
        EXPECT_EQ (errorOf (run (r.key, r.args)), r.error) << r.key << " " << r.args;

    EXPECT_TRUE (host.started.empty()) << "a refused errand is not started";
    // The id is compared without its "return:" prefix, so "return:A" to "A" counts as no change
    // and succeeds without an errand.
    EXPECT_EQ (errorOf (run ("return.rename", R"({"id":"return:A","new_name":"A"})")), "<ok>");
    EXPECT_TRUE (host.started.empty()) << "renaming to the same name starts nothing";

    // Each errand is handed the request its brain params are made of.
    auto starts = qtest::routing::errandStarts();
    // These two rows are added to the shared table for this test: a return of a given kind, and a
    // stem sent to a bus that is yet to be made ("new").
    starts.push_back ({ "return.add", R"({"kind":"reverb"})", "add_return", R"({"kind":"reverb"})" });
    starts.push_back ({ "route.stem", R"({"stem":"Kick","bus":"new"})", "route_stem", R"({"stem":"Kick","bus":"new"})" });

    for (auto& s : starts)
    {
        SCOPED_TRACE (s.key);
        host.started.clear();
        EXPECT_EQ (errorOf (run (s.key, s.args)), "<ok>");
        ASSERT_EQ (host.started.size(), 1u);
        EXPECT_EQ (paramsOf (host.started[0]), paramsText (s.errand, s.params));
    }

    // A bus keeps its colour through its rename.
    host.started.clear();
    // The colour is set on the lane before the command runs, because the request has to carry it
    // along with the new name.
    track ("bus:Drums")->setColour (juce::Colours::orange);
    EXPECT_EQ (errorOf (run ("bus.rename", R"({"bus":"bus:Drums","new_name":"Beats"})")), "<ok>");
    ASSERT_EQ (host.started.size(), 1u);
    EXPECT_EQ (host.started[0].request.renameBusColour, juce::Colours::orange);
}

// The host's busy reply is set twice, first as queued within a turn and then as a failure outside
// one, and the command must pass either on as its own.
TEST_F (CoreRoutingCommands, ABusyBrainsReplyIsTheCommandsAndARenameSaysWhichIdStillHolds)
{
    host.busyReply = dawcmd::Call::queuedReply ("queued behind the running agent action");
    // This flag is reached through a free function and not through the session, so the test raises
    // and lowers it itself; the host notes its state with each errand it is asked about.
    dawsession::agentTurnActiveFlag() = true;

    const auto queued = run ("return.add", R"({"kind":"reverb"})");
    EXPECT_TRUE ((bool) queued["queued"]) << juce::JSON::toString (queued, true);
    EXPECT_EQ (host.lastBusyArgs["kind"].toString(), "reverb") << "the queue keeps the command's arguments";

    // A queued rename has not happened yet, so the note must name the id that still works:
    // bus:Drums for the rest of the turn, not "Beats".
    EXPECT_EQ (run ("bus.rename", R"({"bus":"Drums","new_name":"Beats"})")["note"].toString(),
               "queued: the rename runs when this turn ends. Until then the bus is still bus:Drums - use that id for the rest "
               "of the turn (\"Beats\" does not exist yet)");
    EXPECT_EQ (run ("return.rename", R"({"id":"A","new_name":"Verb"})")["note"].toString(),
               "queued: the rename runs when this turn ends. Until then the return is still return:A - use that id for the rest "
               "of the turn (\"Verb\" does not exist yet)");
    // Shows both the order of the questions and that each command asked once, under its errand's
    // name and not its command key.
    EXPECT_EQ (host.busyAsked.joinIntoString (","), "add_return in turn,rename_bus in turn,rename_return in turn");

    dawsession::agentTurnActiveFlag() = false;
    // Outside a turn the failure text comes back unaltered, with no rename note or other wording
    // around it.
    host.busyReply = dawcmd::Call::fail ("busy");
    EXPECT_EQ (errorOf (run ("route.stem", R"({"stem":"Kick","bus":"new"})")), "busy");
    EXPECT_EQ (errorOf (run ("send.set", R"({"source":"Vox","return":"A","gain_db":-3})")), "<ok>")
        << "live levels never wait for the brain";
    EXPECT_TRUE (host.started.empty());
}

// Each row runs twice, once started at once and once queued, and both ways must end in the same
// params. A change to how a command reads its arguments therefore has to be matched in
// requestOfJob.
TEST_F (CoreRoutingCommands, AQueuedErrandIsReadBackIntoTheRequestTheCommandWouldHaveStarted)
{
    realize (R"({"buses":{"Drums":["Snare"]}})");
    // requestOfJob is handed no session, so for a group.create without stems the queued arguments
    // must already hold the tracks that were selected when the command ran.
    host.selection = { "Snare", "master", "Kick" };
    const auto longName = juce::String::repeatedString ("n", 200);

    auto starts = qtest::routing::errandStarts();
    starts.push_back ({ "group.create", "{}", "group_stems", R"({"stems":["Snare","Kick"]})" });
    // Leaves out the pre-fader value, which both paths must fill in as false, and uses the
    // prefixed id, which both must strip to "A".
    starts.push_back ({ "return.set_prefader", R"({"id":"return:A"})", "set_return_prefader", R"({"return":"A","pre_fader":false})" });

    for (auto& s : starts)
    {
        SCOPED_TRACE (juce::String (s.key) + " " + s.args);

        // Started at once: the request the command hands the host.
        host.busyReply = juce::var();
        // A void busyReply stands for a free host, so this first run starts the errand; the list
        // is emptied so that entry 0 belongs to this row.
        host.started.clear();
        ASSERT_EQ (errorOf (run (s.key, s.args)), "<ok>");
        ASSERT_EQ (host.started.size(), 1u);
        const auto direct = paramsOf (host.started[0]);
        EXPECT_EQ (direct, paramsText (s.errand, s.params));

        // Queued in a turn, then read back from what the queue kept: the same request.
        host.busyReply = dawcmd::Call::queuedReply ("queued");
        dawsession::agentTurnActiveFlag() = true;
        EXPECT_TRUE ((bool) run (s.key, s.args)["queued"]);
        dawsession::agentTurnActiveFlag() = false;
        // Begins with an empty request, so whatever the params show was read from the queued
        // arguments.
        RoutingHost::Started readBack { s.errand, {} };
        juce::String refusal;
        ASSERT_TRUE (dawcore::routingops::requestOfJob (s.errand, host.lastBusyArgs, readBack.request, refusal)) << refusal;
        EXPECT_EQ (paramsOf (readBack), direct);
    }

    // A long new name is fitted alike, and a job that names nothing to group or no errand ends.
    dawcore::RoutingRequest request;
    juce::String refusal;
    auto* args = new juce::DynamicObject();
    args->setProperty ("bus", "Drums");
    args->setProperty ("new_name", longName);
    ASSERT_TRUE (dawcore::routingops::requestOfJob ("rename_bus", juce::var (args), request, refusal));
    // The prefix is passed along because the name is fitted as part of the whole lane name, "bus:"
    // included.
    EXPECT_EQ (request.renameBusNew, dawcore::routingops::fitLaneName (longName, "bus:"));
    // The 4 is the length of "bus:". Even with the prefix added, the fitted name must be shorter
    // than the 200 characters asked for, so it has really been cut.
    EXPECT_LT (request.renameBusNew.length() + 4, longName.length());
    // The master is dropped from the stems, which leaves an empty group: the call returns false
    // and puts the reason in refusal.
    EXPECT_FALSE (dawcore::routingops::requestOfJob ("group_stems", juce::JSON::parse (R"({"stems":["master"]})"), request, refusal));
    EXPECT_EQ (refusal, "group.create: no tracks to group");
    EXPECT_FALSE (dawcore::routingops::requestOfJob ("sing", juce::var (new juce::DynamicObject()), request, refusal));
    EXPECT_EQ (refusal, "unknown queued routing job: sing");
}

TEST_F (CoreRoutingCommands, TwelveReturnsAreTheMostAndGroupsComeFromTheSelection)
{
    // The plan also removes the A and B made in SetUp, so the edit ends up holding exactly 12
    // returns and not 14.
    realize (R"({"send_returns":{"returns":[{"id":"1"},{"id":"2"},{"id":"3"},{"id":"4"},{"id":"5"},{"id":"6"},
                                             {"id":"7"},{"id":"8"},{"id":"9"},{"id":"10"},{"id":"11"},{"id":"12"}]},
                "remove_return":["A","B"]})");
    EXPECT_EQ (errorOf (run ("return.add", "{}")), juce::String::fromUTF8 ("return limit reached \xe2\x80\x94 12 max"));
    EXPECT_TRUE (host.saw ("12 returns max")) << host.statusText();
    EXPECT_TRUE (host.started.empty());

    // Deleting one lane straight from the edit leaves 11, and the next return.add passes: the
    // limit is counted from the edit as it stands.
    edit().deleteTrack (track ("return:12"));
    EXPECT_EQ (errorOf (run ("return.add", R"({"kind":"reverb"})")), "<ok>");
    ASSERT_EQ (host.started.size(), 1u);
    EXPECT_EQ (host.started[0].request.returnKind, "reverb");

    // Without a stems list the selected tracks are grouped, the master and buses left out.
    host.selection = { "Snare", "master", "Kick", "Snare" };
    host.started.clear();
    EXPECT_EQ (errorOf (run ("group.create", "{}")), "<ok>");
    ASSERT_EQ (host.started.size(), 1u);
    // The stems keep the order of the selection, and Snare, selected twice, is listed once.
    EXPECT_EQ (host.started[0].request.stems.joinIntoString (","), "Snare,Kick");
}

// The reply and the outcome are separate here: the command is accepted at once, and the failure
// follows on the status line when the errand tries to start the brain.
TEST_F (CoreRoutingCommands, WithNoBrainToStartARoutingErrandIsTakenAndRefusedOnTheStatusLineAsTheWindowDoes)
{
    // A host that leaves the routing errands to the session, with no brain to start.
    const qtest::ScopedEnv missing ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain-here").getFullPathName());
    // Drops the shared brain after the variable has been pointed at a missing path and before the
    // session opens, so that a brain already running cannot answer for it.
    SharedBrain::instance().discard();
    qtest::KeepingHost plain;
    // Declared after its host, so it is destroyed first and the host outlives the session that was
    // opened on it.
    auto bare = dawcore::Session::open (*engine, home().getChildFile ("Bare"), plain);
    ASSERT_NE (bare, nullptr);

    const struct { const char* key; const char* status; } cases[] {
        { "return.add", "the return was not made: the engineer could not be started" },
        { "group.create", "the bus was not made: the engineer could not be started" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // Waits for the session to be idle before each command, since an errand still holding the
        // thread would get the command a busy answer instead of a start.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! bare->errands().isRunning(); }, 30000));
        // Both commands get the same arguments; the stems are meant for group.create.
        const auto reply = bare->run (c.key, juce::JSON::parse (R"({"stems":["Kick"]})"));
        EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
        // Waits for the errand's end and for its message together, as the status line may be
        // written a little before or after the errand is done.
        EXPECT_TRUE (qtest::pumpUntil ([&] { return ! bare->errands().isRunning() && plain.saw (c.status); }, 30000))
            << plain.statusText();
    }

    // The failed errands must leave no half-made return or bus lane behind.
    EXPECT_TRUE (te::getAudioTracks (*bare->edit()).isEmpty());
}
