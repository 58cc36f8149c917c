// The session window's side of the export window: opening it with what the panel shows and
// may ask for, the folder chooser, and the panel's stages of an export started from its
// settings. What the panel offers of the session, the choices it keeps and whether the export
// starts, waits for a short errand or is refused are the session's
// (daw/core/export/ExportChoices.h).
#include "daw/window/DawComponent.h"

#include "daw/app/Prefs.h"
#include "daw/core/export/ExportChoices.h"
#include "daw/core/export/ExportFolders.h"
#include "daw/export/ExportPanel.h"
#include "daw/look/Alerts.h"
#include "daw/platform/SystemOpen.h"
#include "daw/window/DialogLaunch.h"

//==============================================================================
dawexport::ExportPanel* DawComponent::openExportPanel() const
{
    // Null before the first opening and again once the dialog has deleted the panel, so callers
    // fetch it afresh and test it each time.
    return dynamic_cast<dawexport::ExportPanel*> (exportPanel.getComponent());
}

void DawComponent::showExportPanel()
{
    // One export window at a time: a second request raises the open one and leaves its settings as
    // they stand.
    if (exportDialog != nullptr)
    {
        exportDialog->toFront (true);
        return;
    }

    const auto offer = dawcore::exportchoices::offer (*session);

    // With no offer from the session there is nothing to show, and no dialog opens.
    if (! offer.has_value())
        return;

    dawexport::PanelData d;
    d.name = offer->name;
    d.folder = offer->folder;
    d.editLength = offer->editLength;
    d.sessionRate = offer->sessionRate;
    d.mp3Available = false;
    d.loopStart = offer->loopStart;
    d.loopEnd = offer->loopEnd;
    d.hasLoop = offer->hasLoop;
    d.trackCount = offer->trackCount;
    d.format = offer->last.format;
    d.bitDepth = offer->last.bitDepth;
    d.sampleRate = offer->last.sampleRate;
    d.dither = offer->last.dither;
    d.normalise = offer->last.normalise;
    d.normaliseDb = offer->last.normaliseDb;
    d.trimSilence = offer->last.trimSilence;
    d.stems = offer->last.stems;

    // The callbacks live in the panel, which the dialog owns, so they hold this window weakly:
    // once it is gone they do nothing, report 0 progress or, for reveal, go straight to the
    // system.
    juce::WeakReference<DawComponent> weak (this);
    dawexport::Callbacks c;
    c.chooseFolder = [weak] { if (auto* w = weak.get()) w->chooseExportFolder(); };
    c.start = [weak] (const dawexport::Settings& s) { if (auto* w = weak.get()) w->startExportFromPanel (s); };
    // Raising the flag stops nothing by itself: while a start is waiting, its next retry reads the
    // flag and takes the panel back to its settings.
    c.cancel = [weak] { if (auto* w = weak.get()) w->exportCancel = true; };
    c.progress = [weak] { auto* w = weak.get(); return w != nullptr ? w->exportProgress.load() : 0.0f; };
    c.reveal = [weak] (const juce::File& file)
    {
        if (! file.existsAsFile())
            return;

        auto* w = weak.get();
        if (w != nullptr && w->revealSeam)
            w->revealSeam (file);
        else
            systemopen::reveal (file);
    };
    c.close = [weak]
    {
        if (auto* w = weak.get())
            if (auto* dialog = w->exportDialog.getComponent())
                dialog->exitModalState (0);
    };

    auto panel = std::make_unique<dawexport::ExportPanel> (std::move (d), std::move (c));
    // The pointer is taken before the move below hands the panel to the dialog, because the
    // unique_ptr is empty afterwards.
    exportPanel = panel.get();
    exportDialog = dawwindow::launchFittedDialog (std::move (panel), "Export", false);
}

void DawComponent::chooseExportFolder()
{
    juce::WeakReference<DawComponent> weak (this);
    const juce::File start (dawexport::folderToOffer (projectFolder, dawprefs::live().exportFolder));

    dawalerts::choose (chooserSlot, "Choose the export folder", start, {},
                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                       [weak] (const juce::File& chosen)
                       {
                           auto* w = weak.get();

                           // A result that is not an existing folder leaves both the kept choice
                           // and the panel unchanged.
                           if (w == nullptr || ! chosen.isDirectory())
                               return;

                           // Kept before the panel is looked up, so the choice holds even if the
                           // panel was closed while the chooser was up.
                           dawcore::exportchoices::keepFolder (w->getSession(), chosen);

                           if (auto* panel = w->openExportPanel())
                           {
                               // The panel holds the path twice, as data and as label text; both
                               // change together so that the shown folder is the one in its data.
                               panel->data.folder = chosen.getFullPathName();
                               panel->pathLabel.text = chosen.getFullPathName();
                               panel->pathLabel.repaint();
                               panel->repaint();
                           }
                       });
}

void DawComponent::startExportFromPanel (const dawexport::Settings& s)
{
    using Outcome = dawcore::exportchoices::ByHand::Outcome;
    auto* panel = openExportPanel();
    const auto started = dawcore::exportchoices::startByHand (*session, s);

    // Uses the panel without a test, so it may be called only where panel is known not to be null.
    // Each retry of a waiting start runs it again, which puts the progress back to 0.
    const auto showRendering = [panel]
    {
        panel->stage = dawexport::ExportPanel::rendering;
        panel->progressShown = 0.0f;
        panel->applyStage();
        panel->startTimerHz (15);
    };

    if (started.outcome == Outcome::started)
    {
        if (panel != nullptr)
            showRendering();

        return;
    }

    // A short errand of the session holds the errand thread: the panel shows the export at
    // 0 % and asks again shortly, unless it is cancelled or the window closes first.
    if (started.outcome == Outcome::waits && panel != nullptr)
    {
        showRendering();

        juce::WeakReference<DawComponent> weak (this);
        // The settings are captured by value because the caller's reference may not last the 50
        // ms, and the panel is looked up again because it may have been deleted meanwhile. Each
        // retry goes through the whole function, so a long errand is polled every 50 ms until the
        // outcome changes.
        juce::Timer::callAfterDelay (50, [weak, s]
        {
            auto* w = weak.get();
            auto* p = w != nullptr ? w->openExportPanel() : nullptr;

            // A panel that has left the rendering stage no longer waits for this start, so the
            // chain of retries ends here.
            if (p == nullptr || p->stage != dawexport::ExportPanel::rendering)
                return;

            if (w->exportCancel)
            {
                p->stopTimer();
                p->stage = dawexport::ExportPanel::settings;
                p->applyStage();
                return;
            }

            w->startExportFromPanel (s);
        });
        return;
    }

    // Reached by a refusal, and also by a wait with no panel open, which ends here without a
    // retry.
    if (panel != nullptr)
    {
        panel->stopTimer();
        panel->resultFile = juce::File();
        panel->message = started.refusal;
        panel->stage = dawexport::ExportPanel::failed;
        panel->applyStage();
    }
}

void DawComponent::showExportOutcome (bool ok, const juce::String& text, const juce::File& file)
{
    if (auto* panel = openExportPanel())
    {
        panel->stopTimer();
        panel->stage = ok ? dawexport::ExportPanel::done : dawexport::ExportPanel::failed;
        panel->message = text;
        panel->resultFile = file;
        // A failed export leaves the progress where it stood; only success fills it.
        if (ok)
            panel->progressShown = 1.0f;
        // Called last, after the stage, message and file it may show have been set.
        panel->applyStage();
    }
}
