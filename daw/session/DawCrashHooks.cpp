/*
 * Hands three engine functions to the crash reporter by storing them in its hook variables. Each
 * wiring function returns true so that it can initialise a flag, which makes the assignment run
 * during static initialisation.
 */
#include "DawCrashHooks.h"

#include "daw/app/CrashReporter.h"
#include "daw/app/LostFileMapGuard.h"
#include "engine/io/MappedReadGuard.h"
#include "engine/io/PluginMarks.h"

#include <csetjmp>
#include <signal.h>

namespace dawsession
{
namespace crash_hooks_detail
{
    // Runs inside the crash reporter's SIGBUS handler: async-signal-safe calls only.
    void jumpIfGuardedRead()
    {
        // No frame means that no guarded read is under way, so control returns to the handler.
        // Otherwise the jump below leaves the handler for good.
        auto* frame = tracktion::engine::mapped_read_guard::currentFrame();
        if (frame == nullptr)
            return;

        // The guarded read answers the jump as a failed read (and unblocks SIGBUS again).
        siglongjmp (*frame, 1);
    }

    bool wireGuardedReadJump()
    {
        crashreport::g_jumpIfGuardedRead = jumpIfGuardedRead;
        return true;
    }

    bool wireHostedPluginOnThread()
    {
        crashreport::g_hostedPluginOnThread = tracktion::engine::PluginMarks::describeOnThisThread;
        return true;
    }

    bool wireEngineGuardChain()
    {
        crashreport::g_engineGuardChains = tracktion::engine::mapped_read_guard::chainedActionOf;
        return true;
    }
}

bool g_guardedReadJumpWired = crash_hooks_detail::wireGuardedReadJump();
bool g_hostedPluginOnThreadWired = crash_hooks_detail::wireHostedPluginOnThread();
bool g_engineGuardChainWired = crash_hooks_detail::wireEngineGuardChain();

bool wireCrashHooks()
{
    // The language fixes no order for static initialisers in different source files, so assigning
    // again here sets the hooks whatever ran before.
    g_guardedReadJumpWired = crash_hooks_detail::wireGuardedReadJump();
    g_hostedPluginOnThreadWired = crash_hooks_detail::wireHostedPluginOnThread();
    g_engineGuardChainWired = crash_hooks_detail::wireEngineGuardChain();
    return g_guardedReadJumpWired && g_hostedPluginOnThreadWired && g_engineGuardChainWired;
}
}
