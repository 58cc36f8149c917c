// The brain's command entry against the real stand-in brain over real sockets: the
// stand-in sends daw_request lines during a turn, the window guards, asks, runs and
// answers them, and the stand-in's record of received lines shows the replies (the
// session's own entry, the reply's renames and co-edits and a request the brain client cannot
// read are tested headless: tests/core/CoreBrainEntryTests.cpp).
#include "daw/agent/SharedBrain.h"
#include "tests/support/FeedListing.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/MarkerManager.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/app/AppConfirmButtons.h"
#include "tests/app/AppStandInBrainFixture.h"

#include <atomic>
#include <thread>


namespace te = tracktion::engine;

namespace command_entry_detail
{
    inline juce::Array<juce::var> entryReceived (const juce::File& record) { return qtest::standInReceived (record); }

    /** The whole daw_reply line the stand-in received for a request id; void when none. */
    inline juce::var entryReplyLine (const juce::File& record, int id)
    {
        for (const auto& line : entryReceived (record))
            if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == id)
                return line;

        return {};
    }

    inline juce::String entryText (const juce::var& v) { return juce::JSON::toString (v, true); }
}

using namespace command_entry_detail;

class AppCommandEntry : public AppStandInBrainTest
{
protected:
    /** The stand-in sends these steps during the turn of the given method. */
    void script_ (const juce::String& json) { ASSERT_TRUE (script.replaceWithText (json)); }

    void openWindow()
    {
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
    }

    /** Runs a turn errand to its end, with the posted steps delivered. */
    void runTurn (const juce::String& errand)
    {
        ASSERT_TRUE (w->startAction (errand));
        ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000)) << errand;
        entryPostedRan();
    }

    /** Runs the message loop until the steps the turn posted (and what they posted) ran. */
    static void entryPostedRan()
    {
        for (int round = 0; round < 3; ++round)
            ASSERT_TRUE (qtest::runOnMessageThread ([] {}));
    }

    juce::var resultOf (int id) { return entryReplyLine (record, id)["result"]; }
};

TEST_F (AppCommandEntry, RefusalsAndServiceRequestsAreAnsweredByTheirRequestId)
{
    script_ (R"({"methods":{"chat":{"steps":[
        {"daw_request":"coedits.take","args":{}},
        {"daw_request":"routing.apply","args":"x"},
        {"daw_request":"device.enable","args":{"track":"master","device":"limiter","on":false}},
        {"daw_request":"track.set_gain","args":{"track":"master","gain_db":-3}},
        {"daw_request":"nope.x","args":{}},
        {"daw_request":"nope.x","args":{},"run_id":9}
    ]}}})");

    openWindow();
    // The master: an eq, its limiter and its fader after it (the user's).
    w->trackedNodes.at ("master")->setChain (juce::JSON::parse (R"({"entries":[{"type":"eq"},{"type":"limiter"},{"type":"gain","gain_db":0}]})"));
    // The session timer reports the engine's facts (the tempo map the brain does not hold yet)
    // as co-edits on its next tick, which on a busy machine may fall inside the turn and
    // give coedits.take something to take: the test holds the timer.
    w->stopSessionTimer();
    runTurn ("chat");

    EXPECT_EQ (entryText (resultOf (1)), R"({"ok": true})");                                 // nothing queued: no "coedits"
    EXPECT_EQ (entryText (resultOf (2)), R"({"ok": false, "error": "routing.apply: no payload"})");
    EXPECT_EQ (resultOf (3)["error"].toString(),
               juce::String::fromUTF8 ("a limiter on the master is not the engineer's to change \xe2\x80\x94 only you can "
                                       "switch it off, remove it or move it"));
    EXPECT_TRUE (resultOf (4)["error"].toString().startsWith ("gain sits after the master's limiter")) << entryText (resultOf (4));
    EXPECT_EQ (entryText (resultOf (5)), R"({"ok": false, "error": "unknown command: nope.x"})");

    const auto stale = entryReplyLine (record, 6);
    EXPECT_EQ (entryText (stale["result"]),
               R"({"ok": false, "error": "the DAW stopped waiting for that run; the command was not run"})");
    EXPECT_FALSE (stale.hasProperty ("app_ms"));
    EXPECT_TRUE (entryReplyLine (record, 5).hasProperty ("app_ms"));

    // Each refusal is a refused tool line in the engineer feed.
    int refusedLines = 0;
    for (const auto* line : qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::tool))
        refusedLines += line->pendingCall == 0 && line->failed && line->toolNow == "refused" ? 1 : 0;
    EXPECT_EQ (refusedLines, 3);
}

TEST_F (AppCommandEntry, ARoutingPayloadKeepsTheUsersLimiterTailAndIsAnsweredAfterASnapshot)
{
    script_ (R"({"methods":{"chat":{"steps":[
        {"daw_request":"routing.apply","args":{"command":"device.add","asked":{"track":"master","type":"comp"},
            "chains":{"master":{"entries":[{"type":"comp","uid":"c1"},{"type":"gain","uid":"g","gain_db":6}]}}}},
        {"sleep_ms":1500}
    ]}}})");

    openWindow();
    w->trackedNodes.at ("master")->setChain (juce::JSON::parse (
        R"({"entries":[{"type":"eq","uid":"e"},{"type":"limiter","uid":"l"},{"type":"gain","uid":"g","gain_db":-1}]})"));
    // The payload as applied, before the turn's own end result takes its place.
    ASSERT_TRUE (w->startAction ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->mixResultsApplied > 0; }, 20000));
    const auto applied = w->lastMixResult;
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    entryPostedRan();

    const auto result = resultOf (1);
    EXPECT_TRUE ((bool) result["ok"]) << entryText (result);

    // The brain's comp is applied in front of the user's limiter and fader, which stay as they were.
    const auto master = applied["chains"]["master"]["entries"];
    ASSERT_TRUE (master.isArray()) << entryText (applied);
    juce::StringArray uids;
    for (auto& e : *master.getArray())
        uids.add (e["uid"].toString());
    EXPECT_EQ (uids.joinIntoString (","), "c1,l,g");
    EXPECT_DOUBLE_EQ ((double) master[2]["gain_db"], -1.0);

    // A snapshot went to the brain before the answer.
    int snapshotAt = -1, replyAt = -1, index = 0;
    for (const auto& line : entryReceived (record))
    {
        if (line["method"].toString() == "edit_state")
            snapshotAt = index;
        if (line.hasProperty ("daw_reply"))
            replyAt = index;
        ++index;
    }
    EXPECT_GE (snapshotAt, 0);
    EXPECT_LT (snapshotAt, replyAt);
}

TEST_F (AppCommandEntry, CommandsOfOneTurnAreOneUndoStepAndBareRepliesNameTheirSnapshot)
{
    script_ (R"({"methods":{"chat":{"steps":[
        {"daw_request":"marker.add","args":{"position_s":1,"name":"Drop"},"turn":1},
        {"daw_request":"tempo.set","args":{"bpm":100},"turn":1},
        {"daw_request":"section.add","args":{"start_s":0,"end_s":4,"name":"Intro"},"turn":1}
    ]}}})");

    openWindow();
    auto& edit = *w->getEdit();
    const double bpmBefore = edit.tempoSequence.getTempo (0)->getBpm();
    runTurn ("chat");

    // The bare success of a marker command: its snapshot's seq and the markers now.
    const auto marker = resultOf (1);
    EXPECT_TRUE ((bool) marker["ok"]) << entryText (marker);
    ASSERT_TRUE (marker["now"]["markers"].isArray()) << entryText (marker);
    EXPECT_EQ (marker["now"]["markers"].size(), 1);
    EXPECT_LE (marker["now"]["markers"].size(), 64);

    // snapshot_seq is the seq of the edit_state the brain received just before the reply.
    juce::var lastState;
    for (const auto& line : entryReceived (record))
    {
        if (line["method"].toString() == "edit_state")
            lastState = line["params"];
        if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == 1)
            break;
    }
    ASSERT_TRUE (lastState.isObject());
    EXPECT_EQ ((int) marker["snapshot_seq"], (int) lastState["seq"]);

    // A reply with a field of its own carries no picture.
    const auto section = resultOf (3);
    EXPECT_EQ ((int) section["section"], 0) << entryText (section);
    EXPECT_FALSE (section.hasProperty ("now"));
    EXPECT_GT ((int) section["snapshot_seq"], (int) marker["snapshot_seq"]);

    // The three changes are one undo step named after the turn's first command.
    auto& undo = edit.getUndoManager();
    EXPECT_EQ (undo.getUndoDescription(), "Agent: marker.add");
    EXPECT_DOUBLE_EQ (edit.tempoSequence.getTempo (0)->getBpm(), 100.0);
    // The turn gate knows the step as the turn's, so agent.undo can find it.
    EXPECT_NE (w->turnGate.turnOfUndo (undo), 0);
    undo.undo();
    EXPECT_EQ (edit.getMarkerManager().getMarkers().size(), 0);
    EXPECT_DOUBLE_EQ (edit.tempoSequence.getTempo (0)->getBpm(), bpmBefore);
    EXPECT_TRUE (edit.getArrangerTrack() == nullptr || edit.getArrangerTrack()->getClips().isEmpty());
    EXPECT_FALSE (dawsession::agentTurnActiveFlag().load());

    // The tool line reads the tempo back before and after.
    const EngineerPanel::FeedView::Block* tempoLine = nullptr;

    for (const auto* line : qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::tool))
        if (line->toolKey == "tempo.set")
            tempoLine = line;

    ASSERT_NE (tempoLine, nullptr) << qtest::feedTexts (*w->engineerPanel).joinIntoString ("\n");
    EXPECT_EQ (tempoLine->toolWas, juce::String (bpmBefore, 1) + " BPM");
    EXPECT_EQ (tempoLine->toolNow, "100.0 BPM");
}

TEST_F (AppCommandEntry, ACommandThatNeedsTheUsersYesAsksInAWindowOrIsRefusedWithoutOne)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (tools/test.sh runs the tests under Xvfb)";

    script_ (R"({"methods":{
        "chat":{"steps":[
            {"daw_request":"return.remove","args":{"id":"verb"},"turn":1},
            {"daw_request":"return.remove","args":{"id":"verb","confirm_only":true},"turn":1},
            {"daw_request":"return.remove","args":{"id":"hall"},"turn":1,"abandon":true},
            {"sleep_ms":700}]},
        "run":{"steps":[
            {"daw_request":"return.remove","args":{"id":"verb"},"turn":2}]}}})");

    openWindow();
    w->addToDesktop (0);
    w->setVisible (true);
    ASSERT_TRUE (w->isShowing());

    const auto answer = [this] (int request, const char* label)
    {
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->openConfirmations.count (request) > 0
                                                    && w->openConfirmations[request].getComponent() != nullptr; }, 20000))
            << "no question for request " << request;
        auto* alert = w->openConfirmations[request].getComponent();
        EXPECT_EQ (alert->getTitle(), "Confirm");
        EXPECT_TRUE (alert->getDescription().startsWith ("The agent wants to remove fx return \"verb\"."))
            << alert->getDescription();
        auto* button = confirm_buttons::labelled (*alert, label);
        ASSERT_NE (button, nullptr) << label;
        button->triggerClick();
    };

    ASSERT_TRUE (w->startAction ("chat"));
    answer (1, "Cancel");
    answer (2, "Do it");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    entryPostedRan();

    // Each question was acknowledged first, so the brain knows the user is being asked.
    juce::Array<int> acks;
    for (const auto& line : entryReceived (record))
        if (line.hasProperty ("daw_ack"))
            acks.add ((int) line["daw_ack"]);
    EXPECT_TRUE (acks.contains (1) && acks.contains (2));

    EXPECT_EQ (entryText (resultOf (1)), R"({"ok": false, "error": "the user declined"})");
    EXPECT_EQ (entryText (resultOf (2)), R"({"ok": true, "confirmed": true})");

    // Abandoned while asked: the question closes, the status line says so, nothing is sent.
    EXPECT_TRUE (entryReplyLine (record, 3).isVoid());
    EXPECT_TRUE (w->openConfirmations.empty());
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("\xe2\x9a\xa0 the agent's request expired before you answered \xe2\x80\x94 "
                                                      "nothing was run"));

    // With no window showing there is nowhere to ask.
    w->removeFromDesktop();
    ASSERT_FALSE (w->isShowing());
    runTurn ("run");
    EXPECT_EQ (resultOf (4)["error"].toString(),
               "'return.remove' needs the user to confirm it, and there is no window to ask in");
    EXPECT_FALSE (dawsession::agentTurnActiveFlag().load());
}

TEST_F (AppCommandEntry, ARequestWaitsWhileTheUsersHandIsOnAControlButNotForever)
{
    openWindow();
    // The session timer stores the hand's state on every tick: the test holds it itself.
    w->stopSessionTimer();
    std::atomic<int> answers { 0 };
    juce::var last;
    const DawComponent::BrainReply reply = [&] (const juce::var& r) { last = r; ++answers; };

    // While the hand is down nothing is posted; once it lifts, the request goes on.
    w->userHandDown = true;
    std::thread reader ([&] { w->handleBrainRequest ("nope.x", juce::var (new juce::DynamicObject()), 0, reply); });
    qtest::pumpFor (200);   // kept short: nothing is to be answered while the hand is down
    EXPECT_EQ (answers.load(), 0);
    w->userHandDown = false;
    reader.join();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return answers.load() == 1; }, 5000));
    EXPECT_EQ (last["error"].toString(), "unknown command: nope.x");

    // A hand that stays down is waited for at most the limit.
    const auto savedLimit = DawComponent::userHandWaitMs;
    DawComponent::userHandWaitMs = 150;
    w->userHandDown = true;
    const auto started = juce::Time::getMillisecondCounter();
    std::thread stuck ([&] { w->handleBrainRequest ("nope.y", juce::var (new juce::DynamicObject()), 0, reply); });
    stuck.join();
    const auto waited = juce::Time::getMillisecondCounter() - started;
    DawComponent::userHandWaitMs = savedLimit;
    EXPECT_GE (waited, 140u);
    EXPECT_LT (waited, 2000u);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return answers.load() == 2; }, 5000));
    EXPECT_EQ (last["error"].toString(), "unknown command: nope.y");
}
