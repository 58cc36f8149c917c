// The bare clip commands' edits of the session's own arrangement selection: its time span
// on its lanes, the lanes of two or more selected tracks together, else its selected clip,
// found by id in the edit.
#include "daw/core/SelectionEdits.h"

#include "daw/core/ClipClipboard.h"
#include "daw/core/Session.h"
#include "daw/session/DawAutomationRegions.h"
#include "daw/session/DawClipOrder.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>

namespace te = tracktion::engine;

namespace selection_edits_detail
{
    /** The lanes (their indices among `lanes`) of the session's selected tracks while two or
        more are selected: the group the bare clip edits act on together; none otherwise. */
    std::vector<int> groupLanes (dawcore::Session& session, const juce::Array<te::AudioTrack*>& lanes)
    {
        const auto& selected = session.selection().selected;
        std::vector<int> group;

        // A single selected track makes no group, so the commands fall back to the selected clip.
        if (selected.size() < 2)
            return group;

        // Walks the lanes rather than the selection, so the group comes out in lane order and
        // holds only valid indices of lanes that exist. duplicate() relies on this when it reads
        // the lanes without checking them again.
        for (int lane = 0; lane < lanes.size(); ++lane)
            if (lanes[lane] != nullptr && selected.contains (lanes[lane]->getName()))
                group.push_back (lane);

        return group;
    }

    /** A cut of the clip at t leaves at least the minimum piece on both sides. */
    bool cutAllowed (const te::Edit& edit, const te::Clip& clip, double t)
    {
        // For a clip from 2 to 6 s and a least piece of 0.1 s, a cut at 2.05 is refused and one at
        // 5 allowed. A time outside the clip makes one side negative and fails as well.
        const double s = clip.getPosition().getStart().inSeconds(), e = clip.getPosition().getEnd().inSeconds();
        const double piece = dawsession::minimumPieceSeconds (edit, t);
        return t - s >= piece && e - t >= piece;
    }

    void rebuildShown (dawcore::Session& session)
    {
        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        session.host().clipsChanged (change);
    }
}

namespace dawcore::selectionedits
{
using namespace selection_edits_detail;

// The callbacks hold the session and its host by reference, so the returned ops must not outlive
// them. An empty result means there is no edit, and callers use it as their test for one.
std::optional<ClipOps> clipOps (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return std::nullopt;

    auto& host = session.host();
    std::optional<ClipOps> ops (std::in_place, *edit);
    ops->onStatus = [&host] (const juce::String& text) { host.statusNow (text); };
    // Routed through showChange, so a clip that an operation asks to select becomes the session's
    // selection too.
    ops->onChange = [&session] (const ClipChange& change) { showChange (session, change); };
    return ops;
}

void showChange (Session& session, const ClipChange& change)
{
    // Null leaves the selection as it stands; clearing it takes an explicit select (nullptr). The
    // selection is set before the host hears of the change, so the host finds it up to date.
    if (change.select != nullptr)
        session.arrangeSelection().clips.select (change.select);

    session.host().clipsChanged (change);
}

// Tries the live time span first, then the clips of the selected tracks, then the one selected
// clip.
bool remove (Session& session)
{
    auto ops = clipOps (session);
    auto& selection = session.arrangeSelection();

    if (! ops)
        return false;

    auto& edit = *session.edit();
    auto& host = session.host();

    if (selection.time.isLive())
    {
        session.turns().openUserEditStep (edit.getUndoManager(), "delete time selection");
        const auto lanes = ClipClipboard::Lanes::ofEdit (edit, host.groupFolds()).tracks;
        const te::TimeRange range (te::TimePosition::fromSeconds (selection.time.start),
                                   te::TimePosition::fromSeconds (selection.time.end));

        for (int lane = std::max (selection.time.firstLane, 0); lane <= selection.time.lastLane && lane < lanes.size(); ++lane)
            if (auto* track = lanes[lane])
                track->deleteRegion (range, nullptr);

        // The span has done its work and is ended before the host is told, so the next delete
        // falls to the clips.
        selection.time.active = false;
        host.arrangeSelectionChanged();
        ClipChange change;
        change.rebuild = ClipChange::Rebuild::yes;
        host.clipsChanged (change);
        return true;
    }

    // A clip must be selected even for the group delete: with tracks selected but no clip, nothing
    // is removed.
    auto* clip = selection.clips.first (edit);

    if (clip == nullptr)
        return false;

    // Two or more tracks selected: the clip's click takes every clip of their lanes.
    const auto lanes = ClipClipboard::Lanes::ofEdit (edit, host.groupFolds()).tracks;

    // The step is passed as a function so that it opens only when the lanes hold clips. A count of
    // 0 falls through to the single clip with no empty step left behind.
    if (const int count = removeOver (lanes, groupLanes (session, lanes), [&] { session.turns().openUserEditStep (edit.getUndoManager(), "delete clips"); });
        count > 0)
    {
        selection.clips.select (nullptr);
        rebuildShown (session);
        host.statusNow ("deleted " + juce::String (count) + " clips" + juce::String::fromUTF8 (" \xc2\xb7 Ctrl+Z to undo"));
        return true;
    }

    // Dropped before the removal, so the selection no longer names the clip when word of the
    // change goes out; `clip` was read above and is still in the edit.
    selection.clips.select (nullptr);
    ops->removeClip (clip);
    return true;
}

bool splitAtPlayhead (Session& session)
{
    auto ops = clipOps (session);

    if (! ops)
        return false;

    auto& edit = *session.edit();
    auto& host = session.host();
    // The playhead the host shows comes first, the transport's position second, so the cut falls
    // where the user sees the line.
    const double t = host.shownPlayhead().value_or (edit.getTransport().getPosition().inSeconds());

    // Two or more tracks selected: every clip of their lanes under the playhead, in one step;
    // the piece on the focused track's lane stays selected.
    const auto lanes = ClipClipboard::Lanes::ofEdit (edit, host.groupFolds()).tracks;
    const auto& focused = session.selection().focused;
    // -1 matches no lane, so with no focused track among the lanes splitOver picks the piece to
    // select by itself.
    int focusedLane = -1;

    for (int lane = 0; lane < lanes.size(); ++lane)
        if (lanes[lane] != nullptr && lanes[lane]->getName() == focused)
            focusedLane = lane;

    // No value means that no clip of the group could be cut here, and the selected clip is tried
    // alone.
    if (const auto cut = splitOver (edit, lanes, groupLanes (session, lanes), focusedLane, t,
                                    [&] { session.turns().openUserEditStep (edit.getUndoManager(), "split clips"); }))
    {
        ClipChange change;
        change.rebuild = ClipChange::Rebuild::yes;
        change.select = cut->select;
        showChange (session, change);
        host.statusNow ("split " + juce::String (cut->count) + " clips at " + juce::String (t, 2) + "s");
        return true;
    }

    auto* clip = session.arrangeSelection().clips.first (edit);

    if (clip == nullptr)
        return false;

    // Text from splitClip counts as failure, so only an empty answer gives true.
    return ops->splitClip (clip, t, true).isEmpty();
}

static void duplicateGroup (Session& session, const juce::Array<te::AudioTrack*>& lanes,
                            const std::vector<std::pair<te::Clip*, int>>& records, te::Clip* anchor)
{
    auto& edit = *session.edit();
    auto& selection = session.arrangeSelection().clips;
    const auto made = duplicateGroupOver (lanes, records, anchor,
                                          [&] { session.turns().openUserEditStep (edit.getUndoManager(), "duplicate clips"); });
    // Replaced on every group duplicate, so that the next one repeats these copies and not an
    // older set.
    selection.lastGroupCopies.clear();

    for (const auto& [copy, lane] : made.copies)
        selection.lastGroupCopies.emplace_back (copy->itemID, lane);

    ClipChange change;
    change.rebuild = ClipChange::Rebuild::yes;
    // The copy of the selected clip becomes the selection, so pressing duplicate again goes on
    // from it. When the clip had no copy this is null: the selection stays and nothing is
    // revealed.
    change.select = made.anchor;
    change.reveal = made.anchor != nullptr;
    showChange (session, change);
    const auto count = (int) made.copies.size();
    session.host().statusNow (count == 0 ? juce::String ("couldn't duplicate those clips") : "duplicated " + juce::String (count) + " clips");
}

int removeOver (const juce::Array<te::AudioTrack*>& lanes, const std::vector<int>& group, const std::function<void()>& openStep)
{
    // Gathered in full before any is removed, because removing a clip changes the very list of the
    // lane being walked.
    std::vector<te::Clip*> grouped;

    for (const int lane : group)
        if (lane >= 0 && lane < lanes.size() && lanes[lane] != nullptr)
            for (auto* c : lanes[lane]->getClips())
                grouped.push_back (c);

    if (grouped.empty())
        return 0;

    // Called after the empty check and before the first removal: no step for nothing, and one step
    // for the whole group.
    openStep();

    for (auto* c : grouped)
        c->removeFromParent();

    return (int) grouped.size();
}

std::optional<GroupSplit> splitOver (te::Edit& edit, const juce::Array<te::AudioTrack*>& lanes, const std::vector<int>& group,
                                     int focusedLane, double t, const std::function<void()>& openStep)
{
    // Counted references keep each collected clip alive while the splits change the lanes.
    // Collecting first also keeps the new pieces from being visited and cut again.
    std::vector<std::pair<int, te::Clip::Ptr>> collected;

    for (const int lane : group)
        if (lane >= 0 && lane < lanes.size() && lanes[lane] != nullptr)
            for (auto* c : lanes[lane]->getClips())
                if (cutAllowed (edit, *c, t))
                    collected.emplace_back (lane, c);

    if (collected.empty())
        return std::nullopt;

    openStep();
    GroupSplit result;
    te::Clip* onFocusedLane = nullptr;

    for (auto& [lane, c] : collected)
    {
        // The room is tested again at the moment of the cut, since earlier splits have changed the
        // edit meanwhile. A clip that fails is passed over and not counted.
        if (! cutAllowed (edit, *c, t) || lanes[lane]->splitClip (*c, te::TimePosition::fromSeconds (t)) == nullptr)
            continue;

        ++result.count;

        // With several cuts on the focused lane the last one wins.
        if (lane == focusedLane)
            onFocusedLane = c.get();
    }

    // Without a cut on the focused lane the first clip collected is selected. `collected` isn't
    // empty here, so there is always one to give.
    result.select = onFocusedLane != nullptr ? onFocusedLane : collected.front().second.get();
    return result;
}

int copyOver (te::Edit& edit, const juce::Array<te::AudioTrack*>& lanes, const juce::StringArray& names,
              const std::vector<int>& group, bool cut, const std::function<void()>& openStep)
{
    auto& clipboard = ClipClipboard::shared();
    // Cleared before the lanes are looked at, so a group without clips leaves the clipboard empty
    // instead of keeping what it held.
    clipboard.clear();
    const auto key = ClipClipboard::editKeyOf (edit);
    std::vector<te::Clip*> copied;

    for (const int lane : group)
        if (lane >= 0 && lane < lanes.size() && lanes[lane] != nullptr)
            for (auto* c : lanes[lane]->getClips())
            {
                // `names` is read by lane index and so must run parallel to `lanes`. The entry is
                // made while the clip still sits on its track; the removal for a cut comes
                // afterwards.
                clipboard.entries.push_back (ClipClipboard::entryOf (*c, lane, names[lane], key));
                copied.push_back (c);
            }

    // A plain copy changes nothing in the edit and opens no step.
    if (cut && ! copied.empty())
    {
        openStep();

        for (auto* c : copied)
            c->removeFromParent();
    }

    return (int) copied.size();
}

juce::String cutNeedsClip()
{
    return juce::String::fromUTF8 ("several tracks are selected and no clip is \xe2\x80\x94 "
                                   "click a clip to cut the selected tracks' clips");
}

GroupCopies duplicateGroupOver (const juce::Array<te::AudioTrack*>& lanes, const std::vector<std::pair<te::Clip*, int>>& records,
                                const te::Clip* anchor, const std::function<void()>& openStep)
{
    double first = 0.0, last = 0.0;

    for (size_t i = 0; i < records.size(); ++i)
    {
        const auto range = records[i].first->getPosition().time;
        first = i == 0 ? range.getStart().inSeconds() : std::min (first, range.getStart().inSeconds());
        last = i == 0 ? range.getEnd().inSeconds() : std::max (last, range.getEnd().inSeconds());
    }

    // The whole group moves by its full length, which keeps the gaps inside it. Clips at 1 to 3 s
    // and 4 to 6 s give an offset of 5, so the copies land at 6 to 8 s and 9 to 11 s. The offset
    // is at least 0.05 s.
    const double offset = std::max (last - first, 0.05);
    openStep();
    GroupCopies made;
    // The planned start of the earliest copy, set whether or not the cloning below succeeds.
    made.firstCopyAt = first + offset;

    for (const auto& [clip, lane] : records)
    {
        if (clip == nullptr || lane < 0 || lane >= lanes.size() || lanes[lane] == nullptr)
            continue;

        auto& track = *lanes[lane];
        const double start = clip->getPosition().getStart().inSeconds();

        if (auto* copy = dawsession::cloneClipInto (track, *clip))
        {
            // The final true keeps the copy's length while its start moves.
            copy->setStart (te::TimePosition::fromSeconds (start + offset), false, true);
            // Must follow the move: the clone is cleared of overlaps where it ends up, not where
            // its original sits.
            dawsession::clearClipOverlaps (track, copy);
            made.copies.emplace_back (copy, lane);

            // A null anchor matches nothing here, as null clips were skipped above, and
            // `made.anchor` then stays unset.
            if (clip == anchor)
                made.anchor = copy;
        }
    }

    return made;
}

std::optional<std::pair<int, double>> duplicateAllOver (te::Edit& edit, const std::function<void()>& openStep)
{
    juce::Array<te::AudioTrack*> tracks;
    std::vector<std::pair<te::Clip*, int>> all;

    for (auto* track : te::getAudioTracks (edit))
    {
        for (auto* clip : track->getClips())
            all.emplace_back (clip, tracks.size());

        tracks.add (track);
    }

    if (all.empty())
        return std::nullopt;

    // No anchor is passed, because a duplicate of the whole edit leaves no single copy to select.
    const auto made = duplicateGroupOver (tracks, all, nullptr, openStep);
    return std::pair<int, double> ((int) made.copies.size(), made.firstCopyAt);
}

int selectAll (Session& session)
{
    auto* edit = session.edit();
    auto& selection = session.arrangeSelection().clips;
    int count = 0;

    if (edit != nullptr)
        for (auto* track : te::getAudioTracks (*edit))
            count += track->getClips().size();

    // Select All is kept as a flag and not as a list of clips. It is set after the clear, and only
    // when there are clips, so an empty edit isn't left with everything "selected".
    selection.clear();
    selection.lastGroupCopies.clear();
    selection.all = count > 0;
    return count;
}

// Copies the span right behind itself and pushes later material along by the span's length. No
// value means that nothing was touched: the span is inactive or lies outside the lanes.
std::optional<int> duplicateSpanOver (te::Edit& edit, TimeSelection& time, const juce::Array<te::AudioTrack*>& lanes,
                                      const timeops::TrackNamed& trackNamed, const std::function<void()>& openStep)
{
    if (! time.active)
        return std::nullopt;

    const double s = time.start, e = time.end;
    const int lo = std::max (std::min (time.firstLane, time.lastLane), 0);
    // Clamped to the last lane; with no lanes at all this is -1 and the test below ends the call.
    const int hi = std::min (std::max (time.firstLane, time.lastLane), lanes.size() - 1);

    if (lo > hi)
        return std::nullopt;

    // Collected before anything is moved or split, so the entries describe the span as it was.
    // Those from lanes outside the selection are dropped next.
    auto entries = timeops::collect (edit, lanes, s, e);
    entries.erase (std::remove_if (entries.begin(), entries.end(), [&] (auto& entry) { return entry.lane < lo || entry.lane > hi; }),
                   entries.end());
    const double d = e - s;

    // An empty function is allowed, for a caller that has no step to open here.
    if (openStep != nullptr)
        openStep();

    for (int lane = lo; lane <= hi; ++lane)
    {
        auto* track = lanes[lane];

        if (track == nullptr)
            continue;

        dawsession::duplicateRegionInLanesOf (edit, *track, s, e);
        std::vector<te::Clip*> moving;
        // A copy of the list, because splitClip below adds clips to the track while the loop runs.
        const auto clips = track->getClips();

        for (auto* clip : clips)
        {
            const auto range = clip->getPosition().time;

            // The millisecond of slack takes a clip that starts a hair before the end, through
            // rounding, as lying after the span; it moves whole instead of being split.
            if (range.getStart().inSeconds() >= e - 0.001)
            {
                moving.push_back (clip);
            }
            else if (range.getEnd().inSeconds() > e + 0.001)
            {
                // A clip reaching over the end is cut there and only its right part moves. With a
                // span from 4 to 8 s, a clip from 6 to 10 s is cut at 8 and its right part goes to
                // 12 s. Where either piece would be too short, the clip stays whole and in place.
                const double piece = dawsession::minimumPieceSeconds (edit, e);

                if (e - range.getStart().inSeconds() >= piece && range.getEnd().inSeconds() - e >= piece)
                    if (auto* right = track->splitClip (*clip, te::TimePosition::fromSeconds (e)))
                        moving.push_back (right);
            }
        }

        // Latest first, so each clip moves into room that the one behind it has already left.
        std::sort (moving.begin(), moving.end(), [] (te::Clip* a, te::Clip* b) { return a->getPosition().getStart() > b->getPosition().getStart(); });

        for (auto* clip : moving)
            clip->setStart (clip->getPosition().getStart() + te::TimeDuration::fromSeconds (d), false, true);
    }

    // Comes after the shift, when the room from e to e + d has been opened on these lanes.
    timeops::place (edit, entries, s, e, d, lanes, trackNamed);
    // The span now lies on the copy, so repeating the command goes on from there: 4 to 8 s becomes
    // 8 to 12 s.
    time = { true, e, e + d, time.firstLane, time.lastLane };
    // 0 is a success too: an empty span still moves the later clips and the selection.
    return (int) entries.size();
}

// The choices are tried in order: live span, Select All, the selected tracks' clips, the single
// clip. The first that applies ends the call.
bool duplicate (Session& session)
{
    auto ops = clipOps (session);

    if (! ops)
        return false;

    auto& edit = *session.edit();
    auto& selection = session.arrangeSelection();

    if (selection.time.isLive())
    {
        auto& host = session.host();
        const auto lanes = ClipClipboard::Lanes::ofEdit (edit, host.groupFolds()).tracks;
        const auto trackNamed = [&ops] (const juce::String& name) { return ops->track (name); };
        const auto openStep = [&session, &edit] { session.turns().openUserEditStep (edit.getUndoManager(), "duplicate selection"); };

        // A span on no existing lane gives no value, and the command goes on to the clips below.
        if (const auto copied = duplicateSpanOver (edit, selection.time, lanes, trackNamed, openStep))
        {
            selection.clips.select (nullptr);
            host.arrangeSelectionChanged();
            ClipChange change;
            change.rebuild = ClipChange::Rebuild::yes;
            change.relayout = true;
            host.clipsChanged (change);
            host.statusNow (*copied == 0 ? juce::String ("duplicated the selection (empty span)")
                                         : "duplicated " + juce::String (*copied) + (*copied == 1 ? " clip" : " clips")
                                               + " after the selection");
            return true;
        }
    }

    // Select All: every clip of the edit repeats right after the whole of them.
    if (selection.clips.all)
    {
        auto& host = session.host();
        const auto made = duplicateAllOver (edit, [&session, &edit] { session.turns().openUserEditStep (edit.getUndoManager(), "duplicate clips"); });
        // Cleared whatever the outcome, so one Select All serves one duplicate; the next press
        // works on the selected clip or tracks again.
        selection.clips.all = false;

        if (! made)
        {
            host.statusNow ("nothing to duplicate: there are no clips");
            return true;
        }

        rebuildShown (session);
        host.statusNow ("duplicated " + juce::String (made->first) + (made->first == 1 ? " clip" : " clips"));
        return true;
    }

    auto* clip = selection.clips.first (edit);

    if (clip == nullptr)
        return false;

    // Two or more tracks selected: the group of their lanes' clips (or the copies the last
    // such duplicate made, while every one stands) repeats right after itself.
    const auto lanes = ClipClipboard::Lanes::ofEdit (edit, session.host().groupFolds()).tracks;

    if (const auto group = groupLanes (session, lanes); ! group.empty())
    {
        std::vector<std::pair<te::Clip*, int>> records;

        for (const auto& [id, lane] : selection.clips.lastGroupCopies)
        {
            auto* copy = edit.findClipForID (id);

            // A copy gone, or one of lanes no longer selected: the lanes' clips again.
            if (copy == nullptr || std::find (group.begin(), group.end(), lane) == group.end())
            {
                // All or nothing: one copy that fails the test discards those already gathered, so
                // a group is never repeated in part.
                records.clear();
                break;
            }

            records.emplace_back (copy, lane);
        }

        // Also reached on the first duplicate of a group, when no copies have been remembered yet.
        if (records.empty())
            for (const int lane : group)
                for (auto* c : lanes[lane]->getClips())
                    records.emplace_back (c, lane);

        // Selected tracks without clips leave nothing to repeat, and the selected clip is
        // duplicated alone.
        if (! records.empty())
        {
            duplicateGroup (session, lanes, records, clip);
            return true;
        }
    }

    return ops->duplicateClip (clip) != nullptr;
}

// Answers how many clips went to the clipboard; 0 covers no edit, nothing to copy and a refused
// cut.
int copy (Session& session, bool cut)
{
    auto* edit = session.edit();
    auto& selection = session.arrangeSelection().clips;
    auto* clip = edit != nullptr ? selection.first (*edit) : nullptr;

    if (edit == nullptr)
        return 0;

    auto& host = session.host();

    // Two or more tracks selected: every clip of their lanes, each from its lane; a cut needs
    // a clip clicked as well.
    const auto laneList = ClipClipboard::Lanes::ofEdit (*edit, host.groupFolds()).tracks;

    // Once there is a group its result is final: when its lanes hold no clips the answer is 0, and
    // the selected clip is not copied in their place.
    if (const auto group = groupLanes (session, laneList); ! group.empty())
    {
        // Refused ahead of copyOver, which would already have emptied the clipboard.
        if (cut && clip == nullptr)
        {
            host.statusNow (cutNeedsClip());
            return 0;
        }

        juce::StringArray names;

        // A null track still adds an empty name, since copyOver looks names up by lane index.
        for (auto* track : laneList)
            names.add (track != nullptr ? track->getName() : juce::String());

        const int copied = copyOver (*edit, laneList, names, group, cut,
                                     [&] { session.turns().openUserEditStep (edit->getUndoManager(), "cut clips"); });

        if (cut && copied > 0)
        {
            selection.select (nullptr);
            rebuildShown (session);
        }

        return copied;
    }

    if (clip == nullptr)
        return 0;

    // Read now, while the clip still has its track; a cut takes it off further down.
    const auto name = clip->getTrack() != nullptr ? clip->getTrack()->getName() : juce::String();
    const auto lanes = ClipClipboard::Lanes::ofEdit (*edit, host.groupFolds());
    // The clipboard takes the clip before the cut removes it from the edit.
    ClipClipboard::shared().copyClip (*clip, lanes.indexOf (name), name, ClipClipboard::editKeyOf (*edit));

    if (cut)
    {
        session.turns().openUserEditStep (edit->getUndoManager(), "cut clips");
        // The selection lets go of the clip before it leaves the edit, and the host is told only
        // once both are done.
        selection.select (nullptr);
        clip->removeFromParent();
        ClipChange change;
        change.rebuild = ClipChange::Rebuild::yes;
        host.clipsChanged (change);
    }

    return 1;
}
}
