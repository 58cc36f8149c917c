#pragma once

#include <atomic>

namespace dawsession
{
    /** How many undos and redos this program has taken back or redone (it only grows). The
        edit snapshot carries it, so the brain knows a snapshot shows the edit after an undo:
        what it had planned and the snapshot lacks is then gone for good. */
    std::atomic<int>& undoStepsTaken();
}
