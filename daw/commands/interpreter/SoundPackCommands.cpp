// The sound commands: rendering sounds on the window's sound factory, answered later under
// a ticket; and the sample-pack commands that act on the disk at once: making a pack,
// listing the packs, reading one against its folder and taking a sound or an instrument out
// of one. The packs live outside the project: only the two that put a pack's kit or
// instrument on a new track open an undo step.
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/commands/core/InstrumentArgs.h"
#include "daw/commands/core/PackArgs.h"
#include "daw/content/SampleMultisample.h"
#include "daw/content/SamplePackAdd.h"
#include "daw/content/SamplePackFinish.h"
#include "daw/content/SamplePackKits.h"
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundFactory.h"
#include "daw/content/SoundPlans.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"
#include "engine/io/SafeParse.h"

#include <cmath>

namespace sound_pack_commands_detail
{
    using Call = DawComponent::CommandCall;
    using instrumentargs::setKey;
    using packargs::namedPack;
    using packargs::namesSomething;

    /** What the planner of a render job reads of the song: the edit, the factory, the tempo at
        the playhead, the track lookup and the renders folder, with a stamp of the time and
        the job's ticket after the prefix. */
    soundfactory::PlanContext renderContext (Call& call, tracktion::engine::Edit& edit, soundfactory::Factory& factory,
                                             const juce::String& stampPrefix, int ticket)
    {
        soundfactory::PlanContext context;
        context.edit = &edit;
        context.factory = &factory;
        context.bpm = edit.tempoSequence.getTempoAt (edit.getTransport().getPosition()).getBpm();
        context.findTrack = call.trackResolver();
        context.rendersFolder = soundfactory::rendersDir();
        context.stamp = stampPrefix + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S") + "-" + juce::String (ticket);
        return context;
    }

    /** The reply of a command whose work was handed to the sound factory. */
    juce::var deferredReply (int ticket)
    {
        auto reply = Call::ok();
        setKey (reply, "deferred", "sound");
        setKey (reply, "rendering", true);
        setKey (reply, "ticket", ticket);
        return reply;
    }

    juce::var soundRender (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        juce::var args = call.args;
        bool play = false;

        if (! call.hasArg ("sounds"))
        {
            if (call.agentTurn)
                return Call::fail ("sound.render: sounds: [ { preset | patch | track, notes?, ... } ] required");

            // The user's own: middle C for one beat on the selected instrument track, played when done.
            auto* track = call.window.trackById (call.window.focusedNode);

            if (track == nullptr || dawsession::trackInstrument (*track) == nullptr)
                return Call::fail ("select an instrument track to render its sound");

            args = tracktion::engine::safeParseJson ("{\"sounds\": [{\"notes\": [{\"pitch\": 60, \"start_beat\": 0, \"length_beats\": 1}]}]}");
            args["sounds"][0].getDynamicObject()->setProperty ("track", track->getName());
            play = true;
        }

        auto& factory = call.window.soundFactoryForRenders();
        const int ticket = ++call.window.soundTicket;

        auto context = renderContext (call, *edit, factory, juce::String(), ticket);
        context.kindOf = Call::soundKindNamer();
        context.kinds = samplepacks::kindList();

        std::vector<soundfactory::Plan> plans;

        if (auto refusal = soundfactory::planFromArgs (args, context, plans); refusal.isNotEmpty())
            return Call::fail ("sound.render: " + refusal);

        call.window.soundJobs[ticket] = factory.submit (std::move (plans), call.soundRenderDone (ticket, play));
        return deferredReply (ticket);
    }

    /** pack.build_kit and pack.build_instrument: plans from the pack's manifest, then adds
        the new track in one undo step, shows it and selects it outside the assistant's turn. */
    juce::var packBuild (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        if (! namesSomething (call, "pack"))
            return Call::fail (call.agentTurn ? call.key + ": pack: the pack's name"
                                              : "ask the engineer to put a sample pack on a track - or drag its files from the browser");

        if (call.hasArg ("name") && ! call.args["name"].isString())
            return Call::fail (call.key + ": name is the new track's name (text)");

        juce::String error;
        const auto folder = samplepacks::find (call.args["pack"].toString(), error);

        if (error.isNotEmpty())
            return Call::fail (call.key + ": " + error);

        const auto manifest = samplepacks::readManifest (folder, error);

        if (manifest.isVoid())
            return Call::fail (call.key + ": " + error);

        const bool kit = call.key == "pack.build_kit";
        auto reply = juce::var (new juce::DynamicObject());
        auto trackName = call.strArg ("name").trim();
        tracktion::engine::AudioTrack* track = nullptr;

        if (kit)
        {
            juce::StringArray names;

            if (call.hasArg ("sounds"))
            {
                const auto* list = call.args["sounds"].getArray();

                if (list == nullptr || list->isEmpty())
                    return Call::fail (call.key + ": sounds is a list of the pack's one-shots, by name (leave it out for every "
                                                  "drum one-shot)");

                for (const auto& name : *list)
                {
                    if (! name.isString())
                        return Call::fail (call.key + ": sounds is a list of names");

                    names.add (name.toString());
                }
            }

            std::vector<samplepacks::KitPad> pads;
            juce::StringArray leftOut;

            if (auto refusal = samplepacks::planKit (folder, manifest, names, pads, leftOut); refusal.isNotEmpty())
                return Call::fail (call.key + ": " + refusal);

            call.beginStep ("drum kit from sample pack");
            track = samplepacks::buildKit (*edit, trackName.isNotEmpty() ? trackName : folder.getFileName() + " Kit", pads, error);

            if (track == nullptr)
                return Call::fail (call.key + ": " + error);

            juce::Array<juce::var> rows;

            for (const auto& pad : pads)
            {
                auto row = juce::var (new juce::DynamicObject());
                setKey (row, "note", pad.note);
                setKey (row, "sound", pad.soundName);
                setKey (row, "kind", pad.kind);
                setKey (row, "gain_db", std::round (pad.gainDb * 10.0) / 10.0 + 0.0); // never "-0.0"
                rows.add (row);
            }

            setKey (reply, "pads", rows);

            if (! leftOut.isEmpty())
                setKey (reply, "left_out", juce::Array<juce::var> (leftOut.begin(), leftOut.size()));
        }
        else
        {
            if (! namesSomething (call, "instrument"))
                return Call::fail (call.key + ": instrument: the instrument's name (pack.read lists them)");

            const auto instrument = call.args["instrument"].toString().trim();
            std::vector<samplepacks::InstrumentZone> zones;

            if (auto refusal = samplepacks::planInstrument (folder, manifest, instrument, zones); refusal.isNotEmpty())
                return Call::fail (call.key + ": " + refusal);

            call.beginStep ("instrument from sample pack");
            track = samplepacks::buildInstrument (*edit, trackName.isNotEmpty() ? trackName : instrument, zones, error);

            if (track == nullptr)
                return Call::fail (call.key + ": " + error);

            setKey (reply, "zones", (int) zones.size());
            setKey (reply, "lo_root_note", zones.front().rootNote);
            setKey (reply, "hi_root_note", zones.back().rootNote);
        }

        trackName = track->getName();
        call.window.registerTrackNode (track);
        call.host.tracksChanged();
        call.window.updateView();

        if (call.window.arrangeView != nullptr)
            call.window.arrangeView->revealTrack (trackName);

        call.window.markSnapshotOwed (true);

        if (! call.agentTurn)
        {
            call.window.selectNode (trackName);
            call.host.statusNow ("added \"" + trackName + "\" from the sample pack " + folder.getFileName());
        }

        setKey (reply, "ok", true);
        setKey (reply, "track", trackName);
        setKey (reply, "pack", folder.getFileName());
        return reply;
    }

    /** The completion of a pack job, on the message thread: the job goes into the pack's
        manifest, then the window hands the reply on (or nothing once the window has gone). */
    template <typename Job>
    soundfactory::Factory::Completion packJobDone (DawComponent& window, int ticket, std::shared_ptr<Job> job,
                                                   juce::String (*merge) (const Job&))
    {
        return [weak = juce::WeakReference<DawComponent> (&window), ticket, job = std::move (job), merge] (const juce::var& reply)
        {
            if (auto* w = weak.get())
                w->packJobFinished (ticket, reply, merge (*job));
        };
    }

    /** pack.add and pack.multisample: the sounds or the zones planned into the pack, rendered
        and finished on the window's sound factory and answered later under the ticket. */
    juce::var packRenderJob (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        if (! call.agentTurn && ! namesSomething (call, "pack"))
            return Call::fail ("ask the engineer to add sounds to a sample pack - it renders and finishes them");

        auto& factory = call.window.soundFactoryForRenders();
        const int ticket = ++call.window.soundTicket;

        auto context = renderContext (call, *edit, factory, "pack-", ticket);

        std::vector<soundfactory::Plan> plans;
        int job = 0;

        if (call.key == "pack.add")
        {
            auto add = std::make_shared<samplepacks::AddJob>();

            if (auto refusal = samplepacks::planAdd (call.args, context, plans, *add); refusal.isNotEmpty())
                return Call::fail (call.key + ": " + refusal);

            job = factory.submit (std::move (plans), packJobDone (call.window, ticket, add, &samplepacks::mergeAdd),
                                  Call::addFinisher (add));
        }
        else
        {
            auto multi = std::make_shared<samplepacks::MultiJob>();

            if (auto refusal = samplepacks::planMultisample (call.args, context, plans, *multi); refusal.isNotEmpty())
                return Call::fail (call.key + ": " + refusal);

            job = factory.submit (std::move (plans), packJobDone (call.window, ticket, multi, &samplepacks::mergeMultisample),
                                  Call::multisampleFinisher (multi));
        }

        call.window.soundJobs[ticket] = job;
        return deferredReply (ticket);
    }

}

namespace dawcmd
{
void registerSoundPackCases (CaseTable& table)
{
    table[11084] = sound_pack_commands_detail::soundRender;
    table[11086] = sound_pack_commands_detail::packRenderJob;
    table[11087] = sound_pack_commands_detail::packRenderJob;
    table[11092] = sound_pack_commands_detail::packBuild;
    table[11093] = sound_pack_commands_detail::packBuild;
}
}
