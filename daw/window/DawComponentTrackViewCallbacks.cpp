// The session window's own answers to its track views: what the arrangement asks of the
// window (lanes, clip editors, notices, the render door, drags to and from the launcher),
// what the header column asks (routing, sends, freeze, mute, solo, arm, group focus) and
// what the launcher panel asks (commands, selection, notices, previews, chains).
#include "daw/window/DawComponent.h"

#include "daw/core/GainRide.h"
#include "daw/core/StripReads.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace
{
    // The returned var takes a reference to the new object and so owns it. Callers can still add
    // properties through getDynamicObject() before they hand the arguments on, as the drop
    // handlers below do.
    juce::var trackViewArgs (std::initializer_list<std::pair<const char*, juce::var>> entries)
    {
        auto* object = new juce::DynamicObject();

        for (const auto& [name, value] : entries)
            object->setProperty (name, value);

        return juce::var (object);
    }
}

//==============================================================================
// The arrangement
void DawComponent::installArrangeWindowAnswers (ArrangeView& view)
{
    view.onLanesChanged = [this]
    {
        // The column is looked up when the lanes change, not when this answer is installed:
        // buildTrackUI makes the arrangement before the header column, so there may be none yet.
        if (trackHeads != nullptr)
            trackHeads->relayout();
    };
    view.onOpenMidiClip = [this] (te::MidiClip* clip)
    {
        if (clip != nullptr)
            openPianoRoll (*clip);
    };
    view.onOpenStepClip = [this] (te::StepClip* clip)
    {
        if (clip != nullptr)
            openStepGrid (*clip);
    };
    view.onOpenAudioClip = [this] (te::AudioClipBase* clip)
    {
        if (clip != nullptr)
            openAudioClipEditor (*clip);
    };
    view.onCreateMidiClip = [this] (const juce::String& id, double start, double length) { return createMidiClipAt (id, start, length); };
    view.onStatus = [this] (const juce::String& text) { sayStatus (text); };
    view.renderRefusal = [this] { return renderDoorRefusal(); };
    view.holdRenderDoor = [this] (const juce::String& target) -> std::shared_ptr<void>
    {
        // The scope object lives behind a plain shared_ptr<void>, which still runs the right
        // destructor. The arrangement needs to know nothing of its type; the scope ends when the
        // last copy of the pointer is dropped, so the caller must keep one for as long as the work
        // runs.
        return std::make_shared<FreezeRenderScope> (*this, target, "a consolidate", "Consolidating ");
    };
    view.onViewStateChanged = [this] { markSnapshotOwed (true); };
}

// These answers are installed apart from the others because they join two views: buildTrackUI
// calls this after the launcher panel has been made. Even so, the panel is looked up anew at each
// call.
void DawComponent::installArrangeLauncherAnswers (ArrangeView& view)
{
    view.launcherHitAt = [this] (juce::Point<int> screen) { return launcherHitAtScreen (screen); };
    view.onLauncherDragHover = [this] (const juce::String& track, int slot) { showLauncherDragHover (track, slot); };
    view.onClipDroppedOnLauncher = [this] (const juce::String& track, te::Clip* clip, int, bool copy)
    {
        clipDroppedOnLauncher (track, clip, copy);
    };
    view.onSlotDroppedOnArrangement = [this] (const juce::String& track, int scene, double start, bool copy)
    {
        slotDroppedOnArrangement (track, scene, start, copy);
    };
}

// The result says only whether the point is over the panel: 0 for a hit, -1 for a miss or a hidden
// panel. It is no slot number; the slot that takes the drop is worked out later by altDropSlot.
int DawComponent::launcherHitAtScreen (juce::Point<int> screenPoint) const
{
    if (launcherPanel == nullptr || ! launcherPanel->isShowing())
        return -1;

    return launcherPanel->getLocalBounds().contains (launcherPanel->getLocalPoint (nullptr, screenPoint)) ? 0 : -1;
}

void DawComponent::showLauncherDragHover (const juce::String& track, int slot)
{
    if (launcherPanel == nullptr)
        return;

    // Only the sign of slot counts. A hover with slot 0 shows whatever altDropSlot gives for this
    // track, while -1 clears the highlight without asking the panel.
    const int shown = slot < 0 ? -1 : launcherPanel->altDropSlot (track);

    // A drag reports its position many times over the same place, so an unchanged highlight
    // returns here without a repaint.
    if (launcherPanel->dropHoverChannel == track && launcherPanel->dropHoverSlot == shown)
        return;

    launcherPanel->dropHoverChannel = track;
    launcherPanel->dropHoverSlot = shown;
    launcherPanel->repaint();
}

void DawComponent::clipDroppedOnLauncher (const juce::String& track, te::Clip* clip, bool copy)
{
    // The highlight goes before the checks below, so a drop that ends in an early return does not
    // leave it standing on the panel.
    showLauncherDragHover ({}, -1);

    if (clip == nullptr || edit == nullptr)
        return;

    auto* target = trackById (track);

    if (target == nullptr)
        return;

    // The command names a clip by its position among the track's clips, so the pointer is turned
    // into an index here. A clip that does not lie on the named track gives -1 and the drop does
    // nothing.
    const int index = target->getClips().indexOf (clip);

    if (index < 0)
        return;

    // The scene is the slot the hover highlighted, since both come from altDropSlot with the same
    // track. Without a panel it is scene 0.
    auto args = trackViewArgs ({ { "track", track },
                                 { "clip", index },
                                 { "scene", launcherPanel != nullptr ? launcherPanel->altDropSlot (track) : 0 } });

    // A move leaves the property out altogether instead of sending false; slotDroppedOnArrangement
    // does the same.
    if (copy)
        args.getDynamicObject()->setProperty ("copy", true);

    args.getDynamicObject()->setProperty ("same_gesture", true);
    invokeChecked (dawcmd::idForKey ("clip.to_slot"), args);
}

void DawComponent::slotDroppedOnArrangement (const juce::String& track, int scene, double start, bool copy)
{
    auto args = trackViewArgs ({ { "track", track }, { "scene", scene }, { "start_s", start } });

    if (copy)
        args.getDynamicObject()->setProperty ("copy", true);

    invokeChecked (dawcmd::idForKey ("slot.to_arrangement"), args);
}

//==============================================================================
// The header column
void DawComponent::installHeadColumnWindowAnswers (TrackHeadColumn& column)
{
    column.onSelect = [this] (const juce::String& id, juce::ModifierKeys mods) { selectNodeMods (id, mods); };
    column.onMenu = [this] (const juce::String& id) { showTrackMenu (id, false); };
    column.outputLabelOf = [this] (const juce::String& id)
    {
        // Bus rows carry the prefix in their id while the session's bus functions take the bare
        // name: "bus:Drums" is cut after four characters to "Drums". The routing answers below
        // split their ids the same way.
        if (id.startsWith ("bus:"))
            return dawcore::stripreads::busOutputShown (*session, id.substring (4));

        return currentOutputOf (id);
    };
    column.routeTargetsOf = [this] (const juce::String& id)
    {
        if (id.startsWith ("bus:"))
            return busRouteTargets (id.substring (4));

        return dawcore::stripreads::groupBuses (*session);
    };
    column.onRoute = [this] (const juce::String& id, const juce::String& target)
    {
        // The two commands name their arguments differently: for a bus the destination is
        // "target", for a track it is "bus" and the track itself is "stem".
        if (id.startsWith ("bus:"))
            invokeChecked (dawcmd::idForKey ("bus.route"), trackViewArgs ({ { "bus", id.substring (4) }, { "target", target } }));
        else
            invokeChecked (dawcmd::idForKey ("route.stem"), trackViewArgs ({ { "stem", id }, { "bus", target } }));
    };
    column.onSendLevel = [this] (const juce::String& id, const juce::String& returnId, float db) { setSendLive (id, returnId, db); };
    column.sendLevelOf = [this] (const juce::String& id, const juce::String& returnId) { return stripSendLevel (id, returnId); };
    column.onFreeze = [this] (const juce::String& id, bool on)
    {
        invokeChecked (dawcmd::idForKey ("track.freeze"), trackViewArgs ({ { "track", id }, { "on", on } }));
    };
    column.onRideGain = [this] (const juce::String& id, float db) { rideGain (id, db); };
    // Pressing and letting go must come as a pair around the onRideGain calls: the hold is opened
    // on the session here, and rideRelease ends it.
    column.onRideHold = [this] (const juce::String& id, bool down)
    {
        if (down)
            dawcore::gainride::hold (*session, id);
        else
            rideRelease (id);
    };
    column.onMute = [this] (const juce::String& id, bool on) { fanOutTrackFlag (id, true, on); };
    column.onSolo = [this] (const juce::String& id, bool on)
    {
        // The callback carries no modifiers, so the command key is read from the keyboard at the
        // moment of the click.
        soloFromUi (id, on, juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown());
    };
    column.onArm = [this] (const juce::String& id) { armTrackFromUi (id); };
    column.isArmed = [this] (const juce::String& id) { return isTrackArmed (id); };
    // The check for an empty name matters: without it a row with an empty id would match when no
    // track is implicitly armed.
    column.isReceivingMidi = [this] (const juce::String& id) { return implicitArmTrackName.isNotEmpty() && implicitArmTrackName == id; };
    column.isFrozen = [this] (const juce::String& id)
    {
        // An id with no freeze target counts as not frozen. For the others either kind of freeze,
        // of the single track or of a group, lights the state.
        auto* target = freezeTargetById (id);
        return target != nullptr && target->isFrozen (te::FreezeType::anyFreeze);
    };
    column.onFocusGroup = [this] (const juce::String& group) { headColumnFocusedGroup (group); };
    column.isLauncherPlayback = [this] { return launcherOwnsPlayback(); };
}

// A focus change made in the header column is passed on to the arrangement and the mixer wall. The
// wall keeps its own copy of the group name, which is compared first so that an unchanged focus
// does not repaint it.
void DawComponent::headColumnFocusedGroup (const juce::String& group)
{
    if (arrangeView != nullptr)
        arrangeView->repaint();

    applyGroupFocusDim (group);

    if (mixerWall.focusedGroup != group)
    {
        mixerWall.focusedGroup = group;
        mixerWall.repaint();
    }
}

// The way back, from the mixer wall to the header column and the arrangement. The dimming is
// applied even when the group is the same as before; only the update of the other views is skipped
// then.
void DawComponent::wallFocusedGroup (const juce::String& group)
{
    applyGroupFocusDim (group);

    if (group == focusedGroup)
        return;

    focusedGroup = group;

    // The header rows outside the group dim with it.
    if (trackHeads != nullptr)
    {
        // The column's own focus flag is cleared before applyRowAlpha works out the rows again,
        // and the repaint comes last so it draws the new values.
        trackHeads->groupFocusActive = false;
        trackHeads->applyRowAlpha();
        trackHeads->repaint();
    }

    if (arrangeView != nullptr)
        arrangeView->repaint();
}

// While the switch to launcher playback is still pending the launcher does not count as owning
// playback. The header column and the panel's meters both ask here, so they change over together.
bool DawComponent::launcherOwnsPlayback() const
{
    return launcherPlayback && ! launcherPlaybackPending;
}

//==============================================================================
// The launcher panel
void DawComponent::installLauncherAnswers (LauncherPanel& panel)
{
    // The command goes through a weak reference, so a dispatch that comes after the window has
    // gone returns an empty var. The other answers hold the window directly, which means the panel
    // must not call them once the window is destroyed.
    panel.dispatch = [weak = weakSelf] (int commandId, const juce::var& args) -> juce::var
    {
        if (auto* w = weak.get())
            return w->invokeChecked (commandId, args);

        return {};
    };
    panel.onSelectTrack = [this] (const juce::String& track)
    {
        takeKeysFromTextField();
        trackFocusFlag = false;
        // Picking a track in the launcher replaces a multiple selection by this one track.
        // Selection and anchor are both set before applyFocus runs, so it finds them already in
        // agreement.
        selectedTrackNames = juce::StringArray (track);
        selectionAnchor = track;
        applyFocus (track);
    };
    panel.say = [this] (const juce::String& text) { setStatus (text); };
    panel.isCapturing = [this] { return launcherCapture; };
    panel.foldedGroups = [this] { return foldedGroups; };
    // Without a browser the panel gets an empty File, which stands for no preview.
    panel.previewFile = [this] { return browser != nullptr ? browser->auditioningFile() : juce::File(); };
    panel.stopPreview = [this]
    {
        if (browser != nullptr)
            browser->stopPreview();
    };
    panel.nodeForTrack = [this] (const juce::String& track) { return nodeForTrack (track); };
    panel.metersActive = [this] { return launcherOwnsPlayback(); };
}
