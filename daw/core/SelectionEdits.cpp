// The bare clip commands' edits of the session's own arrangement selection: its time span
// on its lanes, else its selected clip, found by id in the edit.
#include "daw/core/SelectionEdits.h"

#include "daw/core/ClipClipboard.h"
#include "daw/core/Session.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace dawcore::selectionedits
{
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

    selection.clips.select (nullptr);
    ops->removeClip (clip);
    return true;
}

bool splitAtPlayhead (Session& session)
{
    auto ops = clipOps (session);
    auto* clip = ops ? session.arrangeSelection().clips.first (*session.edit()) : nullptr;

    if (clip == nullptr)
        return false;

    const double t = session.host().shownPlayhead().value_or (session.edit()->getTransport().getPosition().inSeconds());
    return ops->splitClip (clip, t, true).isEmpty();
}

bool duplicate (Session& session)
{
    auto ops = clipOps (session);
    auto* clip = ops ? session.arrangeSelection().clips.first (*session.edit()) : nullptr;
    return clip != nullptr && ops->duplicateClip (clip) != nullptr;
}

int copy (Session& session, bool cut)
{
    auto* edit = session.edit();
    auto& selection = session.arrangeSelection().clips;
    auto* clip = edit != nullptr ? selection.first (*edit) : nullptr;

    if (clip == nullptr)
        return 0;

    auto& host = session.host();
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
