// The opening's one list of steps, taken by a session on its own (Session::open) and by the
// session the window holds (its constructor runs dawcore::opening::open and finish on it): the
// same saved project opened both ways holds the same state, and the commands of each find the
// same chain nodes.
#include "daw/app/RescueSave.h"
#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/ChainNodes.h"
#include "daw/core/ChannelReads.h"
#include "daw/core/LibraryLists.h"
#include "daw/core/Session.h"
#include "daw/core/project/Opening.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawSaving.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "daw/devices/ClickPlugin.h"
#include "tests/support/ChainReadings.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/OscRemote.h"
#include "tests/support/ProjectFolders.h"

namespace core_opening_paths_tests
{
    namespace te = tracktion::engine;

    /** A host as the window is one to the opening: it registers its own rescue target. */
    struct WindowLikeHost : qtest::KeepingHost
    {
        bool registersRescue() override { ++rescueRegistrations; return true; }
        juce::String oscUnboundFor() const override { return "for this window"; }
        int rescueRegistrations = 0;
    };

    /** What one opened session holds, row by row. */
    using Rows = std::map<juce::String, juce::String>;

    juce::String yesNo (bool b) { return b ? "yes" : "no"; }
}

using namespace core_opening_paths_tests;

class CoreOpeningPaths : public qtest::projectfolders::EngineHomeTest
{
protected:
    void SetUp() override
    {
        EngineHomeTest::SetUp();
        oscPort = qtest::freeUdpPort();
        ASSERT_GT (oscPort, 0);
        song = folder ("Song");
        qtest::projectfolders::writeSineWav (song.getChildFile ("Vox.wav"));
        qtest::projectfolders::writeSineWav (song.getChildFile ("Keys.wav"));
        makeSavedProject();
    }

    void TearDown() override
    {
        qtest::setOsc (*engine, false, oscPort);
        EngineHomeTest::TearDown();
    }

    /** The project: two tracks from the folder's audio, Vox's chain holding devices, a take
        Keys plays, the master without its metronome, a hardware control mapped to a chain parameter, the
        tempo the user's; saved and closed. */
    void makeSavedProject()
    {
        qtest::KeepingHost maker;
        auto s = dawcore::Session::open (*engine, song, maker);
        ASSERT_NE (s, nullptr);
        auto& edit = *s->edit();
        auto* vox = s->tracks().trackByExactName ("Vox");
        ASSERT_NE (vox, nullptr);
        auto* chain = vox->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
        ASSERT_NE (chain, nullptr);
        qtest::chains::setDevicesOf (*chain, qtest::chains::voxParamDevices);

        // A recorded take Keys already plays.
        auto take = song.getChildFile ("recordings").getChildFile ("Keys take 1.wav");
        ASSERT_TRUE (take.getParentDirectory().createDirectory());
        qtest::projectfolders::writeSineWav (take);
        auto* keys = s->tracks().trackByExactName ("Keys");
        ASSERT_NE (keys, nullptr);
        const te::ClipPosition where { { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (1.2) }, {} };
        ASSERT_NE (keys->insertWaveClip ("Take", take, where, te::DeleteExistingClips::no), nullptr);

        if (auto* click = edit.getMasterPluginList().findFirstPluginOfType<te::ClickPlugin>())
            click->removeFromParent();

        juce::ValueTree row ("MAP");
        row.setProperty ("id", te::ParameterControlMappings::controllerIDForCC (7), nullptr);
        row.setProperty ("channel", 1, nullptr);
        row.setProperty ("param", "Vox >> Pelvaron Chain >> comp#1.ratio", nullptr);
        edit.state.getOrCreateChildWithName ("CONTROLLERMAPPINGS", nullptr).appendChild (row, nullptr);
        edit.state.setProperty (storedids::userTempo, true, nullptr);

        juce::String error;
        ASSERT_TRUE (s->save (&error)) << error;
        s.reset();

        ASSERT_FALSE (dawsession::folderIsNotAProject (song));
        ASSERT_TRUE (song.getChildFile ("library.tracktion").existsAsFile());
    }

    /** What the opened session holds, as the table compares it. */
    Rows rowsOf (dawcore::Session& s)
    {
        Rows rows;
        auto& edit = *s.edit();
        auto& mix = s.mixResults();

        rows["metronome"] = yesNo (edit.getMasterPluginList().findFirstPluginOfType<te::ClickPlugin>() != nullptr);

        auto& mappings = edit.getParameterControlMappings();
        auto* vox = mix.chainNodes.count ("Vox") > 0 ? mix.chainNodes["Vox"] : nullptr;
        rows["mapping live"] = yesNo (mappings.getNumMappings() == 1 && vox != nullptr
                                      && mappings.getMapping (0).parameter.get() == vox->getAutomatableParameterByID ("comp#1.ratio").get());

        juce::StringArray listed;
        for (const auto& e : dawcore::librarylists::edits (s))
            listed.add (e.name);
        rows["library"] = listed.joinIntoString (",");

        rows["osc"] = yesNo (s.oscBridge() != nullptr && s.oscBridge()->isListening());
        rows["user tempo"] = yesNo (mix.userTempo);
        rows["known takes"] = juce::String (s.knownTakes().size());
        rows["can undo"] = yesNo (edit.getUndoManager().canUndo());
        rows["changed"] = yesNo (edit.hasChangedSinceSaved());
        rows["renames"] = s.errandQueues().pendingRenames.joinIntoString ("|");
        rows["stems from folder"] = yesNo (s.brainLink().stemsFromFolder.load());

        juce::StringArray nodes;
        for (const auto& [id, chain] : mix.chainNodes)
            nodes.add (id + (chain != nullptr && chain->isWired() ? " wired" : ""));
        rows["chain nodes"] = nodes.joinIntoString (",");
        rows["chain count"] = juce::String (mix.chainNodeCount);
        rows["Vox devices"] = vox != nullptr ? vox->storedChainJson() : juce::String();
        rows["Vox comp ratio"] = vox != nullptr ? juce::String (qtest::chains::fieldOf (*vox, "comp", 0, "ratio")) : juce::String();
        return rows;
    }

    /** The renames a close left for the brain, waiting in the folder before each opening. */
    void parkRenames()
    {
        dawsession::parkPendingRenames (song, { "Lead\nVox" });
    }

    /** The command run on the session as its frame runs it, the reply answered. */
    static juce::var runCase (dawcore::Session& s, dawcore::SessionHost& host, const juce::String& key, const juce::var& args)
    {
        const int id = dawcmd::idForKey (key);
        auto sessionCase = dawcmd::sessionCaseFor (id);

        if (sessionCase == nullptr)
            return {};

        dawcmd::Call call (s, host, id, args, dawcmd::specForId (id), false);
        return sessionCase (call);
    }

    const juce::var comp2 = juce::JSON::parse (R"({"track": "Vox", "target": "comp.ratio", "value": 2})");

    /** Opens the project as a session on its own, runs device.set on Vox, closes it. */
    Rows openHeadless (juce::var& reply)
    {
        parkRenames();
        qtest::KeepingHost host;
        auto s = dawcore::Session::open (*engine, song, host);
        EXPECT_NE (s, nullptr);

        if (s == nullptr)
            return {};

        auto rows = rowsOf (*s);
        reply = s->run ("device.set", comp2);
        rows["Vox comp ratio after"] = juce::String (qtest::chains::fieldOf (*s->mixResults().chainNodes["Vox"], "comp", 0, "ratio"));
        return rows;
    }

    /** Opens the project as the window's session is opened: a session with a command runner
        and its chains looked up from its map, the opening's steps run on it. */
    Rows openAsTheWindow (juce::var& reply, int& rescueRegistrations)
    {
        parkRenames();
        WindowLikeHost host;
        std::unique_ptr<dawcore::Session> s;
        s = std::make_unique<dawcore::Session> (*engine, host, [f = song] { return f; }, [&s, &host] (int id, const juce::var& args)
        {
            return runCase (*s, host, dawcmd::keyForId (id), args);
        });
        dawcore::chainnodes::shareMap (*s);
        dawcore::opening::open (*s);
        dawcore::opening::finish (*s);

        auto rows = rowsOf (*s);
        reply = s->run ("device.set", comp2);
        rows["Vox comp ratio after"] = juce::String (qtest::chains::fieldOf (*s->mixResults().chainNodes["Vox"], "comp", 0, "ratio"));
        rescueRegistrations = host.rescueRegistrations;

        // What the window lets go of itself as it closes.
        s.reset();
        dawcore::opening::releaseLock (song);
        return rows;
    }

    int oscPort = 0;
    juce::File song;
};

//==============================================================================
TEST_F (CoreOpeningPaths, TheSameSavedProjectOpensToTheSameStateHeadlessAndAsTheWindowOpensIt)
{
    qtest::setOsc (*engine, true, oscPort);

    juce::var headlessReply, windowReply;
    int rescueRegistrations = 0;
    const auto headless = openHeadless (headlessReply);
    const auto window = openAsTheWindow (windowReply, rescueRegistrations);

    // What each path must hold, the same for both.
    const Rows expected {
        { "metronome", "yes" },
        { "mapping live", "yes" },
        { "library", "Main" },
        { "osc", "yes" },
        { "user tempo", "yes" },
        { "known takes", "1" },
        { "can undo", "no" },
        { "changed", "no" },
        { "renames", "Lead\nVox" },
        { "stems from folder", "no" },
        { "chain nodes", "Keys wired,Vox wired,master wired" },
        { "chain count", "3" },
        { "Vox comp ratio", "4" },
        { "Vox comp ratio after", "2" },
    };

    for (const auto& [row, value] : expected)
    {
        EXPECT_EQ (headless.count (row) > 0 ? headless.at (row) : "(none)", value) << "headless: " << row;
        EXPECT_EQ (window.count (row) > 0 ? window.at (row) : "(none)", value) << "window: " << row;
    }

    // The devices the chains hold are the same read both ways, and the command that sets one
    // answers the same.
    EXPECT_EQ (headless.at ("Vox devices"), window.at ("Vox devices"));
    EXPECT_TRUE (headless.at ("Vox devices").contains ("limiter"));
    EXPECT_EQ (juce::JSON::toString (headlessReply), juce::JSON::toString (windowReply));
    EXPECT_TRUE ((bool) headlessReply["ok"]) << juce::JSON::toString (headlessReply);

    // The window's rescue target is its own: the opening asked it once.
    EXPECT_EQ (rescueRegistrations, 1);
}

TEST_F (CoreOpeningPaths, WhatTheOpeningFindsReachesTheHostsOwnCalls)
{
    // The OSC port is held by another program: the line names how long the remote is off,
    // as each host says it.
    qtest::setOsc (*engine, true, oscPort);
    juce::DatagramSocket holder;
    ASSERT_TRUE (holder.bindToPort (oscPort, "127.0.0.1"));
    const auto line = [this] (const char* forHowLong)
    {
        return "OSC remote: could not listen on port " + juce::String (oscPort) + " (in use) - it is off " + forHowLong;
    };

    {
        qtest::KeepingHost host;
        auto s = dawcore::Session::open (*engine, song, host);
        ASSERT_NE (s, nullptr);
        EXPECT_TRUE (host.lines.contains (line ("for now"))) << host.statusText();
    }
    {
        WindowLikeHost host;
        dawcore::Session s (*engine, host, [f = song] { return f; }, [] (int, const juce::var&) { return juce::var(); });
        dawcore::opening::open (s);
        dawcore::opening::finish (s);
        EXPECT_TRUE (host.lines.contains (line ("for this window"))) << host.statusText();
        EXPECT_EQ (host.rescueRegistrations, 1);
        dawcore::opening::releaseLock (song);
    }
}

TEST_F (CoreOpeningPaths, AnEditSwitchTakesTheEditUpWithTheOpeningsSteps)
{
    qtest::KeepingHost host;
    auto s = dawcore::Session::open (*engine, song, host);
    ASSERT_NE (s, nullptr);

    const auto made = s->run ("edit.new", juce::JSON::parse (R"({"name": "Sketch"})"));
    ASSERT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made);
    auto* library = s->libraryForCommands();
    ASSERT_NE (library, nullptr);
    const auto sketch = library->getProjectItemForID (te::ProjectItemID (made["id"].toString()));
    const auto main = library->getProjectItemForFile (song.getChildFile ("session.tracktionedit"));
    ASSERT_NE (sketch, nullptr);
    ASSERT_NE (main, nullptr);

    // Each edit opened holds what an opening takes up: its own chains mapped and wired, its
    // metronome, its mappings live, its tempo flag, nothing to undo, no change of the user's.
    struct Case { te::ProjectItem::Ptr item; const char* nodes; const char* count; const char* mapping; const char* userTempo; };
    const Case cases[] = {
        { sketch, "master wired",                     "1", "no",  "no" },
        { main,   "Keys wired,Vox wired,master wired", "3", "yes", "yes" },
    };

    for (const auto& c : cases)
    {
        const auto reply = s->openEditItem (c.item);
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        const auto rows = rowsOf (*s);
        const auto name = c.item->getName();
        EXPECT_EQ (rows.at ("chain nodes"), c.nodes) << name;
        EXPECT_EQ (rows.at ("chain count"), c.count) << name;
        EXPECT_EQ (rows.at ("mapping live"), c.mapping) << name;
        EXPECT_EQ (rows.at ("user tempo"), c.userTempo) << name;
        EXPECT_EQ (rows.at ("metronome"), "yes") << name;
        EXPECT_EQ (rows.at ("can undo"), "no") << name;
        EXPECT_EQ (rows.at ("changed"), "no") << name;
    }
}
