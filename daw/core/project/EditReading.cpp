// The edit as commands, the brain and the snapshot read it: clips in time order, automated
// parameters at the play head.
#include "daw/core/project/EditReading.h"

#include "daw/session/DawClipOrder.h"

#include "engine/model/AutomatableParameter.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace dawcore
{
namespace editreading
{
void settle (te::Edit& edit)
{
    dawsession::sortEveryTracksClips (edit);

    auto& transport = edit.getTransport();

    if (transport.isPlaying() || transport.isRecording())
        return;

    const auto at = transport.getPosition();

    for (auto* track : te::getAllTracks (edit))
        for (auto* param : track->getAllAutomatableParams())
            if (param->hasAutomationPoints())
                param->updateToFollowCurve (at);
}
}
}
