// Sample packs from outside: the built program with the stand-in brain makes a pack, renders a
// kick from a factory preset into it, finishes and zips it and builds a drum kit from it, all as
// the brain's scripted requests.
#include "daw/content/SamplePacks.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <csignal>

namespace pack_jobs_outside_tests
{
    /** The track names of the first snapshot sent after the line. */
    juce::StringArray trackNamesSentAfter (const juce::Array<juce::var>& lines, int line)
    {
        juce::StringArray names;

        // The line has to be a real index: -1 would start the search at the top of the record and
        // find an old snapshot. The test waits for the reply first.
        for (int i = line + 1; i < lines.size(); ++i)
            if (lines[i]["method"] == juce::var ("edit_state") && lines[i]["params"]["tracks"].isArray())
            {
                for (auto& t : *lines[i]["params"]["tracks"].getArray())
                    names.add (t["name"].toString());
                // Later snapshots are ignored. The list comes back empty both when no snapshot
                // followed and when the one that did had no tracks.
                break;
            }

        return names;
    }

    /** The bits per sample of a WAV file's format chunk; 0 when it has none. */
    int wavBitsOf (const juce::File& wav)
    {
        juce::MemoryBlock bytes;
        // 44 bytes are the smallest usual WAV header: 12 for the RIFF header, 24 for the format
        // chunk and 8 for the head of the data chunk.
        if (! wav.loadFileAsData (bytes) || bytes.getSize() < 44)
            return 0;

        const auto* b = static_cast<const unsigned char*> (bytes.getData());
        // Chunks start after the 12 bytes of "RIFF", size and "WAVE". The condition keeps the
        // 8-byte chunk head inside the file.
        for (size_t at = 12; at + 8 <= bytes.getSize();)
        {
            // The size is little-endian: the bytes 16, 0, 0, 0 give 16. The top byte is widened
            // before its shift, since a value of 128 or more would not fit a signed int.
            const auto size = (size_t) (b[at + 4] | (b[at + 5] << 8) | (b[at + 6] << 16) | ((size_t) b[at + 7] << 24));
            // The bit depth sits 14 bytes into the chunk's data, so 22 from its start. With the
            // chunk at 12 these are bytes 34 and 35, and 24, 0 reads as 24.
            if (std::memcmp (b + at, "fmt ", 4) == 0 && at + 24 <= bytes.getSize())
                return b[at + 22] | (b[at + 23] << 8);
            // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
            at += 8 + size + (size & 1);
        }

        return 0;
    }

    class AppPackJobsOutside : public qtest::DisplayHomeTest {};

    TEST_F (AppPackJobsOutside, AScriptedPackIsRenderedFinishedZippedAndBuiltIntoAKit)
    {
        const auto project = folderInHome ("Song");
        const auto record = home().getChildFile ("received.jsonl");
        const auto script = home().getChildFile ("script.json");
        // The order counts, since each later request works on the pack that the first one makes.
        // Their replies carry the ids 1 to 4.
        ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[
            {"daw_request":"pack.create","args":{"name":"P"}},
            {"daw_request":"pack.add","args":{"pack":"P","sounds":[{"name":"Punchy","kind":"kick","preset":"KICK PUNCH"}]}},
            {"daw_request":"pack.finish","args":{"pack":"P","zip":true}},
            {"daw_request":"pack.build_kit","args":{"pack":"P"}}]}}})"));

        auto env = environment();
        env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
        env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
        env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();

        qtest::ChildRun app;
        ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
        ASSERT_NE (qtest::x11::waitForWindow (project.getFileName()), 0) << app.outputSoFar();
        // The wait is for the last reply and is given longer than the one in the pack.create test,
        // because a render and an archive come before it.
        ASSERT_TRUE (qtest::sleepUntil ([&] { return qtest::standInReplyLine (qtest::standInReceived (record), 4) >= 0; }, 120000))
            << app.outputSoFar();

        // The kit's track reaches the brain with the next snapshot after the build's reply.
        ASSERT_TRUE (qtest::sleepUntil ([&] {
            const auto lines = qtest::standInReceived (record);
            return trackNamesSentAfter (lines, qtest::standInReplyLine (lines, 4)).size() > 0;
        }, 30000)) << app.outputSoFar();

        // The record is read afresh after both waits, so one array holds the replies and the
        // snapshot that followed them, and line indexes agree between them.
        const auto lines = qtest::standInReceived (record);
        // A reply that is missing yields an empty value, so the checks on it fail with readable
        // text instead of stopping the test.
        auto resultOf = [&lines] (int id) { return lines[qtest::standInReplyLine (lines, id)]["result"]; };

        EXPECT_TRUE ((bool) resultOf (1)["ok"]) << juce::JSON::toString (resultOf (1));

        const auto added = resultOf (2);
        EXPECT_TRUE ((bool) added["ok"]) << juce::JSON::toString (added);
        EXPECT_EQ ((int) added["added"], 1) << juce::JSON::toString (added);

        const auto finished = resultOf (3);
        EXPECT_TRUE ((bool) finished["ok"]) << juce::JSON::toString (finished);

        const auto built = resultOf (4);
        EXPECT_TRUE ((bool) built["ok"]) << juce::JSON::toString (built);

        const auto pack = samplepacks::userRoot().getChildFile ("P");
        // The path comes from the request: the kind "kick" gives the folder "Kicks" and the prefix
        // "Kick_", and the name "Punchy" gives the rest.
        const auto kick = pack.getChildFile ("One Shots/Kicks/Kick_Punchy.wav");
        EXPECT_TRUE (kick.existsAsFile()) << kick.getFullPathName();
        // A result of 0 here would mean that the file is missing, too short or without a format
        // chunk.
        EXPECT_EQ (wavBitsOf (kick), 24);
        // The preset is kept in the pack under the same base name as its sound.
        EXPECT_TRUE (pack.getChildFile ("Presets/Kick_Punchy.vessom").existsAsFile());
        EXPECT_TRUE (pack.getChildFile ("README.txt").existsAsFile());
        EXPECT_TRUE (pack.getChildFile ("pack.json").existsAsFile());
        // The archive lies beside the pack's folder, not in it.
        EXPECT_TRUE (pack.getSiblingFile ("P.zip").existsAsFile());

        const auto tracks = trackNamesSentAfter (lines, qtest::standInReplyLine (lines, 4));
        // The track is named after the pack, "P" giving "P Kit".
        EXPECT_TRUE (tracks.contains ("P Kit")) << tracks.joinIntoString (", ");

        qtest::x11::saveScreenshot (display->getName(), "pack-jobs-outside.png");
        // The signal comes after the files and the screenshot have been checked and taken, so
        // shutting down cannot affect them.
        app.signal (SIGTERM);
        EXPECT_FALSE (app.wait (30000).timedOut);
    }
}
