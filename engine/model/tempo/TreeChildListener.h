#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
/** Watches the direct children of one tree for the views that mirror them: any change to
    the list of children, or to a child's property, is reported once. */
class TreeChildListener : private juce::ValueTree::Listener
{
public:
    TreeChildListener() = default;
    ~TreeChildListener() override       { watched.removeListener (this); }

    TreeChildListener (const TreeChildListener&) = delete;
    TreeChildListener& operator= (const TreeChildListener&) = delete;

protected:
    void watchChildrenOf (const juce::ValueTree& v)
    {
        watched.removeListener (this);
        watched = v;
        watched.addListener (this);
    }

    /** Children were added, removed or reordered, or the tree was redirected. */
    virtual void childListChanged() = 0;

    /** A property of a direct child changed. */
    virtual void childPropertyChanged (juce::ValueTree& child, const juce::Identifier&) = 0;

private:
    juce::ValueTree watched;

    void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override
    {
        if (v.getParent() == watched)
            childPropertyChanged (v, id);
    }

    void valueTreeChildAdded (juce::ValueTree& p, juce::ValueTree&) override         { if (p == watched) childListChanged(); }
    void valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree&, int) override  { if (p == watched) childListChanged(); }
    void valueTreeChildOrderChanged (juce::ValueTree& p, int, int) override          { if (p == watched) childListChanged(); }
    void valueTreeRedirected (juce::ValueTree&) override                             { childListChanged(); }
};
}
