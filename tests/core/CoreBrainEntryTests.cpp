// The brain's command entry on a headless session, through the real stand-in brain: the
// guards and the service requests answered by their request ids, the turn's commands one
// undo step with bare replies naming their snapshot, the renames and co-edits a reply takes,
// and a command that needs the user's yes put to the host or refused without one.

#include "tests/support/CoreBrainFixture.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/AgentGuards.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/EditTracksSpecial.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"

namespace core_brain_entry_tests
{
    namespace te = tracktion::engine;

    /** An ErrandHost that asks the user while `canAsk` (the answers are KeepingHost's). */
    struct AskingHost : qtest::ErrandHost
    {
        bool asksTheUser() const override { return canAsk; }
        bool canAsk = true;
    };

    class CoreBrainEntry : public qtest::StandInBrainTest<qtest::SessionTestWith<AskingHost>>
    {
    protected:
        static juce::String text (const juce::var& v) { return juce::JSON::toString (v, true); }

        /** The whole received lines, parsed. */
        juce::Array<juce::var> received() { return qtest::standInReceived (recordFile); }
    };
}

using core_brain_entry_tests::CoreBrainEntry;
namespace te = tracktion::engine;

TEST_F (CoreBrainEntry, RefusalsAndServiceRequestsAreAnsweredByTheirRequestId)
{
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"coedits.take","args":{}},
        {"daw_request":"routing.apply","args":"x"},
        {"daw_request":"device.enable","args":{"track":"master","device":"limiter","on":false}},
        {"daw_request":"track.set_gain","args":{"track":"master","gain_db":-3}},
        {"daw_request":"nope.x","args":{}},
        {"daw_request":"session.export","args":{"file":"/tmp/elsewhere/mix.wav"}},
        {"daw_request":"nope.x","args":{},"run_id":9}
    ]}}})");

    // The master: an eq, its limiter and its fader after it (the user's).
    auto* master = dawcore::chainFor (*session, "master");
    ASSERT_NE (master, nullptr);
    master->setChain (juce::JSON::parse (R"({"entries":[{"type":"eq"},{"type":"limiter"},{"type":"gain","gain_db":0}]})"));
    const auto undoBefore = edit().getUndoManager().getUndoDescription();

    runErrandToEnd ("chat");

    EXPECT_EQ (text (replyTo (1)), R"({"ok": true})");                                      // nothing queued: no "coedits"
    EXPECT_EQ (text (replyTo (2)), R"({"ok": false, "error": "routing.apply: no payload"})");
    EXPECT_EQ (replyTo (3)["error"].toString(),
               juce::String::fromUTF8 ("a limiter on the master is not the engineer's to change \xe2\x80\x94 only you can "
                                       "switch it off, remove it or move it"));
    EXPECT_TRUE (replyTo (4)["error"].toString().startsWith ("gain sits after the master's limiter")) << text (replyTo (4));
    EXPECT_EQ (text (replyTo (5)), R"({"ok": false, "error": "unknown command: nope.x"})");
    EXPECT_FALSE ((bool) replyTo (6)["ok"]) << text (replyTo (6));
    EXPECT_TRUE (replyTo (6)["error"].toString().isNotEmpty());
    EXPECT_FALSE (juce::File ("/tmp/elsewhere/mix.wav").exists());

    const auto stale = qtest::standInReplyLine (received(), 7);
    ASSERT_GE (stale, 0);
    EXPECT_EQ (text (received()[stale]["result"]),
               R"({"ok": false, "error": "the DAW stopped waiting for that run; the command was not run"})");
    // A command that ran says how long it took; the stale request ran nothing.
    EXPECT_FALSE (received()[stale].hasProperty ("app_ms"));
    EXPECT_TRUE (received()[qtest::standInReplyLine (received(), 5)].hasProperty ("app_ms"));

    // Nothing refused changed the master or the history.
    EXPECT_EQ (master->getChainVar()["entries"].size(), 3);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), undoBefore);
    EXPECT_FALSE (dawsession::agentTurnActiveFlag().load());
}

TEST_F (CoreBrainEntry, ARequestThatCannotBeReadIsAnsweredByItsIdAndChangesNothing)
{
    // 1: a NUL escape in an argument; 50: a raw NUL byte inside the line; 2: the next request,
    // read in step after both. The first is awaited for at most a second.
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"track.rename","args":{"track":"Audio 1","name":"Lead\u0000x"},"timeout_ms":1000},
        {"raw":"{\"daw_request\":50,\"command\":\"track.rename\",\"args\":{\"track\":\"Audio 1\",\"name\":\"B\u0000\"}}\n"},
        {"daw_request":"nope.x","args":{}}
    ]}}})");

    edit().ensureNumberOfAudioTracks (1);
    te::getAudioTracks (edit())[0]->setName ("Audio 1");
    const auto undoBefore = edit().getUndoManager().getUndoDescription();
    runErrandToEnd ("chat");

    const auto lines = received();

    for (const int id : { 1, 50 })
    {
        SCOPED_TRACE (id);
        const int at = qtest::standInReplyLine (lines, id);
        ASSERT_GE (at, 0) << "no reply";
        EXPECT_EQ (text (lines[at]["result"]),
                   R"({"ok": false, "error": "the request holds the character U+0000, which the DAW cannot read - send the text without it"})");
        EXPECT_FALSE (lines[at].hasProperty ("app_ms"));
    }

    // The first was answered while the brain still waited for it, before it sent the next.
    const int firstAt = qtest::standInReplyLine (lines, 1), nextAt = qtest::standInReplyLine (lines, 2);
    EXPECT_GE (firstAt, 0);
    EXPECT_LT (firstAt, nextAt);
    EXPECT_EQ (text (replyTo (2)), R"({"ok": false, "error": "unknown command: nope.x"})");

    // Nothing of either ran.
    EXPECT_EQ (te::getAudioTracks (edit())[0]->getName(), "Audio 1");
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), undoBefore);
    EXPECT_EQ (session->brain().client().unreadableLines, 0);
}

TEST_F (CoreBrainEntry, ATakeInProgressRefusesWhatMovesThePlayhead)
{
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"transport.seek","args":{"position_s":2},"turn":1},
        {"daw_request":"marker.add","args":{"position_s":1,"name":"Drop"},"turn":1}
    ]}}})");

    host.taking = true;
    runErrandToEnd ("chat");
    host.taking = false;

    const auto refused = replyTo (1);
    EXPECT_EQ (text (refused), R"({"ok": false, "error": "stop recording first - moving the playhead ends the take in progress"})");
    EXPECT_EQ (edit().getTransport().getPosition().inSeconds(), 0.0);

    // What leaves the playhead alone runs during the take.
    EXPECT_TRUE ((bool) replyTo (2)["ok"]) << text (replyTo (2));
    EXPECT_EQ (edit().getMarkerManager().getMarkers().size(), 1);
}

TEST_F (CoreBrainEntry, CommandsOfOneTurnAreOneUndoStepAndBareRepliesNameTheirSnapshot)
{
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"marker.add","args":{"position_s":1,"name":"Drop"},"turn":1},
        {"daw_request":"tempo.set","args":{"bpm":100},"turn":1},
        {"daw_request":"section.add","args":{"start_s":0,"end_s":4,"name":"Intro"},"turn":1}
    ]}}})");

    const double bpmBefore = edit().tempoSequence.getTempo (0)->getBpm();
    runErrandToEnd ("chat");

    // The bare success of a marker command: its snapshot's seq and the markers now.
    const auto marker = replyTo (1);
    EXPECT_TRUE ((bool) marker["ok"]) << text (marker);
    ASSERT_TRUE (marker["now"]["markers"].isArray()) << text (marker);
    EXPECT_EQ (marker["now"]["markers"].size(), 1);

    // snapshot_seq is the seq of the edit_state the brain received just before the reply.
    juce::var lastState;
    for (const auto& line : received())
    {
        if (line["method"].toString() == "edit_state")
            lastState = line["params"];
        if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == 1)
            break;
    }
    ASSERT_TRUE (lastState.isObject());
    EXPECT_GT ((int) marker["snapshot_seq"], 0);
    EXPECT_EQ ((int) marker["snapshot_seq"], (int) lastState["seq"]);
    EXPECT_EQ (dawcore::brainentry::storedSnapshotSeq (*session), session->brainLink().snapshotSeq);

    // A reply with a field of its own carries no picture.
    const auto section = replyTo (3);
    EXPECT_EQ ((int) section["section"], 0) << text (section);
    EXPECT_FALSE (section.hasProperty ("now"));
    EXPECT_GT ((int) section["snapshot_seq"], (int) marker["snapshot_seq"]);

    // The three changes are one undo step named after the turn's first command.
    auto& undo = edit().getUndoManager();
    EXPECT_EQ (undo.getUndoDescription(), "Agent: marker.add");
    EXPECT_DOUBLE_EQ (edit().tempoSequence.getTempo (0)->getBpm(), 100.0);
    EXPECT_NE (session->turns().gate.turnOfUndo (undo), 0);
    undo.undo();
    EXPECT_EQ (edit().getMarkerManager().getMarkers().size(), 0);
    EXPECT_DOUBLE_EQ (edit().tempoSequence.getTempo (0)->getBpm(), bpmBefore);
    EXPECT_TRUE (edit().getArrangerTrack() == nullptr || edit().getArrangerTrack()->getClips().isEmpty());
    EXPECT_FALSE (dawsession::agentTurnActiveFlag().load());
}

TEST_F (CoreBrainEntry, ARenameRepliesWithTheRenamesAndTheCoeditsWaiting)
{
    useScript (R"({"methods":{"chat":{"steps":[
        {"sleep_ms":1000},
        {"daw_request":"track.rename","args":{"track":"Audio 1","name":"Drums"},"turn":1},
        {"daw_request":"coedits.take","args":{}}
    ]}}})");

    setTrackCount (1);

    // The errand sends what waits before its turn: the user's co-edits come during the turn.
    ASSERT_TRUE (session->startErrand ("chat"));
    ASSERT_FALSE (requestsOf ("chat").isEmpty());
    link().enqueue ("/api/mute?stem=Bass&muted=1");
    link().enqueue ("/api/mute?stem=Keys&muted=1");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 60000));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return replyTo (2).isObject(); }, 5000));

    const auto renamed = replyTo (1);
    EXPECT_EQ (renamed["name"].toString(), "Drums") << text (renamed);
    EXPECT_EQ (text (renamed["renames"]), R"([{"old": "Audio 1", "new": "Drums"}])");
    // The user's two co-edits go along; the command queued none of its own.
    EXPECT_EQ (renamed["coedits"].size(), 2) << text (renamed);
    EXPECT_FALSE (renamed.hasProperty ("coedits_own"));
    EXPECT_FALSE (renamed.hasProperty ("now"));

    // Taken once: the next take finds nothing.
    EXPECT_EQ (text (replyTo (2)), R"({"ok": true})");
    EXPECT_EQ (dawcore::brainentry::queuedCoeditCount (*session), 0);
}

TEST_F (CoreBrainEntry, ACommandThatNeedsTheUsersYesIsPutToTheHostOrRefusedWithoutOne)
{
    useScript (R"({"methods":{
        "chat":{"steps":[
            {"daw_request":"return.remove","args":{"id":"verb"},"turn":1},
            {"daw_request":"return.remove","args":{"id":"verb","confirm_only":true},"turn":1},
            {"daw_request":"marker.add","args":{"position_s":1,"confirm_only":true},"turn":1}]},
        "run":{"steps":[
            {"daw_request":"return.remove","args":{"id":"verb"},"turn":2}]}}})");

    host.answers = { false, true };
    runErrandToEnd ("chat");

    // Each question named the command and was acknowledged first.
    ASSERT_EQ (host.questions.size(), 2) << host.questions.joinIntoString (" | ");
    for (const auto& question : host.questions)
        EXPECT_TRUE (question.startsWith ("The agent wants to remove fx return \"verb\".")) << question;

    juce::Array<int> acks;
    for (const auto& line : received())
        if (line.hasProperty ("daw_ack"))
            acks.add ((int) line["daw_ack"]);
    EXPECT_TRUE (acks.contains (1) && acks.contains (2));
    EXPECT_FALSE (acks.contains (3));

    EXPECT_EQ (text (replyTo (1)), R"({"ok": false, "error": "the user declined"})");
    EXPECT_EQ (text (replyTo (2)), R"({"ok": true, "confirmed": true})");
    EXPECT_EQ (replyTo (3)["error"].toString(),
               "confirm_only is for a command that needs the user's yes; 'marker.add' does not");
    EXPECT_EQ (edit().getMarkerManager().getMarkers().size(), 0);

    // A host that asks nobody: there is nowhere to ask.
    host.canAsk = false;
    runErrandToEnd ("run");
    EXPECT_EQ (host.questions.size(), 2);
    EXPECT_EQ (replyTo (4)["error"].toString(), "'return.remove' needs the user to confirm it, and there is no window to ask in");
    EXPECT_FALSE (dawsession::agentTurnActiveFlag().load());
}

TEST_F (CoreBrainEntry, ARenameCarriesWhatTheSessionHoldsForTheBrain)
{
    setTrackCount (2);
    te::getAudioTracks (edit())[1]->setName ("Audio 10");
    session->brainLink().brainStemNames = { "Audio 1", "Audio 10" };
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.registerLock);
        queues.registerQueue = { "/a.wav\nAudio 1\n0\nAudio 1", "/b.wav\nAudio 10\n0\nAudio 10" };
    }
    link().enqueue ("/api/mute?stem=Audio%201&muted=1");
    link().enqueue ("/api/send?source=Audio%201");
    link().enqueue ("/api/mute?stem=Audio%2010&muted=1");

    ASSERT_EQ (run ("track.rename", R"({"track":"Audio 1","name":"Drums"})")["name"].toString(), "Drums");

    EXPECT_EQ (session->brainLink().brainStemNames.joinIntoString (","), "Drums,Audio 10");
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.registerLock);
        EXPECT_EQ (queues.registerQueue.joinIntoString ("|"), "/a.wav\nDrums\n0\nDrums|/b.wav\nAudio 10\n0\nAudio 10");
    }

    // A longer name that starts with the old one is left alone.
    auto reply = juce::var (new juce::DynamicObject());
    const auto taken = dawcore::brainentry::takeRenamesAndCoeditsInto (*session, reply);
    EXPECT_EQ (taken.joinIntoString (" "), "/api/mute?stem=Drums&muted=1 /api/send?source=Drums /api/mute?stem=Audio%2010&muted=1");
    EXPECT_EQ (text (reply["renames"]), R"([{"old": "Audio 1", "new": "Drums"}])");
    EXPECT_TRUE (dawcore::brainentry::takePendingRenames (*session).isVoid()) << "taken once";
}

TEST_F (CoreBrainEntry, ARoutingPayloadKeepsTheUsersLimiterTailAndIsAnsweredAfterASnapshot)
{
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"routing.apply","args":{"command":"device.add","asked":{"track":"master","type":"comp"},
            "chains":{"master":{"entries":[{"type":"comp","uid":"c1"},{"type":"gain","uid":"g","gain_db":6}]}}}}
    ]}}})");

    auto* master = dawcore::chainFor (*session, "master");
    ASSERT_NE (master, nullptr);
    master->setChain (juce::JSON::parse (R"({"entries":[{"type":"eq","uid":"e"},{"type":"limiter","uid":"l"},{"type":"gain","uid":"g","gain_db":-1}]})"));

    runErrandToEnd ("chat");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return replyTo (1).isObject(); }, 5000));
    EXPECT_EQ (text (replyTo (1)), R"({"ok": true})");

    // The brain's comp is applied in front of the user's limiter and fader, which stay as they were.
    const auto entries = master->getChainVar()["entries"];
    ASSERT_TRUE (entries.isArray()) << text (master->getChainVar());
    juce::StringArray uids;
    for (auto& e : *entries.getArray())
        uids.add (e["uid"].toString());
    EXPECT_EQ (uids.joinIntoString (","), "c1,l,g");
    EXPECT_DOUBLE_EQ ((double) entries[2]["gain_db"], -1.0);

    // A snapshot of the applied chain went to the brain before the answer.
    juce::var lastState;
    bool replied = false;
    for (const auto& line : received())
    {
        if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == 1)
        {
            replied = true;
            break;
        }
        if (line["method"].toString() == "edit_state")
            lastState = line["params"];
    }
    ASSERT_TRUE (replied);
    ASSERT_TRUE (lastState.isObject());
    EXPECT_TRUE (text (lastState["master"]).contains ("\"comp\"")) << text (lastState["master"]);
}

namespace core_brain_entry_tests
{
    /** A host that keeps each question's answer for the test to give, and the questions
        taken down. */
    struct HoldingHost : qtest::KeepingHost
    {
        bool asksTheUser() const override { return true; }
        void ask (const juce::String& question, std::function<void (bool)> answer) override
        {
            questions.add (question);
            held.push_back (std::move (answer));
        }
        void questionWithdrawn (const juce::String& question) override { withdrawn.add (question); }

        std::vector<std::function<void (bool)>> held;
        juce::StringArray withdrawn;
    };

    using CoreBrainEntryAbandon = qtest::SessionTestWith<HoldingHost>;
}

using core_brain_entry_tests::CoreBrainEntryAbandon;

TEST_F (CoreBrainEntryAbandon, AQuestionTheBrainGaveUpOnIsWithdrawnAndItsAnswerRunsNothing)
{
    const auto expired = juce::String::fromUTF8 ("\xe2\x9a\xa0 the agent's request expired before you answered \xe2\x80\x94 nothing was run");
    struct Case { int request; bool abandoned; bool yes; const char* reply; };
    const Case cases[] = {
        { 7, true,  true,  "" },                                              // given up on: nothing runs, no reply
        { 8, false, false, R"({"ok": false, "error": "the user declined"})" },  // still waited for: answered
    };

    ASSERT_NE (session->brain().client().onDawAbandon, nullptr) << "the session listens for the brain giving up";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request);
        host.held.clear();
        host.questions.clear();
        host.withdrawn.clear();
        host.lines.clear();
        juce::StringArray replies;

        dawcore::brainentry::answer (*session, "return.remove", juce::JSON::parse (R"({"id": "verb"})"), 0, c.request,
                                     [&replies] (const juce::var& r) { replies.add (juce::JSON::toString (r, true)); });
        ASSERT_EQ (host.held.size(), 1u);
        ASSERT_EQ (host.questions.size(), 1);

        if (c.abandoned)
        {
            // As the brain's line "daw_abandon" reaches the session.
            session->brain().client().onDawAbandon (c.request);
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! host.withdrawn.isEmpty(); }, 5000));
            EXPECT_EQ (host.withdrawn, host.questions);
            EXPECT_TRUE (host.lines.contains (expired)) << host.lines.joinIntoString (" | ");

            // Given up on twice, it is withdrawn once.
            dawcore::brainentry::abandon (*session, c.request);
            EXPECT_EQ (host.withdrawn.size(), 1);
        }

        host.held[0] (c.yes);
        EXPECT_EQ (replies.joinIntoString (""), c.reply);
        EXPECT_EQ (session->askedRequests().count (c.request), 0u) << "an answered question is no longer open";

        if (! c.abandoned)
            EXPECT_TRUE (host.withdrawn.isEmpty());
    }
}
