// Clip and time-range commands run one after the other on a headless session: the sequences
// that once ended in a crash in time.insert, now moving every clip.
#include "tests/support/CoreClipFixture.h"

#include "daw/core/ClipClipboard.h"

class CoreClipSequence : public qtest::ClipSessionTest
{
protected:
    juce::File longWav;

    void SetUp() override
    {
        dawcore::ClipClipboard::shared().clear();
        ClipSessionTest::SetUp();
        longWav = home().getChildFile ("tone10s.wav");
        ASSERT_TRUE (qtest::audio::write (longWav, qtest::audio::sine (330.0, 0.5f, 10.0, 44100.0), 44100.0));
    }

    void TearDown() override
    {
        dawcore::ClipClipboard::shared().clear();
        ClipSessionTest::TearDown();
    }

    /** "Keys" with a 4 s clip at 0 s and "Pad" with a 10 s clip at 0 s. */
    void keysAndPad()
    {
        namespace te = tracktion::engine;
        track (0).setName ("Keys");
        track (1).setName ("Pad");
        addWave (0, 0.0, 4.0);
        const te::ClipPosition where { { te::TimePosition(), te::TimePosition::fromSeconds (10.0) }, {} };
        ASSERT_NE (track (1).insertWaveClip ("Pad", longWav, where, te::DeleteExistingClips::no), nullptr);
    }
};

TEST_F (CoreClipSequence, TimeInsertedAfterADuplicateOrAPasteMovesEveryClip)
{
    using Steps = std::vector<std::pair<const char*, const char*>>;
    struct Case { const char* name; Steps before; const char* key; const char* args; const char* keysAfter; const char* padAfter; };
    const auto insert = R"({"start_s": 1, "length_s": 2})";
    const Case cases[] = {
        { "duplicate", { { "clip.duplicate", R"({"track": "Keys", "clip": 0})" } }, "time.insert", insert,
          "0.000-1.000 3.000-6.000 6.000-10.000", "0.000-1.000 3.000-12.000" },
        { "copy and paste", { { "clip.copy", R"({"track": "Keys", "clip": 0})" }, { "clip.paste", R"({"track": "Pad", "at_s": 20})" } },
          "time.insert", insert, "0.000-1.000 3.000-6.000", "0.000-1.000 3.000-12.000 22.000-26.000" },
        // A duplicated span makes room at its end the same way.
        { "duplicate, then a span", { { "clip.duplicate", R"({"track": "Keys", "clip": 0})" } }, "time.duplicate",
          R"({"start_s": 1, "end_s": 3})", "0.000-3.000 3.000-5.000 5.000-6.000 6.000-10.000", "0.000-3.000 3.000-5.000 5.000-12.000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (int i = 0; i < 2; ++i)
            while (track (i).getNumClips() > 0)
                track (i).getClips().getLast()->removeFromParent();

        keysAndPad();

        for (const auto& [key, args] : c.before)
            expectOk (run (key, args));

        expectOk (run (c.key, c.args));
        EXPECT_EQ (sortedSpans (0), c.keysAfter);
        EXPECT_EQ (sortedSpans (1), c.padAfter);
    }
}

TEST_F (CoreClipSequence, TimeEditsNeedASpanAndDeleteClosesTheGap)
{
    keysAndPad();
    EXPECT_EQ (errorOf (run ("time.insert", "{}")), "time.insert needs a time selection (or start_s + length_s)");
    EXPECT_EQ (errorOf (run ("time.insert", R"({"start_s": 1})")), "time.insert needs length_s (with start_s)");
    EXPECT_EQ (errorOf (run ("time.insert", R"({"start_s": 1, "length_s": 0.0005})")),
               "time.insert: nothing to insert - length_s must be more than a millisecond");
    EXPECT_EQ (errorOf (run ("time.delete", R"({"start_s": 2, "end_s": 2})")), "empty time range");
    EXPECT_EQ (sortedSpans (0), "0.000-4.000") << "a refusal changes nothing";

    expectOk (run ("time.delete", R"({"start_s": 1, "end_s": 3})"));
    EXPECT_EQ (undoName(), "delete time");
    EXPECT_EQ (sortedSpans (0), "0.000-1.000 1.000-2.000");
    EXPECT_EQ (sortedSpans (1), "0.000-1.000 1.000-8.000");

    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_EQ (sortedSpans (0), "0.000-4.000");
    EXPECT_EQ (sortedSpans (1), "0.000-10.000");
}
