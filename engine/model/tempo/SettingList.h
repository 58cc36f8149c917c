#pragma once

#include "TempoIdentifiers.h"
#include "engine/model/EngineConstants.h"

#include <algorithm>

namespace tracktion::engine::setting_list
{
    /** Brings a list of setting objects in line with the children of one type of a tree:
        objects whose child is still there are kept (callers may hold them), objects whose
        child left are put aside in `removed` so that an undo brings the same object back, new
        children get new objects, and the list is ordered by start beat (equal beats keep
        tree order). */
    template <typename Owner, typename ObjectType>
    void sync (Owner& owner, const juce::ValueTree& parent, const juce::Identifier& type,
               juce::ReferenceCountedArray<ObjectType>& list, juce::ReferenceCountedArray<ObjectType>& removed)
    {
        juce::ReferenceCountedArray<ObjectType> next;

        for (auto child : parent)
        {
            if (! child.hasType (type))
                continue;

            typename ObjectType::Ptr found;
            for (auto* o : list)
                if (o->state == child)
                    found = o;

            for (int i = removed.size(); found == nullptr && --i >= 0;)
                if (removed.getObjectPointerUnchecked (i)->state == child)
                    found = removed.removeAndReturn (i);

            next.add (found != nullptr ? found.get() : new ObjectType (owner, child));
        }

        for (auto* o : list)
            if (! next.contains (o))
                removed.add (o);

        std::stable_sort (next.begin(), next.end(), [] (ObjectType* a, ObjectType* b)
                          { return a->getStartBeat() < b->getStartBeat(); });

        list.swapWith (next);
    }

    /** The child index at which a setting starting at a beat keeps the children in beat order. */
    inline int insertIndexFor (const juce::ValueTree& parent, const juce::Identifier& type, double beat)
    {
        int index = -1;

        for (int i = 0; i < parent.getNumChildren(); ++i)
        {
            auto child = parent.getChild (i);
            if (child.hasType (type) && (double) child.getProperty (modelids::startBeat) <= beat)
                index = i + 1;
        }

        return index;
    }

    /** The setting that starts at a beat (within constants::beatEpsilon), or null. */
    template <typename ObjectType>
    ObjectType* findAtBeat (const juce::ReferenceCountedArray<ObjectType>& list, double beat)
    {
        for (auto* o : list)
            if (std::abs (o->getStartBeat().inBeats() - beat) <= constants::beatEpsilon)
                return o;

        return nullptr;
    }

    /** Adds a new setting's state among its siblings in beat order, through an undo manager,
        and returns the object the owner's list made for it. */
    template <typename ObjectType>
    typename ObjectType::Ptr addInBeatOrder (juce::ValueTree& parent, const juce::ValueTree& v, juce::UndoManager* um,
                                             const juce::ReferenceCountedArray<ObjectType>& list)
    {
        parent.addChild (v, insertIndexFor (parent, v.getType(), v[modelids::startBeat]), um);

        for (auto* o : list)
            if (o->state == v)
                return o;

        return {};
    }
}
