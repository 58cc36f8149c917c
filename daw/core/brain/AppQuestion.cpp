// A chat app's command that needs the user's yes: the ticket the app is answered with at once,
// the question's words, and the user's answer run through the session's command path.
#include "daw/core/brain/AppQuestion.h"

#include "daw/agent/BrainClient.h"
#include "daw/core/RemoteMcp.h"
#include "daw/core/RemoteTools.h"
#include "daw/core/Session.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/remote/McpAuthStore.h"
#include "daw/remote/RemoteAnswers.h"

namespace app_question_detail
{
    /** Whether the app will read the outcome: one that has signed out, or whose access was
        revoked, reads nothing. */
    juce::String readBy (const juce::String& appId)
    {
        return mcpauth::store().isConnected (appId) ? "; it reads the outcome when it asks"
                                                    : "; it is no longer connected and will not read this";
    }
}

namespace dawcore::appquestion
{
namespace detail = app_question_detail;

bool isForApp (Session& session, bool confirmOnly)
{
    return session.errandQueues().remoteToolRunning.load() && ! confirmOnly;
}

Question open (const juce::String& key, const std::function<void (const juce::var&)>& reply)
{
    Question question;
    auto app = dawremote::runningApp();
    question.asker = app.name.isNotEmpty() ? juce::String::fromUTF8 ("\xe2\x80\x9c") + app.name + juce::String::fromUTF8 ("\xe2\x80\x9d")
                                           : juce::String ("A chat app");

    if (const auto asking = dawremote::waitingApp(); asking.name.isNotEmpty())
    {
        question.refusal = juce::String::fromUTF8 ("the user is already being asked about a command of \xe2\x80\x9c") + asking.name
                         + juce::String::fromUTF8 ("\xe2\x80\x9d \xe2\x80\x94 ask again once that is answered (get_project's user_answers says when)");
        return question;
    }

    if (app.name.isEmpty())
        app.name = "a chat app";

    question.appId = app.id;
    question.ticket = dawremote::openTicket (key, app);

    if (reply != nullptr)
        reply (BrainClient::object ({ { "ok", true }, { "waiting_for_user", true }, { "ticket", question.ticket },
                                      { "note", "the user is asked in Quorvel; get_project's user_answers gives the outcome under this ticket" } }));

    return question;
}

juce::String text (const Question& question, const juce::String& words)
{
    return words.startsWith ("The agent ") ? question.asker + words.substring (9) : words;
}

void answer (Session& session, const Question& question, const juce::String& key, const juce::var& args, Answer answered)
{
    // The app may have gone by now: the answer still does what it says, and says so.
    const auto label = juce::String::fromUTF8 ("Remote \xe2\x96\xb8 ") + key;
    auto& host = session.host();

    if (answered != Answer::yes)
    {
        dawremote::settleTicket (question.ticket, "declined", {});

        if (answered == Answer::remoteOff)
            session.remoteMcp().set (false);
        else
            host.status (label + " - declined, as you chose; " + question.asker + " asked for it" + detail::readBy (question.appId));

        return;
    }

    const auto reply = remotetools::runAsOneStep (session, key, args);

    const auto settle = [weak = juce::WeakReference<Session> (&session), question, label] (const juce::var& outcome)
    {
        const bool ok = outcome.isObject() ? (bool) outcome.getProperty ("ok", true) : true;
        dawremote::settleTicket (question.ticket, ok ? "done" : "refused",
                                 dawremote::withoutInternalFields (outcome.isObject() ? outcome : juce::var (new juce::DynamicObject())));

        if (auto* s = weak.get())
        {
            const auto line = label + (ok ? " - done, as " : " - refused, as ") + question.asker + " asked" + detail::readBy (question.appId);

            if (ok)
                s->host().status (line);
            else
                s->host().warn (line);
        }
    };

    // An export or a sound finishes later: its outcome settles the ticket then.
    if (brainentry::answerWhenDone (session, reply, -1, settle) && reply.getProperty ("deferred", {}).isBool())
        host.status (label + " - running, as " + question.asker + " asked");
}

void lapsed (const Question& question)
{
    dawremote::settleTicket (question.ticket, "declined", {});
}
}
