// Starting an export of the mix (with stems) and a measure of the mix for the assistant, on
// the session: both read and check their arguments on the edit, then start the session's run
// (the host's way when it has one), which renders in the background; the run's own answer
// follows through the host when the file is written. Listening to the reference track in
// place of the mix plays where the host has a player.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/Reference.h"
#include "daw/core/ExportOps.h"
#include "daw/core/Session.h"
#include "daw/core/export/ExportRun.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace export_session_commands_detail
{
    using Call = dawcmd::Call;
    using dawcore::exportops::ExportRequest;

    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    juce::var deferred()
    {
        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("deferred", true);
        return reply;
    }

    /** Whether the song plays now: the render that follows takes the edit's plug-ins to
        itself, so playback stops for it. */
    bool songPlays (Call& call)
    {
        auto* edit = call.edit();
        return edit != nullptr && edit->getTransport().isPlaying();
    }

    /** Starts the request where the host runs it; answers the refusal, empty when it started
        (saying, on the status line and in the feed, that it stopped what played). */
    juce::String start (Call& call, const ExportRequest& request, const juce::String& what, const juce::String& running)
    {
        const bool wasPlaying = songPlays (call);
        const auto hosted = call.host.startExport (request);

        if (! (hosted.has_value() ? *hosted : call.session.exportRun().start (request)))
            return running;

        if (wasPlaying)
        {
            const auto line = "playback stopped for the " + what + dash + "the song renders on its own; press Space to play on when it is done";
            call.host.statusNow (line);
            call.host.feed (juce::String::fromUTF8 ("\xc2\xb7 ") + line);
        }

        return {};
    }

    juce::var sessionExport (Call& call)
    {
        if (call.host.takeInProgress())
            return Call::fail ("stop recording first" + dash + "an export tears down the playback the take is riding");

        if (! call.hasArg ("format"))
        {
            if (! call.agentTurn && call.host.offerExport())
                return Call::ok();

            return Call::fail ("session.export needs a format (wav|aiff|flac) - name it and the reply will carry the file it wrote");
        }

        ExportRequest request;

        if (const auto refusal = dawcore::exportops::readExportRequest (call, request); refusal.isNotEmpty())
            return Call::fail (refusal);

        if (const auto refusal = start (call, request, "export", "an export is already running" + dash + "wait for it to finish");
            refusal.isNotEmpty())
            return Call::fail (refusal);

        return deferred();
    }

    juce::var mixMeasure (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        std::vector<dawsession::MeasurePart> parts;

        if (call.hasArg ("parts"))
            if (const auto refusal = dawcore::exportops::readMeasureParts (call.session, call.args["parts"], parts); refusal.isNotEmpty())
                return Call::fail (refusal);

        const juce::String rendering ("an export or a measure is rendering - wait for it");

        if (call.host.takeInProgress())
            return Call::fail ("stop recording first - a measure renders the mix");
        if (call.host.exportRendering() || call.session.exportRun().inProgress())
            return Call::fail (rendering);
        if (call.edit()->getLength().inSeconds() <= 0.01)
            return Call::fail ("nothing to measure: the timeline is empty");

        if (const auto refusal = start (call, dawcore::exportops::measureRequest (std::move (parts)), "measure", rendering);
            refusal.isNotEmpty())
            return Call::fail (refusal);

        return deferred();
    }

    /** Listening to the session's reference track in place of the mix, where the host plays it. */
    juce::var referenceListen (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const auto state = dawcore::reference::listenState (call.session);
        const bool wanted = call.hasArg ("on") ? call.boolArg ("on", true) : ! state.listening;

        if (wanted == state.listening)
            return dawcore::exportops::referenceListenReply (state, false);

        if (wanted)
        {
            if (const auto refusal = dawcore::reference::listenRefusal (call.session); refusal.isNotEmpty())
                return Call::fail (refusal);

            if (call.host.takeInProgress())
                return Call::fail ("not while a take is recording");
        }

        dawcore::reference::setListen (call.session, wanted);
        // The chains the views show are looked at again, as after a VCA change.
        call.host.vcasChanged();
        return dawcore::exportops::referenceListenReply (dawcore::reference::listenState (call.session), true);
    }
}

namespace dawcmd
{
void registerExportSessionCases (SessionCaseTable& table)
{
    table[10764] = export_session_commands_detail::sessionExport;
    table[11101] = export_session_commands_detail::mixMeasure;
    table[11104] = export_session_commands_detail::referenceListen;
}
}
