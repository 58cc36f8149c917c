// The sound factory from outside: the built program with the stand-in brain renders a scripted
// sound.render of a factory preset, holds the brain's request until the render is done, writes
// the file into the sounds folder, runs the factory's thread only while it has work, and keeps
// its settings folder until the program quits normally.
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <csignal>
#include <regex>

namespace sound_factory_outside_tests
{
    juce::String keysJoined (const juce::var& object)
    {
        juce::StringArray keys;

        if (auto* o = object.getDynamicObject())
            for (auto& p : o->getProperties())
                keys.add (p.name.toString());

        return keys.joinIntoString (",");
    }

    /** The names the operating system gives the threads of a process. */
    juce::StringArray threadNamesOf (int pid)
    {
        juce::StringArray names;

        for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
            names.add (task.getChildFile ("comm").loadFileAsString().trim());

        return names;
    }

    class AppSoundFactoryOutside : public qtest::DisplayHomeTest {};

    TEST_F (AppSoundFactoryOutside, AScriptedRenderIsHeldAndAnsweredAndTheThreadEndsWhenIdle)
    {
        const auto project = folderInHome ("Song");
        const auto sounds = folderInHome ("Rendered Sounds");
        const auto temp = folderInHome ("tmp");
        const auto record = home().getChildFile ("received.jsonl");
        const auto script = home().getChildFile ("script.json");
        ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[
            {"daw_request":"sound.render","args":{"sounds":[{"preset":"SOFT KEYS"}]}}]}}})"));

        auto env = environment();
        env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
        env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
        env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();
        env["QUORVEL_SOUNDS_DIR"] = sounds.getFullPathName().toStdString();
        env["TMPDIR"] = temp.getFullPathName().toStdString();

        qtest::ChildRun app;
        ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
        ASSERT_NE (qtest::x11::waitForWindow (project.getFileName()), 0) << app.outputSoFar();
        ASSERT_TRUE (qtest::sleepUntil ([&] { return qtest::standInReplyLine (qtest::standInReceived (record), 1) >= 0; }, 60000))
            << app.outputSoFar();

        // The factory waits 30 s for more work after its job, so its thread is there when the reply comes.
        EXPECT_TRUE (threadNamesOf (app.pid()).contains ("daw-sound-facto")) << threadNamesOf (app.pid()).joinIntoString (",");

        const auto lines = qtest::standInReceived (record);
        const auto result = lines[qtest::standInReplyLine (lines, 1)]["result"];
        EXPECT_EQ ((int) result["rendered"], 1) << juce::JSON::toString (result);
        EXPECT_EQ ((int) result["sample_rate_hz"], 44100) << juce::JSON::toString (result);
        EXPECT_FALSE (result.hasProperty ("deferred")) << juce::JSON::toString (result);
        ASSERT_EQ (result["sounds"].size(), 1) << juce::JSON::toString (result);

        const auto sound = result["sounds"][0];
        EXPECT_EQ (keysJoined (sound), "name,source,preset,root_note,file,length_s,peak_dbfs,notes,bpm,app_ms") << juce::JSON::toString (sound);
        EXPECT_EQ (sound["source"].toString(), "preset");
        EXPECT_EQ (sound["preset"].toString(), "SOFT KEYS");
        EXPECT_EQ ((int) sound["root_note"], 60);
        EXPECT_EQ ((int) sound["notes"], 1);

        const juce::File file (sound["file"].toString());
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        EXPECT_EQ (file.getParentDirectory(), sounds);
        EXPECT_TRUE (std::regex_match (file.getFileName().toStdString(), std::regex (R"([0-9]{8}-[0-9]{6}-[0-9]+-01-soft-keys\.wav)")))
            << file.getFileName();

        const auto factoryFolders = temp.getChildFile ("Quorvel-sound-factory").findChildFiles (juce::File::findDirectories, false);
        EXPECT_EQ (factoryFolders.size(), 1) << temp.getChildFile ("Quorvel-sound-factory").getFullPathName();

        // Without more work the thread ends after its idle wait.
        EXPECT_TRUE (qtest::sleepUntil ([&] { return ! threadNamesOf (app.pid()).contains ("daw-sound-facto"); }, 45000))
            << threadNamesOf (app.pid()).joinIntoString (",");
        EXPECT_TRUE (temp.getChildFile ("Quorvel-sound-factory").findChildFiles (juce::File::findDirectories, false).size() == 1);

        app.signal (SIGTERM);
        EXPECT_FALSE (app.wait (30000).timedOut);
    }
}
