// A headless session's housekeeping errands against the stand-in brain: what every errand
// tells the brain first (renames, co-edits, the snapshot) and what follows (an owed greeting
// first, a routing job as the errand of its kind, an unknown name as the assistant's run),
// stale chains read back after a flush, the asides' answers drained after an errand, the API
// key set and forgotten, and a remote tool's call, each run by the session itself on its
// errand thread.

#include "tests/support/CoreBrainFixture.h"

#include "daw/agent/StemRegistryWaits.h"
#include "daw/core/RemoteGuards.h"
#include "daw/core/brain/ChatSend.h"
#include "daw/core/brain/HousekeepingErrands.h"
#include "daw/core/project/SessionClock.h"

namespace core_brain_housekeeping_tests
{
    using HousekeepingTest = qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>;

    inline juce::String toolText (const juce::var& result)  { return result["content"][0]["text"].toString(); }
    inline bool toolIsError (const juce::var& result)       { return (bool) result["isError"]; }

    /** The methods the stand-in received, in order, up to the first of `last`. */
    inline juce::String methodsUpTo (const juce::File& record, const juce::String& last)
    {
        juce::StringArray methods;

        for (const auto& line : qtest::standInReceived (record))
            if (line.hasProperty ("method"))
                methods.add (line["method"].toString());

        if (const auto at = methods.indexOf (last); at >= 0)
            methods.removeRange (at + 1, methods.size());

        return methods.joinIntoString (",");
    }
}

using namespace core_brain_housekeeping_tests;

/** A headless session with no brain: what the preferences say of its key. */
class CoreBrainKeyWords : public qtest::SessionTest {};

class CoreBrainHousekeeping : public HousekeepingTest
{
protected:
    /** Runs the errand on the session's own thread to its end. */
    void runErrand (const juce::String& name)
    {
        ASSERT_TRUE (session->startErrand (name)) << name;
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 20000)) << name;
    }

    /** A fresh session on its own folder (a brain started afresh follows the script now). */
    void openAnother (const juce::String& name)
    {
        session->brain().client().stop();
        session.reset();
        SharedBrain::instance().discard();
        recordFile.deleteFile();
        {
            const juce::ScopedLock sl (host.lock);
            host.lines.clear();
            host.endedErrands.clear();
        }
        host.keyShows = 0;
        session = dawcore::Session::open (*engine, home().getChildFile (name), host);
        ASSERT_NE (session, nullptr);
    }
};

TEST_F (CoreBrainHousekeeping, EveryErrandTellsTheBrainTheRenamesCoeditsAndSnapshotFirst)
{
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.renameLock);
        queues.pendingRenames.add ("Kick\nKick 2");
        queues.pendingRenames.add ("no new name");
    }
    const juce::String coedit ("/api/set_stem?stem=Kick%202&muted=true");
    link().enqueue (coedit);
    link().storeSnapshot (juce::JSON::parse (R"({"seq": 1})"));

    runErrand ("flush_coedits");

    // Connection 1 is the supervising client's; connection 2 is the session's. The snapshot
    // goes as a notification that nothing answers: the stand-in records it when it reads it.
    EXPECT_TRUE (qtest::sleepUntil ([this] { return methodsUpTo (recordFile, "edit_state").endsWith (",edit_state"); }, 10000));
    EXPECT_EQ (methodsUpTo (recordFile, "edit_state"), "auth,auth,hello,recover_inflight,rename_stem,coedit,edit_state");
    const auto renames = requestsOf ("rename_stem");
    ASSERT_EQ (renames.size(), 1) << "a line without a new name is dropped";
    EXPECT_EQ (renames[0]["params"]["old"].toString(), "Kick");
    EXPECT_EQ (renames[0]["params"]["new"].toString(), "Kick 2");
    EXPECT_EQ (requestsOf ("coedit")[0]["params"]["urls"][0].toString(), coedit);
    EXPECT_TRUE (session->errandQueues().pendingRenames.isEmpty());
    // The host reads its chains again only when a late answer left them stale, and settles
    // after the session's own errand.
    EXPECT_EQ (host.rereads.joinIntoString (","), "when stale");
    EXPECT_EQ (host.endedErrands.joinIntoString (","), "flush_coedits");
}

TEST_F (CoreBrainHousekeeping, AnErrandsOwnRequestFollowsTheCatchUpAnOwedGreetingAndARoutingJobOfItsKind)
{
    // A project (it has an edit file) with a rename still owed to the brain, taken as it opens.
    ASSERT_TRUE (session->save());
    ASSERT_TRUE (home().getChildFile ("Song/pending-renames.json").replaceWithText (R"([["Kick", "Kick 2"]])"));
    openAnother ("Song");
    ASSERT_FALSE (session->isScratch());
    // Only the test starts errands: the session's clock would push snapshots of its own.
    session->clock()->stop();

    const juce::String coedit ("/api/set_stem?stem=Kick%202&muted=true");
    link().enqueue (coedit);
    link().storeSnapshot (juce::JSON::parse (R"({"seq": 1})"));
    session->turnInputs().transposeTonic = "D";
    runErrand ("transpose");

    // Connection 1 is the supervising client's; connection 2 is the session's.
    EXPECT_TRUE (qtest::sleepUntil ([this] { return methodsUpTo (recordFile, "transpose").endsWith (",transpose"); }, 10000));
    EXPECT_EQ (methodsUpTo (recordFile, "transpose"), "auth,auth,hello,recover_inflight,rename_stem,coedit,edit_state,transpose");
    EXPECT_EQ (requestsOf ("rename_stem")[0]["params"]["old"].toString(), "Kick");
    EXPECT_EQ (requestsOf ("rename_stem")[0]["params"]["new"].toString(), "Kick 2");
    EXPECT_EQ (requestsOf ("coedit")[0]["params"]["urls"][0].toString(), coedit);
    EXPECT_EQ (requestsOf ("transpose")[0]["params"]["tonic"].toString(), "D");
    EXPECT_TRUE (session->errandQueues().pendingRenames.isEmpty());

    // An owed greeting comes first; a routing job continues as the errand of its kind. The
    // routed stem is a track of the edit: a queued route to a gone one never runs.
    ASSERT_TRUE (link().client().request ("recover_inflight", juce::var (new juce::DynamicObject()), 10000).isObject());
    recordFile.deleteFile();
    link().helloOwed = true;
    edit().ensureNumberOfAudioTracks (1);
    tracktion::engine::getAudioTracks (edit())[0]->setName ("Kick 2");
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.routingLock);
        queues.routingJobs.push_back ({ "route_stem", juce::JSON::parse (R"({"stem": "Kick 2", "bus": "drums"})") });
    }
    runErrand ("routing_job");
    EXPECT_TRUE (qtest::sleepUntil ([this] { return methodsUpTo (recordFile, "route_stem").endsWith (",route_stem"); }, 10000));
    EXPECT_EQ (methodsUpTo (recordFile, "route_stem"), "hello,edit_state,route_stem");
    EXPECT_EQ (requestsOf ("route_stem")[0]["params"]["bus"].toString(), "drums");
    EXPECT_EQ (session->errands().current, "route_stem");
    EXPECT_FALSE (link().helloOwed.load());
    EXPECT_TRUE (session->errandQueues().routingJobs.empty());

    // A name no errand has runs as the assistant's turn "run", with the turn's message.
    recordFile.deleteFile();
    session->turnInputs().message = "make it louder";
    runErrand ("hello");
    EXPECT_TRUE (qtest::sleepUntil ([this] { return methodsUpTo (recordFile, "run").endsWith (",run"); }, 10000));
    EXPECT_EQ (methodsUpTo (recordFile, "run"), "edit_state,run");
    EXPECT_EQ (requestsOf ("run")[0]["params"]["brief"].toString(), "make it louder");
}

TEST_F (CoreBrainHousekeeping, AFlushWithStaleChainsReadsTheBrainsStateBackItselfAndTakesIt)
{
    useScript (R"({"methods": {"boot_sync": {"result": {"chains": {"master": []}, "strip": {}, "buses": {}, "bus_outputs": {},
                               "send_returns": {}, "routing_uids": {}, "tempo_map": [], "moves": [], "notes": [], "cost_usd": 0}}}})");
    link().storeSnapshot (juce::JSON::parse (R"({"seq": 3})"));
    // Only the test starts errands and pushes here: the session's clock sends its own
    // snapshots and starts a flush of its own while one is owed.
    session->clock()->stop();

    // Fresh chains: the flush hands the brain the snapshot and reads nothing back.
    runErrand ("flush_coedits");
    EXPECT_TRUE (qtest::sleepUntil ([this] { return methodsUpTo (recordFile, "edit_state").endsWith (",edit_state"); }, 10000));
    EXPECT_EQ (methodsUpTo (recordFile, "edit_state"), "auth,auth,hello,recover_inflight,edit_state");
    EXPECT_TRUE (requestsOf ("boot_sync", 0).isEmpty());

    // Stale chains: with no window to read them, the session reads the brain's state back
    // itself after the snapshot, and takes it as a resync.
    ASSERT_TRUE (link().client().request ("recover_inflight", juce::var (new juce::DynamicObject()), 10000).isObject());
    recordFile.deleteFile();
    session->mixResults().chainsStale = true;
    runErrand ("flush_coedits");
    EXPECT_EQ (methodsUpTo (recordFile, "boot_sync"), "edit_state,boot_sync");
    EXPECT_FALSE (session->mixResults().chainsStale.load());
    EXPECT_TRUE (qtest::pumpUntil ([this] { return session->mixResults().brainChains.hasProperty ("master"); }, 5000))
        << juce::JSON::toString (session->mixResults().brainChains, true);
    EXPECT_EQ (host.rereads.joinIntoString (","), "when stale,when stale") << "the host is told each time";
}

TEST_F (CoreBrainHousekeeping, ARenameTheBrainCouldNotFollowIsSaidAndOneNotHeardWaits)
{
    useScript (R"({"methods": {"rename_stem": {"error": "no stem Kick"}}})");
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.renameLock);
        queues.pendingRenames.add ("Kick\nKick 2");
    }
    runErrand ("flush_coedits");
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("\xe2\x9a\xa0 the mix engine couldn't follow the rename Kick \xe2\x86\x92 Kick 2: no stem Kick")))
        << host.statusText();
    EXPECT_TRUE (session->errandQueues().pendingRenames.isEmpty());

    // With the brain gone, the rename goes back to the front for a later pass.
    link().client().stop();
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.renameLock);
        queues.pendingRenames.add ("Snare\nSnare 2");
        queues.pendingRenames.add ("Hat\nHat 2");
    }
    session->errands().drainPendingRenames (2000);
    EXPECT_EQ (session->errandQueues().pendingRenames.joinIntoString ("|"), "Snare\nSnare 2|Hat\nHat 2");
}

TEST_F (CoreBrainHousekeeping, ApiKeyErrandsShowTheBrainsAnswerAndNeverTheKey)
{
    struct Case { const char* errand; const char* script; const char* note; const char* status; bool set; const char* source; };
    const Case cases[] = {
        { "set_api_key", R"({"ok": false})",
          "the key was not saved", "the key was not saved", false, "none" },
        { "set_api_key", R"({"ok": true, "set": true, "needed": false, "source": "keychain"})",
          "", "API key saved where only you can read it", true, "keychain" },
        { "set_api_key", R"({"ok": false, "set": false, "error": "that key was refused by Anthropic"})",
          "that key was refused by Anthropic", "that key was refused by Anthropic", false, "none" },
        { "clear_api_key", R"({"ok": true})",
          "", "API key removed", false, "none" },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        useScript (juce::String (R"({"methods": {")") + c.errand + R"(": {"result": )" + c.script + "}}}");
        openAnother ("Song " + juce::String (++n));
        auto& state = session->brainLink();
        state.apiKeySet = ! c.set;
        state.apiKeyNote = "before";
        session->errandQueues().pendingApiKey = "sk-ant-secret-1234";
        runErrand (c.errand);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return host.keyShows.load() > 0; }, 5000)) << c.script;

        EXPECT_TRUE (session->errandQueues().pendingApiKey.isEmpty()) << c.errand;
        EXPECT_EQ (state.apiKeyNote, c.note) << c.script;
        EXPECT_TRUE (host.saw (c.status)) << c.script << ": " << host.statusText();
        EXPECT_EQ (state.apiKeySet.load(), c.set) << c.script;
        EXPECT_EQ (state.apiKeySource, c.source) << c.script;
        EXPECT_FALSE (host.statusText().contains ("sk-ant")) << c.script;

        // Only set_api_key carries the key, and only to the brain (whose test recorder notes
        // its digest, never the key).
        const auto sent = requestsOf (c.errand);
        ASSERT_EQ (sent.size(), 1) << c.errand;
        EXPECT_EQ (sent[0]["params"]["key"].toString(), juce::String (c.errand) == "set_api_key" ? qtest::keyDigest ("sk-ant-secret-1234")
                                                                                                 : juce::String());
    }

    // An error reply is shown as the brain worded it; no answer at all says so.
    useScript (R"({"methods": {"set_api_key": {"error": "the keychain is locked", "retryable": false}}})");
    openAnother ("Song locked");
    runErrand ("set_api_key");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return host.keyShows.load() > 0; }, 5000));
    EXPECT_EQ (session->brainLink().apiKeyNote, "the keychain is locked");
}

TEST_F (CoreBrainHousekeeping, ApiKeyErrandWithTheBrainDownDropsTheKeyAndSaysSo)
{
    qtest::ScopedEnv missing ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain-here").getFullPathName());
    openAnother ("Song down");
    session->errandQueues().pendingApiKey = "sk-ant-secret-1234";
    runErrand ("set_api_key");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return host.keyShows.load() > 0; }, 5000));
    EXPECT_TRUE (session->errandQueues().pendingApiKey.isEmpty());
    EXPECT_EQ (session->brainLink().apiKeyNote, "Could not start the engineer.");
    EXPECT_TRUE (host.saw ("Could not start the engineer.")) << host.statusText();
    session.reset();
}

TEST_F (CoreBrainHousekeeping, AKeyTypedInThePreferencesIsCheckedAndWhileAnotherErrandRunsIsDropped)
{
    namespace hk = dawcore::housekeeping;
    const auto u8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    useScript (R"({"methods": {"set_api_key": {"result": {"ok": true, "set": true, "needed": false, "source": "file"}}}})");
    openAnother ("Song typed");

    EXPECT_TRUE (hk::submitKey (*session, "sk-ant-typed-1"));
    EXPECT_EQ (session->brainLink().apiKeyNote, u8 ("checking the key with Anthropic\xe2\x80\xa6"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning() && host.keyShows.load() > 1; }, 20000));
    EXPECT_TRUE (session->errandQueues().pendingApiKey.isEmpty());
    EXPECT_TRUE (session->brainLink().apiKeySet.load());
    const auto sent = requestsOf ("set_api_key");
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (sent[0]["params"]["key"].toString(), qtest::keyDigest ("sk-ant-typed-1"));

    // While another errand runs: the key is dropped, not queued, and so is its removal.
    ASSERT_TRUE (session->startErrand ("console_park"));
    const auto busyKey = u8 ("busy \xe2\x80\x94 save the key again after the run");
    const auto busyClear = u8 ("busy \xe2\x80\x94 try again after the run");
    EXPECT_FALSE (hk::submitKey (*session, "sk-ant-typed-2"));
    EXPECT_TRUE (session->errandQueues().pendingApiKey.isEmpty());
    EXPECT_EQ (session->brainLink().apiKeyNote, busyKey);
    EXPECT_FALSE (hk::clearKey (*session));
    EXPECT_TRUE (host.saw (busyKey) && host.saw (busyClear)) << host.statusText();
    EXPECT_EQ (session->errands().current, "console_park");

    session->errandQueues().parkEvent.signal();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 20000));
    EXPECT_EQ (requestsOf ("set_api_key").size(), 1) << "the dropped key never reached the brain";
    EXPECT_TRUE (requestsOf ("clear_api_key", 0).isEmpty());
}

TEST_F (CoreBrainHousekeeping, DrainChatReachesNoBrainAndTheHostSettlesAfterIt)
{
    runErrand ("drain_chat");
    EXPECT_FALSE (recordFile.exists()) << "no brain was started";
    EXPECT_EQ (host.endedErrands.joinIntoString (","), "drain_chat");
}

TEST_F (CoreBrainHousekeeping, AfterAnErrandAnsweredAsidesEndTheDrainAndUnansweredOnesWaitAtMostItsLimit)
{
    runErrand ("flush_coedits");
    ASSERT_TRUE (link().client().isConnected());
    // The clock's own snapshot pushes would land among the lines recorded below. A push sent
    // just before it stopped may not be recorded yet: the stand-in reads and records its
    // lines in order, so once it has answered a request, it has them all.
    session->clock()->stop();
    ASSERT_TRUE (link().client().request ("recover_inflight", juce::var (new juce::DynamicObject()), 10000).isObject());

    const auto waitFor = [this] (const juce::String& chatId)
    {
        auto& waits = session->chatWaits();
        const juce::ScopedLock sl (waits.lock);
        waits.pending[chatId] = juce::Time::getMillisecondCounter();
    };

    // The stand-in answers "chat_async" with "chat_async_done" for the same chat id.
    waitFor ("c1");
    recordFile.deleteFile();
    ASSERT_TRUE (link().client().notify ("chat_async", juce::JSON::parse (R"({"chat_id": "c1", "message": "hi", "session_id": "s"})"),
                                         BrainClient::Push::reliable));

    // With a long limit, the answer is what ends the drain, far short of that limit even on
    // a busy machine.
    {
        const juce::ScopedValueSetter<int> longDrain (dawcore::chatsend::drainMs, 20000);
        const auto started = juce::Time::getMillisecondCounter();
        runErrand ("drain_chat");
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);
    }
    EXPECT_FALSE (dawcore::remoteguards::engineerAtWork (*session));

    // drain_chat itself sends nothing: no request and no snapshot.
    EXPECT_EQ (methodsUpTo (recordFile, "none"), "chat_async");

    // An answer that never comes holds the worker for at most the drain's limit.
    waitFor ("c2");
    EXPECT_TRUE (dawcore::remoteguards::engineerAtWork (*session));
    const auto started = juce::Time::getMillisecondCounter();
    runErrand ("drain_chat");
    const auto held = juce::Time::getMillisecondCounter() - started;
    EXPECT_GE (held, (juce::uint32) dawcore::chatsend::drainMs - 100);
    EXPECT_LT (held, 10000u);
}

//==============================================================================
class CoreBrainRemoteTool : public CoreBrainHousekeeping
{
protected:
    /** Hands the session a remote call and runs "mcp_tool" on it; answers its result. */
    juce::var call (const juce::String& name, const juce::var& args = {})
    {
        auto remote = std::make_shared<dawcore::RemoteCall>();
        remote->name = name;
        remote->args = args;
        {
            auto& queues = session->errandQueues();
            const juce::ScopedLock sl (queues.remoteCallLock);
            queues.pendingRemoteCall = remote;
        }
        EXPECT_TRUE (session->startErrand ("mcp_tool"));
        EXPECT_TRUE (qtest::pumpUntil ([&] { return remote->done.wait (0); }, 20000)) << name;
        EXPECT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 20000));
        EXPECT_EQ (session->errandQueues().pendingRemoteCall, nullptr);
        return remote->result;
    }
};

TEST_F (CoreBrainRemoteTool, AHeadlessSessionListsTheBrainsToolsAndRunsOneAsATurn)
{
    useScript (R"({"methods": {"mcp_tools": {"result": {"tools": [{"name": "mix_check"}]}},
                               "mcp_tool": {"end": {"text": "checked 4 stems", "error": false, "chains": {"Bass": []}}}}})");

    const auto tools = call ("__list__");
    ASSERT_TRUE (tools.isArray());
    EXPECT_EQ (tools[0]["name"].toString(), "mix_check");
    EXPECT_EQ (host.remoteTurnsEnded.load(), 0) << "a listing is no turn";

    const auto result = call ("mix_check", juce::JSON::parse (R"({"depth": 2})"));
    EXPECT_EQ (toolText (result), "checked 4 stems");
    EXPECT_FALSE (toolIsError (result));
    EXPECT_FALSE (session->errandQueues().remoteToolRunning.load());
    EXPECT_EQ (host.remoteTurnsEnded.load(), 1);
    // The end event carried chains: the host applies it as a mix result, under the tool's label.
    ASSERT_EQ (host.mixResults.size(), 1);
    EXPECT_EQ (host.mixResults[0], juce::String::fromUTF8 ("Remote \xe2\x96\xb8 mix_check: applied {\"Bass\": []}"));
    const auto sent = requestsOf ("mcp_tool");
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (sent[0]["params"]["name"].toString(), "mix_check");
    EXPECT_EQ ((int) sent[0]["params"]["args"]["depth"], 2);
    EXPECT_EQ (host.endedErrands.joinIntoString (","), "mcp_tool,mcp_tool");
}

TEST_F (CoreBrainRemoteTool, FailuresComeBackAsErrorResults)
{
    // The stand-in refuses every tool: "error" true with the reason as the text.
    {
        const auto refused = call ("mix_check", juce::var ("not an object"));
        EXPECT_TRUE (toolIsError (refused));
        EXPECT_TRUE (toolText (refused).contains ("no language model")) << toolText (refused);
        EXPECT_TRUE (requestsOf ("mcp_tool")[0]["params"]["args"].isObject());
        EXPECT_TRUE (host.mixResults.isEmpty()) << "a refusal without chains applies nothing";
    }
    {
        useScript (R"({"methods": {"mcp_tool": {"error": "no tool named mix_check"}}})");
        openAnother ("Song refused");
        const auto result = call ("mix_check");
        EXPECT_TRUE (toolIsError (result));
        EXPECT_EQ (toolText (result), "Quorvel refused the call: no tool named mix_check");
    }
    {
        useScript (R"({"methods": {"mcp_tool": {"no_end": true, "steps": [{"event": "run_failed", "error": "the tool broke"}]}}})");
        openAnother ("Song broke");
        const auto result = call ("mix_check");
        EXPECT_TRUE (toolIsError (result));
        EXPECT_EQ (toolText (result), "the tool broke");
        EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("Remote \xe2\x96\xb8 mix_check - the tool broke"))) << host.statusText();
        // A failed run reads the chains as the brain holds them: the host is told, and the
        // session reads them itself.
        EXPECT_TRUE (host.rereads.contains ("always"));
        EXPECT_EQ (requestsOf ("boot_sync").size(), 1);
    }
    {
        qtest::ScopedEnv missing ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain-here").getFullPathName());
        openAnother ("Song down");
        const auto result = call ("__list__");
        EXPECT_TRUE (toolIsError (result));
        EXPECT_TRUE (toolText (result).startsWith ("Quorvel's engine did not start: ")) << toolText (result);
        session.reset();
    }
}

TEST_F (CoreBrainRemoteTool, ARemoteToolsTurnEndsItsUndoStepAsItEnds)
{
    // The tool's turn runs a command of the brain's, which opens the turn's undo step.
    useScript (R"({"methods": {"mcp_tool": {"steps": [{"daw_request": "track.add_midi", "args": {"instrument": "none"}, "turn": 1}],
                                            "end": {"text": "added a track", "error": false}}}})");
    const int tracksBefore = (int) tracktion::engine::getAudioTracks (edit()).size();
    const auto result = call ("add_track");
    EXPECT_EQ (toolText (result), "added a track");
    ASSERT_EQ ((int) tracktion::engine::getAudioTracks (edit()).size(), tracksBefore + 1) << "the brain's command ran";
    EXPECT_EQ (host.remoteTurnsEnded.load(), 1);

    // Once the turn ended, the gate holds no turn: a later edit of the user's is no part of it.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return session->turns().gate.openBrainTurn() == 0; }, 5000));
    EXPECT_FALSE (session->turns().gate.isActive());
    EXPECT_TRUE (session->turns().gate.openLabel().isEmpty());
    EXPECT_EQ (edit().getUndoManager().getNumActionsInCurrentTransaction(), 0) << "the turn's step is closed";
}

//==============================================================================
TEST (CoreBrainErrandWords, EachErrandHasItsBusyWords)
{
    struct Case { const char* errand; const char* words; };
    const Case cases[] = {
        { "mcp_tool", "the engineer is still working on your last request" },
        { "automix", "the engineer is still working on your last request" },
        { "undo", "an undo of the engineer's work is still being applied" },
        { "separate", "a track is still being split into stems" },
        { "project_import_chain", "a file is still being brought into the project" },
        { "project_import_later", "a file is still being brought into the project" },
        { "register", "a file is still being brought into the project" },
        { "readout", "the song is still being measured" },
        { "flush_coedits", "your latest changes are still being handed to the engineer" },
        { "drain_chat", "an answer from the engineer is still arriving" },
        { "transpose", "the song is still being transposed" },
        { "reference", "a reference track is still loading" },
        { "tune_clip_notes", "a clip is still being analysed" },
        { "clear_api_key", "your account is still being checked" },
        { "routing_job", "a routing change is still being applied" },
        { "set_return_prefader", "a routing change is still being applied" },
        { "export", "something is still finishing" },
        { "console_park_deaf", "something is still finishing" },
        { "no such errand", "something is still finishing" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawcore::Errands::words (c.errand), c.words) << c.errand;
}

TEST_F (CoreBrainHousekeeping, APasteHasTheBrainRestoreItsStemsAndTheLastAnswerIsApplied)
{
    useScript (R"({"methods": {"restore_stem": {"result": {"ok": true, "chains": {"Kick": []}}}}})");
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.registerLock);
        queues.restoreStems.add ("Kick");
        queues.restoreStems.add ("Snare");
    }
    runErrand ("restore_stem");

    const auto restores = requestsOf ("restore_stem", 2);
    ASSERT_EQ (restores.size(), 2);
    EXPECT_EQ (restores[0]["params"]["stem"].toString(), "Kick");
    EXPECT_EQ (restores[1]["params"]["stem"].toString(), "Snare");
    EXPECT_TRUE (session->errandQueues().restoreStems.isEmpty());
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("pasting track\xe2\x80\xa6"))) << host.statusText();
    ASSERT_EQ (host.mixResults.size(), 1);
    EXPECT_EQ (host.mixResults[0], ": pasted 2 tracks {\"Kick\": []}");

    // No answer the brain could restore: nothing is applied, and the line says idle.
    useScript (R"({"methods": {"restore_stem": {"result": {"ok": false}}}})");
    openAnother ("Song 2");
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.registerLock);
        queues.restoreStems.add ("Kick");
    }
    host.mixResults.clear();
    runErrand ("restore_stem");
    EXPECT_EQ (requestsOf ("restore_stem").size(), 1);
    EXPECT_TRUE (host.mixResults.isEmpty());
    EXPECT_TRUE (host.saw ("idle")) << host.statusText();
}

TEST_F (CoreBrainHousekeeping, ARestoreTheBrainLeavesUnansweredStillAppliesTheOneAnswered)
{
    useScript (R"({"methods": {"restore_stem": {"silent_first": 1, "result": {"ok": true, "chains": {}}}}})");
    const int wait = dawagent::restoreStemWaitMs;
    dawagent::restoreStemWaitMs = 1500;
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.registerLock);
        queues.restoreStems = { "Vox", "Bass" };
    }

    runErrand ("restore_stem");
    dawagent::restoreStemWaitMs = wait;

    const auto restores = requestsOf ("restore_stem", 2);
    ASSERT_EQ (restores.size(), 2);
    EXPECT_EQ (restores[0]["params"]["stem"].toString(), "Vox");
    EXPECT_EQ (restores[1]["params"]["stem"].toString(), "Bass");
    EXPECT_TRUE (session->errandQueues().restoreStems.isEmpty());
    ASSERT_EQ (host.mixResults.size(), 1);
    EXPECT_EQ (host.mixResults[0], ": pasted 2 tracks {}");
}

TEST_F (CoreBrainKeyWords, ThePreferencesSayWhereTheKeyComesFromOrWhyThereIsNone)
{
    const auto u8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    const auto file = u8 ("Set \xe2\x80\x94 kept in a file only you can read");
    const auto dot = u8 (" \xc2\xb7 ");
    struct Case { bool set; bool refused; const char* source; const char* note; juce::String words; };
    const Case cases[] = {
        { true, false, "env", "", "Set by this shell's environment (a developer key)" },
        { true, false, "keychain", "", file },
        { false, false, "none", "", u8 ("Not set \xe2\x80\x94 the engineer needs one to think") },
        { true, false, "env", "checking", "Set by this shell's environment (a developer key)" + dot + "checking" },
        { true, false, "keychain", "checking", file + dot + "checking" },
        { false, false, "none", "that key was refused", "that key was refused" },
        { true, true, "keychain", "checking", u8 ("Refused by Anthropic \xe2\x80\x94 the key in use was turned down; enter a new one") },
        { false, true, "none", "", u8 ("Not set \xe2\x80\x94 the engineer needs one to think") },
    };

    EXPECT_EQ (dawcore::housekeeping::apiKeyStoredText(), file);
    auto& link = session->brainLink();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.words);
        link.apiKeySet = c.set;
        link.apiKeyRefused = c.refused;
        link.apiKeySource = c.source;
        link.apiKeyNote = c.note;
        EXPECT_EQ (dawcore::housekeeping::apiKeyWords (*session), c.words);
    }
}

TEST_F (CoreBrainHousekeeping, ACoeditsRoutingAnswerIsTheSessionsPlanAndClearsTheUndoSignature)
{
    // An undo's co-edits changed the brain's routing: its answer carries the plans it now holds.
    useScript (R"({"methods": {"coedit": {"result": {"ok": true, "routing": {"buses": {"Drums": ["Kick"]},
                               "bus_outputs": {"Drums": "master"}, "send_returns": ["not a plan"]}}}}})");
    session->mixResults().routingUndoSignature = "before the undo";
    session->mixResults().brainRouting = juce::var();
    link().enqueue ("/api/set_stem?stem=Kick&muted=true");

    runErrand ("flush_coedits");

    // The session keeps the plans (a list names nothing) and the next undo compares afresh,
    // with or without a window.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return session->mixResults().routingUndoSignature.isEmpty(); }, 10000));
    const auto& routing = session->mixResults().brainRouting;
    EXPECT_EQ (juce::JSON::toString (routing["buses"], true), R"({"Drums": ["Kick"]})");
    EXPECT_EQ (routing["bus_outputs"]["Drums"].toString(), "master");
    EXPECT_FALSE (routing.hasProperty ("send_returns"));
}
