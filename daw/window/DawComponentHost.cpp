// The window as the session's host: the status line, the Engineer feed, the track views'
// rebuild, the clip and tempo changes the views follow and the view choices, as the commands
// reach them.
#include "daw/window/DawComponent.h"

#include "daw/content/FileBrowserPanel.h"
#include "daw/core/ExportOps.h"
#include "daw/session/DawTrackPalette.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "daw/transport/NoOutputNotice.h"

#include <set>

#include "engine/model/clips/MidiClip.h"
#include "engine/playback/TransportControl.h"

void DawComponent::status (const juce::String& text)
{
    setStatus (text);
}

void DawComponent::statusNow (const juce::String& text)
{
    sayStatus (text);
}

void DawComponent::feed (const juce::var& event)
{
    if (event.isString())
        feedLine (event.toString());
    else if (event.isObject())
        handleChatEvent (event);
}

void DawComponent::tracksChanged()
{
    buildTrackUI();
}

void DawComponent::pluginsChanged()
{
    refreshPluginPedal();
}

bool DawComponent::autosaveHeld() const
{
    return exportRunning.load() || exportThread.isThreadRunning() || freezeRendering || (isScratch() && ! armed);
}

void DawComponent::projectNeeded (const juce::String& reason)
{
    if (isScratch())
        becomeProject (reason);
}

void DawComponent::stemPlaysFrom (const juce::String& track, const juce::File& file)
{
    enqueueRegister (file.getFullPathName(), track, {}, {}, false, false, 0.0);
}

void DawComponent::ask (const juce::String& question, std::function<void (bool yes)> answer)
{
    juce::ignoreUnused (question);

    if (answer != nullptr)
        answer (false);
}

void DawComponent::clipsChanged (const dawcore::ClipChange& change)
{
    if (arrangeView != nullptr)
        arrangeView->showClipChange (change);

    // The step grid shows the cells of the step clip it holds.
    if (stepGrid != nullptr)
        stepGrid->repaint();
}

void DawComponent::tempoChanged (double startSeconds, double oldBpm, double newBpm)
{
    userTempo = true;

    // The arrangement keeps the same music in view.
    if (arrangeView != nullptr)
        arrangeView->tempoRescaledFrom (startSeconds, oldBpm, newBpm);

    // The browser's tempo chip follows the song.
    if (browser != nullptr)
        browser->refreshSessionFilters();

    repaint();
}

std::optional<bool> DawComponent::saveProject (juce::String& error)
{
    if (saveSession())
        return true;

    error = statusText;
    return false;
}

void DawComponent::snapshotOwed (bool stamp)
{
    markSnapshotOwed (stamp);
}

void DawComponent::libraryChanged (bool edits)
{
    if (edits)
        refreshEditPicker();

    refreshLibraryBrowser();
}

int DawComponent::archivePack (const juce::File& packFolder, const juce::var& reply)
{
    const int ticket = ++soundTicket;
    writePackArchive (ticket, packFolder, reply);
    return ticket;
}

void DawComponent::vcasChanged()
{
    vcaChainsChanged = true;
}

void DawComponent::idRenamed (const juce::String& oldId, const juce::String& newId)
{
    if (focusedNode == oldId)
        focusedNode = newId;

    if (focusedTrackName == oldId)
        focusedTrackName = newId;

    for (auto& selected : selectedTrackNames)
        if (selected == oldId)
            selected = newId;
}

juce::StringArray DawComponent::selectedTracks() const
{
    return selectedTrackNames;
}

void DawComponent::mixChanged()
{
    repaint();
}

std::shared_ptr<dawcore::RenderHold> DawComponent::holdForRender (const juce::String& name, const char* reason,
                                                                  const char* captionPrefix)
{
    return std::make_shared<FreezeRenderScope> (*this, name, reason, captionPrefix);
}

bool DawComponent::offerExport()
{
    showExportPanel();
    return true;
}

std::optional<bool> DawComponent::startExport (const dawcore::exportops::ExportRequest& request)
{
    requestFormat = request.format;
    requestStems = request.stems;
    requestFile = request.file;
    requestBitDepth = request.bitDepth;
    requestSampleRate = request.sampleRate;
    requestDither = request.dither;
    requestNormalise = request.normalise;
    requestNormaliseDb = request.normaliseDb;
    requestTrimSilence = request.trimSilence;
    requestLoopOnly = request.loopOnly;
    requestMeasure = request.measure;
    requestMeasureParts = request.parts;
    refreshStandingCopy (true);
    return startExportThread();
}

std::optional<juce::Range<double>> DawComponent::arrangementSelection() const
{
    if (auto* view = arrangeView.get(); view != nullptr && view->timeSelection.isLive())
        return juce::Range<double> (view->timeSelection.start, view->timeSelection.end);

    return std::nullopt;
}

void DawComponent::trackRendered (tracktion::engine::AudioTrack& track)
{
    const auto name = track.getName();

    if (auto* chain = track.pluginList.findFirstPluginOfType<tracktion::engine::DeviceChainPlugin>())
        trackedNodes[name] = chain;

    trackNames.addIfNotAlreadyThere (name);
    tracksChanged();
    updateView();
    selectNode (name);

    if (arrangeView != nullptr)
        arrangeView->revealTrack (name);
}

void DawComponent::audioWritten (const juce::File& file, const juce::String& track, double startSeconds)
{
    enqueueRegister (file.getFullPathName(), track, {}, {}, false, false, startSeconds);
}

void DawComponent::coedit (const juce::String& request)
{
    queueCoedit (request, true);
}

void DawComponent::brainCoedit (const juce::String& request)
{
    queueCoedit (request, false);
}

void DawComponent::outputsChanged()
{
    updateView();
    postTrackUIRebuild();
}

bool DawComponent::graphHeld() const
{
    return takeFlag || (edit != nullptr && edit->getTransport().isRecording()) || exportInProgress() || freezeRendering;
}

std::optional<bool> DawComponent::openInputs()
{
    return ensureInputs();
}

void DawComponent::coloursChanged()
{
    dawsession::recolourRepaint (*this);
}

bool DawComponent::refusesPlay()
{
    return dawtransport::refusePlayWithoutOutput (*this);
}

void DawComponent::deckLaunched (bool quantised, bool fromStopped)
{
    juce::ignoreUnused (quantised);

    if (fromStopped)
        syncDeckStemsToLive();
}

void DawComponent::arrangeModesChanged()
{
    if (arrangeView != nullptr)
        arrangeView->showAutomationModeChange();
}

juce::String DawComponent::keyChordFor (int commandId) const
{
    return chordFor (commandId);
}

void DawComponent::stopPreviews()
{
    if (browser != nullptr)
        browser->stopPreview();
}

void DawComponent::deckPlayheadHeld (std::optional<double> seconds)
{
    if (arrangeView != nullptr)
        arrangeView->setFrozenPlayhead (seconds);
}

void DawComponent::deckCaptureChanged()
{
    syncLauncherCapturePreview();
}

void DawComponent::deckSourceLive (tracktion::engine::AudioTrack& track, const juce::File& file)
{
    registerDeckSource (track, file, 0.0);
}

void DawComponent::takeStopped()
{
    afterRecordingStopped();
}

void DawComponent::playheadReturned()
{
    if (arrangeView != nullptr)
    {
        arrangeView->revealPlayheadPending = true;
        arrangeView->followSuspended = false;
    }
}

void DawComponent::automationChanged()
{
    if (arrangeView != nullptr)
        arrangeView->repaint();
}

void DawComponent::automationArmChanged (const juce::String& track, bool armed)
{
    if (! armed)
    {
        if (track.isEmpty())
            endAllRides();
        else
            rideEnd (track);
    }

    refreshAutoArmButton();
    repaint();
}

void DawComponent::shareChainsWithSession()
{
    auto& lookup = session->chainLookup();
    lookup.find = [this] (const juce::String& id) { return nodeForTrack (id); };
    lookup.all = [this]
    {
        pruneChainNodes();
        std::vector<tracktion::engine::DeviceChainPlugin*> chains;
        std::set<tracktion::engine::DeviceChainPlugin*> seen;

        for (auto& [id, chain] : trackedNodes)
            if (chain != nullptr && seen.insert (chain).second)
                chains.push_back (chain);

        return chains;
    };
}

void DawComponent::devicesChanged (const juce::String& channel)
{
    if (channel.isNotEmpty())
        nodeForTrack (channel);

    if (deviceView != nullptr)
        deviceView->scheduleRebuild();
}

void DawComponent::showChannel (const juce::String& channel)
{
    if (focusedNode != channel)
        selectNode (channel);
}

int DawComponent::selectedPluginIndex() const
{
    return deviceView != nullptr ? deviceView->selectedPluginIndex() : -1;
}

void DawComponent::presetsChanged()
{
    rackPresetNames.reset();
    refreshPluginBrowser();
}

void DawComponent::showPlugin (const juce::String& channel, int index)
{
    if (deviceView != nullptr && index >= 0 && focusedNode == channel)
        deviceView->selectPlugin (index, {});
}

void DawComponent::trackMade (tracktion::engine::AudioTrack& track)
{
    registerTrackNode (&track);
    trackNames.addIfNotAlreadyThere (track.getName());
    editChangedMark = true;
}

void DawComponent::trackShown (const juce::String& id, bool choose)
{
    updateView();

    if (arrangeView != nullptr)
        arrangeView->revealTrack (id);

    if (choose)
        selectNode (id);
}

dawcore::SessionHost::OpenNotes DawComponent::openNotes() const
{
    if (pianoRoll == nullptr || dynamic_cast<tracktion::engine::MidiClip*> (pianoRollClip.get()) == nullptr)
        return {};

    return { &pianoRoll->clip, pianoRoll->gridBeats };
}

void DawComponent::openNotesEdited()
{
    if (pianoRoll != nullptr)
    {
        pianoRoll->normaliseOverlaps();
        pianoRoll->repaint();
    }

    if (arrangeView != nullptr)
        arrangeView->repaint();
}

void DawComponent::noteSounded (const tracktion::engine::Track& track, int note)
{
    flashPianoRollRow (&track, note);
}

std::optional<juce::StringArray> DawComponent::shownTrackRows() const
{
    return trackHeads != nullptr ? trackHeads->orderedIds() : juce::StringArray();
}

int DawComponent::selectEveryClip()
{
    return arrangeView != nullptr ? arrangeView->selectAllClips() : 0;
}

bool DawComponent::offerTrackColour (const juce::String& track)
{
    dawsession::chooseTrackColour (*this, track);
    return true;
}

std::optional<dawcore::SessionHost::SelectionEdited> DawComponent::editSelection (SelectionEdit what)
{
    auto* view = arrangeView.get();

    if (view == nullptr)
        return std::nullopt;

    SelectionEdited edited;

    switch (what)
    {
        case SelectionEdit::fade:        view->createFadesOnSelection(); break;
        case SelectionEdit::reverse:     view->reverseSelectedClip(); break;
        case SelectionEdit::loop:        edited.refusal = view->loopSelectedClip (edited.found); break;
        case SelectionEdit::crop:        view->cropToSelection(); break;
        case SelectionEdit::consolidate: view->consolidateSelection(); break;
    }

    return edited;
}
