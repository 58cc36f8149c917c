// The window's side of the routing errands (daw/core/brain/RoutingErrands.h runs them): a
// renamed bus or return carries the window's view state along (the session renamed its track
// and its selection follows: routingerrands::followRenamed), a new bus is selected, a queued
// bus rename keeps its colour, and a late answer leaves the chains stale.

#include "daw/core/brain/RoutingErrands.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

namespace routing_errands_detail
{
    void postRouting (DawComponent& window, std::function<void (DawComponent&)> call)
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (&window), call = std::move (call)]
        {
            if (auto* w = weak.get())
                call (*w);
        });
    }

    /** A set of ids: the old one goes and the new one joins (no duplicate made). */
    void rekeyMember (juce::StringArray& set, const juce::String& oldText, const juce::String& newText)
    {
        if (! set.contains (oldText))
            return;

        set.removeString (oldText);
        set.addIfNotAlreadyThere (newText);
    }
}

using namespace routing_errands_detail;

//==============================================================================
void DawComponent::brainChainsLate()
{
    chainsStale = true;
}

juce::uint32 DawComponent::busRenameQueued (const juce::String& oldBus, const juce::String& newName)
{
    const auto colour = effectiveTrackColour ("bus:" + oldBus);

    postRouting (*this, [newName, colour] (DawComponent& w)
    {
        w.pendingBusColourName = newName;
        w.pendingBusColour = colour;
    });

    return colour.getARGB();
}

void DawComponent::routingRenamed (const juce::String& oldId, const juce::String& newId)
{
    postRouting (*this, [oldId, newId] (DawComponent& w)
    {
        if (oldId.startsWith ("bus:"))
            w.rekeyBusViewState (oldId.fromFirstOccurrenceOf ("bus:", false, false), newId.fromFirstOccurrenceOf ("bus:", false, false));
        else
            w.rekeyReturnViewState (oldId.fromFirstOccurrenceOf ("return:", false, false),
                                    newId.fromFirstOccurrenceOf ("return:", false, false));
    });
}

void DawComponent::routingMade (const juce::String& id)
{
    const auto choose = [id] (DawComponent& w)
    {
        w.selectedTrackNames = { id };
        w.selectionAnchor = id;
        w.applyFocus (id);
    };

    // Made beside a turn the bus is chosen at once, before the command's reply; made by an
    // errand it is chosen once the message thread has it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        choose (*this);
    else
        postRouting (*this, choose);
}

juce::var DawComponent::routingOfEdit()
{
    return dawcore::routingerrands::routingOfEdit (*session);
}

juce::var DawComponent::withEditRouting (juce::var params)
{
    return dawcore::routingerrands::withEditRouting (*session, std::move (params));
}

bool DawComponent::routingAnswerKeepsTheEdit (const juce::String& errand, const juce::var& sent, const juce::var& reply)
{
    return dawcore::routingerrands::answerKeepsTheEdit (*session, errand, sent, reply);
}

bool DawComponent::routingStillWorking (const juce::var& reply)
{
    return dawcore::routingerrands::stillWorking (*session, reply);
}

//==============================================================================
void DawComponent::renameRoutingTrackInPlace (const juce::String& oldName, const juce::String& newName)
{
    dawcore::routingerrands::renameTrackInPlace (*session, oldName, newName);
}

void DawComponent::rekeyBusViewState (const juce::String& oldId, const juce::String& newId)
{
    // The session renamed the track and its selection follows (routingerrands::followRenamed).
    rekeyMember (foldedGroups, oldId, newId);

    if (focusedGroup == oldId)
        focusedGroup = newId;

    rekeyMember (ioFoldedStrips, "bus:" + oldId, "bus:" + newId);

    if (focusedTrackName == "bus:" + oldId)
        focusedTrackName = "bus:" + newId;
}

void DawComponent::rekeyReturnViewState (const juce::String& oldId, const juce::String& newId)
{
    rekeyMember (ioFoldedStrips, "return:" + oldId, "return:" + newId);

    if (focusedTrackName == "return:" + oldId)
        focusedTrackName = "return:" + newId;
}
