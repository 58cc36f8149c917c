#include "daw/session/DawTurnState.h"

namespace dawsession
{
std::atomic<bool>& agentTurnActiveFlag()
{
    static std::atomic<bool> flag { false };
    return flag;
}

std::atomic<int>& userEditCount()
{
    static std::atomic<int> count { 0 };
    return count;
}
}
