// Importing DAWproject files: real files written by another workstation, archives the
// tests write themselves to try the unpacking's limits, and the track order and names on
// edits the tests build.
#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawprojectImport.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/DawprojectFiles.h"
#include "tests/support/ProjectFolders.h"

namespace te = tracktion::engine;

namespace dawproject_import_tests
{
    using app_dawproject_files::copyOfRealFile;

    /** One entry of a written archive: its stored name and text, or a file to add as is
        (a symbolic link is stored marked as one). */
    struct Entry
    {
        // An entry whose file is left at its default is written from its text. That includes an
        // empty text, as for a bare folder name such as "audio/".
        juce::String name, text;
        juce::File file {};
    };

    // Stores the entries uncompressed, in the order given and under exactly the names given. The
    // names are not checked or tidied here, which lets a test store paths an ordinary archiver
    // would not produce.
    inline juce::File writeArchive (const juce::File& zipFile, const std::vector<Entry>& entries)
    {
        juce::ZipFile::Builder builder;

        for (const auto& e : entries)
        {
            if (e.file != juce::File())
                builder.addFile (e.file, 0, e.name);
            else
                builder.addEntry (new juce::MemoryInputStream (e.text.toRawUTF8(), e.text.getNumBytesAsUTF8(), true), 0,
                                  e.name, juce::Time::getCurrentTime());
        }

        // The output stream would otherwise append to an archive left at this path.
        zipFile.deleteFile();
        juce::FileOutputStream out (zipFile);
        EXPECT_TRUE (out.openedOk());
        EXPECT_TRUE (builder.writeToStream (out, nullptr));
        return zipFile;
    }

    /** The minimal project, with a clip naming each archive path given (the only media an
        import unpacks are those the project names). */
    inline juce::String namingProjectXml (const juce::StringArray& paths)
    {
        // Ampersands are escaped before quotes. The other way round, the ampersand of a fresh
        // &quot; would be escaped again: a"b would become a&amp;quot;b and name a different file.
        juce::String clips;
        for (const auto& path : paths)
            clips << "<Clip time=\"0\" duration=\"1\"><Audio channels=\"1\" sampleRate=\"44100\" duration=\"1\"><File path=\""
                  << path.replace ("&", "&amp;").replace ("\"", "&quot;") << "\"/></Audio></Clip>";

        // The clips all sit on the lane of t1, the one track, so a successful import of this
        // project reports just "Kick".
        return R"(<?xml version="1.0" encoding="UTF-8"?>
<Project version="1.0">
  <Transport><Tempo unit="bpm" value="120"/></Transport>
  <Structure>
    <Track contentType="audio" loaded="true" id="t1" name="Kick">
      <Channel audioChannels="2" role="regular" solo="false" id="c1"/>
    </Track>
  </Structure>
  <Arrangement id="a1"><Lanes timeUnit="beats"><Clips track="t1">)" + clips + R"(</Clips></Lanes></Arrangement>
</Project>)";
    }


    /** Relative paths of the files below a folder (links not followed), sorted. */
    inline juce::StringArray filesBelow (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& e : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            names.add (e.getFile().getRelativePathFrom (folder));
        // Folder iteration has no promised order, so the list is sorted before it is compared. The
        // sort minds case, which puts "Other/LOUD.WAV" ahead of "audio/kick.wav"; expected lists
        // must be written in that order.
        names.sort (false);
        return names;
    }

    struct SavedTrack
    {
        juce::String name, kind;
        bool chain = false;
    };

    // Looks for the plugin by its type name, so it tells whether a chain is present and says
    // nothing about what the chain holds.
    inline bool hasChain (te::PluginList& list)
    {
        for (auto* p : list)
            if (p->getPluginType() == te::DeviceChainPlugin::xmlTypeName)
                return true;
        return false;
    }
}

class DawDawprojectImport : public qtest::projectfolders::EngineHomeTest
{
protected:
    /** Loads the folder's saved edit and lists its audio tracks; `masterChain` tells
        whether the master carries its chain. */
    std::vector<dawproject_import_tests::SavedTrack> savedTracks (const juce::File& project, bool& masterChain)
    {
        // Reads the edit back from disk, so the tests judge what the import saved and not what it
        // held in memory.
        auto edit = dawsession::loadEditForProject (*engine, project.getChildFile ("session.tracktionedit"), project, nullptr);
        std::vector<dawproject_import_tests::SavedTrack> out;
        // Set before the early return, so the caller gets a defined value even when no edit loads.
        masterChain = false;
        // The failure is recorded and an empty list returned. A caller must therefore check the
        // size before indexing.
        if (edit == nullptr)
        {
            ADD_FAILURE() << "no edit in " << project.getFullPathName();
            return out;
        }

        for (auto* t : te::getAudioTracks (*edit))
            out.push_back ({ t->getName(), t->state[storedids::trackKind].toString(),
                             dawproject_import_tests::hasChain (t->pluginList) });

        masterChain = dawproject_import_tests::hasChain (edit->getMasterPluginList());
        return out;
    }

    // Builds an unsaved edit holding exactly one audio track per name, in the given order.
    // Starting from zero tracks matters: a default track would shift every index and join the
    // results.
    std::unique_ptr<te::Edit> editWithTracks (const juce::StringArray& names)
    {
        te::Edit::Options options { *engine, {}, te::ProjectItemID::createNewID (0) };
        options.numAudioTracks = 0;
        auto edit = te::Edit::createEdit (std::move (options));
        edit->ensureNumberOfAudioTracks (names.size());
        for (int i = 0; i < names.size(); ++i)
            te::getAudioTracks (*edit)[i]->setName (names[i]);
        return edit;
    }

    // Reads the names in the edit's own track order, so it serves to check both renaming and
    // reordering.
    static juce::StringArray trackNames (te::Edit& edit)
    {
        juce::StringArray out;
        for (auto* t : te::getAudioTracks (edit))
            out.add (t->getName());
        return out;
    }
};

TEST_F (DawDawprojectImport, RealFilesKeepTheirTrackOrderKindsAndChains)
{
    using namespace dawproject_import_tests;
    const auto file = copyOfRealFile ("note-regions.dawproject", home());
    const auto project = home().getChildFile ("note-regions");

    // Starts filled to show that a successful import replaces the list's contents and does not
    // append to them.
    juce::StringArray names { "untouched" };
    const auto result = dawsession::importDawproject (*engine, file, project, &names);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    // The effect channel is a return.
    EXPECT_EQ (names, juce::StringArray ({ "Inst 1", "Inst 2", "Inst 3", "return:FX 1" }));
    EXPECT_TRUE (project.getChildFile ("session.tracktionedit").existsAsFile());
    EXPECT_TRUE (project.getChildFile ("Imported").isDirectory());
    // The media folder is made even when the project brings no media, and here it stays empty.
    EXPECT_TRUE (filesBelow (project.getChildFile ("Imported")).isEmpty());

    bool masterChain = false;
    const auto tracks = savedTracks (project, masterChain);
    // An assertion that ends the test, because the loop below indexes the four kinds by track
    // number.
    ASSERT_EQ (tracks.size(), 4u);
    // In track order. The last entry is the return, which is saved with the kind "audio" like an
    // ordinary audio track.
    const char* kinds[] = { "midi", "midi", "midi", "audio" };
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        // The saved name includes the "return:" prefix, so the list handed to the caller and the
        // edit on disk must agree to the letter.
        EXPECT_EQ (tracks[i].name, names[(int) i]);
        EXPECT_EQ (tracks[i].kind, kinds[i]) << tracks[i].name;
        EXPECT_TRUE (tracks[i].chain) << tracks[i].name;
        // The master's chain belongs on the edit's master plugin list, checked after the loop; it
        // must not arrive as a further audio track.
        EXPECT_FALSE (tracks[i].name.equalsIgnoreCase ("master"));
    }
    EXPECT_TRUE (masterChain);

    // The other two real files.
    const std::pair<const char*, juce::StringArray> others[] = {
        { "automation.dawproject", { "Inst 1", "return:FX 1" } },
        { "eq.dawproject", { "Inst 1", "return:EQ+" } },
    };
    for (const auto& [name, expected] : others)
    {
        juce::StringArray got;
        const auto copy = copyOfRealFile (name, home());
        // Each copy goes to a free folder of its own, because a folder that already holds a
        // project is refused.
        const auto r = dawsession::importDawproject (*engine, copy, dawsession::freeFolderBeside (copy), &got);
        EXPECT_TRUE (r.wasOk()) << name << ": " << r.getErrorMessage();
        EXPECT_EQ (got, expected) << name;
    }
}

TEST_F (DawDawprojectImport, UnpackingWritesOnlyMediaInsideImported)
{
    using namespace dawproject_import_tests;
    // Stands for the user's other files: the test ends by checking that this folder holds what it
    // held at the start.
    const auto outside = folderInHome ("Outside");
    const auto linkTarget = outside.getChildFile ("pointed.wav");
    linkTarget.replaceWithText ("outside");
    const auto link = home().getChildFile ("a-link.wav");
    // Stored below as "audio/link.wav", a harmless name, so that only the entry's being a link can
    // keep it out.
    ASSERT_TRUE (linkTarget.createSymbolicLink (link, true));

    const auto absoluteTarget = outside.getChildFile ("absolute.wav");
    // Each crafted media path is also named by the project. An entry that stays out is thus left
    // out for its path or kind and not because no clip asks for it.
    juce::StringArray named { "audio/kick.wav", "../evil.wav", "a/../b.wav", "a..b.wav", "audio/notes.txt", "Other/LOUD.WAV",
                              "plugins/state.bin", "audio/link.wav", "~/tilde.wav", "~\\tilde2.wav" };
    // juce::File::getChildFile returns an absolute path as it is, and on POSIX systems it takes a
    // leading "~" as absolute too. Simply joining such names to the "Imported" folder would land
    // outside it.
    named.add (absoluteTarget.getFullPathName());
    const auto zip = writeArchive (home().getChildFile ("crafted.dawproject"),
                                   { { "project.xml", namingProjectXml (named) },
                                     { "audio/kick.wav", "kick" },
                                     { "../evil.wav", "evil" },
                                     { "a/../b.wav", "b" },
                                     { "a..b.wav", "ab" },
                                     { "audio/notes.txt", "notes" },
                                     { "Other/LOUD.WAV", "loud" },
                                     { "plugins/state.bin", "state" },
                                     { "audio/", "" },
                                     { "audio/link.wav", {}, link },
                                     { absoluteTarget.getFullPathName(), "absolute" },
                                     { "~/tilde.wav", "tilde" },
                                     { "~\\tilde2.wav", "tilde" } });

    const auto project = home().getChildFile ("Crafted");
    juce::StringArray names;
    const auto result = dawsession::importDawproject (*engine, zip, project, &names);
    // Entries that may not be unpacked are passed over; they do not make the whole import fail.
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (names, juce::StringArray ({ "Kick" }));

    const auto imported = project.getChildFile ("Imported");
    // The extension is matched whatever its case, so LOUD.WAV comes through. "a..b.wav" is
    // expected to stay out along with the real parent steps, although its two dots are only part
    // of a file name.
    EXPECT_EQ (filesBelow (imported), juce::StringArray ({ "Other/LOUD.WAV", "audio/kick.wav", "audio/notes.txt" }));
    EXPECT_EQ (imported.getChildFile ("audio/kick.wav").loadFileAsString(), "kick");
    EXPECT_FALSE (absoluteTarget.exists());
    EXPECT_FALSE (home().getChildFile ("tilde.wav").exists());
    EXPECT_FALSE (home().getChildFile ("tilde2.wav").exists());
    // "../evil.wav" would land in the project folder if joined to "Imported", and here in the home
    // folder if joined to the project folder, so both places are checked.
    EXPECT_FALSE (home().getChildFile ("evil.wav").exists());
    EXPECT_FALSE (project.getChildFile ("evil.wav").exists());
    // Covers both the absolute path and anything else that might have been written beside the
    // link's target.
    EXPECT_EQ (filesBelow (outside), juce::StringArray ({ "pointed.wav" }));
    // Unpacking the link and then writing through it would show as changed text here.
    EXPECT_EQ (linkTarget.loadFileAsString(), "outside");
}

TEST_F (DawDawprojectImport, UnpackingIntoAnExistingFolderNeverWritesThroughALink)
{
    using namespace dawproject_import_tests;
    // The second file lies one folder deeper, so that in the linked folder case below an import
    // would have to create a folder as well as write a file.
    const auto zip = writeArchive (home().getChildFile ("kick.dawproject"),
                                   { { "project.xml", namingProjectXml ({ "audio/kick.wav", "audio/more/snare.wav" }) },
                                     { "audio/kick.wav", "archive kick" },
                                     { "audio/more/snare.wav", "snare" } });
    const auto outside = folderInHome ("Outside");
    const auto pointed = outside.getChildFile ("mine.wav");
    pointed.replaceWithText ("mine");

    // A link standing at the entry's own path is replaced; what it pointed at stays.
    {
        const auto project = folderInHome ("LinkAtFile");
        const auto at = project.getChildFile ("Imported/audio/kick.wav");
        // The parent folders are real ones here; just the last step of the path is a link.
        ASSERT_TRUE (at.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (pointed.createSymbolicLink (at, true));

        ASSERT_TRUE (dawsession::importDawproject (*engine, zip, project, nullptr).wasOk());
        // The text alone would not prove the replacement, since reading through a link to an
        // overwritten target would give the same string. The link itself must be gone and the
        // target unchanged.
        EXPECT_FALSE (at.isSymbolicLink());
        EXPECT_EQ (at.loadFileAsString(), "archive kick");
        EXPECT_EQ (pointed.loadFileAsString(), "mine");
    }

    // A linked folder on the way: nothing is written there, and what is there stays.
    {
        const auto project = folderInHome ("LinkAtFolder");
        const auto kept = outside.getChildFile ("kick.wav");
        // Has the name of the archive's kick.wav, so a write through the linked folder would
        // overwrite it.
        kept.replaceWithText ("kept");
        ASSERT_TRUE (project.getChildFile ("Imported").createDirectory().wasOk());
        // With this link, "audio/kick.wav" leads to kick.wav in Outside, and
        // "audio/more/snare.wav" would need a new folder "more" there.
        ASSERT_TRUE (outside.createSymbolicLink (project.getChildFile ("Imported/audio"), true));

        // The import still succeeds, although neither media file can be placed.
        ASSERT_TRUE (dawsession::importDawproject (*engine, zip, project, nullptr).wasOk());
        EXPECT_EQ (kept.loadFileAsString(), "kept");
        EXPECT_EQ (filesBelow (outside), juce::StringArray ({ "kick.wav", "mine.wav" }));
        EXPECT_FALSE (outside.getChildFile ("more").exists());
    }
}

TEST_F (DawDawprojectImport, UnpackingStopsAtItsByteBudget)
{
    using namespace dawproject_import_tests;
    // The sizes come to 190 bytes. The entry that is too large stands in the middle, so the last
    // one tells whether unpacking passes over it or gives up there.
    const auto zip = writeArchive (home().getChildFile ("big.dawproject"),
                                   { { "audio/a.wav", juce::String::repeatedString ("a", 40) },
                                     { "audio/b.wav", juce::String::repeatedString ("b", 100) },
                                     { "audio/c.wav", juce::String::repeatedString ("c", 50) } });
    const auto folder = folderInHome ("Budget");
    // The unpacking is called directly on the opened archive, with no import around it, so this
    // archive needs no project.xml.
    juce::ZipFile archive (zip);

    // 40 fit, 100 would pass the 95 left over 55, 50 still fit.
    EXPECT_EQ (dawsession::unpackDawprojectMedia (archive, folder, 95), juce::StringArray ({ "audio/a.wav", "audio/c.wav" }));
    // The disk must match the returned list: an entry over the budget may not leave a partly
    // written file.
    EXPECT_EQ (filesBelow (folder), juce::StringArray ({ "audio/a.wav", "audio/c.wav" }));
}

TEST_F (DawDawprojectImport, RefusalsLeaveNothingBehind)
{
    using namespace dawproject_import_tests;
    const auto junk = home().getChildFile ("junk.dawproject");
    junk.replaceWithText ("not a zip at all");
    const auto readError = juce::String::fromUTF8 ("couldn't read junk.dawproject \xe2\x80\x94 is it a .dawproject? "
                                                   "It is not a zip archive.");

    // Into a new folder: no folder is left.
    const auto fresh = home().getChildFile ("Fresh");
    // The refusal must leave this marker alone.
    juce::StringArray names { "untouched" };
    auto r = dawsession::importDawproject (*engine, junk, fresh, &names);
    EXPECT_EQ (r.getErrorMessage(), readError);
    EXPECT_FALSE (fresh.exists());
    EXPECT_EQ (names, juce::StringArray ({ "untouched" }));

    // Into an existing folder: only "Imported" goes; a link inside goes as a link.
    const auto existing = folderInHome ("Existing");
    existing.getChildFile ("notes.txt").replaceWithText ("mine");
    const auto outside = folderInHome ("Outside");
    outside.getChildFile ("keep.wav").replaceWithText ("keep");
    ASSERT_TRUE (existing.getChildFile ("Imported").createDirectory().wasOk());
    // Clearing "Imported" has to delete this link without descending into it, or keep.wav in
    // Outside would be lost.
    ASSERT_TRUE (outside.createSymbolicLink (existing.getChildFile ("Imported/linked"), true));
    r = dawsession::importDawproject (*engine, junk, existing, nullptr);
    EXPECT_EQ (r.getErrorMessage(), readError);
    EXPECT_FALSE (existing.getChildFile ("Imported").exists());
    EXPECT_TRUE (existing.getChildFile ("notes.txt").existsAsFile());
    EXPECT_EQ (outside.getChildFile ("keep.wav").loadFileAsString(), "keep");

    // The checks before anything is made.
    const auto missing = home().getChildFile ("gone.dawproject");
    // The destination used is the one shown above not to exist, so the last check of this test
    // also covers this call.
    EXPECT_EQ (dawsession::importDawproject (*engine, missing, fresh, nullptr).getErrorMessage(),
               "no such file: " + missing.getFullPathName());
    const auto aFile = home().getChildFile ("plain.txt");
    aFile.replaceWithText ("x");
    // The source is still the junk archive, yet the message is about the destination. That fixes
    // the order: the destination is checked before the archive is opened.
    EXPECT_EQ (dawsession::importDawproject (*engine, junk, aFile, nullptr).getErrorMessage(), "plain.txt is a file, not a folder");
    const auto project = folderInHome ("Taken");
    // The edit's file name is what marks a folder as a project here.
    project.getChildFile ("session.tracktionedit").replaceWithText ("<EDIT/>");
    EXPECT_EQ (dawsession::importDawproject (*engine, junk, project, nullptr).getErrorMessage(),
               juce::String::fromUTF8 ("Taken is already a Quorvel project \xe2\x80\x94 import into a new folder"));
    // This refusal comes before the media folder is made, so there is nothing to clear away.
    EXPECT_FALSE (project.getChildFile ("Imported").exists());
    EXPECT_FALSE (fresh.exists());
}

TEST_F (DawDawprojectImport, TrackOrderFollowsTheStructure)
{
    struct Case
    {
        juce::StringArray created, structure, expected;
    };
    // In the second case one name alone is found, and nothing moves. In the third, Drums and Keys
    // are found and go first in the structure's order, Ghost matches no track and is passed over,
    // and Pad and Lead follow in the order they were created. In the fourth, the repeated name
    // takes one track for each mention.
    const Case cases[] = {
        { { "Keys", "Drums", "Bass" }, { "Drums", "Bass", "Keys" }, { "Drums", "Bass", "Keys" } },
        { { "Keys", "Drums", "Bass" }, { "Drums" }, { "Keys", "Drums", "Bass" } },
        { { "Pad", "Keys", "Lead", "Drums" }, { "Drums", "Ghost", "Keys" }, { "Drums", "Keys", "Pad", "Lead" } },
        { { "Bass", "Keys", "Bass" }, { "Keys", "Bass", "Bass" }, { "Keys", "Bass", "Bass" } },
    };

    for (const auto& c : cases)
    {
        auto edit = editWithTracks (c.created);
        // Works on the edit in place, so the result is read back from its tracks.
        dawsession::orderTracksLikeStructure (*edit, c.structure);
        EXPECT_EQ (trackNames (*edit), c.expected) << c.created.joinIntoString (",") << " by " << c.structure.joinIntoString (",");
    }
}

TEST_F (DawDawprojectImport, TrackNamesBecomeUsableAndUnique)
{
    // A name of exactly the greatest length the cases expect to be kept, so any added number must
    // take room from the name itself.
    const auto long64 = juce::String::repeatedString ("x", 64);
    struct Case
    {
        juce::StringArray given, expected;
    };
    // Blank names take their position, so the fourth track becomes "Track 4". A repeated 64
    // character name is cut to 62 so that " 2" brings it back to 64. "Master" is numbered even at
    // its first use, and "Master 2" may stand beside "master 2". Spaces are trimmed before names
    // are compared, so " Lead " and "Lead" clash.
    const Case cases[] = {
        { { "Bass", "Bass", "Bass" }, { "Bass", "Bass 2", "Bass 3" } },
        { { "Drums", "", "Keys", "  " }, { "Drums", "Track 2", "Keys", "Track 4" } },
        { { long64, long64 }, { long64, juce::String::repeatedString ("x", 62) + " 2" } },
        { { "bus:Drums", "Master", "master" }, { "bus-Drums", "Master 2", "master 2" } },
        { { " Lead ", "Lead" }, { "Lead", "Lead 2" } },
    };

    for (const auto& c : cases)
    {
        auto edit = editWithTracks (c.given);
        const auto settled = dawsession::settleImportedTrackNames (*edit);
        EXPECT_EQ (settled, c.expected) << c.given.joinIntoString ("|");
        // The returned list and the names on the edit must be the same, as callers may use either.
        EXPECT_EQ (trackNames (*edit), settled);
    }
}
