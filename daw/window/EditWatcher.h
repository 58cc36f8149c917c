#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** Watches one edit's state tree for the session window. Only property changes are
    reported: the changed property first, then the change itself; children added, removed
    or moved and parent changes report nothing. */
class EditWatcher : private juce::ValueTree::Listener
{
public:
    ~EditWatcher() override;

    /** Starts listening to the tree (and stops listening to the one before). */
    void watch (const juce::ValueTree& tree);

    /** A property changed: its name, then the change. */
    std::function<void (const juce::Identifier&)> onProperty;
    std::function<void()> onChange;

private:
    juce::ValueTree watched;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
};
