// The transport: play and pause, continue, stop, return to start and seek, the playhead to
// the song's start or end, and the transport loop. Every case but the loop's answers
// {"ok": true} without an edit, doing nothing; the frame has already refused the playhead
// moves during a take and starting while an export renders. What the places mean to a screen
// (no output to play to, the launcher's deck playing, a take to check, the arrangement
// following the playhead, the clips selected there) goes to the host.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"
#include "daw/core/TakeCheck.h"
#include "daw/core/TransportLoop.h"
#include "daw/session/DawTakeHold.h"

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

    /** Stops the transport, keeping what was recorded; a stop that ends a take has the take
        checked (takecheck::stopped). */
    void stopKeepingTakes (Call& call, te::TransportControl& transport)
    {
        const bool wasRecording = transport.isRecording();
        transport.stop (false, false);

        if (wasRecording)
            dawcore::takecheck::stopped (call.session, call.host);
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
        if (call.session.refusesPlay())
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
            if (! call.session.refusesPlay())
                transport.play (false);

            return Call::ok();
        }

        if (transport.isPlaying())
        {
            pauseHere (call, transport);
        }
        else if (! call.session.refusesPlay())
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

namespace transport_session_commands_detail
{
    /** arrange.playhead_home: the deck hands playback back and the playhead goes to the
        song's start, where the arrangement shows it, following it again. */
    juce::var playheadHome (Call& call)
    {
        call.session.leaveDeckPlayback();

        if (auto* edit = call.edit())
            moveTo (edit->getTransport(), 0.0);

        call.host.playheadReturned();
        return dawcore::transportloop::playheadReply (call.edit());
    }

    /** arrange.playhead_end: the deck hands playback back and the playhead goes to the
        song's end. */
    juce::var playheadEnd (Call& call)
    {
        call.session.leaveDeckPlayback();

        if (auto* edit = call.edit())
            moveTo (edit->getTransport(), edit->getLength().inSeconds());

        return dawcore::transportloop::playheadReply (call.edit());
    }

    void setProp (juce::var& reply, const juce::Identifier& key, const juce::var& value)
    {
        reply.getDynamicObject()->setProperty (key, value);
    }

    juce::var loopReply (te::Edit& edit, bool clipsLooped)
    {
        auto& transport = edit.getTransport();
        const auto range = transport.getLoopRange();
        auto reply = Call::ok();

        if (clipsLooped)
            setProp (reply, "looped", "selected_clip");

        setProp (reply, "loop_on", transport.looping.get());
        setProp (reply, "loop_start_s", range.getStart().inSeconds());
        setProp (reply, "loop_end_s", range.getEnd().inSeconds());
        return reply;
    }

    /** arrange.loop_selection: the loop over start_s..end_s (looping on, or as `on` says),
        looping switched by `on` alone, else the loop over the time selection, else over the
        clips the host has selected. */
    juce::var loopSelection (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no arrange view");

        auto& transport = edit->getTransport();
        const bool hasStart = call.hasArg ("start_s"), hasEnd = call.hasArg ("end_s"), hasOn = call.hasArg ("on");
        bool clipsLooped = false;

        if (hasStart != hasEnd)
            return Call::fail (juce::String ("the loop needs both start_s and end_s - got only ") + (hasStart ? "start_s" : "end_s")
                               + " (`on` alone switches looping; no arguments loops the time selection)");

        if (hasStart)
        {
            const double start = (double) call.args.getProperty ("start_s", 0.0);
            const double end = (double) call.args.getProperty ("end_s", 0.0);

            if (start < 0.0)
                return Call::fail ("start_s is before the start of the song (seconds from 0)");

            if (end - start < 0.01)
                return Call::fail ("end_s must be after start_s - that range is empty");

            // A take being recorded keeps its loop: a change would end it.
            if (! dawsession::TakeHold().holds (*edit, true))
                dawcore::transportloop::setLoop (*edit, start, end);

            transport.looping = hasOn ? (bool) call.args.getProperty ("on", true) : true;
        }
        else if (hasOn)
        {
            const bool on = (bool) call.args.getProperty ("on", true);

            if (on && transport.getLoopRange().getLength().inSeconds() < 0.02)
                return Call::fail ("there is no loop range to switch on yet - give start_s and end_s");

            transport.looping = on;
        }
        else if (const auto& time = call.session.arrangeSelection().time; time.isLive())
        {
            if (! dawsession::TakeHold().holds (*edit, true))
                dawcore::transportloop::loopOver (*edit, time.start, time.end);
        }
        else
        {
            clipsLooped = call.host.loopSelectedClips();

            if (! clipsLooped)
                return Call::fail (call.agentTurn ? "nothing to loop - no time selection and no clip selected: drag one across the "
                                                    "arrangement, select a clip, or give start_s and end_s"
                                                  : "nothing to loop - drag across the arrangement or select a clip first");
        }

        call.host.loopChanged();
        return loopReply (*edit, clipsLooped);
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
    table[10963] = playheadHome;
    table[10964] = playheadEnd;
    table[10806] = loopSelection;
}
}
