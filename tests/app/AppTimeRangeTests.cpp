// The time commands through the session window: the refusals that point the user at the
// arrangement, and the time selection the view and the commands share (the edits themselves
// are the core's tests, tests/core/CoreTimeRangeTests.cpp).
#include "tests/app/AppClipFixture.h"

#include "engine/model/EditTracksSpecial.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/Edit.h"

class AppTimeRange : public AppClipFixture
{
protected:
    void SetUp() override
    {
        AppClipFixture::SetUp();
        // A longer source, so that clips of several seconds play real material.
        wav = home().getChildFile ("tone12s.wav");
        ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 12.0, 44100.0), 44100.0));
    }

    te::Clip* clipOf (int trackIndex, int index)  { return track (trackIndex).getClips()[index]; }
    double offsetOf (te::Clip* c)                   { return c->getPosition().getOffset().inSeconds(); }
};

TEST_F (AppTimeRange, RefusalsAtTheWindowPointTheUserAtTheArrangement)
{
    struct Case { const char* key; bool agent; const char* error; };
    const Case cases[] = {
        { "time.insert", false, "Insert Silence needs a time selection - drag one across the arrangement first" },
        { "time.insert", true, "time.insert needs a time selection (or start_s + length_s)" },
        { "time.delete", false, "that needs a time selection - drag one across the arrangement first" },
        { "time.duplicate", true, "time edits need a time selection (or start_s + end_s)" },
    };

    for (auto& c : cases)
        EXPECT_EQ (errorOf (c.agent ? runAsAgent (c.key, "{}") : run (c.key, "{}")), juce::String::fromUTF8 (c.error)) << c.key;
}

TEST_F (AppTimeRange, TheViewsSelectionIsTheOneTheCommandsCutAndPaste)
{
    addWave (0, 0.0, 6.0);
    addWave (1, 3.0, 5.0);
    view().timeSelection = { true, 2.0, 4.0, 0, 1 };
    EXPECT_TRUE (w->getSession().arrangeSelection().time.isLive()) << "the view's selection is the session's";

    expectOk (run ("time.cut"));
    EXPECT_FALSE (view().timeSelection.active);
    EXPECT_EQ (view().timeClipboardLength, 2.0);

    // A rebuilt view keeps the session's clipboard, and a paste selects over the lanes it shows.
    w->buildTrackUI();
    ASSERT_NE (w->arrangeView, nullptr);
    EXPECT_EQ (view().timeClipboardLength, 2.0);
    expectOk (run ("time.paste", R"({"at_s": 10})"));
    EXPECT_TRUE (view().timeSelection.isLive());
    EXPECT_NEAR (view().timeSelection.start, 10.0, 1e-9);
    EXPECT_EQ (view().timeSelection.firstLane, 0);
    EXPECT_EQ (view().timeSelection.lastLane, 1);
    EXPECT_EQ (undoName(), "paste time");
}
