/*
 * Places are read against the old tempo map in the constructor and written back against the new
 * one in remapEdit, so the snapshot must be built before the tempo changes and remapEdit called
 * after. The saved positions stay with the clips, curves and items themselves; the lists here
 * record which of them to visit again.
 */
#include "EditTimecodeRemapperSnapshot.h"

#include "ClipTrack.h"
#include "Edit.h"
#include "automation/AutomationCurve.h"
#include "racks/RackTypeList.h"

namespace tracktion::engine
{

EditTimecodeRemapperSnapshot::EditTimecodeRemapperSnapshot (Edit& e, TempoSequence& ts)
    : edit (e)
{
    for (auto* t : getAllTracks (edit))
        if (auto* ct = dynamic_cast<ClipTrack*> (t))
            for (auto* c : ct->getClips())
                if (c->getSyncType() == Clip::syncBarsBeats)
                    clips.add (c);

    for (auto* c : clips)
        c->saveStateForTempoChange (ts);

    // Fills items, which the loop below walks, so it has to come first.
    findRemappedItems();

    for (auto* item : items)
    {
        for (auto* param : item->getAutomatableParameters())
        {
            if (param->hasAutomationPoints())
            {
                auto& curve = param->getCurve();
                curve.saveTimesForTempoChange (ts);
                curves.push_back (&curve);
            }
        }

        item->saveOwnTimesForTempoChange (ts);
    }
}

void EditTimecodeRemapperSnapshot::remapEdit (TempoSequence& ts)
{
    // The flag is set before any work, so a second or nested call returns without moving anything
    // twice.
    if (std::exchange (remapped, true))
        return;

    for (auto* c : clips)
        c->remapAfterTempoChange (ts);

    // The curves belong to parameters of the items held here, so they are still alive.
    for (auto* curve : curves)
        curve->remapTimesAfterTempoChange (ts, &edit.getUndoManager());

    for (auto* item : items)
        item->remapOwnTimesAfterTempoChange (ts);
}

void EditTimecodeRemapperSnapshot::addItem (AutomatableEditItem& item, juce::ReferenceCountedObject& owner)
{
    // The behaviour is asked at capture time only; a different answer later does not change what
    // remapEdit moves.
    if (edit.engine.getEngineBehaviour().remapsAutomationOnTempoChange (item))
    {
        items.push_back (&item);
        itemsKeptAlive.add (&owner);
    }
}

void EditTimecodeRemapperSnapshot::findRemappedItems()
{
    for (auto* p : edit.getAllPlugins())
        addItem (*p, *p);

    for (auto* rack : edit.getRackList().getTypes())
    {
        addItem (*rack, *rack);

        for (auto* p : rack->getPlugins())
            addItem (*p, *p);
    }
}

} // namespace tracktion::engine
