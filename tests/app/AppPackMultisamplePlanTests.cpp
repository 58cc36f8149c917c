// pack.multisample's whole road through the window's sound factory into the pack (its
// refusals and plans are tests/core/CorePackMultisamplePlanTests.cpp).
#include "tests/app/AppPackPlanFixture.h"

#include "tests/support/StatusLines.h"

// The fixture has already made the empty pack "P" by the time a test starts.
class AppPackMultisamplePlan : public app_pack_plan_fixture::PackPlanTest {};

TEST_F (AppPackMultisamplePlan, TheWholeRoadLeavesTheInstrumentInThePack)
{
    auto w = openSong();
    qtest::StatusLines status (*w);

    // The final false runs the command outside an agent turn, so its end can be followed on the
    // status line.
    const auto started = run (*w, "pack.multisample", R"({"pack": "P", "name": "Warm Keys", "preset": "SOFT KEYS", "lo_note": 60,
                                                          "hi_note": 64, "length_beats": 0.5, "tail_s": 0.3})", false);
    ASSERT_EQ (started["deferred"].toString(), "sound") << juce::JSON::toString (started, true);
    const int ticket = started["ticket"];
    // The job is held under its ticket while the sound is being made, and is gone once the status
    // line reports the result.
    EXPECT_EQ (w->soundJobs.count (ticket), 1u);

    ASSERT_TRUE (status.waitFor ("added to the sample pack P", 120000)) << status.settled().joinIntoString (" | ");
    EXPECT_EQ (w->soundJobs.count (ticket), 0u);

    const auto folder = pack.getChildFile ("Instruments/Warm Keys");
    // Notes 60 to 64 give two recordings, at 60 (C3) and 64 (E3). The folder keeps the space of
    // "Warm Keys", while the file names have an underscore in its place.
    EXPECT_EQ (fileNames (folder).joinIntoString (" "), "Warm_Keys.vessom Warm_Keys_C3.wav Warm_Keys_E3.wav");

    juce::String error;
    const auto manifest = samplepacks::readManifest (pack, error);
    // Asserted, because the checks below read the first entry.
    ASSERT_EQ (manifest["instruments"].size(), 1) << error;
    const auto& entry = manifest["instruments"][0];
    EXPECT_EQ (entry["name"].toString(), "Warm Keys");
    EXPECT_EQ (entry["folder"].toString(), "Instruments/Warm Keys");
    EXPECT_EQ (entry["preset"].toString(), "Instruments/Warm Keys/Warm_Keys.vessom");
    EXPECT_EQ (entry["source"].toString(), "preset:SOFT KEYS");
    ASSERT_EQ (entry["zones"].size(), 2);
    EXPECT_EQ (entry["zones"][0]["file"].toString(), "Instruments/Warm Keys/Warm_Keys_C3.wav");
    EXPECT_EQ ((int) entry["zones"][1]["root_note"], 64);
    EXPECT_GT ((double) entry["zones"][0]["length_s"], 0.0);
    // Adding an instrument does not mark the pack as finished.
    EXPECT_FALSE (manifest.hasProperty ("finished"));
}
