/*
 * Carries the window's side of a project's life: opening it, saving it, keeping its view state and
 * telling the user what was found. openEdit starts the session's opening, and the session reports
 * back through host calls that write the status line, post a dialog or put work off to a later
 * turn of the message loop. Most other methods forward to functions that work on the session,
 * passing in what the window holds, such as the edit file or the project folder. The status text
 * and its time stamp are shared by several of these paths, and whoever writes them also asks for a
 * repaint.
 */
#include "daw/instruments/StockDrumKit.h"
#include "daw/window/DawComponent.h"

#include "daw/core/Reference.h"
#include "daw/core/LostFreezes.h"
#include "daw/core/ProjectOps.h"
#include "daw/core/project/ChainHarvest.h"
#include "daw/core/project/EditSwitch.h"
#include "daw/core/project/LoadSettle.h"
#include "daw/core/UndoFollowUp.h"
#include "daw/core/project/Opening.h"
#include "daw/core/project/StoredView.h"
#include "daw/timeline/ArrangeView.h"

#include <cmath>
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/RackModel.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/plugins/PluginGuard.h"

#include "daw/app/CrashReporter.h"
#include "daw/app/WholeFile.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawLibrary.h"
#include "daw/session/DawOpenReports.h"
#include "daw/look/Alerts.h"
#include "daw/session/DawProjectLock.h"
#include "daw/session/DawRecovery.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/racks/RackTypeList.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/io/SafeParse.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/OutsideText.h"

#include <unistd.h>

namespace te = tracktion::engine;

//==============================================================================
void DawComponent::openEdit()
{
    // The session's opening (daw/core/project/OpeningTakeUp.cpp); the window shows what it
    // found through its host calls below.
    trackNames = dawcore::opening::open (*session).trackNames;
}

void DawComponent::openedTwice (const juce::String& text)
{
    // The dialog is posted, so the opening goes on without waiting for it. The text is copied into
    // the callback because the caller's string may be gone when it runs; the window is not
    // captured, so the message does not depend on it still being there.
    juce::MessageManager::callAsync ([message = text]
    {
        // Without a screen (a headless run) there is nowhere to show it.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            dawalerts::show ("Project open twice", message, juce::MessageBoxIconType::WarningIcon,
                             { { "OK", 0, dawalerts::Key::both } }, nullptr);
    });
}

void DawComponent::unreadableEdit (const juce::String& statusLine, const juce::String& notice, const juce::String& title)
{
    // This replaces whatever the status line said, while addReport builds on the text already
    // there.
    statusText = statusLine;
    statusAt = juce::Time::getMillisecondCounter();
    repaint();

    // The whole project was rebuilt: the user hears it where it stays until seen.
    holdNotice (notice, title);
}

void DawComponent::openingReport (const juce::String& text)
{
    addReport (text);
}

void DawComponent::importReportKept (const juce::String& notice)
{
    // The text is not needed: showImportReportIfKept reads the kept report from the project folder
    // and takes both the notice and the list from it.
    juce::ignoreUnused (notice);
    showImportReportIfKept();
}

juce::String DawComponent::oscUnboundFor() const
{
    return "for this window";
}

bool DawComponent::showsEngineWarnings()
{
    installEngineHooks();
    return true;
}

bool DawComponent::registersRescue()
{
    // Rescue copies: from here on the rescue-save thread can ask this window for its edit.
    registerForRescue();
    return true;
}

bool DawComponent::settlesOpeningLater()
{
    // The true below is returned before any settling has happened; settleLoad runs on a later turn
    // of the message loop. The window can be destroyed in between, so it is reached through a weak
    // pointer and the step is dropped if it is gone.
    juce::MessageManager::callAsync ([weak = weakSelf]
    {
        if (auto* window = weak.get())
            window->settleLoad();
    });
    return true;
}

void DawComponent::settleLoad()
{
    dawcore::opening::settle (*session, nowMs());
}

juce::String DawComponent::ridesDroppedMessage (const juce::StringArray& dropped)
{
    return dawcore::loadsettle::ridesDroppedMessage (dropped);
}

void DawComponent::sayRidesDroppedAtLoad()
{
    dawcore::loadsettle::sayRidesDropped (*session);
}

//==============================================================================
void DawComponent::becomeProject (const juce::String& reason)
{
    session->becomeProject (reason);
}

//==============================================================================
bool DawComponent::editFileIsBlocked()
{
    return dawcore::opening::saveBlocked (editFileUnkept, editFile);
}

bool DawComponent::saveSession()
{
    return session->save();
}

void DawComponent::writeViewToEdit()
{
    if (edit == nullptr)
        return;

    // Stays empty when there is no arrangement view, so the writer can tell a missing view from
    // one that starts at 0 seconds. The pair holds the visible span first and the scroll position
    // second; swapping them would still compile, as both are doubles.
    std::optional<std::pair<double, double>> arrangement;

    if (arrangeView != nullptr)
        arrangement = std::pair { arrangeView->visibleSeconds(), arrangeView->viewStart };

    dawcore::storedview::write (*edit, foldedGroups, deviceView != nullptr ? deviceView->foldedDevices : juce::StringArray(),
                                arrangement);
}

void DawComponent::readViewFromEdit()
{
    // The span and scroll are not applied to the arrangement here but left in the pending fields.
    // The folded devices go to the device view at once, before its rebuild is scheduled, so the
    // rebuild finds them in place.
    const auto kept = dawcore::storedview::read (*session);
    foldedGroups = kept.foldedGroups;
    pendingViewSpan = kept.spanSeconds;
    pendingViewScroll = kept.scrollSeconds;
    dawcore::reference::readStored (*session, kept.referencePath);

    if (edit != nullptr && deviceView != nullptr)
    {
        deviceView->foldedDevices = kept.foldedDevices;
        deviceView->scheduleRebuild();
    }

    // The fold state just read is no change for the session timer.
    pendingViewCarry = true;
    // Taken last, after the folds above are assigned; a signature from before them would describe
    // the old state and make the restored folds look like a change.
    lastFoldSignature = foldSignature();
}

te::EditFileOperations& DawComponent::fileOps()
{
    // Made at the first call and then reused. That first call dereferences edit, so an edit has to
    // be open by then, and the object stays tied to that edit for as long as it is kept.
    if (fileOperations == nullptr)
        fileOperations = std::make_unique<te::EditFileOperations> (*edit);

    return *fileOperations;
}

void DawComponent::markSavedCheckpoint()
{
    dawcore::projectops::markSavedCheckpoint (*session);
}

void DawComponent::kickCoeditFlush()
{
    dawcore::projectops::kickCoeditFlush (*session);
}

void DawComponent::autosaveTempVersion()
{
    dawcore::autosave::writeTempVersion (*session, editFile);
}

bool DawComponent::settleTempVersion (int timeoutMs, bool dropWaiting)
{
    return dawcore::autosave::settle (*session, timeoutMs, dropWaiting);
}

void DawComponent::tempVersionLanded (juce::int64 version, int generation, dawsession::TempVersionWriter::Outcome outcome)
{
    dawcore::autosave::landed (*session, version, generation, outcome);
}

void DawComponent::recoveryCopyNotWritten (const juce::String& why)
{
    dawcore::autosave::notWritten (*session, why);
}

void DawComponent::retryOpenEdit()
{
    dawcore::editswitch::retryTell (*session, nowMs());
}

void DawComponent::releaseLock()
{
    dawcore::opening::releaseLock (projectFolder);
}

juce::StringArray DawComponent::getPendingRenames() const
{
    // The result is returned by value, so the copy is finished while the lock is still held and
    // the caller can read it without locking.
    const juce::ScopedLock sl (renameLock);
    return pendingRenames;
}

//==============================================================================
juce::StringArray DawComponent::harvestNodes()
{
    return dawcore::chainharvest::harvest (*session);
}

void DawComponent::syncRackChainNodes()
{
    dawcore::chainharvest::syncRackNodes (*session);
}

void DawComponent::addReport (const juce::String& message)
{
    // An empty message leaves the status line, its time stamp and the feed as they are, so callers
    // need not test for it.
    if (message.isEmpty())
        return;

    statusText = dawsession::withReport (statusText, message);
    statusAt = juce::Time::getMillisecondCounter();
    repaint();

    // The feed line is posted: during construction the window is not shown yet.
    juce::MessageManager::callAsync ([weak = weakSelf, line = juce::String::fromUTF8 ("\xc2\xb7 ") + message]
    {
        // The status line changes at once and the feed only later: two reports in a row both reach
        // the status text before either feed line is written, and the feed lines then follow in
        // the order they were posted. If the window is gone by then, its line is dropped.
        if (auto* window = weak.get())
            window->feedLine (line);
    });
}
