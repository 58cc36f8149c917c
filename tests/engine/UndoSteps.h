#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

/** Checks that a list of edits undoes and redoes exactly: each step runs in its own
    transaction, then all are undone (the tree must equal its copy from after each step, and
    at the end its copy from before the first) and all redone (the tree must equal each
    copy again). afterRedo (i) runs after redoing step i, for checks on the live objects. */
namespace undo_steps
{
    struct Step
    {
        const char* name;
        std::function<void()> run;
    };

    inline void runUndoRedo (const juce::ValueTree& tree, juce::UndoManager& undo, const std::vector<Step>& steps,
                             const std::function<void()>& afterAllSteps = {},
                             const std::function<void (size_t)>& afterRedo = {})
    {
        auto initial = tree.createCopy();
        std::vector<juce::ValueTree> after;

        for (auto& s : steps)
        {
            undo.beginNewTransaction (s.name);
            s.run();
            after.push_back (tree.createCopy());
        }

        if (afterAllSteps)
            afterAllSteps();

        for (size_t i = steps.size(); i-- > 0;)
        {
            EXPECT_TRUE (tree.isEquivalentTo (after[i])) << steps[i].name;
            ASSERT_TRUE (undo.undo()) << steps[i].name;
        }

        EXPECT_TRUE (tree.isEquivalentTo (initial));

        for (size_t i = 0; i < steps.size(); ++i)
        {
            ASSERT_TRUE (undo.redo()) << steps[i].name;
            EXPECT_TRUE (tree.isEquivalentTo (after[i])) << steps[i].name;

            if (afterRedo)
                afterRedo (i);
        }
    }
}
