// The window's side of an export's borrow: the hand-back (the session's timer upkeep settles
// a clean edit after it, daw/core/project/SessionTicks.cpp), the parked reply of the
// assistant's export and where the brain may write one.
#include "daw/window/DawComponent.h"

#include "daw/core/ExportOps.h"
#include "daw/session/DawTurnState.h"


void DawComponent::noteExportHandedBack()
{
    exportRun.noteHandedBack();
}

void DawComponent::finishAgentExport (const juce::var& reply)
{
    exportRun.answer (reply);
}

juce::String DawComponent::brainExportPathRefusal (const juce::var& args) const
{
    return dawcore::exportops::brainPathRefusal (args, projectDir, projectFolder);
}
