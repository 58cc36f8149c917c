// The session timer: one tick, 30 times a second for the window's whole life. The steps run
// in a fixed order; each step skips itself when what it needs (an edit, a view, a panel) is
// missing, and the rest of the tick runs on.

#include "daw/window/DawComponent.h"

#include "daw/app/Prefs.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/brain/ErrandStart.h"
#include "daw/core/project/SessionTicks.h"
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/look/ShowingCheck.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawArp.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawChannelDelays.h"
#include "daw/session/DawSamplerTimer.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/export/DawDetachedRender.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "daw/clipeditor/AudioClipView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/transport/TransportBar.h"
#include "daw/session/DawLauncherWatch.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/model/EditTracks.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"
#include "engine/io/OutsideText.h"

#include <algorithm>

namespace te = tracktion::engine;

void DawComponent::timerCallback()
{
    tickSpan = sessionPace.isSlow() ? 3 : 1;

    // 1. The dictation guard: a take being recorded stops the dictation (the background
    //    stops it as the window leaves the foreground).
    if (dictatingNow && takeInProgress())
        stopDictation();

    watchFreezesOwed();                                // 2

    tickFolds();                                       // 3

    watchDeckFollow();                                 // 4
    watchReferenceListen();
    watchReferenceOwed();
    tickMixSum();

    tickHandOnControls();                              // 5
    releaseKeysThatNoLongerReach();                    // 6

    // 7. A scratch folder becomes a project at the first change once the load has settled.
    dawcore::sessionticks::scratchSteps (*session);

    pumpAsyncChats();                                  // 8

    tickChangeAfterOpen();                             // 9

    retryOpenEdit();                                   // 10
    pollRackMacroMap();

    tickMidiLearn();                                   // 11
    tickEditorWindows();                               // 12
    tickRecordingAndPlayback();                        // 13

    syncSurfaceFaders();                               // 14
    syncSurfaceLights();

    tickSlowBlock();                                   // 15
    tickMidiDevices();                                 // 16
    tickErrandStarts();                                // 17

    tickAgentGlow();                                   // 18

    tickAfterTurnJobs();                               // 19
    tickFollowUpErrands();                             // 20
    mirrorEngineerBusyAndContext();                    // 21
    tickStatusFreshness();                             // 22
    mirrorEngineerKeyAndCards();                       // 23

    refreshKeyCell();                                  // 24

    // The header rows show their automation choosers while the arrangement edits automation.
    if (trackHeads != nullptr && arrangeView != nullptr && trackHeads->automationMode != arrangeView->automationEdit)
    {
        trackHeads->automationMode = arrangeView->automationEdit;
        trackHeads->relayout();
    }

    tickTempoFollow();                                 // 25

    drainPendingNoteOffs();                            // 26
    pollLauncherCapture();

    tickSlotRecordStop();                              // 27, 28
    tickSmokeCleanup();                                // 29
    tickViewToggles();                                 // 30
    tickFirstReadout();                                // 31
    tickRescueMark();                                  // 32
    tickAutosave();                                    // 33
    tickDeckSources();                                 // 34
    tickMetersAndLoad();                               // 35
    tickEditSnapshot();                                // 36
    tickLamps();                                       // 37
    tickAutomationLamp();                              // 38
    tickTopBand();                                     // 39

    if (isTimerRunning())
        sessionPace.tickFound (sessionRests());
}

void DawComponent::wakeSession()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        sessionWake.triggerAsyncUpdate();
        return;
    }

    if (isTimerRunning())
        sessionPace.runFast();

    // What the window did may show in the arrangement and the device view, whose resting
    // ticks would see it up to a beat late.
    if (arrangeView != nullptr)
        arrangeView->wakeTicks();

    if (deviceView != nullptr && deviceView->isTimerRunning())
        deviceView->pace.runFast();
}

bool DawComponent::sessionRests()
{
    if (edit != nullptr)
    {
        auto& transport = edit->getTransport();

        if (transport.isPlaying() || transport.isRecording())
            return false;
    }

    // Errands, turns and what they leave to do; what fades or blinks; a hand or a key down.
    const auto now = nowMs();
    return ! runThread.isThreadRunning() && ! agentTurnBusy() && ! dictatingNow && ! keepEditChanged
        && statusAt == 0 && statusBarSetAt == 0 && ! freshSnapshotOwed.load() && ! brain.pushTailPending.load()
        && ! coeditFlushWanted() && afterTurnJobs.empty() && pendingSlotTakes.empty() && slotRecordStopBeat < 0.0
        && pendingOffs.empty()
        && ! userHandDown.load() && computerKeyboard.held.empty() && ! midiInputsChanged && ! midiInLamp
        && now >= clipRedUntil && now >= clipAmberUntil && macroArmIndex < 0 && midiLearnTarget == nullptr
        && ! exportRunning.load() && ! session->rendering() && ! agentglow::Registry::global().anyActiveWithPrefix ({});
}

//==============================================================================
void DawComponent::tickFolds()
{
    if (edit == nullptr || ! armed)
        return;

    // Folding a group or a device chain is a change the user may want to keep.
    if (auto signature = foldSignature(); signature != lastFoldSignature)
    {
        lastFoldSignature = signature;
        edit->markAsChanged();
    }
}

void DawComponent::tickHandOnControls()
{
    // A press that started inside one of the editing views (or one of their controls) holds
    // co-edits back until the button is up: the arrangement, the header column, the lower
    // editors, the device dock, and the mixer's wall, returns and strips (the master strip
    // stands on the window itself). A press in the chat, the browser or the top bar does not.
    const auto held = [] (const juce::Component* view) { return view != nullptr && view->isMouseButtonDown (true); };

    const juce::Component* views[] = { arrangeView.get(), trackHeads.get(), pianoRoll.get(), audioClipEditor.get(),
                                       stepGrid.get(), samplerEditor.get(), drumRackEditor.get(), deviceView.get(),
                                       &mixerWall, &returnsHolder };

    const bool down = std::any_of (std::begin (views), std::end (views), held)
                       || std::any_of (strips.begin(), strips.end(), [&] (const ChannelStrip* s) { return held (s); });
    userHandDown.store (down, std::memory_order_release);
}

void DawComponent::releaseKeysThatNoLongerReach()
{
    if (! computerKeyboard.held.empty() && computerKeyboard.keysStillReach != nullptr && ! computerKeyboard.keysStillReach())
        computerKeyboard.panic();
}

void DawComponent::tickChangeAfterOpen()
{
    // The session's keep-changed mark, as its own clock looks at it.
    dawcore::keepchanged::tick (*session, nowMs(), tickSpan);
}

void DawComponent::tickEditorWindows()
{
    if (! editorWindows.empty())
        closePluginEditorIfOrphaned();
}

void DawComponent::tickRecordingAndPlayback()
{
    // The take's look, as the session's own clock looks (the end of a take checked, what was
    // owed to it, the takes noted as one begins), then the rides of the tracks in write mode.
    dawcore::sessionticks::takeSteps (*session);
    dawcore::sessionticks::rideSteps (*session, rideLook);
}

//==============================================================================
void DawComponent::tickSlowBlock()
{
    // Counts only while it may act: with an edit, no render and no export borrowing the tracks.
    if (edit == nullptr || session->rendering() || exportBorrow.held
         || ! countTicksTo (slowTicks, slowTicksMark))
        return;

    // The model's upkeep, the same as a headless session's clock runs, then the control
    // surfaces, which follow the window in front.
    const bool inFront = foregroundProcess != nullptr ? foregroundProcess() : juce::Process::isForegroundProcess();
    dawcore::sessionticks::slowBlock (*session, { inFront, true, nowHiResMs() });

    if (! backgrounded)
        takeSurfacesBack();
}

void DawComponent::takeSurfacesBack()
{
    auto& surfaces = engine.getExternalControllerManager();
    bool present = false, taken = false;

    for (auto* controller : surfaces.getControllers())
    {
        if (controller == nullptr || ! controller->isEnabled() || controller->getMidiInputDevice (0).isEmpty())
            continue;

        present = true;

        // The first surface that follows another edit brings them all back to this one.
        if (! taken && controller->getEdit() != edit.get())
        {
            taken = true;
            session->attachSurfaces (true);
        }
    }

    if (present && ! surfacePresent)
        surfaceLightBits = -1;

    surfacePresent = present;
}

//==============================================================================
void DawComponent::tickMidiDevices()
{
    // The inputs a window behind the desktop lists are not looked at.
    if (! dawui::isShowingOnDesktop (*this))
        return;

    if (! dawcore::sessionticks::midiSteps (*session, midiLook, midiInputIds, tickSpan))
        return;

    // The MIDI-in lamp listens to every input there is now.
    auto& devices = engine.getDeviceManager();

    for (int i = 0; i < devices.getNumMidiInDevices(); ++i)
        if (auto* input = devices.getMidiInDevice (i))
        {
            input->getKeyboardState().removeListener (&midiInBlink);
            input->getKeyboardState().addListener (&midiInBlink);
        }
}

//==============================================================================
bool DawComponent::coeditFlushWanted()
{
    // The session's rule: only a brain that is up is owed a flush (co-edits wait for the next
    // link, whose catch-up hands them over).
    return dawcore::coedits::flushWanted (*session);
}

void DawComponent::tickFollowUpErrands()
{
    // The key match, the groove extraction, the flush and the routing that wait: the session's.
    dawcore::errandstart::tickFollowUps (*session, coeditFlushWanted(), coeditFlushTicks, tickSpan);
}

//==============================================================================
void DawComponent::tickTempoFollow()
{
    if (edit == nullptr)
        return;

    const auto bpm = dawcore::sessionticks::handTempo (*session, tempoHand, tickSpan);

    // The tempo cell shows the tempo at the playhead, unless the user is changing it.
    if (transportBar != nullptr)
        if (auto& cell = transportBar->tempoCell; ! cell.busy() && std::abs (cell.bpm - bpm) >= 0.005)
        {
            cell.bpm = bpm;
            cell.repaint();
        }
}

void DawComponent::tickSlotRecordStop()
{
    // A slot take stopped at its beat, the slot takes landed, the deck's tick, the slots'
    // states owed to the brain's picture and the arrangement given its playback back: the
    // session's, as its own clock looks at them.
    dawcore::sessionticks::deckSteps (*session, deckLook, nowMs());

    if (deckLook.snapshotOwed)
        wakeSession();
}

void DawComponent::tickSmokeCleanup()
{
    dawcore::sessionticks::smokeSteps (*session, smokeLook, tickSpan);
}

void DawComponent::tickViewToggles()
{
    if (arrangeView != nullptr)
    {
        const auto& view = *arrangeView;
        followToggle.setToggleState (view.followPlayhead, juce::dontSendNotification);
        tempoLaneToggle.setToggleState (view.tempoLaneShown, juce::dontSendNotification);
        automationModeToggle.setToggleState (view.automationEdit, juce::dontSendNotification);
        drawModeToggle.setToggleState (view.drawMode, juce::dontSendNotification);

        if (trackHeads != nullptr && trackHeads->automationMode != view.automationEdit)
        {
            trackHeads->automationMode = view.automationEdit;
            trackHeads->relayout();
            trackHeads->repaint();
        }
    }

    // The re-enable button shows while a hand move overrides some automation, and the rows
    // whose level is held by hand say so.
    const bool overridden = trackHeads != nullptr && anyTargetOverridden();

    if (trackHeads != nullptr)
        trackHeads->refreshHandHeld();

    if (reenableAutomationButton.isVisible() != overridden)
    {
        reenableAutomationButton.setVisible (overridden);
        resized();
    }

    tooltipsToggle.setToggleState (dawprefs::live().tooltips, juce::dontSendNotification);
}

void DawComponent::tickFirstReadout()
{
    // The session decides and starts it, as its own clock does for a session no window holds.
    dawcore::sessionticks::firstReadoutSteps (*session, tickSpan);
}

void DawComponent::tickRescueMark()
{
    dawcore::sessionticks::rescueSteps (*session, editFile);
}

int DawComponent::autosavePeriodSeconds()
{
    return dawcore::autosave::periodSeconds();
}

void DawComponent::tickAutosave()
{
    dawcore::autosave::tick (*session, editFile, tickSpan);
}

void DawComponent::tickDeckSources()
{
    dawcore::sessionticks::deckSourceSteps (*session, wasPlaying);
}

void DawComponent::tickAgentGlow()
{
    auto& glow = agentglow::Registry::global();

    if (! glow.anyActiveWithPrefix ({}))
        return;

    glow.prune();

    if (glow.anyActiveWithPrefix ("device:"))
    {
        if (deviceView != nullptr)
            deviceView->repaintGlowingBoxes();

        if (auto* zoomed = dawsession::deviceZoomView (*this); zoomed != nullptr && dawui::isShowingOnDesktop (*zoomed))
            zoomed->repaintGlowingBoxes();

        for (auto* strip : strips)
            strip->repaintIfGlowing();
    }

    if (arrangeView != nullptr && glow.anyActiveWithPrefix ("clip:"))
        arrangeView->repaint();

    if (transportBar != nullptr && glow.anyActiveWithPrefix ("transport:"))
        transportBar->repaint();
}
