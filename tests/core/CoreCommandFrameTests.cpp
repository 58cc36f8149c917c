// The call every command case gets, on a session with no window: its argument readers, its
// reply builders and the refusal texts of single commands; and what the doors to the commands
// (menus, shortcuts, the palette) ask around one: whether it may run now, the arguments a door
// gives it, and the hint an undo owes the engineer's later moves.
#include "daw/app/CrashReporter.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/core/LibraryArgs.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/CommandDoors.h"
#include "daw/core/CommandFrame.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/DeviceRemoval.h"
#include "daw/core/HostedPlugins.h"
#include "daw/devices/ChainBandHistory.h"
#include "daw/devices/ChainInsert.h"
#include "daw/devices/ChainSpectrogram.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/GateTexts.h"
#include "tests/support/ReplyChecks.h"

namespace core_command_frame_detail
{
    namespace te = tracktion::engine;

    class CoreCommandFrame : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();
            setTrackCount (2);
        }

        /** The session closed and opened again on a folder of loose audio ("song.wav"), a
            scratch folder nothing is written into yet; answers the folder. */
        juce::File openScratchFolder()
        {
            session.reset();
            const auto scratch = folderInHome ("Scratch");
            EXPECT_TRUE (qtest::audio::write (scratch.getChildFile ("song.wav"), qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));
            session = dawcore::Session::open (*engine, scratch, host);
            return scratch;
        }

        static juce::String errorOf (const juce::var& reply)   { return qtest::replies::errorOf (reply); }
        static int idOf (const char* key)                       { return qtest::replies::commandId (key); }
    };

    /** The doors' questions about a command, on the same session. */
    class CoreCommandDoors : public CoreCommandFrame {};

    namespace doors = dawcore::commanddoors;
}

using namespace core_command_frame_detail;

TEST_F (CoreCommandFrame, ReplyAndArgumentHelpers)
{
    const auto args = juce::JSON::parse (R"({"a":null,"b":true,"n":3,"d":2.0,"f":2.5,"t":"7","big":40,"s":"x"})");
    dawcmd::Call call (*session, host, idOf ("track.rename"), args, dawcmd::specForId (idOf ("track.rename")), false);

    EXPECT_FALSE (call.hasArg ("a")) << "null counts as absent";
    EXPECT_EQ (call.strArg ("a"), "");
    EXPECT_FALSE (call.hasArg ("missing"));
    EXPECT_TRUE (call.hasArg ("b"));
    EXPECT_EQ (call.strArg ("b"), "1");
    EXPECT_EQ (call.strArg ("n"), "3");
    EXPECT_EQ (call.strArg ("s"), "x");

    struct IntCase { const char* name; int out; juce::String error; };
    const IntCase ints[] = {
        { "n", 3, "" }, { "d", 2, "" }, { "missing", -1, "" },
        { "f", 0, "f must be a whole number" }, { "t", 0, "t must be a whole number" }, { "b", 0, "b must be a whole number" },
        { "big", 0, "big must be 0..32" },
    };
    for (auto& c : ints)
    {
        int out = 0;
        EXPECT_EQ (call.intArg (c.name, -1, 0, 32, out), c.error) << c.name;
        EXPECT_EQ (out, c.out) << c.name;
    }

    EXPECT_EQ (juce::JSON::toString (call.needs ("name: the track's new name"), true),
               "{\"ok\": false, \"error\": \"track.rename needs name: the track's new name\"}");
    EXPECT_EQ (juce::JSON::toString (dawcmd::Call::ok(), true), "{\"ok\": true}");

    const juce::var noArgs;
    dawcmd::Call outside (*session, host, 10751, noArgs, nullptr, false);
    EXPECT_EQ (outside.needs ("x")["error"].toString(), " needs x") << "an id without a row has no key";
    EXPECT_FALSE (outside.hasArg ("a")) << "arguments that are no object";
    EXPECT_EQ (outside.strArg ("a"), "");

    for (auto [in, out] : { std::pair { "return:3", "3" }, { "3", "3" }, { "bus:3", "bus:3" }, { "return:a:b", "a:b" } })
        EXPECT_EQ (dawcmd::Call::returnIdOf (in), out) << in;

    // A named step counts one user edit and opens a transaction, except inside a turn.
    const int before = dawsession::userEditCount().load();
    call.beginStep ("rename track");
    EXPECT_EQ (dawsession::userEditCount().load(), before + 1);
}

//==============================================================================
// The replies and refusals of single commands.
TEST_F (CoreCommandFrame, AWholeNumberArgumentIsReadInItsRange)
{
    // plugin.params reads limit as 1..250, default 100.
    struct Case { const char* args; int out; const char* error; };
    const Case cases[] = {
        { R"({"limit": 250})", 250, "" },
        { R"({"limit": 1})", 1, "" },
        { R"({"limit": 251})", -1, "limit must be 1..250" },
        { R"({"limit": 0})", -1, "limit must be 1..250" },
        { R"({"limit": 2.5})", -1, "limit must be a whole number" },
        { R"({"limit": "12"})", -1, "limit must be a whole number" },
        { R"({"limit": 40.0})", 40, "" },
        { R"({})", 100, "" },
        { R"({"limit": null})", 100, "" },
    };

    for (const auto& c : cases)
    {
        const auto args = juce::JSON::parse (c.args);
        dawcmd::Call call (*session, host, idOf ("plugin.params"), args, dawcmd::specForId (idOf ("plugin.params")), false);
        int out = -1;
        EXPECT_EQ (call.wholeNumberArg ("limit", 100, 1, 250, out), c.error) << c.args;
        EXPECT_EQ (out, c.out) << c.args;
    }
}

TEST_F (CoreCommandFrame, RefusalTextsOfSingleCommands)
{
    const auto callFor = [this] (const char* key, const juce::var& args)
    {
        return std::make_unique<dawcmd::Call> (*session, host, idOf (key), args, dawcmd::specForId (idOf (key)), false);
    };

    EXPECT_EQ (errorOf (libraryargs::noSuchEdit (*callFor ("edit.open", juce::JSON::parse ("{}")))),
               "give id: the edit's id, from edits.list[] in the snapshot");
    EXPECT_EQ (errorOf (libraryargs::noSuchEdit (*callFor ("edit.rename", juce::JSON::parse (R"({"id": "e7"})")))),
               "there is no edit with the id 'e7' - edits.list[] in the snapshot has them");
    EXPECT_EQ (errorOf (callFor ("return.remove", juce::JSON::parse ("{}"))->noReturnRefusal ("Verb")),
               "return.remove: no return 'Verb' (send_returns lists the return ids)");

    // A full track: its name and the number of devices it holds.
    auto& track = *te::getAudioTracks (edit())[0];
    const int held = track.pluginList.size();
    EXPECT_EQ (dawcore::hostedplugins::deviceRoomRefusal (track),
               "Audio 1 already holds the " + juce::String (held)
                   + " devices a track can carry - remove one, or put this inside an existing rack");

    // A control-surface value is cut to its first 60 characters.
    const auto longName = juce::String::repeatedString ("m", 100);
    EXPECT_EQ (dawcmd::Call::notConnectedRefusal ("control_surface.set", "midi_in", longName, true, {}),
               "control_surface.set: midi_in \"" + juce::String::repeatedString ("m", 60)
                   + "\" is not a connected MIDI input - none is connected");
    EXPECT_EQ (dawcmd::Call::notConnectedRefusal ("control_surface.set", "midi_out", "X", false, { "A", "B" }),
               "control_surface.set: midi_out \"X\" is not a connected MIDI output - they are A, B");

    EXPECT_EQ (dawcmd::Call::goneSlotsText (juce::JSON::parse (R"([{"track": "Drums", "scene": 2}, {"track": "Bass"}])")),
               "Drums scene 2, Bass scene -1");
}

TEST_F (CoreCommandFrame, AutomationFindsTheChainLaneItTouches)
{
    // "Audio 1" is a track as a blank track is made, with its device chain.
    edit().deleteTrack (te::getAudioTracks (edit())[0]);
    ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Audio 1", nullptr), nullptr);
    const juce::String chained = dawcore::chainFor (*session, "Audio 1") != nullptr ? "Audio 1" : juce::String();
    ASSERT_EQ (chained, "Audio 1");

    struct Case { juce::String args; juce::String lane; };
    std::vector<Case> cases {
        { R"({"track": "Audio 1", "target": "send:verb"})", "" },
        { R"({"track": "Audio 1", "target": "macro:1"})", "" },
        { R"({"track": "Audio 1", "target": "plugin#0.cutoff"})", "" },
        { R"({"track": "Audio 1", "param": "instrument.cutoff"})", "" },
        { R"({"track": "Audio 1", "param": "pan"})", "" },
        { R"({"track": "Audio 1", "param": "post_volume"})", "" },
        { R"({"track": "Audio 1", "target": "comp.threshold_db", "param": "volume"})", "comp.threshold_db" },
        { R"({"track": "No Chain", "param": "volume"})", "" },
        { R"({"track": "No Chain"})", "" },
    };

    // The fader is the chain's gain device only on a track that has a chain.
    if (chained.isNotEmpty())
    {
        cases.push_back ({ R"({"track": "Audio 1", "param": "volume"})", "gain.gain_db" });
        cases.push_back ({ R"({"track": "Audio 1"})", "gain.gain_db" });
    }

    for (const auto& c : cases)
    {
        const auto args = juce::JSON::parse (c.args);
        dawcmd::Call call (*session, host, idOf ("automation.write"), args, dawcmd::specForId (idOf ("automation.write")), false);
        EXPECT_EQ (call.automationChainLane(), c.lane) << c.args;
    }
}

TEST_F (CoreCommandFrame, SpectrogramFramesAndChainDevicesAreReadAsTheCommandsNeed)
{
    te::ChainBandRow frame;
    frame.bands.fill (-100.0f);
    EXPECT_FALSE (chainspectrogram::rowHasSignal (frame));
    frame.bands[7] = -99.5f;
    EXPECT_FALSE (chainspectrogram::rowHasSignal (frame)) << "the floor itself is silence";
    frame.bands[7] = -99.4f;
    EXPECT_TRUE (chainspectrogram::rowHasSignal (frame));

    auto* chain = dawcore::devices::chainNode (session->tracks(), "master");
    ASSERT_NE (chain, nullptr);
    chain->setChain (juce::JSON::parse (R"({"entries": [{"type": "eq"}, {"type": "comp"}, {"type": "gain"}, {"type": "comp"},
                                                         {"type": "comp"}, {"type": ""}]})"));
    chain->flushPluginStateToValueTree();
    EXPECT_EQ (dawcore::devices::deviceRefs (*chain).joinIntoString (","), "eq,comp,gain,comp#1,comp#2");
}

TEST_F (CoreCommandFrame, CallbacksFindHostedNamesCountDevicesAndKeepTrackOrder)
{
    auto& edit = this->edit();
    auto& track = *te::getAudioTracks (edit)[0];
    ASSERT_NE (hosted_test::hostGone (edit, track, "Warm Tape"), nullptr);

    // The quarantine's name match ignores letter case and looks only at hosted plug-ins.
    struct Case { const char* name; bool found; };
    for (const auto& c : { Case { "warm TAPE", true }, Case { "Warm Tape", true }, Case { "Cold Tape", false } })
        EXPECT_EQ (dawcore::hostedplugins::isNamedPlugin (*engine, &edit, c.name), c.found) << c.name;

    // Gathered plug-ins keep the order they had on the track: the fourth and the second
    // picked in that order put the second first.
    for (auto* more : { "Cold Tape", "Spring", "Plate" })
        ASSERT_NE (hosted_test::hostGone (edit, track, more), nullptr);

    const auto plugins = track.pluginList.getPlugins();
    ASSERT_GE (plugins.size(), 4);
    std::vector<te::Plugin*> picked { plugins[3], plugins[1] };
    std::sort (picked.begin(), picked.end(), dawcore::hostedplugins::trackOrder (track));
    EXPECT_EQ (picked, (std::vector<te::Plugin*> { plugins[1], plugins[3] }));

    const auto countOf = [] (juce::var chain, const char* type) { return chaininsert::countOfType (chaininsert::entriesOf (chain), type); };
    const auto chain = juce::JSON::parse (R"({"entries": [{"type": "comp"}, {"type": "eq"}, {"type": "comp"}]})");
    EXPECT_EQ (countOf (chain, "comp"), 2);
    EXPECT_EQ (countOf (chain, "gate"), 0);
    EXPECT_EQ (countOf (juce::var(), "comp"), 0);

    auto& tracks = session->tracks();
    EXPECT_EQ (tracks.trackById ("Audio 1"), &track);
    EXPECT_EQ (tracks.trackById ("Nowhere"), nullptr);
}

//==============================================================================
TEST_F (CoreCommandFrame, GenericChecksAnswerBeforeAnyCase)
{
    EXPECT_EQ (errorOf (run ("transport.seek", R"({"position_s":172801})")),
               "position_s 172801 is outside the timeline (a project is at most 172800 s long)");
    EXPECT_EQ (errorOf (run ("track.rename", R"({"track":["Audio 1"]})")),
               "track must be a single value, not a list or an object");
    EXPECT_TRUE (host.lines.isEmpty()) << "the generic checks show no status line: " << host.statusText();

    // The clip-index gate: a clip command that names a track must name the clip too.
    EXPECT_EQ (errorOf (run ("clip.move", R"({"track":"Audio 1"})")),
               "clip.move needs clip: the clip's index on that track (tracks[].clips[] in the snapshot)");
    EXPECT_EQ (errorOf (run ("clip.move", R"({"track":"Audio 1","scene":0})")),
               "clip.move acts on an arrangement clip and takes no scene - name it: { track, clip } (tracks[].clips[] in the snapshot)");
    // What passes every gate (the case decides from there).
    for (auto [key, args] : { std::pair { "clip.gain", R"({"track":"Audio 1","scene":0})" },
                              { "clip.move", R"({"track":"Audio 1","clip":0})" },
                              { "clip.move", R"({"clip":0})" },
                              { "track.set_input", R"({"track":"Audio 1"})" } })
    {
        const auto id = idOf (key);
        EXPECT_EQ (dawcore::commandframe::gateRefusal (*session, id, juce::JSON::parse (args), dawcmd::specForId (id), {}), "")
            << key << " " << args;
    }
}

TEST_F (CoreCommandFrame, ACommandRunByKeyLeavesItsBreadcrumbForTheCrashReport)
{
    // Whatever the command answers (run, refused by a gate, a view command no host shows),
    // the crash report names it as the window's frame does; a key no row holds leaves it.
    struct Case { const char* key; const char* args; const char* breadcrumb; };
    const Case cases[] = {
        { "marker.add",       R"({"position_s":1})",  "command: marker.add" },
        { "clip.move",        R"({"track":"Audio 1"})", "command: clip.move" },
        { "grid.toggle_snap", "{}",                   "command: grid.toggle_snap" },
        { "nope.x",           "{}",                   "command: grid.toggle_snap" },
    };

    crashreport::copyBounded (crashreport::g_breadcrumb, "(marker)");

    for (const auto& c : cases)
    {
        run (c.key, c.args);
        EXPECT_STREQ (crashreport::g_breadcrumb, c.breadcrumb) << c.key;
    }
}

TEST_F (CoreCommandFrame, OnlyChangingCommandsTurnAScratchFolderIntoAProject)
{
    // A folder of loose audio opens as a scratch folder: nothing is written into it yet.
    const auto scratch = openScratchFolder();
    ASSERT_NE (session, nullptr);
    ASSERT_TRUE (session->isScratch());
    const auto lock = scratch.getChildFile (".quorvel.lock");

    for (auto* key : { "grid.toggle_snap", "track.select", "transport.seek", "edit.undo", "nope.x" })
    {
        run (key, R"({"track":"nobody","position_s":-1e12})");
        EXPECT_TRUE (session->isScratch()) << key;
    }

    EXPECT_FALSE (lock.exists()) << "looks-only commands write no lock";

    // A changing command becomes a project before its gates, even when one refuses it.
    EXPECT_EQ (errorOf (run ("clip.move", R"({"track":"song"})")),
               "clip.move needs clip: the clip's index on that track (tracks[].clips[] in the snapshot)");
    EXPECT_FALSE (session->isScratch());
    EXPECT_EQ (session->opening().becameProjectReason, "the command clip.move");
    EXPECT_TRUE (lock.existsAsFile());
}

TEST_F (CoreCommandFrame, TheReadingCommandsLeaveAScratchFolderAsItWas)
{
    // The library's and the browser's reads, and a channel's spectrum, change nothing: a scratch folder stays one, no
    // lock is written and the edit does not count as changed (which would make it a project
    // at the next autosave).
    const auto scratch = openScratchFolder();
    ASSERT_NE (session, nullptr);
    ASSERT_TRUE (session->isScratch());
    ASSERT_NE (session->edit(), nullptr);
    ASSERT_FALSE (session->edit()->hasChangedSinceSaved());

    struct Case { const char* key; juce::String args; };
    const Case cases[] = {
        { "library.search",         R"({"query":"song"})" },
        { "groove.list",            "{}" },
        { "project.peek",           "{\"path\":" + juce::JSON::toString (juce::var (scratch.getFullPathName())) + "}" },
        { "pack.list",              "{}" },
        { "pack.read",              R"({"name":"nothing"})" },
        { "instrument.preset_list", R"({"track":"song"})" },
        { "plugin.params",          R"({"track":"song","plugin":0})" },
        { "track.spectrogram",      R"({"track":"master"})" },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (dawcmd::looksOnly (c.key)) << c.key;
        const auto reply = session->run (c.key, juce::JSON::parse (c.args));
        EXPECT_TRUE (reply.isObject()) << c.key;
        EXPECT_TRUE (session->isScratch()) << c.key;
        EXPECT_FALSE (session->edit()->hasChangedSinceSaved()) << c.key;
    }

    EXPECT_FALSE (scratch.getChildFile (".quorvel.lock").exists()) << "reading commands write no lock";
    EXPECT_EQ (session->opening().becameProjectReason, "");

    // The search answers that the folder has no library yet, rather than making it one.
    EXPECT_EQ (errorOf (session->run ("library.search", juce::JSON::parse (R"({"query":"song"})"))), "no library");
}

TEST_F (CoreCommandFrame, TheGatesRefuseTakesRendersFrozenTimeEditsAndPlaybackDuringAnExport)
{
    auto* audio1 = te::getAudioTracks (edit())[0];
    namespace texts = qtest::gatetexts;
    const auto& playheadText = texts::playhead;
    const auto& loopText = texts::loop;
    const auto& renderText = texts::render;
    const auto timeText = texts::timeEdit + " - the freeze key on its header";
    const auto& exportText = texts::exportPlays;

    struct State { bool take = false, rendering = false, frozen = false, exporting = false; };
    struct Case { State state; const char* key; const char* args; juce::String error; bool said; };

    const std::vector<Case> cases {
        { { .take = true },                   "transport.seek", R"({"position_s":1})", playheadText, true },
        { { .take = true },                   "transport.seek", R"({"position_s":"x"})", "position_s must be a number, got \"x\"", false },
        { { .take = true },                   "arrange.loop_selection", "{}", loopText, true },
        { { .take = true, .rendering = true }, "transport.seek", "{}", playheadText, true },
        { { .rendering = true },              "clip.move", R"({"track":"Audio 1"})", renderText, false },
        { { .rendering = true },              "view.command_palette", "{}", "", false },
        { { .frozen = true },                 "time.cut", "{}", timeText, true },
        { { .frozen = true },                 "time.copy", "{}", "", false },
        { { .exporting = true },              "transport.play_pause", "{}", exportText, false },
        { { .exporting = true },              "transport.stop", "{}", "", false },
        { {},                                 "transport.play_pause", "{}", "", false },
    };

    for (auto& c : cases)
    {
        host.taking = c.state.take;
        audio1->setFrozen (c.state.frozen, te::FreezeType::individualFreeze);
        std::unique_ptr<te::Edit::ScopedRenderStatus> exporting;

        if (c.state.exporting)
            exporting = std::make_unique<te::Edit::ScopedRenderStatus> (edit(), false);

        dawcore::commandframe::Gates gates;
        gates.renderLabel = c.state.rendering ? "a track freeze" : nullptr;
        juce::StringArray said;
        gates.say = [&said] (const juce::String& text) { said.add (text); };
        const auto id = idOf (c.key);
        EXPECT_EQ (dawcore::commandframe::gateRefusal (*session, id, juce::JSON::parse (c.args), dawcmd::specForId (id), gates), c.error)
            << c.key << " " << c.args;
        EXPECT_EQ (said.joinIntoString ("|"), c.said ? c.error : juce::String()) << c.key << " " << c.args;

        // The session's own run answers the same refusal, said on its host's status line (a
        // take it leaves to the cases).
        if (c.error.isNotEmpty() && ! c.state.rendering && ! c.state.take)
        {
            host.lines.clear();
            EXPECT_EQ (errorOf (run (c.key, c.args)), c.error) << c.key << " " << c.args;
            EXPECT_EQ (host.lines.joinIntoString ("|"), c.said ? c.error : juce::String()) << c.key << " " << c.args;
        }
    }

    host.taking = false;
    audio1->setFrozen (false, te::FreezeType::individualFreeze);
}

TEST_F (CoreCommandDoors, ACommandIsEnabledByTheErrandTheSnapshotAndTheArrangement)
{
    struct State { bool errand, snapshot, arrangement; };
    struct Case { const char* key; State state; bool enabled; };
    const Case cases[] = {
        // The agent's cancel: only while an errand runs, not for a snapshot being built.
        { "agent.cancel", { true, false, true }, true },
        { "agent.cancel", { true, true, true }, false },
        { "agent.cancel", { false, false, true }, false },
        // Its runs: only while nothing runs and no snapshot is being built.
        { "agent.run", { false, false, true }, true },
        { "agent.run", { true, false, true }, false },
        { "agent.run", { false, true, true }, false },
        // What needs the brain's thread, and adding or deleting tracks: while no errand runs.
        { "agent.undo", { true, false, true }, false },
        { "agent.undo", { true, true, true }, true },
        { "session.export", { true, false, true }, false },
        { "track.add", { true, false, true }, false },
        { "track.delete", { false, false, false }, true },
        // The arrangement's clip, take and comp commands need the arrangement view.
        { "clip.split", { false, false, false }, false },
        { "take.select", { false, false, false }, false },
        { "clip.split", { true, false, true }, true },
        { "clip.copy", { false, false, false }, true },
        { "marker.add", { true, false, false }, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (doors::isEnabled (idOf (c.key), { c.state.errand, c.state.snapshot, c.state.arrangement }), c.enabled)
            << c.key << " errand " << c.state.errand << " snapshot " << c.state.snapshot << " arrangement " << c.state.arrangement;
}

TEST_F (CoreCommandDoors, AMidiTrackFromADoorHasNoInstrument)
{
    EXPECT_EQ (juce::JSON::toString (doors::argsOf (idOf ("track.add_midi")), true), "{\"instrument\": \"none\"}");
    EXPECT_TRUE (doors::argsOf (idOf ("track.add")).isVoid());
    EXPECT_TRUE (doors::argsOf (0).isVoid());
}

TEST_F (CoreCommandDoors, AnUndoThatLeavesALaterRunInPlaceSaysSo)
{
    // No history: nothing is undone, so no hint follows, whatever the runs.
    edit().getUndoManager().clearUndoHistory();
    std::vector<dawcore::RunMark> runs { { "brighter mix", 100 } };
    auto watch = doors::watchUndo (&edit(), runs);
    EXPECT_EQ (watch.before, 0);
    EXPECT_FALSE (watch.leavesRun);
    run ("edit.undo");
    EXPECT_EQ (doors::undoHintAfter (watch, &edit()), "");

    ok ("marker.add", R"({"position_s": 1})");
    ok ("marker.add", R"({"position_s": 2})");
    const int steps = edit().getUndoManager().getUndoDescriptions().size();
    ASSERT_GE (steps, 2);
    const auto undone = edit().getUndoManager().getUndoDescription();

    // A run marked before the last step: the undo takes back the user's own step, no hint.
    runs = { { "brighter mix", steps - 1 } };
    watch = doors::watchUndo (&edit(), runs);
    EXPECT_FALSE (watch.leavesRun);

    // A run marked at the last step or later: once the undo took a step back, the hint names it.
    runs = { { "brighter mix", steps - 1 }, { "wider mix", steps } };
    watch = doors::watchUndo (&edit(), runs);
    EXPECT_TRUE (watch.leavesRun);
    EXPECT_EQ (watch.undone, undone);
    EXPECT_EQ (doors::undoHintAfter (watch, &edit()), "") << "nothing was undone yet";
    ok ("edit.undo");
    EXPECT_EQ (doors::undoHintAfter (watch, &edit()), dawcmd::agentMixUndoHint (undone));
    EXPECT_TRUE (doors::undoHintAfter (watch, &edit()).startsWith ("Undid " + undone)) << undone;

    // With no edit the watch's own count decides.
    EXPECT_EQ (doors::undoHintAfter (watch, nullptr), dawcmd::agentMixUndoHint (undone));
    EXPECT_EQ (doors::undoHintAfter ({}, nullptr), "");
}

namespace core_command_frame_detail
{
    /** A host that answers the frame's question of its own: the frozen track its selection
        reaches. */
    struct FrameHost : qtest::KeepingHost
    {
        juce::String frozenText;
        juce::StringArray frozenAsked;

        juce::String frozenSelectionRefusal (const juce::String& key) override
        {
            frozenAsked.add (key);
            return frozenText;
        }
    };

    class CoreCommandFrameHost : public qtest::SessionTestWith<FrameHost>
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTestWith<FrameHost>::SetUp();
            setTrackCount (1);
        }

        static juce::String errorOf (const juce::var& reply)   { return qtest::replies::errorOf (reply); }
    };
}

TEST_F (CoreCommandFrameHost, TheHostsSelectionAnswersTheFrozenGateOfACommandThatNamesNoTrack)
{
    // The session window's selection reaches a frozen track: the frame refuses with the
    // host's text and says it at once; a command that names its track is not asked about.
    host.frozenText = "Bass is frozen - unfreeze it to change its clips";
    const auto reply = run ("clip.reverse");
    EXPECT_EQ (errorOf (reply), host.frozenText);
    EXPECT_EQ (host.frozenAsked, juce::StringArray ({ "clip.reverse" }));
    EXPECT_TRUE (host.saw (host.frozenText));

    host.frozenAsked.clear();
    run ("clip.reverse", R"({"track":"Track 1","index":0})");
    EXPECT_TRUE (host.frozenAsked.isEmpty());

    // With nothing frozen in reach the command goes on to its own case.
    host.frozenText = {};
    EXPECT_NE (run ("clip.reverse")["error"].toString(), "Bass is frozen - unfreeze it to change its clips");
    EXPECT_EQ (host.frozenAsked, juce::StringArray ({ "clip.reverse" }));
}
