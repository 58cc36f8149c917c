// The arrangement's clip edits: its own lookup of a track text and a clip index, running the
// clip operations (dawcore::ClipOps) and showing what they change, deleting the selection,
// the selection queries and the frozen-track refusals.
#include "daw/timeline/ArrangeView.h"
#include "daw/core/SelectionEdits.h"

#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/AudioClipBase.h"

#include <unordered_set>
#include <utility>

namespace te = tracktion::engine;

namespace arrange_edits_detail
{
    /** Thirty seconds of the view's 60 Hz timer: how long it watches for a clip effect's
        background render. */
    constexpr int proxyWatchTicks = 1800;

    /** What follows a delete's status text (the undo key in Linux key names). */
    juce::String undoHint()
    {
        // fromUTF8 is needed because the two escaped bytes are one character, a middle dot;
        // juce::String's plain char constructor takes ASCII.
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

// laneNames and laneTracks run in parallel. The index is checked against laneTracks too, so a
// result of 0 or more can index both; -1 means no lane. With duplicate names the first lane wins.
int ArrangeView::laneIndexOf (const juce::String& trackText) const
{
    const int lane = laneNames.indexOf (trackText);
    return lane >= 0 && lane < laneTracks.size() ? lane : -1;
}

// Looks among the view's lanes first, then among the edit's audio tracks by name, so a track
// without a lane can still be addressed. The second pass skips agent and sink tracks, and no match
// gives null.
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
    return dawcore::ClipOps::clipAtIndex (commandTrack (trackText), index);
}

// Selects a clip the way its kind is shown: an audio clip through its box, any other clip
// directly. It searches clipBoxes, so after a change to the clips the boxes must be rebuilt first.
// Null leaves the selection as it is.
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
                selectClipBox (box);
                return;
            }
        }

        // A clip the view shows no box of (inside a folded group) is selected nowhere: what
        // the session holds is what the view shows.
        selectClipBox (nullptr);
        return;
    }

    selectNoteClip (clip);
}

// Sets the view's box and the session's selection together and clears the note clip, so at most
// one of shownBox and shownNoteClip is set. Null clears all three.
void ArrangeView::selectClipBox (ClipBox* box)
{
    shownBox = box;
    shownNoteClip = nullptr;
    arrangeSelection.clips.select (box != nullptr ? box->clip.get() : nullptr);
}

void ArrangeView::selectNoteClip (te::Clip* clip)
{
    shownNoteClip = clip;
    shownBox = nullptr;
    arrangeSelection.clips.select (clip);
}

// Acts only when a box is shown, so a selected note clip survives this call.
void ArrangeView::dropSelectedBox()
{
    if (shownBox != nullptr)
        selectClipBox (nullptr);
}

// Works the other way round from selectClipBox: the session's selection is read and the view's two
// pointers are derived from it. An audio clip needs a box, and another clip must still sit on a
// track.
void ArrangeView::showClipSelection()
{
    auto* clip = arrangeSelection.clips.first (edit);
    shownBox = nullptr;
    shownNoteClip = nullptr;

    if (clip != nullptr && dynamic_cast<te::AudioClipBase*> (clip) != nullptr)
    {
        for (auto* box : clipBoxes)
            if (box->clip == clip)
                shownBox = box;
    }
    else if (clip != nullptr && clip->getClipTrack() != nullptr)
        shownNoteClip = clip;

    // What the view cannot show (a clip that went) is no longer selected.
    arrangeSelection.clips.select (shownBox != nullptr ? shownBox->clip.get() : shownNoteClip.get());
    repaint();
}

//==============================================================================
dawcore::ClipOps ArrangeView::clipOps()
{
    // The callbacks capture this view, so the returned object must not outlive it. Operations
    // report back through showClipChange, which is why callers here do not rebuild after
    // removeClip.
    dawcore::ClipOps ops (edit);
    ops.onStatus = [this] (const juce::String& text) { say (text); };
    ops.onChange = [this] (const dawcore::ClipChange& change) { showClipChange (change); };
    return ops;
}

void ArrangeView::showClipChange (const dawcore::ClipChange& change)
{
    using Rebuild = dawcore::ClipChange::Rebuild;

    // Rebuilding comes before selecting, since reselect looks for the clip among the current
    // boxes. The clip comparison runs only for ifClipsChanged.
    if (change.rebuild == Rebuild::yes || (change.rebuild == Rebuild::ifClipsChanged && clipSetChanged()))
        rebuildClips();

    if (change.select != nullptr)
    {
        reselect (change.select);

        if (change.reveal)
            revealTime (change.select->getPosition().getStart().inSeconds());
    }

    if (change.rendersInBackground)
        proxyWatchTicks = arrange_edits_detail::proxyWatchTicks;

    if (change.relayout && onLanesChanged)
        onLanesChanged();

    repaint();
}

// Tries the time selection, then clips over several selected tracks, then the single audio clip,
// then the single note clip. The first that applies ends the call with true; false means there was
// nothing to delete.
bool ArrangeView::deleteSelectionOrClip()
{
    if (timeSelection.isLive())
    {
        // Opened once before the loop, so the cuts on the different lanes belong to one undo step.
        openStep ("delete time selection");
        const te::TimeRange range (arrange_edits_detail::at (timeSelection.start), arrange_edits_detail::at (timeSelection.end));

        // The lane range is cut to the lanes that exist: -1 to 9 with four lanes visits 0 to 3.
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
        // A count of 0 falls through to the single-clip branches below, so the selected clip is
        // still deleted when the group removal found nothing.
        if (const int count = dawcore::selectionedits::removeOver (laneTracks, selectedGroupLanes(), [this] { openStep ("delete clips"); });
            count > 0)
        {
            selectClipBox (nullptr);
            rebuildClips();
            say ("deleted " + juce::String (count) + " clips" + arrange_edits_detail::undoHint());
            return true;
        }
    }

    if (selectedBox != nullptr && selectedBox->clip != nullptr)
    {
        // The pointer is read before the selection is dropped, and the selection is dropped before
        // the clip is removed, so the selection does not name a clip that is going away.
        auto* clip = selectedBox->clip.get();
        dropSelectedBox();
        clipOps().removeClip (clip);
        return true;
    }

    if (laneOfMidiOrStep (selectedNoteClip) >= 0)
    {
        auto* clip = selectedNoteClip.get();
        selectNoteClip (nullptr);
        clipOps().removeClip (clip);
        return true;
    }

    return false;
}

//==============================================================================
juce::String ArrangeView::frozenLaneLock (int lane) const
{
    // An invalid lane gives the same empty text as a lane that has no freeze owner.
    if (lane < 0 || lane >= laneTracks.size() || laneTracks[lane] == nullptr)
        return {};

    const auto* owner = dawsession::freezeOwner (*laneTracks[lane]);
    return owner != nullptr ? owner->getName() : juce::String();
}

// Returns the first refusal found, asking the audio clip's lane, then the note clip's, then the
// time selection's lanes from top to bottom. Empty text means none of them refused.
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

    // These lanes need no clamping here, because refusalOf answers an out-of-range lane with empty
    // text.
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

    // The exchange clears the flag and reports its old value, so the view repaints only if the
    // flag was set.
    if (std::exchange (allClipsSelected, false))
        repaint();

    if (selectedBox != nullptr || selectedNoteClip != nullptr)
    {
        selectClipBox (nullptr);
        repaint();
    }
}

std::vector<int> ArrangeView::selectedGroupLanes() const
{
    std::vector<int> group;

    for (int lane = 0; lane < laneTracks.size(); ++lane)
        if (laneTracks[lane] != nullptr && selectedTracks.contains (laneNames[lane]))
            group.push_back (lane);

    return group;
}

// Collects the clips lane by lane in ascending order, with start and end in seconds on the
// timeline.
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

// Compares which clips exist, not where they are, so a clip that merely moved counts as unchanged.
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

    // Every clip on the lanes was found in the cache, so a differing count means the cache holds
    // one that went: cached A and B against a lane with only A gives 2 and 1. A box whose clip is
    // null adds an entry no track can match, which also reports a change.
    return (int) cached.size() != total;
}

void ArrangeView::toggleAutomationEdit()
{
    modes.setAutomationEdit (! automationEdit);
    showAutomationModeChange();
}

// Ends a running automation gesture along with its hover mark and cursor, so nothing of the
// previous mode stays on screen.
void ArrangeView::showAutomationModeChange()
{
    autoEditActive = false;
    clearAutoHover();
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}
