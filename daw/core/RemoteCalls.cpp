// The session's MCP tool record: what a chat application's requests reach the session by.
// Request threads only wait here: the project is touched on the message thread (the own
// tools, one posted call each) or by the errand "mcp_tool" (every other tool, at the brain).
#include "daw/core/RemoteTools.h"

#include "daw/core/Session.h"
#include "daw/core/brain/HousekeepingErrands.h"
#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpToolResult.h"
#include "daw/remote/RemoteAnswers.h"

#include "engine/io/SafeParse.h"

#include <thread>

namespace remote_calls_detail
{
    using Cancel = std::shared_ptr<std::atomic<bool>>;

    juce::String u8 (const char* text)  { return juce::String::fromUTF8 (text); }

    const juce::String offText       = "remote control was switched off in Quorvel";
    const juce::String closedText    = "this Quorvel project has closed";
    const juce::String cancelledText = "the call was cancelled";

    juce::String busyText()  { return u8 ("Quorvel is busy with something else in this project \xe2\x80\x94 try again in a moment"); }

    bool raised (const Cancel& flag)  { return flag != nullptr && flag->load(); }

    /** One own-tool call, shared by the request thread and the message thread. */
    struct Pending
    {
        juce::WaitableEvent done;
        juce::var result;
        std::atomic<bool> abandoned { false };
    };

    /** One delivery attempt of a brain call. */
    struct Attempt
    {
        std::atomic<int> outcome { 0 };   // 1 started, -1 busy, -2 gone or switched off
        juce::WaitableEvent event;
        std::atomic<bool> abandoned { false };
    };

    /** Waits on an event in 100 ms steps until it is signalled (0), the switch-off flag
        rises (1), the call is cancelled (2) or the limit passes (3; a negative limit never). */
    int waitFor (juce::WaitableEvent& event, const Cancel& off, const Cancel& cancel, int limitMs)
    {
        const auto start = juce::Time::getMillisecondCounter();

        for (;;)
        {
            if (event.wait (100))
                return 0;

            if (raised (off))
                return 1;

            if (raised (cancel))
                return 2;

            if (limitMs >= 0 && (int) (juce::Time::getMillisecondCounter() - start) > limitMs)
                return 3;
        }
    }

    std::atomic<int> seatedCalls { 0 };

    /** A place among the calls of one server run that wait on the session; none when full. */
    class WaitingSeat
    {
    public:
        explicit WaitingSeat (std::shared_ptr<std::atomic<int>> counter) : count (std::move (counter))
        {
            if (count == nullptr)
                return;

            auto now = count->load();

            while (now < dawcore::remotetools::maxWaiting)
                if (count->compare_exchange_weak (now, now + 1))
                {
                    held = true;
                    ++seatedCalls;
                    return;
                }
        }

        ~WaitingSeat()
        {
            if (held)
            {
                --seatedCalls;
                --(*count);
            }
        }

        bool taken() const  { return count == nullptr || held; }

    private:
        std::shared_ptr<std::atomic<int>> count;
        bool held = false;
    };

    /** A tool result whose text is a command's reply, with the internal fields left out (and
        a measure's renders). */
    juce::var resultWithoutInternalFields (const juce::var& result, bool measure)
    {
        const auto text = result["content"][0]["text"].toString();
        const auto parsed = text.startsWithChar ('{') ? tracktion::engine::safeParseJson (text) : juce::var();

        if (! parsed.isObject())
            return result;

        const auto kept = dawremote::withoutInternalFields (parsed, measure);

        if (kept.getDynamicObject()->getProperties().size() == parsed.getDynamicObject()->getProperties().size() && ! measure)
            return result;

        return mcpbridge::toolResult (mcpbridge::detail::compact (kept), (bool) result.getProperty ("isError", false));
    }

    /** A brain tool definition as the list keeps it: without an output schema, since every
        answer is a plain text result that a client would check against it. */
    juce::var withoutOutputSchema (const juce::var& tool)
    {
        auto copy = tool.clone();

        if (auto* o = copy.getDynamicObject())
            o->removeProperty ("outputSchema");

        return copy;
    }
}

namespace dawcore::remotetools
{
int seatedNow()
{
    return remote_calls_detail::seatedCalls.load();
}

mcpbridge::Handlers handlers (Session& session, OffFlag off)
{
    using namespace remote_calls_detail;

    mcpbridge::Handlers record;
    record.serverName = "quorvel";
    record.serverVersion = "2";
    record.instructions = instructions();

    juce::WeakReference<Session> weak (&session);
    auto waiting = std::make_shared<std::atomic<int>> (0);
    auto cache = std::make_shared<juce::var>();
    auto cacheLock = std::make_shared<juce::CriticalSection>();

    record.listTools = [weak, off, waiting, cache, cacheLock] (const mcpbridge::CancelFlag& cancel) -> juce::var
    {
        juce::var brainTools;
        {
            const juce::ScopedLock sl (*cacheLock);
            brainTools = *cache;
        }

        if (! brainTools.isArray())
        {
            // A full house of waiting calls, or a brain that does not answer, lists the
            // own tools alone; the next listing asks again.
            const WaitingSeat seat (waiting);

            if (seat.taken())
            {
                const auto answer = callFromWorker (weak, off, cancel, "__list__", {});

                if (auto* list = answer.getArray())
                {
                    juce::Array<juce::var> kept;

                    for (auto& tool : *list)
                        kept.add (withoutOutputSchema (tool));

                    brainTools = kept;
                    const juce::ScopedLock sl (*cacheLock);
                    *cache = brainTools;
                }
            }
        }

        juce::Array<juce::var> tools;

        for (auto& tool : *toolDefs().getArray())
            tools.add (tool);

        if (auto* list = brainTools.getArray())
            tools.addArray (*list);

        return tools;
    };

    record.callTool = [weak, off, waiting] (const juce::String& name, const juce::var& args,
                                              const mcpbridge::CancelFlag& cancel) -> juce::var
    {
        const WaitingSeat seat (waiting);

        if (! seat.taken())
            return mcpbridge::toolResult (busyText(), true);

        // A command whose arguments do not fit its schema is answered at once, before
        // anything runs or the brain is asked.
        if (name == "daw_command")
            if (const auto why = argumentsMismatch (args.getProperty ("command", {}).toString().trim(), givenArgs (args)); why.isNotEmpty())
                return mcpbridge::toolResult (why, true);

        // The call carries the app that made it: the brain's, for the questions it puts to the
        // user; get_project's, for the answers of that app's own tickets. The answer is the
        // command's own fields, a measure's figures only.
        const auto caller = mcpauth::store().appForToken (mcpbridge::currentCallerKey());
        const auto named = dawremote::namedCall (args, { caller.clientId, caller.name });

        if (name != "get_project" && name != "list_commands" && name != "run_command")
        {
            const auto command = args.getProperty ("command", {}).toString().trim();
            const bool measure = name == "analyze_session" || name == "analyze_stem" || command == "mix.measure";
            const auto result = callFromWorker (weak, off, cancel, name, named);
            return name == "daw_command" || measure ? resultWithoutInternalFields (result, measure) : result;
        }

        auto pending = std::make_shared<Pending>();
        juce::MessageManager::callAsync ([weak, name, args = name == "get_project" ? named : args, pending]
        {
            // A call its waiter gave up does not run late.
            if (pending->abandoned.load())
                return;

            auto* s = weak.get();
            pending->result = s != nullptr ? call (*s, name, args) : mcpbridge::toolResult (closedText, true);
            pending->done.signal();
        });

        switch (waitFor (pending->done, off, cancel, ownToolMs))
        {
            case 0:  return pending->result;
            case 1:  pending->abandoned = true; return mcpbridge::toolResult (offText, true);
            case 2:  pending->abandoned = true; return mcpbridge::toolResult (cancelledText, true);
            default: pending->abandoned = true;
                     return mcpbridge::toolResult ("Quorvel did not answer in time; the command may have run - read the project to check", true);
        }
    };

    return record;
}

//==============================================================================
juce::var callFromWorker (juce::WeakReference<Session> weak, OffFlag off, std::shared_ptr<std::atomic<bool>> cancel,
                          const juce::String& tool, const juce::var& args)
{
    using namespace remote_calls_detail;

    const bool listing = tool == "__list__";
    auto remote = std::make_shared<RemoteCall>();
    remote->name = tool;
    remote->args = args;
    const auto t0 = juce::Time::getMillisecondCounter();

    for (;;)
    {
        if (raised (off))
            return mcpbridge::toolResult (offText, true);

        if (raised (cancel))
            return mcpbridge::toolResult (cancelledText, true);

        auto attempt = std::make_shared<Attempt>();
        juce::MessageManager::callAsync ([weak, off, remote, attempt]
        {
            auto* s = weak.get();

            auto decide = [&attempt] (int outcome)
            {
                attempt->outcome = outcome;
                attempt->event.signal();
            };

            // A call whose waiter left is not delivered.
            if (s == nullptr || raised (off) || attempt->abandoned.load())
                return decide (-2);

            auto& queues = s->errandQueues();

            {
                const juce::ScopedLock sl (queues.remoteCallLock);

                if (s->errands().isRunning())
                    return decide (-1);

                queues.pendingRemoteCall = remote;
            }

            if (s->startErrand ("mcp_tool"))
                return decide (1);

            {
                const juce::ScopedLock sl (queues.remoteCallLock);

                if (queues.pendingRemoteCall == remote)
                    queues.pendingRemoteCall.reset();
            }

            decide (-1);
        });

        if (const auto ended = waitFor (attempt->event, off, cancel, -1); ended != 0)
        {
            attempt->abandoned = true;
            return mcpbridge::toolResult (ended == 1 ? offText : cancelledText, true);
        }

        const int outcome = attempt->outcome.load();

        if (outcome == -2)
            return raised (off) ? mcpbridge::toolResult (offText, true) : mcpbridge::toolResult (closedText, true);

        if (outcome == 1)
            break;

        // The worker is busy: a listing answers at once without the brain's tools; a tool
        // call tries again for a while, its pause cut short by a cancel or the switch.
        if (listing || (int) (juce::Time::getMillisecondCounter() - t0) > busyRetryMs)
            return listing ? juce::var() : mcpbridge::toolResult (busyText(), true);

        for (int slice = 0; slice < 5 && ! raised (off) && ! raised (cancel); ++slice)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    // Delivered: the errand goes on whatever happens here; only its answer may be dropped.
    switch (waitFor (remote->done, off, cancel, listing ? listWaitMs : housekeeping::remoteToolIdleMs))
    {
        case 0:  return remote->result;
        case 1:  return mcpbridge::toolResult (offText, true);
        case 2:  return mcpbridge::toolResult (cancelledText, true);
        default: return listing ? juce::var()
                                : mcpbridge::toolResult ("Quorvel did not answer in fifteen minutes; the tool may still be running - read the project to check", true);
    }
}
}
