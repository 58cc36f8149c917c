#include "daw/session/DawUndoSteps.h"

std::atomic<int>& dawsession::undoStepsTaken()
{
    static std::atomic<int> steps { 0 };
    return steps;
}
