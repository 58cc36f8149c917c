// Exports and the mix measure asked for by the brain, run from outside: the built program on
// a virtual display of the test's own, the stand-in brain started by the program itself with
// its requests scripted and what it received recorded.
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/X11.h"

#include <csignal>

namespace export_outside_tests
{
    /** The result of the program's reply to the brain's request of that id (void when none). */
    juce::var replyOf (const juce::File& record, int id)
    {
        for (const auto& line : qtest::standInReceived (record))
            if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == id)
                return line["result"];

        return {};
    }

    /** Every co-edit address the brain received, in order. */
    juce::StringArray coeditsReceived (const juce::File& record)
    {
        juce::StringArray urls;
        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == "coedit")
                if (auto* list = line["params"]["urls"].getArray())
                    for (const auto& url : *list)
                        urls.add (url.toString());
        return urls;
    }
}

class AppExportOutside : public qtest::DisplayHomeTest {};

TEST_F (AppExportOutside, TheBrainsExportsAndMeasureRunUnaskedInsideTheProjectAndAnAbandonCancels)
{
    using namespace export_outside_tests;

    // A project built by the program from one 30-second file; its master chain then gets a
    // limiter with a loudness target.
    auto project = folderInHome ("Song");
    ASSERT_TRUE (qtest::audio::write (project.getChildFile ("tone.wav"), qtest::audio::sine (440.0, 0.1f, 30.0, 44100.0), 44100.0, 16));
    {
        qtest::ChildRun app;
        startWithoutBrain (app, project);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
        app.signal (SIGTERM);
        ASSERT_EQ (app.wait (20000).exitCode, 0);
    }

    const auto editFile = project.getChildFile ("session.tracktionedit");
    auto saved = juce::parseXML (editFile);
    ASSERT_NE (saved, nullptr);
    auto* master = saved->getChildByName ("MASTERPLUGINS");
    ASSERT_NE (master, nullptr);
    bool limited = false;
    for (auto* p : master->getChildWithTagNameIterator ("PLUGIN"))
        if (p->getStringAttribute ("type") == "pelvaronChain")
        {
            p->setAttribute ("pelChain", R"({"entries":[{"type":"limiter","enabled":true,"target_lufs_i":-14}]})");
            limited = true;
        }
    ASSERT_TRUE (limited);
    ASSERT_TRUE (saved->writeTo (editFile));

    // Asked while the automatic readout waits for its analysis: an export inside the project,
    // one outside it, a measure, and an export the brain abandons at once.
    const auto outside = home().getChildFile ("Elsewhere");
    ASSERT_TRUE (outside.createDirectory());
    const auto mix = project.getChildFile ("bounces/mix.wav");
    const auto abandoned = project.getChildFile ("bounces/abandoned.wav");
    const auto quoted = [] (const juce::File& f) { return juce::JSON::toString (f.getFullPathName()); };
    const auto script = home().getChildFile ("script.json");
    const auto record = home().getChildFile ("received.jsonl");
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"analyze":{"before":[)"
        R"({"daw_request":"session.export","args":{"format":"wav","stems":false,"file":)" + quoted (mix) + "}},"
        R"({"daw_request":"session.export","args":{"format":"wav","stems":false,"file":)" + quoted (outside.getChildFile ("out.wav")) + "}},"
        R"({"daw_request":"mix.measure","args":{}},)"
        R"({"daw_request":"session.export","args":{"format":"wav","stems":false,"file":)" + quoted (abandoned) + R"(},"abandon":true}]}}})"));

    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();
    env["PELVARON_DAW_NO_AUTOBRAIN"] = "";

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
    ASSERT_NE (qtest::x11::waitForWindow (project.getFileName(), 30000), 0) << app.outputSoFar();

    // The measure's make-up reaches the brain as a co-edit on the timer's next flush.
    const juce::String loudnessUrl ("/api/set_master_loudness?pre_limiter_lufs_i=");
    const auto heardLoudness = [&]
    {
        return coeditsReceived (record).joinIntoString ("\n").contains (loudnessUrl);
    };
    EXPECT_TRUE (qtest::pumpUntil ([&] { return heardLoudness() && ! replyOf (record, 3).isVoid(); }, 90000))
        << record.loadFileAsString() << "\n" << app.outputSoFar();
    qtest::pumpFor (1500);

    ASSERT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    EXPECT_EQ (app.wait (20000).exitCode, 0);

    // One reply for the export, sent once the file was written, and nobody was asked.
    const auto first = replyOf (record, 1);
    EXPECT_TRUE ((bool) first["ok"]) << juce::JSON::toString (first);
    EXPECT_EQ (first["file"].toString(), mix.getFullPathName());
    EXPECT_TRUE (mix.existsAsFile());
    int replies = 0;
    for (const auto& line : qtest::standInReceived (record))
        replies += line.hasProperty ("daw_reply") && (int) line["daw_reply"] == 1 ? 1 : 0;
    EXPECT_EQ (replies, 1);

    // Outside the project: refused before anybody is asked, nothing written there.
    const auto second = replyOf (record, 2);
    EXPECT_FALSE ((bool) second["ok"]);
    EXPECT_EQ (second["error"].toString(), "'session.export' was given 'file' outside this project's folder ("
                                               + project.getFullPathName() + "): remote control does not reach the rest of the disk");
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // The measure: its loudness in the reply (to 0.1) and the co-edit (to 0.01) agree.
    const auto measured = replyOf (record, 3);
    ASSERT_TRUE ((bool) measured["ok"]) << juce::JSON::toString (measured);
    const double lufs = (double) measured["pre_limiter_lufs_i"];
    EXPECT_LT (lufs, -14.0);
    juce::String url;
    for (const auto& u : coeditsReceived (record))
        if (u.startsWith (loudnessUrl))
            url = u;
    const auto sent = url.fromFirstOccurrenceOf ("=", false, false);
    EXPECT_EQ (sent, juce::String (sent.getDoubleValue(), 2)) << "two decimals";
    EXPECT_NEAR (sent.getDoubleValue(), lufs, 0.05 + 1e-9);

    // The abandoned export stopped: neither the file nor its temporary is left.
    EXPECT_FALSE (abandoned.existsAsFile());
    EXPECT_FALSE (project.getChildFile ("bounces/abandoned.exporting.wav").existsAsFile());
}
