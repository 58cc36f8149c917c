// Saving and the side files that keep the brain in step, on the edit alone: checkpoints,
// owed co-edits, pending renames and kept freeze renders; and a session's failed write.
#include "daw/core/export/ExportRun.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawSaving.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/ProjectFolders.h"

namespace core_saving_tests
{
    namespace te = tracktion::engine;

    // Takes the contents as they stand, line ends included, so a stray line end fails a
    // comparison. A file that is missing or unreadable gives an empty string, just like an empty
    // file, which is why the tests check absence with exists().
    juce::String bytesOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b.toString();
    }

    juce::var parsed (const char* json)   { return juce::JSON::parse (json); }

    /** An engine with the project's own nodes, in a fresh temporary home. */
    class CoreSaving : public qtest::projectfolders::EngineHomeTest
    {
    };
}

using namespace core_saving_tests;

TEST_F (CoreSaving, CoeditEntriesFollowTheSentBatches)
{
    // Sent batches consume this queue from the front, in order. Each becomes one object with its
    // id and its urls; what no batch has taken follows as plain strings. In the first case b1
    // takes three, and d and e stay bare.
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
        // Both sides are printed by the same JSON writer, so spacing in the expected literals does
        // not matter, while order and structure do.
        EXPECT_EQ (juce::JSON::toString (juce::var (entries), true), juce::JSON::toString (core_saving_tests::parsed (c.expected), true))
            << c.expected;
    }
}

TEST_F (CoreSaving, OwedCoeditsMergeOnlyValidEntries)
{
    auto brain = folder ("Brain");
    auto owed = brain.getChildFile ("session.owed.coedits.json");
    // Two of the four entries are valid: the text, and the object whose urls are an array. The
    // number and the object with urls 5 are dropped when the file is rewritten, and the new entry
    // goes to the end.
    owed.replaceWithText (R"(["t", 3, {"urls": 5}, {"batch": "b", "urls": ["u"]}])");

    EXPECT_TRUE (dawsession::parkOwedCoedits (brain, { juce::var ("/api/n?k=1") }));
    // One line, no line end, JUCE's one-line spacing.
    EXPECT_EQ (core_saving_tests::bytesOf (owed), R"(["t", {"batch": "b", "urls": ["u"]}, "/api/n?k=1"])");

    // Nothing to add touches nothing; a brain folder that is not one refuses.
    const auto before = owed.getLastModificationTime();
    // With nothing to add the answer is true even for a folder that does not exist, because no
    // write is needed. One entry is enough to turn the same call into a failure, so the caller
    // learns that it was not stored.
    EXPECT_TRUE (dawsession::parkOwedCoedits (home().getChildFile ("Nowhere"), {}));
    EXPECT_FALSE (dawsession::parkOwedCoedits (home().getChildFile ("Nowhere"), { juce::var ("x") }));
    EXPECT_EQ (owed.getLastModificationTime(), before);

    // Something other than an array counts as empty.
    owed.replaceWithText (R"({"urls": ["x"]})");
    EXPECT_TRUE (dawsession::parkOwedCoedits (brain, { juce::var ("y") }));
    // The object held a urls array and might pass for an entry, but the file's top level has to be
    // an array. Its contents are dropped and only the new entry is written.
    EXPECT_EQ (core_saving_tests::bytesOf (owed), R"(["y"])");

    // An entry is either a text or an object whose urls are an array. The array may be empty and
    // the batch id may be missing; a bare array, a number and a void value are refused.
    struct Case { juce::var entry; bool valid; };
    const Case cases[] = { { juce::var ("text"), true }, { juce::var (3), false }, { core_saving_tests::parsed (R"({"urls": 5})"), false },
                           { core_saving_tests::parsed (R"({"urls": []})"), true }, { core_saving_tests::parsed (R"(["a"])"), false },
                           { juce::var(), false } };
    for (const auto& c : cases)
        EXPECT_EQ (dawsession::isCoeditEntry (c.entry), c.valid) << juce::JSON::toString (c.entry, true);
}

TEST_F (CoreSaving, TheCheckpointCopiesTheSessionByteForByte)
{
    auto brain = folder ("Brain");
    const juce::String session = "{\n  \"turns\": [1, 2]\n}\n";   // LF line ends that must stay as they are
    // Written as raw bytes because replaceWithText turns line ends into CR LF by default, which
    // would spoil the LF text before the copy is even made.
    ASSERT_TRUE (brain.getChildFile ("session.json").replaceWithData (session.toRawUTF8(), session.getNumBytesAsUTF8()));
    // Holds one valid entry and one that is not, so the checkpoint's list below shows the merge:
    // "old" comes first, 7 is dropped and the new co-edit follows.
    brain.getChildFile ("session.owed.coedits.json").replaceWithText (R"(["old", 7])");
    brain.getChildFile ("session.discard").replaceWithText ("declined\r\n");

    EXPECT_TRUE (dawsession::markSessionSaved (brain, { juce::var ("/api/new?k=1") }));
    EXPECT_EQ (core_saving_tests::bytesOf (brain.getChildFile ("session.saved.json")), session);
    EXPECT_EQ (core_saving_tests::bytesOf (brain.getChildFile ("session.saved.coedits.json")), R"(["old", "/api/new?k=1"])");
    EXPECT_FALSE (brain.getChildFile ("session.discard").exists());
    // The checkpoint only reads the owed list. Even the invalid 7 is still in that file, so it was
    // not rewritten along the way.
    EXPECT_EQ (core_saving_tests::bytesOf (brain.getChildFile ("session.owed.coedits.json")), R"(["old", 7])") << "left as it is";

    // Without a session (missing or empty) there is no checkpoint; the decline still goes.
    for (bool empty : { false, true })
    {
        // Each round has its own folder, so the second does not find what the first left: one has
        // no session.json, the other has one of zero bytes.
        auto other = folder (empty ? "EmptySession" : "NoSession");
        if (empty)
            other.getChildFile ("session.json").create();
        other.getChildFile ("session.discard").replaceWithText ("declined\r\n");

        // The false answer means no checkpoint was made. The saved session and its list of
        // co-edits come as a pair or not at all, so the entry passed in must not leave a lone list
        // behind.
        EXPECT_FALSE (dawsession::markSessionSaved (other, { juce::var ("x") }));
        EXPECT_FALSE (other.getChildFile ("session.discard").exists());
        EXPECT_FALSE (other.getChildFile ("session.saved.json").exists());
        EXPECT_FALSE (other.getChildFile ("session.saved.coedits.json").exists());
    }
}

TEST_F (CoreSaving, PendingRenamesAreWrittenAsPairs)
{
    // getChildFile only names a path and creates nothing, so writing the renames has to make both
    // folder levels itself.
    auto brain = home().getChildFile ("Made/Here");
    // An entry is two names joined by a line feed. One without a line feed makes no pair and is
    // dropped; in "x\ny\nz" the third part is ignored, leaving x and y.
    dawsession::parkPendingRenames (brain, { "a\nb", "lonely", "x\ny\nz" });
    EXPECT_EQ (core_saving_tests::bytesOf (brain.getChildFile ("pending-renames.json")), R"([["a", "b"], ["x", "y"]])");

    // Read back at the next opening, as the same pairs.
    EXPECT_EQ (dawsession::takePendingRenames (brain), juce::StringArray ("a\nb", "x\ny"));

    // A list without a usable pair still writes a file holding an empty array, while an empty list
    // removes the file. The order of the two calls matters: the second needs the first one's file
    // there to delete.
    dawsession::parkPendingRenames (brain, { "no pair" });
    EXPECT_EQ (core_saving_tests::bytesOf (brain.getChildFile ("pending-renames.json")), "[]");
    dawsession::parkPendingRenames (brain, {});
    EXPECT_FALSE (brain.getChildFile ("pending-renames.json").exists());
}

TEST_F (CoreSaving, FreezeRendersAreKeptForTheCurrentFreezesOnly)
{
    auto project = folder ("Frozen");
    // The edit exists only in memory here. The project folder is handed to the freeze functions
    // separately, and the edit's item id ties the two together.
    auto edit = te::createEmptyEdit (*engine, project.getChildFile ("session.tracktionedit"));
    edit->ensureNumberOfAudioTracks (2);
    auto tracks = te::getAudioTracks (*edit);
    // Only the first track is frozen. The second exists so that there can be a render whose track
    // is real but not frozen now.
    tracks[0]->setFrozen (true, te::FreezeType::individualFreeze);

    const auto id = edit->getProjectItemID();
    // Kept renders lie in .frozen, in a folder named after the edit's item id.
    const auto kept = project.getChildFile (".frozen").getChildFile (juce::String (id.getItemID()));
    EXPECT_EQ (dawsession::frozenKeepDir (project, id), kept);

    auto temp = edit->getTempDirectory (true);
    // A render's file name carries its track's item id, and that is how a file is matched to a
    // track that is still frozen. Plain text stands in for audio, as only the copying is tested.
    const auto own = "trackFreeze_" + tracks[0]->itemID.toString() + ".freeze";
    const auto other = "trackFreeze_" + tracks[1]->itemID.toString() + ".freeze";
    temp.getChildFile (own).replaceWithText ("render of track one");
    temp.getChildFile (other).replaceWithText ("stale render");
    temp.getChildFile ("group_1.freeze").replaceWithText ("group render");

    // Of the three files one is copied: the other track is not frozen, and no track is frozen as
    // part of a group.
    dawsession::keepFreezeFiles (*edit, project);
    EXPECT_EQ (kept.getChildFile (own).loadFileAsString(), "render of track one");
    EXPECT_FALSE (kept.getChildFile (other).exists());
    EXPECT_FALSE (kept.getChildFile ("group_1.freeze").exists()) << "no track is group-frozen";

    // Back into the engine's folder before a load; a same-sized render there stays.
    temp.deleteRecursively();
    // The temporary folder has just been deleted, so the render can only have come from the kept
    // copy, and the restore has to create the folder again.
    dawsession::restoreFreezeFiles (*engine, id, project);
    EXPECT_EQ (temp.getChildFile (own).loadFileAsString(), "render of track one");

    // Unfreezing the only frozen track removes its render and the emptied folders.
    tracks[0]->setFrozen (false, te::FreezeType::individualFreeze);
    // With no freeze left, the same call works as a clean-up: it removes the render, then the id's
    // folder, then .frozen itself once that is empty.
    dawsession::keepFreezeFiles (*edit, project);
    EXPECT_FALSE (kept.exists());
    EXPECT_FALSE (project.getChildFile (".frozen").exists());
}

//==============================================================================
class CoreSavingSession : public qtest::SessionTest
{
};

TEST_F (CoreSavingSession, AFailedWriteNamesTheProjectFolder)
{
    // A folder in the edit file's place cannot be written over.
    folder.getChildFile ("session.tracktionedit").deleteFile();
    // create() also makes missing parent folders, so session.tracktionedit becomes a folder with a
    // file in it. The real edit file must be deleted first, or its name would still be taken.
    folder.getChildFile ("session.tracktionedit/inside").create();
    const auto expected = "save failed: a folder has the file's name" + juce::String::fromUTF8 (" \xe2\x80\x94 ")
                        + "\"session.tracktionedit\" was left as it was (" + folder.getFullPathName() + ")"
                        + juce::String::fromUTF8 (" \xe2\x80\x94 free up disk space or fix the folder's permissions, then Ctrl+S again");

    juce::String error;
    // The same text has to reach three places: the caller's error string, the last line the host
    // was given, and the refusal of the session.save command, which runs a second failing save.
    EXPECT_FALSE (session->save (&error));
    EXPECT_EQ (error, expected);
    EXPECT_EQ (host.lines[host.lines.size() - 1], expected);
    EXPECT_EQ (refused ("session.save"), expected) << "the command answers what the save said";
    // The failed saves must not clear the obstacle away to make room for the file.
    EXPECT_TRUE (folder.getChildFile ("session.tracktionedit").isDirectory());
}

//==============================================================================
namespace core_saving_tests
{
    /** A host that counts what a save asks of it. */
    struct SaveHost : qtest::KeepingHost
    {
        // Overridden only to count. With the counters a test can tell a save that went through
        // from one that was put off, though save() answers true for both.
        void viewToEdit() override   { ++viewsWritten; }
        void projectSaved() override { ++savesHeard; }

        int viewsWritten = 0, savesHeard = 0;
    };

    class CoreSavingCheckpoint : public qtest::SessionTestWith<SaveHost>
    {
    };
}

TEST_F (CoreSavingCheckpoint, ASaveWritesTheEditAndTheBrainsCheckpointOrWaitsForAnExport)
{
    // The brain's chat of the main edit lives in the project folder.
    EXPECT_EQ (session->brainFolder(), folder);
    folder.getChildFile ("session.json").replaceWithText ("{\"s\":1}");
    folder.getChildFile ("session.discard").replaceWithText ("declined\r\n");
    // The decline is kept twice, as a flag in the session and as the session.discard file above. A
    // successful save has to clear both.
    session->declinedSave().declined = true;
    // This co-edit has not been sent. The save lists it in the checkpoint and still leaves it in
    // the queue, so it is not lost while the link is down.
    session->brain().enqueue ("/api/mute?track=A");

    ASSERT_TRUE (session->save());
    EXPECT_EQ (host.lines[host.lines.size() - 1], "session saved");
    EXPECT_EQ (host.viewsWritten, 1) << "what the host shows goes into the edit first";
    EXPECT_EQ (host.savesHeard, 1);
    EXPECT_FALSE (session->declinedSave().declined);
    EXPECT_EQ (bytesOf (folder.getChildFile ("session.saved.json")), "{\"s\":1}");
    EXPECT_EQ (bytesOf (folder.getChildFile ("session.saved.coedits.json")), R"(["/api/mute?track=A"])");
    EXPECT_FALSE (folder.getChildFile ("session.discard").exists());
    EXPECT_TRUE (folder.getChildFile ("session.tracktionedit").existsAsFile());
    EXPECT_FALSE (session->errands().isRunning()) << "no flush starts while the brain link is down";
    EXPECT_EQ (session->brain().queued(), juce::StringArray ("/api/mute?track=A")) << "the co-edit waits for the link";

    // A flush on its way: the checkpoint is owed until it has landed.
    session->brain().flushInFlight = true;
    folder.getChildFile ("session.json").replaceWithText ("{\"s\":2}");
    ASSERT_TRUE (session->save());
    EXPECT_TRUE (session->brain().checkpointOwed.load());
    EXPECT_EQ (bytesOf (folder.getChildFile ("session.saved.json")), "{\"s\":1}");
    // Both flags are put back by hand, as no real flush will land to clear them; the export part
    // below should start with nothing owed.
    session->brain().flushInFlight = false;
    session->brain().checkpointOwed = false;

    // While an export holds the edit, the save waits for it and writes nothing yet.
    const auto written = folder.getChildFile ("session.tracktionedit").getLastModificationTime();
    session->exportRun().running = true;
    // Here true means accepted, not written. The request is remembered in saveOwedAfterExport(),
    // and the counters stay at 2 from the two saves before, so the host is not asked for its view
    // either.
    EXPECT_TRUE (session->save());
    EXPECT_TRUE (session->saveOwedAfterExport());
    EXPECT_EQ (host.lines[host.lines.size() - 1], "saving when the export finishes");
    EXPECT_EQ (host.viewsWritten, 2);
    EXPECT_EQ (host.savesHeard, 2);
    EXPECT_EQ (folder.getChildFile ("session.tracktionedit").getLastModificationTime(), written);
    session->exportRun().running = false;
}
