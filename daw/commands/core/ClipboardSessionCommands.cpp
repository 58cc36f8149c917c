// The clipboard commands on a session: copy, cut and paste of clips (named, or the
// arrangement's selection: the host's where it shows one, else the session's), of whole
// tracks (daw/core/TrackPaste.h) and of the built-in devices the host's dock selected.
// Where a bare form finds nothing, the user gets a plain success and the assistant a refusal
// that says what to name.
#include "daw/commands/core/SessionClipOps.h"
#include "daw/commands/core/TrackArgs.h"
#include "daw/core/SelectionEdits.h"
#include "daw/core/ClipClipboard.h"
#include "daw/core/Session.h"
#include "daw/core/TrackPaste.h"

#include "daw/devices/DeviceClipboard.h"
#include "daw/session/DawTrackClipboard.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace clipboard_session_commands_detail
{
    using Call = dawcmd::Call;
    using SelectionEdit = dawcore::SessionHost::SelectionEdit;
    using DockClipboard = dawcore::SessionHost::DockClipboard;
    namespace te = tracktion::engine;

    // Serves both as the table key for clip.cut and as the value copyOrCut compares call.id with,
    // so the two can't drift apart and turn a cut into a copy.
    constexpr int cutId = 10932;
    const char* const recordingText = "stop recording first - this would throw away the take in progress";

    /** The latest copy of any kind is the one that pastes: the other clipboards let go. */
    void clearClipsAndDevices()
    {
        // The track clipboard is left alone because the callers have just filled it. Paste looks
        // at devices first, then tracks, then clips, so an older device copy left here would win
        // over the newer tracks.
        dawcore::ClipClipboard::shared().clear();
        DeviceClipboard::instance().clear();
    }

    /** A whole track's copy or cut ({ track } alone). */
    juce::var copyOrCutTrack (Call& call, const juce::String& track, bool cut)
    {
        // Tested before anything is copied, so a cut refused during a take leaves all the
        // clipboards as they were. A plain copy goes ahead while recording.
        if (cut && call.host.takeInProgress())
            return Call::fail (recordingText);

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        // A count of 0 means the track was not taken; returning here keeps the clips and devices
        // copied earlier.
        if (dawcore::trackpaste::copy (call.session, { track }) == 0)
            return Call::fail (call.key + ": " + track + " is not a track that can be copied "
                               "(a regular track - not the master, a group, a return or a VCA)");

        clearClipsAndDevices();

        // The delete comes last, once the track is known to be on the clipboard, so a cut can't
        // lose a track that could not be copied.
        if (cut)
            call.session.deleteTrack (track, true);

        return clipargs::clipboardReply (call, "track", 1, { track });
    }

    /** The bare copy or cut of the selected tracks while the user last picked a track header. */
    juce::var copyOrCutSelectedTracks (Call& call, const juce::String& focused, bool cut)
    {
        // Only the cut is refused to the assistant; a bare copy removes nothing and may go on.
        if (cut && call.agentTurn)
            return Call::fail ("clip.cut: a track header is armed, and a cut with no arguments would take the selected "
                               "track(s) - name what to cut: { track, clip } for a clip, { track } for a track");

        if (cut && call.host.takeInProgress())
            return Call::fail (recordingText);

        const auto& selected = call.session.selection().selected;
        const auto names = selected.isEmpty() ? juce::StringArray (focused) : selected;
        // Having no edit counts as nothing copied, so it shares the ending below: a refusal for
        // the assistant, a plain success for the user.
        const int n = call.edit() != nullptr ? dawcore::trackpaste::copy (call.session, names) : 0;

        if (n == 0)
            return call.agentTurn ? Call::fail (call.key + ": the selection holds no regular track to copy") : Call::ok();

        clearClipsAndDevices();
        // Taken from the clipboard and not from `names`, so a cut deletes what was really copied:
        // a selected group that can't be copied also stays in place.
        const auto ids = TrackClipboard::instance().ids();

        if (cut)
        {
            // Several tracks share one step opened here, and each deleteTrack is then passed
            // false; a single track opens no step here and passes true. Three ids give one
            // beginStep and three deletes with false.
            if (ids.size() >= 2)
                call.beginStep ("cut tracks");

            for (auto& id : ids)
                call.session.deleteTrack (id, ids.size() < 2);
        }

        return clipargs::clipboardReply (call, "track", n, ids);
    }

    /** clip.copy and clip.cut: the named clip, a named track, the devices the host's dock has
        selected, the tracks of an armed track header, else the arrangement's selected clips. */
    juce::var copyOrCut (Call& call)
    {
        auto ops = clipargs::opsOf (call);
        const auto track = clipargs::trackArg (call);
        const bool cut = call.id == cutId;

        // The "clip" argument decides what a track name means: { track, clip } takes one clip, {
        // track } alone takes the whole track.
        if (track.isNotEmpty() && call.hasArg ("clip"))
        {
            if (! ops)
                return Call::fail (clipargs::noView);

            // The track's place among the edit's lanes is stored with the clip. The edit is
            // dereferenced here, so the test of ops has to stay ahead of it.
            const auto lanes = dawcore::ClipClipboard::Lanes::ofEdit (*call.edit(), call.host.groupFolds());
            return clipargs::copyOrCutNamedClip (call, *ops, track, lanes.indexOf (track), cut);
        }

        if (track.isNotEmpty())
            return copyOrCutTrack (call, track, cut);

        // The dock is asked before the armed header and the clips. An answer from it is the whole
        // reply; no value means it has nothing to do with this call and the search goes on.
        if (auto devices = call.host.dockClipboard (cut ? DockClipboard::cut : DockClipboard::copy, call))
            return *devices;

        const auto focused = trackargs::focusOf (call);

        if (call.host.trackHeadArmed() && focused.isNotEmpty() && focused != "master")
            return copyOrCutSelectedTracks (call, focused, cut);

        auto nothing = [&call]
        {
            return call.agentTurn ? Call::fail (call.key + ": nothing is selected - name it: { track, clip } for a clip, "
                                                           "{ track } for a track")
                                  : Call::ok();
        };

        // Without clip operations the bare form ends as if nothing were selected, where the named
        // form above reports the missing view.
        if (! ops)
            return nothing();

        const auto what = cut ? SelectionEdit::cut : SelectionEdit::copy;
        int count = 0;

        if (auto edited = call.host.editSelection (what))
            count = edited->count;
        else
            count = dawcore::selectionedits::copy (call.session, cut);

        if (count < 1)
            return nothing();

        // Reached only with at least one clip copied, so an empty copy doesn't wipe tracks or
        // devices copied earlier.
        TrackClipboard::instance().clear();
        DeviceClipboard::instance().clear();
        return clipargs::clipboardReply (call, "clip", count, {});
    }

    /** clip.paste: the devices copied onto the host's dock, the copied tracks as new tracks,
        else the clip clipboard at "at_s" (else the playhead) onto the lanes. */
    juce::var paste (Call& call)
    {
        const auto& tracks = TrackClipboard::instance();
        // Copied devices count only while the host shows its dock; with the dock hidden, paste
        // moves on to tracks and then clips.
        const bool devicesHeld = call.host.showsDeviceDock() && ! DeviceClipboard::instance().isEmpty();

        // Has to run before any of the pastes, since the device and track forms below would ignore
        // a `track` or `at_s`. A void result means there is no objection.
        if (auto refusal = clipargs::pasteRefusal (call, devicesHeld); ! refusal.isVoid())
            return refusal;

        if (devicesHeld)
            if (auto devices = call.host.dockClipboard (DockClipboard::paste, call))
                return *devices;

        if (! tracks.isEmpty())
        {
            if (call.edit() == nullptr)
                return Call::fail ("nothing pasted");

            const auto pasted = dawcore::trackpaste::paste (call.session);

            // A failed paste, or one that lists no tracks, is handed back as it is; the rest
            // relies on "tracks" being there to rebuild the reply in the shared clipboard form.
            if (! (bool) pasted.getProperty ("ok", false) || ! pasted.hasProperty ("tracks"))
                return pasted;

            juce::StringArray names;

            for (const auto& name : *pasted["tracks"].getArray())
                names.add (name.toString());

            return clipargs::clipboardReply (call, "track", names.size(), names, "pasted");
        }

        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::ok();

        const double playhead = call.host.shownPlayhead().value_or (edit->getTransport().getPosition().inSeconds());
        auto& host = call.host;

        // pasteClips checks the arguments and calls this function only once they hold, so the
        // function needs to know just the time and the target. It runs before pasteClips returns,
        // which keeps the captured references valid.
        return clipargs::pasteClips (call, playhead, [&call, &host, edit] (double at, te::AudioTrack* target)
        {
            // A list from the host is final even when empty; pasteClips then treats it as nothing
            // pasted, and the clipboard is not pasted a second time below.
            if (auto names = host.pasteShownClips (at, ! call.agentTurn, target))
                return *names;

            auto& clipboard = dawcore::ClipClipboard::shared();
            const auto lanes = dawcore::ClipClipboard::Lanes::ofEdit (*edit, host.groupFolds());

            // Checked before beginStep, so a paste with nothing to place opens no step.
            if (clipboard.empty() || lanes.tracks.isEmpty())
                return juce::StringArray();

            call.beginStep ("paste clips");
            const dawcore::ClipOps ops (*edit);
            te::Clip* last = nullptr;
            const auto names = clipboard.paste (*edit, at, target, lanes, false,
                                                [&ops] (const juce::String& name) { return ops.track (name); },
                                                [&host] (const juce::String& text) { host.statusNow (text); }, &last);
            // `last` is filled in by the paste and becomes the clip to select, while the rebuild
            // makes the new clips part of what is shown.
            dawcore::ClipChange change;
            change.rebuild = dawcore::ClipChange::Rebuild::yes;
            change.select = last;
            clipargs::showChange (call.session, change);
            return names;
        });
    }
}

juce::var clipargs::clipboardReply (const dawcmd::Call& call, const juce::String& kind, int count, const juce::StringArray& tracks,
                                    const juce::String& verb)
{
    auto reply = dawcmd::Call::ok();
    auto* object = reply.getDynamicObject();
    // The verb is the property's name and the kind its value: clip.cut of one clip on "Bass" gives
    // "cut": "clip", "count": 1, "tracks": ["Bass"]. Without a verb, any key other than clip.cut
    // says "copied", so paste has to pass "pasted" itself.
    const auto said = verb.isNotEmpty() ? verb : juce::String (call.key == "clip.cut" ? "cut" : "copied");
    object->setProperty (said, kind);
    object->setProperty ("count", count);

    if (! tracks.isEmpty())
    {
        juce::Array<juce::var> names;

        for (const auto& name : tracks)
            names.add (name);

        object->setProperty ("tracks", names);
    }

    return reply;
}

juce::var clipargs::copyOrCutNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track, int lane, bool cut)
{
    using Call = dawcmd::Call;
    const int index = clipIndexArg (call, -1);
    auto* clip = ops.clip (track, index);

    if (clip == nullptr)
        return Call::fail ("clip not found");

    // The copy reads from the clip itself, so it must come before the delete below. The other two
    // clipboards are cleared only after the clip was found, so a wrong index leaves them
    // untouched.
    dawcore::ClipClipboard::shared().copyClip (*clip, lane, track, dawcore::ClipClipboard::editKeyOf (*call.edit()));
    TrackClipboard::instance().clear();
    DeviceClipboard::instance().clear();

    if (cut && ! ops.deleteClip (track, index))
        return Call::fail ("clip not found");

    return clipboardReply (call, "clip", 1, { track });
}

juce::var clipargs::pasteRefusal (dawcmd::Call& call, bool devicesHeld)
{
    using Call = dawcmd::Call;
    const auto& tracks = TrackClipboard::instance();
    // An at_s of 0 also counts as naming a place, since its presence is tested and not its value.
    const bool named = call.strArg ("track").isNotEmpty() || call.hasArg ("at_s");

    if (named && devicesHeld)
        return Call::fail ("clip.paste: paste it with no `track` or `at_s` - what was copied is a device, which pastes "
                           "onto the chain the dock shows (device.move_to_track {copy: true} puts one on a named track)");

    if (named && ! tracks.isEmpty())
    {
        const int n = (int) tracks.entries.size();
        return Call::fail ("clip.paste: paste it with no `track` or `at_s` - what was copied is " + juce::String (n)
                           + (n == 1 ? " track, which pastes as new tracks" : " tracks, which paste as new tracks"));
    }

    return {};
}

juce::var clipargs::pasteClips (dawcmd::Call& call, double playhead, const ClipPaste& place)
{
    using Call = dawcmd::Call;

    if (dawcore::ClipClipboard::shared().empty())
        return call.agentTurn ? Call::fail ("clip.paste: nothing has been copied or cut (clip.copy { track, clip } first)")
                              : Call::ok();

    // The playhead is the default and at_s replaces it: with the playhead at 12.5 and no at_s the
    // clips go to 12.5, with at_s 0 they go to the start.
    double at = playhead;

    if (call.hasArg ("at_s"))
    {
        juce::String error;

        if (! call.numArg ("at_s", 0.0, timelineEndS, at, error))
            return Call::fail ("clip.paste: " + error + " (seconds on the timeline)");
    }

    // Stays null when no track is named, which tells the place function that no single track was
    // asked for.
    tracktion::engine::AudioTrack* target = nullptr;

    if (const auto name = call.strArg ("track"); name.isNotEmpty())
    {
        target = dawcore::ClipOps (*call.edit()).track (name);

        if (target == nullptr)
            return Call::fail ("no such track: " + name);

        // One named track can't stand in for several sources, so clips from two or more tracks are
        // refused here, before anything is placed; a count of 1 goes through.
        if (const int n = dawcore::ClipClipboard::shared().trackCount(); n >= 2)
            return Call::fail ("clip.paste: paste it without `track` - what was copied comes from " + juce::String (n)
                               + " tracks, and each clip goes back to the track it was copied from "
                                 "(clip.copy {track, clip} copies one clip to paste anywhere)");
    }

    const auto names = place (at, target);

    if (names.isEmpty())
        return call.agentTurn ? Call::fail ("clip.paste: nothing was pasted - no track here can take what was copied "
                                            "(an audio clip goes on an audio track, a MIDI clip on a MIDI track with an instrument)")
                              : Call::ok();

    auto reply = clipboardReply (call, "clip", names.size(), names, "pasted");
    // Reports the time really used, be it the playhead or at_s, so the caller learns where a bare
    // paste landed.
    reply.getDynamicObject()->setProperty ("at_s", at);
    return reply;
}

namespace dawcmd
{
void registerClipboardSessionCases (SessionCaseTable& table)
{
    using namespace clipboard_session_commands_detail;

    // Copy and cut share one handler, which tells them apart by call.id.
    table[10931] = copyOrCut;
    table[cutId] = copyOrCut;
    table[10933] = paste;
}
}
