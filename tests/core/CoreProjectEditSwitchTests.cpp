// Switching a session with no window to another edit of its project: the open edit answers
// at once and other items are no edits, an empty edit file opens as a new edit without tracks,
// the edit commands' refusals, what keeps the open edit (the host's holds, a render, a save
// that fails), coming back to an edit loads what its switch saved, what the host hears of a
// switch and what each edit brings of its own, and the brain following the switch to the new
// edit's folder.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/Reference.h"
#include "daw/core/brain/Errands.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/brain/ReferenceErrands.h"
#include "daw/core/project/EditDuplicate.h"
#include "daw/core/project/EditSwitch.h"
#include "daw/core/project/SessionClock.h"
#include "daw/session/DawLibrary.h"

#include "engine/model/Edit.h"
#include "engine/model/projects/Project.h"
#include "engine/model/projects/ProjectItem.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreBrainFixture.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/EditSwitchHolds.h"
#include "tests/support/StandInRecord.h"

namespace core_project_edit_switch_tests
{
    namespace te = tracktion::engine;

    /** A host whose holds on the open edit the test sets. */
    struct SwitchHost : qtest::KeepingHost
    {
        juce::String holding;
        bool exporting = false;

        juce::String editLeaveRefusal() override   { return holding; }
        bool exportRendering() const override      { return exporting; }

        /** What the host heard of a switch, in order: "leaving", "taken up <id>" (with " file"
            when the file is the item's), "opened". */
        juce::StringArray switchCalls;
        void editLeaving() override { switchCalls.add ("leaving"); }
        void editTakenUp (const tracktion::engine::ProjectItem::Ptr& item, const juce::File& file) override
        {
            switchCalls.add ("taken up " + item->getID().toString() + (file == item->getSourceFile() ? " file" : ""));
        }
        void editOpened() override
        {
            switchCalls.add ("opened");
            KeepingHost::editOpened();
        }

        /** The notes said when the asides' answers still to come were dropped. */
        juce::StringArray asideNotes;
        void asidesDropped (const juce::String& note) override { asideNotes.add (note); }
    };

    juce::String idArgs (const juce::String& id)
    {
        return "{\"id\": " + juce::JSON::toString (id) + "}";
    }
}

using namespace core_project_edit_switch_tests;

class CoreProjectEditSwitch : public qtest::SessionTest
{
protected:
    SwitchHost switchHost;

    dawcore::SessionHost& hostForSession() override { return switchHost; }

    te::Project& library()
    {
        auto* lib = session->libraryForCommands();
        EXPECT_NE (lib, nullptr);
        return *lib;
    }

    /** A new library edit; answers its item. */
    te::ProjectItem::Ptr newEdit (const juce::String& name)
    {
        const auto made = ok ("edit.new", "{\"name\": " + juce::JSON::toString (name) + "}");
        return library().getProjectItemForID (te::ProjectItemID (made["id"].toString()));
    }

    te::ProjectItem::Ptr mainEdit()
    {
        return library().getProjectItemForFile (folder.getChildFile ("session.tracktionedit"));
    }

    static juce::String errorOf (const juce::var& reply)
    {
        EXPECT_FALSE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        return reply["error"].toString();
    }
};

TEST_F (CoreProjectEditSwitch, TheOpenEditAnswersOkAndSavesNothingAndOtherItemsAreNoEdits)
{
    auto main = mainEdit();
    ASSERT_NE (main, nullptr);
    auto* before = session->edit();
    const auto file = folder.getChildFile ("session.tracktionedit");
    const auto savedText = file.loadFileAsString();
    before->ensureNumberOfAudioTracks (2);

    const auto same = session->openEditItem (main);
    EXPECT_EQ (juce::JSON::toString (same, true), R"({"ok": true})");
    EXPECT_EQ (session->edit(), before);
    EXPECT_TRUE (before->hasChangedSinceSaved());
    EXPECT_EQ (file.loadFileAsString(), savedText) << "nothing was saved";

    EXPECT_EQ (errorOf (session->openEditItem (nullptr)), "not an edit");
    const auto wav = folder.getChildFile ("hit.wav");
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (440.0, 0.5f, 0.1, 44100.0), 44100.0));
    auto item = dawsession::libraryAddItem (library(), wav, "hit", {});
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (errorOf (session->openEditItem (item)), "not an edit");
    EXPECT_EQ (session->edit(), before);
}

TEST_F (CoreProjectEditSwitch, AnEmptyEditFileOpensAsANewEditWithoutTracks)
{
    auto b = newEdit ("B");
    ASSERT_NE (b, nullptr);
    ASSERT_TRUE (b->getSourceFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (b->getSourceFile().replaceWithText (""));
    edit().ensureNumberOfAudioTracks (2);

    ASSERT_TRUE ((bool) session->openEditItem (b)["ok"]);
    EXPECT_EQ (edit().getProjectItemID(), b->getID());
    EXPECT_EQ (trackNames(), "");
}

TEST_F (CoreProjectEditSwitch, EditCommandsRefuseWithoutALibraryOrForAnUnknownId)
{
    EXPECT_EQ (errorOf (run ("edit.open", idArgs ("7/9"))), "there is no edit with the id '7/9' - edits.list[] in the snapshot has them");
    EXPECT_EQ (errorOf (run ("edit.open", "{}")), "give id: the edit's id, from edits.list[] in the snapshot");

    // A project whose library could not be made or read.
    const auto broken = folderInHome ("Broken");
    ASSERT_TRUE (broken.getChildFile ("library.tracktion").replaceWithText ("not a library"));
    session = dawcore::Session::open (*engine, broken, switchHost);
    ASSERT_NE (session, nullptr);
    EXPECT_EQ (errorOf (run ("edit.new", "{}")), "no library");
    EXPECT_EQ (errorOf (run ("edit.open", idArgs ("1/2"))), "no library");
    EXPECT_EQ (broken.getChildFile ("library.tracktion").loadFileAsString(), "not a library");
}

TEST_F (CoreProjectEditSwitch, WhatHoldsTheOpenEditKeepsItAndAFreeSwitchSavesItFirst)
{
    auto b = newEdit ("B");
    ASSERT_NE (b, nullptr);
    ASSERT_EQ (session->addBlankTrack ("Drums", false), "Drums");
    auto* before = session->edit();
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    std::unique_ptr<te::Edit::ScopedRenderStatus> render;
    qtest::editholds::expectEachRefuses (
        { { "a run", [&] { switchHost.holding = "can't switch edits during a run"; }, [&] { switchHost.holding.clear(); },
            "can't switch edits during a run" },
          { "an export", [&] { switchHost.exporting = true; }, [&] { switchHost.exporting = false; },
            "can't switch edits while an export is rendering" },
          { "a render", [&] { session->renderLabel() = "a track freeze"; }, [&] { session->renderLabel() = nullptr; },
            "a track freeze is rendering" + dash + "try again when it has finished (a few seconds)" },
          { "the session's export run", [&] { session->exportRun().running = true; }, [&] { session->exportRun().running = false; },
            "can't switch edits while an export is rendering" },
          qtest::editholds::editRendering ("the edit rendering", edit(), render) },
        [&] { return run ("edit.open", idArgs (b->getID().toString())); },
        [&] (const char* name) { EXPECT_EQ (session->edit(), before) << name; });

    // The command's gate refuses first; the switch itself keeps the edit during a render too.
    session->renderLabel() = "a track freeze";
    EXPECT_EQ (errorOf (session->openEditItem (b)), "can't switch edits while a track is freezing");
    session->renderLabel() = nullptr;
    EXPECT_EQ (session->edit(), before);

    // A save that fails: the project folder moved away and a file put in its place.
    const auto aside = folder.getSiblingFile ("Song moved");
    ASSERT_TRUE (folder.moveFileTo (aside));
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    const auto error = errorOf (session->openEditItem (b));
    ASSERT_FALSE (switchHost.lines.isEmpty());
    EXPECT_TRUE (switchHost.lines[switchHost.lines.size() - 1].startsWith ("save failed")) << switchHost.statusText();
    EXPECT_EQ (error, "the current edit could not be saved, so it stays open" + dash + switchHost.lines[switchHost.lines.size() - 1]);
    EXPECT_EQ (session->edit(), before);
    ASSERT_TRUE (folder.deleteFile());
    ASSERT_TRUE (aside.moveFileTo (folder));

    // Free again, the switch saves the open edit and goes through; the host rebuilds, and
    // the deck's capture armed in the edit left is over.
    session->deck().capture = true;
    session->deck().captureStartBeat = 4.0;
    const int rebuilds = switchHost.trackRebuilds;
    EXPECT_TRUE ((bool) ok ("edit.open", idArgs (b->getID().toString()))["ok"]);
    EXPECT_EQ (edit().getProjectItemID(), b->getID());
    EXPECT_EQ (trackNames(), "") << "B's file did not exist: a new edit without tracks";
    EXPECT_GT (switchHost.trackRebuilds, rebuilds);
    EXPECT_EQ (session->editFile(), b->getSourceFile());
    EXPECT_FALSE (session->deck().capture);
    EXPECT_EQ (session->deck().captureStartBeat, 0.0);

    // Work in B, then back: the main edit comes back as its switch saved it, B as its own.
    ASSERT_EQ (session->addBlankTrack ("Bass", false), "Bass");
    ASSERT_TRUE ((bool) session->openEditItem (mainEdit())["ok"]);
    EXPECT_EQ (trackNames(), "Drums");
    EXPECT_FALSE (edit().hasChangedSinceSaved()) << "loading is no change of the user's";
    EXPECT_FALSE (edit().getUndoManager().canUndo());
    EXPECT_EQ (session->editFile(), folder.getChildFile ("session.tracktionedit"));

    ASSERT_TRUE ((bool) session->openEditItem (b)["ok"]);
    EXPECT_EQ (trackNames(), "Bass");
}

TEST_F (CoreProjectEditSwitch, AnErrandThatRunsKeepsTheOpenEditAndTheAsidesAskedInItAreDropped)
{
    auto b = newEdit ("B");
    ASSERT_NE (b, nullptr);
    auto* before = session->edit();
    {
        const juce::ScopedLock sl (session->chatWaits().lock);
        session->chatWaits().pending["c1"] = 1;
    }

    // An errand of the session's own holds the errand thread until it is let go.
    ASSERT_TRUE (session->startErrand ("console_park"));
    EXPECT_EQ (errorOf (session->openEditItem (b)), "can't switch edits during a run");
    EXPECT_EQ (session->edit(), before);
    {
        const juce::ScopedLock sl (session->chatWaits().lock);
        EXPECT_TRUE (session->chatWaits().pending.empty()) << "an answer asked in the edit can no longer land in it";
    }
    EXPECT_EQ (switchHost.asideNotes,
               juce::StringArray (juce::String::fromUTF8 ("that answer won't come \xe2\x80\x94 you left the edit it was asked in")));

    session->errandQueues().parkEvent.signal();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 10000));
    EXPECT_TRUE ((bool) session->openEditItem (b)["ok"]);
    EXPECT_EQ (edit().getProjectItemID(), b->getID());
    EXPECT_EQ (switchHost.asideNotes.size(), 1) << "nothing was waiting any more";
}

TEST_F (CoreProjectEditSwitch, TheHostHearsTheSwitchInOrderAndTheEditsOwnTempoFlagAndNoStandingCopyCrossOver)
{
    auto main = mainEdit();
    auto b = newEdit ("B");
    ASSERT_NE (main, nullptr);
    ASSERT_NE (b, nullptr);

    // The main edit's tempo is the user's; the rescue holds a standing copy of it.
    ASSERT_TRUE ((bool) run ("tempo.set", "{\"bpm\": 97}")["ok"]);
    ASSERT_TRUE (session->mixResults().userTempo);
    session->recovery().standingCopy.tree = edit().state.createCopy();

    // Each switch: the host lets go, takes the edit up once it is the session's, and shows it
    // once the brain was told; the tempo flag is each edit's own and no copy of the edit left
    // stands for the edit opened.
    struct Step { const char* name; bool toB; bool userTempo; };
    const Step steps[] = { { "to B", true, false }, { "back to main", false, true } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        auto item = step.toB ? b : main;
        switchHost.switchCalls.clear();
        const int rebuilds = switchHost.trackRebuilds;

        ASSERT_TRUE ((bool) session->openEditItem (item)["ok"]);
        EXPECT_EQ (switchHost.switchCalls.joinIntoString (" | "), "leaving | taken up " + item->getID().toString() + " file | opened");
        EXPECT_EQ (switchHost.trackRebuilds, rebuilds + 1) << "the default editOpened shows the tracks again";
        EXPECT_EQ (edit().getProjectItemID(), item->getID());
        EXPECT_EQ (session->mixResults().userTempo, step.userTempo);
        EXPECT_FALSE (session->recovery().standingCopy.tree.isValid());
        EXPECT_FALSE (edit().hasChangedSinceSaved()) << "the switch's own steps are no change of the user's";
    }
}

TEST_F (CoreProjectEditSwitch, EachEditBringsItsOwnChatSessionsInItsBrainFolder)
{
    // The main edit's first session, made when the session opened.
    const auto mainChat = session->turnInputs().chatSessionId;
    ASSERT_TRUE (chatsessions::isValidId (mainChat)) << mainChat;
    EXPECT_TRUE (chatsessions::file (folder, mainChat).existsAsFile());

    auto b = newEdit ("B");
    ASSERT_NE (b, nullptr);
    ASSERT_TRUE ((bool) session->openEditItem (b)["ok"]);
    const auto bBrain = session->brainFolder();
    ASSERT_NE (bBrain, folder) << "another edit keeps its chat in a folder of its own";
    const auto bChat = session->turnInputs().chatSessionId;
    EXPECT_TRUE (chatsessions::isValidId (bChat)) << bChat;
    EXPECT_NE (bChat, mainChat);
    ASSERT_EQ (session->chatRail().sessions.size(), 1);
    EXPECT_EQ (session->chatRail().sessions[0].id, bChat);
    EXPECT_TRUE (chatsessions::file (bBrain, bChat).existsAsFile());

    // Back in the main edit, its own session is the active one again.
    ASSERT_TRUE ((bool) session->openEditItem (mainEdit())["ok"]);
    EXPECT_EQ (session->turnInputs().chatSessionId, mainChat);
    ASSERT_EQ (session->chatRail().sessions.size(), 1);
    EXPECT_EQ (session->chatRail().sessions[0].id, mainChat);
}

TEST_F (CoreProjectEditSwitch, AHostileItemIdInTheLibraryFileKeepsTheBrainFolderInsideTheEdits)
{
    auto b = newEdit ("Hostile");
    ASSERT_NE (b, nullptr);
    const auto idText = juce::String ((int) b->getID().getItemID());
    const auto libraryFile = folder.getChildFile ("library.tracktion");
    ASSERT_TRUE (session->save());
    session.reset();

    // The item's id attribute rewritten to climb out of the project.
    auto text = libraryFile.loadFileAsString();
    const auto before = "id=\"" + idText + "\"";
    ASSERT_TRUE (text.contains (before)) << text;
    ASSERT_TRUE (libraryFile.replaceWithText (text.replace (before, "id=\"../../../evil\"")));

    session = dawcore::Session::open (*engine, folder, switchHost);
    ASSERT_NE (session, nullptr);
    te::ProjectItem::Ptr hostile;
    for (int i = 0; i < library().getNumProjectItems(); ++i)
        if (auto item = library().getProjectItemAt (i); item != nullptr && item->getName() == "Hostile")
            hostile = item;
    ASSERT_NE (hostile, nullptr);

    const auto edits = folder.getChildFile (".edits");
    EXPECT_TRUE (dawcore::editcopies::editBrainFolder (folder, hostile).isAChildOf (edits));
    ASSERT_TRUE ((bool) session->openEditItem (hostile)["ok"]);
    EXPECT_EQ (session->brainFolder().getParentDirectory(), edits);
    EXPECT_TRUE (session->brainFolder().isDirectory()) << "the switch made the edit's brain folder";
    EXPECT_FALSE (home().getParentDirectory().getChildFile ("evil").exists());
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("evil").exists());
}

TEST_F (CoreProjectEditSwitch, WhatTheBrainHasNotHeardOfTheEditLeftWaitsInItsBrainFolder)
{
    auto b = newEdit ("B");
    ASSERT_NE (b, nullptr);
    const auto bBrain = folder.getChildFile (".edits").getChildFile (b->getID().toStringSuitableForFilename());

    // The brain is away: a co-edit of the main edit waits in the session's queue.
    session->brain().enqueue ("/api/mute?track=Vox");

    ASSERT_TRUE ((bool) session->openEditItem (b)["ok"]);
    {
        const juce::ScopedLock sl (session->brain().coeditLock);
        EXPECT_TRUE (session->brain().coeditQueue.isEmpty()) << "nothing of the main edit goes to B's brain";
    }
    EXPECT_EQ (folder.getChildFile ("session.owed.coedits.json").loadFileAsString(), R"(["/api/mute?track=Vox"])");
    EXPECT_FALSE (bBrain.getChildFile ("session.owed.coedits.json").exists());
}

//==============================================================================
// The brain follows the switch

namespace core_project_edit_switch_tests
{
    class CoreProjectEditSwitchBrain : public qtest::StandInBrainTest<qtest::SessionTest>
    {
    protected:
        te::ProjectItem::Ptr newEdit (const juce::String& name)
        {
            const auto made = ok ("edit.new", "{\"name\": " + juce::JSON::toString (name) + "}");
            auto* lib = session->libraryForCommands();
            EXPECT_NE (lib, nullptr);
            return lib != nullptr ? lib->getProjectItemForID (te::ProjectItemID (made["id"].toString())) : nullptr;
        }

        te::ProjectItem::Ptr mainEdit()
        {
            return session->libraryForCommands()->getProjectItemForFile (folder.getChildFile ("session.tracktionedit"));
        }
    };
}

TEST_F (CoreProjectEditSwitchBrain, TheBrainItsFolderAndItsRenamesFollowTheEditOpened)
{
    // The renames owed stay where the switches leave them: the session's clock, which would
    // start the errand that tells the brain of them while the test waits for its lines, rests.
    ASSERT_NE (session->clock(), nullptr);
    session->clock()->stop();
    ASSERT_TRUE (link().ensure()) << host.statusText();
    auto b = newEdit ("B");
    ASSERT_NE (b, nullptr);
    const auto bBrain = folder.getChildFile (".edits").getChildFile (b->getID().toStringSuitableForFilename());

    // What the session knows of the brain's view of the main edit, and a rename owed to it.
    auto& mix = session->mixResults();
    mix.brainStems = { "Vox" };
    mix.brainStrips["Vox"] = {};
    mix.brainChainsSeen = true;
    mix.readoutLufsKnown = true;
    session->brainLink().registeredStems["Vox"] = "vox.wav";
    session->turnInputs().referencePath = "/somewhere/ref.wav";
    {
        const juce::ScopedLock sl (session->errandQueues().renameLock);
        session->errandQueues().pendingRenames = { "Vox\nLead" };
    }

    // B's own brain folder already holds a rename owed there.
    ASSERT_TRUE (bBrain.createDirectory());
    ASSERT_TRUE (bBrain.getChildFile ("pending-renames.json").replaceWithText (R"([["Kick","Kick 2"]])"));

    ASSERT_TRUE ((bool) session->openEditItem (b)["ok"]);
    EXPECT_EQ (session->brainFolder(), bBrain);

    auto opens = requestsOf ("open_edit");
    ASSERT_EQ (opens.size(), 1);
    EXPECT_EQ (opens[0]["params"]["dir"].toString(), bBrain.getFullPathName());
    EXPECT_TRUE (mix.chainsStale.load()) << "the brain's chains are read again";

    // The main edit's knowledge went with it.
    EXPECT_TRUE (mix.brainStems.isEmpty());
    EXPECT_TRUE (mix.brainStrips.empty());
    EXPECT_FALSE (mix.brainChainsSeen);
    EXPECT_FALSE (mix.readoutLufsKnown);
    EXPECT_TRUE (session->brainLink().registeredStems.empty());
    EXPECT_TRUE (session->turnInputs().referencePath.isEmpty());

    // The renames stay with the folders of the edits they were made in.
    {
        const juce::ScopedLock sl (session->errandQueues().renameLock);
        EXPECT_EQ (session->errandQueues().pendingRenames, juce::StringArray ("Kick\nKick 2"));
    }
    EXPECT_FALSE (bBrain.getChildFile ("pending-renames.json").exists()) << "taken up";
    EXPECT_EQ (folder.getChildFile ("pending-renames.json").loadFileAsString(), R"([["Vox", "Lead"]])");

    // Back to the main edit: the brain hears its folder.
    ASSERT_TRUE ((bool) session->openEditItem (mainEdit())["ok"]);
    EXPECT_EQ (session->brainFolder(), folder);
    opens = requestsOf ("open_edit", 2);
    ASSERT_EQ (opens.size(), 2);
    EXPECT_EQ (opens[1]["params"]["dir"].toString(), folder.getFullPathName());
    {
        const juce::ScopedLock sl (session->errandQueues().renameLock);
        EXPECT_EQ (session->errandQueues().pendingRenames, juce::StringArray ("Vox\nLead"));
    }
    EXPECT_EQ (bBrain.getChildFile ("pending-renames.json").loadFileAsString(), R"([["Kick", "Kick 2"]])");
}

TEST_F (CoreProjectEditSwitchBrain, TheOpenEditOwedWaitsForTheBrainGoesAtMostEveryThreeSecondsAndDropsAFolderLeft)
{
    const auto dir = session->brainFolder().getFullPathName();
    auto& owed = session->openEditOwed();
    const auto gap = dawcore::OpenEditOwed::retryGapMs;
    juce::uint32 now = 100000;

    // The brain is not up: nothing goes, the line stays owed.
    owed.dir = dir;
    dawcore::editswitch::retryTell (*session, now);
    EXPECT_EQ (owed.dir, dir);

    ASSERT_TRUE (link().ensure()) << host.statusText();
    dawcore::editswitch::retryTell (*session, now);
    EXPECT_TRUE (owed.dir.isEmpty());
    auto opens = requestsOf ("open_edit");
    ASSERT_EQ (opens.size(), 1);
    EXPECT_EQ (opens[0]["params"]["dir"].toString(), dir);

    // Owed again at once: it waits until the gap has passed since the last one.
    owed.dir = dir;
    dawcore::editswitch::retryTell (*session, now + gap - 1);
    EXPECT_EQ (owed.dir, dir);
    now += gap;
    dawcore::editswitch::retryTell (*session, now);
    EXPECT_TRUE (owed.dir.isEmpty());
    EXPECT_EQ (requestsOf ("open_edit", 2).size(), 2);

    // A folder that is no longer the open edit's is dropped without a word: the next line
    // the brain hears is the one owed after it.
    owed.dir = home().getChildFile ("Elsewhere").getFullPathName();
    now += gap;
    dawcore::editswitch::retryTell (*session, now);
    EXPECT_TRUE (owed.dir.isEmpty());
    owed.dir = dir;
    now += gap;
    dawcore::editswitch::retryTell (*session, now);
    opens = requestsOf ("open_edit", 3);
    ASSERT_EQ (opens.size(), 3);
    EXPECT_EQ (opens[2]["params"]["dir"].toString(), dir);
}

TEST_F (CoreProjectEditSwitchBrain, TheSessionsClockSaysTheOpenEditOwedOnceTheBrainIsUp)
{
    ASSERT_TRUE (link().ensure()) << host.statusText();
    const auto dir = session->brainFolder().getFullPathName();
    session->openEditOwed().lastTriedAt = juce::Time::getMillisecondCounter() - dawcore::OpenEditOwed::retryGapMs;
    session->openEditOwed().dir = dir;

    // A headless session's own clock says it, as the window's timer does for a session it holds.
    const auto opens = requestsOf ("open_edit");
    ASSERT_EQ (opens.size(), 1);
    EXPECT_EQ (opens[0]["params"]["dir"].toString(), dir);
    EXPECT_TRUE (session->openEditOwed().dir.isEmpty());
}

TEST_F (CoreProjectEditSwitch, EachEditBringsItsOwnReferenceTrack)
{
    const qtest::ScopedEnv noAutobrain ("PELVARON_DAW_NO_AUTOBRAIN", "1");
    const auto ref = folder.getChildFile ("refs").getChildFile ("ref.wav");
    ASSERT_TRUE (dawcore::reference::take (session->loadedReference(),
                                           juce::JSON::parse (R"({"ok": true, "name": "ref", "path": )"
                                                              + juce::JSON::toString (ref.getFullPathName()) + "}")));
    dawcore::referenceerrands::rememberReference (*session, ref.getFullPathName());

    // Another edit keeps no reference: the one loaded is gone with the edit left.
    auto b = newEdit ("B");
    ASSERT_NE (b, nullptr);
    ASSERT_TRUE ((bool) session->openEditItem (b)["ok"]);
    EXPECT_FALSE (session->loadedReference().matched);
    EXPECT_FALSE (session->loadedReference().owed);
    EXPECT_EQ (session->turnInputs().referencePath, "");
    EXPECT_EQ (run ("reference.listen", R"({"on": true})")["error"].toString(), "no reference is loaded - agent.reference loads one");

    // Back in the edit that stores one, it is owed again from the edit's own path.
    ASSERT_TRUE ((bool) session->openEditItem (mainEdit())["ok"]);
    EXPECT_TRUE (session->loadedReference().owed);
    EXPECT_EQ (session->turnInputs().referencePath, ref.getFullPathName());
}
