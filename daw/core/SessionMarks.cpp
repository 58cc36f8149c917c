// What holds the session's playback graph, decided by the session whatever shows it: a take, the
// session's own export run, a render, and what the host holds of its own.
#include "daw/core/Session.h"

#include "daw/core/export/ExportRun.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace dawcore
{
bool Session::graphHeld() const
{
    auto* open = edit();
    return hostRef.graphHeld() || hostRef.takeInProgress() || (open != nullptr && open->getTransport().isRecording())
        || exportRunState->inProgress() || rendering();
}
}
