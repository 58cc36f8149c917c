// The selection kept over a rebuild of the track views: only nodes that still exist stay,
// each once, and a lost focus or anchor falls to the first kept node.
#include "daw/session/KeptSelection.h"

#include <gtest/gtest.h>

TEST (CoreKeptSelection, OnlyExistingNodesStay)
{
    struct Case
    {
        const char* name;
        juce::StringArray selected;
        juce::String focus, anchor;
        juce::StringArray existing;
        juce::StringArray selection;
        juce::String keptFocus, keptAnchor;
    };

    const Case cases[] = {
        { "repeats are kept once", { "a", "b", "a" }, "a", "a", { "a" }, { "a" }, "a", "a" },
        { "a lost anchor becomes the first kept", { "b", "c" }, "c", "x", { "b", "c" }, { "b", "c" }, "c", "b" },
        { "nothing kept: the focus alone", { "x" }, "master", "x", { "master", "y" }, { "master" }, "master", "master" },
        { "a lost focus becomes the first kept", { "b", "c" }, "gone", "c", { "c", "b" }, { "b", "c" }, "b", "c" },
        { "case counts", { "Vox" }, "vox", "Vox", { "vox" }, { "vox" }, "vox", "vox" },
    };

    for (const auto& c : cases)
    {
        const auto kept = dawsession::keepSelection (c.selected, c.focus, c.anchor, c.existing);
        EXPECT_EQ (kept.selection, c.selection) << c.name;
        EXPECT_EQ (kept.focus, c.keptFocus) << c.name;
        EXPECT_EQ (kept.anchor, c.keptAnchor) << c.name;
    }
}
