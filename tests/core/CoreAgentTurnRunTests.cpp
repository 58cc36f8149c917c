// The assistant's turns on a headless session against the stand-in brain: agent.run's turn
// and its commands joining one undo step, agent.undo taking the run back in one step, what
// each turn sends, how a rejected or silent turn is told, what an applied plan says of its
// skipped and failed steps, and the commands' refusals.

#include "daw/agent/SharedBrain.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"
#include "daw/core/TurnLines.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/Turns.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/model/EditTracks.h"
#include "engine/model/MarkerManager.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"

namespace core_agent_turn_run_detail
{
    /** A host that keeps what the turns hand it beside the status lines. */
    struct TurnHost : qtest::KeepingHost
    {
        // Takes the same lock as eventsOf, so an event can arrive on one thread while the test
        // reads the list on another.
        void turnEvent (const juce::var& event) override
        {
            const juce::ScopedLock sl (lock);
            turnEvents.add (event);
        }

        /** The turn events of a phase so far. */
        juce::Array<juce::var> eventsOf (const juce::String& phase) const
        {
            // The matching events are copied out under the lock, in the order they came, so the
            // caller can index the result after the lock is released.
            const juce::ScopedLock sl (lock);
            juce::Array<juce::var> found;

            for (const auto& e : turnEvents)
                if (e["phase"].toString() == phase)
                    found.add (e);

            return found;
        }

        juce::Array<juce::var> turnEvents;
    };

    class TurnRunTest : public qtest::WithStandInBrain<qtest::SessionTestWith<TurnHost>>
    {
    protected:
        /** Waits until the running errand ended and the message loop ran what it posted. */
        void awaitErrand()
        {
            // A failed assertion in this helper leaves the helper but not the test that called it,
            // so the test's own checks still run after a timeout.
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 60000));
            // The end of the errand is not enough, because it may have posted calls that have not
            // run yet. A call posted now queues behind them, so once it has run, they have run
            // too. Without this, checks on closed turns and host events could come too early.
            bool settled = false;
            juce::MessageManager::callAsync ([&settled] { settled = true; });
            ASSERT_TRUE (qtest::pumpUntil ([&settled] { return settled; }, 5000));
        }

        /** Starts the errand on the session and waits for its end. */
        void runErrand (const juce::String& name)
        {
            // The name is started directly on the session, without going through a command, so the
            // inputs the turn reads must be set before this call.
            ASSERT_TRUE (session->startErrand (name)) << name;
            awaitErrand();
        }

        /** The params of the n-th request of the method the stand-in received. */
        juce::var paramsOf (const juce::String& method, int n = 0)
        {
            // Index n needs n + 1 recorded requests: n = 1 asks for two and reads the second. With
            // too few it returns a void value, whose fields read as empty, so the caller's
            // comparison fails instead of crashing.
            const auto found = qtest::standInRequestsOf (recordFile, method, n + 1);
            return found.size() > n ? found[n]["params"] : juce::var();
        }

        int countOf (const juce::String& method)
        {
            // Counts over the whole record of the test, not over the last turn. A check on a
            // single turn has to compare with a count taken before it.
            int count = 0;

            for (const auto& line : qtest::standInReceived (recordFile))
                count += line["method"].toString() == method ? 1 : 0;

            return count;
        }

        int markers() const    { return edit().getMarkerManager().getMarkers().size(); }
    };
}

using namespace core_agent_turn_run_detail;

class CoreAgentTurnRun : public TurnRunTest {};

//==============================================================================
TEST_F (CoreAgentTurnRun, ARunsCommandsChangeTheEditInOneStepAndItsUndoTakesThemBackInOne)
{
    // The run sends two commands under turn 1 and then ends with gesture g-1. The undo script asks
    // for an edit.undo that names the same turn and reports one project edit undone, so both
    // halves of the test speak of the same run.
    useScript (R"({"methods": {
        "run": {"steps": [
            {"daw_request": "track.add_blank", "args": {"name": "Pad"}, "turn": 1},
            {"daw_request": "marker.add", "args": {"position_s": 1, "name": "Drop"}, "turn": 1}],
            "end": {"event": "run_done", "gesture": "g-1"}},
        "undo": {"before": [{"daw_request": "edit.undo", "args": {"expect_agent": true, "turn": 1}, "turn": 0}],
                 "result": {"undone": {"gesture": "g-1"}, "daw_ops_undone": 1}}}})");
    setTrackCount (1);
    // Kept so that the undo can be checked against the edit as it was before the run added "Pad".
    const int tracksBefore = tracktion::engine::getAudioTracks (edit()).size();
    auto& undo = edit().getUndoManager();
    session->turnInputs().message = "lift the pad";

    // The command only starts the turn. The edits are made while the errand runs, so nothing can
    // be checked until it has ended.
    ok ("agent.run");
    awaitErrand();

    // The brief went along; the run's commands changed the edit, as one step of the turn.
    EXPECT_EQ (paramsOf ("run")["brief"].toString(), "lift the pad");
    EXPECT_NE (trackNamed ("Pad"), nullptr) << host.statusText();
    EXPECT_EQ (markers(), 1);
    // The step carries the name of the run's first command. Had marker.add opened a step of its
    // own, its name would be on top here.
    EXPECT_EQ (undo.getUndoDescription(), "Agent: track.add_blank");
    EXPECT_TRUE (host.saw (dawcore::turnlines::runWorking ("lift the pad", {}))) << host.statusText();

    // The turn closed behind it and its end went to the host.
    EXPECT_FALSE (session->turns().isActive());
    EXPECT_EQ (session->turns().gate.openBrainTurn(), 0);
    const auto landed = host.eventsOf ("landed");
    ASSERT_EQ (landed.size(), 1);
    EXPECT_EQ (landed[0]["turn"].toString(), "run");
    EXPECT_EQ (landed[0]["end"]["gesture"].toString(), "g-1");

    // agent.undo takes the run back through the brain, in one step, and lets go of its mark.
    session->turns().runMarks.push_back ({ "g-1", undo.getUndoDescriptions().size() });
    ok ("agent.undo", R"({"gesture": "g-1"})");
    awaitErrand();

    // Comparing the whole object as text also catches a field sent beside the gesture, which a
    // look at the gesture alone would miss.
    EXPECT_EQ (juce::JSON::toString (paramsOf ("undo"), true), "{\"gesture\": \"g-1\"}");
    EXPECT_EQ (trackNamed ("Pad"), nullptr) << host.statusText();
    EXPECT_EQ (markers(), 0);
    EXPECT_EQ (tracktion::engine::getAudioTracks (edit()).size(), tracksBefore);
    EXPECT_TRUE (session->turns().runMarks.empty()) << "the run's mark went with it";
    // A redo step under the run's name shows that the edit's own history was stepped back.
    // Removing the track and marker by new edits would leave nothing to redo.
    EXPECT_EQ (undo.getRedoDescription(), "Agent: track.add_blank") << "the run's step, taken back whole";
    const auto undone = host.eventsOf ("undone");
    ASSERT_EQ (undone.size(), 1);
    // The answer counts no proposals or levels, only one undone project edit, so the line speaks
    // of the project and not of a number of moves.
    EXPECT_EQ (undone[0]["line"].toString(), "undid the run's edits to the project");
    EXPECT_TRUE (undone[0]["refusal"].toString().isEmpty());

    // The user's redo brings the whole run back as one step.
    ok ("edit.redo");
    EXPECT_NE (trackNamed ("Pad"), nullptr);
    EXPECT_EQ (markers(), 1);
}

TEST_F (CoreAgentTurnRun, AnErrandNameNoErrandHasRunsAsTheAssistantsRun)
{
    useScript (R"({"methods": {"run": {"steps": [], "end": {"event": "run_done"}}}})");
    session->turnInputs().message = "make it louder";

    // "hello" is also the name of the request that greets the brain. That makes it a sharp test:
    // if the name were sent on as a request, the record would hold two of them.
    runErrand ("hello");

    // The brain was greeted and heard the edit before the run, which carried the brief.
    juce::StringArray methods;

    for (const auto& line : qtest::standInReceived (recordFile))
        if (const auto method = line["method"].toString(); method.isNotEmpty() && method != "auth")
            methods.add (method);

    // Asserted first because the lookup below subtracts one from the position of "run", and a
    // missing entry would give a negative index.
    ASSERT_TRUE (methods.contains ("run")) << methods.joinIntoString (",");
    EXPECT_EQ (methods[0], "hello") << methods.joinIntoString (",");
    EXPECT_EQ (methods[methods.indexOf ("run") - 1], "edit_state") << methods.joinIntoString (",");
    EXPECT_EQ (countOf ("run"), 1);
    EXPECT_EQ (paramsOf ("run")["brief"].toString(), "make it louder");
    EXPECT_EQ (countOf ("hello"), 1) << "the name is no request of its own";
}

TEST_F (CoreAgentTurnRun, TheChatRequestCarriesItsFieldsInOrderAndTheTurnClosesBehindIt)
{
    useScript (R"({"methods": {"chat": {"steps": [
        {"daw_request": "marker.add", "args": {"position_s": 1, "name": "Drop"}, "turn": 1}]}}})");
    setTrackCount (1);
    auto& inputs = session->turnInputs();
    inputs.message = "lift the vocal";
    inputs.chatMode = "ask";
    // The turn's model and effort: the session's choice, which the errand takes as it starts.
    session->modelChoice().effort = "high";
    session->modelChoice().model = "m1";
    inputs.chatSessionId = "s-7";

    runErrand ("chat");
    const auto params = paramsOf ("chat");
    ASSERT_TRUE (params.isObject());
    juce::StringArray keys;

    for (const auto& p : params.getDynamicObject()->getProperties())
        keys.add (p.name.toString());

    // The joined names pin both the set of fields and their order. "fast" and "agent" are there
    // although the test sets neither, and the pictures are absent because the list is empty.
    EXPECT_EQ (keys.joinIntoString (","), "message,mode,effort,model,fast,agent,session_id") << "no pictures, no images";
    EXPECT_EQ (params["message"].toString(), "lift the vocal");
    EXPECT_EQ (params["agent"].toString(), "auto");
    EXPECT_EQ (params["session_id"].toString(), "s-7");
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("thinking\xe2\x80\xa6"))) << "an ask chat thinks: " << host.statusText();

    // Closed: no open turn, the flag down, and the user's next edit is a step of its own.
    EXPECT_EQ (session->turns().gate.openBrainTurn(), 0);
    EXPECT_FALSE (session->turns().active().load());
    auto& undo = edit().getUndoManager();
    EXPECT_EQ (undo.getUndoDescription(), "Agent: marker.add");
    // A user's edit right after the turn shows whether the turn's undo step was closed. If it were
    // still open, the rename would join "Agent: marker.add", and the undo below would remove the
    // marker too.
    ok ("track.rename", R"({"track": "Audio 1", "name": "Lead"})");
    EXPECT_NE (undo.getUndoDescription(), "Agent: marker.add");
    ok ("edit.undo");
    EXPECT_NE (trackNamed ("Audio 1"), nullptr) << "the user's edit undoes alone";
    EXPECT_EQ (markers(), 1) << "the agent's marker stays";
    // The undo gave the track its name back: the brain hears of it in a flush of its own.
    awaitErrand();

    // Pictures go along only when there are some.
    inputs.pictures = { "/tmp/a.png" };
    runErrand ("chat");
    // Index 1 picks the second chat request, since the first one is still in the record.
    EXPECT_EQ (juce::JSON::toString (paramsOf ("chat", 1)["images"], true), "[\"/tmp/a.png\"]");
}

TEST_F (CoreAgentTurnRun, ARejectedTurnNeitherWaitsNorClosesATurn)
{
    // The error here is the answer to the request itself, so no turn begins. An error inside an
    // "end" event is a different path: that turn was accepted, and its failure leads to a resync.
    useScript (R"({"methods": {"chat": {"error": "no model here", "retryable": false}}})");
    // Raised by hand as a probe. A posted turn-closing call would lower it, and runErrand drains
    // the message loop before returning, so a flag that is still up proves none was posted. The
    // test lowers it itself at the end.
    session->turns().active() = true;

    runErrand ("chat");
    EXPECT_EQ (host.lines[host.lines.size() - 1], "chat rejected: no model here") << host.statusText();
    EXPECT_TRUE (session->turns().active().load()) << "no turn-closing call was posted";
    EXPECT_EQ (countOf ("boot_sync"), 0) << "nothing is resynced";
    EXPECT_TRUE (host.eventsOf ("landed").isEmpty());
    session->turns().active() = false;
}

TEST_F (CoreAgentTurnRun, ARejectedApplyKeepsThePlan)
{
    useScript (R"({"methods": {"apply_plan": {"error": "the plan is gone", "retryable": false}}})");
    session->turnInputs().pendingPlan = juce::JSON::parse (R"({"steps": [{"kind": "import"}]})");

    runErrand ("apply_plan");
    EXPECT_EQ (host.lines[host.lines.size() - 1], "apply rejected: the plan is gone") << host.statusText();
    // Compared as JSON text so that the plan's content is checked, not merely that some value is
    // left.
    EXPECT_EQ (juce::JSON::toString (session->turnInputs().pendingPlan, true), "{\"steps\": [{\"kind\": \"import\"}]}")
        << "a rejected apply keeps the plan";
}

TEST_F (CoreAgentTurnRun, APlanAppliedOverAChangedMixSaysSo)
{
    useScript (R"({"methods": {"apply_plan": {"end": {"event": "chat_done", "failed": 0, "changed_since_advised": true}}}})");
    session->turnInputs().pendingPlan = juce::JSON::parse (R"({"steps": [{"kind": "run"}]})");

    // The plan set above must be in place first, since the errand takes it from the session's
    // inputs. No step failed, so the note about the changed mix is the one thing added to
    // "applied".
    runErrand ("apply_plan");
    const auto line = juce::String::fromUTF8 ("applied \xe2\x80\x94 note: the mix changed since this plan was proposed");
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw (line); }, 5000)) << host.statusText();
}

TEST_F (CoreAgentTurnRun, AFailedEndTakesTheFailurePathAndResyncs)
{
    // The end carries both a reply and an error. The error must be told and the reply dropped, so
    // the host gets no "landed" event.
    useScript (R"({"methods": {"chat": {"end": {"event": "run_failed", "reply": "I would have", "error": "boom", "retryable": false}}}})");
    ASSERT_EQ (session->addBlankTrack ("Vox", false), "Vox");
    // Resyncs may already be in the record by now, so the check below looks for growth and not for
    // a fixed number.
    const int resyncsBefore = countOf ("boot_sync");

    runErrand ("chat");
    EXPECT_TRUE (host.saw ("chat failed: boom")) << host.statusText();
    EXPECT_TRUE (host.eventsOf ("landed").isEmpty()) << "the reply of a failed turn is not shown";
    EXPECT_GT (countOf ("boot_sync"), resyncsBefore) << "the brain may have applied part of the turn";
    EXPECT_FALSE (session->mixResults().chainsStale.load());
}

TEST_F (CoreAgentTurnRun, ACancelledTurnWhoseBrainWasRestartedSaysNothing)
{
    // The pause of 600 ms keeps the turn open long enough for the test to raise its flag before
    // the "cancelled" end arrives.
    useScript (R"({"methods": {"chat": {"steps": [{"sleep_ms": 600}], "end": {"event": "run_failed", "error": "cancelled"}}}})");
    ASSERT_EQ (session->addBlankTrack ("Vox", false), "Vox");

    ASSERT_TRUE (session->startErrand ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return countOf ("chat") == 1; }, 30000));
    // Sets by hand the state of a cancel that ran out of time. With it, the "cancelled" end
    // becomes one "restarted" event instead of a failure line, and the brain counts as down.
    session->brain().client().cancelExpired = true;
    awaitErrand();

    for (const auto& line : host.lines)
        EXPECT_FALSE (line.startsWith ("chat failed")) << host.statusText();

    const auto restarted = host.eventsOf ("restarted");
    ASSERT_EQ (restarted.size(), 1);
    EXPECT_TRUE (restarted[0]["text"].toString().contains ("restarted")) << restarted[0]["text"].toString();
    EXPECT_FALSE (session->brainLink().brainUp.load());
    // The turn uses the flag up, so a later turn that ends as cancelled is not taken for a
    // restart.
    EXPECT_FALSE (session->brain().client().cancelExpired.load());
}

TEST_F (CoreAgentTurnRun, AnAppliedPlanSaysWhatWasSkippedAndWhatFailed)
{
    // Of the three failed steps one is stale, which leaves 3 - 1 = 2 that couldn't be applied. The
    // reason skips the stale step's "moved" and the failure with no text, then takes the
    // violation's message ahead of the plain error "ignored".
    useScript (R"({"methods": {"apply_plan": {"end": {"event": "chat_done", "failed": 3, "stale": 1,
        "moves": [{"stem": "Vox", "type": "comp"}],
        "results": [{"ok": false, "stale": true, "error": "moved"}, {"ok": true},
                    {"ok": false, "error": "", "detail": {"violations": []}},
                    {"ok": false, "error": "ignored", "detail": {"violations": [{"message": "too loud for the bus"}]}}]}}}})");
    ASSERT_EQ (session->addBlankTrack ("Vox", false), "Vox");
    session->turnInputs().pendingPlan = juce::JSON::parse (R"({"steps": [{"kind": "run"}]})");

    runErrand ("apply_plan");
    EXPECT_EQ (juce::JSON::toString (paramsOf ("apply_plan")["plan"], true), "{\"steps\": [{\"kind\": \"run\"}]}");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return host.saw ("partly applied"); }, 5000)) << host.statusText();

    juce::StringArray lines;

    // The feed holds structured events beside plain lines, and only the strings are lines of text.
    for (const auto& e : host.feedEvents)
        if (e.isString())
            lines.add (e.toString());

    const auto utf8p = [] (const char* text) { return juce::String::fromUTF8 (text); };
    EXPECT_TRUE (lines.contains (utf8p ("1 step was skipped \xe2\x80\x94 what it pointed at moved since you approved it; ask again")))
        << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains (utf8p ("2 step(s) couldn't be applied \xe2\x80\x94 too loud for the bus"))) << lines.joinIntoString ("\n");

    // The end's moves go to the host with the landed turn, for what shows them.
    const auto landed = host.eventsOf ("landed");
    ASSERT_EQ (landed.size(), 1);
    EXPECT_EQ (landed[0]["end"]["moves"].size(), 1);
    // An applied plan is let go even when some of its steps failed, whereas a rejected one stays
    // pending.
    EXPECT_TRUE (session->turnInputs().pendingPlan.isVoid());

    // Every step applied: no line of skipped or failed steps.
    EXPECT_TRUE (dawcore::turnlines::planOutcome (juce::JSON::parse (R"({"failed": 0, "stale": 0})")).isEmpty());
    // Both failures are stale, so 2 - 2 = 0 remain and the second line is left out. The case also
    // covers the plural wording.
    EXPECT_EQ (dawcore::turnlines::planOutcome (juce::JSON::parse (R"({"failed": 2, "stale": 2})")),
               juce::StringArray (utf8p ("2 steps were skipped \xe2\x80\x94 what it pointed at moved since you approved it; ask again")));
    // Without violations to quote, the reason falls back to the step's own error.
    EXPECT_EQ (dawcore::turnlines::planOutcome (juce::JSON::parse (R"({"failed": 1, "results": [{"ok": false, "error": "no such bus"}]})")),
               juce::StringArray (utf8p ("1 step(s) couldn't be applied \xe2\x80\x94 no such bus")));
}

TEST_F (CoreAgentTurnRun, AWaitWithoutAnEndSaysWhatTheClientKnows)
{
    useScript (R"({"methods": {"chat": {"no_end": true}}})");
    // The idle limit is static and so shared by every session in the process. It is shortened to
    // 1.5 s for this turn and put back before any check, so a failure here cannot change the waits
    // of other tests.
    const int idleBefore = dawcore::TurnInputs::idleMs;
    dawcore::TurnInputs::idleMs = 1500;

    runErrand ("chat");
    dawcore::TurnInputs::idleMs = idleBefore;
    juce::String failure;

    for (const auto& line : host.lines)
        if (line.startsWith ("chat failed: "))
            failure = line;

    // The client's wording is not fixed here. The check asks only that some text follows the
    // prefix.
    EXPECT_GT (failure.length(), juce::String ("chat failed: ").length()) << "the client's error follows: " << host.statusText();
    EXPECT_FALSE (session->turns().active().load());
}

TEST_F (CoreAgentTurnRun, TheTurnsAskForWhatTheirInputsSay)
{
    // The agent named in the advise answer is expected in the status line. The auto mix ends with
    // "ok" false, yet it still lands as a turn below.
    useScript (R"({"methods": {
        "advise": {"agent": "claude", "end": {"event": "run_done", "advice": "", "moves": []}},
        "auto_mix": {"end": {"event": "run_done", "ok": false}},
        "apply_plan": {"end": {"event": "chat_done"}}}})");
    auto& inputs = session->turnInputs();
    inputs.message = "what would you change?";
    session->modelChoice().model = "m2";

    runErrand ("advise");
    EXPECT_EQ (paramsOf ("advise")["brief"].toString(), "what would you change?");
    EXPECT_EQ (paramsOf ("advise")["model"].toString(), "m2");
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("thinking (Claude)\xe2\x80\xa6"))) << host.statusText();

    // agent.auto_mix keeps its brief and says what was asked before the turn starts.
    ok ("agent.auto_mix", R"({"brief": "club mix"})");
    awaitErrand();
    EXPECT_EQ (paramsOf ("auto_mix")["brief"].toString(), "club mix");
    EXPECT_FALSE (paramsOf ("auto_mix").hasProperty ("print_midi"));
    const auto asked = host.eventsOf ("asked");
    ASSERT_EQ (asked.size(), 1);
    EXPECT_EQ (asked[0]["said"].toString(), juce::String::fromUTF8 ("auto mix \xe2\x80\x94 club mix"));

    inputs.pendingPlan = juce::JSON::parse (R"({"steps": [{"kind": "run"}]})");
    runErrand ("apply_plan");
    EXPECT_EQ (juce::JSON::toString (paramsOf ("apply_plan")["plan"], true), "{\"steps\": [{\"kind\": \"run\"}]}");
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("applying\xe2\x80\xa6"))) << host.statusText();

    juce::StringArray turnsLanded;

    for (const auto& e : host.eventsOf ("landed"))
        turnsLanded.add (e["turn"].toString());

    // The names follow the order of the turns. The host hears "automix" although the request to
    // the brain is called "auto_mix".
    EXPECT_EQ (turnsLanded.joinIntoString (","), "advise,automix,apply_plan");
}

TEST_F (CoreAgentTurnRun, TheCommandsRefuseWhatAHeadlessSessionCannotDo)
{
    // Arguments they need.
    EXPECT_EQ (refused ("agent.transpose"), "transpose needs a tonic");
    EXPECT_TRUE (refused ("agent.reference").contains ("path")) << "no chooser of the user's to open";

    // A turn runs: another refuses as busy, and a command it would queue has no queue here.
    useScript (R"({"methods": {"run": {"steps": [{"sleep_ms": 800}]}}})");
    // Started without waiting, so the refusals below meet a running turn. They have to be asked
    // for within the 800 ms the script sleeps.
    ASSERT_TRUE (session->startErrand ("run"));
    const auto busy = juce::String::fromUTF8 (dawcmd::Call::brainBusyText);
    EXPECT_EQ (refused ("agent.run"), busy);
    EXPECT_EQ (refused ("agent.auto_mix"), busy);
    EXPECT_EQ (refused ("agent.advise"), busy);
    EXPECT_EQ (refused ("agent.undo"), busy);
    // A valid tonic is given, so the refusal can only come from the running turn and not from the
    // missing argument checked above.
    EXPECT_EQ (refused ("agent.transpose", R"({"tonic": "D"})"), busy);
    awaitErrand();
    EXPECT_EQ (session->turnInputs().transposeTonic, "") << "a refused transpose keeps nothing";
}

//==============================================================================
TEST (CoreAgentTurnUndoLine, TheAnswerReadsAsOneLine)
{
    // The ending is added whenever project edits are still pending. It names no number, so one and
    // two pending edits read the same.
    const juce::String pending = juce::String::fromUTF8 (" \xc2\xb7 its timeline edit was left alone (already undone with Ctrl+Z, or edited since)");

    // Proposals are counted as moves, and levels join them in the brackets or stand alone as "put
    // back". With neither, undone project edits give the project line. The scope "single" replaces
    // the count altogether, so its 5 proposals do not show, and an answer without "undone" gives
    // the bare word.
    const struct { const char* answer; juce::String line; } cases[] = {
        { R"({"undone": {"proposals": 1}})", "undid the run (1 move)" },
        { R"({"undone": {"proposals": 3, "levels": 2}})", "undid the run (3 moves, 2 levels)" },
        { R"({"undone": {"levels": 1}})", "undid the run (1 level put back)" },
        { R"({"undone": {"levels": 4}})", "undid the run (4 levels put back)" },
        { R"({"undone": {}, "daw_ops_undone": 2})", "undid the run's edits to the project" },
        { R"({"undone": {}})", "undid the run (0 moves)" },
        { R"({"undone": {"proposals": 5, "scope": "single"}})",
          juce::String::fromUTF8 ("undid the last move (run history exhausted \xe2\x80\x94 press again for earlier)") },
        { R"({})", "undone" },
        { R"({"undone": {"proposals": 1}, "daw_ops_pending": 1})", "undid the run (1 move)" + pending },
        { R"({"undone": {}, "daw_ops_undone": 1, "daw_ops_pending": 2})", "undid the run's edits to the project" + pending },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawcore::turns::undoLine (juce::JSON::parse (c.answer)), c.line) << c.answer;
}

TEST_F (CoreAgentTurnRun, ALandedTurnsMixResultIsTakenIntoTheEditOfASessionNothingHolds)
{
    // Each end carries the master's gain in its chains; the stand-in reads its script once. A
    // result taken on the errand thread behind waiting co-edits reads the chains afresh: the
    // brain holds -7 dB by then.
    useScript (R"({"methods": {
        "chat": {"end": {"event": "chat_done", "reply": "done", "chains": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -5}]}}}},
        "run": {"end": {"event": "run_done", "chains": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -7}]}}}},
        "get_chains": {"result": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -7}]}}},
        "advise": {"end": {"event": "run_done", "advice": "cut the lows", "chains": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -9}]}}}},
        "auto_mix": {"end": {"event": "run_done", "chat": "nothing to mix", "chains": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -11}]}}}},
        "undo": {"result": {"undone": {"gesture": "g-1", "proposals": 2}, "chains": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -7}]}}}}}})");

    auto& nodes = dawcore::mixapply::chainNodes (*session);
    ASSERT_EQ (nodes.count ("master"), 1u);
    // The pointer is read again after each of the five turns, so the test relies on results being
    // written into this same node.
    auto* master = nodes.at ("master");
    // The undo errand is started by name and gets no arguments, so its gesture has to be set in
    // the inputs beforehand.
    session->turnInputs().undoGesture = "g-1";

    // The cases build on each other and must keep this order. Chat sets -5 dB and the run -7. The
    // ends of advise and automix carry -9 and -11, but the gain must stay at -7. The undo brings
    // -7 again, so there the counter, not the gain, shows that a result was taken.
    const struct { const char* errand; bool applies; float gainAfter; const char* line; } cases[] = {
        { "chat", true, -5.0f, "applied" },
        { "run", true, -7.0f, "mix applied" },
        { "advise", false, -7.0f, nullptr },
        { "automix", false, -7.0f, nullptr },
        { "undo", true, -7.0f, "undid the run (2 moves)" },
    };

    for (const auto& c : cases)
    {
        const int before = session->mixResults().mixResultsApplied;
        runErrand (c.errand);

        // An applied result may arrive after the errand has ended, so its count is waited for. In
        // the other case runErrand has already drained the message loop, so the count can be
        // compared at once.
        if (c.applies)
            ASSERT_TRUE (qtest::pumpUntil ([&] { return session->mixResults().mixResultsApplied > before; }, 5000)) << c.errand;
        else
            EXPECT_EQ (session->mixResults().mixResultsApplied, before) << c.errand;

        EXPECT_NEAR (master->getStemGainDb(), c.gainAfter, 1.0e-6f) << c.errand;

        // A null line means the case makes no claim about the status text.
        if (c.line != nullptr)
            EXPECT_TRUE (host.saw (c.line)) << c.errand << ": " << host.statusText();
    }
}
