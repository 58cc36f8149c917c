// The transport: play and pause, continue, stop, return to start and seek. Every case
// answers {"ok": true} without an edit, doing nothing; the frame has already refused the
// playhead moves during a take and starting while an export renders.
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/transport/NoOutputNotice.h"

#include "engine/playback/TransportControl.h"

namespace transport_commands_detail
{
    using Call = DawComponent::CommandCall;
    namespace te = tracktion::engine;

    constexpr double seekEndS = 172800.0;      // 48 hours

    double positionOf (te::TransportControl& transport)    { return transport.getPosition().inSeconds(); }

    void moveTo (te::TransportControl& transport, double seconds)
    {
        transport.setPosition (te::TimePosition::fromSeconds (seconds));
    }

    /** Stops the transport, keeping what was recorded; a stop that ends a take runs the
        window's take check. */
    void stopKeepingTakes (DawComponent& window, te::TransportControl& transport)
    {
        // Read before the stop, because the transport no longer reports a recording once it has
        // stopped.
        const bool wasRecording = transport.isRecording();
        // The first false keeps the recorded material instead of discarding it, and the second
        // leaves the playback devices attached.
        transport.stop (false, false);

        if (wasRecording)
            window.afterRecordingStopped();
    }

    /** Stops playback where it is, keeping what was recorded; notes the place for continue. */
    void pauseHere (DawComponent& window, te::TransportControl& transport)
    {
        // The position is taken before the stop and the caller's later move, so both notes hold
        // the place where playback really was.
        const auto here = positionOf (transport);
        window.transportContinueS = here;
        window.transportLastStopS = here;
        stopKeepingTakes (window, transport);
    }

    /** Leaves the launcher's deck playback when it plays; answers whether it did. */
    bool leaveDeck (DawComponent& window)
    {
        if (! window.launcherPlayback)
            return false;

        // Callers use the answer to tell a deck stop from an ordinary one; false means nothing was
        // changed.
        window.exitSessionPlayback();
        return true;
    }

    // Starts at the current position and notes it in transportPlayStartS, the place playPause goes
    // back to. With no output it is refused before anything is noted, so the earlier start stays.
    void startFromHere (DawComponent& window, te::TransportControl& transport)
    {
        if (dawtransport::refusePlayWithoutOutput (window))
            return;

        window.transportPlayStartS = positionOf (transport);
        transport.play (false);
    }

    // Toggles playback, and pausing puts the playhead back where play began. Started at 8 s and
    // paused at 12 s, it leaves transportContinueS at 12 and the playhead at 8: the next playPause
    // starts from 8, playContinue from 12.
    juce::var playPause (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::ok();

        auto& window = call.window;
        auto& transport = edit->getTransport();

        // wasPlaying is read in the initializer, ahead of leaveDeck, so it tells the state before
        // the deck was left. A transport that was already running gets no second start and is not
        // paused either.
        if (const bool wasPlaying = transport.isPlaying(); leaveDeck (window))
        {
            if (! wasPlaying)
                startFromHere (window, transport);

            return Call::ok();
        }

        if (transport.isPlaying())
        {
            pauseHere (window, transport);
            moveTo (transport, window.transportPlayStartS);
        }
        else
        {
            startFromHere (window, transport);
        }

        return Call::ok();
    }

    // Toggles like playPause, but a pause leaves the playhead where it stopped, and a start goes
    // to transportContinueS first. It does not touch transportPlayStartS.
    juce::var playContinue (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::ok();

        auto& window = call.window;
        auto& transport = edit->getTransport();

        // Coming from the deck, play starts at the current position, without the move to
        // transportContinueS.
        if (leaveDeck (window))
        {
            if (! dawtransport::refusePlayWithoutOutput (window))
                transport.play (false);

            return Call::ok();
        }

        if (transport.isPlaying())
        {
            pauseHere (window, transport);
        }
        else if (! dawtransport::refusePlayWithoutOutput (window))
        {
            moveTo (transport, window.transportContinueS);
            transport.play (false);
        }

        return Call::ok();
    }

    // While the deck plays, this only leaves the deck and does not rewind; otherwise it stops and
    // goes to 0.
    juce::var stop (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::ok();

        auto& window = call.window;

        if (leaveDeck (window))
            return Call::ok();

        auto& transport = edit->getTransport();

        // Noted only while playing, so a second stop does not overwrite the place with 0.
        // transportContinueS is left alone.
        if (transport.isPlaying())
            window.transportLastStopS = positionOf (transport);

        stopKeepingTakes (window, transport);
        moveTo (transport, 0.0);
        return Call::ok();
    }

    // Moves the playhead without stopping the transport. Leaving the deck comes first, and its
    // answer does not matter here.
    juce::var returnToStart (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::ok();

        auto& window = call.window;
        leaveDeck (window);
        moveTo (edit->getTransport(), 0.0);

        // The arrangement follows the playhead again.
        if (auto* view = window.arrangeView.get())
        {
            view->revealPlayheadPending = true;
            view->followSuspended = false;
        }

        return Call::ok();
    }

    juce::var seek (Call& call)
    {
        double position = 0;
        juce::String error;

        // The argument is checked before the edit, so a bad position is refused even when no edit
        // is open.
        if (! call.numArg ("position_s", 0.0, seekEndS, position, error))
            return Call::fail ("transport.seek: " + error);

        if (auto* edit = call.edit())
        {
            leaveDeck (call.window);
            moveTo (edit->getTransport(), position);
        }

        return Call::ok();
    }
}

namespace dawcmd
{
void registerTransportCases (CaseTable& table)
{
    table[10752] = transport_commands_detail::playPause;
    table[10753] = transport_commands_detail::stop;
    table[10754] = transport_commands_detail::returnToStart;
    table[10755] = transport_commands_detail::seek;
    table[10962] = transport_commands_detail::playContinue;
}
}
