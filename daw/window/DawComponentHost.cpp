// The window as the session's host: the status line, the Engineer feed, the track views'
// rebuild, the clip and tempo changes the views follow and the view choices, as the commands
// reach them.
#include "daw/window/DawComponent.h"

#include "daw/core/BackgroundSounds.h"
#include "daw/core/ChainNodes.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/commands/catalogue/CommandCatalogue.h"

#include "daw/agent/ReferenceDoors.h"
#include "daw/agent/panel/ReferenceCard.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/core/ExportOps.h"
#include "daw/core/PluginScan.h"
#include "daw/session/DawTrackPalette.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/plugins/PluginScanPanel.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "daw/transport/NoOutputNotice.h"
#include "daw/window/KeyMappings.h"

#include "engine/io/JsonWriter.h"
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

// A string becomes a plain line and an object goes to the chat's event handler. A value of another
// kind, such as a number or an empty var, is dropped.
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

// Once the session is a project this does nothing, so the need may be announced more than once.
void DawComponent::projectNeeded (const juce::String& reason)
{
    if (isScratch())
        becomeProject (reason);
}

void DawComponent::becameProject()
{
    // The chat sessions got their files from the session already.
    helloOwed = true;
}

// Must be called while the lane still has its old name, which is read from the lane itself. After
// a rename both names would be the same, and the old entry would stay in the list.
void DawComponent::laneTakesStem (tracktion::engine::AudioTrack& lane, const juce::String& newName)
{
    // The node's entry, the old stem and the lane's state followed in the session
    // (dawcore::lanestems::takesStem); the window's views follow here.
    const auto oldName = lane.getName();
    // The new name goes to the end and doesn't take the old one's place: Drums, Bass with Drums
    // renamed to Kit becomes Bass, Kit.
    trackNames.removeString (oldName);
    trackNames.addIfNotAlreadyThere (newName);
    dawsession::carryLaneViews (*this, oldName, newName);
}

void DawComponent::audioFileUsed (const juce::File& file)
{
    if (browser != nullptr)
        browser->noteRecent (file);
}

// The answer is no, given before this call returns, so a caller must have its state ready before
// it asks.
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

void DawComponent::viewToEdit()
{
    writeViewToEdit();
}

juce::File DawComponent::brainFolder() const
{
    return projectDir;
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
    return getSession().backgroundSounds().archive (packFolder, reply);
}

// Only raises a flag; no chain is rebuilt within this call.
void DawComponent::vcasChanged()
{
    vcaChainsChanged = true;
}

void DawComponent::idRenamed (const juce::String& oldId, const juce::String& newId)
{
    // The session's focus and selection followed already (dawcore::followRename); the
    // window's focused row follows here.
    if (focusedTrackName == oldId)
        focusedTrackName = newId;
}

// Returns a copy, so a caller can change the selection while it walks the list.
juce::StringArray DawComponent::selectedTracks() const
{
    return selectedTrackNames;
}

void DawComponent::mixChanged()
{
    repaint();
}

// The hold lasts as long as a copy of the returned pointer does. The caller keeps one until its
// render is over, and dropping the last copy ends the scope.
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
    // The standing copy is refreshed before the run starts, so the export doesn't begin ahead of
    // it.
    refreshStandingCopy (true);
    return exportRun.start (request);
}

void DawComponent::warningStatus (const juce::String& text)
{
    setStatus (text, false, true);
}

void DawComponent::phaseStatus (const juce::String& text)
{
    setPhaseStatus (text, false);
}

void DawComponent::exportOutcome (bool ok, const juce::String& message, const juce::File& file)
{
    showExportOutcome (ok, message, file);
}

void DawComponent::exportAnswered (const juce::var& reply)
{
    finishAgentExport (reply);
}

dawcore::ReferenceListen DawComponent::referenceListen() const
{
    return dawcore::reference::listenState (*session);
}

// No arrangement and no live selection both give nullopt, so a caller can't tell them apart. A
// JUCE range can't end before it starts: a start of 8 with an end of 5 would come out as an empty
// range at 8.
std::optional<juce::Range<double>> DawComponent::arrangementSelection() const
{
    if (auto* view = arrangeView.get(); view != nullptr && view->timeSelection.isLive())
        return juce::Range<double> (view->timeSelection.start, view->timeSelection.end);

    return std::nullopt;
}

void DawComponent::trackRendered (tracktion::engine::AudioTrack& track)
{
    // The session mapped its chain node (dawcore::trackstructure::takeInRenderedTrack).
    const auto name = track.getName();
    trackNames.addIfNotAlreadyThere (name);
    // The views are rebuilt before the track is selected and revealed, so that its row and lane
    // can be there to light up and scroll to.
    tracksChanged();
    updateView();
    selectNode (name);

    if (arrangeView != nullptr)
        arrangeView->revealTrack (name);
}

void DawComponent::gridAligned()
{
    updateView();
}

void DawComponent::outputsChanged()
{
    updateView();
    postTrackUIRebuild();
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

// The stems are synced only for a launch out of a stopped state; a launch while already running
// leaves them alone.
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

void DawComponent::arrangeSelectionChanged()
{
    if (arrangeView != nullptr)
        arrangeView->showSelectionChange();
}

// Reports the file's state on both sides of the call, which lets the caller tell what the call
// did: false then true means it started the file, true then false means it stopped it. Without a
// browser there is no player, and the answer is nullopt.
std::optional<dawcore::SessionHost::Prehear> DawComponent::prehear (const juce::File& file, double pitch, float gain)
{
    // The prehear plays through the browser's preview player.
    auto* player = browser.get();

    if (player == nullptr)
        return std::nullopt;

    Prehear heard;
    // Read before the preview call, which can change both answers. A file that is still pending
    // counts as sounding.
    heard.wasSounding = player->auditioningFile() == file || player->auditionPending (file);
    player->preview (file, true, pitch, gain, -1.0);
    heard.sounding = player->auditioningFile() == file || player->auditionPending (file);
    return heard;
}

void DawComponent::clipSelectionChanged()
{
    if (arrangeView != nullptr)
        arrangeView->showClipSelection();
}

void DawComponent::deckSelectionChanged()
{
    // The selected pad shows, scrolled into view (the arrows may have stepped off the rows
    // shown).
    if (launcherPanel != nullptr)
    {
        launcherPanel->revealKeySelection();
        launcherPanel->repaintPanel();
    }
}

// The window's own size doesn't change here, so JUCE wouldn't lay it out by itself; resized is
// called directly. With the deck already shown there is no new layout.
void DawComponent::showDeck()
{
    if (! launcherShown)
    {
        launcherShown = true;
        resized();
    }
}

std::optional<double> DawComponent::shownPlayhead() const
{
    if (arrangeView != nullptr)
        return arrangeView->playheadSeconds();

    return std::nullopt;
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

void DawComponent::takeStopped()
{
    // The session checks the take next (dawcore::takecheck::stopped), and the check tells the
    // take's look it was checked: nothing of the window's follows.
}

void DawComponent::takeLanded()
{
    if (arrangeView != nullptr)
        arrangeView->resyncIfEditChanged();
}

void DawComponent::armsChanged()
{
    if (arrangeView != nullptr)
        arrangeView->repaint();
}

// Index 0 is a valid macro, so the test is for 0 or more and -1 stands for none armed.
// holdsMidiLearnState uses the same test, so after the disarm it should answer false.
void DawComponent::midiLearnBegins()
{
    if (macroArmIndex >= 0)
        armRackMacroMap (-1, -1);
}

bool DawComponent::holdsMidiLearnState() const
{
    return macroArmIndex >= 0;
}

// The clock counts in milliseconds: 2500 becomes 2.5 seconds.
double DawComponent::clockSeconds() const
{
    return nowHiResMs() * 0.001;
}

bool DawComponent::remoteHeldOff() const
{
    return backgrounded;
}

// Names another session only when this window is behind another, a front project is known and that
// project isn't this one. In every other case the answer is null, so a window never names its own
// session as the other owner.
dawcore::Session* DawComponent::remoteOwner()
{
    return isBehindAnotherWindow() && frontProject != nullptr && frontProject != this ? &frontProject->getSession() : nullptr;
}

juce::File DawComponent::remoteFolder() const
{
    return projectDir;
}

// True says that the question was put to the user, not that access was granted.
bool DawComponent::remoteAccessAsk (const mcpauth::Ask& question)
{
    showRemoteAccessAsk (question);
    return true;
}

void DawComponent::warn (const juce::String& text)
{
    setStatus (text, false, true);
}

std::optional<juce::var> DawComponent::remoteSnapshot()
{
    return buildFreshEditSnapshot();
}

void DawComponent::remoteCommandRan (const juce::String& line)
{
    if (engineerPanel != nullptr)
        engineerPanel->statusLine (line);
}

void DawComponent::playheadReturned()
{
    if (arrangeView != nullptr)
    {
        // Both flags are left for the view to act on later; nothing scrolls within this call. The
        // suspension is lifted too, so that a scroll made earlier doesn't keep the view from
        // following the returned playhead.
        arrangeView->revealPlayheadPending = true;
        arrangeView->followSuspended = false;
    }
}

bool DawComponent::loopSelectedClips()
{
    return arrangeView != nullptr && arrangeView->loopSelectedClips();
}

void DawComponent::loopChanged()
{
    if (arrangeView != nullptr)
        arrangeView->repaint();
}

void DawComponent::automationChanged()
{
    if (arrangeView != nullptr)
        arrangeView->repaint();
}

void DawComponent::automationArmChanged (const juce::String& track, bool armed)
{
    // The command has ended the rides a disarm stops; the arm button follows.
    juce::ignoreUnused (track, armed);
    refreshAutoArmButton();
    repaint();
}

void DawComponent::shareChainsWithSession()
{
    dawcore::chainnodes::shareMap (*session);
}

void DawComponent::devicesChanged (const juce::String& channel)
{
    // The node is looked up for the call's effect, as its result isn't used here. An empty channel
    // names no node, and then only the device view's rebuild is asked for.
    if (channel.isNotEmpty())
        nodeForTrack (channel);

    if (deviceView != nullptr)
        deviceView->scheduleRebuild();
}

// A channel that already has the focus is left alone, so a larger selection around it isn't
// touched.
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
    // The held names are dropped before the refresh, so a browser that asks for them then can't be
    // given the old list.
    rackPresetNames.reset();
    refreshPluginBrowser();
}

// The device view shows the focused node's chain. For another channel the index would pick a
// device in the wrong chain, so the request is ignored; a caller brings the channel into focus
// first, as showChannel does.
void DawComponent::showPlugin (const juce::String& channel, int index)
{
    if (deviceView != nullptr && index >= 0 && focusedNode == channel)
        deviceView->selectPlugin (index, {});
}

void DawComponent::keyMatchShown (const juce::String& text, juce::int64 clipId)
{
    showKeyMatchInClipEditor (text, clipId);
}

void DawComponent::groovePoolChanged()
{
    if (browser != nullptr)
        browser->refresh();
}

void DawComponent::statusBar (const juce::String& text)
{
    setStatusBar (text);
}

juce::String DawComponent::lastEngineerReply() const
{
    return engineerPanel != nullptr ? engineerPanel->lastReplyText() : juce::String();
}

// The text goes to the status line and to the feed. The lambda holds its own copy, so it doesn't
// depend on the caller's string.
void DawComponent::errorLine (const juce::String& text)
{
    setStatus (text);
    toFeed ([text] (EngineerPanel& p) { p.errorLine (text, false, {}, false); });
}

bool DawComponent::referenceDoor (bool choose)
{
    if (choose)
    {
        dawagent::chooseReference (*this);
        return true;
    }

    if (referenceCard != nullptr)
    {
        // The card turns to loading before the window is asked for, so that anything the opening
        // call puts on the card isn't covered by the loading state afterwards.
        referenceCard->setLoading();
        dawagent::openReferenceWindow (*this);
    }

    return true;
}

void DawComponent::referenceMatched (const juce::var& match, const juce::String& statusBarLine)
{
    juce::ignoreUnused (match);

    // The card shows the session's reference, which took the match.
    if (referenceCard != nullptr)
        referenceCard->refresh();

    statusBarText = statusBarLine;
    // The time is taken together with the text, so the line's age counts from this match.
    statusBarSetAt = nowMs();
    repaint (0, 0, getWidth(), 38);
    repaint();
}

// True means that an opening has been queued, not that the project has opened. False means that no
// callback could take the request, and nothing is queued.
bool DawComponent::openProject (const juce::File& folder, const juce::String& note)
{
    // The note needs onPickProject. If only onOpenProject is set, the project still opens, but the
    // note goes no further.
    const bool withNote = note.isNotEmpty() && onPickProject != nullptr;

    if (onOpenProject == nullptr && ! withNote)
        return false;

    // Opening can replace or close this window, so it runs from a later message when the caller
    // has finished, and the safe pointer turns null if the window has gone by then. The callbacks
    // are tested again because they may have been cleared in between; a request with a note then
    // falls back on onOpenProject.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DawComponent> (this),
                                      project = folder.getFullPathName(), withNote, note]
    {
        if (auto* w = safe.getComponent(); w != nullptr && withNote && w->onPickProject != nullptr)
            w->onPickProject (project, note);
        else if (w != nullptr && w->onOpenProject != nullptr)
            w->onOpenProject (project);
    });

    return true;
}

// An empty string means that the scan is running; any other text is the reason it didn't start.
// This window never answers nullopt here.
std::optional<juce::String> DawComponent::startPluginScan (bool deep)
{
    if (dawcore::pluginscan::of (getSession()).isScanning())
        return dawcore::PluginScan::alreadyRunningText();

    // The dialog is opened first because the panel is looked up right after it.
    openPluginScanDialog();
    auto* panel = pluginScanPanel();

    if (panel == nullptr)
        return juce::String ("the plug-in scanner could not open");

    panel->startScan (deep);

    // The panel is asked straight after the start: if it isn't scanning by now, the start found no
    // work, and that is the answer given.
    if (! panel->isScanning())
        return dawcore::PluginScan::nothingToScanText();

    return juce::String();
}

//==============================================================================
// The brain link's showing side

void DawComponent::brainLinked()
{
    // The engineer panel shows the estimate mark (its session rail too); the window repaints for it.
    if (engineerPanel != nullptr)
        engineerPanel->setSpendIsEstimate (spendIsEstimate.load());

    repaint();
}

void DawComponent::brainNotices (const juce::StringArray& lines)
{
    for (auto& line : lines)
    {
        sayStatus (line);
        // The feed takes the text as sayStatus left it, not the raw line, so the status line and
        // the feed show the same words.
        feedLine (statusText);
    }

    repaint();
}

void DawComponent::brainFailed (const juce::String& line)
{
    setStatusBar (line);
    // The status line said the engineer was starting: it now says that it did not.
    setStatus (line);
    // This may be called from another thread, while JUCE components are to be repainted on the
    // message thread. From elsewhere the repaint is posted, and the safe pointer covers a window
    // that is deleted before the message arrives.
    juce::Component::SafePointer<DawComponent> safe (this);

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        repaint();
    else
        juce::MessageManager::callAsync ([safe] { if (safe != nullptr) safe->repaint(); });
}

void DawComponent::brainMovesRecovered (const juce::Array<juce::var>& moves)
{
    if (engineerPanel == nullptr)
        return;

    juce::Array<EngineerPanel::Move> landed;

    for (const auto& move : moves)
        landed.add (moveFromVar (move));

    // The shortcut's text is made from the key press and not written out, because JUCE's command
    // modifier is Cmd on macOS and Ctrl on other desktops.
    const auto undoKeys = dawui::keyPressText ({ 'z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier, 0 });
    engineerPanel->recoveredMoves (landed, juce::String::fromUTF8 ("the engineer stopped mid-turn \xe2\x80\x94 these moves had already landed (")
                                               + undoKeys + " takes them back)");
}

// Only the list of names follows here. No view is rebuilt and nothing is selected, unlike in
// trackRendered; trackShown does the showing.
void DawComponent::trackMade (tracktion::engine::AudioTrack& track)
{
    // The session mapped its chain node (dawcore::trackstructure::takeInMadeTrack).
    trackNames.addIfNotAlreadyThere (track.getName());
}

// The views are updated before the track is revealed. With choose false, the track scrolls into
// view and the selection stays as it was.
void DawComponent::trackShown (const juce::String& id, bool choose)
{
    updateView();

    if (arrangeView != nullptr)
        arrangeView->revealTrack (id);

    if (choose)
        selectNode (id);
}

// Both tests are needed: a roll must be open, and the clip held for it must be a MIDI clip. The
// returned pointer doesn't keep the clip alive, so it is meant for use at once, not for storing.
dawcore::SessionHost::OpenNotes DawComponent::openNotes() const
{
    if (pianoRoll == nullptr || dynamic_cast<tracktion::engine::MidiClip*> (pianoRollClip.get()) == nullptr)
        return {};

    return { &pianoRoll->clip, pianoRoll->gridBeats };
}

// Overlaps are put right before the roll repaints, so it draws the final notes. The arrangement
// repaints even with no roll open.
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

// Without the header column the answer is an empty list, not nullopt: the window does answer, and
// it shows no rows. pasteShownClips does the same when there is no arrangement.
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

// With an arrangement the result always holds a value. Without one, nullopt is left for fade,
// reverse, loop, crop and consolidate, while the other edits get a result that says nothing was
// found.
std::optional<dawcore::SessionHost::SelectionEdited> DawComponent::editSelection (SelectionEdit what)
{
    auto* view = arrangeView.get();

    // Without its arrangement the window edits no selection: the clip edits refuse, a copy
    // or cut finds nothing.
    if (view == nullptr)
    {
        switch (what)
        {
            case SelectionEdit::remove: case SelectionEdit::split: case SelectionEdit::duplicate:
                return SelectionEdited { false, "no arrange view", 0 };
            case SelectionEdit::copy: case SelectionEdit::cut:
                return SelectionEdited { false, {}, 0 };
            default:
                return std::nullopt;
        }
    }

    // A case fills in just the fields it knows about; the others keep their defaults. Fade,
    // reverse, crop and consolidate set none.
    SelectionEdited edited;

    switch (what)
    {
        case SelectionEdit::fade:        view->createFadesOnSelection(); break;
        case SelectionEdit::reverse:     view->reverseSelectedClip(); break;
        case SelectionEdit::loop:        edited.refusal = view->loopSelectedClip (edited.found); break;
        case SelectionEdit::crop:        view->cropToSelection(); break;
        case SelectionEdit::consolidate: view->consolidateSelection(); break;
        case SelectionEdit::remove:      edited.found = view->deleteSelectionOrClip(); break;

        case SelectionEdit::split:
        {
            // Whether a split took place is read from the edit's version: 41 before and 42 after
            // counts as found, while 41 both times means that nothing was cut.
            const auto before = editVersion();
            view->splitSelectedAtPlayhead();
            edited.found = editVersion() != before;
            break;
        }

        case SelectionEdit::duplicate:
            // A live time selection goes first. The selected clip gets its turn only if there is
            // no such selection or if duplicating the span returns false, so one command never
            // duplicates both.
            if (view->timeSelection.isLive() && view->duplicateSelectionSpan())
                break;

            edited.found = view->hasDuplicatableClip();

            if (edited.found)
                view->duplicateSelectedClip();

            break;

        case SelectionEdit::copy:
            view->copySelectedClip();
            // The count is the size of the shared clipboard, so it has to be read after the copy
            // has filled it.
            edited.count = (int) ArrangeView::sharedClipClipboard().size();
            break;

        case SelectionEdit::cut:         edited.count = view->cutSelectedClip(); break;
    }

    return edited;
}

std::optional<juce::StringArray> DawComponent::pasteShownClips (double at, bool preferFocusedLane, tracktion::engine::AudioTrack* target)
{
    if (arrangeView == nullptr)
        return juce::StringArray();

    return arrangeView->pasteClipsAt (at, preferFocusedLane, target);
}
