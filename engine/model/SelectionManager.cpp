/*
 * Keeps an ordered list of weak references and sends a change message when a call adds or removes
 * a live object. Entries whose object has been deleted are pruned before the list is altered,
 * while the reading methods just skip them.
 */
#include "SelectionManager.h"

namespace tracktion::engine
{

SelectionManager::SelectionManager (Engine& e) : engine (e) {}
SelectionManager::~SelectionManager() = default;

void SelectionManager::dropDeadObjects()
{
    std::erase_if (selected, [] (const Selectable::WeakRef& r) { return r.get() == nullptr; });
}

void SelectionManager::selectOnly (Selectable* s)
{
    dropDeadObjects();
    if (s == nullptr)
    {
        deselectAll();
        return;
    }

    // Dead entries are gone by now, so a size of 1 means one live object, and selecting it again
    // sends no message.
    if (selected.size() == 1 && selected.front().get() == s)
        return;

    selected.clear();
    selected.emplace_back (s);
    changed();
}

void SelectionManager::select (Selectable* s, bool addToSelectionToo)
{
    if (! addToSelectionToo)
    {
        selectOnly (s);
        return;
    }

    // An object that is selected again keeps its original place in the order.
    if (s == nullptr || isSelected (s))
        return;

    dropDeadObjects();
    selected.emplace_back (s);
    changed();
}

void SelectionManager::addToSelection (Selectable* s)
{
    select (s, true);
}

void SelectionManager::deselect (Selectable* s)
{
    dropDeadObjects();
    auto removed = std::erase_if (selected, [s] (const Selectable::WeakRef& r) { return r.get() == s; });
    if (s != nullptr && removed > 0)
        changed();
}

void SelectionManager::deselectAll()
{
    dropDeadObjects();
    if (selected.empty())
        return;
    selected.clear();
    changed();
}

bool SelectionManager::isSelected (const Selectable* s) const
{
    if (s == nullptr)
        return false;
    for (auto& r : selected)
        if (r.get() == s)
            return true;
    return false;
}

juce::Array<Selectable*> SelectionManager::getSelectedObjects() const
{
    // The result holds raw pointers, valid only as long as the objects live, so it should not be
    // kept.
    juce::Array<Selectable*> result;
    for (auto& r : selected)
        if (auto* s = r.get())
            result.add (s);
    return result;
}

} // namespace tracktion::engine
