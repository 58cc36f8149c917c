/*
 * Keeps note and controller objects in step with the children of a sequence tree. Methods that
 * edit the list change only the tree; the listener callbacks, run within that change, then update
 * the objects. Each kind has an array of live objects, an array of removed ones and a plain
 * pointer view in the same order as the live array. Removed objects stay owned, so old pointers
 * remain valid and undo brings back the same object.
 */
#include "MidiList.h"

#include "MidiIdentifiers.h"
#include "engine/model/EngineConstants.h"
#include "engine/io/CheckedNumbers.h"

#include <algorithm>

namespace tracktion::engine
{
namespace midi_list_detail
{
    /** Brings the objects of one child type in line with the tree. Objects whose child left
        are kept aside, so that pointers to them stay valid and an undo revives the same one. */
    template <typename ObjectType>
    static void syncObjects (const juce::ValueTree& parent, const juce::Identifier& type,
                             juce::ReferenceCountedArray<ObjectType>& live,
                             juce::ReferenceCountedArray<ObjectType>& removed,
                             juce::Array<ObjectType*>& view)
    {
        // Built separately in the children's order, so that whatever is left in `live` at the end
        // is exactly what lost its child.
        juce::ReferenceCountedArray<ObjectType> next;

        // Taking the object out of its array means it cannot be matched twice and shortens the
        // later searches. An empty pointer means no match.
        auto takeFrom = [] (juce::ReferenceCountedArray<ObjectType>& list, const juce::ValueTree& v) -> typename ObjectType::Ptr
        {
            for (int i = 0; i < list.size(); ++i)
                if (list.getObjectPointerUnchecked (i)->state == v)
                    return list.removeAndReturn (i);
            return {};
        };

        for (auto child : parent)
        {
            if (! child.hasType (type))
                continue;

            // Live objects are tried first, then removed ones, and a new object is made only when
            // neither holds the child.
            auto o = takeFrom (live, child);
            if (o == nullptr) o = takeFrom (removed, child);
            if (o == nullptr) o = new ObjectType (child);
            next.add (o);
        }

        // With live objects A, B, C and children C, A, D, `next` holds C, A and a new D, and B is
        // left over. It must be parked before the swap, or it would be released along with `next`.
        removed.addArray (live);
        live.swapWith (next);

        view.clearQuick();
        for (auto* o : live)
            view.add (o);
    }

    /** A child of the type was added: its object (revived or new) goes in at the child's place. */
    template <typename ObjectType>
    static void childAdded (const juce::ValueTree& parent, const juce::ValueTree& child,
                            juce::ReferenceCountedArray<ObjectType>& live,
                            juce::ReferenceCountedArray<ObjectType>& removed,
                            juce::Array<ObjectType*>& view)
    {
        // A counted pointer keeps a revived object alive between leaving `removed` and entering
        // `live`.
        typename ObjectType::Ptr o;

        for (int i = removed.size(); --i >= 0;)
            if (removed.getObjectPointerUnchecked (i)->state == child)
                o = removed.removeAndReturn (i);

        if (o == nullptr)
            o = new ObjectType (child);

        // Usually appended: count the same-type children before it only when it is not last
        // (the last child is checked first, so an append does not search the children).
        int index = live.size();
        // For the children NOTE, CONTROL, new NOTE, NOTE, the child index is 2 and the last index
        // 3, so the count runs and finds one note before it: the object goes in at index 1, not 2.
        const int lastIndex = parent.getNumChildren() - 1;
        const int childIndex = parent.getChild (lastIndex) == child ? lastIndex : parent.indexOf (child);

        if (childIndex < lastIndex)
        {
            index = 0;
            for (int i = 0; i < childIndex; ++i)
                if (parent.getChild (i).hasType (child.getType()))
                    ++index;
        }

        // Both arrays take the same index, which childRemoved depends on when it removes from the
        // view by the index found in `live`.
        live.insert (index, o.get());
        view.insert (index, o.get());
    }

    template <typename ObjectType>
    static void childRemoved (const juce::ValueTree& child,
                              juce::ReferenceCountedArray<ObjectType>& live,
                              juce::ReferenceCountedArray<ObjectType>& removed,
                              juce::Array<ObjectType*>& view)
    {
        // Searched from the end because clear() removes children last to first, so its match is
        // found at once.
        for (int i = live.size(); --i >= 0;)
        {
            if (live.getObjectPointerUnchecked (i)->state == child)
            {
                removed.add (live.removeAndReturn (i));
                view.remove (i);
                return;
            }
        }
    }
}

MidiList::MidiList (juce::ValueTree sequenceState, juce::UndoManager* um)
    : state (std::move (sequenceState)), undoManager (um)
{
    jassert (state.isValid());
    // The objects for existing children are made before listening starts, as those children cause
    // no callback.
    sync();
    state.addListener (this);
}

MidiList::~MidiList()
{
    state.removeListener (this);
}

void MidiList::sync()
{
    midi_list_detail::syncObjects (state, modelids::NOTE, notes, removedNotes, noteList);
    midi_list_detail::syncObjects (state, modelids::CONTROL, events, removedEvents, eventList);
}

//==============================================================================
int MidiList::getMidiChannel() const
{
    // A list without the property is on channel 1, and a stored 0 or 20 reads as 1 or 16.
    return juce::jlimit (1, 16, checked::toInt (state.getProperty (modelids::channel, 1)));
}

void MidiList::setMidiChannel (int channel, juce::UndoManager* um)
{
    state.setProperty (modelids::channel, juce::jlimit (1, 16, channel), um);
}

MidiNote* MidiList::addNote (int pitch, BeatPosition startBeat, BeatDuration length,
                             int velocity, int colourIndex, juce::UndoManager* um)
{
    // Checked before the limits below, since std::max would let a NaN length through.
    if (! std::isfinite (startBeat.inBeats()) || ! std::isfinite (length.inBeats()))
        return nullptr;

    // The properties are set without undo while the tree has no parent. Adding the note is then a
    // single undoable step, and the listener sees a complete child.
    juce::ValueTree v (modelids::NOTE);
    v.setProperty (modelids::pitch, std::clamp (pitch, 0, 127), nullptr);
    v.setProperty (modelids::beat, startBeat.inBeats(), nullptr);
    v.setProperty (modelids::length, std::max (length.inBeats(), constants::minNoteLengthBeats), nullptr);
    v.setProperty (modelids::velocity, std::clamp (velocity, 0, 127), nullptr);
    v.setProperty (modelids::colour, std::max (0, colourIndex), nullptr);
    state.appendChild (v, um);

    // appendChild has already called valueTreeChildAdded, so the last note in the view is the new
    // one.
    return noteList.getLast();
}

MidiNote* MidiList::addNote (const MidiNote& other, juce::UndoManager* um)
{
    // A tree can have only one parent, so the other note's state is copied rather than moved out
    // of its list.
    state.appendChild (other.state.createCopy(), um);
    return noteList.getLast();
}

void MidiList::removeNote (MidiNote& note, juce::UndoManager* um)
{
    // A note from another list, or one already removed, is left as it is.
    if (note.state.getParent() == state)
        state.removeChild (note.state, um);
}

void MidiList::clear (juce::UndoManager* um)
{
    // Counting down keeps the remaining indices valid as children go. Children of other types
    // stay.
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild (i);
        if (child.hasType (modelids::NOTE) || child.hasType (modelids::CONTROL))
            state.removeChild (i, um);
    }
}

MidiControllerEvent* MidiList::addControllerEvent (BeatPosition beat, int type, int value, juce::UndoManager* um)
{
    return addControllerEvent (beat, type, value, 0, um);
}

MidiControllerEvent* MidiList::addControllerEvent (BeatPosition beat, int type, int value, int metadata, juce::UndoManager* um)
{
    if (! MidiControllerEvent::isValidType (type) || ! std::isfinite (beat.inBeats()))
        return nullptr;

    juce::ValueTree v (modelids::CONTROL);
    v.setProperty (modelids::beat, beat.inBeats(), nullptr);
    v.setProperty (modelids::type, type, nullptr);
    v.setProperty (modelids::value, std::clamp (value, 0, constants::maxControllerValue), nullptr);

    // Zero metadata is left out of the tree rather than stored.
    if (metadata != 0)
        v.setProperty (modelids::metadata, metadata, nullptr);

    state.appendChild (v, um);
    return eventList.getLast();
}

void MidiList::removeControllerEvent (MidiControllerEvent& e, juce::UndoManager* um)
{
    if (e.state.getParent() == state)
        state.removeChild (e.state, um);
}

juce::Array<MidiNote*> MidiList::getNotesSortedByStart() const
{
    // Sorts a copy, so the view keeps the tree's order. The stable sort leaves notes that start
    // together, such as a chord, in their stored order.
    auto sorted = noteList;
    std::stable_sort (sorted.begin(), sorted.end(), [] (MidiNote* a, MidiNote* b) { return a->getStartBeat() < b->getStartBeat(); });
    return sorted;
}

juce::Array<MidiControllerEvent*> MidiList::getControllerEventsSortedByBeat() const
{
    auto sorted = eventList;
    // Events on the same beat keep their stored order, so the later of two values for one
    // controller still comes later.
    std::stable_sort (sorted.begin(), sorted.end(),
                      [] (MidiControllerEvent* a, MidiControllerEvent* b) { return a->getBeatPosition() < b->getBeatPosition(); });
    return sorted;
}

//==============================================================================
void MidiList::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // The listener also hears about changes deeper in the tree; only direct children have objects
    // here.
    if (parent != state)
        return;

    if (child.hasType (modelids::NOTE))
        midi_list_detail::childAdded (state, child, notes, removedNotes, noteList);
    else if (child.hasType (modelids::CONTROL))
        midi_list_detail::childAdded (state, child, events, removedEvents, eventList);
}

void MidiList::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != state)
        return;

    if (child.hasType (modelids::NOTE))
        midi_list_detail::childRemoved (child, notes, removedNotes, noteList);
    else if (child.hasType (modelids::CONTROL))
        midi_list_detail::childRemoved (child, events, removedEvents, eventList);
}

void MidiList::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // A move reports no add or remove, so the arrays are put in order again by a full pass that
    // reuses the objects.
    if (parent == state) sync();
}

void MidiList::valueTreeRedirected (juce::ValueTree&)
{
    // `state` now refers to another tree: objects of the former children are parked, and the new
    // children get their own.
    sync();
}
}
