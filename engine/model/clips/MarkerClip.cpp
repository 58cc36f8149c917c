/*
 * Adds a numeric marker ID, stored as an undoable property, to what the base clip already
 * provides.
 */
#include "MarkerClip.h"
#include "ClipIdentifiers.h"
#include "../ClipTrack.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

MarkerClip::MarkerClip (const juce::ValueTree& v, EditItemID id, ClipTrack& owner)
    : Clip (v, owner, id, Type::marker)
{
}

MarkerClip::~MarkerClip() = default;

// A marker without a stored number answers -1.
int MarkerClip::getMarkerID() const     { return checked::toInt (state.getProperty (IDs::markerID, -1)); }
void MarkerClip::setMarkerID (int n)    { state.setProperty (IDs::markerID, n, getUndoManager()); }

} // namespace tracktion::engine
