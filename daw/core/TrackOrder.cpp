/*
 * Moves one lane among the tracks that share its parent. The wished place is reduced to a single
 * value, the track that should stand right before the moved one, with null meaning the front of
 * the level. That predecessor is looked up in a sibling list from which the moved track has been
 * taken out, while the lanes of the whole edit show where the target lies when it sits on another
 * level. The edit is touched only after the new predecessor proves different from the present one.
 */
#include "daw/core/TrackStructure.h"

#include "daw/core/Session.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"

namespace dawcore::trackorder
{
namespace te = tracktion::engine;

namespace
{
    /** The lanes for ordering: regular audio tracks in edit order. */
    juce::Array<te::AudioTrack*> orderLanes (te::Edit& edit)
    {
        juce::Array<te::AudioTrack*> lanes;

        // Audio tracks inside groups are listed too, so a lane's position here says nothing about
        // its level; the groups themselves are no audio tracks and never appear.
        for (auto* track : te::getAudioTracks (edit))
        {
            const auto name = track->getName();

            if (! name.startsWith ("bus:") && ! name.startsWith ("return:") && name != "sink:null")
                lanes.add (track);
        }

        return lanes;
    }

    /** The track itself or the ancestor of it that sits among `order`; null when none. */
    te::Track* ancestorIn (te::Track* track, const juce::Array<te::Track*>& order)
    {
        // The walk starts at the track itself, so a direct member of `order` is returned as it is,
        // and a nested lane yields the group that holds it on that level.
        for (auto* t = track; t != nullptr; t = t->getParentTrack())
            if (order.contains (t))
                return t;

        return nullptr;
    }

    te::Track* before (const juce::Array<te::Track*>& order, te::Track* track)
    {
        // Null covers both the first place and a track not in the list; the insert point reads it
        // as the front of the level.
        const int index = order.indexOf (track);
        return index > 0 ? order[index - 1] : nullptr;
    }

    /** The lane the moved track lands on: the one named, else for "bus:…" the first lane that
        plays into that bus; `ok` false when the target names nothing to land on. */
    te::AudioTrack* anchorFor (const juce::Array<te::AudioTrack*>& lanes, te::Track* moved, const juce::String& target, bool& ok)
    {
        ok = true;

        if (target.startsWith ("bus:"))
        {
            for (auto* lane : lanes)
                if (auto* destination = lane->getOutput().getDestinationTrack(); destination != nullptr && destination->getName() == target)
                {
                    // The first lane feeding the bus may be the moved one, which already has the
                    // place asked for; `ok` then turns false and the caller stops.
                    ok = lane != moved;
                    return lane;
                }

            ok = false;
            return nullptr;
        }

        // No target is a valid wish, so `ok` stays true beside the null anchor; the caller then
        // falls through to the end of the level.
        if (target.isEmpty())
            return nullptr;

        te::AudioTrack* anchor = nullptr;

        for (auto* lane : lanes)
            if (lane->getName() == target)
                anchor = lane;

        ok = anchor != nullptr;
        return anchor;
    }
}

bool reorder (Session& session, const juce::String& name, const juce::String& target)
{
    auto* edit = session.edit();

    if (edit == nullptr || name == target)
        return false;

    auto* moved = session.tracks().trackById (name);

    if (moved == nullptr)
        return false;

    const auto lanes = orderLanes (*edit);
    bool targetKnown = false;
    auto* anchor = anchorFor (lanes, moved, target, targetKnown);

    if (! targetKnown)
        return false;

    auto* parent = moved->getParentTrack();
    auto siblings = parent != nullptr ? parent->getAllSubTracks (false) : te::getTopLevelTracks (*edit);
    const int currentIndex = siblings.indexOf (moved);
    auto* currentPredecessor = currentIndex > 0 ? siblings[currentIndex - 1] : nullptr;
    auto order = siblings;
    // Taking the moved track out first keeps it from becoming its own predecessor. With A, B, C
    // and A dragged onto C, the list is B, C, the predecessor is B, and the result is B, A, C.
    order.removeFirstMatchingValue (moved);

    te::Track* predecessor = nullptr;
    bool found = false;

    if (anchor != nullptr)
    {
        if (auto* level = ancestorIn (anchor, order))
        {
            found = true;

            if (level == anchor)
            {
                predecessor = before (order, anchor);
            }
            else
            {
                // A group holding the anchor: below it when an earlier lane of it exists.
                bool earlierInside = false;

                // Only lanes ahead of the anchor count. With G holding A and B, a lane dropped on
                // A finds none and goes above G; dropped on B it finds A and goes below G.
                for (auto* lane : lanes)
                {
                    if (lane == anchor)
                        break;

                    if (lane != moved && lane->isAChildOf (*level))
                        earlierInside = true;
                }

                predecessor = earlierInside ? level : before (order, level);
            }
        }
        else
        {
            // The anchor lies outside this level, as when a lane in a group is dropped on one
            // beyond it. The next lane from there on that belongs to the level marks the spot, and
            // the moved track goes in front of it.
            for (int i = lanes.indexOf (anchor); i >= 0 && i < lanes.size(); ++i)
                if (lanes[i] != moved)
                    if (auto* level2 = ancestorIn (lanes[i], order))
                    {
                        predecessor = before (order, level2);
                        found = true;
                        break;
                    }
        }
    }

    if (! found)
    {
        // Reached without a target, or when nothing of the level follows the anchor: the last lane
        // found from the end becomes the predecessor. When no other lane shares the level, there
        // is nowhere to move.
        for (int i = lanes.size(); --i >= 0;)
            if (lanes[i] != moved)
                if (auto* level = ancestorIn (lanes[i], order))
                {
                    predecessor = level;
                    found = true;
                    break;
                }

        if (! found)
            return false;
    }

    // Checked before the edit count and the undo step, so a drop that changes nothing leaves no
    // trace. A dragged onto B in A, B, C gives null for both.
    if (predecessor == currentPredecessor)
        return false;

    ++dawsession::userEditCount();

    if (! session.turns().isActive())
        edit->getUndoManager().beginNewTransaction ("reorder track");

    edit->moveTrack (moved, te::TrackInsertPoint (parent, predecessor));
    edit->markAsChanged();
    session.host().tracksChanged();
    return true;
}
}
