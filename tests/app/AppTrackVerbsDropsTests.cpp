// Dropping audio into the session window: the browser's recent files a drop feeds, and the
// window in front taking in what another window's browser noted (where a drop lands, what it
// registers and how it sounds are the core's tests, tests/core/CoreProjectDropsTests.cpp; a
// launcher lane that takes its first file's name, tests/core/CoreLaneVerbsTests.cpp).
#include "tests/app/AppTrackVerbsFixture.h"

namespace
{
    using namespace app_routing;

    class AppTrackVerbsDrops : public AppTrackVerbsTest
    {
    protected:
        juce::File drops;

        void SetUp() override
        {
            AppTrackVerbsTest::SetUp();
            drops = folderInHome ("drops");
        }

        juce::File wav (const juce::String& name, float level, double seconds, const juce::File& dir = {})
        {
            return render_graph_test::writeSource (dir == juce::File() ? drops : dir, name,
                                                   render_graph_test::dc (level, (int) (seconds * 48000)));
        }

        juce::var drop (const juce::File& file, const juce::String& target, double time)
        {
            juce::var reply;
            window().dropAudioClip (file, target, time, false, false, &reply);
            return reply;
        }
    };
}

TEST_F (AppTrackVerbsDrops, ADroppedFileBecomesTheBrowsersNewestRecentFile)
{
    ASSERT_NE (window().browser, nullptr);
    auto& browser = *window().browser;
    browser.recents.clear();

    const auto clap = wav ("Clap", 0.5f, 0.2);
    drop (clap, {}, 0.0);
    ASSERT_EQ (browser.recents.size(), 1);
    EXPECT_EQ (browser.recents[0], clap);
    EXPECT_EQ (FileBrowserPanel::ListFile::readLines (FileBrowserPanel::dataDir().getChildFile ("browser_recent.txt")),
               juce::StringArray (clap.getFullPathName())) << "the list file has it first";

    // The 21st file pushes the oldest out; noting a recent file again moves it to the front.
    juce::Array<juce::File> files;
    for (int i = 0; i < 21; ++i)
        files.add (wav ("Take " + juce::String (i), 0.1f, 0.01));
    for (auto& file : files)
        browser.noteRecent (file);
    ASSERT_EQ (browser.recents.size(), FileBrowserPanel::maxRecents);
    EXPECT_EQ (browser.recents[0], files[20]);
    EXPECT_FALSE (browser.recents.contains (clap));
    browser.noteRecent (files[5]);
    EXPECT_EQ (browser.recents[0], files[5]);
    EXPECT_EQ (browser.recents.size(), FileBrowserPanel::maxRecents);
    EXPECT_EQ (browser.recents[1], files[20]);

    // What is no existing audio file is ignored.
    const auto notes = drops.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("not audio"));
    for (const auto& ignored : { notes, drops.getChildFile ("gone.wav"), drops })
    {
        browser.noteRecent (ignored);
        EXPECT_EQ (browser.recents[0], files[5]) << ignored.getFullPathName();
    }

    // Upper-case extensions are audio too.
    const auto loud = files[7].getSiblingFile ("LOUD.WAV");
    ASSERT_TRUE (files[7].copyFileTo (loud));
    browser.noteRecent (loud);
    EXPECT_EQ (browser.recents[0], loud);
}

TEST_F (AppTrackVerbsDrops, TheWindowInFrontShowsWhatAnotherWindowsBrowserAdded)
{
    ASSERT_NE (window().browser, nullptr);
    const auto loop = wav ("Loop", 0.5f, 0.2);
    {
        FileBrowserPanel other (drops);
        other.toggleFavorite (loop);
    }
    EXPECT_FALSE (window().browser->favorites.contains (loop));
    window().leaveForeground();
    window().enterForeground();
    EXPECT_TRUE (window().browser->favorites.contains (loop));
    EXPECT_TRUE (qtest::pumpUntil ([&] { return ! window().browser->askBusy; }, 10000));
    EXPECT_TRUE (window().browser->favorites.contains (loop)) << "the disk's answer keeps it";
}
