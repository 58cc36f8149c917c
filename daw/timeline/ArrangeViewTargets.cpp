// What lies under the pointer: the view's bands, audio clips and their handles, note clips
// and their edges, take rows, comp boundaries, the time selection and the playhead line;
// the hover highlight and the cursor of every band.
#include "daw/timeline/ArrangeView.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/LookPainters.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/CompManager.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace arrange_targets_detail
{
    constexpr int titleBand = 14;

    /** The height factor of a fade curve's drawn midpoint. */
    double curveLift (te::AudioFadeCurve::Type type)
    {
        // The factors are the square root of one half, one minus that root, and one half for the
        // remaining curve types, so a convex fade's handle sits above the straight line's middle
        // and a concave one as far below it.
        if (type == te::AudioFadeCurve::convex)
            return 0.70710677;

        if (type == te::AudioFadeCurve::concave)
            return 0.29289323;

        return 0.5;
    }

    /** Runs through the audio boxes, in list order, of the lanes whose clip band grown by
        4 px holds y, until fn (box, place) answers true; place is the box's place in time,
        or null when the view has no lane index (then every lane's first box is searched
        for). A pointer move on a large edit visits a few lanes' boxes, not all. */
    template <typename Fn>
    void forBoxesNearY (const ArrangeView& v, int y, Fn&& fn)
    {
        const auto near = [y] (int laneTop, int laneH)
        {
            // With a lane top of 100 and a height of 60 the clip band runs from 102 to 159, so y
            // from 98 to 163 counts as near. Neighbouring lanes can therefore both qualify for one
            // y, and fn has to settle which box is really hit.
            const int top = laneTop + 2, bottom = top + laneH - 3;
            return y >= top - 4 && y <= bottom + 4;
        };

        // Lane 0 is asked only to learn whether the index exists; first and end are filled again
        // for each near lane below.
        if (int first = 0, end = 0; v.laneBoxRange (0, first, end))
        {
            v.forLaneTops ([&] (int lane, int top, int h)
            {
                if (! near (top, h) || ! v.laneBoxRange (lane, first, end) || first == end)
                    return false;

                // The places are stored per lane and start at that lane's first box, hence the i -
                // first offset; a lane without them hands fn a null place.
                const auto* places = v.lanePlaces (lane);

                for (int i = first; i < end; ++i)
                    if (fn (*v.clipBoxes.getUnchecked (i), places != nullptr ? places + (i - first) : nullptr))
                        return true;

                return false;
            });

            return;
        }

        // Without the index this walk relies on clipBoxes being sorted by lane. Out of order, the
        // jump below would skip boxes that should be searched.
        auto it = v.clipBoxes.begin();
        const auto end = v.clipBoxes.end();

        while (it != end)
        {
            const int lane = (*it)->lane;

            if (! near (v.laneTop (lane), v.laneH (lane)))
            {
                // Jumps by binary search to the first box of a later lane, so a far lane costs one
                // test however many clips it holds.
                it = std::lower_bound (it, end, lane + 1, [] (const ArrangeView::ClipBox* box, int l) { return box->lane < l; });
                continue;
            }

            if (fn (**it, nullptr))
                return;

            ++it;
        }
    }

    /** While a move drags clips they are drawn in other rows: the take rows' searches then
        visit every box. */
    template <typename Fn>
    void forBoxesDrawnNearY (const ArrangeView& v, int y, Fn&& fn)
    {
        // Callers get a null place here, so they must be able to decide from the box alone.
        if (v.pressMode == ArrangeView::Mode::move || v.noteMoveClip != nullptr)
        {
            for (auto* box : v.clipBoxes)
                if (fn (*box, nullptr))
                    return;

            return;
        }

        forBoxesNearY (v, y, std::forward<Fn> (fn));
    }
}

ArrangeView::Region ArrangeView::regionAt (juce::Point<int> p) const
{
    const int s = sectionH();
    const auto lanes = laneArea();

    // The order of these tests carries the layout: most bands check only their lower limit and
    // count on the bands above having returned already. The master strip goes first, so it wins
    // wherever it overlaps another band.
    if (inMasterStrip (p.y) && p.x >= margin && p.x <= getWidth() - margin)
        return Region::master;

    if (p.y < 32)
        return Region::overview;

    // Tested before the sections band, so a point inside the chord strip is never taken for a
    // section.
    if (chordStrip().contains (p))
        return Region::chords;

    if (s > 0 && p.y < 32 + s)
        return Region::sections;

    // Without a sections band (s is 0) the markers fill y 32 to 51 and the loop 52 to 65; with s
    // at 20 both move down by 20.
    if (p.y < s + 52)
        return Region::markers;

    if (p.y < s + 66)
        return Region::loop;

    if (tempoLaneShown && p.y < s + 66 + tempoLaneH)
        return Region::tempo;

    if (bottomRulerShown && p.y >= lanes.getBottom())
        return Region::bottomRuler;

    return p.y >= lanes.getY() && p.y < lanes.getBottom() ? Region::lanes : Region::none;
}

void ArrangeView::findTarget (juce::Point<int> p, ClipBox*& box, Mode& mode) const
{
    using namespace arrange_targets_detail;
    // On return a null box means nothing was hit, while a box with Mode::none means the pointer is
    // on the clip's body, below its title. Callers have to look at both.
    box = nullptr;
    mode = Mode::none;
    const double length = std::max (viewLen, 1.0);

    // Answering true ends the search, so the first box in list order that claims the point wins;
    // false passes the point on to the next box.
    arrange_targets_detail::forBoxesNearY (*this, p.y, [&] (const ClipBox& found, const BoxPlace* place)
    {
        // The clip's place in time tells most boxes apart without reading their clips.
        if (place != nullptr && found.clip != nullptr)
        {
            const int x = timeToX (place->start, length);
            const int w = std::max (3, timeToX (place->end, length) - x);

            // Clips narrower than 14 px can also be hit up to 6 px beyond their right end: one at
            // x 100 that is 8 px wide answers up to x 114. The same allowance returns as reach
            // below, and the two must agree or this shortcut would reject valid hits.
            if (p.x < x || p.x > x + w + (w < 14 ? 6 : 0))
                return false;
        }

        auto* candidate = const_cast<ClipBox*> (&found);
        const auto r = midiClipRect (*candidate, length);
        const int x = r.getX(), top = r.getY(), w = r.getWidth(), h = r.getHeight();
        const int right = x + w, bottom = top + h;
        const int reach = w < 14 ? 6 : 0;

        if (p.x < x || p.x > right + reach || p.y < top - 4 || p.y > bottom + 4)
            return false;

        // The lane index one past the last track has no track row to be visible in, so it skips
        // this test.
        if (candidate->lane != laneTracks.size() && ! laneRowVisibleAt (candidate->lane, p.y))
            return false;

        auto* clip = candidate->clip.get();
        // Set before the handles are tested so that every return true below carries the box; the
        // end of the lambda clears it again when nothing matched.
        box = candidate;

        // Smaller clips offer no fade handles, only trimming and moving. The width limit also
        // keeps the two corner handles of a clip without fades apart: both can be within 8 px of
        // one point only if the clip is 16 px wide or less.
        if (clip != nullptr && w > 16 && h > 24)
        {
            const double fi = clip->getFadeIn().inSeconds(), fo = clip->getFadeOut().inSeconds();
            const auto pos = clip->getPosition();
            const int xi = timeToX (pos.getStart().inSeconds() + fi, length);
            const int xo = timeToX (pos.getEnd().inSeconds() - fo, length);
            // The handle's height is measured from the clip's bottom towards the lower edge of the
            // title. For a top of 100 and a bottom of 160 the span is 46 px, which puts a linear
            // fade's handle at 137, a convex one's at 127 and a concave one's at 146.
            const auto curveY = [&] (te::AudioFadeCurve::Type type)
            {
                return (int) (bottom - (bottom - (top + titleBand)) * curveLift (type));
            };

            // The shape handle lies halfway along the fade and exists only if there is a fade. It
            // is tested before the corner handles, so it wins where a short fade brings them
            // together.
            if (fi > 0.0 && std::abs (p.x - (x + xi) / 2) <= 9 && std::abs (p.y - curveY (clip->getFadeInType())) <= 9)
            {
                mode = Mode::fadeInShape;
                return true;
            }

            if (fo > 0.0 && std::abs (p.x - (xo + right) / 2) <= 9 && std::abs (p.y - curveY (clip->getFadeOutType())) <= 9)
            {
                mode = Mode::fadeOutShape;
                return true;
            }

            if (p.y >= top + 6 && p.y <= top + 22)
            {
                // A side without a fade has its handle at the clip's own edge, which is where a
                // new fade is pulled out from.
                const int dl = std::abs (p.x - (fi > 0.0 ? xi : x));
                const int dr = std::abs (p.x - (fo > 0.0 ? xo : right));

                if (dl <= 8 && dr <= 8)
                {
                    // When both handles are in reach, a side that already has a fade beats one
                    // that has none. If both have one, the nearer handle wins and a tie goes to
                    // the fade in.
                    if ((fi > 0.0) != (fo > 0.0))
                        mode = fi > 0.0 ? Mode::fadeIn : Mode::fadeOut;
                    else
                        mode = dr < dl ? Mode::fadeOut : Mode::fadeIn;

                    return true;
                }

                if (dl <= 8 || dr <= 8)
                {
                    mode = dl <= 8 ? Mode::fadeIn : Mode::fadeOut;
                    return true;
                }
            }

            // The outer foot of an existing fade can be grabbed at the bottom corner, where it
            // takes precedence over trimming. The hit test above already stops 4 px below the
            // clip, so the band really runs from 8 px above the bottom to 4 px below it.
            if (std::abs (p.y - bottom) <= 8)
            {
                if (fi > 0.0 && std::abs (p.x - x) <= 8)
                {
                    mode = Mode::fadeIn;
                    return true;
                }

                if (fo > 0.0 && std::abs (p.x - right) <= 8)
                {
                    mode = Mode::fadeOut;
                    return true;
                }
            }
        }

        const int toStart = std::abs (p.x - x), toEnd = std::abs (p.x - right);

        // An edge trims at any height of the clip, not only beside its title.
        if (p.y >= top && p.y < bottom && p.x >= x && p.x <= right + reach && std::min (toStart, toEnd) <= 6)
        {
            // A tie goes to the end, so the middle of a very narrow clip lengthens it. Up to a
            // width of 13 px every point is within 6 px of an edge, so such a clip can be trimmed
            // but never reaches the move test below.
            mode = toEnd <= toStart ? Mode::trimEnd : Mode::trimStart;
            return true;
        }

        if (p.x >= x && p.x < right && p.y >= top && p.y < bottom)
        {
            mode = p.y <= top + titleBand ? Mode::move : Mode::none;
            return true;
        }

        // Only points in the 4 px margins above and below the clip, away from any handle, get this
        // far. The box is released and the search goes on, because the neighbouring lane's clip
        // may own the point.
        box = nullptr;
        return false;
    });
}

bool ArrangeView::pressIsOnEdgeHandle (juce::Point<int> p) const
{
    int lane = -1;
    bool startEdge = false;

    // Note clips are asked first, as they have their own edge test; findTarget then covers the
    // audio clips. Fade and fade shape handles count as edge handles here too, while the title and
    // the body do not.
    if (noteClipEdgeAt (p, lane, startEdge) != nullptr)
        return true;

    ClipBox* box = nullptr;
    Mode mode = Mode::none;
    findTarget (p, box, mode);
    return box != nullptr && mode != Mode::none && mode != Mode::move;
}

te::Clip* ArrangeView::noteClipAt (juce::Point<int> p, int& lane) const
{
    const double length = std::max (viewLen, 1.0);

    // MIDI clips are searched before step clips, so a MIDI clip wins where the two overlap.
    for (const auto* boxes : { &midiBoxes, &stepBoxes })
    {
        for (const auto& box : *boxes)
        {
            if (midiClipRect (box, length).contains (p)
                && (box.lane == laneTracks.size() || laneRowVisibleAt (box.lane, p.y)))
            {
                lane = box.lane;
                return box.clip.get();
            }
        }
    }

    // A miss always resets lane to -1, so a caller never reads a lane left from an earlier search.
    lane = -1;
    return nullptr;
}

bool ArrangeView::noteClipTitleAt (const te::Clip* clip, juce::Point<int> p) const
{
    const double length = std::max (viewLen, 1.0);

    for (const auto* boxes : { &midiBoxes, &stepBoxes })
        for (const auto& box : *boxes)
            if (box.clip == clip)
                return p.y <= midiClipRect (box, length).getY() + arrange_targets_detail::titleBand;

    return false;
}

te::Clip* ArrangeView::noteClipEdgeAt (juce::Point<int> p, int& lane, bool& startEdge) const
{
    const double length = std::max (viewLen, 1.0);

    for (const auto* boxes : { &midiBoxes, &stepBoxes })
    {
        for (const auto& box : *boxes)
        {
            const auto r = midiClipRect (box, length);
            const int x = r.getX(), w = r.getWidth(), right = x + w;

            // An edge trims at any height of the clip, as an audio clip's does.
            if (p.y < r.getY() || p.y >= r.getBottom())
                continue;

            if (box.lane != laneTracks.size() && ! laneRowVisibleAt (box.lane, p.y))
                continue;

            // Clips 14 to 23 px wide get thinner edges so that a middle part stays free for the
            // title: at 14 px each edge is 3 px deep, at 20 px it is 5. Wider and narrower clips
            // use 6.
            const int e = w >= 14 && w <= 23 ? w / 4 : 6;
            // This comes out above zero only for clips under 14 px, which can then be caught up to
            // 6 px past their right end, as narrow audio clips can.
            const int reach = w < 2 * e + 2 ? e : 0;

            if (p.x < x || p.x > right + reach)
                continue;

            const int toStart = std::abs (p.x - x), toEnd = std::abs (p.x - right);

            if (std::min (toStart, toEnd) > e)
                continue;

            lane = box.lane;
            // A point equally far from both edges counts as the end, matching findTarget.
            startEdge = toStart < toEnd;
            return box.clip.get();
        }
    }

    lane = -1;
    startEdge = false;
    return nullptr;
}

juce::Rectangle<int> ArrangeView::takeRowsArea (const ClipBox& box, double length) const
{
    auto* clip = box.clip.get();

    // An empty rectangle stands for a clip without take rows; callers test the size before using
    // it.
    if (clip == nullptr || ! clip->isShowingTakes())
        return {};

    const int takes = clip->getNumTakes (true);

    if (takes < 1)
        return {};

    const auto r = drawnClipRect (box, length);
    const int avail = r.getHeight() - arrange_targets_detail::titleBand;
    // Rows are 10 to 16 px high and stacked up from the clip's bottom. With 80 px available, 3
    // takes get 16 px each and fill 48 px; 10 takes would need 100 px and are cut to the 80 there
    // are, so the title strip stays free.
    const int rowH = juce::jlimit (10, 16, avail / std::max (takes, 1));
    const int total = std::min (takes * rowH, avail);
    return { r.getX(), r.getBottom() - total, r.getWidth(), std::max (total, 0) };
}

bool ArrangeView::findCompBoundaryAt (juce::Point<int> p, double length, te::WaveAudioClip*& clip, int& index) const
{
    clip = nullptr;
    index = -1;

    arrange_targets_detail::forBoxesDrawnNearY (*this, p.y, [&] (const ClipBox& box, const BoxPlace* place)
    {
        // When the place in time is known, its takes flag rules out most boxes without reading the
        // clip.
        if (place != nullptr && ! place->takes)
            return false;

        const auto area = takeRowsArea (box, length);

        if (area.getWidth() <= 0 || area.getHeight() <= 0 || p.y < area.getY() || p.y >= area.getBottom())
            return false;

        auto* wave = dynamic_cast<te::WaveAudioClip*> (box.clip.get());

        if (wave == nullptr || ! wave->isCurrentTakeComp())
            return false;

        auto& comps = wave->getCompManager();
        const auto comp = comps.getCurrentCompState();
        const int n = comp.getNumChildren();
        const double start = wave->getPosition().getStart().inSeconds();

        // The last section is left out because its end is not a boundary between two sections. The
        // index returned is that of the section to the left of the boundary.
        for (int j = 0; j + 1 < n; ++j)
        {
            const double end = comps.getSectionTimes (comp.getChild (j)).getEnd().inSeconds();

            // Section times count from the clip's start, so that start is added before converting
            // to x. The first boundary within 6 px is taken, even if a later one is nearer.
            if (std::abs (p.x - timeToX (start + end, length)) <= 6)
            {
                clip = wave;
                index = j;
                return true;
            }
        }

        return false;
    });

    return clip != nullptr;
}

bool ArrangeView::pressTakeRow (juce::Point<int> p)
{
    const double length = std::max (viewLen, 1.0);
    const ClipBox* hit = nullptr;

    arrange_targets_detail::forBoxesDrawnNearY (*this, p.y, [&] (const ClipBox& box, const BoxPlace* place)
    {
        if (place != nullptr && ! place->takes)
            return false;

        const auto area = takeRowsArea (box, length);

        if (area.getWidth() <= 0 || area.getHeight() <= 0 || ! area.contains (p) || ! laneRowVisibleAt (box.lane, p.y))
            return false;

        hit = &box;
        return true;
    });

    if (hit == nullptr)
        return false;

    // The take under the press; nothing else changes until the release.
    const auto area = takeRowsArea (*hit, length);
    const int n = hit->clip->getNumTakes (true);
    // The height is shared out again here because crowded rows are squeezed: 10 takes in 85 px
    // give 8 px each, not the 10 px minimum. The 5 px left over would count as an eleventh row,
    // which the limit below turns into the last take.
    const int k = std::max (area.getHeight() / std::max (n, 1), 1);
    takePickClip = hit->clip.get();
    takePickIndex = juce::jlimit (0, std::max (n - 1, 0), (p.y - area.getY()) / k);
    takePickPressX = takePickX = p.x;
    return true;
}

bool ArrangeView::pointInSelection (juce::Point<int> p) const
{
    if (! timeSelection.isLive())
        return false;

    const auto lanes = laneArea();

    if (p.y < lanes.getY() || p.y >= lanes.getBottom())
        return false;

    const double length = std::max (viewLen, 1.0);

    // One pixel of slack on either side keeps a very short selection catchable.
    if (p.x < timeToX (timeSelection.start, length) - 1 || p.x > timeToX (timeSelection.end, length) + 1)
        return false;

    const int lane = laneAt (p.y);
    return lane >= timeSelection.firstLane && lane <= timeSelection.lastLane;
}

bool ArrangeView::inPlayheadGrab (juce::Point<int> p) const
{
    // Edge handles win over the playhead line, so a clip can still be trimmed when the playhead
    // stands right on its edge.
    return std::abs (p.x - timeToX (playheadSeconds(), std::max (viewLen, 1.0))) <= 6 && ! pressIsOnEdgeHandle (p);
}

void ArrangeView::setHover (ClipBox* box)
{
    if (box == hoverBox)
        return;

    const double length = std::max (viewLen, 1.0);

    // The old box is read here for its area, so it must still exist; whoever deletes boxes has to
    // clear the hover first. Both areas are repainted 12 px larger than the clip.
    if (hoverBox != nullptr)
        repaintPart (drawnClipRect (*hoverBox, length).expanded (12));

    hoverBox = box;

    if (hoverBox != nullptr)
        repaintPart (drawnClipRect (*hoverBox, length).expanded (12));
}

void ArrangeView::refreshHoverAt (juce::Point<int> position)
{
    // A made-up move event with no clicks and no drag sends the given position, in this view's
    // coordinates, through the same path as a real move, so highlight and cursor follow when the
    // view changes under a resting pointer.
    const juce::MouseEvent made (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(),
                                 juce::ModifierKeys::getCurrentModifiers(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, this, this,
                                 juce::Time::getCurrentTime(), position.toFloat(), juce::Time::getCurrentTime(), 0, false);
    mouseMove (made);
}

void ArrangeView::mouseExit (const juce::MouseEvent&)
{
    resyncIfEditChanged();
    setHover (nullptr);
    clearAutoHover();
}

void ArrangeView::mouseMove (const juce::MouseEvent& e)
{
    // Comes before any box is looked up, because findTarget and setHover work with pointers into
    // the box lists.
    resyncIfEditChanged();
    pace.runFast();
    const auto p = e.getPosition();
    const auto lanes = laneArea();

    if (p.y < lanes.getY() || p.y >= lanes.getBottom())
    {
        // There is no return here: bands outside the lanes still need their cursor, and findTarget
        // may yet find a clip there, which setHover then highlights.
        setHover (nullptr);
        clearAutoHover();
    }

    ClipBox* box = nullptr;
    Mode mode = Mode::none;
    findTarget (p, box, mode);
    setHover (box);

    lastCursor = cursorAt (p);
    setMouseCursor (lastCursor);
}

juce::MouseCursor ArrangeView::cursorAt (juce::Point<int> p)
{
    using C = juce::MouseCursor;
    const double length = std::max (viewLen, 1.0);
    const auto region = regionAt (p);

    // The bands with their own contents answer inside the switch. Only none, master and lanes go
    // on to the clip tests, whose order decides which cursor wins where targets overlap.
    switch (region)
    {
        case Region::overview:
        {
            const auto box = overviewBox();

            if (! box.isEmpty() && (std::abs (p.x - box.getX()) <= 4 || std::abs (p.x - box.getRight()) <= 4))
                return C::LeftRightResizeCursor;

            return wheelzoom::magnifierCursor();
        }

        case Region::chords:
            return chordAtX (p.x).has_value() ? C::PointingHandCursor : C::NormalCursor;

        case Region::sections:
            if (sectionEdgeAt (p.x) != nullptr)
                return C::LeftRightResizeCursor;

            return sectionAtX (p.x) != nullptr ? C::DraggingHandCursor : C::NormalCursor;

        case Region::markers:
            return markerAtX (p.x) != nullptr ? C::DraggingHandCursor : C::IBeamCursor;

        case Region::loop:
        {
            const auto range = edit.getTransport().getLoopRange();

            // A loop of a millisecond or less counts as having no edges to grab; the tiny extra
            // term keeps rounding from letting a range of exactly that length through.
            if (range.getLength().inSeconds() > 0.001 + 1e-9
                && (std::abs (p.x - timeToX (range.getStart().inSeconds(), length)) <= 8
                    || std::abs (p.x - timeToX (range.getEnd().inSeconds(), length)) <= 8))
                return C::LeftRightResizeCursor;

            return C::DraggingHandCursor;
        }

        case Region::tempo:
        {
            // A point is tested before the line it sits on. The 6 px around the line are the same
            // distance within which a press adds a point.
            if (tempoPointAt (p) >= 0)
                return C::DraggingHandCursor;

            if (const auto y = tempoLineYAt (p.x); y.has_value() && std::abs (p.y - *y) <= 6)
                return C::CrosshairCursor;

            return C::NormalCursor;
        }

        case Region::bottomRuler:
            return C::IBeamCursor;

        case Region::none:
        case Region::master:
        case Region::lanes:
            break;
    }

    if (automationEdit && p.y < laneArea().getBottom())
    {
        // Has to run before autoHoverLabel is read below. This is also why cursorAt is not const:
        // asking for the cursor can change the automation hover.
        updateAutoHover (p);

        if (drawMode)
            return C::CrosshairCursor;

        if (autoHoverLabel.isNotEmpty() || pointerGrabsAutomation (p))
            return C::NormalCursor;

        clearAutoHover();
    }

    te::WaveAudioClip* comp = nullptr;
    int boundary = -1;

    // Comp boundaries and the playhead come before the clip handles. inPlayheadGrab gives way to
    // those handles by itself, so a trim edge under the playhead is still reached below.
    if (findCompBoundaryAt (p, length, comp, boundary))
        return C::LeftRightResizeCursor;

    if (inPlayheadGrab (p))
        return C::LeftRightResizeCursor;

    if (region == Region::lanes || region == Region::master)
    {
        int lane = -1;
        bool startEdge = false;

        if (noteClipEdgeAt (p, lane, startEdge) != nullptr)
            return C::LeftRightResizeCursor;

        // Only the title strip shows the hand. On a note clip's body the code goes on to
        // findTarget, which looks through the audio boxes.
        if (auto* clip = noteClipAt (p, lane); clip != nullptr && noteClipTitleAt (clip, p))
            return C::DraggingHandCursor;
    }

    ClipBox* box = nullptr;
    Mode mode = Mode::none;
    findTarget (p, box, mode);

    switch (mode)
    {
        case Mode::trimStart:
        case Mode::trimEnd:      return C::LeftRightResizeCursor;
        case Mode::fadeIn:
        case Mode::fadeOut:      return C::PointingHandCursor;
        case Mode::fadeInShape:
        case Mode::fadeOutShape: return C::UpDownResizeCursor;
        case Mode::move:         return C::DraggingHandCursor;
        case Mode::none:         break;
    }

    return C::NormalCursor;
}
