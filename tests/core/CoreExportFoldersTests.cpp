// The export's folder as the preferences store it and as the export offers it: a stored
// choice folded against the project, never leading out of it, and every stored value offered
// back as the folder that was chosen.
#include "daw/core/export/ExportFolders.h"

#include <gtest/gtest.h>

TEST (CoreExportFolders, TheFolderOfferedForAStoredChoice)
{
    const juce::File p ("/work/projects/Song");
    struct Case { const char* stored; juce::String offered; };
    const Case cases[] = {
        { "", "/work/projects/Song/bounces" },
        { ".", "/work/projects/Song" },
        { "mixes", "/work/projects/Song/mixes" },
        { "mixes/final/", "/work/projects/Song/mixes/final" },
        { "../elsewhere", "/work/projects/Song/bounces" },
        { "..foo", "/work/projects/Song/bounces" },
        { "/data/out", "/data/out" },
        { "a/../../elsewhere", "/work/projects/Song/bounces" },
        { "./../elsewhere", "/work/projects/Song/bounces" },
        { "a/./../../../x", "/work/projects/Song/bounces" },
        { "a/../b", "/work/projects/Song/b" },
        { "a/..", "/work/projects/Song" },
    };

    for (auto& c : cases)
        EXPECT_EQ (dawexport::folderToOffer (p, c.stored), c.offered) << c.stored;
}

TEST (CoreExportFolders, WhatAChosenFolderStores)
{
    const juce::File p ("/work/projects/Song");
    struct Case { juce::File chosen; juce::String stored; };
    const Case cases[] = {
        { juce::File(), "" },
        { p, "." },
        { p.getChildFile ("bounces"), "bounces" },
        { p.getChildFile ("a/b"), "a/b" },
        { juce::File ("/data/out"), "/data/out" },
        { juce::File ("/work/projects/Song2"), "/work/projects/Song2" },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (dawexport::folderToStore (p, c.chosen), c.stored) << c.chosen.getFullPathName();
        // Every value stored is offered back as the same folder.
        if (c.stored.isNotEmpty())
            EXPECT_EQ (dawexport::folderToOffer (p, c.stored), c.chosen.getFullPathName());
    }
}
