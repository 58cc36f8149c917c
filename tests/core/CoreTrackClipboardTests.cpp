// The track clipboard on a session with no window, on a three-track song (Kick, Snare, Vox,
// each playing a steady level) beside the stand-in brain: copying plain tracks with the
// colour the host shows, pasting copies of tracks that still exist, bringing a cut stem back
// to the brain under its own name, rebuilding a cut track beside a new one of its name, and
// handing tracks to another project's import; and the clipboard commands of whole tracks.
// Read from the edit, the status lines, the brain's queues and record, and the rendered sound.
#include "tests/core/CoreLaneVerbsFixture.h"

namespace core_track_clipboard_detail
{
    namespace te = tracktion::engine;

    class CoreTrackClipboard : public core_lane_verbs::LaneVerbsTest
    {
    protected:
        /** Kick copied and cut (once the brain heard of it), then a new blank track takes its
            name while the brain is taken to hold no stem of it. */
        void cutKickAndTakeItsName()
        {
            dawcore::trackpaste::copy (*session, { "Kick" });
            session->deleteTrack ("Kick", true);
            waitForErrands();
            takenOut().clear();
            te::DeviceChainPlugin* chain = nullptr;
            dawsession::addBlankAudioTrack (edit(), "Kick", &chain);
            session->mixResults().chainNodes["Kick"] = chain;
        }
    };
}

using namespace core_track_clipboard_detail;

//==============================================================================
TEST_F (CoreTrackClipboard, CopyingTakesEachRegularTrackOnceWithItsShownColour)
{
    EXPECT_EQ (dawcore::trackpaste::copy (*session, { "Snare", "bus:1", "Snare", "master", "Nope" }), 1);
    EXPECT_TRUE (host.saw ("copied track Snare")) << host.statusText();
    auto& clipboard = TrackClipboard::instance();
    EXPECT_EQ (clipboard.ids().joinIntoString (","), "Snare");
    EXPECT_EQ (clipboard.sourceFolder, folder.getFullPathName());
    EXPECT_EQ (clipboard.entries[0].snapshot.colour, host.shown) << "the colour the host shows for a track with none";

    // Nothing to copy keeps what the clipboard held.
    EXPECT_EQ (dawcore::trackpaste::copy (*session, { "bus:1", "return:A" }), 0);
    EXPECT_TRUE (host.saw ("copy: select a regular track")) << host.statusText();
    EXPECT_EQ (clipboard.ids().joinIntoString (","), "Snare");

    session->selection().selected = juce::StringArray ("Kick", "Vox");
    EXPECT_EQ (dawcore::trackpaste::copySelected (*session), 2);
    EXPECT_TRUE (host.saw ("copied 2 tracks")) << host.statusText();

    // Nothing selected: the focused track.
    session->selection().selected.clear();
    session->selection().focused = "Vox";
    EXPECT_EQ (dawcore::trackpaste::copySelected (*session), 1);
    EXPECT_EQ (clipboard.ids().joinIntoString (","), "Vox");

    dawcore::trackpaste::clearWithClips();
    EXPECT_EQ (juce::JSON::toString (dawcore::trackpaste::paste (*session), true),
               R"({"ok": false, "error": "track clipboard is empty"})");
}

TEST_F (CoreTrackClipboard, PastingATrackThatStillExistsMakesACopyBelowIt)
{
    holdErrands();
    dawcore::trackpaste::copy (*session, { "Kick" });
    edit().getUndoManager().clearUndoHistory();

    const auto reply = dawcore::trackpaste::paste (*session);
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Kick 2", "tracks": ["Kick 2"]})");
    EXPECT_EQ (trackNames(), "Kick,Kick 2,Snare,Vox");
    EXPECT_TRUE (host.saw ("pasted track Kick 2")) << host.statusText();
    EXPECT_EQ (edit().getUndoManager().getUndoDescriptions().joinIntoString ("|"), "paste track");
    EXPECT_TRUE (host.restored.isEmpty()) << "a copy, not a rebuilt track";

    const auto waiting = waitingRegistrations();
    ASSERT_EQ (waiting.size(), 1);
    EXPECT_EQ (juce::StringArray::fromLines (waiting[0])[1], "Kick 2");
    EXPECT_EQ (juce::StringArray::fromLines (waiting[0])[3], "Kick") << "registered as a copy of Kick";
    EXPECT_NEAR (masterLevel(), 1.375f, 1.0e-3f);
}

TEST_F (CoreTrackClipboard, ACutStemComesBackToTheBrainUnderItsOwnName)
{
    dawcore::trackpaste::copy (*session, { "Kick" });
    session->deleteTrack ("Kick", true);
    ASSERT_TRUE (takenOut().contains ("Kick")) << "the brain held Kick's stem";
    EXPECT_NEAR (masterLevel(), 0.375f, 1.0e-3f);
    waitForErrands();
    recordFile.deleteFile();

    const auto reply = dawcore::trackpaste::paste (*session);
    EXPECT_EQ (reply["track"].toString(), "Kick");
    EXPECT_EQ (trackNames(), "Snare,Vox,Kick") << "after the last audio track";
    EXPECT_EQ (host.restored, juce::StringArray ("Kick"));
    EXPECT_EQ (session->selection().focused, "Kick") << "the rebuilt track is chosen";
    EXPECT_NE (session->mixResults().chainNodes["Kick"], nullptr) << "its chain node is mapped";
    EXPECT_FALSE (takenOut().contains ("Kick"));
    EXPECT_TRUE (session->brain().queued().contains ("/api/set_stem?stem=Kick&excluded=false")
                 || recordFile.loadFileAsString().contains ("stem=Kick&excluded=false"));
    EXPECT_NEAR (masterLevel(), 0.875f, 1.0e-3f) << "the track plays as before the cut";

    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! received ("restore_stem").isEmpty(); }, 20000)) << recordFile.loadFileAsString();
    EXPECT_EQ (juce::JSON::toString (received ("restore_stem")[0], true), R"({"stem": "Kick"})");
}

TEST_F (CoreTrackClipboard, ATrackCutAndTakenMeanwhileComesBackNumberedAsANewStem)
{
    realize (R"({"buses":{"Drums":["Kick"]}})");
    cutKickAndTakeItsName();

    // The paste rebuilds the cut track beside the new track of its name (it does not copy the
    // new track): a new stem copied from the old.
    holdErrands();
    EXPECT_EQ (dawcore::trackpaste::paste (*session)["track"].toString(), "Kick 2");
    EXPECT_EQ (trackNamed ("Kick")->getClips().size(), 0) << "the new track is left as it was";
    EXPECT_EQ (trackNamed ("Kick 2")->getClips().size(), 1) << "the copy holds the cut track's clip";
    EXPECT_NEAR (masterLevel(), 0.875f, 1.0e-3f) << "the cut track's sound is back";
    const auto waiting = waitingRegistrations();
    ASSERT_EQ (waiting.size(), 1);
    const auto fields = juce::StringArray::fromLines (waiting[0]);
    EXPECT_EQ (fields[1], "Kick 2");
    EXPECT_EQ (fields[2], "Drums") << "on the old bus";
    EXPECT_EQ (fields[3], "Kick");
    EXPECT_EQ (fields[4], "1") << "its state is copied when the brain can";
}

TEST_F (CoreTrackClipboard, PastingIntoAnotherProjectStartsTheBrainsImport)
{
    trackNamed ("Vox")->setColour (juce::Colour (0xff12ab9f));
    EXPECT_EQ (dawcore::trackpaste::copy (*session, { "Kick", "Vox" }), 2);

    qtest::KeepingHost otherHost;
    auto other = dawcore::Session::open (*engine, home().getChildFile ("Other"), otherHost);
    ASSERT_NE (other, nullptr);
    const auto tracks = te::getAudioTracks (*other->edit()).size();

    // While an errand of that session runs, the user is asked to try again.
    releaseFile().deleteFile();
    other->projectImports().peekDir = home().getChildFile ("elsewhere").getFullPathName();
    ASSERT_TRUE (other->startErrand ("project_peek"));
    EXPECT_EQ (dawcore::trackpaste::paste (*other)["error"].toString(), juce::String::fromUTF8 ("busy \xe2\x80\x94 try again in a moment"));
    releaseErrands();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! other->errands().isRunning(); }, 20000));

    const auto reply = dawcore::trackpaste::paste (*other);
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "started": true})");
    EXPECT_EQ (te::getAudioTracks (*other->edit()).size(), tracks) << "the import adds the tracks, not the paste";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return received ("project_import").size() == 2; }, 20000)) << recordFile.loadFileAsString();

    const auto imports = received ("project_import");
    EXPECT_EQ (imports[0]["dir"].toString(), folder.getFullPathName());
    EXPECT_EQ (imports[0]["track"].toString(), "Kick");
    EXPECT_EQ (imports[1]["track"].toString(), "Vox");
    // The colour stays with the session, which gives it to the imported track.
    EXPECT_FALSE (imports[1].hasProperty ("colour"));
    EXPECT_EQ (other->projectImports().importColours["Vox"], "ff12ab9f");
    EXPECT_EQ (other->projectImports().importColours.count ("Kick"), 1u) << "Kick's shown colour goes too";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! other->errands().isRunning(); }, 20000));
    other->errands().stop (-1);
    other.reset();
}

TEST_F (CoreTrackClipboard, TheClipboardCommandsCopyCutAndPasteWholeTracks)
{
    struct Step { const char* key; const char* args; const char* reply; const char* tracks; };
    const Step steps[] = {
        { "clip.copy",  R"({"track": "Kick"})", R"({"ok": true, "copied": "track", "count": 1, "tracks": ["Kick"]})", "Kick,Snare,Vox" },
        { "clip.paste", "{}",                   R"({"ok": true, "pasted": "track", "count": 1, "tracks": ["Kick 2"]})", "Kick,Kick 2,Snare,Vox" },
        { "clip.cut",   R"({"track": "Snare"})", R"({"ok": true, "cut": "track", "count": 1, "tracks": ["Snare"]})", "Kick,Kick 2,Vox" },
        { "clip.paste", "{}",                   R"({"ok": true, "pasted": "track", "count": 1, "tracks": ["Snare"]})", "Kick,Kick 2,Vox,Snare" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.key) + " " + step.args);
        EXPECT_EQ (juce::JSON::toString (run (step.key, step.args), true), step.reply);
        EXPECT_EQ (trackNames(), step.tracks);
    }

    EXPECT_EQ (edit().getUndoManager().getUndoDescriptions().joinIntoString ("|"), "paste track|delete track|paste track")
        << "each paste is one step";
    EXPECT_NEAR (masterLevel(), 1.375f, 1.0e-3f) << "the copy and the cut track both sound";

    // What was copied is tracks: a paste names no place; the master copies nothing.
    EXPECT_EQ (refused ("clip.paste", R"({"track": "Vox"})"),
               "clip.paste: paste it with no `track` or `at_s` - what was copied is 1 track, which pastes as new tracks");
    EXPECT_EQ (refused ("clip.copy", R"({"track": "master"})"),
               "clip.copy: master is not a track that can be copied (a regular track - not the master, a group, a return or a VCA)");
    EXPECT_EQ (trackNames(), "Kick,Kick 2,Vox,Snare");
}

TEST_F (CoreTrackClipboard, ADuplicateAndAPastedCutTrackAreRegisteredWhereTheirClipPlays)
{
    // The brain places a new stem's audio by the start it is registered with.
    const auto registeredStart = [this] (const juce::String& stem)
    {
        for (const auto& line : waitingRegistrations())
            if (const auto fields = juce::StringArray::fromLines (line); fields[1] == stem)
                return fields[7].getDoubleValue();

        return -1.0;
    };

    auto* kick = trackNamed ("Kick");
    ASSERT_EQ (kick->getClips().size(), 1);
    kick->getClips()[0]->setStart (te::TimePosition::fromSeconds (3.5), false, true);

    holdErrands();
    EXPECT_EQ (ok ("track.duplicate", R"({"track":"Kick"})")["track"].toString(), "Kick 2");
    EXPECT_NEAR (registeredStart ("Kick 2"), 3.5, 1.0e-4) << waitingRegistrations().joinIntoString ("|");
    releaseErrands();
    waitForErrands();

    // Cut, a new track takes the name meanwhile, pasted back: a new stem copied from the old.
    cutKickAndTakeItsName();

    holdErrands();
    const auto pasted = dawcore::trackpaste::paste (*session)["track"].toString();
    ASSERT_TRUE (pasted.startsWith ("Kick ")) << pasted;
    ASSERT_EQ (trackNamed (pasted)->getClips().size(), 1);
    EXPECT_NEAR (trackNamed (pasted)->getClips()[0]->getPosition().getStart().inSeconds(), 3.5, 1.0e-6);
    EXPECT_NEAR (registeredStart (pasted), 3.5, 1.0e-4) << waitingRegistrations().joinIntoString ("|");
}
