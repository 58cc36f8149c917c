// Switching a session window to another edit of its project: what the brain hears, what
// the window takes from the new edit (its chat, its grid, its chain nodes), the window's
// refusals that keep the open edit and the relink offer (the switch on the session alone, the
// brain's hand-over and a hostile item id are tests/core/CoreProjectEditSwitchTests.cpp; an
// edit.open that waits for an errand is tests/core/CoreAgentTurnCommandsTests.cpp).
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/FeedListing.h"

#include "daw/agent/ChatSessions.h"
#include "daw/app/StoredIds.h"
#include "daw/app/WholeFile.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/projects/Project.h"
#include "tests/support/AudioGen.h"
#include "tests/support/EditSwitchHolds.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

namespace edit_switch_tests
{
    juce::StringArray trackNamesOf (te::Edit& edit)
    {
        juce::StringArray names;
        for (auto* track : te::getAudioTracks (edit))
            names.add (track->getName());
        return names;
    }

    /** Writes a chat session with one line into a brain folder and makes it the current one. */
    void writeChat (const juce::File& brain, const juce::String& line)
    {
        auto chats = brain.getChildFile ("chats");
        ASSERT_TRUE (chats.createDirectory());
        ASSERT_TRUE (chats.getChildFile ("s7.json").replaceWithText ("[{\"k\": \"user\", \"t\": " + juce::JSON::toString (line) + "}]"));
        ASSERT_TRUE (chats.getChildFile ("index.json").replaceWithText (
            R"({"active": "s7", "sessions": [{"id": "s7", "title": "B chat", "updated": 1, "count": 1}]})"));
    }
}

class AppEditSwitch : public AppStandInBrainTest
{
protected:
    int relinkOffers = 0;

    void SetUp() override
    {
        AppStandInBrainTest::SetUp();
        ASSERT_TRUE (script.replaceWithText ("{}"));
        open();
    }

    void open()
    {
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        w->stopSessionTimer();
        w->onOfferRelink = [this] { ++relinkOffers; };
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->armed; }, 10000)) << "the posted load settled";
        ASSERT_NE (w->library, nullptr);
    }

    juce::var run (const char* key, const juce::var& args)
    {
        const auto id = dawcmd::idForKey (key);
        EXPECT_GT (id, 0) << key;
        return w->invokeCommand (id, args);
    }

    /** A new library edit; answers its item. */
    te::ProjectItem::Ptr newEdit (const juce::String& name)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("name", name);
        const auto made = run ("edit.new", juce::var (o));
        EXPECT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made);
        return w->library->getProjectItemForID (te::ProjectItemID (made["id"].toString()));
    }

    te::ProjectItem::Ptr mainEdit()
    {
        return w->library->getProjectItemForFile (w->getProjectFolder().getChildFile ("session.tracktionedit"));
    }

    juce::var openItem (const te::ProjectItem::Ptr& item)
    {
        auto reply = w->openEditItem (item);
        // A save may have started the co-edit flush: the next switch waits for it.
        qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 10000);
        return reply;
    }

    /** The recorded lines of one method, in order. */
    juce::Array<juce::var> linesOf (const juce::String& method)
    {
        auto all = qtest::standInReceived (record);
        all.removeIf ([&] (const juce::var& line) { return line["method"] != juce::var (method); });
        return all;
    }

    /** The index of the first recorded line of the method at or after `from`; -1 when none. */
    int indexOf (const juce::String& method, int from)
    {
        const auto lines = qtest::standInReceived (record);
        for (int i = from; i < lines.size(); ++i)
            if (lines[i]["method"] == juce::var (method))
                return i;
        return -1;
    }

    static juce::String errorOf (const juce::var& reply)
    {
        EXPECT_FALSE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        return reply["error"].toString();
    }
};

TEST_F (AppEditSwitch, TheBrainTheChatAndTheGridFollowTheEditOpened)
{
    using namespace edit_switch_tests;
    ASSERT_TRUE (w->ensureBrain());
    const auto folder = w->getProjectFolder();
    auto b = newEdit ("B");
    ASSERT_NE (b, nullptr);
    const auto bBrain = folder.getChildFile (".edits").getChildFile (b->getID().toStringSuitableForFilename());
    writeChat (bBrain, "said in B");

    // B's file does not exist yet: it opens as a new edit without tracks.
    const auto linesBefore = qtest::standInReceived (record).size();
    ASSERT_TRUE ((bool) openItem (b)["ok"]);
    ASSERT_NE (w->getEdit(), nullptr);
    EXPECT_EQ (w->getEdit()->getProjectItemID(), b->getID());
    EXPECT_TRUE (trackNamesOf (*w->getEdit()).isEmpty());
    EXPECT_EQ (w->getBrainFolder(), bBrain);
    EXPECT_TRUE (bBrain.isDirectory());

    ASSERT_TRUE (qtest::sleepUntil ([&] { return linesOf ("open_edit").size() == 1; }, 3000));
    EXPECT_EQ (linesOf ("open_edit")[0]["params"]["dir"].toString(), bBrain.getFullPathName());
    const int openAt = indexOf ("open_edit", linesBefore);
    ASSERT_GE (openAt, 0);
    ASSERT_TRUE (qtest::sleepUntil ([&] { return indexOf ("edit_state", openAt) > openAt; }, 3000))
        << "a fresh edit_state follows the open_edit";

    // The feed shows B's current chat session.
    ASSERT_NE (w->engineerPanel, nullptr);
    EXPECT_EQ (qtest::feedTexts (*w->engineerPanel), juce::StringArray ("said in B"));
    EXPECT_EQ (w->chatSessionId, "s7");

    // What B holds is saved when the window leaves it; the grid comes from each edit.
    ASSERT_EQ (w->addBlankTrack ("Bass", false), "Bass");
    w->getEdit()->state.setProperty (storedids::gridOrigin, 2.5, nullptr);
    w->getEdit()->state.setProperty (storedids::userTempo, true, nullptr);

    ASSERT_TRUE ((bool) openItem (mainEdit())["ok"]);
    EXPECT_EQ (w->getBrainFolder(), folder);
    EXPECT_DOUBLE_EQ (w->gridOriginSeconds, 0.0);
    EXPECT_FALSE (w->userTempo);
    EXPECT_FALSE (qtest::feedTexts (*w->engineerPanel).contains ("said in B"));
    ASSERT_TRUE (qtest::sleepUntil ([&] { return linesOf ("open_edit").size() == 2; }, 3000));
    EXPECT_EQ (linesOf ("open_edit")[1]["params"]["dir"].toString(), folder.getFullPathName());

    ASSERT_TRUE ((bool) openItem (b)["ok"]);
    EXPECT_EQ (trackNamesOf (*w->getEdit()), juce::StringArray ("Bass"));
    EXPECT_DOUBLE_EQ (w->gridOriginSeconds, 2.5);
    EXPECT_TRUE (w->userTempo);
    EXPECT_NE (w->trackByExactName ("Bass"), nullptr);
    EXPECT_NE (w->nodeForTrack ("Bass"), nullptr) << "the chain nodes come from the new edit";
    EXPECT_FALSE (w->getEdit()->hasChangedSinceSaved()) << "loading is no change of the user's";
    EXPECT_EQ (w->undoDepth(), 0);
}

TEST_F (AppEditSwitch, WorkOnTheEditKeepsItOpen)
{
    auto b = newEdit ("B");
    auto* before = w->getEdit();
    const auto brainBefore = w->getBrainFolder();
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    std::unique_ptr<te::Edit::ScopedRenderStatus> render;
    qtest::editholds::expectEachRefuses (
        { { "export flag", [&] { w->exportRunning = true; }, [&] { w->exportRunning = false; },
            "can't switch edits while an export is rendering" },
          { "render scope", [&] { w->getSession().renderLabel() = "a track freeze"; }, [&] { w->getSession().renderLabel() = nullptr; },
            "can't switch edits while a track is freezing" },
          qtest::editholds::editRendering ("edit rendering", *w->getEdit(), render) },
        [&] { return w->openEditItem (b); },
        [&] (const char* name)
        {
            EXPECT_EQ (w->getEdit(), before) << name;
            EXPECT_EQ (w->getBrainFolder(), brainBefore) << name;
        });

    // A run: the asynchronous chat still waiting is dropped before the refusal, with the
    // mid-turn line.
    {
        const juce::ScopedLock sl (w->pendingChatLock);
        w->pendingChats["c1"] = 1;
    }
    ASSERT_TRUE (w->startAction ("console_park"));
    EXPECT_EQ (errorOf (w->openEditItem (b)), "can't switch edits during a run");
    {
        const juce::ScopedLock sl (w->pendingChatLock);
        EXPECT_TRUE (w->pendingChats.empty());
    }
    EXPECT_TRUE (qtest::feedTexts (*w->engineerPanel).contains (
        juce::String::fromUTF8 ("that answer won't come \xe2\x80\x94 you left the edit it was asked in")));
    w->parkEvent.signal();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 10000));
    EXPECT_EQ (w->getEdit(), before);

    // A save that fails: the project folder moved away and a file put in its place.
    const auto folder = w->getProjectFolder();
    const auto aside = folder.getSiblingFile ("Song moved");
    ASSERT_TRUE (folder.moveFileTo (aside));
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    const auto error = errorOf (w->openEditItem (b));
    EXPECT_EQ (error, "the current edit could not be saved, so it stays open" + dash + w->statusText);
    EXPECT_TRUE (w->statusText.startsWith ("save failed")) << w->statusText;
    EXPECT_EQ (w->getEdit(), before);
    ASSERT_TRUE (folder.deleteFile());
    ASSERT_TRUE (aside.moveFileTo (folder));

    // Free again, the switch goes through.
    EXPECT_TRUE ((bool) openItem (b)["ok"]);
    EXPECT_EQ (w->getEdit()->getProjectItemID(), b->getID());
}

TEST_F (AppEditSwitch, MissingMediaIsOfferedForRelinkOncePerSwitchUnlessAChooserIsOpen)
{
    const auto wav = home().getChildFile ("media").getChildFile ("kick.wav");
    ASSERT_TRUE (wav.getParentDirectory().createDirectory());
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (110.0, 0.5f, 0.5, 44100.0), 44100.0));
    juce::var reply;
    w->dropAudioClip (wav, juce::String(), 0.0, false, true, &reply);
    ASSERT_TRUE (reply.isObject()) << "the clip landed";
    auto main = mainEdit();
    auto b = newEdit ("B");

    // The file the clip plays (the drop may have copied it into the project).
    juce::File played;
    for (auto* track : te::getAudioTracks (*w->getEdit()))
        for (auto* clip : track->getClips())
            if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip))
                played = audio->getAudioFile().getFile();
    ASSERT_TRUE (played.existsAsFile());

    ASSERT_TRUE ((bool) openItem (b)["ok"]);
    ASSERT_TRUE (played.deleteFile());
    wav.deleteFile();
    qtest::pumpFor (30);   // kept short: deleting files offers nothing until a switch finds them missing
    EXPECT_EQ (relinkOffers, 0);

    ASSERT_TRUE ((bool) openItem (main)["ok"]);
    EXPECT_EQ (w->missingMediaNames(), juce::StringArray (played.getFileName()));
    EXPECT_EQ (w->missingMediaAtSwitch, 1);
    qtest::pumpUntil ([this] { return relinkOffers > 0; }, 5000);
    EXPECT_EQ (relinkOffers, 1);

    // With a chooser open the switch only counts them.
    ASSERT_TRUE ((bool) openItem (b)["ok"]);
    w->chooserOpen = true;
    ASSERT_TRUE ((bool) openItem (main)["ok"]);
    qtest::pumpFor (50);   // kept short: with a chooser open no offer is posted, so none is to arrive
    EXPECT_EQ (relinkOffers, 1);
    EXPECT_EQ (w->missingMediaAtSwitch, 1);
}
