// What a duplicated edit carries: the brain folder seeded from its source's, the kept freeze
// renders, the undo limit every opened edit gets, and the co-edits and renames flushed to
// the stand-in brain before the copy (and when a window closes).
#include "tests/app/AppTrackVerbsFixture.h"

#include "daw/app/Prefs.h"
#include "daw/session/DawSaving.h"

#include "engine/model/ProjectItemID.h"

namespace
{
    using namespace app_routing;

    class AppTrackVerbsDuplicatedEdits : public AppTrackVerbsTest
    {
    protected:
        juce::File source, copy;

        void SetUp() override
        {
            AppTrackVerbsTest::SetUp();
            source = folderInHome ("brain-a");
            copy = home().getChildFile ("brain-b");

            for (auto* name : { "kick.wav", "x.wav", ".hidden.wav", "bass.wav" })
                ASSERT_TRUE (source.getChildFile (name).replaceWithText (name));

            ASSERT_TRUE (source.getChildFile ("sub").getChildFile ("a.wav").create().wasOk());
            ASSERT_TRUE (home().getChildFile ("x.wav").replaceWithText ("outside"));
        }

        juce::String seed (const juce::String& session, juce::String& error)
        {
            if (session.isNotEmpty())
                source.getChildFile ("session.json").replaceWithText (session);

            const bool ok = dawsession::seedDuplicateBrain (source, copy, {}, error, {});
            juce::StringArray names;
            for (const auto& f : copy.findChildFiles (juce::File::findFiles, true))
                names.add (f.getRelativePathFrom (copy));
            names.sort (false);
            return (ok ? "ok:" : "failed:") + names.joinIntoString (",");
        }
    };
}

TEST_F (AppTrackVerbsDuplicatedEdits, TheCopysBrainFolderTakesOnlyPlainStemFilesOfTheSession)
{
    juce::String error;
    EXPECT_EQ (seed (R"({"stems": {"a": {"path": "kick.wav"}, "b": {"path": "../x.wav"}, "c": {"path": "sub/a.wav"},
                                    "d": {"path": ".hidden.wav"}, "e": {"path": "kick.wav"}}})", error),
               "ok:kick.wav,session.json");

    // A copy folder with its own session is left as it is.
    ASSERT_TRUE (copy.getChildFile ("session.json").replaceWithText ("{\"mine\": true}"));
    EXPECT_EQ (seed (R"({"stems": {}})", error), "ok:kick.wav,session.json");
    EXPECT_EQ (copy.getChildFile ("session.json").loadFileAsString(), "{\"mine\": true}");
}

TEST_F (AppTrackVerbsDuplicatedEdits, WithoutStemsEveryWaveDirectlyInTheFolderIsCopied)
{
    juce::String error;
    EXPECT_EQ (seed ({}, error), "ok:.hidden.wav,bass.wav,kick.wav,x.wav");
    copy.deleteRecursively();
    EXPECT_EQ (seed (R"({"stems": {}})", error), "ok:session.json");
}

TEST_F (AppTrackVerbsDuplicatedEdits, ACopyFolderThatCannotBeMadeIsSaid)
{
    ASSERT_TRUE (copy.replaceWithText ("a plain file"));
    juce::String error;
    EXPECT_EQ (seed ({}, error), "failed:");
    EXPECT_EQ (error, "could not make " + copy.getFullPathName());
}

TEST_F (AppTrackVerbsDuplicatedEdits, KeptFreezeRendersFollowTheCopy)
{
    const auto project = folderInHome ("Song");
    const te::ProjectItemID from (7, 1001), to (7, 1002);
    ASSERT_TRUE (dawsession::frozenKeepDir (project, from).createDirectory().wasOk());
    ASSERT_TRUE (dawsession::frozenKeepDir (project, from).getChildFile ("trackFreeze_5.freeze").replaceWithText ("render"));

    dawsession::copyKeptFreezeFiles (project, from, to);
    EXPECT_EQ (project.getChildFile (".frozen/1002/trackFreeze_5.freeze").loadFileAsString(), "render");

    // An edit without kept renders gives nothing.
    dawsession::copyKeptFreezeFiles (project, te::ProjectItemID (7, 1003), te::ProjectItemID (7, 1004));
    EXPECT_FALSE (project.getChildFile (".frozen/1004").exists());
}

TEST_F (AppTrackVerbsDuplicatedEdits, EveryOpenedEditKeepsTheUndoHistoryThePreferencesAskFor)
{
    const auto kept = dawprefs::live().undoTransactions;

    for (const int limit : { 50, 0 })
    {
        dawprefs::live().undoTransactions = limit;
        Song other;
        other.make (folderInHome ("Undo" + juce::String (limit)), folderInHome ("audio"));
        auto& um = other.edit().getUndoManager();

        for (int i = 0; i < 60; ++i)
        {
            um.beginNewTransaction ("step " + juce::String (i));
            other.track ("Kick")->setColour (juce::Colour ((juce::uint32) (0xff000000u + (juce::uint32) i)));
        }

        const auto steps = um.getUndoDescriptions();
        EXPECT_EQ (steps.size(), limit == 0 ? 60 : 50) << limit;
        EXPECT_EQ (steps[0], "step 59") << limit;
    }

    dawprefs::live().undoTransactions = kept;
}

TEST_F (AppTrackVerbsDuplicatedEdits, TheFlushSendsRenamesBeforeCoeditsAndWaitsForTheErrandThread)
{
    // The brain comes up through an errand; the window's connection stays.
    ASSERT_TRUE (window().startAction ("flush_coedits"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000));

    holdErrands (window());
    window().queueTrackRename ("Kick", "Kick In");
    window().queueCoedit ("/api/set_stem?stem=Kick&excluded=false", true);
    record.deleteFile();
    window().flushCoeditsNow (1500);
    EXPECT_TRUE (received ("rename_stem").isEmpty()) << "nothing is sent while the errand thread runs";
    releaseErrands();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000));

    record.deleteFile();
    window().queueTrackRename ("Snare", "Snare Top");
    window().queueCoedit ("/api/set_stem?stem=Snare&excluded=false", true);
    window().flushCoeditsNow (1500);
    const auto heard = record.loadFileAsString();
    const int rename = heard.indexOf ("rename_stem"), coedit = heard.indexOf ("stem=Snare&excluded=false");
    ASSERT_GE (rename, 0) << heard;
    ASSERT_GE (coedit, 0) << heard;
    EXPECT_LT (rename, coedit) << "the renames go first";

    // Closing the window sends what still waits.
    record.deleteFile();
    window().queueTrackRename ("Vox", "Lead Vox");
    window().queueCoedit ("/api/set_stem?stem=Vox&excluded=false", true);
    song.w.reset();
    const auto atClose = record.loadFileAsString();
    EXPECT_TRUE (atClose.contains ("rename_stem")) << atClose;
    EXPECT_TRUE (atClose.contains ("stem=Vox&excluded=false")) << atClose;
}
