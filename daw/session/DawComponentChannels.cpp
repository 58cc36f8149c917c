// The window's small track-list operations: moving a lane in the track order, exclusive
// solo, the returns' solo safety, the project tempo and three read-only queries.
#include "daw/window/DawComponent.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/SurfaceWiring.h"
#include "daw/app/Prefs.h"
#include "daw/core/AutomationOps.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/KeyMappings.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

namespace dawcomponent_channels_detail
{
    namespace te = tracktion::engine;

    /** The lanes for ordering: regular audio tracks in edit order. */
    juce::Array<te::AudioTrack*> orderLanes (te::Edit& edit)
    {
        juce::Array<te::AudioTrack*> lanes;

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
        for (auto* t = track; t != nullptr; t = t->getParentTrack())
            if (order.contains (t))
                return t;

        return nullptr;
    }

    // The entry just ahead of `track`, or null both for the first entry and for a track that is
    // not in `order`, where indexOf gives -1. A null predecessor means the front of the parent
    // when the track is moved.
    te::Track* before (const juce::Array<te::Track*>& order, te::Track* track)
    {
        const int index = order.indexOf (track);
        return index > 0 ? order[index - 1] : nullptr;
    }
}

// Moves a lane so that it sits directly before `target`, without ever changing its parent. A
// "bus:" target stands for the first lane that outputs to that bus, and an empty one means the
// end. The target is first resolved to an anchor lane, then to a predecessor among the moved
// track's own siblings; an unknown name or target changes nothing.
void DawComponent::reorderTrack (const juce::String& name, const juce::String& target)
{
    namespace te = tracktion::engine;
    using namespace dawcomponent_channels_detail;

    if (edit == nullptr || name == target)
        return;

    auto* moved = trackById (name);

    if (moved == nullptr)
        return;

    const auto lanes = orderLanes (*edit);
    te::AudioTrack* anchor = nullptr;

    if (target.startsWith ("bus:"))
    {
        for (auto* lane : lanes)
            if (auto* destination = lane->getOutput().getDestinationTrack(); destination != nullptr && destination->getName() == target)
            {
                anchor = lane;
                break;
            }

        // Nothing to do when no lane feeds the bus, or when the moved track is already the first
        // that does.
        if (anchor == nullptr || anchor == moved)
            return;
    }
    else if (target.isNotEmpty())
    {
        // The loop has no break, so of two lanes with the same name the later one becomes the
        // anchor.
        for (auto* lane : lanes)
            if (lane->getName() == target)
                anchor = lane;

        if (anchor == nullptr)
            return;
    }

    auto* parent = moved->getParentTrack();
    auto siblings = parent != nullptr ? parent->getAllSubTracks (false) : te::getTopLevelTracks (*edit);
    const int currentIndex = siblings.indexOf (moved);
    auto* currentPredecessor = currentIndex > 0 ? siblings[currentIndex - 1] : nullptr;
    auto order = siblings;
    // Positions are worked out as if the track had already been taken out. Moving D onto B in A B
    // C D leaves A B C, the predecessor is A, and the result is A D B C.
    order.removeFirstMatchingValue (moved);

    te::Track* predecessor = nullptr;
    bool found = false;

    if (anchor != nullptr)
    {
        // The anchor may sit deeper than the moved track, so it is raised to the sibling that is
        // it or contains it.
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

                for (auto* lane : lanes)
                {
                    if (lane == anchor)
                        break;

                    if (lane != moved && lane->isAChildOf (*level))
                        earlierInside = true;
                }

                // For a group G holding X and Y, a drop on Y lands after G, since X comes earlier,
                // and a drop on X lands before G.
                predecessor = earlierInside ? level : before (order, level);
            }
        }
        else
        {
            // The anchor lies outside this parent, so the next lane in edit order that does belong
            // under it takes the anchor's place, and the track goes in front of that one.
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

    // Reached with an empty target, or when no lane from the anchor onwards belongs to this level:
    // the track goes after the sibling that holds the last lane. If the track has no sibling with
    // a lane, it stays where it is.
    if (! found)
    {
        for (int i = lanes.size(); --i >= 0;)
            if (lanes[i] != moved)
                if (auto* level = ancestorIn (lanes[i], order))
                {
                    predecessor = level;
                    found = true;
                    break;
                }

        if (! found)
            return;
    }

    // Leaving before the edit count and the undo transaction keeps a drop in place from adding an
    // empty undo step.
    if (predecessor == currentPredecessor)
        return;

    ++dawsession::userEditCount();

    // During an active turn no new transaction is begun, so the move joins the undo step that is
    // already open.
    if (! session->turns().isActive())
        edit->getUndoManager().beginNewTransaction ("reorder track");

    edit->moveTrack (moved, te::TrackInsertPoint (parent, predecessor));
    edit->markAsChanged();
    buildTrackUI();
}

int DawComponent::clearSolosExcept (const juce::Array<tracktion::engine::Track*>& keep)
{
    return edit != nullptr ? dawcore::channelops::clearSolosExcept (*edit, keep) : 0;
}

void DawComponent::syncReturnSolo()
{
    dawcore::channelops::syncReturnSolo (*session, graphHeld());
}

void DawComponent::applyGlobalTempo (double bpm, double atSeconds)
{
    session->applyGlobalTempo (bpm, atSeconds);
}

bool DawComponent::automationArmed() const
{
    return dawcore::automationArmed (*session);
}

int DawComponent::prefAutomationMode() const
{
    return (int) dawcore::preferredAutomationMode();
}

// A track's own mode comes first. A name without a track gets the preferred mode while automation
// is armed and read otherwise; without an edit the answer is read.
int DawComponent::rideModeFor (const juce::String& name) const
{
    if (edit == nullptr)
        return (int) tracktion::engine::AutomationMode::read;

    if (auto* lane = trackById (name))
        return (int) lane->getAutomationMode();

    return automationArmed() ? prefAutomationMode() : (int) tracktion::engine::AutomationMode::read;
}

juce::String DawComponent::chordFor (int commandId) const
{
    auto* mappings = commandManager.getKeyMappings();

    if (mappings == nullptr)
        return {};

    // With several key presses assigned, the last in the list is shown; a command without any
    // gives an empty string.
    const auto keys = mappings->getKeyPressesAssignedToCommand (commandId);
    return keys.isEmpty() ? juce::String() : dawui::keyPressText (keys.getLast());
}
