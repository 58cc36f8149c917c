// The assistant commands and the commands a turn puts off until it ends, as the window shows
// them: in-process through invokeCommand, and from inside a turn of the real stand-in brain.
// (The undo of a turn, the assistant's commands queued or refused inside its turn and the
// runner of what waits for its end are the session's: tests/core/CoreAgentTurnCommandsTests.cpp;
// a save owed during an export, the loop-length shortcuts and a peeked stem's colour:
// tests/core/CoreTurnFollowUpsTests.cpp.)

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/brain/RoutingErrands.h"
#include "daw/window/DawComponent.h"
#include "daw/look/PelPalette.h"
#include "daw/agent/panel/ReferenceCard.h"
#include "daw/timeline/ArrangeView.h"
#include "engine/model/clips/AudioClipBase.h"
#include "tests/app/AppAgentTurnFixture.h"
#include "tests/support/StatusLines.h"

namespace agent_command_tests_detail
{
    juce::String utf8c (const char* text)    { return juce::String::fromUTF8 (text); }
}

using namespace agent_command_tests_detail;

class AppAgentTurnCommands : public AppAgentTurnTest
{
protected:
    juce::var run (const juce::String& key, const juce::String& argsJson = "{}")
    {
        return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (argsJson));
    }
};

//==============================================================================
TEST_F (AppAgentTurnCommands, SplitIntoStemsIsGreyedInTheTrackMenuWhileAnErrandRuns)
{
    scriptWith (R"({"methods": {"chat": {"steps": [{"sleep_ms": 1500}]}}})");
    openWith ({ "Vox" });

    auto splitEnabled = [this]
    {
        std::function<void (int)> choose;
        const auto menu = w->buildTrackMenu ("Vox", false, choose);
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == "Split into stems (AI)")
                return juce::String (it.getItem().isEnabled ? "enabled" : "greyed");
        return juce::String ("missing");
    };

    EXPECT_EQ (splitEnabled(), "enabled");
    ASSERT_TRUE (w->startAction ("chat"));
    ASSERT_TRUE (w->runThread.isThreadRunning());
    EXPECT_EQ (splitEnabled(), "greyed");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning(); }, 30000));
    EXPECT_EQ (splitEnabled(), "enabled");
}

//==============================================================================
//==============================================================================
// What commands leave to a later moment: the loop-length shortcuts that run the loop-length
// command, the track interface rebuilt after an output change or an unfold, the after-turn
// runner's report of a job that failed, and the tool lines in the plain words of a command.

class AppAgentTurnFollowUps : public AppAgentTurnCommands
{
protected:
    /** The text of the newest error-look status line of the feed; empty when none. */
    juce::String lastErrorLine() const
    {
        juce::String text;

        for (const auto* b : feedOf (FeedKind::status))
            if (b->ephemeral)
                text = b->text;

        return text;
    }
};

//==============================================================================
TEST_F (AppAgentTurnFollowUps, AnOutputChangeOrAnUnfoldRebuildsTheTracksAfterTheReply)
{
    openWith ({ "Vox", "Bass" });

    struct Case { const char* key; const char* args; bool rebuilds; };
    const Case cases[] = {
        { "track.set_output", R"({"track": "Vox", "output": "sends_only"})", true },
        { "track.set_output", R"({"track": "Vox", "output": "track:Bass"})", true },
        { "track.unfold_all", "{}", false },                                  // nothing folded: nothing to rebuild
        { "track.set_output", R"({"track": "Vox", "output": "track:Vox"})", false },   // refused
    };

    // Runs what was posted so far (a rebuild posted by the command among it).
    const auto settle = []
    {
        bool settled = false;
        juce::MessageManager::callAsync ([&settled] { settled = true; });
        return qtest::pumpUntil ([&settled] { return settled; }, 5000);
    };

    for (const auto& c : cases)
    {
        if (juce::String (c.key) == "track.unfold_all")
            w->foldedGroups.clear();

        ASSERT_TRUE (settle());
        w->chainNodeCount = -1;
        const auto reply = run (c.key, c.args);
        EXPECT_EQ ((bool) reply["ok"], c.rebuilds || juce::String (c.key) == "track.unfold_all") << c.args;
        EXPECT_EQ (w->chainNodeCount, -1) << "the reply comes first: " << c.args;
        ASSERT_TRUE (settle());
        EXPECT_EQ (w->chainNodeCount >= 0, c.rebuilds) << c.key << " " << c.args;
    }

    // Unfolding folded groups rebuilds the rows.
    w->foldedGroups.add ("Drums");
    w->chainNodeCount = -1;
    EXPECT_EQ ((int) run ("track.unfold_all")["unfolded"], 1);
    EXPECT_TRUE (w->foldedGroups.isEmpty());
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->chainNodeCount >= 0; }, 5000));

    // A window gone before the posted rebuild runs is left alone.
    EXPECT_TRUE ((bool) run ("track.set_output", R"({"track": "Vox", "output": "sends_only"})")["ok"]);
    w.reset();
    EXPECT_TRUE (settle());
}

TEST_F (AppAgentTurnFollowUps, ToolLinesCarryTheCommandsPlainWords)
{
    openWith ({ "Vox" });

    struct Case { const char* key; const char* args; const char* verbIfNone; const char* targetIfNone;
                  const char* verb; const char* target; const char* argLines; const char* line; };
    const Case cases[] = {
        { "track.add_midi", R"({"name": "Bass"})", "", "", "add", "MIDI track Bass", "name: Bass",
          "" },
        { "mix.measure", "{}", "", "", "measure", "mix measure", "", "" },
        { "device.set", R"({"track": "Vox", "params": {"comp.threshold_db": -20}})", "route", "routing applied",
          "set", "Vox device comp threshold_db", "track: Vox|params: {\"comp.threshold_db\": -20}",
          "" },
        { "", "{}", "route", "routing applied", "route", "routing applied", "", "" },
    };

    for (const auto& c : cases)
    {
        w->engineerPanel->clearFeed();
        const int run = w->commandsRun;
        const int id = w->toolCallFor (c.key, juce::JSON::parse (c.args), {}, c.verbIfNone, c.targetIfNone);
        EXPECT_EQ (w->commandsRun, run + 1);
        ASSERT_EQ (w->engineerPanel->feed.blocks.size(), 1u);
        const auto& line = w->engineerPanel->feed.blocks.back();
        EXPECT_EQ (line.pendingCall, id);
        EXPECT_EQ (line.toolKey, c.key);
        EXPECT_EQ (line.toolVerb, c.verb) << c.key;
        EXPECT_EQ (line.target, c.target) << c.key;
        EXPECT_EQ (line.detail.joinIntoString ("|"), c.argLines) << c.key;

        w->engineerPanel->toolDone (id, true, {}, "done", {});
        EXPECT_EQ (line.pendingCall, 0);
        EXPECT_TRUE (EngineerPanel::FeedView::toolResult (line).isEmpty()) << c.key << juce::String (c.line);
    }
}

//==============================================================================
// Another project seen through the brain as the window shows a look into it (the looks, the
// imports and the track renames the brain has to hear of are the session's:
// tests/core/CoreProjectImportErrandsTests.cpp; the stem registry's errands:
// tests/core/CoreBrainHousekeepingTests.cpp, tests/core/CoreBrainRegisterTests.cpp and
// tests/core/CoreStemRegistryTests.cpp).

class AppAgentProjectImport : public AppAgentTurnTest
{
protected:
    /** Runs the errand alone (nothing waiting to register first), up to its end and what it
        posted to the message thread. */
    void runOnly (const juce::String& errand)
    {
        ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 30000));
        {
            const juce::ScopedLock sl (w->registerLock);
            w->registerQueue.clear();
        }
        ASSERT_TRUE (w->startAction (errand)) << errand;
        ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000)) << errand;
        bool settled = false;
        juce::MessageManager::callAsync ([&settled] { settled = true; });
        ASSERT_TRUE (qtest::pumpUntil ([&settled] { return settled; }, 5000));
    }
};

TEST_F (AppAgentProjectImport, APeekShowsItsLineAndItsTracksInTheBrowser)
{
    scriptWith (R"({"methods": {"project_peek": {"result": {"ok": true, "name": "Other", "dir": "/tmp/Other",
        "tracks": [{"stem_id": "Kick", "wav": "Kick.wav", "bus": "", "colour": "", "ordinal": 5, "devices": ["eq", "comp"]},
                   {"stem_id": "Pad", "wav": "Pad.wav", "bus": "", "colour": "", "ordinal": 3, "devices": []}]}}}})");
    openWith ({ "Vox" });
    w->peekDir = "/tmp/Other";
    runOnly ("project_peek");

    EXPECT_EQ (w->statusBarText, utf8c ("browsing Other \xc2\xb7 2 tracks \xe2\x80\x94 drag one in"));
    EXPECT_EQ (w->peekedColours["Kick"], PelPalette::trackColour (5).toString()) << "the window's palette";

    if (w->browser != nullptr)
    {
        ASSERT_EQ (w->browser->peekTracks.size(), 2u);
        EXPECT_EQ (w->browser->peekTracks[0].devices, utf8c ("eq \xc2\xb7 comp"));
        EXPECT_EQ (w->browser->peekTracks[1].devices, "no devices");
        EXPECT_EQ (w->browser->peekTracks[0].file, juce::File ("/tmp/Other/Kick.wav"));
    }
}

//==============================================================================
// The analyses the brain makes for a clip and a reference, as the window shows them (a
// reference refused or kept in the edit and a transposition: tests/core/CoreBrainReferenceTests.cpp).

class AppAgentClipAnalysis : public AppAgentProjectImport
{
protected:
    tracktion::engine::AudioClipBase& voxClip()
    {
        auto* clip = dynamic_cast<tracktion::engine::AudioClipBase*> (track ("Vox").getClips().getFirst());
        EXPECT_NE (clip, nullptr);
        return *clip;
    }

    juce::int64 voxClipId()    { return (juce::int64) voxClip().itemID.getRawID(); }
    juce::String voxPath()     { return voxClip().getOriginalFile().getFullPathName(); }
};

// Match Key, Tune Notes and Extract Groove as errands of a headless session:
// tests/core/CoreClipAnalysisTests.cpp. Here the window's own part: the arrangement watching a
// grooved clip's proxy render.
TEST_F (AppAgentClipAnalysis, AGrooveKeptWithoutApplyingSaysOnlyItsName)
{
    scriptWith (R"({"methods": {"extract_clip_groove": {"result": {"ok": true, "notes_per_beat": 2,
                                                                   "latenesses": [0.1, -0.1, 0.2, 0.0]}}}})");
    openWith ({ "Vox" });

    DawComponent::ExtractGrooveJob groove;
    groove.clipId = voxClipId();
    groove.sourcePath = voxPath();
    groove.templateName = "Vox swing";
    groove.apply = false;
    w->extractGrooveJobs.push_back (groove);
    runOnly ("extract_clip_groove");

    EXPECT_TRUE (w->statusText.startsWith ("extracted \"Vox swing")) << w->statusText;
    EXPECT_TRUE (w->statusText.endsWith ("\"")) << "nothing about applying: " << w->statusText;

    // The answer taken here directly: the session timer would send the owed snapshot (and
    // clear the flag), and the view's timer may stop watching once the proxy moved.
    const auto answer = juce::JSON::parse (R"({"ok": true, "notes_per_beat": 2, "latenesses": [0.1, -0.1, 0.2, 0.0]})");
    w->freshSnapshotOwed = false;
    groove.templateName = "Vox lag";
    w->takeExtractedGroove (answer, groove);
    EXPECT_TRUE (w->freshSnapshotOwed.load());

    // Applied, the clip's proxy renders anew and the arrangement watches for it.
    ASSERT_NE (w->arrangeView, nullptr);
    w->arrangeView->proxyWatchTicks = 0;
    voxClip().autoTempo = true;
    auto beats = voxClip().getLoopInfo();
    beats.setNumBeats (2.0);   // one second at 120 BPM: a tempo to groove against
    voxClip().setLoopInfo (beats);
    groove.templateName = "Vox push";
    groove.apply = true;
    w->takeExtractedGroove (answer, groove);
    EXPECT_EQ (w->arrangeView->proxyWatchTicks, 1800);
    const auto shown = qtest::StatusLines::showingAndPosted (*w);
    EXPECT_TRUE (std::any_of (shown.begin(), shown.end(), [] (const juce::String& line) { return line.endsWith (utf8c ("\xe2\x80\x94 and applied")); }))
        << shown.joinIntoString (" | ");
}

TEST_F (AppAgentClipAnalysis, ALoadedReferenceShowsOnItsCard)
{
    scriptWith (R"({"methods": {"reference": {"result": {"ok": true, "name": "Ref", "bands": [{"band": "air", "delta_db": -2.5}]}}}})");
    openWith ({ "Vox" });
    w->referencePath = folder.getChildFile ("Vox.wav").getFullPathName();
    runOnly ("reference");

    EXPECT_EQ (w->statusBarText, "reference loaded");

    if (w->referenceCard != nullptr)
    {
        EXPECT_TRUE (w->referenceCard->matched);
        EXPECT_EQ (w->referenceCard->name, "Ref");
        ASSERT_EQ (w->referenceCard->bands.size(), 1u);
        EXPECT_FLOAT_EQ (w->referenceCard->bands[0].deltaDb, -2.5f);
    }
}

//==============================================================================
// A renamed bus or return carries the window's view state along (the queued routing jobs'
// requests and refusals and a reply the brain is still working on are the session's:
// tests/core/CoreRoutingErrandsTests.cpp).

TEST_F (AppAgentProjectImport, ARenamedBusOrReturnCarriesTheViewStateAlong)
{
    openWith ({ "Vox", "Drums", "Verb", "Room" });
    track ("Drums").setName ("bus:Drums");
    track ("Verb").setName ("return:Verb");
    track ("Room").setName ("return:Room");
    w->foldedGroups = { "Drums", "Keys" };
    w->focusedGroup = "Drums";
    w->selectedTrackNames = { "bus:Drums", "Vox", "return:Verb" };
    w->focusedTrackName = "bus:Drums";
    w->selectionAnchor = "return:Verb";
    w->ioFoldedStrips = { "bus:Drums", "return:Verb", "Vox", "bus:Beats" };

    // The session renames the track and its selection follows, then the window carries its own
    // state along.
    dawcore::routingerrands::followRenamed (*w->session, "bus:Drums", "bus:Beats");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->focusedGroup == "Beats"; }, 3000));
    EXPECT_NE (w->trackByExactName ("bus:Beats"), nullptr);
    EXPECT_EQ (w->trackByExactName ("bus:Drums"), nullptr);
    EXPECT_EQ (w->foldedGroups.joinIntoString (","), "Keys,Beats");
    EXPECT_EQ (w->focusedGroup, "Beats");
    EXPECT_EQ (w->selectedTrackNames.joinIntoString (","), "bus:Beats,Vox,return:Verb");
    EXPECT_EQ (w->focusedTrackName, "bus:Beats");
    EXPECT_EQ (w->ioFoldedStrips.joinIntoString (","), "return:Verb,Vox,bus:Beats") << "the strip showing its history keeps it, once";
    EXPECT_TRUE (w->trackUiStale);

    // A new name another return already has renames no track, but the lists still follow.
    dawcore::routingerrands::followRenamed (*w->session, "return:Verb", "return:Room");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->selectionAnchor == "return:Room" && w->ioFoldedStrips.contains ("return:Room"); }, 3000));
    EXPECT_NE (w->trackByExactName ("return:Verb"), nullptr);
    EXPECT_NE (w->trackByExactName ("return:Room"), nullptr);
    EXPECT_EQ (w->selectedTrackNames.joinIntoString (","), "bus:Beats,Vox,return:Room");
    EXPECT_EQ (w->selectionAnchor, "return:Room");
    EXPECT_EQ (w->ioFoldedStrips.joinIntoString (","), "Vox,bus:Beats,return:Room");
}
