// Track colours: a lane recoloured alone, a group bus with every lane of its group, as one
// undoable step, and one refresh of whatever shows the colours.
#include "daw/session/DawTrackVerbs.h"
#include "daw/window/DawComponent.h"

#include "daw/session/DawTurnState.h"
#include "daw/snapshot/ArrangeRows.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"

// Walks the arrange rows, gathering one group at a time until the one holding the name is
// complete. With rows bus:drums, Kick, Snare and an unindented Bass, asking for Kick gives
// bus:drums, Kick, Snare; asking for Bass gives an empty list.
juce::StringArray dawsession::groupFamilyNames (DawComponent& window, const juce::String& name)
{
    auto* edit = window.getEdit();

    if (edit == nullptr)
        return {};

    juce::StringArray family;
    bool found = false;

    for (const auto& row : dawsession::arrangeRows (*edit, {}))
    {
        const auto rowName = row.track != nullptr ? row.track->getName() : juce::String();

        if (row.isBusHeader || row.indent <= 0)
        {
            // The match may come early in a group, so the family is handed back only when the next
            // group or unindented row begins.
            if (found)
                return family;

            family.clear();

            if (row.isBusHeader)
                family.add (rowName);
        }
        else
        {
            family.add (rowName);
        }

        found = found || rowName == name;
    }

    // Reached with a match when the group is the last in the arrangement, as no later row closes
    // it.
    return found ? family : juce::StringArray();
}

void dawsession::recolourTrack (DawComponent& window, const juce::String& name, juce::Colour colour, bool openTransaction)
{
    auto* edit = window.getEdit();

    if (edit == nullptr)
        return;

    auto* target = dawsession::freezeTargetByName (*edit, name);

    if (target == nullptr)
        return;

    // A caller that has already opened an undo step passes false, so the colours join that step.
    if (openTransaction)
        dawsession::openUserEditStep (edit->getUndoManager(), "recolour track");

    if (name.startsWith ("bus:"))
    {
        for (const auto& member : groupFamilyNames (window, name))
            if (auto* track = dawsession::freezeTargetByName (*edit, member))
                track->setColour (colour);

        // Also colours the bus when no arrange row names it and the family is empty.
        target->setColour (colour);
    }
    else
    {
        target->setColour (colour);
    }

    recolourRepaint (window);
}

void dawsession::recolourRepaint (DawComponent& window)
{
    if (window.arrangeView != nullptr)
        window.arrangeView->repaint();

    window.resized();
    window.repaint();
}
