// A headless session's link to the stand-in brain: bringing it up (auth, hello, a lost or
// dead brain, a refused connection, a scratch folder greeted again once it is a project), the
// greeting's notices and key state, the co-edit queue and its batches, the snapshot push, and
// an errand run on the session's own thread (a cancelled run that does not wind down
// restarting the brain).

#include "tests/support/CoreBrainFixture.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/brain/Turns.h"
#include "daw/core/project/SessionClock.h"

#include <csignal>

namespace core_brain_link_tests
{
    /** A SessionTest with the stand-in brain as the brain. */
    using BrainLinkTest = qtest::StandInBrainTest<qtest::SessionTest>;
}

using core_brain_link_tests::BrainLinkTest;

class CoreBrainLink : public BrainLinkTest {};

TEST_F (CoreBrainLink, AHeadlessSessionGreetsTheBrainWithItsProject)
{
    ASSERT_TRUE (link().ensure()) << host.statusText();
    EXPECT_TRUE (session->brainLink().brainUp.load());
    EXPECT_TRUE (link().isUp());
    // The expected text holds non-ASCII bytes, so it goes through fromUTF8; juce::String's plain
    // char constructor takes ASCII only.
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("starting the engineer\xe2\x80\xa6"))) << host.statusText();

    auto hellos = requestsOf ("hello");
    ASSERT_EQ (hellos.size(), 1);
    EXPECT_EQ (hellos[0]["params"]["role"].toString(), "daw");
    EXPECT_EQ (hellos[0]["params"]["project"].toString(), folder.getFullPathName());
    // For a written project the key is left out altogether, not sent as false, so its absence is
    // what has to be checked.
    EXPECT_FALSE (hellos[0]["params"].hasProperty ("unwritten"));

    // The session's own connection: after the supervising client's auth (id 1), its auth
    // (1), hello (2) and recover_inflight (3).
    auto auths = requestsOf ("auth", 2);
    ASSERT_EQ (auths.size(), 2);
    EXPECT_EQ (auths[1]["id"], juce::var (1));
    EXPECT_EQ (hellos[0]["id"], juce::var (2));
    EXPECT_EQ (requestsOf ("recover_inflight")[0]["id"], juce::var (3));

    // A working connection is kept as it is.
    EXPECT_TRUE (link().ensure());
    // The second ensure() returned true without another hello, so it reused the open connection.
    EXPECT_EQ (requestsOf ("hello").size(), 1);
}

TEST_F (CoreBrainLink, AScratchFolderIsGreetedUnwrittenAndTracksMadeFromTheFolderAreNamedOnce)
{
    // (the folder, the loose file it holds, whether its edit was saved before, the greeting
    // marks it "unwritten", it names "stems_from_folder")
    struct Case { const char* folder; const char* looseFile; bool saved; bool unwritten; bool fromFolder; };
    // "Loose" holds a stray file and no edit, so it opens as scratch and gets both marks. "Fresh"
    // is empty, which makes it a project at once, but its tracks still come from the folder.
    // "Saved" has an edit on disk, so neither mark applies.
    const Case cases[] = {
        { "Loose", "notes.txt", false, true, true },
        { "Fresh", nullptr, false, false, true },
        { "Saved", nullptr, true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder);
        // The previous case's session goes before the shared brain it was connected to. Discarding
        // the brain gives every case a process of its own.
        session.reset();
        SharedBrain::instance().discard();
        const auto project = folderInHome (c.folder);

        if (c.looseFile != nullptr)
            ASSERT_TRUE (project.getChildFile (c.looseFile).replaceWithText ("kept as it is"));

        if (c.saved)
        {
            // Opening, saving and closing leaves an edit in the folder, so the open that is tested
            // below loads one instead of building it from the folder.
            session = dawcore::Session::open (*engine, project, host);
            ASSERT_NE (session, nullptr);
            ASSERT_TRUE (session->save());
            session.reset();
        }

        // Clears what earlier cases and the preparatory session left in the record; otherwise the
        // count of exactly one hello below would include theirs.
        recordFile.deleteFile();
        session = dawcore::Session::open (*engine, project, host);
        ASSERT_NE (session, nullptr);
        ASSERT_TRUE (link().ensure()) << host.statusText();

        auto hellos = requestsOf ("hello");
        ASSERT_EQ (hellos.size(), 1);
        const auto params = hellos[0]["params"];
        EXPECT_EQ (params["role"].toString(), "daw");
        EXPECT_EQ (params["project"].toString(), project.getFullPathName());
        EXPECT_EQ (params.hasProperty ("unwritten"), c.unwritten) << juce::JSON::toString (params, true);
        EXPECT_EQ (params.hasProperty ("stems_from_folder"), c.fromFolder) << juce::JSON::toString (params, true);

        if (c.unwritten)
            EXPECT_EQ (params["unwritten"], juce::var (true));

        if (c.fromFolder)
            EXPECT_EQ (params["stems_from_folder"], juce::var (true));

        // ensure() has delivered the greeting by the time it returns, so none is left owed for the
        // clock to send.
        EXPECT_EQ (link().helloOwed.load(), false);

        // Greeted again on a new connection, the folder's tracks are not named a second time.
        link().client().stop();
        // Stopping the client makes ensure() connect and greet again within the same session. The
        // two marks differ here: "stems_from_folder" is told once, while "unwritten" describes the
        // folder as it stands and is repeated for as long as that holds.
        ASSERT_TRUE (link().ensure());
        hellos = requestsOf ("hello", 2);
        ASSERT_EQ (hellos.size(), 2);
        EXPECT_FALSE (hellos[1]["params"].hasProperty ("stems_from_folder"));
        EXPECT_EQ (hellos[1]["params"].hasProperty ("unwritten"), c.unwritten);
        // The errand thread ends before the client is stopped, because a running errand reads from
        // that client's socket.
        session->errands().stop (-1);
        link().client().stop();
    }
}

// Unlike the reconnecting tests, this one makes no second ensure() call: the repeated hello has to
// come from the session itself once becomeProject has changed what the first one said.
TEST_F (CoreBrainLink, AScratchFolderThatBecomesAProjectIsGreetedAgainAsWritten)
{
    session.reset();
    SharedBrain::instance().discard();
    const auto project = folderInHome ("Loose");
    ASSERT_TRUE (project.getChildFile ("notes.txt").replaceWithText ("kept as it is"));
    recordFile.deleteFile();
    session = dawcore::Session::open (*engine, project, host);
    ASSERT_NE (session, nullptr);
    ASSERT_TRUE (link().ensure()) << host.statusText();
    ASSERT_TRUE (session->isScratch());
    // Checks the starting point: had the first greeting lacked the mark, its absence from the
    // second would prove nothing.
    ASSERT_TRUE (requestsOf ("hello")[0]["params"].hasProperty ("unwritten"));

    // The folder becomes a project: the session's clock greets the brain again, as written.
    session->becomeProject ("a test's change");
    ASSERT_FALSE (session->isScratch());
    const auto hellos = requestsOf ("hello", 2);
    ASSERT_EQ (hellos.size(), 2);
    EXPECT_EQ (hellos[1]["params"]["project"].toString(), project.getFullPathName());
    EXPECT_FALSE (hellos[1]["params"].hasProperty ("unwritten")) << juce::JSON::toString (hellos[1]["params"], true);
    // The brain records the hello before the session has dealt with its answer, so the flag is
    // awaited. Waiting for the errand thread too keeps the test from ending while the greeting is
    // still in progress.
    EXPECT_TRUE (qtest::pumpUntil ([this] { return ! session->brain().helloOwed.load() && ! session->errands().isRunning(); }, 5000));
}

TEST_F (CoreBrainLink, TheGreetingsNoticesEstimateAndKeyStateReachTheSession)
{
    // The empty string sits between two real notices, so the test shows both that it is skipped
    // and that skipping it does not end the list.
    useScript (R"({"methods":{"hello":{"result":{"notices":["first","","second"],"spend_is_estimate":true,
                   "api_key":{"set":true,"needed":false,"source":"keychain"}}}}})");
    ASSERT_TRUE (link().ensure());
    // This flag is set by the time ensure() returns, while the notices and key state below are
    // given time to arrive through the message loop.
    EXPECT_TRUE (session->brainLink().spendIsEstimate.load());

    const auto first = juce::String::fromUTF8 ("\xe2\x9a\xa0 first");
    const auto second = juce::String::fromUTF8 ("\xe2\x9a\xa0 second");
    // Waiting for the second notice is enough for both, as they are reported in list order; the
    // first and the event count can then be checked without another wait.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw (second); }, 3000)) << host.statusText();
    EXPECT_TRUE (host.saw (first));
    EXPECT_EQ (host.feedEvents.size(), 2) << "the empty notice says nothing";
    EXPECT_TRUE (qtest::pumpUntil ([&] { return session->brainLink().apiKeySet.load(); }, 3000));
    EXPECT_FALSE (session->brainLink().apiKeyNeeded.load());
    EXPECT_EQ (session->brainLink().apiKeySource, "keychain");
}

TEST_F (CoreBrainLink, ALostConnectionIsGreetedAgainAndSendsItsCoeditsFirst)
{
    ASSERT_TRUE (link().ensure());
    EXPECT_TRUE (requestsOf ("coedit", 0).isEmpty()) << "a first greeting resends nothing";

    // enqueue() only stores the string. It is still queued when the connection breaks, which makes
    // it something the reconnect has to deliver.
    link().enqueue ("/api/set_stem?stem=Bass&gain_db=-3");
    link().client().stop();   // the connection breaks
    ASSERT_TRUE (link().ensure());

    EXPECT_EQ (requestsOf ("hello", 2).size(), 2);
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("brain lost \xe2\x80\x94 reconnecting\xe2\x80\xa6"))) << host.statusText();
    EXPECT_TRUE (host.saw ("the engineer is connected again")) << host.statusText();
    auto coedits = requestsOf ("coedit");
    ASSERT_EQ (coedits.size(), 1);
    EXPECT_EQ (coedits[0]["params"]["urls"][0].toString(), "/api/set_stem?stem=Bass&gain_db=-3");
    // A queued string leaves only when its batch has been answered, so an empty queue shows that
    // the resend completed and was not merely written.
    EXPECT_TRUE (link().queued().isEmpty());
    // The ids go on counting on the new connection: auth 1, hello 2, recover 3, then auth 4.
    auto auths = requestsOf ("auth", 3);
    // Three auths are on record by now: the supervising client's, this session's first with id 1,
    // and this one. Continuing at 4 keeps ids unique across the session's connections, so an
    // answer cannot be matched to a request from before the break.
    EXPECT_EQ (auths.getLast()["id"], juce::var (4));
}

TEST_F (CoreBrainLink, ABrainThatDiedIsStartedAgainAndTheStatusLineSaysSo)
{
    ASSERT_TRUE (link().ensure());
    // The pid is copied out because the process object is asked for afresh after the restart; this
    // pointer is not used beyond that point.
    auto* process = SharedBrain::instance().getProcess();
    ASSERT_NE (process, nullptr);
    const int pid = process->getPid();
    ASSERT_GT (pid, 0);
    const int startsBefore = SharedBrain::instance().getStartCount();

    // SIGKILL cannot be caught, so the brain ends without closing anything down in an orderly way.
    ASSERT_EQ (::kill (pid, SIGKILL), 0);
    // The death has to be noticed before ensure() is called, so that the call meets a brain known
    // to be gone and not one that still counts as running.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! SharedBrain::instance().isRunning(); }, 10000));
    ASSERT_TRUE (link().ensure());

    EXPECT_EQ (SharedBrain::instance().getStartCount(), startsBefore + 1);
    ASSERT_NE (SharedBrain::instance().getProcess(), nullptr);
    EXPECT_NE (SharedBrain::instance().getProcess()->getPid(), pid);
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("the engineer stopped \xe2\x80\x94 it was started again"))) << host.statusText();
}

TEST_F (CoreBrainLink, ARefusedConnectionRestartsTheBrainOnceThenReports)
{
    // Every brain lets its supervising client in and refuses the next connection.
    useScript (R"({"auth_errors":[null,"no"]})");
    const int startsBefore = SharedBrain::instance().getStartCount();

    EXPECT_FALSE (link().ensure());
    // Two starts: the first brain refuses, one replacement is started and refuses as well, and
    // then ensure() gives up. A third start would mean that a permanent refusal loops.
    EXPECT_EQ (SharedBrain::instance().getStartCount(), startsBefore + 2);
    EXPECT_FALSE (SharedBrain::instance().isRunning());
    EXPECT_FALSE (session->brainLink().brainUp.load());
    // The last line no longer says the engineer is starting.
    EXPECT_EQ (host.lines.strings.getLast(), "brain error: the brain refused this connection's auth (no)") << host.statusText();
}

TEST_F (CoreBrainLink, CoeditsAreSentInOrderAndAnUnansweredBatchIsResentUnderItsId)
{
    useScript (R"({"methods":{"coedit":{"silent_first":1}}})");
    ASSERT_TRUE (link().ensure());

    const auto mute = dawcore::coedits::muteCoedit (*session, "Kick drum", true);
    const auto unmute = dawcore::coedits::muteCoedit (*session, "Kick drum", false);
    EXPECT_EQ (mute, "/api/set_stem?stem=Kick%20drum&muted=true");
    link().enqueue (mute);
    link().enqueue (unmute);
    const juce::StringArray both (mute, unmute);
    // The second string undoes the first, yet both stay, because the brain is to hear each change
    // in the order it was made.
    EXPECT_EQ (link().queued(), both) << "never merged";

    // The timeout of 300 ms runs out with no reply. The strings stay in the queue, and coeditSent
    // notes how many at its front went out under one batch id, here 2.
    link().flush (300);   // no answer
    EXPECT_EQ (link().queued(), both);
    ASSERT_EQ (link().coeditSent.size(), 1u);
    EXPECT_EQ (link().coeditSent[0].count, 2);

    const juce::String later = "/api/set_stem?stem=Snare&pan=0.25";
    link().enqueue (later);
    // This flush carries the unanswered batch and the new string in a single request; its answer
    // settles both, which empties the queue and the sent list together.
    link().flush (5000);
    EXPECT_TRUE (link().queued().isEmpty());
    EXPECT_TRUE (link().coeditSent.empty());

    auto sent = requestsOf ("coedit", 2);
    ASSERT_EQ (sent.size(), 2);
    const auto firstBatch = sent[0]["params"]["batch"].toString();
    EXPECT_EQ (firstBatch.length(), 36);
    EXPECT_EQ (juce::JSON::toString (sent[0]["params"]["urls"], true), juce::JSON::toString (juce::var (juce::Array<juce::var> { mute, unmute }), true));

    // The new request's list is mixed: [{batch: first id, urls: [mute, unmute]}, later]. The old
    // pair stays wrapped under its original id, so a brain that did take it the first time can
    // recognise it, while the string added since then stands bare under the request's own new id.
    const auto& urls = sent[1]["params"]["urls"];
    ASSERT_EQ (urls.size(), 2);
    EXPECT_EQ (urls[0]["batch"].toString(), firstBatch);
    EXPECT_EQ (urls[0]["urls"][0].toString(), mute);
    EXPECT_EQ (urls[0]["urls"][1].toString(), unmute);
    EXPECT_EQ (urls[1].toString(), later);
    EXPECT_NE (sent[1]["params"]["batch"].toString(), firstBatch);
}

// Dropping a string must also shrink the sent batch it belonged to. The batch counts describe
// stretches from the front of the queue, so a stale count would wrap strings of the next batch
// under the wrong id.
TEST_F (CoreBrainLink, TheQueueKeepsAtMostItsCapDroppingTheOldest)
{
    juce::StringArray strings;

    // The inclusive bound makes cap + 1 strings, exactly one too many.
    for (int i = 0; i <= dawcore::BrainLinkState::coeditCap; ++i)
        strings.add ("/api/set_stem?stem=s" + juce::String (i));

    // The sent records claim the first 5 strings and the 3 after them. The one dropped is
    // strings[0], from the first batch, so its count falls from 5 to 4 while the second stays at
    // 3.
    link().putBackInFront (strings, { { "first", 5 }, { "second", 3 } });
    auto queue = link().queued();
    ASSERT_EQ (queue.size(), dawcore::BrainLinkState::coeditCap);
    EXPECT_EQ (queue[0], strings[1]);
    EXPECT_EQ (queue.strings.getLast(), strings.strings.getLast());
    ASSERT_EQ (link().coeditSent.size(), 2u);
    EXPECT_EQ (link().coeditSent[0].count, 4);
    EXPECT_EQ (link().coeditSent[1].count, 3);
}

TEST_F (CoreBrainLink, TheStoredSnapshotIsPushedAsEditState)
{
    // Connected first, so that the early push sends nothing for want of a snapshot and not for
    // want of a brain.
    ASSERT_TRUE (link().ensure());

    link().pushSnapshot (true);   // nothing stored yet: nothing sent
    auto* snapshot = new juce::DynamicObject();
    snapshot->setProperty ("seq", 7);
    // The var takes a counted reference to the DynamicObject, which is why it is never deleted
    // here.
    link().storeSnapshot (juce::var (snapshot));
    link().pushSnapshot (false);
    link().pushSnapshot (true);

    auto pushes = requestsOf ("edit_state", 2);
    // Two messages from three calls: the push made before anything was stored left no trace.
    ASSERT_EQ (pushes.size(), 2);

    for (auto& p : pushes)
    {
        // The state is sent as a message without an id, unlike the greeting or a rename, so no
        // reply is expected for it.
        EXPECT_FALSE (p.hasProperty ("id"));
        EXPECT_EQ (p["params"]["seq"], juce::var (7));
    }

    EXPECT_FALSE (session->brainLink().editStateOwed.load());
}

TEST_F (CoreBrainLink, CoeditStringsAreReadAndClassified)
{
    struct Param { const char* url; const char* key; const char* value; };
    // The rows cover percent-decoding ("Lead%20vox" reads as "Lead vox"), a key in first and in
    // later position, and a missing key, which gives an empty string. In the last row "xstem" ends
    // in "stem", so a plain text search would wrongly return "a" instead of "b".
    const Param params[] = {
        { "/api/set_stem?stem=Lead%20vox&muted=true", "stem", "Lead vox" },
        { "/api/set_stem?stem=Lead%20vox&muted=true", "muted", "true" },
        { "/api/set_send?source=Bass&bus=2", "source", "Bass" },
        { "/api/set_send?source=Bass&bus=2", "bus", "2" },
        { "/api/set_send?source=Bass&bus=2", "gain", "" },
        { "/api/set_stem?xstem=a&stem=b", "stem", "b" },
    };

    for (auto& p : params)
        EXPECT_EQ (dawcore::BrainLink::coeditParam (p.url, p.key), p.value) << p.url << " " << p.key;

    struct Fact { const char* url; bool fact; };
    // The first two rows share a path: "vca_db" alone counts as a fact report, but a "gain_db"
    // beside it makes the string an ordinary co-edit. Both the path and the parameters therefore
    // decide.
    const Fact facts[] = {
        { "/api/set_stem?stem=a&vca_db=-2", true },
        { "/api/set_stem?stem=a&vca_db=-2&gain_db=1", false },
        { "/api/set_tempo_map?map=x", true },
        { "/api/set_master_loudness?lufs=-9", true },
        { "/api/set_send?source=a&bus=1", false },
    };

    for (auto& f : facts)
        EXPECT_EQ (dawcore::BrainLink::coeditIsFactReport (f.url), f.fact) << f.url;
}

// These tests go through startErrand(), which returns while the work goes on in the session's own
// thread. Each one pumps until isRunning() turns false before reading results that the thread
// produces.
class CoreBrainErrands : public BrainLinkTest {};

TEST_F (CoreBrainErrands, AHeadlessSessionBringsTheBrainUpAndRunsAnErrandOnItsThread)
{
    edit().ensureNumberOfAudioTracks (1);
    tracktion::engine::getAudioTracks (edit())[0]->setName ("Bass");
    link().enqueue ("/api/set_stem?stem=Bass&gain_db=-3");

    // No ensure() comes before this: the errand has to bring up and greet the brain by itself
    // before it can flush.
    ASSERT_TRUE (session->startErrand ("flush_coedits"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 20000));
    // The name of the last errand remains in current after the thread has finished, so only
    // isRunning() tells whether one is active.
    EXPECT_EQ (session->errands().current, "flush_coedits");
    EXPECT_TRUE (session->brainLink().brainUp.load()) << host.statusText();

    // Greeted, then the co-edits and the edit as the brain is to hold it.
    auto hellos = requestsOf ("hello");
    ASSERT_EQ (hellos.size(), 1);
    EXPECT_EQ (hellos[0]["params"]["project"].toString(), folder.getFullPathName());
    auto coedits = requestsOf ("coedit");
    ASSERT_EQ (coedits.size(), 1);
    EXPECT_EQ (coedits[0]["params"]["urls"][0].toString(), "/api/set_stem?stem=Bass&gain_db=-3");
    EXPECT_TRUE (link().queued().isEmpty());
    auto pushes = requestsOf ("edit_state");
    ASSERT_EQ (pushes.size(), 1);
    // Compared as JSON text against a snapshot taken now; the edit has not changed since the
    // errand, so the tracks must match.
    EXPECT_EQ (juce::JSON::toString (pushes[0]["params"]["tracks"], true), juce::JSON::toString (session->snapshot()["tracks"], true));
    // The comparison above would also pass if both sides had no tracks, so these two checks make
    // sure that the named track was really sent.
    ASSERT_TRUE (pushes[0]["params"]["tracks"].isArray());
    EXPECT_TRUE (juce::JSON::toString (pushes[0]["params"]["tracks"]).contains ("\"Bass\""));
}

TEST_F (CoreBrainErrands, AnErrandTheSessionDoesNotKnowRunsAsTheAssistantsRunAndFreesTheThread)
{
    // As the session window's dispatcher always ran it.
    useScript (R"({"methods": {"run": {"steps": [], "end": {"event": "run_done"}}}})");
    // startErrand() accepts the unknown name; the scripted "run" reply ends at once, which lets
    // the fallback run finish without any steps.
    ASSERT_TRUE (session->startErrand ("no_such_errand"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 20000));
    EXPECT_TRUE (session->brainLink().brainUp.load()) << host.statusText();
    EXPECT_EQ (requestsOf ("run").size(), 1);
    EXPECT_TRUE (requestsOf ("no_such_errand", 0).isEmpty()) << "the name is no request of its own";

    // The thread is free again: the next errand starts.
    ASSERT_TRUE (session->startErrand ("flush_coedits"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 20000));
    EXPECT_TRUE (session->brainLink().brainUp.load()) << host.statusText();
}

TEST_F (CoreBrainErrands, AgentCancelWithdrawsOnlyARunningErrandsRun)
{
    // Nothing runs: nothing to cancel, nothing to say.
    EXPECT_EQ (juce::JSON::toString (run ("agent.cancel"), true), "{\"ok\": true}");
    EXPECT_FALSE (host.saw (juce::String::fromUTF8 ("cancelling\xe2\x80\xa6"))) << host.statusText();

    // An errand that waits for the brain's answer to its co-edits.
    useScript (R"({"methods":{"coedit":{"silent_first":1}}})");
    link().enqueue ("/api/set_stem?stem=Bass&gain_db=-3");
    // With its first coedit unanswered, this errand stays busy for as long as it waits for the
    // reply, which leaves time for the cancel checks.
    ASSERT_TRUE (session->startErrand ("flush_coedits"));
    // Seeing the request on record means the errand is past its greeting and waiting when the
    // cancels are issued.
    ASSERT_EQ (requestsOf ("coedit").size(), 1);
    ASSERT_TRUE (session->errands().isRunning());

    // While only the chats' answers are drained, there is no run to cancel.
    const auto running = session->errands().current;
    // The name is swapped on the live errand to imitate a drain; agent.cancel goes by this name as
    // well as by whether the thread is running. It is put back before the cancel that has to work.
    session->errands().current = "drain_chat";
    ok ("agent.cancel");
    EXPECT_FALSE (host.saw (juce::String::fromUTF8 ("cancelling\xe2\x80\xa6")));
    session->errands().current = running;

    ok ("agent.cancel");
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("cancelling\xe2\x80\xa6"))) << host.statusText();
    // One cancel reached the brain: the drain's would have come first.
    ASSERT_EQ (requestsOf ("cancel").size(), 1);
    EXPECT_EQ (requestsOf ("cancel", 0).size(), 1);

    // Ends the errand here, while what it uses is still alive, and checks that the thread stopped
    // within the time given.
    EXPECT_TRUE (session->errands().stop (20000));
}

TEST_F (CoreBrainErrands, ACancelledRunThatDoesNotWindDownStopsTheBrainAndTheNextErrandStartsANewOne)
{
    // The wait for a cancelled run is a shared static, so the setter shortens it to half a second
    // for this test and restores it on leaving the scope.
    const juce::ScopedValueSetter<int> shortWindDown (BrainClient::cancelWindDownMs, 500);
    useScript (R"({"methods": {"run": {"no_end": true}}})");
    // The clock can contact the brain on its own, as it does for a folder that becomes a project.
    // Stopped, it cannot interfere while the test checks that the brain is down and counts the
    // starts.
    session->clock()->stop();

    const auto startsBefore = SharedBrain::instance().getStartCount();
    ASSERT_TRUE (session->startErrand ("run"));
    // The run must have reached the brain before it is cancelled, or there would be nothing to
    // wind down.
    ASSERT_FALSE (requestsOf ("run").isEmpty());

    // The user cancels; the brain never ends the run.
    link().client().cancelRun();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 10000));
    const auto stopped = juce::String::fromUTF8 ("stopped \xe2\x80\x94 the engineer didn't wind down in time");
    // The message is awaited separately because it can reach the host after the errand thread has
    // already ended.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw (stopped); }, 10000)) << host.statusText();
    EXPECT_FALSE (session->brainLink().brainUp.load());
    EXPECT_FALSE (SharedBrain::instance().isRunning());
    // The expiry mark is used up by the stop; left set, it would make the next errand take down a
    // healthy brain.
    EXPECT_FALSE (link().client().cancelExpired.load());

    bool cancelSent = false;
    // A missing "id" converts to 0 as an int, whereas the client's requests count from 1, so this
    // finds a cancel sent without a request id of its own.
    for (const auto& line : qtest::standInReceived (recordFile))
        cancelSent = cancelSent || (line["method"].toString() == "cancel" && (int) line["id"] == 0);
    EXPECT_TRUE (cancelSent);

    // The next errand brings up a new brain.
    ASSERT_TRUE (session->startErrand ("flush_coedits"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 20000));
    // One start for the cancelled run's brain and one for this errand's.
    EXPECT_EQ (SharedBrain::instance().getStartCount(), startsBefore + 2);
    EXPECT_TRUE (SharedBrain::instance().isRunning());
    EXPECT_TRUE (session->brainLink().brainUp.load());

    // Without an expired cancel there is nothing to stop.
    EXPECT_FALSE (dawcore::turns::restartAfterExpiredCancel (*session));
    EXPECT_TRUE (SharedBrain::instance().isRunning());
}

TEST_F (CoreBrainLink, WhatTheBrainHasNotHeardGoesOutWhileNoErrandRunsAndIsParkedForTheNextStart)
{
    const juce::String coedit ("/api/set_stem?stem=Kick%202&muted=true");
    const auto queueRename = [this]
    {
        // The lock guards the rename list, which the errand thread also reads. An entry is the old
        // and the new name joined by a newline.
        const juce::ScopedLock sl (session->errandQueues().renameLock);
        session->errandQueues().pendingRenames.add ("Kick\nKick 2");
    };
    const auto renamesLeft = [this]
    {
        const juce::ScopedLock sl (session->errandQueues().renameLock);
        return session->errandQueues().pendingRenames.size();
    };

    // No brain connected: everything waits.
    link().enqueue (coedit);
    queueRename();
    // Without a connection flushNow() returns with both queues untouched; it does not start a
    // brain.
    dawcore::coedits::flushNow (*session, 5000);
    EXPECT_EQ (link().queued().size(), 1);
    EXPECT_EQ (renamesLeft(), 1);

    // While an errand runs, only its thread reads the socket: nothing goes out here.
    ASSERT_TRUE (link().ensure());
    // This errand does nothing but hold the thread until parkEvent is signalled, which gives a
    // steady "errand running" state to test against.
    ASSERT_TRUE (session->startErrand ("console_park"));
    dawcore::coedits::flushNow (*session, 5000);
    EXPECT_EQ (link().queued().size(), 1);
    EXPECT_EQ (renamesLeft(), 1);
    // Once it ends, the errand that waits for the renames hands them over, with the co-edits.
    session->errandQueues().parkEvent.signal();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning() && renamesLeft() == 0; }, 20000));
    // Waited for separately, since the renames and the co-edits may be handed over by different
    // errands, with an idle moment between them.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning() && link().queued().isEmpty(); }, 20000));
    EXPECT_EQ (requestsOf ("rename_stem").size(), 1);

    // Idle and connected: the rename, then the co-edit, at once.
    recordFile.deleteFile();
    link().enqueue (coedit);
    queueRename();
    dawcore::coedits::flushNow (*session, 5000);
    EXPECT_TRUE (link().queued().isEmpty());
    EXPECT_EQ (renamesLeft(), 0);
    const auto renames = requestsOf ("rename_stem");
    ASSERT_EQ (renames.size(), 1);
    // The queued "Kick\nKick 2" is split at the newline into the request's two fields.
    EXPECT_EQ (renames[0]["params"]["old"].toString(), "Kick");
    EXPECT_EQ (renames[0]["params"]["new"].toString(), "Kick 2");
    const auto coedits = requestsOf ("coedit");
    ASSERT_EQ (coedits.size(), 1);
    EXPECT_EQ (coedits[0]["params"]["urls"][0].toString(), coedit);

    // What is still unheard as the session closes waits in its folder for the next start.
    link().enqueue (coedit);
    queueRename();
    // Parking writes into the session's folder, so the test first makes sure that this is a real
    // project and not a scratch folder.
    ASSERT_FALSE (session->isScratch());
    dawcore::coedits::parkUnheard (*session, folder);
    // Parking moves the strings to disk instead of copying them, so they are not held in two
    // places.
    EXPECT_TRUE (link().queued().isEmpty());
    // On disk a rename is a pair in an array, [old, new], instead of the newline-joined form used
    // in memory.
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (folder.getChildFile ("pending-renames.json")), true), R"([["Kick", "Kick 2"]])");
    const auto parked = juce::JSON::parse (folder.getChildFile ("session.owed.coedits.json"));
    ASSERT_EQ (parked.size(), 1) << juce::JSON::toString (parked, true);
    EXPECT_TRUE (juce::JSON::toString (parked, true).contains ("Kick%202&muted=true")) << juce::JSON::toString (parked, true);

    // Opened again, the session owes the brain the parked renames.
    session->brain().client().stop();
    reopen (false);
    // The pair read from disk is back in the newline-joined form that the queue uses.
    EXPECT_EQ (session->errandQueues().owedRenames(), juce::StringArray ("Kick\nKick 2"));
    // The file goes once its renames are taken over, so a later start does not pick up the same
    // ones again.
    EXPECT_FALSE (folder.getChildFile ("pending-renames.json").exists());
}
