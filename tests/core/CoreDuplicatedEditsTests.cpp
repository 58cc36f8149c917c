// What a duplicated edit carries beside the edit: the brain folder seeded from its source's
// and the kept freeze renders, on the files alone (no window, no session).
#include "daw/session/DawSaving.h"

#include "engine/model/ProjectItemID.h"

#include "tests/support/GtestFixtures.h"

namespace core_duplicated_edits_detail
{
    namespace te = tracktion::engine;

    /** A source brain folder with stems and a file outside it, and where the copy goes. */
    class CoreDuplicatedEdits : public qtest::TempHomeTest
    {
    protected:
        // After SetUp only source exists on disk. copy is just a path, so a test can let seeding
        // create it or put something in its way first.
        juce::File source, copy;

        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            source = folderInHome ("brain-a");
            copy = home().getChildFile ("brain-b");

            // The text of a file is its own name, and x.wav also exists outside the folder with
            // other text. A "../x.wav" cut down to its file name would therefore show up in the
            // listing as x.wav.
            for (auto* name : { "kick.wav", "x.wav", ".hidden.wav", "bass.wav" })
                ASSERT_TRUE (source.getChildFile (name).replaceWithText (name));

            ASSERT_TRUE (source.getChildFile ("sub").getChildFile ("a.wav").create().wasOk());
            ASSERT_TRUE (home().getChildFile ("x.wav").replaceWithText ("outside"));
        }

        juce::String seed (const juce::String& session, juce::String& error)
        {
            // An empty session writes no session.json, and that is a different case from a session
            // whose stems are empty.
            if (session.isNotEmpty())
                source.getChildFile ("session.json").replaceWithText (session);

            const bool ok = dawsession::seedDuplicateBrain (source, copy, {}, error, {});
            juce::StringArray names;
            for (const auto& f : copy.findChildFiles (juce::File::findFiles, true))
                names.add (f.getRelativePathFrom (copy));
            // Directory order is not fixed, so the names are sorted, with case counting. The dot
            // sorts before letters, which puts .hidden.wav first.
            names.sort (false);
            return (ok ? "ok:" : "failed:") + names.joinIntoString (",");
        }
    };
}

using namespace core_duplicated_edits_detail;

//==============================================================================
TEST_F (CoreDuplicatedEdits, TheCopysBrainFolderTakesOnlyPlainStemFilesOfTheSession)
{
    juce::String error;
    // Stems a and e name the same file, which arrives once. b leaves the folder, c lies in a
    // subfolder and d is hidden, so kick.wav is the one wave left, and bass.wav stays behind
    // because no stem names it.
    EXPECT_EQ (seed (R"({"stems": {"a": {"path": "kick.wav"}, "b": {"path": "../x.wav"}, "c": {"path": "sub/a.wav"},
                                    "d": {"path": ".hidden.wav"}, "e": {"path": "kick.wav"}}})", error),
               "ok:kick.wav,session.json");

    // A copy folder with its own session is left as it is.
    ASSERT_TRUE (copy.getChildFile ("session.json").replaceWithText ("{\"mine\": true}"));
    // This call rewrites the source's session first, so a copy that overwrote would lose the
    // "mine" text checked below.
    EXPECT_EQ (seed (R"({"stems": {}})", error), "ok:kick.wav,session.json");
    EXPECT_EQ (copy.getChildFile ("session.json").loadFileAsString(), "{\"mine\": true}");
}


TEST_F (CoreDuplicatedEdits, WithoutStemsEveryWaveDirectlyInTheFolderIsCopied)
{
    juce::String error;
    EXPECT_EQ (seed ({}, error), "ok:.hidden.wav,bass.wav,kick.wav,x.wav");
    // Waves left from the first call would appear in the next listing, so the copy starts again
    // from nothing.
    copy.deleteRecursively();
    EXPECT_EQ (seed (R"({"stems": {}})", error), "ok:session.json");
}


TEST_F (CoreDuplicatedEdits, ACopyFolderThatCannotBeMadeIsSaid)
{
    // A plain file at the path keeps the folder from being created. It has no children to list
    // either, so nothing follows "failed:".
    ASSERT_TRUE (copy.replaceWithText ("a plain file"));
    juce::String error;
    EXPECT_EQ (seed ({}, error), "failed:");
    EXPECT_EQ (error, "could not make " + copy.getFullPathName());
}


TEST_F (CoreDuplicatedEdits, KeptFreezeRendersFollowTheCopy)
{
    const auto project = folderInHome ("Song");
    // Both ids share project 7 and differ in the item number, which names the folder under
    // .frozen.
    const te::ProjectItemID from (7, 1001), to (7, 1002);
    ASSERT_TRUE (dawsession::frozenKeepDir (project, from).createDirectory().wasOk());
    ASSERT_TRUE (dawsession::frozenKeepDir (project, from).getChildFile ("trackFreeze_5.freeze").replaceWithText ("render"));

    dawsession::copyKeptFreezeFiles (project, from, to);
    EXPECT_EQ (project.getChildFile (".frozen/1002/trackFreeze_5.freeze").loadFileAsString(), "render");

    // An edit without kept renders gives nothing.
    dawsession::copyKeptFreezeFiles (project, te::ProjectItemID (7, 1003), te::ProjectItemID (7, 1004));
    EXPECT_FALSE (project.getChildFile (".frozen/1004").exists());
}
