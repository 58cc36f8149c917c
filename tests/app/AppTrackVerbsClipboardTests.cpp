// The track clipboard on the window: copying regular lanes, pasting copies of lanes that
// still exist, bringing a cut stem back to the brain under its own name, and handing lanes
// to another project's import; read from the edit, the status line, the brain's queues and
// record, and the rendered sound.
#include "tests/app/AppTrackVerbsFixture.h"

#include "daw/session/DawTrackClipboard.h"
#include "daw/timeline/ArrangeView.h"
#include "tests/support/StatusLines.h"

namespace
{
    using namespace app_routing;

    // These tests copy, cut and paste lanes through the window and compare the reply with the
    // edit, the master's level and the brain's requests. The clipboard is one object for the whole
    // process, so a second window pastes what the first copied, and it must be emptied around each
    // test. Where a test reads a waiting registration, it holds the errand worker before the
    // paste. Where it reads what the brain received, it lets the worker run and waits for it.
    class AppTrackVerbsClipboard : public AppTrackVerbsTest
    {
    protected:
        void SetUp() override
        {
            // The base comes first: it builds the song whose window the next line uses.
            AppTrackVerbsTest::SetUp();
            window().clearClipAndTrackClipboards();
        }

        void TearDown() override
        {
            // The clipboard outlives the window, so lanes left here would still be there for the
            // next test.
            TrackClipboard::instance().clear();
            AppTrackVerbsTest::TearDown();
        }
    };
}

TEST_F (AppTrackVerbsClipboard, CopyingTakesEachRegularLaneOnceWithItsShownColour)
{
    // Five names give one lane: the second Snare is a duplicate, the bus and the master are not
    // regular lanes, and Nope names no lane.
    EXPECT_EQ (window().copyTracks ({ "Snare", "bus:1", "Snare", "master", "Nope" }), 1);
    EXPECT_TRUE (qtest::StatusLines::showsLine (window(), "copied track Snare"));
    auto& clipboard = TrackClipboard::instance();
    EXPECT_EQ (clipboard.ids().joinIntoString (","), "Snare");
    EXPECT_EQ (clipboard.sourceFolder, folderInHome ("Song").getFullPathName());
    // The copy is compared with the colour the window shows, not with the track's own colour
    // property.
    EXPECT_EQ (clipboard.entries[0].snapshot.colour, window().effectiveTrackColour ("Snare"));

    // Nothing to copy keeps what the clipboard held.
    EXPECT_EQ (window().copyTracks ({ "bus:1", "return:A" }), 0);
    EXPECT_TRUE (qtest::StatusLines::showsLine (window(), "copy: select a regular track"));
    EXPECT_EQ (clipboard.ids().joinIntoString (","), "Snare");

    // The selection is set by hand because copySelectedTracksCount takes no names; two lanes also
    // bring out the plural status line.
    window().selectedTrackNames = juce::StringArray ("Kick", "Vox");
    EXPECT_EQ (window().copySelectedTracksCount(), 2);
    EXPECT_TRUE (qtest::StatusLines::showsLine (window(), "copied 2 tracks"));

    window().clearClipAndTrackClipboards();
    EXPECT_EQ (juce::JSON::toString (window().pasteTracksFromClipboard(), true),
               R"({"ok": false, "error": "track clipboard is empty"})");
}

TEST_F (AppTrackVerbsClipboard, PastingALaneThatStillExistsMakesACopyBelowIt)
{
    // Held before the paste, so that the new lane's registration is still in the queue when it is
    // read below.
    holdErrands (window());
    window().copyTracks ({ "Kick" });
    // Cleared last before the paste, so that the history read below can hold only the paste's own
    // step.
    song.edit().getUndoManager().clearUndoHistory();
    qtest::StatusLines lines (window());

    const auto reply = window().pasteTracksFromClipboard();
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Kick 2", "tracks": ["Kick 2"]})");
    EXPECT_EQ (laneOrder().joinIntoString (","), "Kick,Kick 2,Snare,Vox");
    // The status line is posted; the held errand's brain start-up may post its own around it.
    EXPECT_TRUE (lines.waitFor ("pasted track Kick 2")) << lines.all();
    EXPECT_EQ (song.edit().getUndoManager().getUndoDescriptions().joinIntoString ("|"), "paste track");

    const auto waiting = waitingRegistrations (window());
    ASSERT_EQ (waiting.size(), 1);
    EXPECT_EQ (juce::StringArray::fromLines (waiting[0])[1], "Kick 2");
    EXPECT_EQ (juce::StringArray::fromLines (waiting[0])[3], "Kick") << "registered as a copy of Kick";
    // The three lanes sum to 0.875 and Kick gives 0.5 of it, so a second Kick makes 1.375.
    EXPECT_NEAR (masterLevel(), 1.375f, 1.0e-3f);
}

TEST_F (AppTrackVerbsClipboard, ACutStemComesBackToTheBrainUnderItsOwnName)
{
    window().copyTracks ({ "Kick" });
    window().deleteTrack ("Kick", true);
    ASSERT_TRUE (window().takenOutStems.contains ("Kick")) << "the brain held Kick's stem";
    // Without Kick's 0.5 the level falls from 0.875 to 0.375.
    EXPECT_NEAR (masterLevel(), 0.375f, 1.0e-3f);
    // The errand thread must be idle before the record is deleted, or requests from the cut could
    // land in the fresh record and be taken for the paste's.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000));
    record.deleteFile();

    // No lane is called Kick now, so the paste can use the name itself instead of a numbered one.
    const auto reply = window().pasteTracksFromClipboard();
    EXPECT_EQ (reply["track"].toString(), "Kick");
    EXPECT_EQ (laneOrder().joinIntoString (","), "Snare,Vox,Kick") << "after the last audio track";
    EXPECT_FALSE (window().takenOutStems.contains ("Kick"));
    // The co-edit may still be queued or may already have been sent, depending on how far the
    // errand thread has come; either place proves it was made.
    EXPECT_TRUE (window().queuedCoedits().contains ("/api/set_stem?stem=Kick&excluded=false")
                 || record.loadFileAsString().contains ("stem=Kick&excluded=false"));
    EXPECT_NEAR (masterLevel(), 0.875f, 1.0e-3f) << "the lane plays as before the cut";

    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! received ("restore_stem").isEmpty(); }, 20000)) << record.loadFileAsString();
    EXPECT_EQ (juce::JSON::toString (received ("restore_stem")[0], true), R"({"stem": "Kick"})");
}

TEST_F (AppTrackVerbsClipboard, ALaneCutAndTakenMeanwhileComesBackNumberedAsANewStem)
{
    // Kick is put on a bus before the copy, so that the registration read at the end has a bus to
    // carry over.
    song.realize (R"({"buses":{"Drums":["Kick"]}})");
    window().copyTracks ({ "Kick" });
    window().deleteTrack ("Kick", true);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000));
    // With this note gone, the window no longer knows Kick as a stem it took out, and the paste
    // cannot simply restore it.
    window().takenOutStems.clear();
    te::DeviceChainPlugin* chain = nullptr;
    dawsession::addBlankAudioTrack (song.edit(), "Kick", &chain);

    // The blank lane is entered by hand among the nodes the window tracks, so that the name Kick
    // counts as taken.
    window().trackedNodes["Kick"] = chain;

    // The paste rebuilds the cut lane beside the new lane of its name (it does not copy the
    // new lane): a new stem copied from the old.
    holdErrands (window());
    EXPECT_EQ (window().pasteTracksFromClipboard()["track"].toString(), "Kick 2");
    // The clip counts tell the two sources apart: a copy of the blank lane would have no clip,
    // while the cut lane had one.
    EXPECT_EQ (song.track ("Kick")->getClips().size(), 0) << "the new lane is left as it was";
    EXPECT_EQ (song.track ("Kick 2")->getClips().size(), 1) << "the copy holds the cut lane's clip";
    EXPECT_NEAR (masterLevel(), 0.875f, 1.0e-3f) << "the cut lane's sound is back";
    const auto waiting = waitingRegistrations (window());
    ASSERT_EQ (waiting.size(), 1);
    const auto fields = juce::StringArray::fromLines (waiting[0]);
    EXPECT_EQ (fields[1], "Kick 2");
    EXPECT_EQ (fields[2], "Drums") << "on the old bus";
    EXPECT_EQ (fields[3], "Kick");
    EXPECT_EQ (fields[4], "1") << "its state is copied when the brain can";
}

TEST_F (AppTrackVerbsClipboard, PastingIntoAnotherProjectStartsTheBrainsImport)
{
    // A colour set on the track itself gives a known value to look for; its text form below starts
    // with the alpha, ff.
    song.track ("Vox")->setColour (juce::Colour (0xff12ab9f));
    EXPECT_EQ (window().copyTracks ({ "Kick", "Vox" }), 2);

    // A second project in its own folder, which therefore differs from the source folder noted in
    // the clipboard.
    Song other;
    other.make (folderInHome ("Other"), folderInHome ("audio2"));
    const auto lanes = te::getAudioTracks (other.edit()).size();

    const auto reply = other.w->pasteTracksFromClipboard();
    // The reply names no lanes, since the import has only been started when it returns.
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "started": true})");
    EXPECT_EQ (te::getAudioTracks (other.edit()).size(), lanes) << "the import adds the lanes, not the paste";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return received ("project_import").size() == 2; }, 20000)) << record.loadFileAsString();

    const auto imports = received ("project_import");
    EXPECT_EQ (imports[0]["dir"].toString(), folderInHome ("Song").getFullPathName());
    EXPECT_EQ (imports[0]["track"].toString(), "Kick");
    EXPECT_EQ (imports[1]["track"].toString(), "Vox");
    // The colour stays with the window, which gives it to the imported lane.
    EXPECT_FALSE (imports[1].hasProperty ("colour"));
    EXPECT_EQ (other.w->importColours["Vox"], "ff12ab9f");
    // `other` goes at the end of this test, before the fixture's TearDown, which waits only for
    // the first window's errand thread.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! other.w->runThread.isThreadRunning(); }, 20000));
}
