/*
 * Keeps one process-wide, mutex-guarded record of commands that wait for a user's answer, and tags
 * tool calls with the app that sent them. namedCall writes the app into the arguments; startCall
 * later records it as the running app and strips it out again. openTicket and settleTicket follow
 * a command from waiting to answered, and ticketsVar reports the outcome to the app that asked.
 * withoutInternalFields stands apart and touches no shared state.
 */
#include "daw/remote/RemoteAnswers.h"

#include <mutex>
#include <vector>

namespace dawremote
{
namespace
{
    // The limit is shared by the apps together: opening a 33rd ticket drops the oldest one,
    // whichever app it belongs to.
    constexpr size_t kKeptTickets = 32;

    struct Ticket
    {
        juce::String id, key;
        App app;
        juce::String state;
        juce::var reply;
    };

    struct Book
    {
        std::mutex lock;
        App running;
        std::vector<Ticket> tickets;
        int next = 1;
    };

    Book& book()
    {
        static Book b;
        return b;
    }
}

juce::var namedCall (const juce::var& args, const App& app)
{
    // clone copies deeply, so the caller's own object does not gain the app members; arguments
    // that are no object become a new one.
    auto named = args.isObject() && ! args.isArray() ? args.clone() : juce::var (new juce::DynamicObject());
    named.getDynamicObject()->setProperty (appIdMember, app.id);
    named.getDynamicObject()->setProperty (appMember, app.name);
    return named;
}

App appOf (const juce::var& args)
{
    if (args.getDynamicObject() == nullptr || args.isArray())
        return {};

    return { args.getProperty (appIdMember, {}).toString(), args.getProperty (appMember, {}).toString() };
}

juce::var startCall (const juce::var& args)
{
    const auto app = appOf (args);
    {
        auto& b = book();
        const std::lock_guard<std::mutex> hold (b.lock);
        // Set even when the arguments name no app, so that the previous call's app does not stay
        // on as the running one.
        b.running = app;
    }

    auto* o = args.getDynamicObject();

    if (o == nullptr || args.isArray() || ! (o->hasProperty (appMember) || o->hasProperty (appIdMember)))
        return args;

    auto plain = args.clone();
    plain.getDynamicObject()->removeProperty (appMember);
    plain.getDynamicObject()->removeProperty (appIdMember);
    return plain;
}

App runningApp()
{
    auto& b = book();
    const std::lock_guard<std::mutex> hold (b.lock);
    return b.running;
}

juce::String openTicket (const juce::String& key, const App& app)
{
    auto& b = book();
    const std::lock_guard<std::mutex> hold (b.lock);
    // Ids run u1, u2, u3; resetTickets leaves the counter alone, so a reset does not bring old ids
    // back.
    Ticket t { "u" + juce::String (b.next++), key, app, "waiting_for_user", {} };
    b.tickets.push_back (t);
    if (b.tickets.size() > kKeptTickets)
        b.tickets.erase (b.tickets.begin());
    return t.id;
}

void settleTicket (const juce::String& ticket, const juce::String& state, const juce::var& reply)
{
    auto& b = book();
    const std::lock_guard<std::mutex> hold (b.lock);
    // An id that is no longer kept matches nothing, and the call then changes nothing.
    for (auto& t : b.tickets)
        if (t.id == ticket)
        {
            t.state = state;
            t.reply = reply;
        }
}

juce::var ticketsVar (const juce::String& appId)
{
    auto& b = book();
    const std::lock_guard<std::mutex> hold (b.lock);
    juce::Array<juce::var> list;

    for (auto& t : b.tickets)
    {
        if (t.app.id != appId)
            continue;

        auto* o = new juce::DynamicObject();
        o->setProperty ("ticket", t.id);
        o->setProperty ("command", t.key);
        o->setProperty ("app", t.app.name);
        o->setProperty ("state", t.state);
        if (! t.reply.isVoid())
            o->setProperty ("reply", t.reply);
        list.add (juce::var (o));
    }

    return list;
}

App waitingApp()
{
    auto& b = book();
    const std::lock_guard<std::mutex> hold (b.lock);

    for (auto& t : b.tickets)
        if (t.state == "waiting_for_user")
            return t.app;

    return {};
}

void resetTickets()
{
    auto& b = book();
    const std::lock_guard<std::mutex> hold (b.lock);
    b.running = {};
    b.tickets.clear();
}

juce::var withoutInternalFields (const juce::var& reply, bool measure)
{
    if (reply.getDynamicObject() == nullptr || reply.isArray())
        return reply;

    // The deep copy lets the part objects below lose members too while the reply itself stays as
    // it was.
    auto copy = reply.clone();
    auto* o = copy.getDynamicObject();

    for (auto* name : { "coedits", "coedits_own", "snapshot_seq" })
        o->removeProperty (name);

    if (measure)
    {
        o->removeProperty ("file");

        if (auto* parts = o->getProperty ("parts").getArray())
            for (auto& part : *parts)
                if (auto* p = part.getDynamicObject())
                    p->removeProperty ("file");
    }

    return copy;
}
}
