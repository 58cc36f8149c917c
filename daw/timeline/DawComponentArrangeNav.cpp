// The session window's side of the arrangement's navigation: the small replies of the grid,
// view and playhead commands, the grid and follow preferences, and the lane-height steps.
#include "daw/window/DawComponent.h"
#include "daw/commands/interpreter/Call.h"

#include "daw/app/Prefs.h"
#include "daw/core/TransportLoop.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/Edit.h"

namespace dawcomponent_arrange_nav_detail
{
    juce::var okObject()                            { return dawcmd::Call::ok(); }
    juce::var failure (const juce::String& text)    { return dawcmd::Call::fail (text); }
}

//==============================================================================
void DawComponent::gridStateInto (juce::DynamicObject& obj) const
{
    // With no arrange view the object stays as it came, so gridReply still answers a plain
    // success, just without any grid keys.
    if (arrangeView == nullptr)
        return;

    obj.setProperty ("grid", arrangeView->gridLabel());
    obj.setProperty ("grid_mode", arrangeView->gridFixed ? "fixed" : "adaptive");
    obj.setProperty ("snap", arrangeView->snapOn);
    obj.setProperty ("triplet", arrangeView->tripletGrid);
}

juce::var DawComponent::gridReply() const
{
    auto reply = dawcomponent_arrange_nav_detail::okObject();
    // Relies on Call::ok answering a var that holds a dynamic object: the pointer is dereferenced
    // without a test, and the grid keys land beside whatever ok has put there.
    gridStateInto (*reply.getDynamicObject());
    return reply;
}

juce::var DawComponent::arrangeViewReply() const
{
    auto reply = dawcomponent_arrange_nav_detail::okObject();

    // A window without an arrange view still answers ok, but leaves both keys out, so a reader has
    // to test for them.
    if (arrangeView != nullptr)
    {
        reply.getDynamicObject()->setProperty ("view_start_s", arrangeView->viewStart);
        reply.getDynamicObject()->setProperty ("view_end_s", arrangeView->viewStart + arrangeView->visibleSeconds());
    }

    return reply;
}

juce::var DawComponent::playheadReply() const
{
    return dawcore::transportloop::playheadReply (edit.get());
}

//==============================================================================
void DawComponent::applyArrangePrefs()
{
    if (arrangeView == nullptr)
        return;

    const auto& prefs = dawprefs::live();
    auto& view = *arrangeView;
    // The view's fields are written directly and nothing redraws between them; the one repaint at
    // the end shows all the preferences together.
    view.snapOn = prefs.snapOn;
    // Mode 1 is the fixed grid; any other stored number falls back to the adaptive one.
    view.gridFixed = prefs.gridMode == 1;
    // Stored preferences may lie outside the tables, so both indices are clamped: a level of 7
    // becomes 4, a fixed index of -1 becomes 0.
    view.adaptiveGridLevel = juce::jlimit (0, 4, prefs.adaptiveLevel);
    view.fixedGridIndex = juce::jlimit (0, 8, prefs.fixedIndex);
    view.tripletGrid = prefs.tripletGrid;
    view.followPlayhead = prefs.followEnabled;
    view.setBottomRulerShown (prefs.showTimeRuler);
    view.repaint();
}

//==============================================================================
juce::var DawComponent::stepLaneHeight (bool taller, const juce::var& args)
{
    using namespace dawcomponent_arrange_nav_detail;

    if (arrangeView == nullptr)
        return failure ("no arrange view");

    const auto name = args.getProperty ("track", juce::var()).toString();

    // Without a track name the step goes to the view as a whole, and the reply is ok whether or
    // not a height changed.
    if (name.isEmpty())
    {
        arrangeView->keyHeightZoom (taller);
        return okObject();
    }

    const int lane = arrangeView->laneOfTrack (name);

    if (lane < 0)
    {
        // A known name without a lane is told apart from an unknown one, so the caller learns
        // whether to open a group or to correct the name.
        if (name == "master" || trackByExactName (name) != nullptr)
            return failure ("'" + name + "' has no lane of its own right now - its group is folded (track.fold_toggle opens it)");

        return failure (noChannel (name));
    }

    const auto& heights = laneLayout.heights;
    // Read before the step, because the comparison below needs the old height. A lane beyond the
    // table counts as 120 px, the height a new lane gets.
    const int before = lane < (int) heights.size() ? heights[(size_t) lane] : LaneLayout::newLaneHeight;
    const int after = arrangeView->keyHeightZoomLane (lane, taller);

    // An unchanged or negative answer turns into a failure that quotes the old height, so a script
    // that repeats the step notices when to stop.
    if (after == before || after < 0)
        return failure ("the '" + name + "' lane is already as " + (taller ? "tall" : "short") + " as it goes ("
                        + juce::String (before) + " px)");

    auto reply = okObject();
    reply.getDynamicObject()->setProperty ("track", name);
    reply.getDynamicObject()->setProperty ("height_px", after);
    return reply;
}
