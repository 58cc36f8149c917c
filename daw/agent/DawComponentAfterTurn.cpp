// The commands put off until the assistant's turn ends wait on the session
// (daw/core/brain/AfterTurn.h); the session timer ticks them.

#include "daw/core/brain/AfterTurn.h"
#include "daw/window/DawComponent.h"

void DawComponent::tickAfterTurnJobs()
{
    dawcore::afterturn::tick (*session, tickSpan);
}

void DawComponent::runNextAfterTurnJob()
{
    dawcore::afterturn::runNext (*session);
}
