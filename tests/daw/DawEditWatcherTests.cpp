// The session window's watcher of its edit's state, alone: only property changes are heard,
// the changed property before the change.
#include "daw/window/EditWatcher.h"

#include <gtest/gtest.h>

TEST (DawEditWatcher, OnlyPropertyChangesAreHeardPropertyFirst)
{
    juce::ValueTree tree ("EDIT");
    EditWatcher watcher;
    juce::StringArray heard;
    watcher.onProperty = [&heard] (const juce::Identifier& id) { heard.add ("property " + id.toString()); };
    watcher.onChange = [&heard] { heard.add ("change"); };
    watcher.watch (tree);

    tree.appendChild (juce::ValueTree ("TRACK"), nullptr);
    tree.getChild (0).setProperty ("name", "Vox", nullptr);
    tree.removeChild (0, nullptr);
    tree.setProperty ("bpm", 120, nullptr);

    EXPECT_EQ (heard, juce::StringArray ("property name", "change", "property bpm", "change"));
}
