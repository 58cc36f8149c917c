#include "McpTunnel.h"

namespace mcptunnel
{

Tunnel& Tunnel::shared()
{
    static Tunnel tunnel;
    return tunnel;
}

bool Tunnel::isRunning() const
{
    return process != nullptr && process->isRunning();
}

void Tunnel::stop()
{
    if (process != nullptr && process->isRunning())
        process->kill();
    process.reset();
}

} // namespace mcptunnel
