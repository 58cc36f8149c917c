// The Engineer's brain against a stand-in of the language-model service, through the real
// window: a message typed in the panel makes a turn that acts through the commands and is
// undone in one step, ask mode, a cancel during a slow answer, the service's errors, the key
// entered in Preferences ▸ Agent, and the stems a dropped file registers.
#include "tests/support/PrefsPagesKit.h"
#include "tests/app/AppEngineerBrainKit.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FeedListing.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ModelServiceStandIn.h"
#include "tests/support/StatusLines.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/session/DawTrackClipboard.h"
#include "daw/timeline/ArrangeView.h"
#include "engine/model/EditTracks.h"

#include <sys/stat.h>

class AppEngineerBrainTurn : public AppEngineerBrainTest {};
class AppEngineerBrainKey : public AppEngineerBrainTest {};
class AppEngineerBrainStems : public AppEngineerBrainTest {};

//==============================================================================
TEST_F (AppEngineerBrainTurn, AMessageTypedInThePanelActsThroughTheCommandsAndOneUndoTakesTheTurnBack)
{
    serve (ebt::actingScript());
    open();
    const double bpmBefore = bpm();
    ASSERT_NE (bpmBefore, 98.0);
    ASSERT_EQ (w->trackByExactName ("Keys"), nullptr);

    say ("Add a keys track and set the tempo to 98");
    ASSERT_TRUE (finish());

    // The edit holds both changes.
    EXPECT_NE (w->trackByExactName ("Keys"), nullptr) << feed();
    EXPECT_DOUBLE_EQ (bpm(), 98.0);

    // The panel shows the streamed reply and one line per tool call.
    const auto text = feed();
    EXPECT_TRUE (text.contains ("Adding a keys track and setting the tempo.")) << text;
    EXPECT_TRUE (text.contains ("Done: Keys is in and the song runs at 98 BPM.")) << text;
    EXPECT_EQ (qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::tool).size(), 2u) << text;
    EXPECT_EQ (brainLines ("daw_reply"), 2);

    // What the service received: the system text, the snapshot, the command tools, then the
    // commands' results for both calls.
    const auto bodies = service->messageBodies();
    ASSERT_EQ (bodies.size(), 2);
    const auto& first = bodies.getReference (0);
    EXPECT_TRUE (juce::JSON::toString (first["system"]).contains ("You are the Engineer")) << juce::JSON::toString (first["system"]);
    const auto& asked = first["messages"][0]["content"];
    const auto snapshotText = asked[0]["text"].toString();
    ASSERT_TRUE (snapshotText.startsWith ("<project_snapshot>")) << snapshotText.substring (0, 200);
    const auto snapshot = juce::JSON::parse (snapshotText.fromFirstOccurrenceOf ("\n", false, false)
                                                         .upToLastOccurrenceOf ("\n</project_snapshot>", false, false));
    EXPECT_DOUBLE_EQ ((double) snapshot["tempo"]["bpm"], bpmBefore) << snapshotText.substring (0, 400);
    EXPECT_FALSE (snapshot.hasProperty ("commands")) << "the catalogue goes as tools, not twice";
    EXPECT_EQ (asked[asked.size() - 1]["text"].toString(), "Add a keys track and set the tempo to 98");
    juce::StringArray tools;
    for (const auto& tool : *first["tools"].getArray())
        tools.add (tool["name"].toString());
    EXPECT_TRUE (tools.contains ("track__add_midi") && tools.contains ("tempo__set")) << tools.joinIntoString (",");
    EXPECT_TRUE (tools.contains ("find_commands") && tools.contains ("run_command")) << "the whole catalogue, the rest by words";
    const auto answers = juce::JSON::toString (bodies[1]["messages"]);
    EXPECT_TRUE (answers.contains ("tool_result")) << answers.substring (0, 400);
    EXPECT_TRUE (answers.contains ("toolu_1_0") && answers.contains ("toolu_1_1"));

    // One undo takes the whole turn back.
    EXPECT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("edit.undo"), juce::var (new juce::DynamicObject()))["ok"]);
    EXPECT_EQ (w->trackByExactName ("Keys"), nullptr);
    EXPECT_DOUBLE_EQ (bpm(), bpmBefore);
}

TEST_F (AppEngineerBrainTurn, AskModeSendsNoToolsAndChangesNothing)
{
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [{"text": "Try 98 BPM: it sits well for this groove."}]})");
    open();
    const double bpmBefore = bpm();

    say ("What tempo would suit this?", false);
    ASSERT_TRUE (finish());

    const auto bodies = service->messageBodies();
    ASSERT_EQ (bodies.size(), 1);
    EXPECT_FALSE (bodies[0].hasProperty ("tools"));
    EXPECT_TRUE (juce::JSON::toString (bodies[0]["system"]).contains ("ask mode"));
    EXPECT_TRUE (feed().contains ("Try 98 BPM: it sits well for this groove.")) << feed();
    EXPECT_EQ (brainLines ("daw_reply"), 0);
    EXPECT_DOUBLE_EQ (bpm(), bpmBefore);
}

TEST_F (AppEngineerBrainTurn, ACancelDuringASlowAnswerEndsTheTurnAtOnceWithNothingHalfApplied)
{
    const auto go = home().getSiblingFile ("go");
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
        {"text": "Adding it.", "tools": [{"name": "track__add_midi", "input": {"name": "Keys"}}],
         "hold_until_file": )" + juce::JSON::toString (go.getFullPathName()) + "}]}");
    open();

    say ("Add a keys track");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return service->messageBodies().size() == 1; }, 30000));
    w->invokeCommand (dawcmd::idForKey ("agent.cancel"), juce::var (new juce::DynamicObject()));
    ASSERT_TRUE (finish (20000)) << "the turn ends without the service's answer";
    EXPECT_EQ (service->answered(), 0);

    // The held answer comes after all: the brain no longer acts on it.
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (qtest::pumpUntil ([this] { return service->answered() == 1; }, 30000));
    qtest::pumpFor (300);   // kept short: the late answer is to be acted on not at all
    EXPECT_EQ (w->trackByExactName ("Keys"), nullptr);
    EXPECT_EQ (brainLines ("daw_reply"), 0);
    EXPECT_EQ (service->messageBodies().size(), 1);
}

TEST_F (AppEngineerBrainTurn, AMessageSentDuringATurnIsAnsweredBesideItWithoutCommands)
{
    const auto go = home().getSiblingFile ("go");
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
        {"text": "Adding it.", "tools": [{"name": "track__add_midi", "input": {"name": "Keys"}}],
         "hold_until_file": )" + juce::JSON::toString (go.getFullPathName()) + R"(},
        {"text": "Yes: a warm pad sound goes on it once it is in."},
        {"text": "Keys is in."}]})");
    open();

    say ("Add a keys track");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return service->messageBodies().size() == 1; }, 30000));
    say ("Can it have a warm pad sound?");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return feed().contains ("a warm pad sound goes on it"); }, 30000)) << feed();

    const auto aside = service->messageBodies()[1];
    EXPECT_FALSE (aside.hasProperty ("tools"));
    EXPECT_TRUE (juce::JSON::toString (aside["system"]).contains ("middle of a turn"));
    EXPECT_EQ (w->trackByExactName ("Keys"), nullptr) << "the turn still waits for its answer";

    ASSERT_TRUE (go.create());
    ASSERT_TRUE (finish());
    EXPECT_NE (w->trackByExactName ("Keys"), nullptr);
    EXPECT_TRUE (feed().contains ("Keys is in.")) << feed();
}

TEST_F (AppEngineerBrainTurn, TheServicesErrorsShowTheirText)
{
    struct Case { const char* error; int status; const char* shown; };
    const Case cases[] = {
        { R"({"type": "overloaded_error", "message": "Overloaded"})", 529, "Anthropic is overloaded right now: Overloaded" },
        { R"({"type": "authentication_error", "message": "invalid x-api-key"})", 401, "Anthropic refused the key: invalid x-api-key" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [{"status": )" + juce::String (c.status)
               + R"(, "error": )" + c.error + "}]}");
        open();
        say ("louder");
        ASSERT_TRUE (finish());
        EXPECT_TRUE (w->statusText.contains (c.shown)) << w->statusText;
        w.reset();
        SharedBrain::instance().discard();
    }
}

TEST_F (AppEngineerBrainTurn, WithoutAKeyTheAnswerSaysWhereToSetIt)
{
    serve (R"({"keys": [")" + ebt::goodKey + R"("]})", false);
    open();
    say ("louder");
    ASSERT_TRUE (finish());
    EXPECT_TRUE (feed().contains (ebt::u8e ("Preferences \xe2\x96\xb8 Agent"))) << feed();
    EXPECT_TRUE (service->requests().isEmpty()) << "nothing reaches the service without a key";
}

//==============================================================================
TEST_F (AppEngineerBrainKey, AKeyEnteredInPreferencesIsCheckedStoredPrivatelySurvivesARestartAndClears)
{
    using namespace app_prefs_pages_kit;
    serve (R"({"keys": [")" + ebt::goodKey + R"("]})", false);
    open();
    w->showPreferences (6);

    // Each key is checked with the service once; the errand then settles the note. The page
    // may be rebuilt when the key's state changes: its field is looked up for each key.
    const auto checking = ebt::u8e ("checking the key with Anthropic\xe2\x80\xa6");
    auto enter = [&] (const juce::String& key, int checksAfter)
    {
        auto* panel = w->openPrefsPanel();
        ASSERT_NE (panel, nullptr);
        auto* field = controlOf<juce::TextEditor> (panel->page (6), "API key");
        ASSERT_NE (field, nullptr);
        field->setText ({}, juce::dontSendNotification);
        field->insertTextAtCaret (key);
        field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (qtest::pumpUntil ([&]
        {
            return service->requests().size() >= checksAfter && ! w->runThread.isThreadRunning() && w->apiKeyNote != checking;
        }, 60000)) << w->apiKeyNote << " | checks " << service->requests().size() << " | running "
                   << (int) w->runThread.isThreadRunning() << " | " << w->statusText;
        qtest::pumpFor (100);   // lets the page's posted rebuild run before its field is looked up again
    };

    const auto keyFile = home().getChildFile (".config/Quorvel/brain/anthropic-api-key");

    // A key the service refuses is not kept, and the refusal is the service's own words.
    enter ("sk-ant-wrong-0000", 1);
    EXPECT_TRUE (w->apiKeyNote.contains ("invalid x-api-key")) << w->apiKeyNote;
    EXPECT_FALSE (w->apiKeySet.load());
    EXPECT_FALSE (keyFile.exists());

    enter (ebt::goodKey, 2);
    EXPECT_TRUE (w->apiKeySet.load()) << w->apiKeyNote;
    EXPECT_EQ (w->apiKeySource, "file");
    ASSERT_TRUE (keyFile.existsAsFile());
    struct stat info {};
    ASSERT_EQ (::stat (keyFile.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_EQ (keyFile.loadFileAsString().trim(), ebt::goodKey);
    const auto checks = service->requests();
    ASSERT_EQ (checks.size(), 2);
    EXPECT_EQ (checks[1]["path"].toString(), "/v1/models?limit=1");
    EXPECT_EQ (checks[1]["version"].toString(), "2023-06-01");

    // The key is nowhere else: not in the logs, the project, the settings, nor in the lines
    // the brain's test recorder wrote (it notes the key's line without the key, in a file
    // only its owner reads).
    w->finishChatWrites();
    for (const auto& file : ebt::filesUnder (home().getParentDirectory()))
    {
        if (file == keyFile || file.isAChildOf (home().getSiblingFile ("service")))
            continue;
        EXPECT_FALSE (file.loadFileAsString().contains (ebt::goodKey)) << file.getFullPathName();
    }
    juce::StringArray keysSeen;
    for (const auto& line : qtest::standInReceived (record))
        if (line["method"].toString() == "set_api_key")
            keysSeen.add (line["params"]["key"].toString());
    const juce::StringArray keysSent { qtest::keyDigest ("sk-ant-wrong-0000"), qtest::keyDigest (ebt::goodKey) };
    EXPECT_EQ (keysSeen, keysSent);
    struct stat recorded {};
    ASSERT_EQ (::stat (record.getFullPathName().toRawUTF8(), &recorded), 0);
    EXPECT_EQ (recorded.st_mode & 0777, 0600u);

    // A new brain reads it at start and says so in its greeting.
    w.reset();
    SharedBrain::instance().discard();
    open();
    ASSERT_TRUE (w->startAction ("readout"));
    ASSERT_TRUE (finish());
    EXPECT_TRUE (w->apiKeySet.load());
    EXPECT_EQ (w->apiKeySource, "file");

    // "Remove key" forgets it.
    w->showPreferences (6);
    auto* panel = w->openPrefsPanel();
    ASSERT_NE (panel, nullptr);
    auto* remove = buttonOf (panel->page (6), "Remove key");
    ASSERT_NE (remove, nullptr);
    ASSERT_TRUE (remove->isEnabled());
    remove->triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->apiKeySet.load() && ! w->runThread.isThreadRunning(); }, 60000));
    EXPECT_FALSE (keyFile.exists());
    EXPECT_FALSE (w->apiKeySet.load());
}

//==============================================================================
TEST_F (AppEngineerBrainStems, ADroppedFileRegistersWithoutAWarningWithAndWithoutAKey)
{
    for (bool withKey : { false, true })
    {
        SCOPED_TRACE (withKey ? "with a key" : "without a key");
        serve (R"({"keys": [")" + ebt::goodKey + R"("]})", withKey);
        record.deleteFile();
        open (true);
        const auto file = home().getChildFile (withKey ? "keys.wav" : "pad.wav");
        ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (330.0, 0.3f, 1.0, 44100.0), 44100.0));
        dropAndRegister (file);

        EXPECT_FALSE (feed().contains ("couldn't register")) << feed();
        EXPECT_FALSE (w->statusText.contains (ebt::u8e ("\xe2\x9a\xa0"))) << w->statusText;
        EXPECT_EQ (w->apiKeySet.load(), withKey);
        w.reset();
        SharedBrain::instance().discard();
    }
}

TEST_F (AppEngineerBrainStems, ACutStemPastedBackIsRestoredByTheBrainThatRegisteredIt)
{
    serve (R"({"keys": [")" + ebt::goodKey + R"("]})", false);
    open (true);
    const auto file = home().getChildFile ("Vox.wav");
    ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (440.0, 0.5f, 1.0, 44100.0), 44100.0));
    dropAndRegister (file);
    const auto stem = requestsOf ("import").getLast()["stem_id"].toString();
    ASSERT_NE (w->trackByExactName (stem), nullptr) << stem;

    w->copyTracks ({ stem });
    w->deleteTrack (stem, true);
    ASSERT_TRUE (w->takenOutStems.contains (stem)) << w->takenOutStems.joinIntoString (",");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 20000));

    qtest::StatusLines lines (*w);
    testing::internal::CaptureStderr();
    EXPECT_EQ (w->pasteTracksFromClipboard()["track"].toString(), stem);
    const bool restored = lines.waitFor ("pasted " + stem, 30000);
    const auto err = juce::String (testing::internal::GetCapturedStderr());
    EXPECT_TRUE (restored) << lines.all();
    ASSERT_FALSE (requestsOf ("restore_stem").isEmpty());
    EXPECT_EQ (requestsOf ("restore_stem")[0]["stem"].toString(), stem);
    EXPECT_FALSE (err.contains ("restore_stem failed")) << err;
    TrackClipboard::instance().clear();
}

//==============================================================================
class AppEngineerBrainTools : public AppEngineerBrainTest
{
protected:
    /** Calls one of the brain's MCP tools as a chat application's call reaches the window. */
    juce::var callTool (const juce::String& name, const juce::String& argsJson = "{}")
    {
        auto remote = std::make_shared<DawComponent::RemoteCall>();
        remote->name = name;
        remote->args = juce::JSON::parse (argsJson);
        {
            const juce::ScopedLock sl (w->remoteCallLock);
            w->pendingRemoteCall = remote;
        }
        EXPECT_TRUE (w->startAction ("mcp_tool")) << name;
        EXPECT_TRUE (qtest::pumpUntil ([&] { return remote->done.wait (0); }, 120000)) << name;
        EXPECT_TRUE (finish());
        return remote->result;
    }

    static juce::String textOf (const juce::var& result)  { return result["content"][0]["text"].toString(); }
};

TEST_F (AppEngineerBrainTools, TheAnalysesMeasureTheMixAndOneTrackThroughTheWorkstationsMeasure)
{
    const auto folder = folderInHome ("Song");
    ASSERT_TRUE (qtest::audio::write (folder.getChildFile ("Vox.wav"), qtest::audio::sine (440.0, 0.5f, 2.0, 44100.0), 44100.0));
    open();
    ASSERT_NE (w->trackByExactName ("Vox"), nullptr);

    const auto tools = callTool ("__list__");
    juce::StringArray names;
    for (const auto& tool : *tools.getArray())
        names.add (tool["name"].toString());
    EXPECT_EQ (names.joinIntoString (","), "daw_command,engineer_guide,analyze_session,analyze_stem");

    const auto whole = callTool ("analyze_session");
    EXPECT_FALSE ((bool) whole["isError"]) << textOf (whole);
    // The measure of the rendered mix: the 0.5 sine peaks at -6 dBFS.
    const auto measured = juce::JSON::parse (textOf (whole));
    EXPECT_NEAR ((double) measured["peak_dbfs"], -6.02, 0.1) << textOf (whole);
    EXPECT_TRUE (measured.hasProperty ("pre_limiter_lufs_i")) << textOf (whole);

    const auto alone = callTool ("analyze_stem", R"({"track": "Vox"})");
    EXPECT_FALSE ((bool) alone["isError"]) << textOf (alone);
    EXPECT_TRUE (textOf (alone).contains ("Vox")) << textOf (alone);

    const auto missing = callTool ("analyze_stem", R"({"track": "Nope"})");
    EXPECT_TRUE ((bool) missing["isError"]);
    EXPECT_TRUE (textOf (missing).contains ("Nope")) << textOf (missing);

    int asked = 0;
    for (const auto& line : qtest::standInReceived (record))
        asked += line.hasProperty ("daw_reply") ? 1 : 0;
    EXPECT_EQ (asked, 3) << "each analysis is one measure the window ran";
}
