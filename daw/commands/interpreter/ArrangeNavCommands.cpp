// The commands that steer the arrangement view: the playhead keys, track selection by
// arrow, zoom and fit with the zoom history, follow, the transport loop, draw mode and the
// snap grid, each answering a small read-back of what it changed; and the one-shot song
// builder.
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/session/DawTakeHold.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace arrange_nav_commands_detail
{
    using Call = DawComponent::CommandCall;

    const char* const noView = "no arrange view";
    // Zooming in multiplies by 1.3 and zooming out by 1 / 1.3, so the factors of one step each way
    // cancel out.
    constexpr double zoomStep = 1.3;

    // The window keeps ownership of the view; the pointer may be null, so callers test it before
    // use.
    ArrangeView* viewOf (Call& call)    { return call.window.arrangeView.get(); }

    /** The wanted state of a switch: the `on` argument when given (default true), else the
        opposite of the current state. */
    bool wantedSwitch (const Call& call, bool current)
    {
        // With on: false the answer is false whatever the state; without `on`, a switch that is on
        // gives false and one that is off gives true.
        return call.hasArg ("on") ? (bool) call.args.getProperty ("on", true) : ! current;
    }

    // The reply must already hold an object, as Call::ok() does here, because the pointer is used
    // without a test.
    void setProp (juce::var& reply, const juce::Identifier& key, const juce::var& value)
    {
        reply.getDynamicObject()->setProperty (key, value);
    }

    void leaveDeckPlayback (Call& call)
    {
        if (call.window.launcherPlayback)
            call.window.exitSessionPlayback();
    }

    //==============================================================================
    juce::var playheadStep (Call& call)
    {
        // The deck's slot selection takes the arrows only while a launcher panel shows one;
        // this window shows none, so the arrows always move the playhead.
        if (call.window.takeInProgress())
            return Call::fail (dawsession::TakeHold::playheadRefusal());

        // Comes after the take check, so a refused step does not end the deck's playback.
        leaveDeckPlayback (call);

        // 10923 steps back and 10924 forward. The last argument is the one difference from the
        // call in playheadBar, which passes true.
        if (auto* view = viewOf (call))
            view->nudgePlayhead (call.id == 10923 ? -1 : 1, false);

        return call.window.playheadReply();
    }

    juce::var playheadBar (Call& call)
    {
        leaveDeckPlayback (call);

        if (auto* view = viewOf (call))
            view->nudgePlayhead (call.id == 10925 ? -1 : 1, true);

        return call.window.playheadReply();
    }

    juce::var playheadHome (Call& call)
    {
        leaveDeckPlayback (call);

        // A default TimePosition is zero seconds, the start of the song.
        if (auto* edit = call.edit())
            edit->getTransport().setPosition (tracktion::engine::TimePosition());

        if (auto* view = viewOf (call))
        {
            // The transport has moved but the view has not: this asks it to bring the playhead
            // into sight and lifts a suspended follow.
            view->revealPlayheadPending = true;
            view->followSuspended = false;
        }

        return call.window.playheadReply();
    }

    juce::var playheadEnd (Call& call)
    {
        leaveDeckPlayback (call);

        // getLength() is a duration and setPosition wants a position, so the length is added to
        // position zero.
        if (auto* edit = call.edit())
            edit->getTransport().setPosition (tracktion::engine::TimePosition() + edit->getLength());

        return call.window.playheadReply();
    }

    juce::var navStep (Call& call)
    {
        auto* view = viewOf (call);

        // The empty case must leave here: with no lanes, lanes - 1 below would be -1 and the clamp
        // would have no valid range.
        if (view == nullptr || view->laneNames.isEmpty())
            return Call::fail ("there are no tracks to select");

        const int step = call.id == 10983 ? -1 : 1;
        const int lanes = view->laneNames.size();
        const int lane = view->laneOfTrack (call.window.focusedNode);
        // With 5 lanes and lane 4 focused, a step down gives 5 and is clamped to 4, so the
        // selection stops at the ends and does not wrap. When the focused node has no lane, a step
        // up starts at lane 4 and a step down at lane 0.
        const int target = lane < 0 ? (step < 0 ? lanes - 1 : 0) : juce::jlimit (0, lanes - 1, lane + step);

        if (const auto track = view->trackAtLane (target); track.isNotEmpty())
            call.window.selectNode (track);

        auto reply = Call::ok();
        // Reads the focus back after the step, so the reply names the track that is focused now,
        // even if the selection stayed where it was.
        setProp (reply, "track", call.window.focusedNode);
        return reply;
    }

    //==============================================================================
    juce::var zoomCase (Call& call)
    {
        auto* view = viewOf (call);

        if (view == nullptr)
            return Call::fail (noView);

        switch (call.id)
        {
            case 10917: view->zoomTimeStep (zoomStep); break;
            case 10918: view->zoomTimeStep (1.0 / zoomStep); break;
            case 10919: view->fitWidth(); break;
            default:
                // The default branch serves 10916, the step back. The history is tested first so
                // that an empty one is answered with a refusal and not with an unchanged view.
                if (view->zoomHistory.empty())
                    return Call::fail ("no earlier zoom to go back to");

                view->zoomBack();
                break;
        }

        return call.window.arrangeViewReply();
    }

    juce::var zoomSelection (Call& call)
    {
        if (auto* view = viewOf (call))
            view->zoomToSelection();

        return Call::ok();
    }

    juce::var fitHeight (Call& call)
    {
        if (auto* view = viewOf (call))
            view->fitHeight();

        return Call::ok();
    }

    juce::var toggleFollow (Call& call)
    {
        auto* view = viewOf (call);

        if (view == nullptr)
            return Call::fail (noView);

        // Asking for the state already in force changes nothing, and a suspended follow then stays
        // suspended; only a real switch clears it.
        if (const bool on = wantedSwitch (call, view->followPlayhead); on != view->followPlayhead)
        {
            view->followPlayhead = on;
            view->followSuspended = false;
            view->repaint();
        }

        auto reply = Call::ok();
        setProp (reply, "on", view->followPlayhead);
        return reply;
    }

    //==============================================================================
    juce::var loopReply (tracktion::engine::Edit& edit, bool clipsLooped)
    {
        // All values are read back from the transport, so the reply shows the loop as it now
        // stands and not the arguments that were sent.
        auto& transport = edit.getTransport();
        const auto range = transport.getLoopRange();
        auto reply = Call::ok();

        // The key is present only when the loop came from selected clips; a range, a bare `on` or
        // a time selection leaves it out.
        if (clipsLooped)
            setProp (reply, "looped", "selected_clip");

        setProp (reply, "loop_on", transport.looping.get());
        setProp (reply, "loop_start_s", range.getStart().inSeconds());
        setProp (reply, "loop_end_s", range.getEnd().inSeconds());
        return reply;
    }

    // The sources are tried in a fixed order: explicit start_s and end_s, then `on` alone, then a
    // live time selection, then the selected clips. The first that applies decides, so explicit
    // times win over whatever is selected.
    juce::var loopSelection (Call& call)
    {
        auto* view = viewOf (call);
        auto* edit = call.edit();

        if (edit == nullptr || view == nullptr)
            return Call::fail (noView);

        auto& transport = edit->getTransport();
        const bool hasStart = call.hasArg ("start_s"), hasEnd = call.hasArg ("end_s"), hasOn = call.hasArg ("on");
        bool clipsLooped = false;

        // True when exactly one of the two was given. Past this line hasStart stands for both,
        // which is why the branch below tests only that one.
        if (hasStart != hasEnd)
            return Call::fail (juce::String ("the loop needs both start_s and end_s - got only ") + (hasStart ? "start_s" : "end_s")
                               + " (`on` alone switches looping; no arguments loops the time selection)");

        if (hasStart)
        {
            const double start = (double) call.args.getProperty ("start_s", 0.0);
            const double end = (double) call.args.getProperty ("end_s", 0.0);

            if (start < 0.0)
                return Call::fail ("start_s is before the start of the song (seconds from 0)");

            // Catches reversed ranges as well as tiny ones: 8 to 6 gives -2 and 4.0 to 4.005 gives
            // 0.005, and both are refused before the loop is touched.
            if (end - start < 0.01)
                return Call::fail ("end_s must be after start_s - that range is empty");

            view->setLoop (start, end);
            // Set after the range, so `on` has the last word: start_s 4, end_s 8 and on: false
            // store the range but leave looping off.
            transport.looping = hasOn ? (bool) call.args.getProperty ("on", true) : true;
        }
        else if (hasOn)
        {
            const bool on = (bool) call.args.getProperty ("on", true);

            // Only switching on needs a usable range; a stored one shorter than 0.02 s counts as
            // none. Switching off goes through whatever the range is.
            if (on && transport.getLoopRange().getLength().inSeconds() < 0.02)
                return Call::fail ("there is no loop range to switch on yet - give start_s and end_s");

            transport.looping = on;
        }
        else if (view->timeSelection.isLive())
        {
            view->loopFromSelection();
        }
        else
        {
            // The last source. Its result is kept because it decides both the refusal below and
            // the "looped" key in the reply.
            clipsLooped = view->loopSelectedClips();

            if (! clipsLooped)
                return Call::fail (call.agentTurn ? "nothing to loop - no time selection and no clip selected: drag one across the "
                                                    "arrangement, select a clip, or give start_s and end_s"
                                                  : "nothing to loop - drag across the arrangement or select a clip first");
        }

        view->repaint();
        return loopReply (*edit, clipsLooped);
    }

    juce::var selectLoop (Call& call)
    {
        auto* view = viewOf (call);
        auto* edit = call.edit();

        if (edit == nullptr || view == nullptr)
            return Call::fail (noView);

        // A stored loop range is not enough: while looping is off, the command refuses even if the
        // transport still holds one.
        if (! edit->getTransport().looping.get())
            return Call::fail (call.agentTurn ? "the loop is off - there is no loop material to select (arrange.loop_selection switches it on)"
                                              : "the loop is off - there is no loop material to select");

        view->selectLoopMaterial();
        auto reply = Call::ok();
        // selectLoopMaterial() reports nothing back here, so the reply takes the range from the
        // time selection after the call.
        setProp (reply, "start_s", view->timeSelection.start);
        setProp (reply, "end_s", view->timeSelection.end);
        return reply;
    }

    juce::var drawMode (Call& call)
    {
        auto* view = viewOf (call);

        if (view == nullptr)
            return Call::fail (noView);

        // Both modes are noted before the toggle, since automation editing can change along with
        // draw mode and the status text has to tell whether it did.
        const bool drawBefore = view->drawMode, autoBefore = view->automationEdit;

        // The view offers a toggle, not a setter, so it may run only when the wanted state
        // differs; with on: true and draw mode already on, a toggle would switch it off.
        if (wantedSwitch (call, drawBefore) != drawBefore)
            view->toggleDrawMode();

        const bool drawAfter = view->drawMode, autoAfter = view->automationEdit;
        call.window.markSnapshotOwed (false);

        // The status line is for the user. The assistant gets the same facts from the reply, and a
        // call that changed nothing shows no text.
        if (! call.agentTurn && drawAfter != drawBefore)
        {
            const bool autoFollowed = autoAfter != autoBefore;
            juce::String text;

            // Switching off has three endings: if automation editing changed too, the text says it
            // went with it; if it was on before and still is, "Automation Mode stays on" is added;
            // if it was off all along, nothing is.
            if (drawAfter)
                text = "Draw Mode on" + (autoFollowed ? ", and Automation Mode with it" + call.window.modeKeyHint (call.id, " switches both off")
                                                      : call.window.modeKeyHint (call.id, " switches it off"));
            else
                text = juce::String ("Draw Mode off") + (autoFollowed ? ", and Automation Mode with it"
                                                         : autoAfter ? " - Automation Mode stays on" : "");

            call.host.statusNow (text);
        }

        auto reply = Call::ok();
        setProp (reply, "on", drawAfter);
        setProp (reply, "automation_edit", autoAfter);
        return reply;
    }

    //==============================================================================
    juce::var gridStep (Call& call)
    {
        auto* view = viewOf (call);

        if (view == nullptr)
            return Call::fail (noView);

        const bool narrower = call.id == 10802;

        // The grid calls return false when there is no further step, and the refusal then quotes
        // the present grid and whether it is fixed or adaptive. 10802 narrows and 10803 widens.
        if (narrower ? view->narrowGrid() : view->widenGrid())
        {
            call.window.markSnapshotOwed (false);
            return call.window.gridReply();
        }

        return Call::fail (juce::String ("the grid is already as ") + (narrower ? "narrow" : "wide") + " as it goes ("
                           + view->gridLabel() + (view->gridFixed ? ", fixed" : ", adaptive") + ")");
    }

    juce::var gridSwitch (Call& call)
    {
        auto* view = viewOf (call);

        if (view == nullptr)
            return Call::fail (noView);

        // Must be a reference: the assignment below has to reach the view's own flag, tripletGrid
        // for 10804 or snapOn for 10805.
        auto& flag = call.id == 10804 ? view->tripletGrid : view->snapOn;

        if (const bool on = wantedSwitch (call, flag); on != flag)
        {
            flag = on;
            view->repaint();
        }

        call.window.markSnapshotOwed (false);
        return call.window.gridReply();
    }

    juce::var gridMode (Call& call)
    {
        auto* view = viewOf (call);

        if (view == nullptr)
            return Call::fail (noView);

        const auto mode = call.strArg ("mode");

        // An empty mode is let through because it means toggle; any other unknown word is refused
        // before the grid changes.
        if (mode.isNotEmpty() && mode != "fixed" && mode != "adaptive")
            return Call::fail ("grid.toggle_mode: mode is \"fixed\" or \"adaptive\" (got \"" + mode + "\")");

        // "fixed" and "adaptive" set the mode outright, so repeating them is harmless; without a
        // mode the current one is flipped.
        view->setGridFixed (mode.isNotEmpty() ? mode == "fixed" : ! view->gridFixed);
        call.window.markSnapshotOwed (false);
        return call.window.gridReply();
    }

    //==============================================================================
    juce::var buildArrangement (Call& call)
    {
        // The session builds the song; the window lays out what it now shows.
        const auto reply = dawcmd::sessionCaseFor (call.id) (call);

        // A reply without an "ok" entry counts as a failure here, so the window is laid out again
        // only after a build that reported success.
        if ((bool) reply.getProperty ("ok", false))
            call.window.updateView();

        return reply;
    }
}

namespace dawcmd
{
void registerArrangeNavCases (CaseTable& table)
{
    using namespace arrange_nav_commands_detail;

    // Ids that share a handler are told apart inside it by call.id: 10923, 10925 and 10983 are the
    // backward ones, and their partners take the other branch. An id changed here must change in
    // its handler too, or the direction is silently lost.
    table[10923] = playheadStep;
    table[10924] = playheadStep;
    table[10925] = playheadBar;
    table[10926] = playheadBar;
    table[10963] = playheadHome;
    table[10964] = playheadEnd;
    table[10983] = navStep;
    table[10984] = navStep;
    table[10807] = zoomSelection;
    // zoomCase has no case label for 10916, which reaches the step back through the default
    // branch. Any further id sent to zoomCase would do the same unless it gets its own label.
    table[10916] = zoomCase;
    table[10917] = zoomCase;
    table[10918] = zoomCase;
    table[10919] = zoomCase;
    table[10920] = fitHeight;
    table[10921] = toggleFollow;
    table[10806] = loopSelection;
    table[10922] = selectLoop;
    table[10986] = drawMode;
    table[10802] = gridStep;
    table[10803] = gridStep;
    table[10804] = gridSwitch;
    table[10805] = gridSwitch;
    table[10930] = gridMode;
    table[10994] = buildArrangement;
}
}
