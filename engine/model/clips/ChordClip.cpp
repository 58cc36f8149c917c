/*
 * Builds a clip of type chord whose pattern generator works on the clip's own tree and the edit's
 * undo manager.
 */
#include "ChordClip.h"
#include "../ClipTrack.h"
#include "../Edit.h"

namespace tracktion::engine
{

ChordClip::ChordClip (const juce::ValueTree& v, EditItemID id, ClipTrack& owner)
    : Clip (v, owner, id, Type::chord), patternGenerator (state, &edit.getUndoManager())
{
}

ChordClip::~ChordClip() = default;

} // namespace tracktion::engine
