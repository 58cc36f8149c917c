#pragma once

#include "Selectable.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace tracktion::engine
{
class Engine;

/** The objects the user has selected, in the order they were selected. It holds them
    weakly: an object that is deleted leaves the selection by itself. Every change of the
    selection is broadcast (asynchronously, as JUCE change messages are). */
class SelectionManager : public juce::ChangeBroadcaster
{
public:
    explicit SelectionManager (Engine&);
    ~SelectionManager() override;

    Engine& engine;

    /** Makes the object the whole selection (null: selects nothing). */
    void selectOnly (Selectable*);
    /** Selects the object; with addToSelection the others stay selected. */
    void select (Selectable*, bool addToSelection = false);
    /** Adds one object, keeping the rest. */
    void addToSelection (Selectable*);
    void deselect (Selectable*);
    void deselectAll();

    bool isSelected (const Selectable*) const;
    /** The live selected objects in selection order. */
    juce::Array<Selectable*> getSelectedObjects() const;
    int getNumObjectsSelected() const               { return getSelectedObjects().size(); }
    Selectable* getSelectedObject (int index) const { return getSelectedObjects()[index]; }

    /** The selected objects of one class, in selection order. */
    template <typename Type>
    juce::Array<Type*> getItemsOfType() const
    {
        juce::Array<Type*> result;
        for (auto* s : getSelectedObjects())
            if (auto* t = dynamic_cast<Type*> (s))
                result.add (t);
        return result;
    }

    template <typename Type>
    Type* getFirstItemOfType() const                { return getItemsOfType<Type>().getFirst(); }

private:
    std::vector<Selectable::WeakRef> selected;

    void dropDeadObjects();
    void changed()                                  { sendChangeMessage(); }

    JUCE_DECLARE_NON_COPYABLE (SelectionManager)
};

} // namespace tracktion::engine
