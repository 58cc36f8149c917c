/*
 * Holds the learn flag and tells the listeners when it flips or an assignment changes.
 */
#include "MidiLearnState.h"

namespace tracktion::engine
{

MidiLearnState::MidiLearnState (Engine& e) : engine (e) {}
MidiLearnState::~MidiLearnState() = default;

void MidiLearnState::setActive (bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;
    active = shouldBeActive;
    listeners.call ([this] (Listener& l) { l.midiLearnStatusChanged (active); });
}

void MidiLearnState::assignmentChanged (ChangeType t)
{
    listeners.call ([t] (Listener& l) { l.midiLearnAssignmentChanged (t); });
    // Comes after the assignment call, so listeners hear of the mapping before learning ends.
    if (t == ChangeType::added)
        setActive (false);
}

} // namespace tracktion::engine
