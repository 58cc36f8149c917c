// The scan controls of the plug-in scan window: starting and cancelling the scan it shows
// (daw/core/PluginScan.h), the strip's 10 Hz repaint while it runs, and its end.
#include "daw/plugins/PluginScanPanel.h"

void PluginScanPanel::editPrefsStatic (const std::function<void (dawprefs::Prefs&)>& edit)
{
    auto& record = dawprefs::live();
    edit (record);
    dawprefs::save (dawprefs::defaultPrefsFile(), record);
}

void PluginScanPanel::startScan (bool rescanAll)
{
    if (scan.isScanning() || ! scan.start (rescanAll))
        return;

    updateControls();
    startTimerHz (10);
}

void PluginScanPanel::cancelScan()
{
    if (! scan.isScanning())
        return;

    scan.cancel();

    if (onCancelScan != nullptr)
        onCancelScan();
}

void PluginScanPanel::timerCallback()
{
    repaint (statusStrip);
}

void PluginScanPanel::scanFinished()
{
    stopTimer();
    rebuildRows();
    updateControls();
    repaint (statusStrip);

    if (onListChanged != nullptr)
        onListChanged();
}
