// The process's sample-pack listing as the session window's background refresh leaves it:
// packs by name ignoring case with their counts, folders that are not packs, hidden folders
// left out, and a scan of a root that changed meanwhile dropped.
#include "daw/content/SamplePacks.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
    void writePackManifest (const juce::File& root, const juce::String& name, const juce::String& json)
    {
        auto folder = root.getChildFile (name);
        // juce creates missing parent folders too, so callers need not make the root first.
        folder.createDirectory();
        folder.getChildFile ("pack.json").replaceWithText (json);
    }

    /** Runs a background refresh to its end; false when its callback never came. */
    bool refreshPacksAndWait()
    {
        bool done = false;
        samplepacks::refreshSoon ([&done] { done = true; });
        // The callback sets the flag while the loop is pumped here; the wait gives up after 10
        // seconds.
        return qtest::pumpUntil ([&done] { return done; }, 10000);
    }
}

TEST (DawSamplePackListing, ABackgroundRefreshListsThePacksByNameWithTheirCounts)
{
    qtest::ScopedTempHome home;
    const auto root = samplepacks::userRoot();
    ASSERT_TRUE (root.createDirectory());

    // Only a true "loop" makes a loop: k says false and s says nothing, so both count as
    // one-shots, against l1 and l2. The spaces around the description are to be trimmed.
    writePackManifest (root, "beta", R"({"quorvel": "sample-pack", "format": 1, "description": "  Low drums  ",
        "sounds": [{"name": "k", "loop": false}, {"name": "l1", "loop": true}, {"name": "s"}, {"name": "l2", "loop": true}],
        "instruments": [{"name": "keys"}], "finished": {"at": "now"}})");
    // No lists at all, and 250 characters of description of which 200 are kept.
    writePackManifest (root, "Alpha", R"({"quorvel": "sample-pack", "description": ")" + juce::String::repeatedString ("d", 250) + R"("})");
    // Fields of the wrong type do not disqualify a pack: it is still listed, with a bare true not
    // taken as finished.
    writePackManifest (root, "gamma", R"({"quorvel": "sample-pack", "sounds": 3, "finished": true})");
    // The manifest is there but its marker differs, so the folder counts as no pack. Notes below
    // has no manifest and ends up the same way, while loose.zip is a file and appears in neither
    // list.
    writePackManifest (root, "Broken", R"({"quorvel": "something else"})");
    writePackManifest (root, ".hidden", R"({"quorvel": "sample-pack"})");
    root.getChildFile ("Notes").createDirectory();
    root.getChildFile ("loose.zip").replaceWithText ("zip");

    ASSERT_TRUE (refreshPacksAndWait());
    const auto& listing = samplepacks::cached();

    // ASSERT, because the lines below index into the list.
    ASSERT_EQ (listing.packs.size(), 3u);
    EXPECT_EQ (listing.packs[0].name, "Alpha");
    EXPECT_EQ (listing.packs[1].name, "beta");
    EXPECT_EQ (listing.packs[2].name, "gamma");

    EXPECT_EQ (listing.packs[0].description.length(), 200);
    EXPECT_EQ (listing.packs[0].oneShots + listing.packs[0].loops + listing.packs[0].instruments, 0) << "no lists read as empty ones";

    const auto& beta = listing.packs[1];
    EXPECT_EQ (beta.description, "Low drums");
    EXPECT_EQ (beta.oneShots, 2);
    EXPECT_EQ (beta.loops, 2);
    EXPECT_EQ (beta.instruments, 1);
    EXPECT_TRUE (beta.finished);
    EXPECT_EQ (beta.folder, root.getChildFile ("beta"));
    EXPECT_FALSE (listing.packs[2].finished) << "a finished stamp is an object";

    // A sorted copy, so the test does not depend on the order in which the folders were found.
    auto notPacks = listing.notPacks;
    notPacks.sort (true);
    EXPECT_EQ (notPacks.joinIntoString (","), "Broken,Notes");
}

TEST (DawSamplePackListing, AScanOfARootThatChangedMeanwhileIsDropped)
{
    qtest::ScopedTempHome home;
    const auto first = samplepacks::userRoot();
    writePackManifest (first, "One", R"({"quorvel": "sample-pack"})");
    ASSERT_TRUE (refreshPacksAndWait());
    ASSERT_EQ (samplepacks::cached().packs.size(), 1u);

    // The root moves before the scan's result reaches the message thread.
    const auto second = first.getSiblingFile ("other packs");
    writePackManifest (second, "Two", R"({"quorvel": "sample-pack"})");
    writePackManifest (second, "Three", R"({"quorvel": "sample-pack"})");

    bool called = false;
    // Read before the refresh starts, so its arrival cannot be missed.
    const auto arrived = samplepacks::scansArrived();
    samplepacks::refreshSoon ([&called] { called = true; });
    ::setenv ("QUORVEL_PACKS_DIR", second.getFullPathName().toRawUTF8(), 1);
    // Waits on the arrival count and not on the callback, which a dropped scan never calls. The
    // root was changed before any pumping, so the result has to meet the new root.
    ASSERT_TRUE (qtest::pumpUntil ([arrived] { return samplepacks::scansArrived() > arrived; }, 10000));

    EXPECT_FALSE (called);
    // Neither Two nor Three appears: a dropped scan leaves the earlier listing as it was.
    ASSERT_EQ (samplepacks::cached().packs.size(), 1u);
    EXPECT_EQ (samplepacks::cached().packs[0].name, "One");

    // A root that is no folder gives an empty listing.
    ::setenv ("QUORVEL_PACKS_DIR", first.getChildFile ("missing").getFullPathName().toRawUTF8(), 1);
    // This time the root stays put during the scan, so the empty result is accepted and replaces
    // "One".
    ASSERT_TRUE (refreshPacksAndWait());
    EXPECT_TRUE (samplepacks::cached().packs.empty());
    EXPECT_TRUE (samplepacks::cached().notPacks.isEmpty());
}
