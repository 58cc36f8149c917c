#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** Watches one edit's state tree for the session window: a removed subtree may have taken
    plug-ins whose editor windows must close. (The edit snapshot follows the edit's version
    counter, which the session timer reads.) */
class EditWatcher : private juce::ValueTree::Listener
{
public:
    ~EditWatcher() override;

    /** Starts listening to the tree (and stops listening to the one before). */
    void watch (const juce::ValueTree& tree);

    /** A subtree was removed (plug-ins may have gone with it). */
    std::function<void()> onRemoved;

private:
    juce::ValueTree watched;

    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
};
