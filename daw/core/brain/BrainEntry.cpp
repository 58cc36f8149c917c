// The brain's command requests on a session: the guards, the turn's undo grouping, the
// user's yes, the run by key and the answer with what the command changed.
#include "daw/core/brain/BrainEntry.h"
#include "daw/core/brain/MixResults.h"

#include "daw/agent/AgentLiveSteps.h"
#include "daw/agent/BrainClient.h"
#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/AgentGuards.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/checks/UserYes.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/ExportOps.h"
#include "daw/core/RemoteGuards.h"
#include "daw/core/Session.h"
#include "daw/core/SnapshotPush.h"
#include "daw/core/brain/AppQuestion.h"
#include "daw/core/brain/EngineFacts.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/UserHand.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawSaving.h"
#include "daw/snapshot/ReplyPicture.h"

#include "engine/io/CheckedNumbers.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"

#include <optional>

namespace brain_entry_core_detail
{
    /** Only "ok" and "snapshot_seq": a bare success. */
    bool isBare (const juce::var& reply)
    {
        if (auto* object = reply.getDynamicObject())
            for (auto& property : object->getProperties())
                if (property.name.toString() != "ok" && property.name.toString() != "snapshot_seq")
                    return false;

        return true;
    }

    /** The folder a remote caller and the brain's exports stay inside: the host's, else the
        project folder. */
    juce::File brainFolder (dawcore::Session& session)
    {
        const auto own = session.host().remoteFolder();
        return own != juce::File() ? own : session.folder();
    }

}

namespace dawcore::brainentry
{
namespace detail = brain_entry_core_detail;

bool replyOk (const juce::var& reply)
{
    if (reply.isObject())
        return (bool) reply.getProperty ("ok", true);

    return reply.isVoid() || (bool) reply;
}

juce::var masterChain (Session& session)
{
    auto* chain = chainFor (session, "master");
    return chain != nullptr ? chain->getChainVar() : juce::var();
}

juce::String refusal (Session& session, int commandId, const juce::String& key, const juce::var& args)
{
    const auto* row = dawcmd::specForId (commandId);

    if (row == nullptr)
        return "unknown command: " + key;

    if (row->user_only)
        return "'" + key + "' is a user-only control";

    if (auto text = dawcmd::agentMasterSafetyRefusal (key, args); text.isNotEmpty())
        return text;

    if (auto text = dawcmd::agentPostLimiterRefusal (key, args, masterChain (session)); text.isNotEmpty())
        return text;

    if (remoteguards::takeInProgress (session) && ! remoteguards::playheadKeySteersDeck (session, commandId))
        return dawcmd::agentTakeRefusal (commandId, true);

    if (session.errandQueues().remoteToolRunning.load())
        if (auto text = remoteguards::commandRefusal (session, key, args, true); text.isNotEmpty())
            return text;

    // The brain chooses no place on the disk for an export: its file lies inside the
    // project's folders or the export folder the user chose.
    if (key == "session.export")
        return exportops::brainPathRefusal (args, detail::brainFolder (session), session.folder());

    return {};
}

bool needsYes (Session& session, const juce::String& key, const juce::var& args)
{
    const auto* row = dawcmd::specForId (dawcmd::idForKey (key));

    return row != nullptr && dawcmd::needsUserYes (*row, key, args)
        && ! dawcmd::exportRunsUnasked (key, args, detail::brainFolder (session), session.folder(), dawprefs::live().exportStems);
}

Admission admit (Session& session, int commandId, const juce::String& key, const juce::var& args, int turn)
{
    Admission admitted;
    admitted.refusal = refusal (session, commandId, key, args);

    if (admitted.refusal.isNotEmpty())
        return admitted;

    // The agent's turn: its commands join one undo step.
    auto& turnsOf = session.turns();

    if (auto* e = session.edit())
        turnsOf.gate.begin (e->getUndoManager(), turn, key);
    else
        turnsOf.active() = turn != 0;

    admitted.ask = needsYes (session, key, args);
    admitted.confirmOnly = (bool) args.getProperty ("confirm_only", false);

    if (admitted.confirmOnly && ! admitted.ask)
        admitted.refusal = "confirm_only is for a command that needs the user's yes; '" + key + "' does not";

    // Nothing runs while the user is asked (or when refused): the turn's flag is down.
    if (admitted.ask || admitted.refusal.isNotEmpty())
        turnsOf.active() = false;

    return admitted;
}

//==============================================================================
juce::var takePendingRenames (Session& session)
{
    auto& queues = session.errandQueues();
    juce::StringArray taken;
    {
        const juce::ScopedLock sl (queues.renameLock);
        taken.swapWith (queues.pendingRenames);
    }

    juce::Array<juce::var> renames;

    for (const auto& entry : taken)
    {
        juce::StringArray parts;
        parts.addTokens (entry, "\n", {});

        if (parts.size() >= 2)
            renames.add (BrainClient::object ({ { "old", parts[0] }, { "new", parts[1] } }));
    }

    return renames.isEmpty() ? juce::var() : juce::var (renames);
}

juce::StringArray takeRenamesAndCoeditsInto (Session& session, juce::var& reply)
{
    auto* out = reply.getDynamicObject();

    if (auto renames = takePendingRenames (session); renames.isArray() && out != nullptr)
        out->setProperty ("renames", renames);

    auto& link = session.brain();
    juce::StringArray strings;
    std::vector<dawsession::CoeditSent> records;
    {
        const juce::ScopedLock sl (link.coeditLock);
        strings.swapWith (link.coeditQueue);
        records.swap (link.coeditSent);
    }

    if (! strings.isEmpty() && out != nullptr)
        out->setProperty ("coedits", dawsession::coeditEntries (strings, records));

    return strings;
}

int queuedCoeditCount (Session& session)
{
    auto& link = session.brain();
    const juce::ScopedLock sl (link.coeditLock);
    return link.coeditQueue.size();
}

//==============================================================================
void pushFreshSnapshot (Session& session)
{
    if (session.host().pushFreshSnapshot())
        return;

    snapshotpush::pushFresh (session, [&session] (bool fresh) { return snapshotpush::sessionBuild (session, fresh); });
}

int storedSnapshotSeq (Session& session)
{
    auto& link = session.brainLink();
    const juce::ScopedLock sl (link.snapshotLock);
    return (int) link.storedEditSnapshot.getProperty ("seq", 0);
}

juce::var completeReply (Session& session, const juce::String& key, const juce::var& args, const juce::var& commandReply,
                         int coeditsBefore, int coeditsAfter)
{
    // The brain reads clips by index next: every track's clips go back into time order.
    if (auto* e = session.edit())
        dawsession::sortEveryTracksClips (*e);

    // What the command changed of the engine's facts goes out with this reply.
    enginefacts::report (session);
    pushFreshSnapshot (session);

    auto reply = commandReply.isObject() ? commandReply.clone() : BrainClient::object ({ { "ok", replyOk (commandReply) } });
    auto* out = reply.getDynamicObject();

    juce::var stored;
    {
        auto& link = session.brainLink();
        const juce::ScopedLock sl (link.snapshotLock);
        stored = link.storedEditSnapshot;
    }

    out->setProperty ("snapshot_seq", stored.getProperty ("seq", 0));

    if ((bool) out->getProperty ("ok") && detail::isBare (reply))
        if (auto picture = editsnapshot::replyPicture (key, args, stored); picture.isObject())
            out->setProperty ("now", picture);

    // The command's own co-edits are the ones it added to the queue while it ran.
    const auto strings = takeRenamesAndCoeditsInto (session, reply);

    if (coeditsBefore < coeditsAfter && strings.size() >= coeditsAfter)
    {
        juce::Array<juce::var> own;

        for (int i = coeditsBefore; i < coeditsAfter; ++i)
            if (! BrainLink::coeditIsFactReport (strings[i]))
            {
                if (const auto change = dawsession::routingChangeOf (strings[i]); change.isObject())
                    own.add (change);           // a routing change travels as its object
                else
                    own.add (strings[i]);
            }

        if (! own.isEmpty())
            out->setProperty ("coedits_own", own);
    }

    return reply;
}

//==============================================================================
namespace
{
    void refuse (const Reply& reply, const juce::String& text)
    {
        if (reply != nullptr)
            reply (dawcmd::failReply (text));
    }

    /** A command's refusal, shown by the host before it is answered. */
    void refuseShown (Session& session, const juce::String& key, const juce::var& args, const Reply& reply, const juce::String& text)
    {
        session.host().brainCommandRefused (key, args, text);
        refuse (reply, text);
    }
}

void perform (Session& session, const juce::String& key, const juce::var& args, int turn, int requestNumber, Reply reply)
{
    // The host shows the command as it starts, and what became of it before it is answered.
    auto shown = session.host().brainCommandStarts (key, args);
    const auto ran = runInTurn (session, turn, [&session, &key, &args] { return session.run (key, args); });
    const int coeditsBefore = ran.coeditsBefore, coeditsAfter = ran.coeditsAfter;

    // An export answers once its files are written, a sound once it is rendered.
    answerWhenDone (session, ran.reply, requestNumber,
                    [weak = juce::WeakReference<Session> (&session), key, args, coeditsBefore, coeditsAfter, reply, shown] (const juce::var& outcome)
    {
        auto* s = weak.get();

        if (s == nullptr)
            return;

        if (shown != nullptr)
            shown (outcome);

        if (reply != nullptr)
            reply (completeReply (*s, key, args, outcome, coeditsBefore, coeditsAfter));
    });
}

void applyRouting (Session& session, const juce::var& args, int turn, Reply reply)
{
    if (! args.isObject())
    {
        refuse (reply, "routing.apply: no payload");
        return;
    }

    const auto command = args.getProperty ("command", juce::String()).toString();
    const auto status = args.getProperty ("status", "routing applied").toString();
    const bool sync = args.hasProperty ("sync");
    auto shown = session.host().brainRoutingStarts (args);

    // The payload is the brain's, but the master's limiter and what follows it stay the user's.
    const auto payload = dawcmd::keepMasterLimiterTail (args, masterChain (session));
    mixapply::take (session, payload, command.isNotEmpty() || sync ? juce::String() : status, false, true,
                    sync ? 0 : turn, command);

    // The result is taken on the message thread first: the answer follows it.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<Session> (&session), reply, shown]
    {
        auto* s = weak.get();

        if (s == nullptr)
            return;

        pushFreshSnapshot (*s);
        auto answer = BrainClient::object ({ { "ok", true } });
        mixresults::takeSendsNotPlacedInto (*s, answer);

        if (shown != nullptr)
            shown();

        if (reply != nullptr)
            reply (answer);
    });
}

void takeCoedits (Session& session, const Reply& reply)
{
    auto taken = BrainClient::object ({ { "ok", true } });
    takeRenamesAndCoeditsInto (session, taken);

    if (reply != nullptr)
        reply (taken);
}

void answer (Session& session, const juce::String& key, const juce::var& rawArgs, int turn, int requestNumber, Reply reply)
{
    if (key == "routing.apply")
    {
        applyRouting (session, rawArgs, turn, reply);
        return;
    }

    if (key == "coedits.take")
    {
        takeCoedits (session, reply);
        return;
    }

    const auto args = dawcmd::expandHome (rawArgs);
    const int id = dawcmd::idForKey (key);
    const auto admitted = admit (session, id, key, args, turn);
    const bool confirmOnly = admitted.confirmOnly;

    if (admitted.refusal.isNotEmpty())
    {
        refuseShown (session, key, args, reply, admitted.refusal);
        return;
    }

    if (! admitted.ask)
    {
        perform (session, key, args, turn, requestNumber, reply);
        return;
    }

    auto& host = session.host();

    if (! host.asksTheUser())
    {
        refuseShown (session, key, args, reply, "'" + key + "' needs the user to confirm it, and there is no window to ask in");
        return;
    }

    const auto* row = dawcmd::specForId (id);
    const auto question = dawcmd::userYesQuestion (*row, key, args, session.library().get());

    // Asked for a chat app: the app is answered at once with a ticket and the user's answer
    // later runs the command; no later word of the brain withdraws the question.
    if (appquestion::isForApp (session, confirmOnly))
    {
        const auto asked = appquestion::open (key, reply);

        if (asked.refusal.isNotEmpty())
        {
            refuseShown (session, key, args, reply, asked.refusal);
            return;
        }

        host.askForBrain (requestNumber, appquestion::text (asked, question), true,
                          [weak = juce::WeakReference<Session> (&session), asked, key, args] (int result)
        {
            if (auto* s = weak.get())
                appquestion::answer (*s, asked, key, args, result == 1 ? appquestion::Answer::yes
                                                                       : result == 2 ? appquestion::Answer::remoteOff
                                                                                     : appquestion::Answer::declined);
            else
                appquestion::lapsed (asked);
        });
        return;
    }

    // The brain hears that the user is being asked, so that it waits for the answer.
    if (requestNumber >= 0)
        session.brain().client().writeAck (requestNumber);

    // The question stays open by the request's number until answered: the brain may give up
    // on it meanwhile (abandon).
    if (requestNumber >= 0)
        session.askedRequests()[requestNumber] = { question, false };

    host.askForBrain (requestNumber, question, false,
                      [weak = juce::WeakReference<Session> (&session), key, args, turn, confirmOnly, reply, requestNumber] (int result)
    {
        auto* s = weak.get();

        if (s == nullptr)
        {
            refuse (reply, "the session closed before " + key + " ran");
            return;
        }

        if (auto& asked = s->askedRequests(); asked.count (requestNumber) > 0)
        {
            const bool abandoned = asked[requestNumber].abandoned;
            asked.erase (requestNumber);

            // The brain no longer waits for this answer: nothing runs.
            if (abandoned)
            {
                s->turns().active() = false;
                return;
            }
        }

        if (result != 1)
        {
            s->turns().active() = false;
            refuseShown (*s, key, args, reply, "the user declined");
            return;
        }

        if (confirmOnly)
        {
            s->turns().active() = false;

            if (reply != nullptr)
                reply (BrainClient::object ({ { "ok", true }, { "confirmed", true } }));

            return;
        }

        if (auto* e = s->edit(); e != nullptr && turn != 0)
            s->turns().gate.begin (e->getUndoManager(), turn, key);

        perform (*s, key, args, turn, requestNumber, reply);
    });
}

TurnRun runInTurn (Session& session, int turn, const std::function<juce::var()>& run)
{
    auto& turnsOf = session.turns();
    TurnRun ran;
    ran.coeditsBefore = queuedCoeditCount (session);
    std::optional<agentsteps::Before> live;

    // A chat turn's (and an approved plan's) live moves become steps of its transaction; an
    // Auto Mix or mix run keeps its levels out of the history and is taken back as a run.
    const auto& errand = session.errands().current;

    if (auto* e = session.edit(); e != nullptr && turn != 0 && (errand == "chat" || errand == "apply_plan"))
        live = agentsteps::take (*e);

    ran.reply = run();
    ran.coeditsAfter = queuedCoeditCount (session);

    if (auto* e = session.edit(); e != nullptr && live.has_value())
        agentsteps::joinTurn (*e, *live);

    // The turn's transaction is recorded now: a user edit before the turn's next command
    // starts a new transaction, and this one must still count as the turn's.
    if (auto* e = session.edit(); e != nullptr && turn != 0)
        turnsOf.gate.note (e->getUndoManager());

    turnsOf.active() = false;
    return ran;
}

bool answerWhenDone (Session& session, const juce::var& commandReply, int requestNumber, Reply finish)
{
    const auto deferred = commandReply.getProperty ("deferred", {});

    if (deferred.isString() && deferred.toString() == "sound")
    {
        auto& tickets = session.soundTickets();
        const int ticket = tracktion::engine::checked::toInt (commandReply.getProperty ("ticket", 0));
        tickets.waiters[ticket] = std::move (finish);

        if (requestNumber >= 0)
            tickets.requests[requestNumber] = ticket;

        return true;
    }

    if (deferred.isBool() && (bool) deferred)
    {
        auto& run = session.exportRun();
        run.answerWaiting = std::move (finish);
        run.answerWaitingRequest = requestNumber;
        return true;
    }

    if (finish != nullptr)
        finish (commandReply);

    return false;
}

bool forgetDeferred (Session& session, int requestNumber)
{
    if (auto& run = session.exportRun(); run.answerWaitingRequest == requestNumber && requestNumber >= 0)
    {
        run.answerWaiting = nullptr;
        run.answerWaitingRequest = -1;
        run.cancel = true;
        session.host().statusNow (juce::String::fromUTF8 ("\xe2\x9a\xa0 the agent stopped waiting for its export \xe2\x80\x94 cancelled"));
        return true;
    }

    // A request waiting for a sound: its waiter goes uncalled, and the factory forgets the job.
    return session.soundTickets().forgetRequest (requestNumber);
}

void abandon (Session& session, int requestNumber)
{
    if (forgetDeferred (session, requestNumber))
        return;

    auto& asked = session.askedRequests();
    const auto open = asked.find (requestNumber);

    if (open == asked.end() || open->second.abandoned)
        return;

    open->second.abandoned = true;
    session.host().questionWithdrawn (open->second.question);
    session.host().statusNow (juce::String::fromUTF8 ("\xe2\x9a\xa0 the agent's request expired before you answered \xe2\x80\x94 "
                                                      "nothing was run"));
}

void request (Session& session, const juce::String& key, const juce::var& args, int turn, int requestNumber, Reply reply)
{
    // A request that arrives while the user drags a control waits for the drag, a while, and
    // one that arrives while the recovery question is up waits for the answer. Recover opens
    // the recovered project anew: a request that waited for it is refused, never run on the
    // edit let go of nor left without an answer.
    if (! session.userHand().wait())
    {
        refuse (reply, UserHand::reopenedRefusal (key));
        return;
    }

    juce::MessageManager::callAsync ([weak = juce::WeakReference<Session> (&session), key, args, turn, requestNumber,
                                      reply = std::move (reply)]
    {
        auto* s = weak.get();

        if (s == nullptr)
        {
            refuse (reply, "the session closed before " + key + " ran");
            return;
        }

        answer (*s, key, args, turn, requestNumber, reply);
    });
}
}
