// The chat's messages to the brain: the turns a message, a retry and an approved plan start,
// the asides while a turn runs, and the stored choices of how the next message goes.
#include "daw/core/brain/ChatSend.h"

#include "daw/agent/AgentModels.h"
#include "daw/agent/BrainParams.h"
#include "daw/app/Prefs.h"
#include "daw/core/ChatRail.h"
#include "daw/core/Session.h"
#include "daw/core/brain/BrainLink.h"
#include "daw/core/brain/ModelChoice.h"
#include "daw/snapshot/AgentPictures.h"

namespace chat_send_core_detail
{
    // Writes the live preferences as they stand, so a caller changes dawprefs::live() before
    // calling this.
    void saveChatPrefs()  { dawprefs::save (dawprefs::defaultPrefsFile(), dawprefs::live()); }

    juce::String dots()   { return juce::String::fromUTF8 ("\xe2\x80\xa6"); }

    /** The composer's choice as the next errand's own; none: the session's choice. */
    std::optional<dawcore::ModelChoice> ownChoice (dawcore::Session& session, const dawcore::chatsend::Choice* choice)
    {
        if (choice == nullptr)
            return std::nullopt;

        // Works on a copy of the session's choice: the fields the composer does not set, such as
        // agentMode, carry over, and the session's own choice stays unchanged.
        auto own = session.modelChoice();
        own.model = choice->model;
        own.effort = choice->effort;
        own.fast = choice->fast;
        return own;
    }

    /** The message becomes the turn's and the last one sent, in its mode. */
    void noteMessage (dawcore::TurnInputs& in, const juce::String& text, bool ask)
    {
        // lastWasAsk is kept beside the text so that a retry without a message can repeat it in
        // the same mode.
        in.message = in.lastMessage = text;
        in.lastWasAsk = ask;
        in.chatMode = ask ? "ask" : "agent";
    }

    /** Shows the turn begun and starts its errand; false when it could not start. */
    bool startTurn (dawcore::Session& session, const juce::String& errand, const juce::String& working,
                    const dawcore::chatsend::Choice* choice)
    {
        // The errand takes the composer's choice, else the session's, as it starts.
        dawcore::modelchoice::forNextErrand (session, ownChoice (session, choice));
        // The host shows the turn before the errand starts, so nothing the errand reports can
        // arrive ahead of it. If the start fails, the callers follow up with a refusal.
        session.host().chatTurnBegins (working + dots());
        const bool started = session.startErrand (errand);
        // Cleared whether or not the errand started; otherwise a choice meant for a failed start
        // would apply to some later errand.
        session.nextErrandChoice().reset();
        return started;
    }

    // Returns false in every case, which lets callers end with "startTurn (...) || refuseBusy
    // (...)": the refusal is shown only when the start failed, and the result is the caller's
    // answer.
    bool refuseBusy (dawcore::Session& session, bool giveBack)
    {
        session.host().chatRefused (dawcore::chatsend::busyText(), true, giveBack);
        return false;
    }
}

namespace dawcore::chatsend
{
juce::String busyText()
{
    return juce::String::fromUTF8 ("the brain is still working on the last request \xe2\x80\x94 wait for it, or cancel");
}

juce::String unreachableText()
{
    return "the brain isn't reachable right now";
}

void send (Session& session, const Message& message)
{
    using namespace chat_send_core_detail;

    // Tested before errands().isRunning(), since a turn is itself started as an errand and the
    // other order would refuse the message instead of sending it as an aside. The aside takes the
    // text and the choice only, not the pictures or the mode.
    if (session.turns().turnErrandRuns.load())
    {
        aside (session, message.text, message.choice);
        return;
    }

    if (session.errands().isRunning())
    {
        refuseBusy (session, true);
        return;
    }

    // The inputs are filled before the errand starts, since the turn works from them. They stay
    // filled if the start fails, so a retry still finds the message.
    noteMessage (session.turnInputs(), message.text, ! message.agent);
    takePictures (session, message.text, message.pictures);

    // The start can still fail after the check above, so the refusal is repeated here.
    if (! startTurn (session, "chat", message.agent ? "working" : "thinking", message.choice))
        refuseBusy (session, true);
}

// An empty message repeats the turn's last one in the mode it had, and askMode is then ignored.
// After an ask, retry with "" takes in.message and lastWasAsk true, and so shows "thinking". True
// means the text went out, as a turn or handed on as an aside.
bool retry (Session& session, const juce::String& message, bool askMode, const Choice* choice)
{
    using namespace chat_send_core_detail;
    auto& in = session.turnInputs();
    const auto text = message.isNotEmpty() ? message : in.message;
    const bool ask = message.isNotEmpty() ? askMode : in.lastWasAsk;

    if (text.isEmpty())
    {
        session.host().chatRefused (juce::String::fromUTF8 ("nothing to retry \xe2\x80\x94 send a brief"), false, false);
        return false;
    }

    // Leaves the turn inputs untouched, so the running turn keeps its own message and pictures.
    if (session.turns().turnErrandRuns.load())
    {
        aside (session, text, choice);
        return true;
    }

    if (session.errands().isRunning())
        return refuseBusy (session, false);

    noteMessage (in, text, ask);
    // The caller passes no pictures, so they are looked up by the message's text among those
    // takePictures remembered.
    in.pictures = chatrail::picturesSentWith (session, text);
    // A plan left from an earlier approval must not go along with a plain message.
    in.pendingPlan = juce::var();

    return startTurn (session, "chat", ask ? "thinking" : "working", choice) || refuseBusy (session, false);
}

bool applyPlan (Session& session, const juce::var& plan, const juce::String& text, const Choice* choice)
{
    using namespace chat_send_core_detail;

    // An approved plan has no aside form, so a running turn refuses it just as any other errand
    // does.
    if (session.turns().turnErrandRuns.load() || session.errands().isRunning())
        return refuseBusy (session, false);

    auto& in = session.turnInputs();

    // A plan counts only when it is an object with at least one step. With {"steps": []} and the
    // text "make it louder", this is skipped and the text goes out as an ordinary chat turn in
    // agent mode.
    if (const auto* steps = plan["steps"].getArray(); plan.isObject() && steps != nullptr && ! steps->isEmpty())
    {
        in.pendingPlan = plan;
        return startTurn (session, "apply_plan", "applying", choice) || refuseBusy (session, false);
    }

    if (text.isEmpty())
    {
        session.host().chatRefused (juce::String::fromUTF8 ("that preview expired \xe2\x80\x94 ask again"), false, false);
        // True although nothing starts: in this method false stands for a busy refusal alone, and
        // the host has already been told the reason.
        return true;
    }

    noteMessage (in, text, false);
    return startTurn (session, "chat", "working", choice) || refuseBusy (session, false);
}

void takePictures (Session& session, const juce::String& message, const std::vector<agentpictures::Prepared>& pictures)
{
    auto& turnPictures = session.turnInputs().pictures;
    // Emptied before the early return, so that a message without pictures does not resend those of
    // the message before it.
    turnPictures.clearQuick();

    if (pictures.empty())
        return;

    // The pictures need a project to live in.
    session.becomeProject ("a message with pictures");
    auto& host = session.host();
    // Asked for only after becomeProject, because the chat folder may be another one once the
    // session has a project.
    const auto chats = chatrail::chatFolder (session).getChildFile ("chats");

    std::vector<agentpictures::Prepared> kept;
    juce::StringArray stored;

    for (const auto& picture : pictures)
    {
        const auto moved = agentpictures::moveIntoAttachments (picture.file, chats);

        // One failed move costs only that picture: the host names it, and the rest of the message
        // still goes.
        if (moved == juce::File())
        {
            host.chatNotice (picture.name + " could not be moved into the project, so it was not sent");
            continue;
        }

        // The copy points at the moved file, so the host is not handed the path the picture had
        // before the move.
        auto now = picture;
        now.file = moved;
        kept.push_back (now);
        // The turn gets full paths, while the host gets the form storedPath makes relative to the
        // chats folder. kept and stored grow together, so equal indices mean the same picture.
        turnPictures.add (moved.getFullPathName());
        stored.add (agentpictures::storedPath (moved, chats));
    }

    host.chatPicturesKept (kept, stored);

    // The last few messages' pictures, by text.
    chatrail::rememberPictures (session, message, turnPictures);
    // Pruned last, so that no picture of this message can be removed from the cache before it has
    // been moved.
    agentpictures::prune (agentpictures::cacheDir());
}

// Sorts one brain event by its name and returns whether it was taken. Everything that touches the
// host is posted with later(), even from the message thread, so events are shown in the order they
// came and nothing runs once the link is gone. The lambdas capture values, since they run after
// this method has returned.
bool heard (Session& session, const juce::var& event)
{
    const auto name = event.getProperty ("event", {}).toString();

    if (name == "chat_async_done")
    {
        // Already dropped, or never sent by this session.
        if (! asideAnswered (session, event.getProperty ("chat_id", {}).toString()))
            return false;

        // A missing "ok" counts as a failure, so the line then carries the "error" text instead of
        // the reply.
        const bool ok = (bool) event.getProperty ("ok", false);
        const auto answer = event.getProperty (ok ? "reply" : "error", {}).toString();
        const double cost = (double) event.getProperty ("cost_usd", 0.0);

        // Marked, so that it does not read as a step of the turn it stands among.
        session.brain().later ([line = juce::String::fromUTF8 ("Aside \xe2\x80\x94 ") + answer, cost] (BrainLink& link)
        {
            bookSpend (link.owner(), cost);
            link.owner().host().chatAsideAnswered (line);
        });
        return true;
    }

    if (name == "chat_progress" || name == "turn_delta" || name == "run_progress")
    {
        session.brain().later ([event] (BrainLink& link) { link.owner().host().brainEventShown (event); });
        return true;
    }

    if (name == "chat_done" || name == "run_done" || name == "run_failed")
    {
        // What shows the chat settles the turn's open tool lines first.
        session.brain().later ([event] (BrainLink& link) { link.owner().host().brainEventShown (event); });
        // Posted as a second call, so it runs after the host has shown the end of the turn.
        session.brain().later ([cost = event["cost_usd"], key = event["api_key"]] (BrainLink& link)
        {
            auto& owner = link.owner();

            // A missing cost is void, not zero, and then nothing is booked.
            if (! cost.isVoid())
                bookSpend (owner, (double) cost);

            // The service refused the key during the turn: what shows the key says so.
            if (key.isObject())
            {
                auto& state = owner.brainLink();
                // The two flags treat a missing value differently: without "set" the present state
                // is kept, without "refused" the refusal is lifted. So {"refused": true} marks the
                // key refused and leaves apiKeySet as it was.
                state.apiKeySet = (bool) key.getProperty ("set", state.apiKeySet.load());
                state.apiKeyRefused = (bool) key.getProperty ("refused", false);
                owner.host().apiKeyChanged();
            }
        });
        return true;
    }

    if (name == "open_edit_refused")
    {
        session.brain().later ([dir = event.getProperty ("dir", {}).toString()] (BrainLink& link)
        {
            // Stored before the status line is shown, so the host finds the waiting folder already
            // in place.
            link.owner().deferredEditDir() = dir;
            link.owner().host().statusBar (deferredEditText());
        });
        return true;
    }

    // The remaining events are recognised by whether eventLine has words for them; an empty line
    // means the event is not taken here.
    if (const auto line = eventLine (event); line.isNotEmpty())
    {
        // What the brain could not save is a warning, said as the session window says it.
        const bool warning = name == "brain_state" && ! (bool) event.getProperty ("saved", true);

        // Logged at once on the calling thread, with the brain's bare error rather than the worded
        // line.
        if (name == "brain_state")
            juce::Logger::writeToLog ("brain: " + (warning ? event.getProperty ("error", {}).toString()
                                                           : juce::String ("its state is saved again")));

        session.brain().later ([line, warning] (BrainLink& link)
        {
            if (warning)
                link.owner().host().warningStatus (line);
            else
                link.owner().host().status (line);
        });
        return true;
    }

    return false;
}

juce::String deferredEditText()
{
    return juce::String::fromUTF8 ("the engineer is finishing a run on the previous edit \xe2\x80\x94 it follows you here when "
                                   "that ends");
}

juce::String eventLine (const juce::var& event)
{
    const auto name = event.getProperty ("event", {}).toString();
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    if (name == "automix_stage" || name == "separation_stage")
    {
        const auto detail = event.getProperty ("detail", {}).toString();
        // Stage "levels" with detail "3 of 8" reads "Auto Mix: levels — 3 of 8"; without a detail
        // the dash is left out too.
        return (name == "automix_stage" ? "Auto Mix: " : "Stem split: ") + event.getProperty ("stage", {}).toString()
             + (detail.isNotEmpty() ? dash + detail : juce::String());
    }

    if (name == "brain_state")
    {
        // A missing "saved" counts as saved. heard uses the same default, so its choice between
        // warning and status agrees with this text.
        if ((bool) event.getProperty ("saved", true))
            return "the engineer's state is saved again";

        const auto error = event.getProperty ("error", {}).toString();
        // The error "disk full" gives "⚠ disk full — it keeps working and saves again when it
        // can".
        return juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + (error.isNotEmpty() ? error : juce::String ("the engineer could not save its state"))
             + dash + "it keeps working and saves again when it can";
    }

    return {};
}

// Gives up every waiting aside when the link is down, and otherwise those older than lostMs.
// Returns whether any went.
bool dropLostAsides (Session& session, juce::uint32 now)
{
    auto& client = session.brain().client();
    const bool linked = client.isConnected() && ! client.hasDied();
    bool dropped = false;
    {
        auto& waits = session.chatWaits();
        const juce::ScopedLock sl (waits.lock);

        for (auto it = waits.pending.begin(); it != waits.pending.end();)
        {
            // The unsigned subtraction survives the millisecond counter's wrap to zero: sent at
            // 4294967290 and checked at 5, the age comes out as 11.
            if (! linked || now - it->second > lostMs)
            {
                // erase hands back the next entry; stepping the erased iterator itself would be
                // undefined.
                it = waits.pending.erase (it);
                dropped = true;
            }
            else
            {
                ++it;
            }
        }
    }

    // Said at once on the message thread (the session window's timer gives them up there),
    // else posted to it.
    if (dropped)
    {
        // Shown once however many asides were lost, and after the lock is released, so the host's
        // code does not run while holding it.
        const auto notice = [] (Session& s) { s.host().chatNotice (juce::String::fromUTF8 ("I lost that answer \xe2\x80\x94 ask again")); };

        if (juce::MessageManager::existsAndIsCurrentThread())
            notice (session);
        else
            session.brain().later ([notice] (BrainLink& link) { notice (link.owner()); });
    }

    return dropped;
}

bool pumpAsides (Session& session, juce::uint32 now, juce::uint32& lastDrainAt)
{
    // Runs first, so that an aside already given up does not start a drain.
    dropLostAsides (session, now);
    auto& client = session.brain().client();

    // An errand is worth starting only while an answer is awaited over a live link, no other
    // errand runs, and more than drainGapMs has passed since the last attempt.
    if (! session.chatWaits().any() || ! client.isConnected() || client.hasDied() || session.errands().isRunning()
        || now - lastDrainAt <= drainGapMs)
        return false;

    // Stamped before the start, so a failed start also waits out the gap instead of being tried
    // again on the next call.
    lastDrainAt = now;
    return session.startErrand ("drain_chat");
}

void drainAsides (Session& session)
{
    auto& client = session.brain().client();
    dropLostAsides (session);
    const auto started = juce::Time::getMillisecondCounter();

    // Waits in slices of drainSliceMs so that a lost link, a thread asked to exit or the drainMs
    // limit is noticed between them. An answer ends the loop through heard, which removes its
    // entry from the waits.
    while (session.chatWaits().any() && client.isConnected() && ! client.hasDied() && ! juce::Thread::currentThreadShouldExit()
           && juce::Time::getMillisecondCounter() - started < (juce::uint32) drainMs)
        client.waitForEvent ({ "chat_async_done" }, drainSliceMs);
}

// Replaces whatever handler the client had. The result of heard is not used here.
void listen (Session& session)
{
    // The client lives in the session and stops before it goes.
    session.brain().client().onEvent = [&session] (const juce::var& event) { heard (session, event); };
}

// The host is told only when chatrail actually booked the amount, and the result passes that on.
bool bookSpend (Session& session, double costUsd)
{
    if (! chatrail::bookSpend (session, costUsd, chatrail::chatFolder (session)))
        return false;

    session.host().chatSpendBooked();
    return true;
}

void aside (Session& session, const juce::String& message, const Choice* choice)
{
    session.host().chatAsideGoes();

    if (! sendAside (session, message, choice))
        session.host().chatNotice (unreachableText());
}

// Sends a message beside the running turn and records it as waiting. True means the request was
// handed to the connection, not that it was answered.
bool sendAside (Session& session, const juce::String& message, const Choice* choice)
{
    if (! session.brain().isUp())
        return false;

    auto& waits = session.chatWaits();
    const auto chatId = ++waits.lastId;
    // The number goes out as chat_id and its text form is the key of the wait: aside 7 waits under
    // "7", which is what heard gets from the answer's chat_id with toString.
    const auto id = juce::String (chatId);
    {
        const juce::ScopedLock sl (waits.lock);
        // Recorded before the request is sent: a quick answer could otherwise arrive first, find
        // no wait and be dropped by heard.
        waits.pending[id] = juce::Time::getMillisecondCounter();
    }

    auto* params = new juce::DynamicObject();
    params->setProperty ("chat_id", chatId);
    params->setProperty ("message", message);
    params->setProperty ("session_id", session.turnInputs().chatSessionId);

    // The composer's choice, else the session's.
    const auto& chosen = session.modelChoice();
    const Choice asked = choice != nullptr ? *choice : Choice { chosen.model, chosen.effort, chosen.fast };
    params->setProperty ("model", asked.model);
    params->setProperty ("effort", asked.effort);
    // Fast is asked for only where the model offers it; the stored choice keeps its setting for
    // another model.
    params->setProperty ("fast", asked.fast && agentmodels::hasFast (asked.model));

    if (session.brain().client().notify ("chat_async", juce::var (params), BrainClient::Push::reliable))
        return true;

    // The wait is taken back when nothing was sent. Left in place, it would start drains and later
    // be reported as a lost answer on top of the unreachable notice.
    const juce::ScopedLock sl (waits.lock);
    waits.pending.erase (id);
    return false;
}

// Removes the wait and tells whether there was one. A second answer with the same id, or one that
// comes after the wait was given up, gets false and is not shown.
bool asideAnswered (Session& session, const juce::String& chatId)
{
    auto& waits = session.chatWaits();
    const juce::ScopedLock sl (waits.lock);
    return waits.pending.erase (chatId) > 0;
}

bool chooseLlm (Session& session, const juce::String& model, const juce::String& effort)
{
    // An unknown model changes nothing, neither the session nor the preferences nor the brain. The
    // effort is taken as given.
    if (! agentmodels::ids().contains (model))
        return false;

    auto& choice = session.modelChoice();
    choice.model = model;
    choice.effort = effort;
    modelchoice::intoPrefs (choice, dawprefs::live());
    chat_send_core_detail::saveChatPrefs();

    // The result of the send is not looked at: true from this method means the choice was accepted
    // and stored, even if the brain did not hear it.
    session.brain().client().notify ("set_llm", dawagent::brainParams ({ { "model", model }, { "reasoning", effort } }),
                                     BrainClient::Push::reliable);
    return true;
}

// The brain is not told here: sendAside puts the flag in its own request, and a turn takes the
// session's choice as it starts. The returned line is for the caller to show.
juce::String chooseFast (Session& session, bool fast)
{
    session.modelChoice().fast = fast;
    dawprefs::live().agentFast = fast;
    chat_send_core_detail::saveChatPrefs();
    return fast ? "engineer: Fast output on from the next message - twice the price; your own API key, once Anthropic "
                  "has switched it on for your account"
                : "engineer: Fast output off from the next message";
}

// Only stores the mode; send goes by the agent flag of the message it is given.
void chooseAgentMode (Session& session, bool agentMode)
{
    session.modelChoice().agentMode = agentMode;
    dawprefs::live().agentMode = agentMode;
    chat_send_core_detail::saveChatPrefs();
}

// Forgets every waiting aside. Late answers then find no wait, and since lastId is not reset, none
// of them can match an aside sent afterwards.
bool dropAsides (Session& session, const juce::String& note)
{
    auto& waits = session.chatWaits();
    bool had = false;
    {
        const juce::ScopedLock sl (waits.lock);
        had = ! waits.pending.empty();
        waits.pending.clear();
    }

    // The host is called after the lock is released. An empty note drops the asides silently, and
    // the result still tells whether there were any.
    if (had && note.isNotEmpty())
        session.host().asidesDropped (note);

    return had;
}
}
