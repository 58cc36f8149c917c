// Saving and opening in the built program when the world misbehaves: a project folder on a
// nearly full file system, the program killed, and an edit file no reader can walk.
#include "tests/support/ChildRun.h"
#include "tests/support/DeepTree.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/X11.h"

#include <csignal>
#include <iostream>

namespace saving_faults_outside_tests
{
    /** The result of the stand-in's request `id`, or void before its reply came. */
    juce::var resultOf (const juce::File& record, int id)
    {
        // The record is read afresh on every call, so a polling caller sees replies written since
        // its last look. Void means the reply has not come yet, which is what the waits below test
        // for.
        const auto lines = qtest::standInReceived (record);
        const int line = qtest::standInReplyLine (lines, id);
        return line < 0 ? juce::var() : lines[line]["result"];
    }

    /** The names of the edit file's markers, in file order; the file must parse. */
    juce::StringArray markerNames (const juce::File& editFile)
    {
        juce::StringArray names;
        auto xml = juce::parseXML (editFile);

        // A name no expected list contains, so an unreadable file shows up as a failed comparison
        // instead of a null dereference.
        if (xml == nullptr)
            return { "<unreadable>" };

        // A named std::function, because the lambda has to call itself; it visits each parent
        // before its children, which gives file order.
        std::function<void (const juce::XmlElement&)> walk = [&] (const juce::XmlElement& e)
        {
            // Cuts the padding off the name: "M12-xxx..." becomes "M12". A name without a hyphen
            // is kept whole.
            if (e.hasTagName ("MARKERCLIP"))
                names.add (e.getStringAttribute ("name").upToFirstOccurrenceOf ("-", false, false));

            for (auto* child : e.getChildIterator())
                walk (*child);
        };
        walk (*xml);
        return names;
    }
}

using namespace saving_faults_outside_tests;

class AppSavingFaultsOutside : public qtest::DisplayHomeTest
{
protected:
    qtest::ChildResult terminate (qtest::ChildRun& app)
    {
        // Until the program has installed its handler, SIGTERM would end it by the default action,
        // and the callers' check for exit code 0 would fail.
        EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
        app.signal (SIGTERM);
        return app.wait (20000);
    }

    juce::Array<juce::File> keptAside (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "session.corrupt-*");
    }
};

// Runs in four stages: save once on a roomy disk, fill the disk, add markers until saves fail,
// then kill. The file left behind must hold exactly the markers of the last save that was answered
// ok.
TEST_F (AppSavingFaultsOutside, MarkersSavedOnANearlyFullDiskSurviveAKillAsTheLastSaveThatAnsweredOk)
{
    qtest::SmallFileSystem disk (home().getChildFile ("small disk"), "3m");
    ASSERT_TRUE (disk.mounted) << "the test needs the right to mount a tmpfs";
    const auto folder = disk.mountPoint.getChildFile ("Markers");
    ASSERT_TRUE (folder.createDirectory());

    // No temporary versions: what reaches the disk is what the saves wrote.
    const auto prefs = juce::File (juce::String (tempHome->variables().at ("QUORVEL_PREFS_FILE")));
    prefs.getParentDirectory().createDirectory();
    ASSERT_TRUE (prefs.replaceWithText ("{\"autosaveSeconds\": 0}"));

    // A save, a wait for the test to fill the disk, then 60 markers with a save after every 5.
    const auto go = home().getChildFile ("go");
    juce::Array<juce::var> steps;
    const auto request = [&steps] (const juce::String& command, juce::var args)
    {
        auto* step = new juce::DynamicObject();
        step->setProperty ("daw_request", command);
        step->setProperty ("args", args);
        steps.add (juce::var (step));
    };
    // This is request 1, the one later awaited before the disk is filled.
    request ("session.save", new juce::DynamicObject());
    {
        // The wait step is not a request and takes no id, so the first marker below is request 2.
        auto* wait = new juce::DynamicObject();
        wait->setProperty ("wait_file", go.getFullPathName());
        steps.add (juce::var (wait));
    }

    // Only the ids are stored; the marker count follows from the index, entry i standing for 5 *
    // (i + 1) markers.
    std::vector<int> saveAfter;         // request id of each later save -> markers before it
    int id = 1;

    for (int m = 1; m <= 60; ++m)
    {
        auto* args = new juce::DynamicObject();
        args->setProperty ("position_s", (double) m);
        // The 200 padding characters make the edit grow quickly with each marker; the hyphen lets
        // markerNames() strip them again.
        args->setProperty ("name", "M" + juce::String (m) + "-" + juce::String::repeatedString ("x", 200));
        request ("marker.add", juce::var (args));
        ++id;

        if (m % 5 == 0)
        {
            request ("session.save", new juce::DynamicObject());
            // Saves use up ids too: markers 1 to 5 are requests 2 to 6 and their save is 7, the
            // next save is 13, and the last is 73.
            saveAfter.push_back (++id);
        }
    }

    auto* methods = new juce::DynamicObject();
    auto* boot = new juce::DynamicObject();
    boot->setProperty ("before", steps);
    methods->setProperty ("boot_sync", juce::var (boot));
    auto* script = new juce::DynamicObject();
    script->setProperty ("methods", juce::var (methods));
    const auto scriptFile = home().getChildFile ("script.json");
    ASSERT_TRUE (scriptFile.replaceWithText (juce::JSON::toString (juce::var (script))));

    const auto record = home().getChildFile ("markers.jsonl");
    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = scriptFile.getFullPathName().toStdString();

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { folder.getFullPathName().toStdString() }, env));
    ASSERT_TRUE (qtest::sleepUntil ([&] { return ! resultOf (record, 1).isVoid(); }, 60000)) << app.outputSoFar();
    ASSERT_TRUE ((bool) resultOf (record, 1)["ok"]) << juce::JSON::toString (resultOf (record, 1));

    // Room for the edit once more and a few pages: the saves fail somewhere along the way.
    const auto editFile = folder.getChildFile ("session.tracktionedit");
    // The size is taken after the first save was answered, so it measures a complete file. Filling
    // must come before the go file is created, or the later saves could run while there is still
    // plenty of room.
    ASSERT_TRUE (disk.fill (editFile.getSize() + 16 * 1024));
    ASSERT_TRUE (go.create());

    ASSERT_TRUE (qtest::sleepUntil ([&] { return ! resultOf (record, saveAfter.back()).isVoid(); }, 120000)) << app.outputSoFar();

    int savedMarkers = 0, failedSaves = 0;

    for (size_t i = 0; i < saveAfter.size(); ++i)
    {
        // A save that never got a reply yields void here, which counts as failed and then also
        // fails the check on the message.
        const auto result = resultOf (record, saveAfter[i]);

        if ((bool) result["ok"])
        {
            // Failures must form an unbroken tail; otherwise savedMarkers and the point where the
            // disk ran out would not describe one clear boundary.
            EXPECT_EQ (failedSaves, 0) << "a save succeeded on the full disk after one failed";
            savedMarkers = 5 * (int) (i + 1);
        }
        else
        {
            ++failedSaves;
            EXPECT_TRUE (juce::JSON::toString (result).contains ("the disk is full")) << juce::JSON::toString (result);
        }
    }

    std::cout << "[markers] the saves answered ok up to " << savedMarkers << " markers; " << failedSaves << " saves failed" << std::endl;
    // Both outcomes are needed: without a good save there is nothing to recover, and without a
    // failed one the full disk was never tested.
    ASSERT_GT (savedMarkers, 0) << "some saves fit";
    ASSERT_GT (failedSaves, 0) << "some saves did not fit";

    // SIGKILL cannot be caught, so the program gets no chance to save or tidy up on its way out.
    ASSERT_TRUE (app.signal (SIGKILL));
    EXPECT_EQ (app.wait (20000).termSignal, SIGKILL);

    // A start on a copy of the folder finds the last save that answered ok, whole.
    const auto copy = home().getChildFile ("Markers copy");
    // The copy lies outside the small disk, so the second start has room to write.
    ASSERT_TRUE (folder.copyDirectoryTo (copy));
    juce::StringArray expected;
    for (int m = 1; m <= savedMarkers; ++m)
        expected.add ("M" + juce::String (m));
    // Checked before the program opens the copy, so this judges what the killed run left and not
    // something a later start repaired.
    EXPECT_EQ (markerNames (copy.getChildFile ("session.tracktionedit")), expected);

    qtest::ChildRun again;
    startWithoutBrain (again, copy);
    EXPECT_EQ (keptAside (copy).size(), 0) << "the edit was read, not rebuilt";
    EXPECT_EQ (terminate (again).exitCode, 0);
    // Opening the edit and quitting normally must leave the same markers in the same order.
    EXPECT_EQ (markerNames (copy.getChildFile ("session.tracktionedit")), expected);
}

TEST_F (AppSavingFaultsOutside, ABinaryEditNestedFiftyThousandDeepIsKeptAsideAndRebuilt)
{
    const auto folder = folderInHome ("Deep");
    const auto bytes = qtest::deepBinaryEdit (50000);
    ASSERT_TRUE (folder.getChildFile ("session.tracktionedit").replaceWithData (bytes.getData(), bytes.getSize()));

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto kept = keptAside (folder);
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].getSize(), (juce::int64) bytes.getSize()) << "kept byte for byte";
    // The file put there was binary, so parsing as XML with an EDIT root shows that it was
    // replaced.
    auto edit = juce::parseXML (folder.getChildFile ("session.tracktionedit"));
    ASSERT_NE (edit, nullptr) << "a rebuilt edit took its place";
    EXPECT_TRUE (edit->hasTagName ("EDIT"));
    EXPECT_NE (qtest::x11::waitForWindow ("Session file couldn't be read", 30000), 0) << "the rebuild is told";
    EXPECT_EQ (terminate (app).exitCode, 0);

    // The next start reads the rebuilt edit and keeps nothing more aside.
    qtest::ChildRun again;
    startWithoutBrain (again, folder);
    // Still the one file from the first start; a second would mean the rebuilt edit had been
    // rejected as well.
    EXPECT_EQ (keptAside (folder).size(), 1);
    EXPECT_EQ (terminate (again).exitCode, 0);
}
