#pragma once

// A brain that dies under a session or a window: its process killed, as a crash or the
// system's out-of-memory killer would end it.
#include "daw/agent/SharedBrain.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <csignal>

namespace qtest
{
    /** Kills the shared brain's process (SIGKILL) and waits until it is known to be gone;
        answers its pid (0, with a failure, when no brain ran or it outlived the wait). */
    inline int killSharedBrain()
    {
        auto* process = SharedBrain::instance().getProcess();

        if (process == nullptr || process->getPid() <= 0)
        {
            ADD_FAILURE() << "no brain process to kill";
            return 0;
        }

        const int pid = process->getPid();

        if (::kill (pid, SIGKILL) != 0)
        {
            ADD_FAILURE() << "the brain's process " << pid << " could not be killed";
            return 0;
        }

        if (! pumpUntil ([] { return ! SharedBrain::instance().isRunning(); }, 10000))
        {
            ADD_FAILURE() << "the brain still runs after its kill";
            return 0;
        }

        return pid;
    }
}
