// Dropping audio into the edit: onto a new lane, onto an empty lane that takes the file
// over, behind a lane's audio from the project's own copy, and past lanes that cannot take
// audio; read from the replies, the status line, the brain's queues, the project folder and
// the rendered sound.
#include "tests/app/AppTrackVerbsFixture.h"

#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTrackVerbs.h"

#include "engine/model/clips/WaveAudioClip.h"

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

        /** The mean of the master's left channel over 50 ms from that time. */
        float levelAt (double seconds)
        {
            const int from = (int) (seconds * 48000);
            const auto out = render_graph_test::render (song.edit(), from + 2400);
            double sum = 0;
            for (int i = from; i < from + 2400; ++i)
                sum += out.getSample (0, i);
            return (float) (sum / 2400.0);
        }

        juce::File playedFile (const juce::String& lane, int clip)
        {
            auto* wave = dynamic_cast<te::WaveAudioClip*> (song.track (lane)->getClips()[clip]);
            return wave != nullptr ? wave->getOriginalFile() : juce::File();
        }

        void addBlankLane (const juce::String& name)
        {
            te::DeviceChainPlugin* chain = nullptr;
            dawsession::addBlankAudioTrack (song.edit(), name, &chain);
            window().trackedNodes[name] = chain;
        }
    };
}

TEST_F (AppTrackVerbsDrops, AnEmptyLaneTakesTheFileOverAndTheBrainHearsBothStems)
{
    addBlankLane ("Audio 2");
    song.edit().getUndoManager().clearUndoHistory();
    holdErrands (window());
    const auto clap = wav ("Clap", 0.5f, 1.0);
    const auto reply = drop (clap, "Audio 2", 0.0);

    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Clap", "stack": false, "registered": true})");
    EXPECT_EQ (laneOrder().joinIntoString (","), "Kick,Snare,Vox,Clap");
    EXPECT_NE (window().trackedNodes.count ("Clap"), 0u);
    EXPECT_EQ (window().trackedNodes.count ("Audio 2"), 0u);
    EXPECT_TRUE (window().queuedCoedits().contains ("/api/set_stem?stem=Audio%202&excluded=true"))
        << window().queuedCoedits().joinIntoString ("\n");

    const auto waiting = waitingRegistrations (window());
    ASSERT_EQ (waiting.size(), 1);
    const auto fields = juce::StringArray::fromLines (waiting[0]);
    EXPECT_EQ (fields[0], clap.getFullPathName());
    EXPECT_EQ (fields[1], "Clap");
    EXPECT_EQ (fields[3], "Audio 2") << "the source is the lane's old name";
    EXPECT_EQ (fields[4], "1") << "an empty lane's copy is optional";
    EXPECT_EQ (playedFile ("Clap", 0), clap) << "a new stem plays the dropped file itself";
    EXPECT_EQ (window().statusText, "added Clap");
    EXPECT_EQ (song.edit().getUndoManager().getUndoDescriptions().joinIntoString ("|"), "add audio");
    EXPECT_NEAR (levelAt (0.1), 1.375f, 1.0e-3f);
}

TEST_F (AppTrackVerbsDrops, AClipBehindALanesAudioStacksFromTheProjectsCopy)
{
    holdErrands (window());
    const auto clap = wav ("Clap", 0.5f, 1.0);

    // Kick's clip ends at 1 s: a drop there touches it only within the 0.1 ms slack.
    const auto reply = drop (clap, "Kick", 1.0);
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Kick", "stack": true, "registered": true})");
    ASSERT_EQ (song.track ("Kick")->getClips().size(), 2);
    EXPECT_EQ (song.track ("Kick")->getClips()[1]->getName(), "Clap");
    const auto imported = folderInHome ("Song").getChildFile ("Imported");
    EXPECT_EQ (playedFile ("Kick", 1), imported.getChildFile ("Clap.wav"));
    EXPECT_TRUE (window().statusText.startsWith ("added clip to ")) << window().statusText;
    EXPECT_TRUE (waitingRegistrations (window()).isEmpty()) << "a stacked clip is no new stem";
    EXPECT_NEAR (levelAt (1.05), 0.5f, 1.0e-3f) << "the stacked clip plays on after Kick's own";

    // A different file of the same name gets its own copy; the same file again reuses the first.
    const auto other = wav ("Clap", 0.25f, 0.5, folderInHome ("other"));
    drop (other, "Kick", 3.0);
    EXPECT_EQ (playedFile ("Kick", 2), imported.getChildFile ("Clap 2.wav"));
    drop (clap, "Kick", 5.0);
    EXPECT_EQ (playedFile ("Kick", 3), imported.getChildFile ("Clap.wav"));
    EXPECT_EQ (imported.getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (AppTrackVerbsDrops, AFailedCopyLeavesTheStackedClipPlayingTheDroppedFile)
{
    // A plain file where the folder would go: the folder cannot be made.
    ASSERT_TRUE (folderInHome ("Song").getChildFile ("Imported").replaceWithText ("in the way"));
    const auto clap = wav ("Clap", 0.5f, 1.0);
    EXPECT_TRUE ((bool) drop (clap, "Kick", 2.0)["stack"]);
    EXPECT_EQ (playedFile ("Kick", 1), clap);
    EXPECT_NEAR (levelAt (2.05), 0.5f, 1.0e-3f);
}

TEST_F (AppTrackVerbsDrops, LanesThatTakeNoAudioSendItToItsOwnLane)
{
    song.realize (R"({"buses":{"Drums":["Kick","Snare"]}})");
    dawsession::addInstrumentTrack (song.edit(), "Keys", false);
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 audio went to its own lane)");

    const struct { const char* target; const char* lane; const char* note; } cases[] {
        { "Keys", "Clap", "(\"Keys\" is a MIDI track" },
        { "bus:Drums", "Clap 2", "(\"bus:Drums\" is a group bus" },
        { "Nowhere", "Clap 3", "" },
    };

    for (auto& c : cases)
    {
        const auto reply = drop (wav ("Clap", 0.5f, 1.0), c.target, -3.0);
        EXPECT_EQ (reply["track"].toString(), c.lane) << c.target;
        ASSERT_NE (song.track (c.lane), nullptr) << c.target;
        EXPECT_NEAR (song.track (c.lane)->getClips()[0]->getPosition().getStart().inSeconds(), 0.0, 1.0e-9)
            << "a negative time places the clip at 0 s";
        const auto expected = juce::String ("added ") + c.lane + (juce::String (c.note).isEmpty() ? juce::String() : " " + juce::String (c.note) + dash);
        EXPECT_EQ (window().statusText, expected) << c.target;
    }
}

TEST_F (AppTrackVerbsDrops, WhatIsNoAudioIsSaidAndChangesNothing)
{
    const auto notes = drops.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("not audio"));
    juce::var reply;
    window().dropAudioClip (notes, {}, 0.0, false, false, &reply);
    EXPECT_TRUE (reply.isVoid());
    EXPECT_EQ (window().statusText, "can't read notes.txt");
    EXPECT_EQ (song.undoSteps(), 0);

    window().dropAudioClip (drops.getChildFile ("missing.wav"), {}, 0.0, false, false, &reply);
    EXPECT_TRUE (reply.isVoid());
    EXPECT_EQ (laneOrder().joinIntoString (","), "Kick,Snare,Vox");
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

TEST_F (AppTrackVerbsDrops, ADeckLaneWithADefaultNameTakesItsFilesNameLaterAndRegistersIt)
{
    addBlankLane ("Audio 2");
    addBlankLane ("Groove");
    holdErrands (window());
    const auto loop = wav ("Bass Loop", 0.5f, 0.5);

    // Only a default-named lane given a file named otherwise is renamed.
    EXPECT_FALSE (dawsession::renameDeckLaneAfterFile (window(), "Groove", loop));
    EXPECT_FALSE (dawsession::renameDeckLaneAfterFile (window(), "Audio 2", wav ("Audio 2", 0.5f, 0.5)));
    ASSERT_TRUE (dawsession::renameDeckLaneAfterFile (window(), "Audio 2", loop));
    EXPECT_NE (song.track ("Audio 2"), nullptr) << "nothing happens before the posted call runs";

    ASSERT_TRUE (qtest::pumpUntil ([this] { return song.track ("Bass Loop") != nullptr; }, 5000)) << laneOrder().joinIntoString (",");
    auto* lane = song.track ("Bass Loop");
    EXPECT_EQ (lane->state.getProperty (storedids::brainSource).toString(), loop.getFullPathName());
    const auto waiting = waitingRegistrations (window());
    ASSERT_EQ (waiting.size(), 1);
    const auto fields = juce::StringArray::fromLines (waiting[0]);
    EXPECT_EQ (fields[0], loop.getFullPathName());
    EXPECT_EQ (fields[1], "Bass Loop");
    EXPECT_EQ (fields[6], "1") << "it replaces the lane's earlier source";

    // A window gone before the call runs is left alone.
    addBlankLane ("Audio 3");
    ASSERT_TRUE (dawsession::renameDeckLaneAfterFile (window(), "Audio 3", wav ("Pad", 0.5f, 0.5)));
    releaseErrands();
    qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000);
    song.w.reset();
    qtest::pumpFor (50);
}
