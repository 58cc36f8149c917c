#pragma once

/** The crash reporter's hooks into the engine: the jump back into a guarded read of a
    mapped audio file, the name of the hosted plug-in running on the faulting thread, and
    the action the engine's own SIGBUS handler chains to (so the two handlers never chain
    each other). All are set while static objects are initialised; the flags read true
    once they are. */
namespace dawsession
{
    extern bool g_guardedReadJumpWired;
    extern bool g_hostedPluginOnThreadWired;
    extern bool g_engineGuardChainWired;

    /** Sets the hooks (again); the application calls it where it installs the crash
        reporter. Answers whether all are set. */
    bool wireCrashHooks();
}
