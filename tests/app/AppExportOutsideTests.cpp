// Exports and the mix measure asked for by the brain, run from outside: the built program on
// a virtual display of the test's own, the stand-in brain started by the program itself with
// its requests scripted and what it received recorded. The files it wrote are read back with
// soxi and the loudness reference.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SoundFileTools.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/X11.h"

#include <cmath>
#include <csignal>

namespace export_outside_tests
{
    /** The lines of the record that answer or acknowledge the brain's request of that id. */
    juce::Array<juce::var> linesAbout (const juce::File& record, const char* kind, int id)
    {
        juce::Array<juce::var> found;
        for (const auto& line : qtest::standInReceived (record))
            if (line.hasProperty (kind) && (int) line[kind] == id)
                found.add (line);
        return found;
    }

    /** The result of the program's reply to the brain's request of that id (void when none). */
    juce::var replyOf (const juce::File& record, int id)
    {
        const auto replies = linesAbout (record, "daw_reply", id);
        return replies.isEmpty() ? juce::var() : replies.getFirst()["result"];
    }

    /** Every co-edit address the brain received, in order: those a command made come with
        its reply, the rest in "coedit" requests (a re-sent batch's addresses inside its entry). */
    juce::StringArray coeditsReceived (const juce::File& record)
    {
        juce::StringArray urls;
        const auto addAll = [&urls] (const juce::var& list)
        {
            if (auto* entries = list.getArray())
                for (const auto& entry : *entries)
                {
                    if (auto* batch = entry["urls"].getArray())
                        for (const auto& url : *batch)
                            urls.add (url.toString());
                    else
                        urls.add (entry.toString());
                }
        };

        for (const auto& line : qtest::standInReceived (record))
        {
            if (line["method"].toString() == "coedit")
                addAll (line["params"]["urls"]);
            if (line.hasProperty ("daw_reply"))
                addAll (line["result"]["coedits"]);
        }
        return urls;
    }

    /** A saved project whose one track plays a 30-second stereo 997 Hz tone at -20 dBFS (a mix
        of -20 LUFS), with a master device chain whose limiter aims at -14 LUFS. */
    void writeProject (const juce::File& project)
    {
        namespace te = tracktion::engine;
        const auto tone = project.getChildFile ("tone.wav");
        ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (997.0, std::pow (10.0f, -20.0f / 20.0f), 30.0, 48000.0, 2),
                                          48000.0, 24));
        const auto editFile = project.getChildFile ("session.tracktionedit");
        {
            te::Engine engine ("QuorvelTestWriter");
            auto edit = te::createEmptyEdit (engine, editFile);
            edit->ensureNumberOfAudioTracks (1);
            te::getAudioTracks (*edit)[0]->insertWaveClip ("tone", tone, { { te::TimePosition(), te::TimePosition::fromSeconds (30.0) }, {} },
                                                           te::DeleteExistingClips::no);
            ASSERT_TRUE (te::EditFileOperations (*edit).save (false, true, false));
        }

        auto saved = juce::parseXML (editFile);
        ASSERT_NE (saved, nullptr);
        auto* master = saved->getChildByName ("MASTERPLUGINS");
        if (master == nullptr)
            master = saved->createNewChildElement ("MASTERPLUGINS");
        auto* chain = master->createNewChildElement ("PLUGIN");
        chain->setAttribute ("type", "pelvaronChain");
        chain->setAttribute ("pelChain", R"({"entries":[{"type":"limiter","enabled":true,"target_lufs_i":-14}]})");
        ASSERT_TRUE (saved->writeTo (editFile));
    }
}

class AppExportOutside : public qtest::DisplayHomeTest {};

TEST_F (AppExportOutside, TheBrainsExportAndMeasureRunUnaskedInsideTheProjectAndAnAbandonStopsTheRun)
{
    using namespace export_outside_tests;

    auto project = folderInHome ("Song");
    writeProject (project);
    if (HasFatalFailure())
        return;

    // Asked while the program waits for the brain's first observations: an export inside the
    // project, one outside it, a measure, and an export the brain abandons at once.
    const auto outside = home().getChildFile ("Elsewhere");
    ASSERT_TRUE (outside.createDirectory());
    const auto mix = project.getChildFile ("bounces/mix.wav");
    const auto abandoned = project.getChildFile ("bounces/abandoned.wav");
    const auto quoted = [] (const juce::File& f) { return juce::JSON::toString (f.getFullPathName()); };
    const auto script = home().getChildFile ("script.json");
    const auto record = home().getChildFile ("received.jsonl");
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before_once":true,"before":[)"
        R"({"daw_request":"session.export","args":{"format":"wav","stems":false,"file":)" + quoted (mix) + "}},"
        R"({"daw_request":"session.export","args":{"format":"wav","stems":false,"file":)" + quoted (outside.getChildFile ("out.wav")) + "}},"
        R"({"daw_request":"mix.measure","args":{}},)"
        R"({"daw_request":"session.export","args":{"format":"wav","stems":false,"file":)" + quoted (abandoned) + R"(},"abandon":true}]}}})"));

    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();
    env["PELVARON_DAW_NO_AUTOBRAIN"] = std::nullopt;

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
    ASSERT_NE (qtest::x11::waitForWindow (project.getFileName()), 0) << app.outputSoFar();

    // The measure's loudness reaches the brain as a co-edit.
    const juce::String loudnessUrl ("/api/set_master_loudness?pre_limiter_lufs_i=");
    const auto heardLoudness = [&] { return coeditsReceived (record).joinIntoString ("\n").contains (loudnessUrl); };
    EXPECT_TRUE (qtest::pumpUntil ([&] { return heardLoudness() && ! replyOf (record, 3).isVoid(); }, 120000))
        << record.loadFileAsString() << "\n" << app.outputSoFar();
    qtest::pumpFor (1500);

    ASSERT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    EXPECT_EQ (app.wait (30000).exitCode, 0);

    // Nobody was asked: no request waited for the user's yes.
    for (int id : { 1, 2, 3, 4 })
        EXPECT_TRUE (linesAbout (record, "daw_ack", id).isEmpty()) << "request " << id << " waited for the user";

    // One reply for the export, sent once the file was written.
    EXPECT_EQ (linesAbout (record, "daw_reply", 1).size(), 1);
    const auto first = replyOf (record, 1);
    ASSERT_TRUE ((bool) first["ok"]) << juce::JSON::toString (first);
    EXPECT_EQ (first["file"].toString(), mix.getFullPathName());
    ASSERT_TRUE (mix.existsAsFile());

    // Outside the project: refused with the remote rule's words, nothing written there.
    const auto second = replyOf (record, 2);
    EXPECT_FALSE ((bool) second["ok"]) << juce::JSON::toString (second);
    EXPECT_EQ (second["error"].toString(), "'session.export' was given 'file' outside this project's folder ("
                                               + project.getFullPathName() + "): remote control does not reach the rest of the disk");
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // The measure: -20 LUFS into the limiter, make-up 6 dB toward its -14; the co-edit carries
    // the loudness with two decimals, and libebur128 reads the same on the kept file.
    const auto measured = replyOf (record, 3);
    ASSERT_TRUE ((bool) measured["ok"]) << juce::JSON::toString (measured);
    const double lufs = (double) measured["pre_limiter_lufs_i"];
    EXPECT_NEAR (lufs, -20.0, 0.05);
    EXPECT_NEAR ((double) measured["makeup_db"], 6.0, 0.05);
    juce::String url;
    for (const auto& u : coeditsReceived (record))
        if (u.startsWith (loudnessUrl))
            url = u;
    const auto sent = url.fromFirstOccurrenceOf ("=", false, false);
    EXPECT_EQ (sent, juce::String (sent.getDoubleValue(), 2)) << "two decimals: " << url;
    EXPECT_NEAR (sent.getDoubleValue(), lufs, 0.05 + 1e-9);

    const juce::File kept (measured["file"].toString());
    EXPECT_TRUE (kept.existsAsFile()) << kept.getFullPathName();

    // The abandoned export stopped: no reply, neither the file nor its temporary is left.
    EXPECT_TRUE (linesAbout (record, "daw_reply", 4).isEmpty()) << juce::JSON::toString (replyOf (record, 4));
    EXPECT_FALSE (abandoned.existsAsFile());
    EXPECT_FALSE (project.getChildFile ("bounces/abandoned.exporting.wav").existsAsFile());

    // The files as the outside tools read them: the export's length and depth, the kept
    // measure file's loudness.
    if (! qtest::tools::hasSox())
        GTEST_SKIP() << "sox is not installed (tools/setup.sh installs it): the files were not read with soxi";
    EXPECT_DOUBLE_EQ (std::round (qtest::tools::soxi ("-D", mix).getDoubleValue() * 1000.0) / 1000.0, (double) first["length_s"]);
    EXPECT_EQ (qtest::tools::soxi ("-b", mix), "24");
    EXPECT_EQ (qtest::tools::soxi ("-e", mix), "Signed Integer PCM");

    if (! qtest::tools::hasLoudnessReference())
        GTEST_SKIP() << "the loudness reference (libebur128, libsndfile; tools/setup.sh) is not built: the kept file was not measured";
    const auto theirs = qtest::tools::loudnessReference (kept);
    ASSERT_TRUE (theirs.ok) << kept.getFullPathName();
    EXPECT_NEAR (lufs, theirs.lufs, 0.1 + 0.05);
}
