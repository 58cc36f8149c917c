// The clipboard commands on a session: copying and cutting the clip a command names, and
// pasting the clip clipboard at a time, onto the tracks the clips came from or a named track.
// The session window runs the bare forms on its selection and pastes copied tracks and
// devices (daw/commands/interpreter/ClipboardCommands.cpp).
#include "daw/commands/core/SessionClipOps.h"
#include "daw/core/ClipClipboard.h"
#include "daw/core/Session.h"

#include "daw/devices/DeviceClipboard.h"
#include "daw/session/DawTrackClipboard.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace clipboard_session_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;

    constexpr int cutId = 10932;

    juce::var copyOrCut (Call& call)
    {
        auto ops = clipargs::opsOf (call);
        const auto track = clipargs::trackArg (call);

        if (! ops)
            return Call::fail (clipargs::noView);

        if (track.isEmpty())
            return Call::fail (call.key + " with no arguments acts on the window's selection - name the clip: { track, clip }");

        if (! call.hasArg ("clip"))
            return Call::fail (call.key + " of a whole track needs the session window");

        const auto lanes = dawcore::ClipClipboard::Lanes::ofEdit (*call.edit());
        return clipargs::copyOrCutNamedClip (call, *ops, track, lanes.indexOf (track), call.id == cutId);
    }

    juce::var paste (Call& call)
    {
        const auto& tracks = TrackClipboard::instance();

        // No dock shows a chain here, so copied devices have nowhere to go and are left alone.
        if (auto refusal = clipargs::pasteRefusal (call, false); ! refusal.isVoid())
            return refusal;

        if (! tracks.isEmpty())
            return Call::fail (call.key + " of copied tracks needs the session window");

        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::ok();

        const double playhead = edit->getTransport().getPosition().inSeconds();
        auto& host = call.host;

        return clipargs::pasteClips (call, playhead, [&call, &host, edit] (double at, te::AudioTrack* target)
        {
            auto& clipboard = dawcore::ClipClipboard::shared();
            const auto lanes = dawcore::ClipClipboard::Lanes::ofEdit (*edit);

            if (clipboard.empty() || lanes.tracks.isEmpty())
                return juce::StringArray();

            call.beginStep ("paste clips");
            const dawcore::ClipOps ops (*edit);
            te::Clip* last = nullptr;
            const auto names = clipboard.paste (*edit, at, target, lanes, false,
                                                [&ops] (const juce::String& name) { return ops.track (name); },
                                                [&host] (const juce::String& text) { host.statusNow (text); }, &last);
            dawcore::ClipChange change;
            change.rebuild = dawcore::ClipChange::Rebuild::yes;
            change.select = last;
            host.clipsChanged (change);
            return names;
        });
    }
}

juce::var clipargs::clipboardReply (const dawcmd::Call& call, const juce::String& kind, int count, const juce::StringArray& tracks,
                                    const juce::String& verb)
{
    auto reply = dawcmd::Call::ok();
    auto* object = reply.getDynamicObject();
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

    double at = playhead;

    if (call.hasArg ("at_s"))
    {
        juce::String error;

        if (! call.numArg ("at_s", 0.0, timelineEndS, at, error))
            return Call::fail ("clip.paste: " + error + " (seconds on the timeline)");
    }

    tracktion::engine::AudioTrack* target = nullptr;

    if (const auto name = call.strArg ("track"); name.isNotEmpty())
    {
        target = dawcore::ClipOps (*call.edit()).track (name);

        if (target == nullptr)
            return Call::fail ("no such track: " + name);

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
    reply.getDynamicObject()->setProperty ("at_s", at);
    return reply;
}

namespace dawcmd
{
void registerClipboardSessionCases (SessionCaseTable& table)
{
    using namespace clipboard_session_commands_detail;

    table[10931] = copyOrCut;
    table[cutId] = copyOrCut;
    table[10933] = paste;
}
}
