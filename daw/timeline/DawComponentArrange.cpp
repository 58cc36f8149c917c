// The session window's answers to the arrangement: what a drop, a clip-menu command, a
// selection, a marker or the tempo lane asks of the window, and the header column's
// arrangement answers. The tracks the add buttons and drops make, the clips released below
// the lanes and the clip menu's commands are the session's (daw/core/ArrangeGestures.h);
// the window shows what they made. Drops are posted, so the view's drop returns before the
// edit changes; posted work holds only a weak reference to the window and does nothing once
// the window has gone.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/ArrangeGestures.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/MidiClip.h"

namespace te = tracktion::engine;

namespace dawcomponent_arrange_detail
{
    // Builds the argument object of a command from name and value pairs. If a name occurs twice,
    // the later value stays.
    juce::var arrangeArgs (std::initializer_list<std::pair<const char*, juce::var>> entries)
    {
        auto* object = new juce::DynamicObject();
        for (const auto& [name, value] : entries)
            object->setProperty (name, value);
        // The var takes a counted reference to the new object and frees it with the last one, so
        // nothing here deletes it.
        return juce::var (object);
    }

    /** Runs the work on a later turn while the window still exists. */
    template <typename Work>
    void postToWindow (juce::WeakReference<DawComponent> weak, Work work)
    {
        // Both captures are copies, as the caller's frame is gone when this runs. The weak
        // reference is resolved only then, on the message thread, so a window deleted in between
        // is noticed.
        juce::MessageManager::callAsync ([weak, work]
        {
            if (auto* window = weak.get())
                work (*window);
        });
    }
}

//==============================================================================
void DawComponent::installArrangeAnswers (ArrangeView& view)
{
    using namespace dawcomponent_arrange_detail;

    // These answers hold a plain pointer to the window, so the view must not call them after the
    // window is gone. Only the work they post goes through weakSelf.
    view.onAudioFileDropped = [this] (const juce::File& file, const juce::String& track, double start)
    {
        // The file, track and start are captured by value, because the references passed in may
        // end with the drop.
        postToWindow (weakSelf, [file, track, start] (DawComponent& w) { w.dropAudioClip (file, track, start, false, false, nullptr); });
    };
    view.onDeviceDropped = [this] (const juce::String& type, const juce::String& track)
    {
        postToWindow (weakSelf, [type, track] (DawComponent& w) { w.arrangeDeviceDropped (type, track); });
    };
    view.onTrackImportDropped = [this] (const juce::File& folder, const juce::String& track)
    {
        postToWindow (weakSelf, [folder, track] (DawComponent& w) { w.arrangeTrackImportDropped (folder, track); });
    };
    view.onPluginDropped = [this] (const juce::String& name, const juce::String& track)
    {
        postToWindow (weakSelf, [name, track] (DawComponent& w) { w.arrangePluginDropped (name, track); });
    };
    view.onChainDeviceDropped = [this] (const juce::String& description, const juce::String& track, bool copy)
    {
        handleDeviceDrop (description, track, copy);
    };
    view.onInstrumentDropped = [this] (const juce::String& kind, const juce::String& track)
    {
        postToWindow (weakSelf, [kind, track] (DawComponent& w) { w.arrangeInstrumentDropped (kind, track); });
    };
    view.instrumentDropHint = [this] (const juce::String& kind, const juce::String& track)
    {
        // The view needs the text as a return value, so this one is answered at once and can't be
        // posted.
        return instrumentDropHint (kind, track);
    };
    view.onClipsDroppedToNewTracks = [this] (const juce::Array<te::Clip*>& clips, const juce::Array<int>& rows)
    {
        if (arrangeView == nullptr)
            return;

        // The plan is made from the lanes of this moment; the clips are held until it runs.
        const auto plan = arrangeView->dropPlanFor (rows);
        // Counted references keep the clips alive until the posted work has run, even if the edit
        // lets go of them first. Bare pointers could dangle by then.
        juce::ReferenceCountedArray<te::Clip> held;

        for (auto* clip : clips)
            held.add (clip);

        postToWindow (weakSelf, [held, plan] (DawComponent& w)
        {
            // Turned back into the plain pointers that dropClipsToNewTracks takes. They stay valid
            // during the call because the lambda still owns the held array.
            juce::Array<te::Clip*> list;

            for (auto* clip : held)
                list.add (clip);

            w.dropClipsToNewTracks (list, plan);
        });
    };
    view.onExtractGroove = [this] (const juce::String& track, int index)
    {
        // The three clip commands differ only in their key and in the fallback text passed along
        // with it.
        arrangeClipCommand ("clip.extract_groove", track, index, "extract groove failed");
    };
    view.onTuneNotes = [this] (const juce::String& track, int index)
    {
        arrangeClipCommand ("clip.pitch_correct", track, index, "tune notes failed");
    };
    view.onMatchKey = [this] (const juce::String& track, int index)
    {
        arrangeClipCommand ("clip.match_key", track, index, "match key failed");
    };
    view.onGrooveDropped = [this] (const juce::String& groove, const juce::String& track, int index)
    {
        arrangeGrooveDropped (groove, track, index);
    };
    view.onTrackSelected = [this] (const juce::String& track)
    {
        // The flag is cleared before the selection changes, so whatever selectNode sets off
        // already sees it cleared. The two click answers below keep the same order.
        trackFocusFlag = false;
        selectNode (track);
    };
    view.onTrackClicked = [this] (const juce::String& track, juce::ModifierKeys mods)
    {
        trackFocusFlag = false;
        selectNodeMods (track, mods);
    };
    view.onClipTrackClicked = [this] (const juce::String& track, juce::ModifierKeys mods)
    {
        trackFocusFlag = false;
        // The flag is true only while selectNodeMods runs and then gets its old value back, so
        // code called from there can tell a click on a clip from one on a track header.
        const juce::ScopedValueSetter<bool> byClips (selectingByClips, true);
        selectNodeMods (track, mods);
    };
    view.onClipSelected = [this] { trackFocusFlag = false; };
    view.onAddMarker = [this] (double seconds)
    {
        // The position is passed in seconds, as the view gives it, under the name position_s.
        invokeChecked (dawcmd::idForKey ("marker.add"), arrangeArgs ({ { "position_s", seconds } }));
    };
    view.onLeaveSessionPlayback = [this] { exitSessionPlayback(); };
    view.onTempoLaneToggled = [this] { markSnapshotOwed (true); };
    view.onChordsEdited = [this] { markSnapshotOwed (true); };
}

// Connects the header column's questions and buttons. The answers look up arrangeView each time
// they are called, so the column can be set up while there is no view.
void DawComponent::installHeadColumnArrangeAnswers (TrackHeadColumn& column)
{
    column.autoTargetLabelOf = [this] (const juce::String& track)
    {
        // Without a view the label falls back to Volume, so the header still has a text to show.
        return arrangeView != nullptr ? arrangeView->friendlyActiveTarget (track) : juce::String ("Volume");
    };
    column.onChooseAutoTarget = [this] (const juce::String& track, juce::Rectangle<int> screenArea)
    {
        if (arrangeView != nullptr)
            arrangeView->showAutoTargetMenuFor (track, screenArea);
    };
    // Both fit buttons run commands from the catalogue with an empty var, so no arguments are
    // passed. The two questions below read the present state instead of remembering which button
    // was pressed.
    column.onFitWidth = [this] { invokeCommand (dawcmd::idForKey ("arrange.fit_width"), juce::var()); };
    column.onFitHeight = [this] { invokeCommand (dawcmd::idForKey ("arrange.fit_height"), juce::var()); };
    column.isFitWidth = [this] { return arrangeView != nullptr && arrangeView->fitWidthActive(); };
    column.isFitHeight = [this] { return isHeightFitted(); };
    column.onAddAudioTrack = [this] { addBlankTrack ({}, false); };
    column.onAddMidiTrack = [this] { addBlankMidiTrack (false); };
    column.onAddReturnTrack = [this] { invokeCommand (dawcmd::idForKey ("return.add"), juce::var()); };
}

//==============================================================================
void DawComponent::arrangeDeviceDropped (const juce::String& type, const juce::String& track)
{
    namespace gestures = dawcore::arrangegestures;
    // Filled in by deviceDropTrack: true when the drop made a new track. It steers the repaint
    // here and is handed on to deviceDropDone at the end.
    bool made = false;
    const auto name = gestures::deviceDropTrack (*session, type, track, made);

    // An empty name means there is no track to put the device on, so the selection stays as it was
    // and deviceDropDone isn't called.
    if (name.isEmpty())
        return;

    if (made)
        repaint();

    // The selection must come before addDevice, which is told the type of the device but not the
    // track.
    selectNode (name);

    if (deviceView != nullptr)
        deviceView->addDevice (type);

    // Runs last, after the device view has had its turn, and also when there is no device view.
    gestures::deviceDropDone (*session, type, name, made);
}

void DawComponent::arrangePluginDropped (const juce::String& pluginName, const juce::String& track)
{
    dawcore::arrangegestures::dropPlugin (*session, pluginName, track);
}

// An empty track name means the drop hit no existing track: a new instrument track is made.
// Otherwise the instrument goes onto the named track.
void DawComponent::arrangeInstrumentDropped (const juce::String& kind, const juce::String& track)
{
    if (track.isNotEmpty())
        setInstrumentOnTrack (track, kind);
    else
        addInstrumentTrackAndClip (kind);
}

juce::String DawComponent::instrumentDropHint (const juce::String& kind, const juce::String& track)
{
    return dawcore::arrangegestures::instrumentDropHint (*session, kind, track);
}

// Hands the import to a command, with the folder's full path as dir and the drop's track as track.
void DawComponent::arrangeTrackImportDropped (const juce::File& folder, const juce::String& track)
{
    using namespace dawcomponent_arrange_detail;
    // Checked, so that a refusal of the command itself (another errand running) is said.
    invokeChecked (dawcmd::idForKey ("project.import_track"),
                   arrangeArgs ({ { "dir", folder.getFullPathName() }, { "track", track } }));
}

void DawComponent::arrangeGrooveDropped (const juce::String& groove, const juce::String& track, int clipIndex)
{
    dawcore::arrangegestures::setClipGroove (*session, groove, track, clipIndex);
}

// Shared by the clip menu's groove, tuning and key entries. The clip is named by its track and
// index, so the index must still fit that track when this is called.
void DawComponent::arrangeClipCommand (const juce::String& key, const juce::String& track, int clipIndex, const juce::String& fallback)
{
    dawcore::arrangegestures::runClipCommand (*session, key, track, clipIndex, fallback);
}

//==============================================================================
juce::String DawComponent::addBlankMidiTrack (bool withSynth)
{
    // The track is made by the session; the window only repaints and passes the name on, so that a
    // caller can go on with the new track.
    const auto name = dawcore::arrangegestures::addMidiTrack (*session, withSynth);
    repaint();
    return name;
}

// Also the way taken by an instrument dropped on no track, where the returned name is ignored.
juce::String DawComponent::addInstrumentTrackAndClip (const juce::String& kind)
{
    const auto name = dawcore::arrangegestures::addInstrumentTrack (*session, kind);
    repaint();
    return name;
}

// Chooses what to show for a new instrument track: drums and sampler go to showAddedInstrument and
// end there, while other kinds show the dock and open the clip in the piano roll.
void DawComponent::instrumentTrackAdded (te::AudioTrack& track, const juce::String& kind, te::MidiClip* clip)
{
    if (kind == "drums" || kind == "sampler")
    {
        showAddedInstrument (track, kind);
        return;
    }

    dockShown = true;

    // Without a clip the dock is still shown, but no piano roll is opened.
    if (clip != nullptr)
        openPianoRoll (*clip);
}

//==============================================================================
void DawComponent::dropClipsToNewTracks (const juce::Array<te::Clip*>& clips, const ArrangeDropPlan& plan)
{
    // The plan was made at the moment of the drop, while this runs on a later turn. A result of 0
    // or less leaves the picture as it is, without a repaint.
    if (dawcore::arrangegestures::dropClipsToNewTracks (*session, clips, plan.tracks, plan.newTrackIndex) > 0)
        repaint();
}

// Worked out from the layout on each call, so it turns false by itself once a lane grows too tall
// or the lanes are scrolled.
bool DawComponent::isHeightFitted() const
{
    if (arrangeView == nullptr || laneLayout.scroll != 0)
        return false;

    // Where the ordinary lanes end when unscrolled, which is why a scroll other than 0 was ruled
    // out above.
    const int bottom = laneLayout.lanesTop + laneLayout.ordinarySum();
    // Pinned lanes take their space from the bottom. With lanesTop 60, ordinary lanes of 500 and
    // lanesBottom 600, the lanes end at 560 and fit; a pinned region of 80 lowers the limit to 520
    // and they don't.
    const int limit = laneLayout.pinnedCount > 0 ? laneLayout.lanesBottom - laneLayout.pinnedRegionHeight() : laneLayout.lanesBottom;
    // One pixel too many is still accepted: at a limit of 600, an end at 601 fits and 602 doesn't.
    // Lanes that end well above the limit count as fitted too.
    return bottom <= limit + 1;
}
