// What an undo or redo of a chain step tells the brain: the session wires every chain it maps
// with its callbacks, which turn the rebuilt chain's differences into co-edits.
#include "daw/core/ChainHooks.h"
#include "daw/core/DeviceOps.h"
#include "tests/core/CoreChannelFixture.h"

namespace core_chain_undo_tests
{
    namespace te = tracktion::engine;
    using core_channel::expectOk;

    // Fixture for the undo tests: it fills the session's node map, has the session wire the chains
    // in it, and reads the outcome from the host's list of co-edits. A test sets a start with
    // startFrom, makes one step, takes a mark, undoes, and compares what was queued after the
    // mark.
    class CoreChainPluginUndoObservers : public core_channel::ChannelSessionTest
    {
    protected:
        void SetUp() override
        {
            ChannelSessionTest::SetUp();

            // A fatal failure in the base SetUp returns only from that function, so without this
            // check the code below would run on a session that was not fully set up.
            if (HasFatalFailure())
                return;

            // The channels and the master mapped, and every mapped chain wired, as a session
            // window does once the project is open.
            nodes() = chains;

            if (auto* master = dawcore::devices::chainNode (session->tracks(), "master"))
                nodes()["master"] = master;

            // Called for its side effect: looking a node up is what wires it, and the returned
            // pointer is not needed.
            for (auto& entry : nodes())
                nodeFor (entry.first);

            // Whatever the setup queued is dropped, so the tests start from an empty list.
            host.coedits.clear();
        }

        // A reference to the session's own map, so a test that adds or erases an entry changes
        // what the session's lookups find.
        std::map<juce::String, te::DeviceChainPlugin*>& nodes()   { return session->mixResults().chainNodes; }
        te::DeviceChainPlugin* nodeFor (const juce::String& id)   { return dawcore::chainhooks::wiredNode (*session, id); }

        /** The co-edits told since the mark. */
        juce::StringArray coeditsSince (int mark)
        {
            // Works on a copy, so the host's list stays whole and earlier marks stay valid. With 3
            // co-edits at the mark and 5 now, the first 3 are removed and the last 2 returned.
            auto all = host.coedits;
            all.removeRange (0, mark);
            return all;
        }

        // A mark is the length of the list at that moment, so it holds only as long as the list is
        // not cleared.
        int mark()   { return host.coedits.size(); }

        /** One chain step on its own undo transaction. The chains below write their numbers
            as doubles, as a chain holds them after a round trip through its stored text. */
        void step (te::DeviceChainPlugin& chain, const char* json)
        {
            // Without a new transaction the step would join the one already open, and a single
            // undo would take back more than this step.
            edit().getUndoManager().beginNewTransaction();
            chain.setChainStep (juce::JSON::parse (json));
        }

        /** The chain as it stands, without a step: the starting point of a case. */
        void startFrom (te::DeviceChainPlugin& chain, const char* json)
        {
            // On a wired chain setChain can queue co-edits of its own, so a mark has to be taken
            // after this call, not before it.
            chain.setChain (juce::JSON::parse (json));
            chain.syncChainProperty();
            // Cleared last, so that no undo in a test can go back past this starting point.
            edit().getUndoManager().clearUndoHistory();
        }
    };
}

using namespace core_chain_undo_tests;

// Covers a track, a return, a bus and the master, since each has its own form of id, and then the
// one form that must stay without observers.
TEST_F (CoreChainPluginUndoObservers, TheSessionWiresTheObserversOfEveryChannelButRackChains)
{
    for (auto id : { "Vox", "Kick", "return:A", "bus:Drums", "master" })
    {
        auto* chain = nodeFor (id);
        ASSERT_NE (chain, nullptr) << id;
        EXPECT_NE (chain->onUndoParamChange, nullptr) << id;
        EXPECT_NE (chain->onUndoStructureChange, nullptr) << id;
    }

    // A chain mapped as a rack's is answered without observers.
    te::DeviceChainPlugin* rackChain = nullptr;
    dawsession::addBlankAudioTrack (edit(), "Rack Host", &rackChain);
    ASSERT_NE (rackChain, nullptr);
    // The chain is an ordinary one on an ordinary track; it counts as a rack's through the "rack:"
    // id it is mapped under.
    nodes()["rack:1/0"] = rackChain;
    EXPECT_EQ (nodeFor ("rack:1/0"), rackChain);
    EXPECT_EQ (rackChain->onUndoParamChange, nullptr);
    EXPECT_EQ (rackChain->onUndoStructureChange, nullptr);
}

TEST_F (CoreChainPluginUndoObservers, UndoingEachKindOfChainStepReportsWhatCameBack)
{
    // One row: the chain before the step, the chain after it, and the full list of co-edits the
    // undo must queue, in order.
    struct Case
    {
        const char* what;
        const char* before;
        const char* after;
        juce::StringArray onUndo;
    };

    // The expected lists describe the way back, so an added device yields a remove_device. The
    // removed comp is the second of its type and returns as occurrence 1; its ratio of 5 is told
    // twice, once between add_device and device_order and once more after them. A width without an
    // "enabled" entry counts as switched on, hence width_on=1.
    const Case cases[] = {
        { "a parameter",
          R"({"entries": [{"type": "comp", "ratio": 2.0}]})",
          R"({"entries": [{"type": "comp", "ratio": 4.0}]})",
          { "/api/device_param?stem=Vox&device_type=comp&occurrence=0&param=ratio&value=2.0000" } },
        { "the fader",
          R"({"entries": [{"type": "gain", "gain_db": -3.0}]})",
          R"({"entries": [{"type": "gain", "gain_db": -6}]})",
          { "/api/device_param?stem=Vox&device_type=gain&occurrence=0&param=gain_db&value=-3.0000" } },
        { "an added device",
          R"({"entries": [{"type": "gain", "gain_db": 0.0}]})",
          R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "comp", "ratio": 3}]})",
          { "/api/remove_device?device_type=comp&occurrence=0&stem=Vox" } },
        { "a removed device, with its settings",
          R"({"entries": [{"type": "comp", "ratio": 3.0}, {"type": "comp", "ratio": 5.0}]})",
          R"({"entries": [{"type": "comp", "ratio": 3}]})",
          { "/api/add_device?device_type=comp&stem=Vox",
            "/api/device_param?device_type=comp&occurrence=1&param=ratio&value=5.0000&stem=Vox",
            "/api/device_order?order=comp#0,comp#1&after=-,-&stem=Vox",
            "/api/device_param?stem=Vox&device_type=comp&occurrence=1&param=ratio&value=5.0000" } },
        { "a device switched off",
          R"({"entries": [{"type": "comp", "enabled": true}]})",
          R"({"entries": [{"type": "comp", "enabled": false}]})",
          { "/api/device_enabled?device_type=comp&occurrence=0&enabled=true&stem=Vox" } },
        { "the width switched on",
          R"({"entries": [{"type": "width", "width": 1.5, "enabled": false}]})",
          R"({"entries": [{"type": "width", "width": 1.5, "enabled": true}]})",
          { "/api/set_stem?width=1.5000&width_on=0&stem=Vox" } },
        { "the width moved",
          R"({"entries": [{"type": "width", "width": 1.5}]})",
          R"({"entries": [{"type": "width", "width": 0.5}]})",
          { "/api/set_stem?width=1.5000&width_on=1&stem=Vox" } },
        { "a reorder",
          R"({"entries": [{"type": "eq"}, {"type": "comp"}]})",
          R"({"entries": [{"type": "comp"}, {"type": "eq"}]})",
          { "/api/device_order?order=eq#0,comp#0&after=-,-&stem=Vox" } },
        { "an added duck",
          R"({"entries": []})",
          R"({"entries": [{"type": "duck", "key_stem_id": "Kick", "depth_db": -6}]})",
          { "/api/remove_device?device_type=duck&occurrence=0&stem=Vox" } },
        { "a key moved",
          R"({"entries": [{"type": "auto_filter", "key_stem_id": "Kick"}]})",
          R"({"entries": [{"type": "auto_filter", "key_stem_id": "Drums 2"}]})",
          { "/api/set_key?type=auto_filter&key=Kick&stem=Vox" } },
    };

    // The same chain serves all the rows, so each has to begin with startFrom to be free of the
    // row before.
    auto& vox = chainOf ("Vox");

    for (const auto& c : cases)
    {
        startFrom (vox, c.before);
        step (vox, c.after);

        // Taken after the step, so co-edits from the step itself are not mistaken for those of the
        // undo.
        const int before = mark();
        edit().undo();
        EXPECT_EQ (coeditsSince (before), c.onUndo) << c.what << "\n" << coeditsSince (before).joinIntoString ("\n");
        // The chains are compared as JSON text, where 2.0 and 2 differ. That is why the numbers in
        // a "before" chain are written as doubles.
        EXPECT_EQ (juce::JSON::toString (vox.getChainVar()["entries"], true),
                   juce::JSON::toString (juce::JSON::parse (c.before)["entries"], true)) << c.what;
    }
}

TEST_F (CoreChainPluginUndoObservers, RedoReportsTheStepAgainAndNoStepReportsNothing)
{
    auto& vox = chainOf ("Vox");
    startFrom (vox, R"({"entries": [{"type": "comp", "ratio": 2}]})");
    step (vox, R"({"entries": [{"type": "comp", "ratio": 2}, {"type": "eq"}]})");

    edit().undo();
    // The mark follows the undo, so only the redo's co-edits are compared. The order it reports
    // names the whole chain, comp#0 as well as the new eq#0.
    const int before = mark();
    edit().getUndoManager().redo();
    EXPECT_EQ (coeditsSince (before), juce::StringArray ({ "/api/add_device?device_type=eq&stem=Vox",
                                                           "/api/device_order?order=comp#0,eq#0&after=-,-&stem=Vox" })) << coeditsSince (before).joinIntoString ("\n");

    // An undo that does not touch the chain reports nothing of it.
    edit().getUndoManager().beginNewTransaction();
    // The rename is alone in its transaction, so the undo below takes back the name and leaves the
    // redone eq in place.
    kick->setName ("Kick Two");
    const int renamed = mark();
    edit().undo();
    EXPECT_TRUE (coeditsSince (renamed).isEmpty()) << coeditsSince (renamed).joinIntoString ("\n");
}

// Vox holds its trigger by name, so renaming Kick has to rewrite the key in another channel's
// chain. One undo must bring the old key back and one redo the new one, each telling the brain.
TEST_F (CoreChainPluginUndoObservers, ARenameThroughTheInterpreterMovesTheKeyAndItsUndoTellsTheBrain)
{
    // Vox ducks under Kick.
    auto& vox = chainOf ("Vox");
    startFrom (vox, R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "duck", "key_stem_id": "Kick"}]})");

    int before = mark();
    expectOk (run ("track.rename", R"({"track": "Kick", "name": "Kick In"})"));
    EXPECT_EQ (vox.getTriggerStemId(), "Kick In");
    // Looks for the one co-edit instead of comparing the list, so the command may queue others
    // too. The undo and redo below must queue the key change and nothing else.
    EXPECT_TRUE (coeditsSince (before).contains ("/api/set_duck?key=Kick%20In&stem=Vox")) << coeditsSince (before).joinIntoString ("\n");

    before = mark();
    edit().undo();
    EXPECT_EQ (vox.getTriggerStemId(), "Kick");
    EXPECT_EQ (coeditsSince (before), juce::StringArray ({ "/api/set_duck?key=Kick&stem=Vox" }));

    before = mark();
    edit().getUndoManager().redo();
    EXPECT_EQ (vox.getTriggerStemId(), "Kick In");
    EXPECT_EQ (coeditsSince (before), juce::StringArray ({ "/api/set_duck?key=Kick%20In&stem=Vox" }));
}

TEST_F (CoreChainPluginUndoObservers, ARenamedChannelReportsUnderItsNewName)
{
    auto& vox = chainOf ("Vox");
    startFrom (vox, R"({"entries": [{"type": "comp", "ratio": 2}]})");
    expectOk (run ("track.rename", R"({"track": "Vox", "name": "Lead"})"));
    // The rename must keep the same chain object and move its entry in the map to the new name.
    ASSERT_EQ (nodeFor ("Lead"), &vox);

    // The step comes after the rename in its own transaction, so the undo restores the ratio and
    // the channel is still called Lead when it reports. The chain was first wired as Vox in SetUp,
    // yet the co-edit must carry stem=Lead.
    step (vox, R"({"entries": [{"type": "comp", "ratio": 6}]})");
    const int before = mark();
    edit().undo();
    EXPECT_EQ (coeditsSince (before), juce::StringArray ({ "/api/device_param?stem=Lead&device_type=comp&occurrence=0&param=ratio&value=2.0000" }));

    // An undone fader of a return is a parameter of its chain.
    auto& ret = chainOf ("return:A");
    startFrom (ret, R"({"entries": [{"type": "gain", "gain_db": -2}]})");
    step (ret, R"({"entries": [{"type": "gain", "gain_db": -9}]})");
    const int returned = mark();
    edit().undo();
    // The id goes out whole with its colon escaped, so "return:A" becomes return%3AA.
    EXPECT_EQ (coeditsSince (returned), juce::StringArray ({ "/api/device_param?stem=return%3AA&device_type=gain&occurrence=0&param=gain_db&value=-2.0000" }));
}

//==============================================================================
// The callbacks' strings for the master's safety limiter and width, the fader moved through
// the engine's parameter, a cleared duck key, a channel that left the node map, and device
// types escaped like any value.
namespace core_chain_undo_tests
{
    // Adds a helper that plays a whole step and its undo or redo in one call, on the same mapped
    // and wired session.
    class CoreChainNodeCallbacks : public CoreChainPluginUndoObservers
    {
    protected:
        /** One step from `before` to `after`: what its undo queued, or with redo, what the
            redo after it queued. */
        juce::StringArray stepBack (te::DeviceChainPlugin& chain, const juce::String& before, const juce::String& after, bool redo)
        {
            startFrom (chain, before.toRawUTF8());
            edit().getUndoManager().beginNewTransaction();
            chain.setChainStep (juce::JSON::parse (after));
            // Moved forward again before a redo, so the result holds the co-edits of the last move
            // alone. The chain is left as `before` after an undo and as `after` following a redo.
            int since = mark();
            edit().undo();

            if (redo)
            {
                since = mark();
                edit().getUndoManager().redo();
            }

            return coeditsSince (since);
        }
    };
}

TEST_F (CoreChainNodeCallbacks, RedoneDevicesOfTheMasterAndEscapedTypes)
{
    auto& master = *nodeFor ("master");
    auto& vox = chainOf ("Vox");

    // `first` is only the opening co-edit of the redo; settings and order may follow it.
    struct Case { const char* what; te::DeviceChainPlugin* chain; const char* after; const char* first; };
    // On the master a limiter with no target_lufs_i is announced with safety=1; with a target, or
    // on a track, the flag is absent. In the last row "&" and "=" become %26 and %3D, so the type
    // cannot add a second stem to the query.
    const Case cases[] = {
        { "master limiter without a target", &master, R"({"entries": [{"type": "limiter", "ceiling_dbtp": -1.0}]})",
          "/api/add_device?device_type=limiter&stem=master&safety=1" },
        { "master limiter with a target", &master, R"({"entries": [{"type": "limiter", "target_lufs_i": -14.0}]})",
          "/api/add_device?device_type=limiter&stem=master" },
        { "a limiter on a track", &vox, R"({"entries": [{"type": "limiter"}]})",
          "/api/add_device?device_type=limiter&stem=Vox" },
        { "a type holding query keys", &vox, R"({"entries": [{"type": "comp&stem=X"}]})",
          "/api/add_device?device_type=comp%26stem%3DX&stem=Vox" },
    };

    for (const auto& c : cases)
    {
        // Starting from an empty chain makes the redo add the device, which puts add_device first.
        const auto queued = stepBack (*c.chain, R"({"entries": []})", c.after, true);
        ASSERT_FALSE (queued.isEmpty()) << c.what;
        EXPECT_EQ (queued[0], c.first) << c.what << "\n" << queued.joinIntoString ("\n");

        // Later co-edits can carry the device type as well, so the whole list is checked for an
        // unescaped one.
        for (const auto& url : queued)
            EXPECT_FALSE (url.contains ("stem=X")) << c.what << ": " << url;
    }
}

TEST_F (CoreChainNodeCallbacks, WidthsKeysAndChannelsOutsideTheMap)
{
    auto& master = *nodeFor ("master");
    auto& vox = chainOf ("Vox");

    // The master's width is no strip width and no device number: nothing.
    auto queued = stepBack (master, R"({"entries": [{"type": "width", "width": 1.5}]})", R"({"entries": [{"type": "width", "width": 0.5}]})", false);
    EXPECT_TRUE (queued.isEmpty()) << queued.joinIntoString ("\n");

    // A track's width switched off comes back with its switch.
    queued = stepBack (vox, R"({"entries": [{"type": "width", "width": 1.25, "enabled": false}]})",
                       R"({"entries": [{"type": "width", "width": 0.5, "enabled": false}]})", false);
    // The switch is off on both sides and only the width moves from 0.5 back to 1.25, yet the
    // co-edit states width_on=0 along with the value.
    EXPECT_EQ (queued, juce::StringArray ({ "/api/set_stem?width=1.2500&width_on=0&stem=Vox" })) << queued.joinIntoString ("\n");

    // A duck whose key is blank after the undo says so.
    queued = stepBack (vox, R"({"entries": [{"type": "duck", "key_stem_id": " "}]})", R"({"entries": [{"type": "duck", "key_stem_id": "Kick"}]})", false);
    // A key of a single space counts as no key and is sent as "none".
    EXPECT_TRUE (queued.contains ("/api/set_duck?key=none&stem=Vox")) << queued.joinIntoString ("\n");

    // A node whose channel left the map reports nothing.
    auto& kick = chainOf ("Kick");
    // Only the map entry goes; the chain stays on its track and its undo still runs. With no entry
    // there is no channel to report under. The local `kick` is the chain and hides the fixture's
    // track of that name.
    nodes().erase ("Kick");
    queued = stepBack (kick, R"({"entries": [{"type": "comp", "ratio": 2.0}]})", R"({"entries": [{"type": "comp", "ratio": 3.0}]})", false);
    EXPECT_TRUE (queued.isEmpty()) << queued.joinIntoString ("\n");
}

// Here the fader moves through its parameter, not by undo, and the co-edits differ: a level of its
// own for a return, named "A" without its prefix, and set_stem for the master and tracks. Values
// have two decimals, where an undone fader is a device_param with four.
TEST_F (CoreChainNodeCallbacks, FadersMovedThroughTheEngineParameter)
{
    struct Case { const char* channel; const char* coedit; };
    const Case cases[] = {
        { "return:A", "/api/set_return_level?return=A&gain_db=-6.00" },
        { "master",   "/api/set_stem?stem=master&gain_db=-6.00" },
        { "Vox",      "/api/set_stem?stem=Vox&gain_db=-6.00" },
    };

    for (const auto& c : cases)
    {
        auto* chain = nodeFor (c.channel);
        ASSERT_NE (chain, nullptr) << c.channel;
        auto fader = chain->scalarParamFor ("gain.gain_db");
        ASSERT_NE (fader, nullptr) << c.channel;

        const int since = mark();
        fader->setParameter (-6.0f, juce::sendNotificationSync);
        // The co-edit need not be there when setParameter returns, so messages are pumped until it
        // shows up or the limit is reached. Other co-edits may arrive beside it.
        EXPECT_TRUE (qtest::pumpUntil ([&] { return coeditsSince (since).contains (c.coedit); }, 10000))
            << c.channel << "\n" << coeditsSince (since).joinIntoString ("\n");
    }
}
