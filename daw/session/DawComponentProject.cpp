#include "daw/instruments/StockDrumKit.h"
#include "daw/window/DawComponent.h"
#include "daw/core/ProjectOps.h"
#include "daw/core/UndoFollowUp.h"
#include "daw/core/project/Opening.h"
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

        if (projectFolder.getChildFile ("library.tracktion").existsAsFile())
            library = dawsession::ensureLibraryProject (engine, projectFolder);
    };

    // The guard hears which hosted plug-ins the file names before any of them loads, so a
    // crash inside one during the load is pinned on it at the next start.
    hooks.beforeEditFile = [this] (const juce::File& file) { stampPluginPedalBeforeLoad (file, {}); };
    hooks.freezesLost = &freezesLost;

    auto loaded = opening::openFolder (engine, projectFolder, editFile, session->opening(), hooks);
    edit = std::move (loaded.edit);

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
    {
        auto& undo = edit->getUndoManager();
        bool named = false;

        for (const auto& step : undo.getUndoDescriptions())
            named = named || step.isNotEmpty();

        // The load's own steps are not the user's to undo.
        if (undo.canUndo() && ! named)
            undo.clearUndoHistory();

        // In a scratch folder what the opening made is no change; only the user's is.
        if (isScratch() && ! named)
            edit->resetChangedStatus();
    }

    armed = true;

    // The freezes the load found missing are spoken later by the session timer.
    if (! freezesLost.empty())
    {
        freezesArrivedAt = nowMs();
        freezesSaid = false;
    }

    sayRidesDroppedAtLoad();
}

juce::String DawComponent::ridesDroppedMessage (const juce::StringArray& dropped)
{
    if (dropped.isEmpty())
        return {};

    constexpr int named = 6;
    juce::StringArray shown;

    for (int i = 0; i < juce::jmin (named, dropped.size()); ++i)
        shown.add (dropped[i]);

    auto message = juce::String (dropped.size())
                 + " automation lane(s) or modulator(s) rode a control the re-fitted devices no longer have, and were left out: "
                 + shown.joinIntoString (", ");

    if (dropped.size() > named)
        message << " and " << (dropped.size() - named) << " more";

    return message;
}

void DawComponent::sayRidesDroppedAtLoad()
{
    if (edit == nullptr)
        return;

    juce::StringArray dropped;

    for (auto* plugin : edit->getAllPlugins())
        if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin))
        {
            const auto rides = chain->droppedRides;
            chain->droppedRides.clear();
            auto* owner = chain->getOwnerTrack();

            for (const auto& ride : rides)
                dropped.addIfNotAlreadyThere (owner != nullptr ? owner->getName() + ": " + ride : ride);
        }

    if (! dropped.isEmpty())
        sayBrainNotices (juce::Array<juce::var> { ridesDroppedMessage (dropped) });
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
    if (edit == nullptr)
        return false;

    becomeProject ("a save");
    dawsession::keepFreezeFiles (*edit, projectFolder);

    // A temporary version still being written would land beside the save and be offered
    // for recovery: it is waited for (one not begun is dropped), and its answer ignored.
    dawcore::autosave::forgetWrites (*session);

    // While an export holds the edit's mutes and routing borrowed, the save is owed and
    // written by the put-back.
    if (exportRunning.load() || exportBorrow.held)
    {
        saveAfterExport = true;
        statusText = "saving when the export finishes";
        statusAt = juce::Time::getMillisecondCounter();
        repaint();
        return true;
    }

    bool saved = false;

    if (editFileIsBlocked())
    {
        statusText = dawcore::opening::blockedSaveText (projectFolder);
    }
    else
    {
        writeViewToEdit();
        juce::String failure;
        saved = dawcore::projectops::writeEdit (*edit, fileOps(), projectFolder, failure);

        if (saved)
        {
            markSavedCheckpoint();
            keepEditChanged = false;
            statusText = "session saved";
        }
        else
        {
            statusText = failure;
        }
    }

    kickCoeditFlush();
    statusAt = juce::Time::getMillisecondCounter();

    // The failure also goes to the engineer feed ("· " and the status) once the panel exists.
    repaint();
    return saved;
}

void DawComponent::writeViewToEdit()
{
    if (edit == nullptr)
        return;

    auto* view = new juce::DynamicObject();
    juce::Array<juce::var> groups, devices;

    for (const auto& name : foldedGroups)
        groups.add (name);

    if (deviceView != nullptr)
        for (const auto& key : deviceView->foldedDevices)
            devices.add (key);

    view->setProperty ("folded_groups", groups);
    view->setProperty ("folded_devices", devices);

    if (arrangeView != nullptr)
    {
        view->setProperty ("span_s", arrangeView->visibleSeconds());
        view->setProperty ("scroll_s", arrangeView->viewStart);
    }

    const auto text = tracktion::engine::json::toString (juce::var (view), true, 15);

    if (edit->state[kViewProp].toString() != text)
        edit->state.setProperty (kViewProp, text, nullptr);
}

void DawComponent::readViewFromEdit()
{
    foldedGroups.clear();
    pendingViewSpan = pendingViewScroll = 0.0;
    referenceOwed = false;

    if (edit != nullptr)
    {
        const auto view = tracktion::engine::safeParseJson (edit->state[kViewProp].toString());

        // A group whose bus went away stays unfolded; each name counts once.
        if (auto* groups = view["folded_groups"].getArray())
            for (const auto& item : *groups)
                if (const auto name = item.toString(); name.isNotEmpty() && channelById ("bus:" + name) != nullptr)
                    foldedGroups.addIfNotAlreadyThere (name);

        juce::StringArray devices;

        if (auto* folded = view["folded_devices"].getArray())
            for (const auto& item : *folded)
                devices.addIfNotAlreadyThere (item.toString());

        const auto span = (double) view.getProperty ("span_s", 0.0), scroll = (double) view.getProperty ("scroll_s", 0.0);

        if (std::isfinite (span) && span > 0.05)
            pendingViewSpan = span;

        if (std::isfinite (scroll) && scroll > 0.0)
            pendingViewScroll = scroll;

        if (const auto stored = edit->state[kRefPathProp].toString(); stored.isNotEmpty())
        {
            referencePath = juce::File::isAbsolutePath (stored) ? stored : projectFolder.getChildFile (stored).getFullPathName();
            referenceOwed = true;
        }

        if (deviceView != nullptr)
        {
            deviceView->foldedDevices = devices;
            deviceView->scheduleRebuild();
        }
    }

    // The fold state just read is no change for the session timer.
    pendingViewCarry = true;
    lastFoldSignature = foldSignature();
}

te::EditFileOperations& DawComponent::fileOps()
{
    if (fileOperations == nullptr)
        fileOperations = std::make_unique<te::EditFileOperations> (*edit);

    return *fileOperations;
}

void DawComponent::markSavedCheckpoint()
{
    session->declinedSave() = {};

    if (coeditFlushInFlight.load())
    {
        checkpointOwed = true;
        return;
    }

    juce::Array<juce::var> owed;
    {
        const juce::ScopedLock sl (coeditLock);
        owed = dawsession::coeditEntries (coeditQueue, coeditSent);
    }

    dawsession::markSessionSaved (projectDir, owed);
}

void DawComponent::kickCoeditFlush()
{
    int queued = 0;
    {
        const juce::ScopedLock sl (coeditLock);
        queued = coeditQueue.size();
    }

    // The errand reads the brain's answer on the errand thread; it is refused (and the
    // session timer tries again) while another errand runs.
    if (queued > 0 && ! runThread.isThreadRunning())
        startAction ("flush_coedits");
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
    if (openEditRetryDir.isEmpty() || ! brainUp.load (std::memory_order_acquire))
        return;

    const auto now = nowMs();

    if (now - openEditRetryAt < 3000)
        return;

    openEditRetryAt = now;
    const auto dir = std::exchange (openEditRetryDir, {});

    // The user may have moved on to another edit: a folder that no longer matches is dropped.
    if (dir != projectDir.getFullPathName())
        return;

    auto* params = new juce::DynamicObject();
    params->setProperty ("dir", dir);
    brain.notify ("open_edit", juce::var (params), BrainClient::Push::reliable);
}

void DawComponent::releaseLock()
{
    dawcore::opening::releaseLock (projectFolder);
}

juce::StringArray DawComponent::getPendingRenames() const
{
    const juce::ScopedLock sl (renameLock);
    return pendingRenames;
}

//==============================================================================
juce::StringArray DawComponent::harvestNodes()
{
    return dawcore::undofollowup::harvestNodes (*session);
}

void DawComponent::syncRackChainNodes()
{
    dawcore::undofollowup::syncRackNodes (*session);
}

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
