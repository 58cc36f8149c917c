#pragma once

#include <juce_core/juce_core.h>

/** What a chat app's commands that need the user's yes became: each such command answers the
    app at once with a ticket, and the user's click later runs it (or not); the outcome is kept
    here, by ticket, for the app to read later (get_project's "user_answers"). Also which app
    the brain's running remote tool call came from, and what of a command's reply an app is
    told. Any thread. */
namespace dawremote
{
    /** The members of a tool call's arguments that name the app that made it (its client id
        and its name); taken out before the arguments reach the brain. */
    inline const char* const appIdMember = "__quorvel_app_id";
    inline const char* const appMember = "__quorvel_app";

    /** An app as the user knows it (its name) and as the server does (its client id). */
    struct App
    {
        juce::String id, name;
    };

    /** A copy of the tool call's arguments (an object) that names the app that made it. */
    juce::var namedCall (const juce::var& args, const App& app);
    /** The app a call's arguments name; empty when they name none. */
    App appOf (const juce::var& args);
    /** Makes the app named in the call's arguments the one whose tool call runs now, and
        answers the arguments without that name. */
    juce::var startCall (const juce::var& args);
    /** The app whose tool call runs now; empty when no app is known. */
    App runningApp();

    /** A new ticket for a command put to the user for an app: waiting for the user. */
    juce::String openTicket (const juce::String& key, const App& app);
    /** The user's answer: "done" or "refused" with the command's reply, or "declined". */
    void settleTicket (const juce::String& ticket, const juce::String& state, const juce::var& reply);
    /** The tickets of the app with that client id, oldest first: {ticket, command, app, state,
        reply?}; of all apps, the last 32 are kept. */
    juce::var ticketsVar (const juce::String& appId);
    /** The app whose ticket still waits for the user's answer; empty when none does. */
    App waitingApp();
    /** Forgets every ticket and the running app (tests). */
    void resetTickets();

    /** What a chat app is told of a command's reply: its own fields, without those kept for
        Quorvel's engineer (the co-edit records, the command's own among them, and the
        snapshot's sequence number). A measure's reply keeps its figures only: the renders it
        names are pruned soon after. */
    juce::var withoutInternalFields (const juce::var& reply, bool measure = false);
}
