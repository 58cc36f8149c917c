// The arrangement's hit tests and a group move on the shared large edit (400 audio tracks ×
// 1500 clips, a 1480 × 880 view showing 2 s): one pointer move over a clip in the middle of
// the visible lanes, one over empty lane space, one drag step of a group move of 50 clips on
// 10 lanes, and its release with the overlap clearing on tracks of 1500 clips; each against
// the change check alone on the same view, and measured against the 60 Hz frame.
#include "bench/ArrangeBenchEdit.h"
#include "bench/Compare.h"
#include "engine/model/AudioTrack.h"

#include <cstdio>
#include <stdexcept>

namespace arrange_pointer_bench
{
    namespace te = tracktion::engine;
    using namespace arrangebench;

    constexpr int movesPerRun = 20, checksPerRun = 20;
    constexpr double shownFrom = 100.0;

    juce::MouseEvent eventAt (juce::Point<int> at, juce::Point<int> down, bool dragged, juce::ModifierKeys mods)
    {
        auto& v = *frame().view;
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &v, &v, now, down.toFloat(), now, 1, dragged };
    }

    /** The middle of the visible lanes, at a time. */
    juce::Point<int> pointAt (double t, int lane)
    {
        auto& v = *frame().view;
        return { v.timeToX (t, std::max (v.viewLen, 1.0)), v.laneTop (lane) + 8 };
    }

    int middleLane()
    {
        auto& v = *frame().view;
        return v.laneIndexAtY (v.laneArea().getCentreY());
    }

    void showTwoSeconds()
    {
        ensureBuilt();
        stopTransport();
        frame().view->showSpanFrom (2.0, shownFrom);
    }

    /** Pointer moves at one place; the set-up checks what the hit test finds there. */
    void moves (juce::Point<int> at)
    {
        for (int i = 0; i < movesPerRun; ++i)
            frame().view->mouseMove (eventAt (at, at, false, {}));
    }

    // A clip of the middle lane starts at 100.8 s (1.2 s apart, 1 s long): 101.3 s lies in
    // its title band, 101.9 s in the gap after it.
    juce::Point<int> overClip()   { return pointAt (shownFrom + 1.3, middleLane()); }
    juce::Point<int> overGap()    { return pointAt (shownFrom + 1.9, middleLane()); }

    void expectHover (bool onClip)
    {
        auto& v = *frame().view;
        v.mouseMove (eventAt (onClip ? overClip() : overGap(), {}, false, {}));
        if ((v.hoverBox != nullptr) != onClip)
            throw std::runtime_error (onClip ? "the pointer found no clip" : "the pointer found a clip in the gap");
    }

    /** Presses the clip of the middle lane and makes 49 clips of the next nine lanes and its
        own its group (five a lane), as a selected-track move gathers them. */
    void armGroupMove()
    {
        auto& v = *frame().view;
        const int first = middleLane();
        const auto press = overClip();
        v.mouseDown (eventAt (press, press, false, juce::ModifierKeys::leftButtonModifier));
        if (v.pressMode != ArrangeView::Mode::move || v.pressedBox == nullptr)
            throw std::runtime_error ("the press armed no move");

        v.groupSibs.clear();
        v.groupMove = true;

        for (int lane = first; lane < first + 10; ++lane)
            for (int c = 84; c < 89; ++c)
                if (auto* clip = v.laneTracks[lane]->getClips()[c]; clip != nullptr && clip != v.pressedBox->clip.get())
                    v.groupSibs.push_back ({ clip, clip->getPosition().getStart().inSeconds(), lane, 0.0 });

        if (v.groupSibs.size() != 49)
            throw std::runtime_error ("the group holds " + std::to_string (v.groupSibs.size() + 1) + " clips, not 50");
    }

    int stepX = 0;

    void dragSteps()
    {
        auto& v = *frame().view;
        const auto press = overClip();

        for (int i = 0; i < movesPerRun; ++i)
        {
            // Two places a grid step or more apart, so that every step moves the clips.
            stepX = stepX == 30 ? 120 : 30;
            v.mouseDrag (eventAt ({ press.x + stepX, press.y }, press, true, juce::ModifierKeys::leftButtonModifier));
        }
    }

    /** The set-up's check that the drag steps move the group (two places apart). */
    void expectGroupMoves()
    {
        auto& v = *frame().view;
        auto* sibling = v.groupSibs.back().clip.get();
        const double before = sibling->getPosition().getStart().inSeconds();
        dragSteps();
        const double mid = sibling->getPosition().getStart().inSeconds();
        dragSteps();

        if (std::abs (sibling->getPosition().getStart().inSeconds() - mid) < 0.001 && std::abs (mid - before) < 0.001)
            throw std::runtime_error ("the drag steps do not move the group");
    }

    int releaseSign = 1;

    /** One step 30 px aside (alternately right and left, so the clips never drift into their
        neighbours) and the release. */
    void stepAndRelease()
    {
        auto& v = *frame().view;
        const auto press = overClip();
        releaseSign = -releaseSign;
        const juce::Point<int> to (press.x + 30 * releaseSign, press.y);
        v.mouseDrag (eventAt (to, press, true, juce::ModifierKeys::leftButtonModifier));
        v.mouseUp (eventAt (to, press, true, {}));

        if (v.gestureUnderway())
            throw std::runtime_error ("the release left a gesture armed");
    }

    std::function<void (double, double)> printer (std::string tag, int perRun, int peerPerRun)
    {
        return [tag, perRun, peerPerRun] (double quorvelMs, double peerMs)
        {
            const double own = quorvelMs / perRun, peer = peerMs / peerPerRun;
            std::printf ("arrange_pointer.%s_ms %.4f\n", tag.c_str(), own);
            std::printf ("arrange_pointer.%s_frames %.4f\n", tag.c_str(), own / frameMs);
            std::printf ("arrange_pointer.%s_change_check_ms %.4f\n", tag.c_str(), peer);
            std::printf ("arrange_pointer.%s_per_call_ratio %.3f\n", tag.c_str(), peer > 0.0 ? own / peer : 0.0);
            std::printf ("arrange_pointer.clips %d\n", boxCount());
            std::printf ("arrange_pointer.peak_memory_mb %.0f\n", peakMegabytes());
        };
    }

    const std::string why = "a pointer event is measured against the 60 Hz frame; the change check alone is the reference, and the two make no common result";

    benchcmp::Comparison make (std::string name, std::string tag, std::function<void()> setUp, std::function<void()> work, int perRun)
    {
        benchcmp::Comparison c { std::move (name), std::move (setUp), std::move (work), [] { checks (checksPerRun); }, 5 };
        c.budgetOnly = why;
        c.tearDown = release;
        c.figures = printer (std::move (tag), perRun, checksPerRun);
        return c;
    }

    const bool overClipRegistered = benchcmp::add (make (
        "arrange_pointer_move_over_clip_400x1500_vs_change_check", "move_over_clip",
        [] { showTwoSeconds(); expectHover (true); }, [] { moves (overClip()); }, movesPerRun));

    const bool overGapRegistered = benchcmp::add (make (
        "arrange_pointer_move_over_empty_lane_400x1500_vs_change_check", "move_over_empty_lane",
        [] { showTwoSeconds(); expectHover (false); }, [] { moves (overGap()); }, movesPerRun));

    const bool dragRegistered = benchcmp::add (make (
        "arrange_pointer_group_drag_step_50_clips_vs_change_check", "group_drag_step",
        [] { showTwoSeconds(); armGroupMove(); expectGroupMoves(); }, [] { dragSteps(); }, movesPerRun));

    // Each release needs a gesture of its own: the timed work arms one (a press and its
    // group), takes one step and lets it go.
    const bool releaseRegistered = benchcmp::add (make (
        "arrange_pointer_group_press_step_release_50_clips_vs_change_check", "group_press_step_release",
        [] { showTwoSeconds(); },
        []
        {
            armGroupMove();
            stepAndRelease();
        },
        1));
}
