// Switching the window to another edit of the project: the session's switch
// (Session::openEditItem, daw/core/project/EditSwitch.cpp) with what the window shows of it
// (its host calls: the views let go of the edit left, take the new one up and show its chat),
// the window's refusal that keeps the open edit, and the operations the switch shares with
// the window's teardown.
#include "daw/window/DawComponent.h"

#include "daw/core/LostFreezes.h"

#include "daw/mixer/ChannelStrip.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/transport/TransportBar.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/project/EditSwitch.h"

#include "daw/agent/panel/ReferenceCard.h"
#include "daw/app/StoredIds.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawSlotRecording.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/EditWatcher.h"

#include "engine/io/SmartThumbnail.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace edit_switch_detail
{
    /** How long a switch waits for an errand that only drains asynchronous chats. */
    constexpr int chatDrainWaitMs = 900;
}

juce::String DawComponent::editLeaveRefusal()
{
    using namespace edit_switch_detail;

    // What the device views still hold for the brain goes out before anything is refused.
    if (deviceView != nullptr)
        deviceView->flushPendingCoedits();

    if (auto* zoomed = dynamic_cast<DeviceChainView*> (dockOverlay.get()))
        zoomed->flushPendingCoedits();

    // An errand that only drains the asides' answers (dropped by the session's switch) is
    // given a moment to end before the session refuses a switch during a run.
    if (edit != nullptr && runThread.isThreadRunning() && drainingChats.load())
        runThread.waitForThreadToExit (chatDrainWaitMs);

    return {};
}

juce::var DawComponent::openEditItem (const te::ProjectItem::Ptr& item)
{
    return session->openEditItem (item);
}

void DawComponent::editLeaving()
{
    releaseEditTenants();
    referenceWindow.reset();
    referenceCard.reset();
    saveChatHistory (true);
    finishChatWrites();

    if (editWatcher != nullptr)
        editWatcher->watch ({});

    if (arrangeView != nullptr)
    {
        arrangeView->setSessionCapturePreview ({}, false);
        arrangeView->setFrozenPlayhead (std::nullopt);
    }

    // Nothing selected, pointed at or shown may outlive the edit it belongs to.
    selectionManager.deselectAll();
    dockHost.setNode (nullptr);
    zoomHost.setNode (nullptr);

    // The strips hold the old edit's tracks and plug-ins.
    while (! strips.isEmpty())
        strips.removeLast();
}

void DawComponent::editTakenUp (const te::ProjectItem::Ptr& item, const juce::File& file)
{
    // The session's switch put its keep-changed mark down as it took the edit up.
    if (editWatcher != nullptr)
        editWatcher->watch (edit->state);

    markSnapshotOwed (true);
    editFile = file;

    laneLayout.gridOriginS = std::max (0.0, (double) edit->state.getProperty (storedids::gridOrigin, 0.0));
    // The chains are mapped anew, wired, and the engine hooks given the edit by the session's
    // switch (opening::takeUpEdit); the names are the plain tracks'.
    trackNames = harvestNodes();
    clearPerEditAgentCaches();
    edit->getTransport().ensureContextAllocated (true);

    if (auto master = trackedNodes.find ("master"); master != trackedNodes.end())
        dockHost.setNode (master->second);

    rebuildTransport();
    readViewFromEdit();
    buildTrackUI();
    makeReferenceCard();
    selectNode ("master");

    // The brain's folder is the new edit's (the session moves what is owed to it).
    const juce::ScopedLock sl (renameLock);
    projectDir = editBrainDir (item);
}

void DawComponent::editOpened()
{
    // The chat of the edit now open (its list read by the session's switch).
    pendingFeedCalls.clear();

    if (engineerPanel != nullptr)
    {
        engineerPanel->clearFeed();
        chatWrittenSinceLoad = false;
        loadSessionIntoFeed();
        pushSessions();
    }

    refreshEditPicker();
    refreshLibraryBrowser();
    pushFreshEditSnapshot();
    resized();

    // No capture preview crosses into the other edit.
    if (arrangeView != nullptr)
        arrangeView->setSessionCapturePreview ({}, false);

    const auto missing = missingMediaNames();
    missingMediaAtSwitch = missing.size();

    if (! missing.isEmpty() && ! chooserOpen && onOfferRelink != nullptr)
        juce::MessageManager::callAsync ([weak = weakSelf]
        {
            if (auto* window = weak.get())
                if (window->onOfferRelink != nullptr)
                    window->onOfferRelink();
        });
}

void DawComponent::clearPerEditAgentCaches()
{
    knownTracks.clearQuick();

    if (engineerPanel != nullptr)
        engineerPanel->setTracks ({});

    heldChatReply.clear();
    observationCard.clear();
    brainObservations.clear();
    referenceListening = false;
}

//==============================================================================
void DawComponent::finishRollingRecording()
{
    dawcore::editswitch::finishTakes (*session);
}

void DawComponent::releaseEditTenants()
{
    using namespace edit_switch_detail;

    // The overlays of the lower band, each with the clip it holds and each followed by a
    // layout: the band is never left to a panel of the edit being left.
    closeBandOverlays();
    PianoRollView::flushLateNoteOffs();

    // Editor windows go from the newest back; the preview under way lets its plug-in go.
    while (! editorWindows.empty())
        editorWindows.pop_back();

    dropPreviewMount();

    if (macroArmIndex >= 0)
        armRackMacroMap (-1, -1);

    endMidiLearn ({});

    // The transport bar reads the edit; rebuildTransport makes the bar anew.
    if (transportBar != nullptr)
        removeChildComponent (transportBar.get());

    transportBar.reset();

    // The arrangement and the launcher let go of the edit's files; the track views' rebuild
    // on the new edit replaces them.
    if (arrangeView != nullptr)
        arrangeView->releaseEdit();

    if (launcherPanel != nullptr)
        launcherPanel->thumbnails.clear();
}

void DawComponent::unwatchEdit()
{
    treeVersion.watch ({});
}
