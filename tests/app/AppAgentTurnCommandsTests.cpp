// The assistant commands and the commands a turn puts off until it ends, as the window shows
// them: in-process through invokeCommand, and from inside a turn of the real stand-in brain.
// (The undo of a turn, the assistant's commands queued or refused inside its turn and the
// runner of what waits for its end are the session's: tests/core/CoreAgentTurnCommandsTests.cpp;
// a save owed during an export, the loop-length shortcuts and a peeked stem's colour:
// tests/core/CoreTurnFollowUpsTests.cpp.)

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/project/EditDuplicate.h"
#include "daw/window/DawComponent.h"
#include "daw/agent/StemRegistryWaits.h"
#include "daw/app/StoredIds.h"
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

    for (const auto& c : cases)
    {
        if (juce::String (c.key) == "track.unfold_all")
            w->foldedGroups.clear();

        qtest::pumpFor (20);
        w->chainNodeCount = -1;
        const auto reply = run (c.key, c.args);
        EXPECT_EQ ((bool) reply["ok"], c.rebuilds || juce::String (c.key) == "track.unfold_all") << c.args;
        EXPECT_EQ (w->chainNodeCount, -1) << "the reply comes first: " << c.args;
        qtest::pumpFor (50);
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
    qtest::pumpFor (50);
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
// The stem registry errands through the window: stems restored after a paste, the lines
// said for the files still to come and a line sent again to a brain that went away. (A file's
// registration line and the device state copied onto a duplicated stem are
// tests/core/CoreBrainRegisterTests.cpp; clips moved onto the project's copy are
// tests/core/CoreStemRegistryTests.cpp.)

class AppAgentStemRegistry : public AppAgentTurnTest
{
protected:
    /** The params of every request of the method the stand-in received, in order. */
    juce::Array<juce::var> requestsOf (const juce::String& method)  { return qtest::standInRequests (record, method); }
};

TEST_F (AppAgentStemRegistry, RestoringTwoStemsAppliesTheOneAnswered)
{
    scriptWith (R"({"methods": {"restore_stem": {"silent_first": 1, "result": {"ok": true}}}})");
    openWith ({ "Vox", "Bass" });
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 30000));
    const int wait = dawagent::restoreStemWaitMs;
    dawagent::restoreStemWaitMs = 1500;
    {
        const juce::ScopedLock sl (w->registerLock);
        w->registerQueue.clear();
        w->restoreStems = { "Vox", "Bass" };
    }

    ASSERT_TRUE (w->startAction ("restore_stem"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 30000));
    qtest::pumpFor (150);
    dawagent::restoreStemWaitMs = wait;

    const auto restores = requestsOf ("restore_stem");
    ASSERT_EQ (restores.size(), 2);
    EXPECT_EQ (restores[0]["stem"].toString(), "Vox");
    EXPECT_EQ (restores[1]["stem"].toString(), "Bass");
    EXPECT_TRUE (w->restoreStems.isEmpty());
    EXPECT_EQ (w->statusText, "pasted 2 tracks");
}

TEST_F (AppAgentStemRegistry, EachFileSaysHowManyAreStillToCome)
{
    // Each import takes a while, so every status line is seen.
    scriptWith (R"({"methods": {"import": {"delay_ms": 400, "result": {"ok": true}}}})");
    openWith ({ "Vox" });
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 30000));

    juce::StringArray lines;
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        lines.add (DawComponent::registerLine (home().getChildFile (name).getFullPathName(), {}, {}, {}, false, 0, false, 0.0));

    {
        const juce::ScopedLock sl (w->registerLock);
        w->registerQueue = lines;
    }

    juce::StringArray seen;
    ASSERT_TRUE (w->startAction ("register"));
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        if (seen.isEmpty() || seen[seen.size() - 1] != w->statusText)
            seen.add (w->statusText);

        return ! w->runThread.isThreadRunning();
    }, 30000));
    qtest::pumpFor (100);

    const juce::StringArray expected { utf8c ("registering a.wav (+2 more)\xe2\x80\xa6"), utf8c ("registering b.wav (+1 more)\xe2\x80\xa6"),
                                       utf8c ("registering c.wav\xe2\x80\xa6") };
    int at = -1;
    for (const auto& text : expected)
    {
        const int found = seen.indexOf (text, false, at + 1);
        EXPECT_GT (found, at) << text << " in " << seen.joinIntoString (" | ");
        at = std::max (at, found);
    }

    EXPECT_EQ (w->statusText, "idle");
    EXPECT_EQ (requestsOf ("import").getLast()["path"].toString(), home().getChildFile ("c.wav").getFullPathName());
}

TEST_F (AppAgentStemRegistry, ABrainThatGoesAwayWithoutAnswerGetsTheLineAgainFirst)
{
    openWith ({ "Vox" });
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 30000));

    // The next brain never answers an import; it goes away while one waits.
    scriptWith (R"({"methods": {"import": {"silent": true}}})");
    const auto vox = folder.getChildFile ("Vox.wav").getFullPathName();
    const auto next = DawComponent::registerLine (home().getChildFile ("next.wav").getFullPathName(), {}, {}, {}, false, 0, false, 0.0);

    struct Case { int retries; bool putBack; };
    for (const auto& c : { Case { 0, true }, Case { 2, true }, Case { 3, false } })
    {
        SharedBrain::instance().discard();
        {
            const juce::ScopedLock sl (w->registerLock);
            w->registerQueue = { DawComponent::registerLine (vox, "Vox", "bus:Drums", {}, false, c.retries, true, 1.5) };

            if (c.putBack)
                w->registerQueue.add (next);
        }

        w->engineerPanel->clearFeed();
        const int importsBefore = requestsOf ("import").size();
        testing::internal::CaptureStderr();
        ASSERT_TRUE (w->startAction ("register"));
        const bool asked = qtest::pumpUntil ([&] { return requestsOf ("import").size() > importsBefore; }, 30000);
        SharedBrain::instance().discard();
        const bool ended = w->runThread.waitForThreadToExit (30000);
        const auto err = juce::String (testing::internal::GetCapturedStderr());
        ASSERT_TRUE (asked && ended) << c.retries;

        // Taken out before the message loop runs, so the session timer starts nothing more.
        juce::StringArray left;
        {
            const juce::ScopedLock sl (w->registerLock);
            left.swapWith (w->registerQueue);
        }
        qtest::pumpFor (150);

        // (A new brain also gets the window's own stems again: those lines follow ours.)
        if (c.putBack)
        {
            ASSERT_GE (left.size(), 2) << c.retries;
            EXPECT_EQ (left[0], DawComponent::registerLine (vox, "Vox", "bus:Drums", {}, false, c.retries + 1, true, 1.5));
            EXPECT_EQ (left[1], next);
            EXPECT_TRUE (err.contains ("[daw] register got no reply for " + vox)) << err;
            EXPECT_EQ (w->statusText, utf8c ("the brain went away \xe2\x80\x94 retrying Vox.wav"));
        }
        else
        {
            // Three tries are all a line gets.
            EXPECT_FALSE (left.joinIntoString ("\n").contains ("bus:Drums")) << left.joinIntoString ("|");
            EXPECT_TRUE (err.contains ("[daw] background register failed for " + vox)) << err;
            EXPECT_TRUE (qtest::feedTexts (*w->engineerPanel).joinIntoString ("\n").contains (utf8c ("couldn't register Vox.wav")));
        }
    }
}

//==============================================================================
// Another project seen through the brain: its stems peeked with their colours, one imported
// as a track, and the track renames the brain has to hear of.

class AppAgentProjectImport : public AppAgentStemRegistry
{
protected:
    void runOnly (const juce::String& errand)
    {
        ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 30000));
        {
            const juce::ScopedLock sl (w->registerLock);
            w->registerQueue.clear();
        }
        ASSERT_TRUE (w->startAction (errand)) << errand;
        ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000)) << errand;
        qtest::pumpFor (200);
    }
};

TEST_F (AppAgentProjectImport, APeekListsTheStemsWithTheirColoursAndDevices)
{
    scriptWith (R"({"methods": {"project_peek": {"result": {"ok": true, "name": "Other", "dir": "/tmp/Other",
        "bus_colours": {"Drums": ""},
        "tracks": [{"stem_id": "Kick", "wav": "Kick.wav", "bus": "Drums", "colour": "", "ordinal": 5, "devices": ["eq", "comp"]},
                   {"stem_id": "Pad", "wav": "Pad.wav", "bus": "", "colour": "", "ordinal": 3, "devices": []},
                   {"stem_id": "Fx", "wav": "Fx.wav", "bus": "", "colour": "", "ordinal": -1}]}}}})");
    openWith ({ "Vox" });
    w->peekDir = "/tmp/Other";
    runOnly ("project_peek");

    EXPECT_EQ (juce::JSON::toString (requestsOf ("project_peek").getLast(), true), R"({"dir": "/tmp/Other"})");
    EXPECT_EQ (w->statusBarText, utf8c ("browsing Other \xc2\xb7 3 tracks \xe2\x80\x94 drag one in"));
    EXPECT_EQ (w->peekedDir, "/tmp/Other");
    EXPECT_EQ (w->peekedColours["Kick"], PelPalette::trackColour (1).darker (0.15f).toString());
    EXPECT_EQ (w->peekedColours["Pad"], PelPalette::trackColour (3).toString());
    EXPECT_EQ (w->peekedColours.count ("Fx"), 0u) << "no colour, no entry";

    if (w->browser != nullptr)
    {
        ASSERT_EQ (w->browser->peekTracks.size(), 3u);
        EXPECT_EQ (w->browser->peekTracks[0].devices, utf8c ("eq \xc2\xb7 comp"));
        EXPECT_EQ (w->browser->peekTracks[1].devices, "no devices");
        EXPECT_EQ (w->browser->peekTracks[0].file, juce::File ("/tmp/Other/Kick.wav"));
    }
}

TEST_F (AppAgentProjectImport, AnUnreadableProjectSaysSo)
{
    scriptWith (R"({"methods": {"project_peek": {"result": {"ok": false}}}})");
    openWith ({ "Vox" });
    w->peekDir = "/tmp/Nothing";
    runOnly ("project_peek");
    EXPECT_EQ (w->statusBarText, utf8c ("\xe2\x9a\xa0 could not read that project"));
}

TEST_F (AppAgentProjectImport, AnImportedStemBecomesATrackOnlyFromInsideTheProject)
{
    openWith ({ "Vox" });
    const auto copy = folder.getChildFile ("imported").getChildFile ("Kick.wav");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (qtest::audio::write (copy, qtest::audio::sine (60.0, 0.5f, 0.5, rate), rate, 24));
    const auto outside = home().getChildFile ("Snare.wav");
    ASSERT_TRUE (qtest::audio::write (outside, qtest::audio::sine (200.0, 0.5f, 0.5, rate), rate, 24));

    // The brain's "wav" outside the project adds nothing, however it is written.
    for (const auto& wav : { outside.getFullPathName(), juce::String ("../Snare.wav"), juce::String ("imported/../../Snare.wav") })
    {
        w->addImportedStem (juce::JSON::parse ("{\"stem_id\": \"Snare\", \"wav\": " + juce::JSON::toString (wav) + "}"), {});
        qtest::pumpFor (50);
        EXPECT_EQ (w->trackByExactName ("Snare"), nullptr) << wav;
    }

    w->addImportedStem (juce::JSON::parse (R"({"stem_id": "Kick", "wav": "imported/Kick.wav"})"), "ff204060");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->trackByExactName ("Kick") != nullptr; }, 5000));
    EXPECT_EQ (w->trackByExactName ("Kick")->getColour(), juce::Colour (0xff204060));
}

TEST_F (AppAgentProjectImport, AnImportSaysWhatItBroughtAndWhatWasDropped)
{
    scriptWith (R"({"methods": {"project_import": {"result": {"ok": true, "stem_id": "Kick", "wav": "../Kick.wav",
        "source_project": "Other", "sends_dropped": ["Verb"], "devices_dropped": ["tape", "amp"]}}}})");
    openWith ({ "Vox" });
    w->importDir = "/tmp/Other";
    w->importTracks = { "Kick" };
    runOnly ("project_import");

    EXPECT_EQ (juce::JSON::toString (requestsOf ("project_import").getLast(), true), R"({"dir": "/tmp/Other", "track": "Kick"})");
    EXPECT_EQ (w->statusText, utf8c ("imported Kick from Other \xc2\xb7 1 send dropped (no matching return here) \xc2\xb7 dropped: tape, amp"));
    EXPECT_EQ (w->trackByExactName ("Kick"), nullptr) << "a path out of the project adds no track";
}

TEST_F (AppAgentProjectImport, ThreeImportsOfWhichTheSecondFailsBringTwoTracks)
{
    scriptWith (R"({"methods": {"project_import": {"results": [
        {"ok": true, "stem_id": "Kick", "wav": "imported/Kick.wav", "source_project": "Other"},
        {"ok": false, "error": "no stem Snare"},
        {"ok": true, "stem_id": "Hat", "wav": "imported/Hat.wav", "source_project": "Other", "sends_dropped": ["Verb"]}]}}})");
    openWith ({ "Vox" });

    for (const auto* name : { "Kick", "Hat" })
    {
        const auto copy = folder.getChildFile ("imported").getChildFile (juce::String (name) + ".wav");
        ASSERT_TRUE (copy.getParentDirectory().createDirectory());
        ASSERT_TRUE (qtest::audio::write (copy, qtest::audio::sine (100.0, 0.5f, 0.5, rate), rate, 24));
    }

    w->importDir = "/tmp/Other";
    w->importTracks = { "Kick", "Snare", "Hat" };
    runOnly ("project_import");

    const auto sent = requestsOf ("project_import");
    ASSERT_EQ (sent.size(), 3);
    EXPECT_EQ (sent[1]["track"].toString(), "Snare");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->trackByExactName ("Hat") != nullptr; }, 5000));
    EXPECT_NE (w->trackByExactName ("Kick"), nullptr);
    EXPECT_EQ (w->trackByExactName ("Snare"), nullptr);
    EXPECT_EQ (w->statusText, utf8c ("imported Kick from Other  \xc2\xb7  imported Hat from Other \xc2\xb7 1 send dropped (no matching return here)"));
}

TEST_F (AppAgentProjectImport, ARenameTheBrainCannotTakeYetStaysFirstInLine)
{
    struct Case { const char* error; bool kept; };
    const Case cases[] = { { "a run is already in progress", true }, { "no such stem", false } };

    for (const auto& c : cases)
    {
        scriptWith ("{\"methods\": {\"rename_stem\": {\"error\": \"" + juce::String (c.error) + "\", \"retryable\": false}}}");
        openWith ({ "Vox" });
        ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("track.rename"),
                                              juce::JSON::parse (R"({"track": "Vox", "name": "Lead Vox"})"))["ok"]);
        runOnly ("register");

        const auto sent = requestsOf ("rename_stem");
        ASSERT_FALSE (sent.isEmpty()) << c.error;
        EXPECT_EQ (juce::JSON::toString (sent.getFirst(), true), R"({"old": "Vox", "new": "Lead Vox"})");
        juce::Array<juce::var> coedits;
        juce::StringArray renames;
        dawcore::editcopies::copyWaitingCoedits (w->getSession(), coedits, renames);
        EXPECT_EQ (renames.size() > 0 && renames[0] == "Vox\nLead Vox", c.kept) << c.error << " " << renames.joinIntoString ("|");

        w.reset();
        record.deleteFile();
        SharedBrain::instance().discard();
    }
}

//==============================================================================
// The analyses the brain makes for a clip, a reference and a transposition.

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

TEST_F (AppAgentClipAnalysis, AReferenceOrATranspositionWithoutAnswerSaysWhy)
{
    scriptWith (R"({"methods": {"reference": {"error": "no such file", "retryable": false},
                                "transpose": {"error": "no key", "retryable": false}}})");
    openWith ({ "Vox" });
    w->referencePath = folder.getChildFile ("Vox.wav").getFullPathName();
    runOnly ("reference");
    EXPECT_TRUE (w->statusBarText.startsWith ("reference failed: ")) << w->statusBarText;
    EXPECT_TRUE (w->statusBarText.contains ("no such file")) << w->statusBarText;

    w->transposeTonic = "E";
    runOnly ("transpose");
    EXPECT_EQ (juce::JSON::toString (requestsOf ("transpose").getLast(), true), R"({"tonic": "E"})");
    EXPECT_TRUE (w->statusText.startsWith ("transpose failed: ")) << w->statusText;
}

TEST_F (AppAgentClipAnalysis, ALoadedReferenceIsRememberedInTheEdit)
{
    scriptWith (R"({"methods": {"reference": {"result": {"ok": true, "name": "Ref", "bands": [{"band": "air", "delta_db": -2.5}]}}}})");
    openWith ({ "Vox" });
    w->referencePath = folder.getChildFile ("Vox.wav").getFullPathName();
    runOnly ("reference");

    EXPECT_EQ (w->statusBarText, "reference loaded");
    EXPECT_EQ (w->getEdit()->state[DawComponent::kRefPathProp].toString(), "Vox.wav") << "inside the project: relative";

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

    w->rekeyBusViewState ("Drums", "Beats");
    EXPECT_NE (w->trackByExactName ("bus:Beats"), nullptr);
    EXPECT_EQ (w->trackByExactName ("bus:Drums"), nullptr);
    EXPECT_EQ (w->foldedGroups.joinIntoString (","), "Keys,Beats");
    EXPECT_EQ (w->focusedGroup, "Beats");
    EXPECT_EQ (w->selectedTrackNames.joinIntoString (","), "bus:Beats,Vox,return:Verb");
    EXPECT_EQ (w->focusedTrackName, "bus:Beats");
    EXPECT_EQ (w->ioFoldedStrips.joinIntoString (","), "return:Verb,Vox,bus:Beats") << "the strip showing its history keeps it, once";
    EXPECT_TRUE (w->trackUiStale);

    // A new name another return already has renames no track, but the lists still follow.
    w->rekeyReturnViewState ("Verb", "Room");
    EXPECT_NE (w->trackByExactName ("return:Verb"), nullptr);
    EXPECT_NE (w->trackByExactName ("return:Room"), nullptr);
    EXPECT_EQ (w->selectedTrackNames.joinIntoString (","), "bus:Beats,Vox,return:Room");
    EXPECT_EQ (w->selectionAnchor, "return:Room");
    EXPECT_EQ (w->ioFoldedStrips.joinIntoString (","), "Vox,bus:Beats,return:Room");
}
