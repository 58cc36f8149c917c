// The program's count of undos and redos taken.
#include "daw/session/DawUndoSteps.h"

std::atomic<int>& dawsession::undoStepsTaken()
{
    static std::atomic<int> steps { 0 };
    return steps;
}
