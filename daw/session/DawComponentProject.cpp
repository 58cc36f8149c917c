/*
 * Opens the window's project and carries its view and status between the edit and the screen.
 * openEdit gives hooks to the shared opening steps, takes over the edit they return and fills the
 * track names from one of three results: an unreadable file, a project built from its folder, or a
 * normal edit. Many other methods just pass the session to dawcore functions, so the window holds
 * the state and they do the work. Load reports go through addReport, which joins them to the
 * status line and posts them to the feed.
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
    namespace opening = dawcore::opening;

    // The session's opening steps; the window adds what it shows and its rescue and library.
    opening::OpenHooks hooks;
    hooks.beforeLoad = [this]
    {
        if (lockHolderAtOpen > 0)
        {
            // The text is built now and kept in the callback, which holds no pointer to the
            // window, so the box can still appear if the window is gone by then.
            juce::MessageManager::callAsync ([message = opening::openTwiceText (projectFolder, lockHolderAtOpen)]
            {
                // Without a screen (a headless run) there is nowhere to show it.
                if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
                    dawalerts::show ("Project open twice", message, juce::MessageBoxIconType::WarningIcon,
                                     { { "OK", 0, dawalerts::Key::both } }, nullptr);
            });
        }

        // Rescue copies: from here on the rescue-save thread can ask this window for its edit.
        registerForRescue();

        // Without this file library is left as it was; brainDirForEditFile accepts a null one and
        // then knows only the main session file.
        if (projectFolder.getChildFile ("library.tracktion").existsAsFile())
            library = dawsession::ensureLibraryProject (engine, projectFolder);
    };

    // The guard hears which hosted plug-ins the file names before any of them loads, so a
    // crash inside one during the load is pinned on it at the next start.
    hooks.beforeEditFile = [this] (const juce::File& file) { stampPluginPedalBeforeLoad (file, {}); };
    hooks.freezesLost = &freezesLost;

    // The hooks must be complete before this call. The edit is moved out of the result next; the
    // name lists and flags stay in loaded and are read below.
    auto loaded = opening::openFolder (engine, projectFolder, editFile, session->opening(), hooks);
    edit = std::move (loaded.edit);

    // Tested first, so a load that is both unreadable and built from the folder gets the warning,
    // not the ordinary folder report.
    if (loaded.unreadable)
    {
        openUnreadableEdit (loaded);
    }
    else if (loaded.fromFolder)
    {
        trackNames = loaded.trackNames;
        sayFilesLeftOut (loaded.leftOutAsMaster, loaded.leftOutAsSameName);
        sayFolderOpened (trackNames.size(), dawsession::folderAudioNotImported (projectFolder));
        stemsFromFolder = true;
        trackedNodes = loaded.nodes;
    }
    else
    {
        trackNames = harvestNodes();
    }
}

void DawComponent::openUnreadableEdit (const dawcore::opening::LoadedEdit& loaded)
{
    trackNames = loaded.trackNames;
    stemsFromFolder = true;
    trackedNodes = loaded.nodes;

    // This replaces the old status, so it comes before the report of files left out: addReport
    // builds on the statusText it finds, and the other order would wipe that report.
    statusText = dawcore::opening::unreadableStatus (loaded);
    statusAt = juce::Time::getMillisecondCounter();
    repaint();

    // The whole project was rebuilt: the user hears it where it stays until seen.
    holdNotice (dawcore::opening::unreadableNotice (loaded, projectFolder), dawcore::opening::unreadableTitle);
    sayFilesLeftOut (loaded.leftOutAsMaster, loaded.leftOutAsSameName);
}

void DawComponent::settleLoad()
{
    if (edit != nullptr)
        dawcore::loadsettle::settleHistory (*edit, isScratch());

    armed = true;

    // The freezes the load found missing are spoken later by the session timer.
    dawcore::lostfreezes::owe (*session, nowMs());

    sayRidesDroppedAtLoad();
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

    // Stays empty without an arrange view, which the writer can tell apart from a view starting at
    // 0 seconds. The span comes first, then the start: 30 s visible from 12 s on is { 30, 12 }.
    std::optional<std::pair<double, double>> arrangement;

    if (arrangeView != nullptr)
        arrangement = std::pair { arrangeView->visibleSeconds(), arrangeView->viewStart };

    dawcore::storedview::write (*edit, foldedGroups, deviceView != nullptr ? deviceView->foldedDevices : juce::StringArray(),
                                arrangement);
}

void DawComponent::readViewFromEdit()
{
    const auto kept = dawcore::storedview::read (*session);
    foldedGroups = kept.foldedGroups;
    // Span and scroll are kept as pending values, so this works before there is an arrange view to
    // move.
    pendingViewSpan = kept.spanSeconds;
    pendingViewScroll = kept.scrollSeconds;
    dawcore::reference::readStored (*session, kept.referencePath);

    // The list of folded devices lives in the device view itself, so it can be handed over only
    // when that view exists.
    if (edit != nullptr && deviceView != nullptr)
    {
        deviceView->foldedDevices = kept.foldedDevices;
        deviceView->scheduleRebuild();
    }

    // The fold state just read is no change for the session timer.
    pendingViewCarry = true;
    // Taken after the stored folds are in place; a signature from before them could differ from
    // the present state and pass for a change.
    lastFoldSignature = foldSignature();
}

// Made on first use and then kept. Callers must have an edit, as it is dereferenced here, and the
// object stays tied to the edit of that first call.
te::EditFileOperations& DawComponent::fileOps()
{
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

// The copy is made while renameLock is held, so the caller can walk it without the lock.
juce::StringArray DawComponent::getPendingRenames() const
{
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

// An empty message changes nothing, so callers can pass on a built text without testing it.
void DawComponent::addReport (const juce::String& message)
{
    if (message.isEmpty())
        return;

    statusText = dawsession::withReport (statusText, message);
    statusAt = juce::Time::getMillisecondCounter();
    repaint();

    // The feed line is posted: during construction the window is not shown yet.
    juce::MessageManager::callAsync ([weak = weakSelf, line = juce::String::fromUTF8 ("\xc2\xb7 ") + message]
    {
        // The window may be closed before the posted call runs; the weak pointer is then null and
        // the line is dropped.
        if (auto* window = weak.get())
            window->feedLine (line);
    });
}

void DawComponent::sayFilesLeftOut (const juce::StringArray& namedMaster, const juce::StringArray& sameName)
{
    addReport (dawsession::filesLeftOutMessage (namedMaster, sameName));
}

void DawComponent::sayFolderOpened (int tracksMade, const juce::StringArray& notBroughtIn)
{
    addReport (dawsession::folderOpenedMessage (tracksMade, isScratch(), notBroughtIn));
}
