// Saving and the side files that keep the brain in step: checkpoints, owed co-edits,
// pending renames, kept freeze renders and the save of the session window.
#include "daw/session/DawOpening.h"
#include "daw/session/DawSaving.h"
#include "daw/window/DawComponent.h"
#include "tests/app/AppProjectFolders.h"
#include "tests/support/GtestFixtures.h"

#include "engine/model/AudioTrack.h"

#include <unistd.h>

namespace te = tracktion::engine;

namespace app_saving_tests
{
    static juce::String bytesOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b.toString();
    }

    static juce::var parsed (const char* json)   { return juce::JSON::parse (json); }
}

class AppSaving : public app_project_folders::EngineHomeTest
{
};

TEST_F (AppSaving, CoeditEntriesFollowTheSentBatches)
{
    const juce::StringArray queue { "/api/a?x=1", "/api/b?x=2", "/api/c?x=3", "/api/d?x=4", "/api/e?x=5" };

    struct Case { std::vector<dawsession::CoeditSent> sent; const char* expected; };
    const Case cases[] = {
        { { { "b1", 3 } },
          R"([{"batch":"b1","urls":["/api/a?x=1","/api/b?x=2","/api/c?x=3"]},"/api/d?x=4","/api/e?x=5"])" },
        { {},
          R"(["/api/a?x=1","/api/b?x=2","/api/c?x=3","/api/d?x=4","/api/e?x=5"])" },
        // A batch of 0 adds nothing; a batch past the queue's end takes what is left; then nothing is.
        { { { "z", 0 }, { "b1", 2 }, { "b2", 9 }, { "b3", 1 } },
          R"([{"batch":"b1","urls":["/api/a?x=1","/api/b?x=2"]},{"batch":"b2","urls":["/api/c?x=3","/api/d?x=4","/api/e?x=5"]}])" },
    };

    for (const auto& c : cases)
    {
        const auto entries = dawsession::coeditEntries (queue, c.sent);
        EXPECT_EQ (juce::JSON::toString (juce::var (entries), true), juce::JSON::toString (app_saving_tests::parsed (c.expected), true))
            << c.expected;
    }
}

TEST_F (AppSaving, OwedCoeditsMergeOnlyValidEntries)
{
    auto brain = folder ("Brain");
    auto owed = brain.getChildFile ("session.owed.coedits.json");
    owed.replaceWithText (R"(["t", 3, {"urls": 5}, {"batch": "b", "urls": ["u"]}])");

    EXPECT_TRUE (dawsession::parkOwedCoedits (brain, { juce::var ("/api/n?k=1") }));
    // One line, no line end, JUCE's one-line spacing.
    EXPECT_EQ (app_saving_tests::bytesOf (owed), R"(["t", {"batch": "b", "urls": ["u"]}, "/api/n?k=1"])");

    // Nothing to add touches nothing; a brain folder that is not one refuses.
    const auto before = owed.getLastModificationTime();
    EXPECT_TRUE (dawsession::parkOwedCoedits (home().getChildFile ("Nowhere"), {}));
    EXPECT_FALSE (dawsession::parkOwedCoedits (home().getChildFile ("Nowhere"), { juce::var ("x") }));
    EXPECT_EQ (owed.getLastModificationTime(), before);

    // Something other than an array counts as empty.
    owed.replaceWithText (R"({"urls": ["x"]})");
    EXPECT_TRUE (dawsession::parkOwedCoedits (brain, { juce::var ("y") }));
    EXPECT_EQ (app_saving_tests::bytesOf (owed), R"(["y"])");

    struct Case { juce::var entry; bool valid; };
    const Case cases[] = { { juce::var ("text"), true }, { juce::var (3), false }, { app_saving_tests::parsed (R"({"urls": 5})"), false },
                           { app_saving_tests::parsed (R"({"urls": []})"), true }, { app_saving_tests::parsed (R"(["a"])"), false },
                           { juce::var(), false } };
    for (const auto& c : cases)
        EXPECT_EQ (dawsession::isCoeditEntry (c.entry), c.valid) << juce::JSON::toString (c.entry, true);
}

TEST_F (AppSaving, TheCheckpointCopiesTheSessionByteForByte)
{
    auto brain = folder ("Brain");
    const juce::String session = "{\n  \"turns\": [1, 2]\n}\n";   // LF line ends that must stay as they are
    ASSERT_TRUE (brain.getChildFile ("session.json").replaceWithData (session.toRawUTF8(), session.getNumBytesAsUTF8()));
    brain.getChildFile ("session.owed.coedits.json").replaceWithText (R"(["old", 7])");
    brain.getChildFile ("session.discard").replaceWithText ("declined\r\n");

    EXPECT_TRUE (dawsession::markSessionSaved (brain, { juce::var ("/api/new?k=1") }));
    EXPECT_EQ (app_saving_tests::bytesOf (brain.getChildFile ("session.saved.json")), session);
    EXPECT_EQ (app_saving_tests::bytesOf (brain.getChildFile ("session.saved.coedits.json")), R"(["old", "/api/new?k=1"])");
    EXPECT_FALSE (brain.getChildFile ("session.discard").exists());
    EXPECT_EQ (app_saving_tests::bytesOf (brain.getChildFile ("session.owed.coedits.json")), R"(["old", 7])") << "left as it is";

    // Without a session (missing or empty) there is no checkpoint; the decline still goes.
    for (bool empty : { false, true })
    {
        auto other = folder (empty ? "EmptySession" : "NoSession");
        if (empty)
            other.getChildFile ("session.json").create();
        other.getChildFile ("session.discard").replaceWithText ("declined\r\n");

        EXPECT_FALSE (dawsession::markSessionSaved (other, { juce::var ("x") }));
        EXPECT_FALSE (other.getChildFile ("session.discard").exists());
        EXPECT_FALSE (other.getChildFile ("session.saved.json").exists());
        EXPECT_FALSE (other.getChildFile ("session.saved.coedits.json").exists());
    }
}

TEST_F (AppSaving, PendingRenamesAreWrittenAsPairs)
{
    auto brain = home().getChildFile ("Made/Here");
    dawsession::parkPendingRenames (brain, { "a\nb", "lonely", "x\ny\nz" });
    EXPECT_EQ (app_saving_tests::bytesOf (brain.getChildFile ("pending-renames.json")), R"([["a", "b"], ["x", "y"]])");

    // Read back at the next opening, as the same pairs.
    EXPECT_EQ (dawsession::takePendingRenames (brain), juce::StringArray ("a\nb", "x\ny"));

    dawsession::parkPendingRenames (brain, { "no pair" });
    EXPECT_EQ (app_saving_tests::bytesOf (brain.getChildFile ("pending-renames.json")), "[]");
    dawsession::parkPendingRenames (brain, {});
    EXPECT_FALSE (brain.getChildFile ("pending-renames.json").exists());
}

TEST_F (AppSaving, FreezeRendersAreKeptForTheCurrentFreezesOnly)
{
    auto project = folder ("Frozen");
    auto edit = te::createEmptyEdit (*engine, project.getChildFile ("session.tracktionedit"));
    edit->ensureNumberOfAudioTracks (2);
    auto tracks = te::getAudioTracks (*edit);
    tracks[0]->setFrozen (true, te::FreezeType::individualFreeze);

    const auto id = edit->getProjectItemID();
    const auto kept = project.getChildFile (".frozen").getChildFile (juce::String (id.getItemID()));
    EXPECT_EQ (dawsession::frozenKeepDir (project, id), kept);

    auto temp = edit->getTempDirectory (true);
    const auto own = "trackFreeze_" + tracks[0]->itemID.toString() + ".freeze";
    const auto other = "trackFreeze_" + tracks[1]->itemID.toString() + ".freeze";
    temp.getChildFile (own).replaceWithText ("render of track one");
    temp.getChildFile (other).replaceWithText ("stale render");
    temp.getChildFile ("group_1.freeze").replaceWithText ("group render");

    dawsession::keepFreezeFiles (*edit, project);
    EXPECT_EQ (kept.getChildFile (own).loadFileAsString(), "render of track one");
    EXPECT_FALSE (kept.getChildFile (other).exists());
    EXPECT_FALSE (kept.getChildFile ("group_1.freeze").exists()) << "no track is group-frozen";

    // Back into the engine's folder before a load; a same-sized render there stays.
    temp.deleteRecursively();
    dawsession::restoreFreezeFiles (*engine, id, project);
    EXPECT_EQ (temp.getChildFile (own).loadFileAsString(), "render of track one");

    // Unfreezing the only frozen track removes its render and the emptied folders.
    tracks[0]->setFrozen (false, te::FreezeType::individualFreeze);
    dawsession::keepFreezeFiles (*edit, project);
    EXPECT_FALSE (kept.exists());
    EXPECT_FALSE (project.getChildFile (".frozen").exists());
}

//==============================================================================
TEST_F (AppSaving, ASaveWritesTheEditTheViewAndTheCheckpoint)
{
    auto f = folder ("Saved");
    auto w = std::make_unique<DawComponent> (f);
    f.getChildFile ("session.json").replaceWithText ("{\"s\":1}");
    f.getChildFile ("session.discard").replaceWithText ("declined\r\n");
    w->declineUnsavedChanges();
    w->foldedGroups = { "Drums" };

    ASSERT_TRUE (w->saveSession());
    EXPECT_EQ (w->statusText, "session saved");
    EXPECT_FALSE (w->declinedToSave);
    EXPECT_EQ (app_saving_tests::bytesOf (f.getChildFile ("session.saved.json")), "{\"s\":1}");
    EXPECT_EQ (app_saving_tests::bytesOf (f.getChildFile ("session.saved.coedits.json")), "[]");
    EXPECT_FALSE (f.getChildFile ("session.discard").exists());

    auto xml = juce::parseXML (f.getChildFile ("session.tracktionedit"));
    ASSERT_NE (xml, nullptr);
    // The arrangement's span and start are stored while the arrangement view exists.
    const auto view = juce::JSON::parse (xml->getStringAttribute ("pelvaronView"));
    EXPECT_GT ((double) view["span_s"], 0.05) << xml->getStringAttribute ("pelvaronView");
    EXPECT_EQ ((double) view["scroll_s"], 0.0);
    EXPECT_EQ (juce::JSON::toString (view["folded_groups"], true), R"(["Drums"])");
    EXPECT_EQ (juce::JSON::toString (view["folded_devices"], true), "[]");

    // While an export holds the edit, the save waits for it.
    w->exportRunning = true;
    EXPECT_TRUE (w->saveSession());
    EXPECT_TRUE (w->saveAfterExport);
    EXPECT_EQ (w->statusText, "saving when the export finishes");
    w->exportRunning = false;
}

TEST_F (AppSaving, SavingAScratchFolderMakesItAProjectFirst)
{
    auto f = folder ("Sketch");
    f.getChildFile ("idea.txt").replaceWithText ("words");
    auto w = std::make_unique<DawComponent> (f);
    ASSERT_TRUE (w->isScratch());

    ASSERT_TRUE (w->saveSession());
    EXPECT_FALSE (w->isScratch());
    EXPECT_EQ (w->becameProjectReason, "a save");
    EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString().upToFirstOccurrenceOf (" ", false, false), juce::String ((int) ::getpid()));
    EXPECT_TRUE (f.getChildFile ("library.tracktion").existsAsFile());
    EXPECT_TRUE (f.getChildFile ("session.tracktionedit").existsAsFile());
}

TEST_F (AppSaving, AFailedWriteNamesTheProjectFolder)
{
    auto f = folder ("Blocked");
    auto w = std::make_unique<DawComponent> (f);
    // A folder in the edit file's place cannot be written over.
    f.getChildFile ("session.tracktionedit").deleteFile();
    f.getChildFile ("session.tracktionedit/inside").create();

    EXPECT_FALSE (w->saveSession());
    EXPECT_EQ (w->statusText, "save failed: a folder has the file's name" + juce::String::fromUTF8 (" \xe2\x80\x94 ")
                                  + "\"session.tracktionedit\" was left as it was (" + f.getFullPathName() + ")"
                                  + juce::String::fromUTF8 (" \xe2\x80\x94 free up disk space or fix the folder's permissions, then Ctrl+S again"));
}
