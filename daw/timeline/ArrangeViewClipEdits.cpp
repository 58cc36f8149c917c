// The clip edits the command interpreter asks of the arrangement: addressing a clip by
// track text and index, deleting, moving and trimming, the selection queries and the
// frozen-track refusals. Every edit is one named user-edit step and rebuilds the cache.
#include "daw/timeline/ArrangeView.h"

#include "daw/session/DawClipOrder.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/AudioClipBase.h"

#include <unordered_set>

namespace te = tracktion::engine;

namespace arrange_edits_detail
{
    /** Fixed notation with exactly `decimals` digits after the point. */
    juce::String fixed (double value, int decimals)
    {
        return juce::String (value, decimals);
    }

    /** What follows a delete's status text (the undo key in Linux key names). */
    juce::String undoHint()
    {
        return juce::String::fromUTF8 (" \xc2\xb7 Ctrl+Z to undo");
    }

    te::TimePosition at (double seconds)
    {
        return te::TimePosition::fromSeconds (seconds);
    }
}

void ArrangeView::openStep (const juce::String& name)
{
    dawsession::openUserEditStep (edit.getUndoManager(), name);
}

int ArrangeView::laneIndexOf (const juce::String& trackText) const
{
    const int lane = laneNames.indexOf (trackText);
    return lane >= 0 && lane < laneTracks.size() ? lane : -1;
}

te::AudioTrack* ArrangeView::commandTrack (const juce::String& trackText) const
{
    if (const int lane = laneIndexOf (trackText); lane >= 0)
        return laneTracks[lane];

    for (auto* track : te::getAudioTracks (edit))
    {
        if (dawsession::isAgentTrack (track) || dawsession::isSinkTrack (track))
            continue;

        if (track->getName() == trackText)
            return track;
    }

    return nullptr;
}

te::Clip* ArrangeView::clipAt (const juce::String& trackText, int index) const
{
    auto* track = commandTrack (trackText);

    if (track == nullptr || index < 0 || index >= track->getClips().size())
        return nullptr;

    return track->getClips()[index];
}

void ArrangeView::reselect (te::Clip* clip)
{
    if (clip == nullptr)
        return;

    if (dynamic_cast<te::AudioClipBase*> (clip) != nullptr)
    {
        for (auto* box : clipBoxes)
        {
            if (box->clip == clip)
            {
                selectedBox = box;
                selectedNoteClip = nullptr;
                return;
            }
        }

        return;
    }

    selectedNoteClip = clip;
    selectedBox = nullptr;
}

//==============================================================================
void ArrangeView::removeClip (te::Clip* clip)
{
    if (clip == nullptr)
    {
        say ("nothing to delete");
        return;
    }

    const auto name = clip->getName();
    openStep ("delete clip");
    clip->removeFromParent();
    rebuildClips();
    say ("deleted " + name + arrange_edits_detail::undoHint());
}

bool ArrangeView::agentDeleteClip (const juce::String& trackText, int index)
{
    auto* clip = clipAt (trackText, index);

    if (clip == nullptr)
        return false;

    removeClip (clip);
    return true;
}

bool ArrangeView::deleteSelectionOrClip()
{
    if (timeSelection.isLive())
    {
        openStep ("delete time selection");
        const te::TimeRange range (arrange_edits_detail::at (timeSelection.start), arrange_edits_detail::at (timeSelection.end));

        for (int lane = std::max (timeSelection.firstLane, 0); lane <= timeSelection.lastLane && lane < laneTracks.size(); ++lane)
            if (auto* track = laneTracks[lane])
                track->deleteRegion (range, nullptr);

        timeSelection.active = false;
        rebuildClips();
        return true;
    }

    const bool clipSelected = (selectedBox != nullptr && selectedBox->clip != nullptr) || laneOfMidiOrStep (selectedNoteClip) >= 0;

    if (selectedTracks.size() >= 2 && clipSelected)
    {
        const auto clips = selectedLaneClips();

        if (! clips.empty())
        {
            openStep ("delete clips");
            int count = 0;

            for (const auto& sibling : clips)
            {
                sibling.clip->removeFromParent();
                ++count;
            }

            selectedBox = nullptr;
            selectedNoteClip = nullptr;
            rebuildClips();
            say ("deleted " + juce::String (count) + " clips" + arrange_edits_detail::undoHint());
            return true;
        }
    }

    if (selectedBox != nullptr && selectedBox->clip != nullptr)
    {
        auto* clip = selectedBox->clip.get();
        selectedBox = nullptr;
        removeClip (clip);
        return true;
    }

    if (laneOfMidiOrStep (selectedNoteClip) >= 0)
    {
        auto* clip = selectedNoteClip.get();
        selectedNoteClip = nullptr;
        removeClip (clip);
        return true;
    }

    return false;
}

void ArrangeView::clearOverlapsAfter (const juce::String& trackText, te::Clip& clip)
{
    if (const int lane = laneIndexOf (trackText); lane >= 0)
    {
        dawsession::clearClipOverlaps (*laneTracks[lane], &clip);
        return;
    }

    if (auto* own = dynamic_cast<te::AudioTrack*> (clip.getClipTrack()))
        dawsession::clearClipOverlaps (*own, &clip);
}

bool ArrangeView::agentMoveClip (const juce::String& trackText, int index, double newStart)
{
    auto* clip = clipAt (trackText, index);

    if (clip == nullptr)
        return false;

    te::Clip::Ptr held (clip);
    openStep ("move clip");
    clip->setStart (arrange_edits_detail::at (std::max (newStart, 0.0)), false, true);
    clearOverlapsAfter (trackText, *clip);
    rebuildClips();
    repaint();
    return true;
}

juce::String ArrangeView::agentTrimClip (const juce::String& trackText, int index, bool hasStart, double start,
                                         bool hasEnd, double end, double* outStart, double* outEnd)
{
    using arrange_edits_detail::fixed;
    auto* clip = clipAt (trackText, index);

    if (clip == nullptr)
        return "clip not found";

    const double s0 = clip->getPosition().getStart().inSeconds();
    const double e0 = clip->getPosition().getEnd().inSeconds();
    const double s = hasStart ? start : s0;

    if (hasStart && start < 0)
        return "start_s is before 0:00";

    const double e = hasEnd ? end : e0;

    if (e - s < 0.05)
        return "the clip would be " + fixed (std::max (e - s, 0.0) * 1000.0, 1) + " ms long - a clip is at least 50 ms (start "
             + fixed (s, 3) + " s" + ", end " + fixed (e, 3) + " s" + ")";

    const double earliest = dawsession::clipEarliestStartSeconds (*clip);

    if (hasStart && start < earliest - 0.000001)
        return "start_s " + fixed (start, 3) + " s" + " is before the start of this clip's audio - its left edge can go back to "
             + fixed (earliest, 3) + " s" + " at most (move the clip with clip.move to place it earlier)";

    // The furthest end: where a plain audio clip's file runs out on the timeline.
    double furthest = 1000000000.0;

    if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip); audio != nullptr && ! audio->isLooping())
    {
        const double longest = audio->getMaximumLength().inSeconds();

        if (longest > 0 && longest < 100000.0)
            furthest = longest + (s0 - audio->getPosition().getOffset().inSeconds());
    }

    if (hasEnd && e > furthest + 0.000001 && e > e0 + 0.000001)
        return "end_s " + fixed (e, 3) + " s" + " is past the end of this clip's audio file - its right edge can go to "
             + fixed (furthest, 3) + " s" + " at most (switch its loop on with clip.loop to make it longer)";

    te::Clip::Ptr held (clip);
    openStep ("trim clip");

    const auto setEnd = [&] { clip->setEnd (arrange_edits_detail::at (e), true); };
    const auto setStart = [&] { dawsession::setClipStartKeepingContent (*clip, s); };

    if (hasStart && hasEnd && e0 <= s)
    {
        setEnd();
        setStart();
    }
    else
    {
        if (hasStart)
            setStart();

        if (hasEnd)
            setEnd();
    }

    if (outStart != nullptr)
        *outStart = clip->getPosition().getStart().inSeconds();

    if (outEnd != nullptr)
        *outEnd = clip->getPosition().getEnd().inSeconds();

    clearOverlapsAfter (trackText, *clip);

    if (clipSetChanged())
        rebuildClips();

    repaint();
    return {};
}

//==============================================================================
juce::String ArrangeView::frozenLaneLock (int lane) const
{
    if (lane < 0 || lane >= laneTracks.size() || laneTracks[lane] == nullptr)
        return {};

    const auto* owner = dawsession::freezeOwner (*laneTracks[lane]);
    return owner != nullptr ? owner->getName() : juce::String();
}

juce::String ArrangeView::frozenRefusalInSelection (const juce::String& verb) const
{
    const auto refusalOf = [this, &verb] (int lane) -> juce::String
    {
        if (lane < 0 || lane >= laneTracks.size() || laneTracks[lane] == nullptr)
            return {};

        return dawsession::frozenRefusal (*laneTracks[lane], verb);
    };

    if (selectedBox != nullptr)
        if (auto text = refusalOf (selectedBox->lane); text.isNotEmpty())
            return text;

    if (selectedNoteClip != nullptr)
        if (auto text = refusalOf (laneOfMidiOrStep (selectedNoteClip)); text.isNotEmpty())
            return text;

    if (timeSelection.active)
        for (int lane = timeSelection.firstLane; lane <= timeSelection.lastLane; ++lane)
            if (auto text = refusalOf (lane); text.isNotEmpty())
                return text;

    return {};
}

bool ArrangeView::hasClipOrTimeSelection() const
{
    return selectedBox != nullptr || laneOfMidiOrStep (selectedNoteClip) >= 0 || timeSelection.active;
}

void ArrangeView::clearClipSelection()
{
    lastDuplicated.clear();

    if (selectedBox != nullptr || selectedNoteClip != nullptr)
    {
        selectedBox = nullptr;
        selectedNoteClip = nullptr;
        repaint();
    }
}

std::vector<ArrangeView::GroupSib> ArrangeView::selectedLaneClips() const
{
    std::vector<GroupSib> clips;

    for (int lane = 0; lane < laneTracks.size(); ++lane)
    {
        if (! selectedTracks.contains (laneNames[lane]) || laneTracks[lane] == nullptr)
            continue;

        for (auto* clip : laneTracks[lane]->getClips())
            clips.push_back ({ clip, clip->getPosition().getStart().inSeconds(), lane, clip->getPosition().getEnd().inSeconds() });
    }

    return clips;
}

bool ArrangeView::clipSetChanged() const
{
    std::unordered_set<const te::Clip*> cached;

    for (auto* box : clipBoxes)
        cached.insert (box->clip);

    for (const auto* boxes : { &midiBoxes, &stepBoxes })
        for (const auto& box : *boxes)
            cached.insert (box.clip);

    int total = 0;

    for (auto* track : laneTracks)
    {
        for (auto* clip : track->getClips())
        {
            if (cached.count (clip) == 0)
                return true;

            ++total;
        }
    }

    return (int) cached.size() != total;
}

void ArrangeView::toggleAutomationEdit()
{
    automationEdit = ! automationEdit;
    autoEditActive = false;
    drawTurnedAutoOn = false;

    if (! automationEdit)
        drawMode = false;

    clearAutoHover();
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}
