#pragma once

#include "Plugin.h"
#include "clips/Clip.h"

#include <vector>

namespace tracktion::engine
{
class Edit;
class AutomationCurve;
class TempoSequence;

/** What an edit holds at beats, taken before its tempo map changes and put back on the
    same beats after: clips synced to bars and beats (their start, end and content offset),
    the automation curves of the items whose automation the engine's behaviour wants kept
    on the beats, and those items' own times. Clips in absolute time keep their seconds.
    MIDI content needs nothing: it is stored in beats of its clip. */
class EditTimecodeRemapperSnapshot
{
public:
    /** Records the places with the map as it is now. */
    EditTimecodeRemapperSnapshot (Edit&, TempoSequence&);

    /** Moves everything recorded to its beats in the map as it is now, through the edit's
        undo manager (so into the transaction of the tempo change). Runs once. */
    void remapEdit (TempoSequence&);

private:
    Edit& edit;
    juce::ReferenceCountedArray<Clip> clips;
    std::vector<AutomatableEditItem*> items;
    juce::ReferenceCountedArray<juce::ReferenceCountedObject> itemsKeptAlive;
    std::vector<AutomationCurve*> curves;
    bool remapped = false;

    /** The items whose automation follows the beats: every plug-in of the edit (on the
        master, tracks, clips and inside racks) and every rack's macros, where the engine's
        behaviour says yes. */
    void findRemappedItems();
    void addItem (AutomatableEditItem&, juce::ReferenceCountedObject&);
};

} // namespace tracktion::engine
