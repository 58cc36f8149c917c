// least form until merged: the edit switch owns these two; its forms replace this file.
#include "daw/window/DawComponent.h"

#include "daw/session/DawSlotRecording.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

void DawComponent::finishRollingRecording()
{
    if (edit == nullptr || ! edit->getTransport().isRecording())
        return;

    edit->getTransport().stopRecording (false);
    afterRecordingStopped();

    if (pendingSlotTakes.empty())
        return;

    // The recorded pads keep their takes; they are not launched again.
    applyDeckLoopToLandedTakes();
    dawsession::restoreSlotRecord (*edit, pendingSlotTakes);
    pendingSlotTakes.clear();
    slotTakeAskedBeat = slotTakeStartBeat = slotRecordStopBeat = -1.0;
}

void DawComponent::unwatchEdit()
{
    treeVersion.watch ({});
}
