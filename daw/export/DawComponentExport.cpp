// The window's forwarders to the session's export run (daw/core/export/ExportRun.h) and
// the measured loudness.
#include "daw/window/DawComponent.h"

#include "daw/core/LoudnessOps.h"

double DawComponent::applyMeasuredLoudness (double lufs)
{
    return dawcore::loudnessops::applyMeasuredLoudness (*session, lufs);
}

void DawComponent::doExport()
{
    exportRun.run();
}

bool DawComponent::startExportThread()
{
    return exportRun.start();
}

void DawComponent::takeExportBorrow()
{
    exportRun.takeBorrow();
}

void DawComponent::putBackExportBorrow()
{
    exportRun.putBack();
}

void DawComponent::cutMasterChainForMeasure()
{
    exportRun.cutMasterChain();
}
