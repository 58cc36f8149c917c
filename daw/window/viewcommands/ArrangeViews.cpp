// The view operations that steer the arrangement view: the playhead's steps on its grid,
// track selection by arrow, zoom and fit with the zoom history, follow, selecting the loop's
// material, draw mode and the snap grid, each answering a small read-back of what it changed.
#include "daw/window/viewcommands/ViewCall.h"

#include "daw/session/DawTakeHold.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace arrange_views_detail
{
    using Call = dawwindow::ViewCall;

    const char* const noView = "no arrange view";
    // One factor serves both directions, so a step in and a step out cancel: 1.3 times 1/1.3 is 1.
    constexpr double zoomStep = 1.3;

    // The pointer is null while the window has no arrangement view, so each command tests it
    // before use.
    ArrangeView* viewOf (Call& call)    { return call.window.arrangeView.get(); }

    /** The wanted state of a switch: the `on` argument when given (default true), else the
        opposite of the current state. */
    bool wantedSwitch (const Call& call, bool current)
    {
        // With `on` given, the result does not depend on the current state and a repeated call
        // changes nothing more; without it every call flips the switch.
        return call.hasArg ("on") ? (bool) call.args.getProperty ("on", true) : ! current;
    }

    void setProp (juce::var& reply, const juce::Identifier& key, const juce::var& value)
    {
        // The reply must already hold an object, as the ones from Call::ok() do here, because the
        // pointer is used without a test.
        reply.getDynamicObject()->setProperty (key, value);
    }

    void leaveDeckPlayback (Call& call)
    {
        call.window.getSession().leaveDeckPlayback();
    }

    //==============================================================================
    juce::var playheadStep (Call& call)
    {
        // A selected pad on the deck took the arrows in the session's frame; here they move
        // the playhead.
        if (call.window.takeInProgress())
            return Call::fail (dawsession::TakeHold::playheadRefusal());

        // Deck playback is left before the playhead moves, but after the refusal above, so a
        // refused step leaves the deck as it was.
        leaveDeckPlayback (call);

        // 10923 steps back and 10924, the other id registered here, steps forward. The last
        // argument is false for a grid step; playheadBar passes true for a whole bar. Without a
        // view nothing moves, yet the playhead reply is still given.
        if (auto* view = viewOf (call))
            view->nudgePlayhead (call.id == 10923 ? -1 : 1, false);

        return call.window.playheadReply();
    }

    juce::var playheadBar (Call& call)
    {
        leaveDeckPlayback (call);

        // 10925 goes one bar back and 10926 one bar forward.
        if (auto* view = viewOf (call))
            view->nudgePlayhead (call.id == 10925 ? -1 : 1, true);

        return call.window.playheadReply();
    }

    // Moves the selection one lane up (10983) or down (10984) from the focused track and stops at
    // the ends instead of wrapping round.
    juce::var navStep (Call& call)
    {
        auto* view = viewOf (call);

        // The empty list has to be refused here: with no lanes the upper limit for the target
        // below would be -1.
        if (view == nullptr || view->laneNames.isEmpty())
            return Call::fail ("there are no tracks to select");

        const int step = call.id == 10983 ? -1 : 1;
        const int lanes = view->laneNames.size();
        const int lane = view->laneOfTrack (call.window.focusedNode);
        // When the focused node has no lane, up starts at the last lane and down at the first.
        // With 5 lanes, no focus and a step of -1 give lane 4; focus on lane 4 and a step of 1
        // stay at 4.
        const int target = lane < 0 ? (step < 0 ? lanes - 1 : 0) : juce::jlimit (0, lanes - 1, lane + step);

        // A lane that yields no track name leaves the selection alone, and the reply then names
        // the node that is still focused.
        if (const auto track = view->trackAtLane (target); track.isNotEmpty())
            call.window.selectNode (track);

        auto reply = Call::ok();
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
            // Only 10916 is meant to arrive here, the fourth id registered for this function.
            // Another id registered without its own case would go back in the zoom history too.
            default:
                if (view->zoomHistory.empty())
                    return Call::fail ("no earlier zoom to go back to");

                view->zoomBack();
                break;
        }

        return call.window.arrangeViewReply();
    }

    juce::var zoomSelection (Call& call)
    {
        // Without a view this does nothing and still answers ok, unlike the zoom steps above;
        // fitHeight does the same.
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

        // Only a real change touches the view. Asking for the state it already has leaves
        // followSuspended as it is, so that does not lift a suspended follow.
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
    juce::var selectLoop (Call& call)
    {
        auto* view = viewOf (call);
        auto* edit = call.edit();

        if (edit == nullptr || view == nullptr)
            return Call::fail (noView);

        // Both texts give the same reason; only the agent's also names the command that switches
        // the loop on.
        if (! edit->getTransport().looping.get())
            return Call::fail (call.agentTurn ? "the loop is off - there is no loop material to select (arrange.loop_selection switches it on)"
                                              : "the loop is off - there is no loop material to select");

        // This must run before the reply is built, because start_s and end_s are read from the
        // time selection it leaves behind.
        view->selectLoopMaterial();
        auto reply = Call::ok();
        setProp (reply, "start_s", view->timeSelection.start);
        setProp (reply, "end_s", view->timeSelection.end);
        return reply;
    }

    juce::var drawMode (Call& call)
    {
        auto* view = viewOf (call);

        if (view == nullptr)
            return Call::fail (noView);

        // Switching draw mode can switch automation editing along with it, so both states are kept
        // from before the toggle to tell afterwards what really changed.
        const bool drawBefore = view->drawMode, autoBefore = view->automationEdit;

        // toggleDrawMode can only flip, so it is called only when the wanted state differs from
        // the current one.
        if (wantedSwitch (call, drawBefore) != drawBefore)
            view->toggleDrawMode();

        const bool drawAfter = view->drawMode, autoAfter = view->automationEdit;
        call.window.markSnapshotOwed (false);

        // The status line is for a person at the window and only for a real change; an agent reads
        // the same facts from the reply.
        if (! call.agentTurn && drawAfter != drawBefore)
        {
            const bool autoFollowed = autoAfter != autoBefore;
            juce::String text;

            // The text names Automation Mode only when it matters: switching on with it gives
            // "Draw Mode on, and Automation Mode with it" plus the key hint, and switching off
            // while it remains gives "Draw Mode off - Automation Mode stays on".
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

        // The test itself makes the change: 10802 narrows the grid, 10803 widens it, and false
        // means the grid is already at its end. The snapshot is marked only after a step that
        // worked.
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

        // A reference, not a copy, so the assignment below writes the view's own switch: 10804 is
        // the triplet grid, 10805 is snapping.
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

        // The comparison is exact, so "Fixed" is refused like any unknown word. An empty mode
        // passes and flips the current one below.
        if (mode.isNotEmpty() && mode != "fixed" && mode != "adaptive")
            return Call::fail ("grid.toggle_mode: mode is \"fixed\" or \"adaptive\" (got \"" + mode + "\")");

        view->setGridFixed (mode.isNotEmpty() ? mode == "fixed" : ! view->gridFixed);
        call.window.markSnapshotOwed (false);
        return call.window.gridReply();
    }
}

namespace dawwindow
{
// Ids that share a function are told apart by call.id inside it, so changing a number here means
// changing it there as well.
void registerArrangeViews (ViewOperationTable& table)
{
    using namespace arrange_views_detail;

    table[10923] = playheadStep;
    table[10924] = playheadStep;
    table[10925] = playheadBar;
    table[10926] = playheadBar;
    table[10983] = navStep;
    table[10984] = navStep;
    table[10807] = zoomSelection;
    table[10916] = zoomCase;
    table[10917] = zoomCase;
    table[10918] = zoomCase;
    table[10919] = zoomCase;
    table[10920] = fitHeight;
    table[10921] = toggleFollow;
    table[10922] = selectLoop;
    table[10986] = drawMode;
    table[10802] = gridStep;
    table[10803] = gridStep;
    table[10804] = gridSwitch;
    table[10805] = gridSwitch;
    table[10930] = gridMode;
}
}
