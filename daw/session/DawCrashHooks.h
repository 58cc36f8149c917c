#pragma once

/** The crash reporter's two hooks into the engine: the jump back into a guarded read of a
    mapped audio file, and the name of the hosted plug-in running on the faulting thread.
    Both are set while static objects are initialised; the two flags read true once they
    are. */
namespace dawsession
{
    extern bool g_guardedReadJumpWired;
    extern bool g_hostedPluginOnThreadWired;

    /** Sets both hooks (again); the application calls it where it installs the crash
        reporter. Answers whether both are set. */
    bool wireCrashHooks();
}
