// The sound commands that render on a sound factory: rendering sounds, and rendering sounds
// or an instrument's zones into a sample pack. A host that renders in the background (the
// session window) answers them later under a ticket; a session nothing shows renders each on
// a factory of its own and answers once it has ended. The packs live outside the project:
// none opens an undo step.
#include "daw/commands/core/InstrumentArgs.h"
#include "daw/commands/core/PackArgs.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/content/SampleMultisample.h"
#include "daw/content/SamplePackAdd.h"
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundFactory.h"
#include "daw/content/SoundPlans.h"
#include "daw/core/Session.h"
#include "daw/core/SoundJobs.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"
#include "engine/io/SafeParse.h"

#include <atomic>
#include <memory>

namespace sound_session_commands_detail
{
    using Call = dawcmd::Call;
    using instrumentargs::setKey;
    using packargs::namesSomething;

    /** What the planner of a render job reads of the song: the edit, the factory, the tempo at
        the playhead, the session's track lookup and the renders folder, with a stamp of the
        time and the job's ticket after the prefix. */
    soundfactory::PlanContext renderContext (Call& call, tracktion::engine::Edit& edit, soundfactory::Factory& factory,
                                             const juce::String& stampPrefix, int ticket)
    {
        soundfactory::PlanContext context;
        context.edit = &edit;
        context.factory = &factory;
        context.bpm = edit.tempoSequence.getTempoAt (edit.getTransport().getPosition()).getBpm();
        context.findTrack = [&tracks = call.session.tracks()] (const juce::String& id) { return tracks.trackById (id); };
        context.rendersFolder = soundfactory::rendersDir();
        context.stamp = stampPrefix + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S") + "-" + juce::String (ticket);
        return context;
    }

    /** Where a command's job renders: the host's factory under the host's ticket, else a
        factory of the command's own under a ticket counted for the process (the stamps of
        the render files stay apart). */
    struct Renderer
    {
        explicit Renderer (Call& call)
        {
            factory = call.host.renderFactory (ticket);

            if (factory == nullptr)
            {
                static std::atomic<int> lastOwnTicket { 0 };
                own = std::make_unique<soundfactory::Factory>();
                factory = own.get();
                ticket = ++lastOwnTicket;
            }
        }

        /** Hands the job to the host, answering that it was deferred; or renders it now and
            answers its reply. */
        juce::var render (Call& call, dawcore::SoundJob& job)
        {
            job.ticket = ticket;

            if (own == nullptr)
            {
                call.host.renderSounds (job);
                auto reply = Call::ok();
                setKey (reply, "deferred", "sound");
                setKey (reply, "rendering", true);
                setKey (reply, "ticket", ticket);
                return reply;
            }

            const bool packJob = job.merge != nullptr;
            auto reply = dawcore::soundjobs::renderNow (*own, job);

            if (reply.isVoid())
                return Call::fail (call.key + ": the render ended without a reply");

            if (packJob)
                call.host.snapshotOwed (true);
            else if (! call.agentTurn)
                call.host.statusNow (dawcore::soundjobs::renderedLine (reply));

            return reply;
        }

        soundfactory::Factory* factory = nullptr;
        std::unique_ptr<soundfactory::Factory> own;
        int ticket = 0;
    };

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
            auto* track = call.session.tracks().trackById (call.session.selection().focused);

            if (track == nullptr || dawsession::trackInstrument (*track) == nullptr)
                return Call::fail ("select an instrument track to render its sound");

            args = tracktion::engine::safeParseJson ("{\"sounds\": [{\"notes\": [{\"pitch\": 60, \"start_beat\": 0, \"length_beats\": 1}]}]}");
            args["sounds"][0].getDynamicObject()->setProperty ("track", track->getName());
            play = true;
        }

        Renderer renderer (call);
        auto context = renderContext (call, *edit, *renderer.factory, juce::String(), renderer.ticket);
        context.kindOf = dawcore::soundjobs::kindNamer();
        context.kinds = samplepacks::kindList();

        dawcore::SoundJob job;

        if (auto refusal = soundfactory::planFromArgs (args, context, job.plans); refusal.isNotEmpty())
            return Call::fail ("sound.render: " + refusal);

        job.play = play;
        return renderer.render (call, job);
    }

    /** pack.add and pack.multisample: the sounds or the zones planned into the pack, rendered
        and finished on the sound factory, then entered in the pack's manifest. */
    juce::var packRenderJob (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        if (! call.agentTurn && ! namesSomething (call, "pack"))
            return Call::fail ("ask the engineer to add sounds to a sample pack - it renders and finishes them");

        Renderer renderer (call);
        auto context = renderContext (call, *edit, *renderer.factory, "pack-", renderer.ticket);
        dawcore::SoundJob job;

        if (call.key == "pack.add")
        {
            auto add = std::make_shared<samplepacks::AddJob>();

            if (auto refusal = samplepacks::planAdd (call.args, context, job.plans, *add); refusal.isNotEmpty())
                return Call::fail (call.key + ": " + refusal);

            job.buildReply = dawcore::soundjobs::addFinisher (add);
            job.merge = [add] { return samplepacks::mergeAdd (*add); };
        }
        else
        {
            auto multi = std::make_shared<samplepacks::MultiJob>();

            if (auto refusal = samplepacks::planMultisample (call.args, context, job.plans, *multi); refusal.isNotEmpty())
                return Call::fail (call.key + ": " + refusal);

            job.buildReply = dawcore::soundjobs::multisampleFinisher (multi);
            job.merge = [multi] { return samplepacks::mergeMultisample (*multi); };
        }

        return renderer.render (call, job);
    }
}

namespace dawcmd
{
void registerSoundSessionCases (SessionCaseTable& table)
{
    table[11084] = sound_session_commands_detail::soundRender;
    table[11086] = sound_session_commands_detail::packRenderJob;
    table[11087] = sound_session_commands_detail::packRenderJob;
}
}
