#pragma once

#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"
#include "tests/support/MessageLoop.h"

/** Waits until the window's arrangement shows the lane and has made the clip's box, then
    paints what is pending (the view finds a press's clip where it last painted it); answers
    the view, or null when it never came. */
inline ArrangeView* arrangeShowingClip (DawComponent& w, const tracktion::engine::Clip* clip, const juce::String& lane,
                                        int timeoutMs = 30000)
{
    ArrangeView* view = nullptr;
    const bool shown = qtest::pumpUntil ([&]
    {
        view = w.arrangeView.get();
        if (view == nullptr || ! view->isShowing() || view->laneNames.indexOf (lane) < 0)
            return false;
        for (auto* box : view->clipBoxes)
            if (box != nullptr && box->clip.get() == clip)
                return true;
        return false;
    }, timeoutMs);

    if (! shown || w.getPeer() == nullptr)
        return nullptr;

    view->repaint();
    w.getPeer()->performAnyPendingRepaintsNow();
    return view;
}
