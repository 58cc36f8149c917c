// Finishing a sample pack: the file check against the manifest (format, rate, length,
// channels, a loop's beats, missing, unreadable and unlisted files), the finished stamp,
// README.txt and the reply; then the zip beside the pack and what other programs find in
// it: no hidden file, no link entry, nothing from outside the pack, no "\" path, and no
// archive at all past the zip format's limits, the older archive left whole. On a session
// with no window, whose pack.finish writes the archive before it answers.
#include "daw/content/SamplePackFinish.h"
#include "daw/content/SamplePacks.h"
#include "daw/session/DawTurnState.h"
#include "tests/support/PackTestSupport.h"
#include "tests/support/PackAudioFiles.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/MessageLoop.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <unistd.h>

namespace core_pack_finish_tests
{
    using packtest::makePack;
    using packtest::runTool;
    using packtest::setLists;
    using packtest::writeSine;
    using packtest::zipEntries;

    /** An AIFF file at a rate with a fraction (which only sox writes: the framework's writer
        keeps whole hertz). */
    void writeAiffAt (const juce::File& file, const juce::String& rate)
    {
        // sox does not make folders, so the file's parent has to exist first.
        file.getParentDirectory().createDirectory();
        juce::ChildProcess sox;
        ASSERT_TRUE (sox.start (juce::StringArray { "sox", "-n", "-r", rate, "-b", "24", "-c", "1",
                                                    file.getFullPathName(), "synth", "0.5", "sine", "440" }));
        // Reading the output to its end waits for sox to be done with it, so the exit code is
        // asked for only afterwards.
        sox.readAllProcessOutput();
        ASSERT_EQ (sox.getExitCode(), 0u);
    }

    // Offers two ways in: finish calls the store directly and hands back its reply, while run goes
    // through the session's command as a caller would.
    class PackFinishFixture : public qtest::SessionTest
    {
    protected:
        void TearDown() override
        {
            // The limits are kept for the whole process, and zeros bring back the program's own.
            // Doing it here covers a test that stopped at a failed assertion, so small limits do
            // not reach the next one.
            samplepacks::setArchiveLimitsForTesting (0, 0);
            SessionTest::TearDown();
            samplepacks::refresh();
        }

        juce::var manifestOf (const juce::File& folder)
        {
            juce::String error;
            return samplepacks::readManifest (folder, error);
        }

        // The returned text is for a pack that could not be finished at all. Problems with its
        // files are not that: they come in the reply, with ok false, and the text stays empty.
        juce::var finish (const juce::File& folder, bool zip = false)
        {
            juce::var reply;
            EXPECT_EQ (samplepacks::finishPack (folder, zip, reply), "");
            return reply;
        }

        /** pack.finish on the session: its archive is written before the reply, which is never
            put off. */
        juce::var run (const juce::String& args, bool turn = true)
        {
            // The flag is shared by the whole process, so it is put back right after the call and
            // before any check is made.
            dawsession::agentTurnActiveFlag() = turn;
            const auto reply = session->run ("pack.finish", juce::JSON::parse (args));
            dawsession::agentTurnActiveFlag() = false;
            EXPECT_FALSE (reply.hasProperty ("deferred")) << juce::JSON::toString (reply);
            return reply;
        }
    };

    // Two suites on one fixture, so the file checks and the archive can be run apart.
    class CorePackFinish : public PackFinishFixture {};
    class CorePackArchive : public PackFinishFixture {};

    // Half a second at 44100 Hz is 22050 samples, the length the tests give writeSine for this
    // entry.
    const char* kickEntry = R"({"name": "Kick", "kind": "kick", "file": "One Shots/Kicks/Kick.wav", "loop": false,
                                "length_s": 0.5, "channels": 1})";

    // The smallest pack shows the bare form of everything that finishing makes: the reply,
    // README.txt and the stamp in the manifest.
    TEST_F (CorePackFinish, AnEmptyPackFinishesWithZeroCountsAndAReadmeEndingAfterItsEmptyLine)
    {
        const auto folder = makePack();
        const auto reply = run (R"({"pack": "p"})");

        // A reply without trouble has neither problems nor error, and zip is there only when an
        // archive was written.
        EXPECT_EQ (packtest::keysOf (reply).joinIntoString (","), "ok,pack,folder,one_shots,loops,instruments,files,bytes");
        EXPECT_TRUE ((bool) reply["ok"]);
        EXPECT_EQ (reply["pack"].toString(), "P");
        EXPECT_EQ (reply["folder"].toString(), folder.getFullPathName());
        for (const auto* key : { "one_shots", "loops", "instruments", "files", "bytes" })
            EXPECT_EQ ((int) reply[key], 0) << key;

        // The empty line that comes before the list of files is written even when the list has
        // nothing in it, so the text ends with two line breaks.
        EXPECT_EQ (folder.getChildFile ("README.txt").loadFileAsString(),
                   "P\n\n0 one-shots, 0 loops, 0 instruments (0 zones)\n"
                   "24-bit, 44.1 kHz. Loops carry their tempo and key in their names and in the files.\n"
                   "Presets/ holds the VESSOM patch each sound was made with.\n\n");

        // The stamp holds the reply's counts and adds the time.
        const auto stamp = manifestOf (folder)["finished"];
        EXPECT_EQ (packtest::keysOf (stamp).joinIntoString (","), "at,one_shots,loops,instruments,files,bytes");
        // A text that is not a time is read as zero milliseconds, so anything above zero means it
        // could be read back.
        EXPECT_TRUE (juce::Time::fromISO8601 (stamp["at"].toString()).toMilliseconds() > 0);
        EXPECT_FALSE (samplepacks::userRoot().getChildFile ("P.zip").exists()) << "no zip unless asked";
    }

    TEST_F (CorePackFinish, RefusalsOfTheCommand)
    {
        makePack();
        EXPECT_EQ (run (R"({"pack": "P", "zip": "yes"})")["error"].toString(), "pack.finish: zip is true or false");
        EXPECT_EQ (run (R"({"zip": true})")["error"].toString(), "pack.finish: pack: the pack's name (pack.list says what there is)");
        // Only the start is compared, since the rest of the text goes on about the packs there
        // are.
        EXPECT_TRUE (run (R"({"pack": "Q"})")["error"].toString().startsWith ("pack.finish: no pack 'Q'"));
        // A lone brace is not JSON, so the manifest fails while being parsed, before any file is
        // looked at.
        samplepacks::userRoot().getChildFile ("P/pack.json").replaceWithText ("{");
        EXPECT_TRUE (run (R"({"pack": "P"})")["error"].toString().startsWith ("pack.finish: ")) << "a broken manifest refuses";
    }

    // Each row builds a pack with one entry, writes its files and expects either a finished pack
    // or exactly one problem. A row therefore has to be right in everything except the point it
    // tests.
    TEST_F (CorePackFinish, EachFileIsCheckedAgainstItsEntry)
    {
        struct Case
        {
            const char* what;
            // Called with the pack's folder once the manifest is in place; it may also put files
            // beside the pack.
            std::function<void (const juce::File& pack)> write;
            juce::String entry;  // the one sound entry (empty: one naming a file outside by its full path)
            const char* problem; // empty: the pack finishes
        };

        const auto kickFile = [] (const juce::File& pack) { return pack.getChildFile ("One Shots/Kicks/Kick.wav"); };
        // The function returned here runs much later, from the table, so it takes its values by
        // copy; references to these parameters would be dead by then.
        const auto wav = [kickFile] (int bits, double rate, int channels, juce::int64 samples)
        {
            return [=] (const juce::File& pack) { writeSine (kickFile (pack), bits, rate, channels, samples); };
        };
        // Tempo and beats come in as text and go into the JSON as they are, so 92.5 stays exactly
        // the number written.
        const auto loop = [] (const char* bpm, const char* beats)
        {
            return juce::String (R"({"name": "Groove", "kind": "drums", "file": "Loops/Drums/Groove.wav", "loop": true, "bpm": )")
                   + bpm + ", \"beats\": " + beats + "}";
        };
        // A loop is counted in samples: 4 beats at 120 BPM last 2 s, which is 88200. At 92.5 BPM
        // they last 240 / 92.5 s, about 114421.6 samples, so 114422 is the nearest whole length
        // and 114421 is refused.
        const auto loopFile = [] (juce::int64 samples)
        {
            return [=] (const juce::File& pack) { writeSine (pack.getChildFile ("Loops/Drums/Groove.wav"), 24, 44100, 2, samples); };
        };

        // The rate may be off by less than half a hertz: 44100.4 and 44099.6 pass and 44099.4 does
        // not. The length has a margin too: against a file of 1.000 s, 0.9985 passes and 0.9974
        // fails, shown as 0.997. A loop has none, and one sample short is a problem. What an entry
        // leaves out, such as the channels, is not checked.
        const Case cases[] = {
            { "the pack's format", wav (24, 44100, 1, 22050), kickEntry, "" },
            { "48 kHz", wav (24, 48000, 1, 24000), R"({"name": "Kick", "file": "One Shots/Kicks/Kick.wav"})",
              "Kick: One Shots/Kicks/Kick.wav is 24-bit 48000 Hz, not 24-bit 44100" },
            { "16-bit", wav (16, 44100, 1, 22050), kickEntry, "Kick: One Shots/Kicks/Kick.wav is 16-bit 44100 Hz, not 24-bit 44100" },
            { "AIFF 0.4 Hz above", [] (const juce::File& p) { writeAiffAt (p.getChildFile ("One Shots/Kicks/Kick.aif"), "44100.4"); },
              R"({"name": "Kick", "file": "One Shots/Kicks/Kick.aif"})", "" },
            { "AIFF 0.4 Hz below", [] (const juce::File& p) { writeAiffAt (p.getChildFile ("One Shots/Kicks/Kick.aif"), "44099.6"); },
              R"({"name": "Kick", "file": "One Shots/Kicks/Kick.aif"})", "" },
            { "AIFF 0.6 Hz below", [] (const juce::File& p) { writeAiffAt (p.getChildFile ("One Shots/Kicks/Kick.aif"), "44099.4"); },
              R"({"name": "Kick", "file": "One Shots/Kicks/Kick.aif"})", "Kick: One Shots/Kicks/Kick.aif is 24-bit 44099.4 Hz, not 24-bit 44100" },
            { "0.0015 s longer", wav (24, 44100, 1, 44100),
              R"({"name": "Kick", "file": "One Shots/Kicks/Kick.wav", "length_s": 0.9985})", "" },
            { "0.0025 s longer", wav (24, 44100, 1, 44100),
              R"({"name": "Kick", "file": "One Shots/Kicks/Kick.wav", "length_s": 0.9974})",
              "Kick: One Shots/Kicks/Kick.wav is 1.000 s, the manifest says 0.997" },
            { "stereo said mono", wav (24, 44100, 2, 22050), kickEntry, "Kick: One Shots/Kicks/Kick.wav has 2 channels, the manifest says 1" },
            { "no channels given", wav (24, 44100, 2, 22050), R"({"name": "Kick", "file": "One Shots/Kicks/Kick.wav"})", "" },
            { "a loop exactly its beats", loopFile (88200), loop ("120", "4"), "" },
            { "a loop a sample short", loopFile (88199), loop ("120", "4"), "Groove: Loops/Drums/Groove.wav is not exactly 4 beats at 120 BPM" },
            { "at 92.5", loopFile (114421), loop ("92.5", "4"), "Groove: Loops/Drums/Groove.wav is not exactly 4 beats at 92.5 BPM" },
            { "at 92.5 exactly", loopFile (114422), loop ("92.5", "4"), "" },
            { "missing", [] (const juce::File&) {}, kickEntry, "Kick: One Shots/Kicks/Kick.wav is not on the disk" },
            { "not audio", [kickFile] (const juce::File& p) { kickFile (p).getParentDirectory().createDirectory(); kickFile (p).replaceWithText ("RIFF?"); },
              kickEntry, "Kick: One Shots/Kicks/Kick.wav cannot be read as audio" },
            { "unlisted audio", [kickFile, wav] (const juce::File& p) { wav (24, 44100, 1, 22050) (p);
                                                                       // The listed Kick is written as well, so the extra
                                                                       // file is the only trouble. Its capital extension
                                                                       // shows that audio is recognised whatever the case.
                                                                       writeSine (p.getChildFile ("Loops/extra.WAV"), 24, 44100, 1, 100); },
              kickEntry, "not in the manifest: Loops/extra.WAV" },
            // The manifest's word never reads a file outside the pack.
            { "a path leaving the pack", [] (const juce::File& p) { writeSine (p.getSiblingFile ("Out.wav"), 24, 44100, 1, 100); },
              R"({"name": "Kick", "file": "../Out.wav"})", "Kick: ../Out.wav is not on the disk" },
            { "an absolute path", [] (const juce::File& p) { writeSine (p.getSiblingFile ("Out.wav"), 24, 44100, 1, 100); },
              "", "is not on the disk" },
            { "a link out of the pack", [] (const juce::File& p)
              {
                  // The file outside is real audio in the pack's format. If the link were followed
                  // it would be read without complaint, so the problem can only come from where it
                  // leads.
                  writeSine (p.getSiblingFile ("Out.wav"), 24, 44100, 1, 100);
                  p.getChildFile ("One Shots").createDirectory();
                  ASSERT_EQ (::symlink (p.getSiblingFile ("Out.wav").getFullPathName().toRawUTF8(),
                                        p.getChildFile ("One Shots/Kick.wav").getFullPathName().toRawUTF8()), 0);
              },
              R"({"name": "Kick", "file": "One Shots/Kick.wav"})", "Kick: One Shots/Kick.wav is not on the disk" },
        };

        for (const auto& c : cases)
        {
            // Only the path is needed at this point; the folder itself is made further down.
            const auto packFolder = samplepacks::userRoot().getChildFile ("P");
            auto entry = c.entry;
            // A full path is known only when the test runs, so the table leaves this entry empty
            // and it is put together here.
            if (entry.isEmpty())
                entry = R"({"name": "Kick", "file": ")" + packFolder.getSiblingFile ("Out.wav").getFullPathName() + "\"}";

            // The pack has to start without the files of the row before, or "missing" would find a
            // Kick.wav that an earlier row wrote.
            const auto folder = makePack ("[" + entry + "]");
            c.write (folder);
            // The zip is asked for in every row, so the rows with a problem also show that it is
            // held back.
            const auto reply = finish (folder, true);
            const auto problems = packtest::textsOf (reply["problems"]);

            if (juce::String (c.problem).isEmpty())
            {
                EXPECT_TRUE ((bool) reply["ok"]) << c.what << ": " << problems.joinIntoString (" | ");
                EXPECT_TRUE (manifestOf (folder)["finished"].isObject()) << c.what;
                EXPECT_TRUE (folder.getSiblingFile ("P.zip").existsAsFile()) << c.what;
            }
            else
            {
                EXPECT_FALSE ((bool) reply["ok"]) << c.what;
                ASSERT_EQ (problems.size(), 1) << c.what << ": " << problems.joinIntoString (" | ");
                // The full path differs from one machine to the next, so for that row only the end
                // of the text is compared.
                EXPECT_TRUE (problems[0] == c.problem || (juce::String (c.what) == "an absolute path" && problems[0].endsWith (c.problem)))
                    << c.what << ": " << problems[0];
                // The error repeats the first problem, so a caller who shows only that text still
                // learns something definite.
                EXPECT_EQ (reply["error"].toString(), "the pack P does not hold what its manifest says (1 problem: " + problems[0] + ")");
                // A pack with problems gets no stamp, but README.txt is written all the same.
                EXPECT_FALSE (manifestOf (folder).hasProperty ("finished")) << c.what;
                EXPECT_FALSE (folder.getSiblingFile ("P.zip").exists()) << c.what << ": no zip with problems";
                EXPECT_TRUE (folder.getChildFile ("README.txt").existsAsFile()) << c.what;
            }

            // Both files lie beside the pack and not in it, so making the pack anew does not have
            // to remove them. An old P.zip would make the next row with a problem fail.
            folder.getSiblingFile ("P.zip").deleteFile();
            folder.getSiblingFile ("Out.wav").deleteFile();
        }
    }

    // The list in the reply is cut at 40, while the error counts all that were found.
    TEST_F (CorePackFinish, FortyOfFortyFiveProblemsAreListedAndAllCounted)
    {
        juce::StringArray entries;
        // No audio is written for these entries, so each of them gives exactly one problem.
        for (int i = 0; i < 45; ++i)
            entries.add (R"({"name": "Kick )" + juce::String (i) + R"(", "file": "One Shots/Kicks/K)" + juce::String (i) + ".wav\"}");
        const auto folder = makePack ("[" + entries.joinIntoString (",") + "]");

        const auto reply = finish (folder, true);
        const auto problems = packtest::textsOf (reply["problems"]);
        // Has to hold before the last one is looked at by its index.
        ASSERT_EQ (problems.size(), 40);
        EXPECT_EQ (problems[0], "Kick 0: One Shots/Kicks/K0.wav is not on the disk");
        EXPECT_EQ (problems[39], "Kick 39: One Shots/Kicks/K39.wav is not on the disk");
        EXPECT_EQ (reply["error"].toString(), "the pack P does not hold what its manifest says (45 problems: " + problems[0] + ")");
        // The two extra fields follow the usual ones, so the counts are there even for a pack with
        // problems.
        EXPECT_EQ (packtest::keysOf (reply).joinIntoString (","),
                   "ok,pack,folder,one_shots,loops,instruments,files,bytes,problems,error");
        // The files are counted from the manifest and not from the disk, so 45 entries give 45
        // files, while the bytes stay 0 because none of them exists.
        EXPECT_EQ ((int) reply["files"], 45);
        EXPECT_EQ ((int) reply["bytes"], 0);
    }

    // Follows one pack through a finish, a change and a second finish, with a one-shot, a loop and
    // an instrument of two zones so that each count has something in it.
    TEST_F (CorePackFinish, TheStampComesAndGoesWithTheContentsAndTheReadmeListsThem)
    {
        const auto folder = makePack (R"([{"name": "Kick", "kind": "kick", "file": "One Shots/Kicks/Kick.wav", "length_s": 0.5, "channels": 1},
                                          {"name": "Groove", "kind": "drums", "file": "Loops/Drums/groove.wav", "loop": true, "bpm": 120, "beats": 4,
                                           "channels": 2}])",
                                      R"([{"name": "Warm Keys", "channels": 2, "zones": [
                                           {"file": "Instruments/Warm Keys/Warm_Keys_C3.wav", "root_note": 60},
                                           {"file": "Instruments/Warm Keys/Warm_Keys_C4.wav", "root_note": 72}]}])",
                                      "warm things");
        // The lengths fit the entries: 22050 samples for 0.5 s and 88200 for 4 beats at 120 BPM.
        // The zones state no length, so 1000 samples are enough.
        writeSine (folder.getChildFile ("One Shots/Kicks/Kick.wav"), 24, 44100, 1, 22050);
        writeSine (folder.getChildFile ("Loops/Drums/groove.wav"), 24, 44100, 2, 88200);
        writeSine (folder.getChildFile ("Instruments/Warm Keys/Warm_Keys_C3.wav"), 24, 44100, 2, 1000);
        writeSine (folder.getChildFile ("Instruments/Warm Keys/Warm_Keys_C4.wav"), 24, 44100, 2, 1000);
        // Only the audio is added up; README.txt and the manifest are not part of the reported
        // size.
        juce::int64 bytes = 0;
        for (const auto* path : { "One Shots/Kicks/Kick.wav", "Loops/Drums/groove.wav", "Instruments/Warm Keys/Warm_Keys_C3.wav",
                                  "Instruments/Warm Keys/Warm_Keys_C4.wav" })
            bytes += folder.getChildFile (path).getSize();

        const auto reply = finish (folder);
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        const auto stamp = manifestOf (folder)["finished"];
        // The reply and the stamp are made from the same figures. Four files are the two sounds
        // and the two zones, since an instrument counts by its zones here.
        for (const auto& source : { reply, stamp })
        {
            EXPECT_EQ ((int) source["one_shots"], 1);
            EXPECT_EQ ((int) source["loops"], 1);
            EXPECT_EQ ((int) source["instruments"], 1);
            EXPECT_EQ ((int) source["files"], 4);
            EXPECT_EQ ((juce::int64) source["bytes"], bytes);
        }

        // The files are listed by path across all kinds, so the instrument's zones come before the
        // loop and the one-shot last.
        EXPECT_EQ (folder.getChildFile ("README.txt").loadFileAsString(),
                   "P\nwarm things\n\n1 one-shots, 1 loops, 1 instruments (2 zones)\n"
                   "24-bit, 44.1 kHz. Loops carry their tempo and key in their names and in the files.\n"
                   "Presets/ holds the VESSOM patch each sound was made with.\n\n"
                   "Instruments/Warm Keys/Warm_Keys_C3.wav\nInstruments/Warm Keys/Warm_Keys_C4.wav\n"
                   "Loops/Drums/groove.wav\nOne Shots/Kicks/Kick.wav\n");

        juce::var removed;
        // The empty argument is the instrument: remove takes a sound or an instrument, and here it
        // is the sound.
        ASSERT_EQ (samplepacks::remove (folder, "Kick", {}, removed), "");
        EXPECT_FALSE (manifestOf (folder).hasProperty ("finished")) << "a change takes the stamp away";

        const auto again = run (R"({"pack": "P"})");
        EXPECT_TRUE ((bool) again["ok"]);
        EXPECT_EQ ((int) manifestOf (folder)["finished"]["one_shots"], 0) << "finishing again stamps it anew";
        // The loop and the two zones are left.
        EXPECT_EQ ((int) manifestOf (folder)["finished"]["files"], 3);
    }

    // The archive is opened with unzip and not with the program's own code, so what is checked is
    // what someone else would find.
    TEST_F (CorePackArchive, TheZipLiesBesideThePackWithoutHiddenFilesAndIsReplacedByTheNext)
    {
        const auto folder = makePack (std::string ("[") + kickEntry + "]", "[]", "tight hits");
        writeSine (folder.getChildFile ("One Shots/Kicks/Kick.wav"), 24, 44100, 1, 22050);
        folder.getChildFile ("Presets/Kick.vessom").create();
        // A hidden file in a subfolder and one at the top, as both have to be left out.
        folder.getChildFile ("Presets/.Kick.vessom.tmp").create();
        folder.getChildFile (".hidden").create();

        const auto reply = run (R"({"pack": "P", "zip": true})");
        const auto zip = folder.getSiblingFile ("P.zip");
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        EXPECT_EQ (reply["zip"].toString(), zip.getFullPathName());
        // The paths begin with the pack's folder, so unpacking gives one folder. README.txt is
        // among them, so it has to be written before the archive is.
        EXPECT_EQ (zipEntries (zip).joinIntoString ("|"), "P/One Shots/Kicks/Kick.wav|P/Presets/Kick.vessom|P/README.txt|P/pack.json");

        const auto readme = runTool ({ "unzip", "-p", zip.getFullPathName(), "P/README.txt" }, true);
        ASSERT_GE (readme.size(), 6);
        // The pack's name, its description, an empty line and the counts come first, at 0 to 3,
        // which puts this text at 4.
        EXPECT_EQ (readme[4], "24-bit, 44.1 kHz. Loops carry their tempo and key in their names and in the files.");
        EXPECT_EQ (readme[5], "Presets/ holds the VESSOM patch each sound was made with.");
        // The quiet test reads every entry and compares its checksum, so a damaged one would show.
        EXPECT_EQ (runTool ({ "unzip", "-tq", zip.getFullPathName() }).joinIntoString (" ").contains ("No errors"), true);

        // A text file that the manifest does not name is no problem, unlike an unlisted audio
        // file, so the pack still finishes and the file goes into the archive.
        folder.getChildFile ("notes.txt").replaceWithText ("later");
        EXPECT_TRUE ((bool) run (R"({"pack": "P", "zip": true})")["ok"]);
        EXPECT_TRUE (zipEntries (zip).contains ("P/notes.txt")) << "the second run replaced the archive";
        // A temporary archive would be a hidden file in the folder that holds the pack, so the
        // search is there and not in the pack itself.
        juce::Array<juce::File> leftovers;
        folder.getParentDirectory().findChildFiles (leftovers, juce::File::findFiles, false, ".*");
        EXPECT_TRUE (leftovers.isEmpty()) << "no temporary archive is left: " << leftovers[0].getFullPathName();
    }

    // Every row adds one odd thing to a good pack, and the archive has to hold the usual three
    // entries and at most the one the row names.
    TEST_F (CorePackArchive, OnlyTheWalkOfThePackMakesEntries)
    {
        struct Case
        {
            const char* what;
            std::function<void (const juce::File& pack, const juce::File& outside)> make;
            const char* extraEntry; // the one entry the case adds, or empty
        };

        // The target is stored as text, and a relative one counts from the folder the link is in:
        // "Kick.wav" means the file beside the link, and "../.." from Loops/Deep is the pack
        // itself.
        const auto link = [] (const juce::String& target, const juce::File& at)
        {
            at.getParentDirectory().createDirectory();
            ASSERT_EQ (::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
        };

        const auto put = [] (const juce::File& file)
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText ("x"));
        };

        // A link to a file inside the pack is kept as a file. Links that leave the pack, and links
        // to folders that would lead the walk round in circles, add nothing. For hidden files only
        // the file's own name decides, so .cache/x.txt goes in and .cache/.x does not.
        const Case cases[] = {
            { "a link to a WAV inside", [link] (const juce::File& p, const juce::File&) { link ("Kick.wav", p.getChildFile ("One Shots/Kicks/Alias.wav")); },
              "P/One Shots/Kicks/Alias.wav" },
            { "a link to a folder outside", [link] (const juce::File& p, const juce::File& out) { link (out.getFullPathName(), p.getChildFile ("Elsewhere")); }, "" },
            { "a link to a file outside", [link] (const juce::File& p, const juce::File& out) { link (out.getChildFile ("secret.txt").getFullPathName(), p.getChildFile ("secret.txt")); }, "" },
            { "a link to the parent folder", [link] (const juce::File& p, const juce::File&) { link ("..", p.getChildFile ("Up")); }, "" },
            { "a link to its own folder", [link] (const juce::File& p, const juce::File&) { link (".", p.getChildFile ("Loops/Self")); link ("../..", p.getChildFile ("Loops/Deep/Root")); }, "" },
            { "a name with a backslash", [put] (const juce::File& p, const juce::File&) { put (p.getChildFile ("Presets/a\\b.txt")); }, "" },
            { "a hidden folder's hidden file", [put] (const juce::File& p, const juce::File&) { put (p.getChildFile (".cache/.x")); }, "" },
            { "a hidden folder's file", [put] (const juce::File& p, const juce::File&) { put (p.getChildFile (".cache/x.txt")); }, "P/.cache/x.txt" },
        };

        const auto outside = folderInHome ("Outside");
        outside.createDirectory();
        outside.getChildFile ("secret.txt").replaceWithText ("not the pack's");
        // Real audio outside the pack: if the walk went through the folder link, this file would
        // turn up as audio that is not in the manifest or as an extra entry.
        writeSine (outside.getChildFile ("Other.wav"), 24, 44100, 1, 100);

        for (const auto& c : cases)
        {
            // The alias ends in .wav, so it needs an entry of its own. Without one it would be
            // unlisted audio, and the pack would get no zip to look at.
            const bool alias = juce::String (c.extraEntry).endsWith ("Alias.wav");
            const auto folder = makePack (std::string ("[") + kickEntry
                                          + (alias ? R"(, {"name": "Alias", "file": "One Shots/Kicks/Alias.wav", "length_s": 0.5})" : "") + "]");
            writeSine (folder.getChildFile ("One Shots/Kicks/Kick.wav"), 24, 44100, 1, 22050);
            c.make (folder, outside);

            const auto reply = finish (folder, true);
            ASSERT_TRUE ((bool) reply["ok"]) << c.what << ": " << juce::JSON::toString (reply);
            const auto zip = folder.getSiblingFile ("P.zip");

            juce::StringArray expected { "P/One Shots/Kicks/Kick.wav", "P/README.txt", "P/pack.json" };
            if (juce::String (c.extraEntry).isNotEmpty())
                expected.add (c.extraEntry);
            // A sort that minds case puts capitals before small letters, so README.txt comes
            // before pack.json; the two lists are compared as one text and need the same order.
            expected.sort (false);
            EXPECT_EQ (zipEntries (zip).joinIntoString ("|"), expected.joinIntoString ("|")) << c.what;

            // zipinfo's first column: every entry is a plain file, none a link.
            for (const auto& line : runTool ({ "zipinfo", "-s", zip.getFullPathName() }))
                if (line.contains (" P/"))
                    EXPECT_FALSE (line.startsWithChar ('l')) << c.what << ": " << line;

            if (alias)
            {
                // The word is printed only when cmp finds no difference, so an entry holding the
                // link's target path instead of the sound would give other output.
                const auto linked = runTool ({ "sh", "-c", "unzip -p '" + zip.getFullPathName() + "' 'P/One Shots/Kicks/Alias.wav' | cmp - '"
                                                           + folder.getChildFile ("One Shots/Kicks/Kick.wav").getFullPathName() + "' && echo same" });
                EXPECT_EQ (linked.joinIntoString (" "), "same") << "the link is stored as its target's bytes";
            }

            // The next row then cannot pass on an archive that this one left.
            zip.deleteFile();
        }

        EXPECT_TRUE (outside.getChildFile ("secret.txt").existsAsFile());
    }

    // The real limits are far too large to reach in a test, so small ones are put in their place,
    // each chosen so that only one of them is exceeded.
    TEST_F (CorePackArchive, PastTheZipLimitsNoArchiveIsWrittenAndTheOlderOneStaysWhole)
    {
        const auto folder = makePack (std::string ("[") + kickEntry + "]");
        writeSine (folder.getChildFile ("One Shots/Kicks/Kick.wav"), 24, 44100, 1, 22050);
        // A fixed seed gives the same bytes on every run. Noise hardly compresses, so these three
        // files keep about 90000 bytes in the archive.
        juce::Random random (138);
        folder.getChildFile ("Presets").createDirectory();
        for (int i = 0; i < 3; ++i)
        {
            juce::MemoryBlock noise (30000);
            random.fillBitsRandomly (noise.getData(), noise.getSize());
            ASSERT_TRUE (folder.getChildFile ("Presets/noise" + juce::String (i) + ".bin").replaceWithData (noise.getData(), noise.getSize()));
        }
        const auto zip = folder.getSiblingFile ("P.zip");
        // A good archive made under the usual limits is what the failed runs below must not harm.
        ASSERT_TRUE ((bool) run (R"({"pack": "P", "zip": true})")["ok"]);
        juce::MemoryBlock before;
        ASSERT_TRUE (zip.loadFileAsData (before));
        // The Kick is the largest file here, with 66150 bytes of samples against 30000 for each
        // noise file, so the limits are set around its size.
        const auto kickSize = folder.getChildFile ("One Shots/Kicks/Kick.wav").getSize();

        struct Limit { const char* what; juce::int64 bytes; int entries; };
        // A zero leaves that limit at the program's own. One byte below the Kick's size stops at
        // that single file; 100 above it lets each file through, but not the 90000 bytes of noise
        // together; and two entries are too few for a pack of six files.
        const Limit limits[] = {
            { "a file above the size limit", kickSize - 1, 0 },
            { "an archive past the size limit", kickSize + 100, 0 },
            { "more entries than the limit", 0, 2 },
        };

        for (const auto& limit : limits)
        {
            samplepacks::setArchiveLimitsForTesting (limit.bytes, limit.entries);
            // Deleted so that finding it afterwards proves this run wrote it, although the archive
            // failed.
            folder.getChildFile ("README.txt").deleteFile();

            const auto reply = run (R"({"pack": "P", "zip": true})");
            EXPECT_EQ (reply["error"].toString(), "pack.finish: could not write " + zip.getFullPathName()) << limit.what;
            EXPECT_TRUE (folder.getChildFile ("README.txt").existsAsFile()) << limit.what;
            EXPECT_TRUE (manifestOf (folder)["finished"].isObject()) << limit.what << ": the manifest is written as without a zip";

            juce::MemoryBlock after;
            // Compared byte for byte, since an archive that was opened and only partly rewritten
            // could still exist under its name.
            ASSERT_TRUE (zip.loadFileAsData (after));
            EXPECT_TRUE (after == before) << limit.what << ": the older archive is whole";
            juce::Array<juce::File> leftovers;
            folder.getParentDirectory().findChildFiles (leftovers, juce::File::findFiles, false, ".*");
            EXPECT_TRUE (leftovers.isEmpty()) << limit.what;
        }

        // Put back within the test, so the last run shows that the small limits alone were to
        // blame and the pack itself is good.
        samplepacks::setArchiveLimitsForTesting (0, 0);
        EXPECT_TRUE ((bool) run (R"({"pack": "P", "zip": true})")["ok"]) << "the program's limits are back";
    }

    TEST_F (CorePackArchive, ACancelledArchiveLeavesTheOldOneWholeAndNothingBehind)
    {
        // Closing the window cancels its writer so: the cancel seen halfway through the pack.
        const auto folder = makePack (std::string ("[") + kickEntry + "]", "[]");
        writeSine (folder.getChildFile ("One Shots/Kicks/Kick.wav"), 24, 44100, 1, 22050);
        folder.getChildFile ("Presets/Kick.vessom").replaceWithText ("{}");
        const auto zip = folder.getSiblingFile ("P.zip");
        // Plain text is enough here, as nothing has to open it; any byte of a new archive would
        // change it.
        ASSERT_TRUE (zip.replaceWithText ("the old archive"));

        bool archiveOwed = false;
        juce::var reply;
        // Finishing comes in two steps. This one does all but the archive and says through
        // archiveOwed that one is still to be written; the second step can then be run with a
        // watch that stops it.
        ASSERT_EQ (samplepacks::finishPackBeforeArchive (folder, true, reply, archiveOwed), "");
        ASSERT_TRUE (archiveOwed);
        EXPECT_FALSE (reply.hasProperty ("zip")) << "not before the archive is written";

        // The watch holds only a pointer to the flag, so the flag has to live until the writing is
        // over.
        std::atomic<bool> cancel { false };
        samplepacks::ArchiveWatch watch;
        watch.cancel = &cancel;
        // The gate is called with the number of entries begun. The pack has at least the Kick,
        // README.txt and pack.json, so raising the flag at the second leaves the archive partly
        // written.
        samplepacks::setArchiveGateForTesting ([&] (int begun) { if (begun == 2) cancel = true; });
        // A cancelled archive gives the same text as one that could not be written.
        EXPECT_EQ (samplepacks::writePackArchive (folder, watch), "could not write " + zip.getFullPathName());
        // The gate refers to this test's own flag and would stay in place after it, so it is taken
        // out before the flag is gone.
        samplepacks::setArchiveGateForTesting ({});

        EXPECT_EQ (zip.loadFileAsString(), "the old archive");
        juce::Array<juce::File> leftovers;
        folder.getParentDirectory().findChildFiles (leftovers, juce::File::findFiles, false, ".*");
        EXPECT_TRUE (leftovers.isEmpty()) << "no temporary archive is left: " << leftovers[0].getFullPathName();
    }
}
