// Trimming clip edges (with the matching clips of other lanes), dragging fade lengths and
// curves, picking takes and painting comp segments, and moving comp boundaries.
#include "daw/timeline/ArrangeView.h"

#include "daw/session/DawClipOrder.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/CompManager.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace te = tracktion::engine;

namespace arrange_trims_detail
{
    /** Where the clip's material ends: for an audio clip that does not loop and has a real
        maximum length, the end of its file as placed now; else far away. */
    double materialEnd (const te::Clip& clip)
    {
        if (auto* audio = dynamic_cast<const te::AudioClipBase*> (&clip); audio != nullptr && ! audio->isLooping())
        {
            const double m = audio->getMaximumLength().inSeconds();

            // The source's start lies at clip start minus offset, so its end is that plus its
            // length: 10 s of material in a clip at 20 with offset 3 ends at 27.
            if (m > 0.0 && m < 100000.0)
                return m + clip.getPosition().getStart().inSeconds() - clip.getPosition().getOffset().inSeconds();
        }

        return 1.0e9;
    }

    double startOf (const te::Clip& c)  { return c.getPosition().getStart().inSeconds(); }
    double endOf (const te::Clip& c)    { return c.getPosition().getEnd().inSeconds(); }
}

// Finds the other lanes whose clips should follow an edge drag in this lane. A live time selection
// over several lanes that contains the point decides first; otherwise the multiple track selection
// does. Locked lanes are left out.
juce::Array<int> ArrangeView::edgeGroupLanes (juce::Point<int> p, int lane) const
{
    juce::Array<int> lanes;
    const int count = laneTracks.size();

    if (timeSelection.active)
    {
        const int top = std::max (count - 1, 0);
        const int first = juce::jlimit (0, top, std::min (timeSelection.firstLane, timeSelection.lastLane));
        const int last = juce::jlimit (0, top, std::max (timeSelection.firstLane, timeSelection.lastLane));

        if (timeSelection.isLive() && first < last && pointInSelection (p))
        {
            for (int j = first; j <= last; ++j)
                if (j != lane && frozenLaneLock (j).isEmpty())
                    lanes.add (j);

            // Returns even when the list is empty, so the track selection is not consulted once
            // the time selection applies.
            return lanes;
        }
    }

    if (multiSelectionHasLane (lane))
        for (int j = 0; j < count; ++j)
            if (j != lane && selectedTracks.contains (laneNames[j]) && frozenLaneLock (j).isEmpty())
                lanes.add (j);

    return lanes;
}

// Picks the clip in the lane that overlaps the given span the most. For 4 to 8, a clip from 2 to 5
// overlaps by 1 and one from 5 to 9 by 3, so the second is taken. Clips that merely touch score
// zero and are not chosen; on a tie the earlier in the list stays.
te::Clip* ArrangeView::trimCounterpart (int lane, double start, double end) const
{
    if (lane < 0 || lane >= laneTracks.size() || laneTracks[lane] == nullptr)
        return nullptr;

    te::Clip* best = nullptr;
    double bestOverlap = 0.0;

    for (auto* clip : laneTracks[lane]->getClips())
    {
        const double overlap = std::min (arrange_trims_detail::endOf (*clip), end)
                               - std::max (arrange_trims_detail::startOf (*clip), start);

        if (overlap > bestOverlap)
        {
            bestOverlap = overlap;
            best = clip;
        }
    }

    return best;
}

void ArrangeView::pressAudioHandle (const juce::MouseEvent& e, ClipBox& box)
{
    const auto p = e.getPosition();
    const auto lanes = edgeGroupLanes (p, box.lane);

    // Must come after edgeGroupLanes, which still reads the time selection.
    if (! pointInSelection (p))
        timeSelection.active = false;

    if (lanes.isEmpty())
    {
        clickLane (box.lane, {});
        return;
    }

    const double s = arrange_trims_detail::startOf (*box.clip), end = arrange_trims_detail::endOf (*box.clip);

    for (const int lane : lanes)
        if (auto* other = trimCounterpart (lane, s, end))
            groupSibs.push_back ({ other, arrange_trims_detail::startOf (*other), lane, arrange_trims_detail::endOf (*other) });
}

// Starts an edge trim on a clip that has no box. It stores the press state that dragTrimEdge
// measures from, and collects the siblings with their start and end before anything moves.
void ArrangeView::pressNoteEdge (const juce::MouseEvent& e, te::Clip* clip, int lane, bool startEdge)
{
    const auto p = e.getPosition();
    const auto lanes = edgeGroupLanes (p, lane);

    if (! pointInSelection (p))
        timeSelection.active = false;

    selectNoteClip (clip);

    if (onClipSelected != nullptr)
        onClipSelected();

    groupSibs.clear();
    groupMove = false;
    const double s = arrange_trims_detail::startOf (*clip), end = arrange_trims_detail::endOf (*clip);

    for (const int other : lanes)
        if (auto* sibling = trimCounterpart (other, s, end))
            groupSibs.push_back ({ sibling, arrange_trims_detail::startOf (*sibling), other, arrange_trims_detail::endOf (*sibling) });

    if (lanes.isEmpty())
        clickLane (lane, {});

    // Opened at the press, ahead of the first change made by dragTrimEdge.
    openStep ("edit clip");
    noteTrimClip = clip;
    noteTrimLane = lane;
    noteTrimStartEdge = startEdge;
    trimMoved = false;
    gestureZoom = std::max (viewLen, 1.0);
    clipStartAtPress = s;
    clipEndAtPress = end;
    pressX = p.x;
    repaint();
}

// Moves one edge of the clip and carries the siblings along. Everything is measured from the times
// at the press, so repeated calls in one drag do not accumulate. An edge always stops 50 ms short
// of the opposite one, as far as the start's limit at zero allows.
void ArrangeView::dragTrimEdge (te::Clip* clip, bool startEdge, double t, bool snap)
{
    using namespace arrange_trims_detail;

    if (clip == nullptr)
        return;

    const double at = gestureSnap (t, snap, std::max (viewLen, 1.0));
    trimMoved = true;

    if (startEdge)
    {
        const double newStart = juce::jlimit (0.0, std::max (clipEndAtPress - 0.05, 0.0), at);
        dawsession::setClipStartKeepingContent (*clip, newStart);

        // Siblings shift by the distance the clip really moved, after its limits: a start going
        // from 4 to 5 takes a sibling's from 4.5 to 5.5, unless that sibling's own end stops it.
        for (const auto& sibling : groupSibs)
            if (sibling.clip != nullptr)
                dawsession::setClipStartKeepingContent (
                    *sibling.clip, juce::jlimit (0.0, std::max (sibling.end - 0.05, 0.0), newStart - clipStartAtPress + sibling.start));

        return;
    }

    const auto endWithin = [] (te::Clip& c, double startAtPress, double endAtPress, double wanted)
    {
        const double lower = startAtPress + 0.05;
        // An end can grow to where the material stops, but a clip that already reached past it at
        // the press keeps that end as its limit. With start 20, end 25 and material ending at 27,
        // a wanted 30 becomes 27. The outer max keeps upper from falling below lower, which jlimit
        // requires.
        const double upper = std::max (std::max (endAtPress, materialEnd (c)), lower);
        const double end = juce::jlimit (lower, upper, wanted);
        c.setEnd (te::TimePosition::fromSeconds (end), true);
        return end;
    };

    // The limited end is passed on rather than the pointer time, so siblings stop when the dragged
    // clip does; each is then limited by its own material too.
    const double newEnd = endWithin (*clip, clipStartAtPress, clipEndAtPress, at);

    for (const auto& sibling : groupSibs)
        if (sibling.clip != nullptr)
            endWithin (*sibling.clip, sibling.start, sibling.end, sibling.end + (newEnd - clipEndAtPress));
}

// Ends a trim by clearing what the trimmed clips now overlap in their lanes.
void ArrangeView::finishTrim (te::Clip* clip, int lane)
{
    // Counted references keep the clips valid while overlaps are cleared, since that can remove
    // clips from a track.
    std::vector<std::pair<te::Clip::Ptr, int>> pairs;

    if (clip != nullptr)
        pairs.emplace_back (clip, lane);

    for (const auto& sibling : groupSibs)
        if (sibling.clip != nullptr && clipIsLive (sibling.clip.get()))
            pairs.emplace_back (sibling.clip, sibling.lane);

    // Membership is checked again for each pair, as clearing for an earlier one may have taken
    // this clip off its track.
    for (const auto& [held, at] : pairs)
        if (at >= 0 && at < laneTracks.size() && laneTracks[at] != nullptr && laneTracks[at]->getClips().contains (held.get()))
            dawsession::clearClipOverlaps (*laneTracks[at], held.get());

    if (clipSetChanged())
        rebuildClips();
}

void ArrangeView::dragFade (const juce::MouseEvent& e)
{
    const bool fadeIn = pressMode == Mode::fadeIn;
    const double t = xToTime (e.x, gestureZoom);
    const double length = clipEndAtPress - clipStartAtPress;
    // The fade length is the distance from the pointer to the faded edge, as it stood at the
    // press.
    const double requested = fadeIn ? t - clipStartAtPress : clipEndAtPress - t;

    // Growing one fade shortens the other; shrinking lets it grow back to its length at the press.
    const auto step = [this, fadeIn] (te::AudioClipBase& clip, double len, double wanted)
    {
        const auto key = clip.itemID.getRawID();

        // Recorded once per clip, before its opposite fade is first changed, so that later events
        // in the drag do not replace the original length.
        if (otherFadeAtPress.count (key) == 0)
            otherFadeAtPress[key] = (fadeIn ? clip.getFadeOut() : clip.getFadeIn()).inSeconds();

        const double fade = juce::jlimit (0.0, std::max (len, 0.0), wanted);
        // The opposite fade gets what is left, up to its length at the press. In a 4 s clip with a
        // 2 s fade out, a 3 s fade in leaves it just under 1 s; pulling the fade in back to 1 s
        // restores the 2 s.
        const double other = std::max (std::min (len - fade - 1e-9, otherFadeAtPress[key]), 0.0);
        const double currentOther = (fadeIn ? clip.getFadeOut() : clip.getFadeIn()).inSeconds();
        const auto setFade = [&clip] (bool in, double seconds)
        {
            const auto d = te::TimeDuration::fromSeconds (seconds);

            if (in)
                clip.setFadeIn (d);
            else
                clip.setFadeOut (d);
        };

        // The shrinking side is set first, so the two fades together never exceed the clip between
        // the two calls.
        if (other < currentOther)
        {
            setFade (! fadeIn, other);
            setFade (fadeIn, fade);
        }
        else
        {
            setFade (fadeIn, fade);
            setFade (! fadeIn, other);
        }

        return fade;
    };

    // pressedBox must be set by the press; only the clip inside it is checked.
    auto* clip = pressedBox->clip.get();

    if (clip == nullptr)
        return;

    // Siblings are given the length after limiting, and step limits it again to their own
    // duration.
    const double given = step (*clip, length, requested);

    for (const auto& sibling : groupSibs)
        if (auto* audio = dynamic_cast<te::AudioClipBase*> (sibling.clip.get()))
            step (*audio, arrange_trims_detail::endOf (*audio) - arrange_trims_detail::startOf (*audio), given);
}

void ArrangeView::dragFadeCurve (const juce::MouseEvent& e)
{
    const auto r = midiClipRect (*pressedBox, gestureZoom);
    const int top = r.getY() + 14;
    // The pointer's height in the clip as 0 to 1, measured from 14 pixels below its top. The
    // divisor is at least 1, so a very low clip does not divide by zero.
    const double f = juce::jlimit (0.0, 1.0, (double) (e.y - top) / (double) std::max (r.getBottom() - top, 1));
    // A narrow band around the middle gives a straight line, so it can be hit by hand: with top
    // 114 and bottom 214, y = 150 gives 0.36 and convex, y = 165 gives 0.51 and linear.
    const auto type = f < 0.47 ? te::AudioFadeCurve::convex : f > 0.53 ? te::AudioFadeCurve::concave : te::AudioFadeCurve::linear;
    const bool fadeIn = pressMode == Mode::fadeInShape;

    const auto apply = [type, fadeIn] (te::AudioClipBase& clip)
    {
        if (fadeIn)
            clip.setFadeInType (type);
        else
            clip.setFadeOutType (type);
    };

    if (auto* clip = pressedBox->clip.get())
        apply (*clip);

    for (const auto& sibling : groupSibs)
        if (auto* audio = dynamic_cast<te::AudioClipBase*> (sibling.clip.get()))
            apply (*audio);
}

//==============================================================================
void ArrangeView::releaseTakePick()
{
    // The pick is copied and its members reset before anything else, so each way out leaves no
    // pick pending.
    te::Clip::Ptr clip = takePickClip;
    const int take = takePickIndex;
    takePickClip = nullptr;
    takePickIndex = -1;

    if (clip == nullptr)
        return;

    // Movement of up to 3 pixels counts as a click and selects the whole take; anything more
    // paints the dragged span into the comp.
    if (std::abs (takePickX - takePickPressX) <= 3)
    {
        // Checked before the step is opened, so a refused take only shows its message.
        if (const auto problem = dawcore::ClipOps::takeProblem (*clip, take); problem.isNotEmpty())
        {
            say (problem);
            return;
        }

        openStep ("select take");
        clip->setCurrentTake (take);
        rebuildClips();
        return;
    }

    const double length = std::max (viewLen, 1.0);
    const double t1 = xToTime (std::min (takePickX, takePickPressX), length);
    const double t2 = xToTime (std::max (takePickX, takePickPressX), length);
    const double start = arrange_trims_detail::startOf (*clip);
    // Segment times count from the clip's start, and a drag beginning left of the clip is held at
    // zero.
    clipOps().compSetSegment (dynamic_cast<te::WaveAudioClip*> (clip.get()), std::max (t1 - start, 0.0), std::max (t2 - start, 0.0),
                              take);
}

bool ArrangeView::pressCompBoundary (juce::Point<int> p)
{
    te::WaveAudioClip* clip = nullptr;
    int index = -1;

    if (! findCompBoundaryAt (p, std::max (viewLen, 1.0), clip, index))
        return false;

    // Opened only once a boundary is found; a miss returns false and leaves the state alone.
    openStep ("move comp boundary");
    compBoundaryClip = clip;
    compBoundaryIndex = index;
    return true;
}

// Moves the boundary between a section and the next one, and returns false without changes if
// there is no such boundary or no room.
bool ArrangeView::moveCompBoundary (te::WaveAudioClip* clip, int section, double t)
{
    if (clip == nullptr || clip->getNumTakes (true) < 1 || ! clip->isCurrentTakeComp())
        return false;

    auto& comps = clip->getCompManager();
    const auto comp = comps.getCurrentCompState();

    // The last section has no right neighbour: with 3 sections only 0 and 1 are accepted.
    if (section < 0 || section > comp.getNumChildren() - 2)
        return false;

    const double s = comps.getSectionTimes (comp.getChild (section)).getStart().inSeconds();
    const double e = comps.getSectionTimes (comp.getChild (section + 1)).getEnd().inSeconds();

    // Both neighbours keep at least 10 ms, so the pair needs more than 20 ms or the limits below
    // would cross. For sections 2 to 4 and 4 to 6, t = 7 becomes 5.99.
    if (e - s <= 0.02)
        return false;

    comps.moveSectionEndTime (comp.getChild (section), te::TimePosition::fromSeconds (juce::jlimit (s + 0.01, e - 0.01, t)));
    comps.triggerCompRender();
    return true;
}

void ArrangeView::releaseCompBoundary()
{
    compBoundaryClip = nullptr;
    compBoundaryIndex = -1;
    rebuildClips();
}
