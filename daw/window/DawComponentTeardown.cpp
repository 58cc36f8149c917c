// The window's end: the destructor's fixed order, the declined-to-save mark it honours and
// the owned dialogs it closes.
#include "DawComponent.h"
#include "daw/core/BackgroundSounds.h"
#include "daw/look/TimerPace.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"

#include "daw/agent/panel/ReferenceCard.h"
#include "daw/window/ImportReportCard.h"
#include "daw/agent/AgentGlow.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/remote/McpServer.h"
#include "daw/remote/OscBridge.h"
#include "daw/core/project/Closing.h"
#include "daw/session/DawRecovery.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/clipeditor/AudioClipView.h"
#include "daw/transport/TransportBar.h"
#include "daw/window/EditWatcher.h"

#include "engine/io/SmartThumbnail.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"

//==============================================================================
void DawComponent::declineUnsavedChanges()
{
    dawcore::quitreview::decline (*session);
}

bool DawComponent::declineStillCurrent()
{
    return dawcore::quitreview::declineStands (*session);
}

void DawComponent::closeOwnedWindows()
{
    // The scan window uses this window's engine: it goes first, cancelling a running scan.
    delete pluginScanWindow.getComponent();

    for (auto* dialog : { &shortcutsWindow, &preferencesWindow, &exportDialog })
        if (auto* window = dynamic_cast<juce::DialogWindow*> (dialog->getComponent()))
            delete window;

    delete audioInputDialog.getComponent();
}

//==============================================================================
// Nothing that another thread, a posted callback or a view may still touch is freed before
// that thread is stopped or that view is gone; what the user and the assistant produced is
// written out first; the folder is left without this process's lock.
DawComponent::~DawComponent()
{
    // The user's "Don't Save", when the edit has not changed since: nothing of it is sent
    // or kept, and the brain's saved session is marked declined. Read while the edit is
    // still watched.
    const bool discard = declineStillCurrent();

    if (frontProject == this)
        frontProject = nullptr;

    // The alert of a held notice speaks of this window only.
    heldNotice.clear();

    if (auto* alert = heldNoticeAlert.getComponent())
    {
        alert->exitModalState (0);
        delete alert;
    }

    if (waveInputWatch != nullptr)
        waveInputWatch->callback = nullptr;

    if (auto* behaviour = dynamic_cast<dawsession::DawUIBehaviour*> (&engine.getUIBehaviour()))
    {
        behaviour->focusedEdit = nullptr;
        behaviour->onWarning = nullptr;
    }

    stopTimer();
    sessionPace.stopped();
    RestingBeat::unanchor (*this);
    removeMouseListener (&sessionWake);

    // The window's remote ports go before anything a remote message could reach: calls
    // waiting on the MCP server give up and its port is free at once.
    osc.reset();
    stopRemoteMcp();

    unwireSurfaceStrips();
    rescuesave::remove (this);
    unwatchEdit();

    saveChatHistory (true);
    finishChatWrites();
    // The dictation engine goes with its callbacks dropped: none may reach a window being taken down.
    if (dictationEngine != nullptr)
        dictationEngine->cancel();
    dictatingNow = false;
    dictationEngine.reset();

    if (! discard)
        flushCoeditsNow (1500);

    agentglow::Registry::global().forgetScope (this);

    mixerViewport.onAreaMoved = nullptr;
    returnsViewport.onAreaMoved = nullptr;

    auto& devices = engine.getDeviceManager();
    devices.deviceManager.removeChangeListener (this);

    for (int i = 0; i < devices.getNumMidiInDevices(); ++i)
        if (auto* input = devices.getMidiInDevice (i))
            input->getKeyboardState().removeListener (&midiInBlink);

    midiInBlink.wake = nullptr;

    commandManager.getKeyMappings()->removeChangeListener (&keyMapSaver);
    commandManager.getKeyMappings()->removeChangeListener (&keyClashWatch);
    session->surfaceFocus().stop();

    closeOwnedWindows();

    // The workers: a running export is told to stop and an errand blocked on the brain
    // ends once the client gives up its waits. One still inside the window after the
    // join would run on freed memory: the process ends instead, leaving the lock.
    exportCancel.store (true, std::memory_order_release);
    brain.abortWaits.store (true, std::memory_order_release);

    if (! stopWorkers (workerJoinMs, workerJoinMs))
        exitUnderStuckWorker (runThread.isThreadRunning() ? "agent" : exportThread.isThreadRunning() ? "export" : "sound render");

    // An export the stop ended gives back what it borrowed and writes a save owed meanwhile,
    // while the views the save reads are still here.
    dawcore::closing::settleExport (*session);

    // The deferred sound commands end unanswered, and the factory goes with its engine.
    session->soundTickets().clear();
    session->backgroundSounds().stopArchives();
    brain.abortWaits.store (false, std::memory_order_release);

    // What the brain has not heard reaches it now or waits in the brain folder (or, when the
    // user's "Don't Save" stands, its unsaved chat is declined), as a session with no window
    // leaves it; then the link goes.
    dawcore::closing::handOverUnheard (*session, discard);
    brain.stop();

    // The views read the edit: they go before it.
    trackHeads.reset();

    if (launcherPanel != nullptr)
        launcherPanel->thumbnails.clear();

    launcherPanel.reset();
    strips.clear();
    deviceView.reset();
    transportBar.reset();
    browser.reset();

    if (edit != nullptr)
    {
        if (editWatcher != nullptr)
            editWatcher->watch ({});

        engine.getExternalControllerManager().detachFromEdit (edit.get());
        edit->getTransport().stop (false, false, true);
    }

    while (! editorWindows.empty())
        editorWindows.pop_back();

    // What still holds the edit's objects lets go of them while the edit is there: the
    // preview under way and its plug-in, the parameter a MIDI learn waits on (the rack a
    // macro mapping waits on is held by its id only), the overlays, and last the clips the
    // clip overlays were opened on.
    dropPreviewMount();
    midiLearnTarget = nullptr;
    samplerEditor.reset();
    drumRackEditor.reset();
    pianoRoll.reset();
    stepGrid.reset();
    audioClipEditor.reset();
    dockOverlay.reset();
    pianoRollClip = nullptr;
    stepGridClip = nullptr;
    audioClipEditorClip = nullptr;
    PianoRollView::flushLateNoteOffs();

    if (arrangeView != nullptr)
        arrangeView->releaseEdit();

    arrangeView.reset();

    fileOperations.reset();
    edit.reset();

    // The temporary version is what recovery offers; another live copy of the program on
    // this folder may still need it.
    dawcore::closing::dropTempVersion (*session, editFile);

    releaseLock();
    leavePluginGuard();

    // The look goes before the window: released as its own and, when it is, as the
    // process default (a newer window's default stays).
    setLookAndFeel (nullptr);

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        // Fonts asked for by name alone were resolved through this look: what asks next
        // resolves them through the default that stays.
        juce::Typeface::clearTypefaceCache();
    }
}
