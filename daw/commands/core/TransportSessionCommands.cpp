// The transport: play and pause, continue, stop, return to start and seek. Every case
// answers {"ok": true} without an edit, doing nothing; the frame has already refused the
// playhead moves during a take and starting while an export renders. What the places mean
// to a screen (no output to play to, the launcher's deck playing, a take to check, the
// arrangement following the playhead) goes to the host.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace transport_session_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;

    constexpr double seekEndS = 172800.0;      // 48 hours

    double positionOf (te::TransportControl& transport)    { return transport.getPosition().inSeconds(); }

    void moveTo (te::TransportControl& transport, double seconds)
    {
        transport.setPosition (te::TimePosition::fromSeconds (seconds));
    }

    /** Stops the transport, keeping what was recorded; a stop that ends a take has the host
        check the take. */
    void stopKeepingTakes (Call& call, te::TransportControl& transport)
    {
        const bool wasRecording = transport.isRecording();
        transport.stop (false, false);

        if (wasRecording)
            call.host.takeStopped();
    }

    /** Stops playback where it is, keeping what was recorded; notes the place for continue. */
    void pauseHere (Call& call, te::TransportControl& transport)
    {
        const auto here = positionOf (transport);
        auto& marks = call.session.transportMarks();
        marks.continueS = here;
        marks.lastStopS = here;
        stopKeepingTakes (call, transport);
    }

    void startFromHere (Call& call, te::TransportControl& transport)
    {
        if (call.host.refusesPlay())
            return;

        call.session.transportMarks().playStartS = positionOf (transport);
        transport.play (false);
    }

    juce::var playPause (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::ok();

        auto& transport = edit->getTransport();

        if (const bool wasPlaying = transport.isPlaying(); call.session.leaveDeckPlayback())
        {
            if (! wasPlaying)
                startFromHere (call, transport);

            return Call::ok();
        }

        if (transport.isPlaying())
        {
            pauseHere (call, transport);
            moveTo (transport, call.session.transportMarks().playStartS);
        }
        else
        {
            startFromHere (call, transport);
        }

        return Call::ok();
    }

    juce::var playContinue (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::ok();

        auto& transport = edit->getTransport();

        if (call.session.leaveDeckPlayback())
        {
            if (! call.host.refusesPlay())
                transport.play (false);

            return Call::ok();
        }

        if (transport.isPlaying())
        {
            pauseHere (call, transport);
        }
        else if (! call.host.refusesPlay())
        {
            moveTo (transport, call.session.transportMarks().continueS);
            transport.play (false);
        }

        return Call::ok();
    }

    juce::var stop (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::ok();

        if (call.session.leaveDeckPlayback())
            return Call::ok();

        auto& transport = edit->getTransport();

        if (transport.isPlaying())
            call.session.transportMarks().lastStopS = positionOf (transport);

        stopKeepingTakes (call, transport);
        moveTo (transport, 0.0);
        return Call::ok();
    }

    juce::var returnToStart (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::ok();

        call.session.leaveDeckPlayback();
        moveTo (edit->getTransport(), 0.0);
        call.host.playheadReturned();
        return Call::ok();
    }

    juce::var seek (Call& call)
    {
        double position = 0;
        juce::String error;

        if (! call.numArg ("position_s", 0.0, seekEndS, position, error))
            return Call::fail ("transport.seek: " + error);

        if (auto* edit = call.edit())
        {
            call.session.leaveDeckPlayback();
            moveTo (edit->getTransport(), position);
        }

        return Call::ok();
    }
}

namespace dawcmd
{
void registerTransportSessionCases (SessionCaseTable& table)
{
    using namespace transport_session_commands_detail;

    table[10752] = playPause;
    table[10753] = stop;
    table[10754] = returnToStart;
    table[10755] = seek;
    table[10962] = playContinue;
}
}
