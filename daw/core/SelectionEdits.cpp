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

        if (selected.size() < 2)
            return group;

        for (int lane = 0; lane < lanes.size(); ++lane)
            if (lanes[lane] != nullptr && selected.contains (lanes[lane]->getName()))
                group.push_back (lane);

        return group;
    }

    /** A cut of the clip at t leaves at least the minimum piece on both sides. */
    bool cutAllowed (const te::Edit& edit, const te::Clip& clip, double t)
    {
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

std::optional<ClipOps> clipOps (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return std::nullopt;

    auto& host = session.host();
    std::optional<ClipOps> ops (std::in_place, *edit);
    ops->onStatus = [&host] (const juce::String& text) { host.statusNow (text); };
    ops->onChange = [&session] (const ClipChange& change) { showChange (session, change); };
    return ops;
}

void showChange (Session& session, const ClipChange& change)
{
    if (change.select != nullptr)
        session.arrangeSelection().clips.select (change.select);

    session.host().clipsChanged (change);
}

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

        selection.time.active = false;
        host.arrangeSelectionChanged();
        ClipChange change;
        change.rebuild = ClipChange::Rebuild::yes;
        host.clipsChanged (change);
        return true;
    }

    auto* clip = selection.clips.first (edit);

    if (clip == nullptr)
        return false;

    // Two or more tracks selected: the clip's click takes every clip of their lanes.
    const auto lanes = ClipClipboard::Lanes::ofEdit (edit, host.groupFolds()).tracks;
    std::vector<te::Clip*> grouped;

    for (const int lane : groupLanes (session, lanes))
        for (auto* c : lanes[lane]->getClips())
            grouped.push_back (c);

    if (! grouped.empty())
    {
        session.turns().openUserEditStep (edit.getUndoManager(), "delete clips");

        for (auto* c : grouped)
            c->removeFromParent();

        selection.clips.select (nullptr);
        rebuildShown (session);
        host.statusNow ("deleted " + juce::String ((int) grouped.size()) + " clips"
                        + juce::String::fromUTF8 (" \xc2\xb7 Ctrl+Z to undo"));
        return true;
    }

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
    const double t = host.shownPlayhead().value_or (edit.getTransport().getPosition().inSeconds());

    // Two or more tracks selected: every clip of their lanes under the playhead, in one step;
    // the piece on the focused track's lane stays selected.
    const auto lanes = ClipClipboard::Lanes::ofEdit (edit, host.groupFolds()).tracks;
    std::vector<std::pair<te::AudioTrack*, te::Clip::Ptr>> collected;

    for (const int lane : groupLanes (session, lanes))
        for (auto* c : lanes[lane]->getClips())
            if (cutAllowed (edit, *c, t))
                collected.emplace_back (lanes[lane], c);

    if (! collected.empty())
    {
        session.turns().openUserEditStep (edit.getUndoManager(), "split clips");
        const auto& focused = session.selection().focused;
        te::Clip* onFocusedLane = nullptr;
        int count = 0;

        for (auto& [track, c] : collected)
        {
            if (! cutAllowed (edit, *c, t) || track->splitClip (*c, te::TimePosition::fromSeconds (t)) == nullptr)
                continue;

            ++count;

            if (track->getName() == focused)
                onFocusedLane = c.get();
        }

        ClipChange change;
        change.rebuild = ClipChange::Rebuild::yes;
        change.select = onFocusedLane != nullptr ? onFocusedLane : collected.front().second.get();
        showChange (session, change);
        host.statusNow ("split " + juce::String (count) + " clips at " + juce::String (t, 2) + "s");
        return true;
    }

    auto* clip = session.arrangeSelection().clips.first (edit);

    if (clip == nullptr)
        return false;

    return ops->splitClip (clip, t, true).isEmpty();
}

static void duplicateGroup (Session& session, const juce::Array<te::AudioTrack*>& lanes,
                     const std::vector<std::pair<te::Clip*, int>>& records, te::Clip* anchor)
{
    auto& edit = *session.edit();
    auto& host = session.host();
    double first = 0.0, last = 0.0;

    for (size_t i = 0; i < records.size(); ++i)
    {
        const auto range = records[i].first->getPosition().time;
        first = i == 0 ? range.getStart().inSeconds() : std::min (first, range.getStart().inSeconds());
        last = i == 0 ? range.getEnd().inSeconds() : std::max (last, range.getEnd().inSeconds());
    }

    const double offset = std::max (last - first, 0.05);
    session.turns().openUserEditStep (edit.getUndoManager(), "duplicate clips");
    auto& selection = session.arrangeSelection().clips;
    selection.lastGroupCopies.clear();
    te::Clip* newAnchor = nullptr;

    for (const auto& [clip, lane] : records)
    {
        if (lane < 0 || lane >= lanes.size() || lanes[lane] == nullptr)
            continue;

        auto& track = *lanes[lane];
        const double start = clip->getPosition().getStart().inSeconds();

        if (auto* copy = dawsession::cloneClipInto (track, *clip))
        {
            copy->setStart (te::TimePosition::fromSeconds (start + offset), false, true);
            dawsession::clearClipOverlaps (track, copy);
            selection.lastGroupCopies.emplace_back (copy->itemID, lane);

            if (clip == anchor)
                newAnchor = copy;
        }
    }

    const auto made = (int) selection.lastGroupCopies.size();
    ClipChange change;
    change.rebuild = ClipChange::Rebuild::yes;
    change.select = newAnchor;
    change.reveal = newAnchor != nullptr;
    showChange (session, change);
    host.statusNow (made == 0 ? juce::String ("couldn't duplicate those clips") : "duplicated " + juce::String (made) + " clips");
}

std::optional<int> duplicateSpanOver (te::Edit& edit, TimeSelection& time, const juce::Array<te::AudioTrack*>& lanes,
                                      const timeops::TrackNamed& trackNamed, const std::function<void()>& openStep)
{
    if (! time.active)
        return std::nullopt;

    const double s = time.start, e = time.end;
    const int lo = std::max (std::min (time.firstLane, time.lastLane), 0);
    const int hi = std::min (std::max (time.firstLane, time.lastLane), lanes.size() - 1);

    if (lo > hi)
        return std::nullopt;

    auto entries = timeops::collect (edit, lanes, s, e);
    entries.erase (std::remove_if (entries.begin(), entries.end(), [&] (auto& entry) { return entry.lane < lo || entry.lane > hi; }),
                   entries.end());
    const double d = e - s;

    if (openStep != nullptr)
        openStep();

    for (int lane = lo; lane <= hi; ++lane)
    {
        auto* track = lanes[lane];

        if (track == nullptr)
            continue;

        dawsession::duplicateRegionInLanesOf (edit, *track, s, e);
        std::vector<te::Clip*> moving;
        const auto clips = track->getClips();

        for (auto* clip : clips)
        {
            const auto range = clip->getPosition().time;

            if (range.getStart().inSeconds() >= e - 0.001)
            {
                moving.push_back (clip);
            }
            else if (range.getEnd().inSeconds() > e + 0.001)
            {
                const double piece = dawsession::minimumPieceSeconds (edit, e);

                if (e - range.getStart().inSeconds() >= piece && range.getEnd().inSeconds() - e >= piece)
                    if (auto* right = track->splitClip (*clip, te::TimePosition::fromSeconds (e)))
                        moving.push_back (right);
            }
        }

        std::sort (moving.begin(), moving.end(), [] (te::Clip* a, te::Clip* b) { return a->getPosition().getStart() > b->getPosition().getStart(); });

        for (auto* clip : moving)
            clip->setStart (clip->getPosition().getStart() + te::TimeDuration::fromSeconds (d), false, true);
    }

    timeops::place (edit, entries, s, e, d, lanes, trackNamed);
    time = { true, e, e + d, time.firstLane, time.lastLane };
    return (int) entries.size();
}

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
                records.clear();
                break;
            }

            records.emplace_back (copy, lane);
        }

        if (records.empty())
            for (const int lane : group)
                for (auto* c : lanes[lane]->getClips())
                    records.emplace_back (c, lane);

        if (! records.empty())
        {
            duplicateGroup (session, lanes, records, clip);
            return true;
        }
    }

    return ops->duplicateClip (clip) != nullptr;
}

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

    if (const auto group = groupLanes (session, laneList); ! group.empty())
    {
        if (cut && clip == nullptr)
        {
            host.statusNow (juce::String::fromUTF8 ("several tracks are selected and no clip is \xe2\x80\x94 "
                                                    "click a clip to cut the selected tracks' clips"));
            return 0;
        }

        auto& clipboard = ClipClipboard::shared();
        clipboard.clear();
        const auto key = ClipClipboard::editKeyOf (*edit);
        std::vector<te::Clip*> copied;

        for (const int lane : group)
            for (auto* c : laneList[lane]->getClips())
            {
                clipboard.entries.push_back (ClipClipboard::entryOf (*c, lane, laneList[lane]->getName(), key));
                copied.push_back (c);
            }

        if (cut && ! copied.empty())
        {
            session.turns().openUserEditStep (edit->getUndoManager(), "cut clips");

            for (auto* c : copied)
                c->removeFromParent();

            selection.select (nullptr);
            rebuildShown (session);
        }

        return (int) copied.size();
    }

    if (clip == nullptr)
        return 0;

    const auto name = clip->getTrack() != nullptr ? clip->getTrack()->getName() : juce::String();
    const auto lanes = ClipClipboard::Lanes::ofEdit (*edit, host.groupFolds());
    ClipClipboard::shared().copyClip (*clip, lanes.indexOf (name), name, ClipClipboard::editKeyOf (*edit));

    if (cut)
    {
        session.turns().openUserEditStep (edit->getUndoManager(), "cut clips");
        selection.select (nullptr);
        clip->removeFromParent();
        ClipChange change;
        change.rebuild = ClipChange::Rebuild::yes;
        host.clipsChanged (change);
    }

    return 1;
}
}
