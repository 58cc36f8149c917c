#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace tracktion::engine
{

/** The objects that view the children of one type of a tree, in the children's order: the
    rows of the launcher (scenes, a track's slots). Rebuilding keeps the object of every
    child that is still there, so holders of a row keep a live view across undo. */
template <typename ObjectType>
class RowObjectList
{
public:
    int size() const noexcept                        { return (int) objects.size(); }

    ObjectType* get (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, size()) ? objects[(size_t) index].get() : nullptr;
    }

    juce::Array<ObjectType*> getArray() const
    {
        juce::Array<ObjectType*> result;
        result.ensureStorageAllocated (size());

        for (auto& o : objects)
            result.add (o.get());

        return result;
    }

    int indexOf (const ObjectType* object) const noexcept
    {
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i].get() == object)
                return (int) i;

        return -1;
    }

    ObjectType* findForState (const juce::ValueTree& v) const noexcept
    {
        // The rows follow the children's order: with no foreign child before it, a child's
        // index is its row, found without visiting the objects before it.
        if (const int hint = v.getParent().indexOf (v); juce::isPositiveAndBelow (hint, size()))
            if (objects[(size_t) hint]->state == v)
                return objects[(size_t) hint].get();

        for (auto& o : objects)
            if (o->state == v)
                return o.get();

        return nullptr;
    }

    /** The child index at which a new row goes to become row `index` of the parent: just
        before the row it displaces, or just after the last row (foreign children keep
        their places). -1 (the end) when there are no rows. */
    int childIndexForRow (const juce::ValueTree& parent, int index) const
    {
        if (index < size())
            return parent.indexOf (objects[(size_t) index]->state);

        return objects.empty() ? -1 : parent.indexOf (objects.back()->state) + 1;
    }

    /** Brings the objects in line with the parent's children of a type: kept objects are
        passed to `kept`, new children get an object from `create`. */
    void rebuild (const juce::ValueTree& parent, const juce::Identifier& type,
                  const std::function<std::unique_ptr<ObjectType> (const juce::ValueTree&)>& create,
                  const std::function<void (ObjectType&)>& kept = {})
    {
        std::vector<std::unique_ptr<ObjectType>> fresh;
        size_t next = 0;

        for (auto child : parent)
        {
            if (! child.hasType (type))
                continue;

            // Kept rows keep their order: the object after the last one kept is looked at
            // first, so a row added or removed costs one pass, not one per row.
            auto existing = objects.end();

            for (size_t guess = next; guess < std::min (next + 2, objects.size()); ++guess)
                if (objects[guess] != nullptr && objects[guess]->state == child)
                {
                    existing = objects.begin() + (std::ptrdiff_t) guess;
                    break;
                }

            if (existing == objects.end())
                existing = std::find_if (objects.begin(), objects.end(),
                                         [&child] (const auto& o) { return o != nullptr && o->state == child; });

            if (existing != objects.end())
            {
                next = (size_t) (existing - objects.begin()) + 1;
                fresh.push_back (std::move (*existing));

                if (kept)
                    kept (*fresh.back());
            }
            else
            {
                fresh.push_back (create (child));
            }
        }

        objects.swap (fresh);
    }

private:
    std::vector<std::unique_ptr<ObjectType>> objects;
};

} // namespace tracktion::engine
