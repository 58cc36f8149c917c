// The clipboard commands: copy, cut and paste (clips, whole tracks, and the built-in devices
// selected in the device dock) and duplicate. Like the clip commands each has a named form
// and a bare form that acts on the window's selection; where the bare form finds nothing,
// the user gets a plain success and the assistant a refusal that says what to name.
#include "daw/commands/interpreter/ClipCommandArgs.h"
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceClipboard.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTrackClipboard.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"

namespace clipboard_commands_detail
{
    using Call = DawComponent::CommandCall;

    // cutId serves both the registration at the end and the test in copyOrCut that tells a cut
    // from a copy, so the two cannot drift apart.
    constexpr int cutId = 10932, trackDuplicateId = 10767;
    const char* const noView = "no arrange view";
    const char* const recordingText = "stop recording first - this would throw away the take in progress";
    const char* const hostedStateText = "nothing copied: a hosted plug-in's state is its own";

    juce::String devicesText (int n, const char* verb)
    {
        // The verb follows the count: 1 with "copied" gives "1 device copied", and 3 gives "3
        // devices copied".
        return juce::String (n) + (n == 1 ? " device " : " devices ") + verb;
    }

    /** The built-in devices the chain shows, counted as entries other than the fader. */
    int shownDeviceCount (DeviceChainView& view)
    {
        // Without a node the count is 0. A cut then sees 0 before and 0 after, which it reports as
        // a device that was not removed.
        auto* node = DawMonitorHost::nodeOf (view.getHost());
        return node != nullptr ? node->getChainEntryCount() : 0;
    }

    /** The bare copy or cut of the devices selected in the dock. A cut removes only what it
        copied: a hosted plug-in's state is its own, so a selected plug-in stays on its track
        (and with nothing copied the cut removes nothing). */
    juce::var copyOrCutDevices (Call& call, DeviceChainView& view, bool cut)
    {
        auto& window = call.window;
        auto& devices = DeviceClipboard::instance();

        // The dock's chain reports its changes to the brain once it is wired.
        window.nodeForTrack (view.nodeId);
        // The copy comes before any removal, and its count decides the rest: at 0 nothing is
        // deleted and the clip and track clipboards keep what they held.
        const int n = devices.copyFrom (view, cut);

        if (n == 0)
        {
            call.host.statusNow (hostedStateText);

            // Only the assistant's copy is refused here. A cut, and a copy by the user, answer
            // with a count of 0 after the status line.
            if (! cut && call.agentTurn)
                return Call::fail ("clip.copy: nothing copied - a hosted plug-in's state is its own");

            return call.clipboardReply ("device", 0, {});
        }

        // Paste looks at devices first, then tracks, then clips. Emptying the other two keeps the
        // latest copy as the only one held.
        window.clearClipAndTrackClipboards();

        if (! cut)
        {
            call.host.statusNow (devicesText (n, "copied"));
            return call.clipboardReply ("device", n, {});
        }

        // Plug-ins leave the selection after the copy and before the delete, because
        // deleteSelectedDevice works on what is still selected. Without this a cut would also
        // remove plug-ins that the clipboard does not hold.
        std::erase_if (view.selection, [] (const DeviceChainView::SelKey& key) { return key.isPlugin(); });
        // The step is opened before the devices go, so that their removal falls inside it and
        // carries this name in the undo history.
        call.beginStep (n == 1 ? "cut device" : "cut devices");
        // The count is taken before the delete so that a removal can be proved. With 4 devices
        // shown and 2 cut, 2 remain and the cut succeeds; if 4 are still shown, it is reported as
        // failed.
        const int before = shownDeviceCount (view);

        // A refused chain (a frozen track) tries and keeps its devices: that is no cut.
        if (! view.deleteSelectedDevice() || shownDeviceCount (view) >= before)
            return Call::fail ("device not removed");

        call.host.statusNow (devicesText (n, "cut"));
        return call.clipboardReply ("device", n, {});
    }

    juce::var pasteDevices (Call& call, DeviceChainView& view)
    {
        auto& window = call.window;
        auto& devices = DeviceClipboard::instance();

        // This holds for the user as well as the assistant. The test stands before the step is
        // opened, so a refused paste leaves no step behind.
        if (window.runThread.isThreadRunning())
            return Call::fail (juce::String::fromUTF8 ("the copied device can't be pasted while the engineer is working - paste "
                                                       "it when the turn has ended (the agent's own door is "
                                                       "device.move_to_track {copy: true})"));

        window.nodeForTrack (view.nodeId);
        // The step must be open before pasteInto changes the chain. Its name follows the number of
        // devices held, while the reply gives the number actually pasted.
        call.beginStep (devices.size() == 1 ? "paste device" : "paste devices");
        const int n = devices.pasteInto (view);

        if (n < 1)
            return Call::fail ("nothing pasted");

        call.host.statusNow (devicesText (n, "pasted"));
        return call.clipboardReply ("device", n, {}, "pasted");
    }

    juce::var copyOrCut (Call& call)
    {
        auto& window = call.window;
        auto* view = window.arrangeView.get();
        // Copy and cut share this function and differ by the command's id. Targets are tried in a
        // fixed order: a named clip, a named track, the devices selected in the dock, the focused
        // track headers, then the selected clip.
        const bool cut = call.id == cutId;
        const auto track = call.strArg ("track");

        if (track.isNotEmpty() && call.hasArg ("clip"))
        {
            if (view == nullptr)
                return Call::fail (noView);

            auto ops = clipargs::opsOf (call);
            return clipargs::copyOrCutNamedClip (call, *ops, track, view->laneIndexOf (track), cut);
        }

        if (track.isNotEmpty())
        {
            // A cut during a take is refused before copyTracks runs, so the refusal leaves the
            // clipboards as they were.
            if (cut && window.takeInProgress())
                return Call::fail (recordingText);

            if (call.edit() == nullptr || window.copyTracks ({ track }) == 0)
                return Call::fail (call.key + ": " + track + " is not a track that can be copied "
                                   "(a regular track - not the master, a group, a return or a VCA)");

            // The latest copy of any kind is the one that pastes.
            ArrangeView::sharedClipClipboard().clear();
            DeviceClipboard::instance().clear();

            // The track is deleted only after copyTracks has reported a copy, so a track that
            // cannot be copied is refused above and stays in the edit.
            if (cut)
                window.deleteTrack (track, true);

            return call.clipboardReply ("track", 1, { track });
        }

        // A selection in the device dock comes before a focused track header, so copying with both
        // present takes the devices.
        if (auto* chainView = window.deviceView.get();
            chainView != nullptr && chainView->hasDeviceSelection() && ! (cut && window.runThread.isThreadRunning()))
            return copyOrCutDevices (call, *chainView, cut);

        const auto focused = window.focusedNode;

        if (window.trackFocusFlag && focused.isNotEmpty() && focused != "master")
        {
            if (cut && call.agentTurn)
                return Call::fail ("clip.cut: a track header is armed, and a cut with no arguments would take the selected "
                                   "track(s) - name what to cut: { track, clip } for a clip, { track } for a track");

            if (cut && window.takeInProgress())
                return Call::fail (recordingText);

            // With no multiple selection the focused track alone is taken, so a single armed
            // header needs no entry in selectedTrackNames.
            const auto names = window.selectedTrackNames.isEmpty() ? juce::StringArray (focused) : window.selectedTrackNames;
            const int n = call.edit() != nullptr ? window.copyTracks (names) : 0;

            if (n == 0)
                return call.agentTurn ? Call::fail (call.key + ": the selection holds no regular track to copy") : Call::ok();

            ArrangeView::sharedClipClipboard().clear();
            DeviceClipboard::instance().clear();
            // The ids are read back from the clipboard and not taken from names, so a cut deletes
            // only what was copied. If three names are selected and one is a group that cannot be
            // copied, two tracks go and the group stays.
            const auto ids = TrackClipboard::instance().ids();

            if (cut)
            {
                // For two or more tracks one step is opened here and each deleteTrack gets false.
                // A single track opens none here and passes true, as the named form does.
                if (ids.size() >= 2)
                    call.beginStep ("cut tracks");

                for (auto& id : ids)
                    window.deleteTrack (id, ids.size() < 2);
            }

            return call.clipboardReply ("track", n, ids);
        }

        // Shared by the two places below that find no target. The user gets a plain success, since
        // pressing the shortcut with nothing selected is no error, and the assistant is told how
        // to name one.
        auto nothing = [&call]
        {
            return call.agentTurn ? Call::fail (call.key + ": nothing is selected - name it: { track, clip } for a clip, "
                                                           "{ track } for a track")
                                  : Call::ok();
        };

        if (view == nullptr)
            return nothing();

        int count = 0;

        if (cut)
        {
            count = view->cutSelectedClip();
        }
        else
        {
            view->copySelectedClip();
            count = (int) ArrangeView::sharedClipClipboard().size();
        }

        // This return comes before the other clipboards are emptied, so a cut that takes no clip
        // leaves copied tracks or devices ready to paste.
        if (count < 1)
            return nothing();

        TrackClipboard::instance().clear();
        DeviceClipboard::instance().clear();
        return call.clipboardReply ("clip", count, {});
    }

    juce::var paste (Call& call)
    {
        auto& window = call.window;
        auto& tracks = TrackClipboard::instance();
        auto* chainView = window.deviceView.get();
        // Held devices count only when the dock exists, because pasteInto needs its chain view.
        // Without a dock the paste goes on to tracks and clips.
        const bool devicesHeld = chainView != nullptr && ! DeviceClipboard::instance().isEmpty();

        // A void answer means that nothing forbids the paste. The check stands ahead of all three
        // kinds, so a refusal comes before anything is changed.
        if (auto refusal = clipargs::pasteRefusal (call, devicesHeld); ! refusal.isVoid())
            return refusal;

        if (devicesHeld)
            return pasteDevices (call, *chainView);

        if (! tracks.isEmpty())
        {
            if (call.edit() == nullptr)
                return Call::fail ("nothing pasted");

            // The window's paste opens its own step ("paste track" or "paste tracks"); a paste
            // into another project hands the lanes to the brain's import.
            const auto pasted = window.pasteTracksFromClipboard();

            // A failure, or a success that lists no tracks, is passed on as it is. Past this point
            // "tracks" is present and is read as an array.
            if (! (bool) pasted.getProperty ("ok", false) || ! pasted.hasProperty ("tracks"))
                return pasted;

            juce::StringArray names;

            for (const auto& name : *pasted["tracks"].getArray())
                names.add (name.toString());

            return call.clipboardReply ("track", names.size(), names, "pasted");
        }

        auto* view = window.arrangeView.get();

        if (view == nullptr)
            return Call::ok();

        // The callback captures call by reference, so it is only valid while this command runs.
        // Its second argument to pasteClipsAt is true for the user and false in the assistant's
        // turn.
        return clipargs::pasteClips (call, view->playheadSeconds(), [view, &call] (double at, tracktion::engine::AudioTrack* target)
        {
            return view->pasteClipsAt (at, ! call.agentTurn, target);
        });
    }

    juce::var duplicate (Call& call)
    {
        auto& window = call.window;
        auto* view = window.arrangeView.get();
        auto ops = clipargs::opsOf (call);

        // Unlike copyOrCut, a track name is enough to choose the named form here; whether a clip
        // was given is left to duplicateNamedClip.
        if (const auto track = call.strArg ("track"); track.isNotEmpty() && ops)
            return clipargs::duplicateNamedClip (call, *ops, track);

        if (view == nullptr)
            return Call::fail (noView);

        // A live time selection comes first, but when duplicateSelectionSpan reports that it did
        // nothing, control falls through to the selected clip and then to the track header.
        if (view->timeSelection.isLive() && view->duplicateSelectionSpan())
            return Call::ok();

        if (view->hasDuplicatableClip())
        {
            view->duplicateSelectedClip();
            return Call::ok();
        }

        // The track command is run with void arguments, so no track is named to it, and its reply
        // is returned unchanged.
        if (window.trackFocusFlag && window.focusedNode.isNotEmpty() && window.focusedNode != "master")
            return window.invokeCommand (trackDuplicateId, juce::var());

        call.host.statusNow ("nothing to duplicate: select a clip or a track header");
        return Call::ok();
    }
}

namespace dawcmd
{
void registerClipboardCases (CaseTable& table)
{
    using namespace clipboard_commands_detail;

    table[10781] = duplicate;
    table[10931] = copyOrCut;
    table[cutId] = copyOrCut;
    table[10933] = paste;
}
}
