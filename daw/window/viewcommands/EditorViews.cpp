// The view operations of the window's lower band and of its pictures: the sampler editor, the
// drum rack editor, the audio clip view, the synth's own window and a picture of an area of
// the window for the assistant.
#include "daw/window/viewcommands/ViewCall.h"

#include "daw/clipeditor/AudioClipView.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/AgentPictures.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/SamplerPlugin.h"

namespace te = tracktion::engine;

namespace view_editor_commands_detail
{
    using Call = dawwindow::ViewCall;

    /** The name of the track a band editor shows; empty when it is gone. */
    juce::String nameOf (const te::AudioTrack* track)
    {
        // An empty result counts as no shown track in targetTrack, which then falls through to the
        // focused node.
        return track != nullptr ? track->getName() : juce::String();
    }

    /** The track a band editor command is about: the argument, else the shown editor's, else
        the focused node; null with the refusal in `refusal` when there is none. */
    te::AudioTrack* targetTrack (const Call& call, const juce::String& shownTrack, juce::var& refusal)
    {
        // The name is settled before the lookup, so a track argument that matches nothing is
        // refused by that name. It does not fall back to the shown editor or the focused node.
        const auto name = call.hasArg ("track") ? call.strArg ("track")
                          : shownTrack.isNotEmpty() ? shownTrack
                                                    : call.window.focusedNode;
        auto* track = call.window.trackById (name);

        // The refusal is written in this case alone. Callers test the returned pointer and hand
        // back the refusal as it stands.
        if (track == nullptr)
            refusal = Call::fail ("no track " + name);

        return track;
    }

    /** The editor reply of an open sampler editor, with the sampler's description and
        whether it is enabled. */
    juce::var samplerEditorReply (DawComponent& w, te::SimplerPlugin* sampler)
    {
        auto reply = w.editorReply (true);

        // A null sampler leaves the plain editor reply without the two extra properties.
        if (sampler != nullptr)
            if (auto* o = reply.getDynamicObject())
            {
                o->setProperty ("sampler", sampler->getSamplerVar());
                o->setProperty ("enabled", sampler->isEnabled());
            }

        return reply;
    }

    // Callers close their editor first and then return this, so the reply describes the band after
    // the closing. The owed snapshot is marked here, which is why the closing paths do not set it
    // themselves.
    juce::var closedReply (DawComponent& w)
    {
        w.freshSnapshotOwed = true;
        return w.editorReply (false);
    }

    // Opens, retargets or closes the sampler editor. The close cases are settled first, then the
    // track, then the pad note. A target equal to the shown one is answered without reopening, and
    // any other target needs a sampler before the editor is opened.
    juce::var samplerEditor (Call& call)
    {
        auto& w = call.window;

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const bool shown = w.samplerEditor != nullptr;
        const bool onGiven = call.hasArg ("on");

        // Two calls close at once: an explicit off, and a bare call while the editor is shown.
        // Naming a track or a note without "on" goes further, because it may point the editor at
        // something else. An explicit off with nothing shown also gets the closed reply.
        if ((onGiven && ! call.boolArg ("on", true)) || (shown && ! onGiven && ! call.hasArg ("track") && ! call.hasArg ("note")))
        {
            w.closeSamplerEditor();
            return closedReply (w);
        }

        const auto shownTrack = shown ? nameOf (w.samplerEditor->getTrack()) : juce::String();
        juce::var refusal;
        auto* track = targetTrack (call, shownTrack, refusal);

        if (track == nullptr)
            return refusal;

        // -1 stands for the sampler that is the track's own instrument; 0 to 127 select the
        // sampler of a drum pad.
        int note = -1;

        if (call.hasArg ("note"))
        {
            // The lower bound is -1, so a caller can ask for the track's own sampler explicitly.
            if (auto error = call.intArg ("note", -1, -1, 127, note); error.isNotEmpty())
                return Call::fail (error);
        }
        else if (! call.hasArg ("track") && shown)
        {
            // With neither track nor note given, the editor keeps its pad. If it shows pad 36 and
            // the call is just on = true, note becomes 36, the target equals the shown one and the
            // editor stays as it is. A given track without a note leaves -1.
            note = w.samplerEditorPadNote;
        }

        // Track and note must both match to count as the same target; another pad on the same
        // track goes on to reopen the editor. On a match, a call without "on" toggles the editor
        // shut, and on = true just reports it.
        if (shown && track->getName() == shownTrack && note == w.samplerEditorPadNote)
        {
            if (! onGiven)
            {
                w.closeSamplerEditor();
                return closedReply (w);
            }

            return samplerEditorReply (w, w.samplerEditor->getSampler());
        }

        // The cast gives null both for a track without an instrument and for an instrument of
        // another type; the check before opening turns either into a refusal.
        te::SimplerPlugin* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*track));

        if (note >= 0)
        {
            // Cleared so that the track's own instrument cannot stand in for the pad's sampler;
            // from here padSamplerFor has to supply it.
            sampler = nullptr;

            if (auto error = w.padSamplerFor (*track, note, sampler); error.isNotEmpty())
                return Call::fail (error);
        }

        if (sampler == nullptr)
            return Call::fail ("no sampler instrument on " + track->getName());

        w.openSimplerEditor (track, sampler, note);
        w.freshSnapshotOwed = true;
        return samplerEditorReply (w, sampler);
    }

    // Follows the pattern of samplerEditor without the pad note: close cases first, then the
    // track, then the comparison with the shown rack, and the check for a kit last.
    juce::var drumRack (Call& call)
    {
        auto& w = call.window;

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const bool shown = w.drumRackEditor != nullptr;
        const bool onGiven = call.hasArg ("on");

        // A given track keeps a call without "on" from closing here, since it may name a different
        // track to show.
        if ((onGiven && ! call.boolArg ("on", true)) || (shown && ! onGiven && ! call.hasArg ("track")))
        {
            w.closeDrumRack();
            return closedReply (w);
        }

        const auto shownTrack = shown ? nameOf (w.drumRackEditor->getTrack()) : juce::String();
        juce::var refusal;
        auto* track = targetTrack (call, shownTrack, refusal);

        if (track == nullptr)
            return refusal;

        if (shown && track->getName() == shownTrack)
        {
            if (! onGiven)
            {
                w.closeDrumRack();
                return closedReply (w);
            }

            // Nothing changed on screen, so no fresh snapshot is marked as owed.
            return w.editorReply (true);
        }

        // Either form of kit is enough: a drum rack instance on the track, or a SamplerPlugin as
        // its instrument. The refusal needs both to be missing.
        if (dawsession::drumRackInstance (*track) == nullptr
            && dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*track)) == nullptr)
            return Call::fail ("no drum kit on " + track->getName()
                               + " (track.add_drum_kit or track.set_instrument {instrument:\"drums\"} first)");

        w.openDrumRack (*track);
        w.freshSnapshotOwed = true;
        return w.editorReply (true);
    }

    // Shows one audio clip, addressed by track and by index among the track's clips. Missing parts
    // of the address are filled from the clip on show, as long as that clip can still be found.
    juce::var audioClipEditor (Call& call)
    {
        auto& w = call.window;

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const bool shown = w.audioClipEditor != nullptr;
        const bool onGiven = call.hasArg ("on");

        if ((onGiven && ! call.boolArg ("on", true)) || (shown && ! onGiven && ! call.hasArg ("track") && ! call.hasArg ("clip")))
        {
            w.closeAudioClipEditor();
            return closedReply (w);
        }

        juce::String shownTrack;
        int shownIndex = -1;
        // False also when the view is open but its clip has no address any more. The track then
        // comes from the argument or the focused node, and the index starts at 0.
        const bool found = shown && w.clipAddress (w.audioClipEditorClip.get(), shownTrack, shownIndex);

        juce::var refusal;
        auto* track = targetTrack (call, found ? shownTrack : juce::String(), refusal);

        if (track == nullptr)
            return refusal;

        int index = 0;

        if (call.hasArg ("clip"))
        {
            // This rejects negative numbers; the upper limit depends on the track and is checked
            // against its clip list below.
            if (auto error = call.intArg ("clip", 0, 0, std::numeric_limits<int>::max(), index); error.isNotEmpty())
                return Call::fail (error);
        }
        else if (found && ! call.hasArg ("track"))
        {
            // The shown index is reused just when no track is named, as it means nothing on
            // another track. With clip 3 of one track on show, on = true keeps index 3, while
            // naming a track without a clip asks for clip 0 there.
            index = shownIndex;
        }

        const auto& clips = track->getClips();
        // The index counts the track's clips of every kind. An index past the end and a clip that
        // is not audio both give null and share one refusal.
        auto* clip = juce::isPositiveAndBelow (index, clips.size()) ? dynamic_cast<te::AudioClipBase*> (clips[index]) : nullptr;

        if (clip == nullptr)
            return Call::fail ("no audio clip " + juce::String (index) + " on " + track->getName());

        // Compares the clip objects and not their addresses, so the match holds even if the shown
        // clip has moved to another index.
        if (shown && w.audioClipEditorClip.get() == clip)
        {
            if (! onGiven)
            {
                w.closeAudioClipEditor();
                return closedReply (w);
            }

            return w.editorReply (true);
        }

        w.openAudioClipEditor (*clip);
        w.freshSnapshotOwed = true;
        return w.editorReply (true);
    }

    // The synth has a window of its own and not a place in the band. The open state is therefore
    // looked up by plugin, and the track comes from the argument or the focused node, with no
    // shown editor in between.
    juce::var synthEditor (Call& call)
    {
        auto& w = call.window;

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const auto name = call.hasArg ("track") ? call.strArg ("track") : w.focusedNode;
        auto* track = w.trackById (name);

        if (track == nullptr)
            return Call::fail ("no track " + name);

        auto* synth = dynamic_cast<te::FourOscPlugin*> (dawsession::trackInstrument (*track));

        if (synth == nullptr)
            return Call::fail (juce::String::fromUTF8 ("track has no VESSOM synth \xe2\x80\x94 a sampler's editor is "
                                                       "view.sampler_editor, a drum kit's view.drum_rack"));

        auto* window = w.findEditorWindow (synth);
        // Without "on" the call flips the window: it opens when none was found and closes the one
        // that was.
        const bool open = call.hasArg ("on") ? call.boolArg ("on", true) : window == nullptr;

        // The window is opened by the synth's position in the track's plugin list but closed by
        // the window's id. Asking for off with no window open does nothing.
        if (open)
            w.openPluginEditor (track, track->pluginList.indexOf (synth));
        else if (window != nullptr)
            w.closeEditorWindow (window->id);

        w.freshSnapshotOwed = true;
        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();
        o->setProperty ("open", open);
        o->setProperty ("kind", "synth");
        o->setProperty ("track", track->getName());
        return reply;
    }

    // Takes a picture of one named area and delivers it in one of two ways, depending on whether
    // an agent turn was active when the command started.
    juce::var snapshot (Call& call)
    {
        static const juce::StringArray areas { "window", "arrangement", "mixer", "dock", "piano_roll", "engineer" };
        // Forgives case, outer spaces and inner spaces: " Piano Roll " becomes "piano_roll".
        // Without the argument the whole window is taken.
        const auto area = call.hasArg ("area") ? call.strArg ("area").trim().toLowerCase().replaceCharacter (' ', '_')
                                               : juce::String ("window");

        if (! areas.contains (area))
            return Call::fail ("view.snapshot: there is no area \"" + area + "\" - name one of: " + areas.joinIntoString (", "));

        const auto picture = call.window.snapshotArea (area);

        // An empty error is not enough; the file must also exist on disk before its path or name
        // is handed on.
        if (picture.error.isNotEmpty() || ! picture.file.existsAsFile())
            return Call::fail ("view.snapshot: " + picture.error);

        // Outside an agent turn the window takes the picture over and the reply carries just its
        // name. Inside a turn the reply gives the file's path, size and area.
        if (! call.agentTurn)
        {
            call.window.takePreparedPicture (picture);
            auto reply = Call::ok();
            reply.getDynamicObject()->setProperty ("attached", picture.name);
            return reply;
        }

        // "ok" first, as every reply: the brain's entry reads the picture as it always did,
        // and a run through the checked path does not report a taken picture as a failure.
        agentpictures::prune (agentpictures::cacheDir());
        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();
        o->setProperty ("file", picture.file.getFullPathName());
        o->setProperty ("w", picture.width);
        o->setProperty ("h", picture.height);
        o->setProperty ("area", area);
        return reply;
    }
}

namespace dawwindow
{
// Called once while viewOperationFor builds its table. Each id must be unique across all the
// registration functions, because a second assignment to the same id replaces the first without
// notice.
void registerEditorViews (ViewOperationTable& table)
{
    using namespace view_editor_commands_detail;
    table[10956] = samplerEditor;
    table[10959] = drumRack;
    table[10990] = audioClipEditor;
    table[11083] = synthEditor;
    table[11098] = snapshot;
}
}
