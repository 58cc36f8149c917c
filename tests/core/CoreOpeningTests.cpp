// Opening a folder, on the edit alone: scratch folders and projects, renames still owed to the
// brain, stems from the folder's audio, device chains, freezes named by the file, and the
// unreadable edit.
#include "daw/session/DawHealing.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawSaving.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ProjectFolders.h"

namespace te = tracktion::engine;

namespace core_opening_tests
{
    using qtest::projectfolders::audioTrackNames;
    using qtest::projectfolders::writeSineWav;
}

// Adds nothing to its base: home(), folder() and engine, used throughout, come from
// EngineHomeTest.
class CoreOpening : public qtest::projectfolders::EngineHomeTest
{
};

TEST_F (CoreOpening, ScratchFoldersAndProjects)
{
    // scratch is the answer expected from folderIsNotAProject. It is true when the folder holds
    // something whose name does not start with a dot, and no file called session.json,
    // library.tracktion or session.tracktionedit. An empty folder and one with dot entries alone
    // both give false.
    struct Case { const char* name; std::vector<const char*> files; std::vector<const char*> folders; bool scratch; };
    const Case cases[] = {
        { "Empty",       {},                                       {},          false },
        { "DotsOnly",    { ".DS_Store", ".hidden" },               { ".git" },  false },
        { "Song",        { "song.wav", "notes.txt" },              {},          true },
        { "SubfolderOnly", {},                                     { "Audio" }, true },
        { "WithSession", { "song.wav", "session.json" },           {},          false },
        { "WithLibrary", { "song.wav", "library.tracktion" },      {},          false },
        { "WithEdit",    { "song.wav", "session.tracktionedit" },  {},          false },
        // A marker must be a file: a folder of that name marks nothing.
        { "EditFolder",  { "song.wav" },                           { "session.tracktionedit" }, true },
    };

    for (const auto& c : cases)
    {
        auto f = folder (c.name);
        for (auto* name : c.files)
            f.getChildFile (name).replaceWithText ("x");
        for (auto* name : c.folders)
            f.getChildFile (name).createDirectory();

        EXPECT_EQ (dawsession::folderIsNotAProject (f), c.scratch) << c.name;
    }

    // A missing path and a path to a plain file also answer false, so false does not prove that a
    // project is there.
    EXPECT_FALSE (dawsession::folderIsNotAProject (home().getChildFile ("Missing")));
    auto plainFile = home().getChildFile ("file.txt");
    plainFile.replaceWithText ("x");
    EXPECT_FALSE (dawsession::folderIsNotAProject (plainFile));
}

TEST_F (CoreOpening, PendingRenamesAreTakenOnceWhateverTheFileHolds)
{
    // expected has one string per rename, its two names joined by a newline, so { "a\nb" } is a
    // single entry. An element that is not an array of exactly two is dropped without losing its
    // neighbours: in the second row ["a","b"] alone survives. Numbers become text, so [1,2] gives
    // "1\n2". Text whose root is not an array gives an empty list.
    struct Case { const char* text; juce::StringArray expected; };
    const Case cases[] = {
        { R"([["a","b"],["x","y","z"]])",           { "a\nb" } },
        { R"([["a","b"],"c",["d"],{"x":"y"}])",     { "a\nb" } },
        { R"([[1,2]])",                             { "1\n2" } },
        { R"({"a":"b"})",                           {} },
        { "not json at all",                        {} },
        { "",                                       {} },
    };

    auto brain = folder ("Brain");
    auto file = brain.getChildFile ("pending-renames.json");

    for (const auto& c : cases)
    {
        // The pass before took the file away, so it is written anew. A failed write has to stop
        // the test: a missing file also gives an empty list, and the last three rows would pass
        // without testing anything.
        ASSERT_TRUE (file.replaceWithText (c.text));
        EXPECT_EQ (dawsession::takePendingRenames (brain), c.expected) << c.text;
        // The file goes even when nothing in it could be used, so bad text is not met again at the
        // next call.
        EXPECT_FALSE (file.exists()) << c.text;
    }

    EXPECT_TRUE (dawsession::takePendingRenames (brain).isEmpty());
}

TEST_F (CoreOpening, StemsComeFirstAndOthersFollowIgnoringCase)
{
    // Vocals, drums, bass and other lead in that order and the rest follow by name, both
    // regardless of case, while a track keeps its file's spelling: z, OTHER, b, Bass, drums
    // becomes drums, Bass, OTHER, b, z. The whole name has to be "master" for a file to be left
    // out, so "masters" is an ordinary track.
    struct Case { const char* name; std::vector<const char*> files; juce::StringArray tracks; juce::StringArray masters; };
    const Case cases[] = {
        { "Three",  { "Drums.WAV", "vocals.wav", "a.wav" },                         { "vocals", "Drums", "a" }, {} },
        { "Four",   { "z.wav", "OTHER.wav", "b.wav", "Bass.wav", "drums.wav" },     { "drums", "Bass", "OTHER", "b", "z" }, {} },
        { "Master", { "Master.wav", "keys.wav", "masters.wav" },                    { "keys", "masters" }, { "Master.wav" } },
    };

    for (const auto& c : cases)
    {
        auto f = folder (c.name);
        for (auto* name : c.files)
            core_opening_tests::writeSineWav (f.getChildFile (name));

        auto edit = te::createEmptyEdit (*engine, f.getChildFile ("session.tracktionedit"));
        juce::StringArray masters, same;
        // googletest allows one stdout capture at a time, so it is closed straight after the call,
        // before an assertion can leave the test or the next case opens another.
        testing::internal::CaptureStdout();
        const auto made = dawsession::loadProjectStems (*edit, f, &masters, &same);
        const auto out = juce::String (testing::internal::GetCapturedStdout());

        EXPECT_EQ (made, c.tracks) << c.name;
        // The whole list of names is compared, so a spare empty track left behind would fail here.
        EXPECT_EQ (core_opening_tests::audioTrackNames (*edit), c.tracks) << c.name;
        EXPECT_EQ (masters, c.masters) << c.name;
        EXPECT_TRUE (same.isEmpty());

        juce::String expectedOut;
        for (auto& m : c.masters)
            expectedOut << "[PelvaronDAW] left out: '" << m << "' - a stem cannot be named 'master', which is the master bus "
                        << "(rename the file to bring it in as a track)\n";
        EXPECT_EQ (out, expectedOut) << c.name;

        // Each track holds one clip named like it, over the whole file (0.25 s).
        for (auto* t : te::getAudioTracks (*edit))
        {
            ASSERT_EQ (t->getClips().size(), 1);
            EXPECT_EQ (t->getClips()[0]->getName(), t->getName());
            EXPECT_NEAR (t->getClips()[0]->getPosition().getLength().inSeconds(), 0.25, 1.0e-6);
        }
    }
}

TEST_F (CoreOpening, NamesThatCollideAtSixtyFourCharactersKeepTheSmallerFile)
{
    auto f = folder ("Long");
    // The two long names have 65 characters and differ in the last one alone, so cutting them to
    // 64 makes them equal.
    const auto stem = juce::String::repeatedString ("n", 64);
    // The "b" file is written before the "a" file, yet "a" is kept: the name decides, not which
    // file was made first.
    core_opening_tests::writeSineWav (f.getChildFile (stem + "b.wav"));
    core_opening_tests::writeSineWav (f.getChildFile (stem + "a.wav"));
    core_opening_tests::writeSineWav (f.getChildFile ("short.wav"));

    auto edit = te::createEmptyEdit (*engine, f.getChildFile ("session.tracktionedit"));
    juce::StringArray masters, same;
    testing::internal::CaptureStdout();
    const auto made = dawsession::loadProjectStems (*edit, f, &masters, &same);
    const auto out = juce::String (testing::internal::GetCapturedStdout());

    // 64 characters is all a track's name holds, so both long names fit to the stem itself.
    EXPECT_EQ (made, juce::StringArray (stem, "short"));
    // The list gives the file's full name with its extension, which still tells the two files
    // apart.
    EXPECT_EQ (same, juce::StringArray (stem + "b.wav"));
    EXPECT_TRUE (masters.isEmpty());
    EXPECT_EQ (out, "[PelvaronDAW] left out: '" + stem + "b.wav' - its name fits to the same 64 characters as another "
                    "file's, and a track's name holds 64\n");
    EXPECT_EQ (te::getAudioTracks (*edit)[0]->getClips()[0]->getName(), stem);
}

TEST_F (CoreOpening, AFileThatIsNotAudioLeavesItsTrackToTheNext)
{
    auto f = folder ("Mixed");
    core_opening_tests::writeSineWav (f.getChildFile ("a.wav"));
    // The bad files stand in the middle and at the end because their effects differ: the track
    // meant for b is taken over by c, while the one meant for d has no follower and stays empty.
    f.getChildFile ("b.wav").replaceWithText ("this is no audio");
    core_opening_tests::writeSineWav (f.getChildFile ("c.wav"));
    f.getChildFile ("d.wav").replaceWithText ("nor this");

    auto edit = te::createEmptyEdit (*engine, f.getChildFile ("session.tracktionedit"));
    testing::internal::CaptureStdout();
    const auto made = dawsession::loadProjectStems (*edit, f, nullptr, nullptr);
    EXPECT_EQ (juce::String (testing::internal::GetCapturedStdout()), "") << "passed over without a message";

    EXPECT_EQ (made, juce::StringArray ("a", "c"));
    // The last file was skipped, so one empty track remains after the stems.
    auto tracks = te::getAudioTracks (*edit);
    // Two loaded files and the track left over from d make three. The assertion also guards the
    // index below.
    ASSERT_EQ (tracks.size(), 3);
    EXPECT_EQ (tracks[2]->getClips().size(), 0);
}

TEST_F (CoreOpening, EveryTrackAndTheMasterGetAChainFirst)
{
    auto edit = te::createEmptyEdit (*engine, home().getChildFile ("Chains/session.tracktionedit"));
    edit->ensureNumberOfAudioTracks (3);
    const auto tracks = te::getAudioTracks (*edit);
    const int pluginsBefore = tracks[0]->pluginList.size();

    // insertTrackedNodes puts the master volume back to 0 dB unless it is already next to it: -6
    // becomes 0, while 0.005 stays 0.005. The tolerance of 0.001 below is fine enough to tell
    // 0.005 from 0.
    struct Case { float masterDb; float expected; };
    for (auto c : { Case { -6.0f, 0.0f }, Case { 0.005f, 0.005f } })
    {
        edit->getMasterVolumePlugin()->setVolumeDb (c.masterDb);
        auto nodes = dawsession::insertTrackedNodes (*edit, { "A", "B" });
        EXPECT_NEAR (edit->getMasterVolumePlugin()->getVolumeDb(), c.expected, 1.0e-3) << c.masterDb;

        ASSERT_EQ (nodes.size(), 3u) << "A, B and master; the third track has no name";
        // The new chain has to be first in the list, ahead of what the track already had. In the
        // second pass the chain from the first is still there, so the map must give the newer one
        // in front of it.
        EXPECT_EQ (nodes["A"], tracks[0]->pluginList[0]);
        EXPECT_EQ (nodes["B"], tracks[1]->pluginList[0]);
        // A track beyond the given names gets a chain too, but no entry in the map, so it is
        // looked up through the track.
        EXPECT_NE (dynamic_cast<te::DeviceChainPlugin*> (tracks[2]->pluginList[0]), nullptr);
        EXPECT_EQ (nodes["master"], edit->getMasterPluginList()[0]);
    }

    EXPECT_EQ (tracks[0]->pluginList.size(), pluginsBefore + 2) << "one chain per call";
}

TEST_F (CoreOpening, FreezesNamedByTheFileAndThoseLostAtLoad)
{
    juce::ValueTree state ("EDIT");
    auto track = [] (const juce::Identifier& type, const char* name, const char* prop)
    {
        juce::ValueTree t (type);
        t.setProperty ("name", name, nullptr);
        if (prop != nullptr)
            t.setProperty (prop, true, nullptr);
        return t;
    };

    state.appendChild (track ("TRACK", "Solo", "frozenIndividually"), nullptr);
    state.appendChild (track ("TRACK", "Plain", "frozen"), nullptr);       // a group freeze of a plain track is not named
    auto folderTrack = track ("FOLDERTRACK", "Group", nullptr);
    // A group freeze is named when the track is a bus, and tracks inside a folder track are found
    // as well.
    folderTrack.appendChild (track ("TRACK", "bus:Drums", "frozen"), nullptr);
    folderTrack.appendChild (track ("TRACK", "Inner", "frozenIndividually"), nullptr);
    state.appendChild (folderTrack, nullptr);
    state.appendChild (track ("CLIP", "NotATrack", "frozenIndividually"), nullptr);

    std::vector<dawsession::FreezeSaid> said;
    dawsession::freezesTheFileNames (state, said);
    // The flag is true for a group freeze ("frozen") and false for an individual one
    // ("frozenIndividually"). The list follows the order of the tree, so the folder's tracks come
    // after Solo.
    const std::vector<dawsession::FreezeSaid> expected { { "Solo", false }, { "bus:Drums", true }, { "Inner", false } };
    EXPECT_EQ (said, expected);

    auto edit = te::createEmptyEdit (*engine, home().getChildFile ("Frozen/session.tracktionedit"));
    edit->ensureNumberOfAudioTracks (2);
    auto tracks = te::getAudioTracks (*edit);
    tracks[0]->setName ("Solo");
    // This edit plays the loaded one: Solo is frozen as the file said, bus:Drums is not, and no
    // track is called Inner. Tracks are matched to the list by name.
    tracks[0]->setFrozen (true, te::FreezeType::individualFreeze);
    tracks[1]->setName ("bus:Drums");   // came back unfrozen

    const std::vector<dawsession::FreezeSaid> lost { { "bus:Drums", true } };
    EXPECT_EQ (dawsession::freezesLostAtLoad (*edit, expected), lost) << "Inner no longer exists and is not listed";
}

TEST_F (CoreOpening, UnreadableEditIsMovedOrCopiedButNeverReplaced)
{
    auto f = folder ("Aside");
    auto editFile = f.getChildFile ("session.tracktionedit");

    editFile.replaceWithText ("<<< not an edit");
    auto moved = dawsession::keepUnreadableEdit (editFile, "20260101-101010");
    EXPECT_TRUE (moved.moved);
    EXPECT_EQ (moved.file, f.getChildFile ("session.corrupt-20260101-101010.tracktionedit"));
    EXPECT_EQ (moved.file.loadFileAsString(), "<<< not an edit");
    EXPECT_FALSE (editFile.exists());

    // Whatever already has the name is left alone, and then nothing can be kept.
    for (bool asFolder : { false, true })
    {
        editFile.replaceWithText ("<<< again");
        auto other = f.getChildFile ("session.corrupt-20260101-121212.tracktionedit");
        // Clears what the pass before left, since a plain file of that name would block making the
        // folder.
        other.deleteRecursively();
        if (asFolder)
            other.getChildFile ("inside").create();
        else
            other.replaceWithText ("an earlier kept file");

        auto none = dawsession::keepUnreadableEdit (editFile, "20260101-121212");
        // An empty File says that nothing was kept; the unreadable edit is then still at its own
        // path.
        EXPECT_EQ (none.file, juce::File());
        EXPECT_FALSE (none.moved);
        EXPECT_EQ (editFile.loadFileAsString(), "<<< again");
        EXPECT_EQ (other.isDirectory(), asFolder);
        if (! asFolder)
            EXPECT_EQ (other.loadFileAsString(), "an earlier kept file");
    }
}

TEST_F (CoreOpening, EditsLoadWithTheirIdOrThroughTheEngineOrNotAtAll)
{
    auto f = folder ("Loads");
    auto withId = f.getChildFile ("withId.tracktionedit");
    const auto id = te::ProjectItemID::createNewID (77);
    {
        te::Edit::Options options { *engine, te::Edit::createEmptyEditState (id), id };
        options.editFileRetriever = [withId] { return withId; };
        auto made = te::Edit::createEdit (std::move (options));
        made->ensureNumberOfAudioTracks (1);
        te::getAudioTracks (*made)[0]->setName ("Keys");
        // ops refers to the edit, so it is declared later and destroyed first. The braces end both
        // before the file is loaded again.
        te::EditFileOperations ops (*made);
        ASSERT_TRUE (ops.saveAs (withId, true));
    }

    auto loaded = dawsession::loadEditForProject (*engine, withId, f, nullptr);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getProjectItemID(), id);
    EXPECT_EQ (loaded->getEditFile(), withId);
    EXPECT_EQ (core_opening_tests::audioTrackNames (*loaded), juce::StringArray ("Keys"));

    // Without an id the engine's own loader decides; text that is no edit gives nothing.
    auto plain = f.getChildFile ("plain.tracktionedit");
    plain.replaceWithText ("<EDIT/>");
    EXPECT_NE (dawsession::loadEditForProject (*engine, plain, f, nullptr), nullptr);

    auto garbage = f.getChildFile ("garbage.tracktionedit");
    garbage.replaceWithText ("<<< not an edit");
    // An entry left from an earlier load. It has to go even when the load gives null, or the
    // caller would take it for a freeze lost by this edit.
    std::vector<dawsession::FreezeSaid> lost { { "stale", false } };
    EXPECT_EQ (dawsession::loadEditForProject (*engine, garbage, f, &lost), nullptr);
    EXPECT_TRUE (lost.empty()) << "the list is cleared first";
}
