// What an undo or redo of a chain step tells the brain: the window wires every chain it maps
// with the undo observers, which turn the rebuilt chain's differences into co-edits.
#include "tests/app/AppChannelFixture.h"

namespace
{
    namespace te = tracktion::engine;
    using app_channel::expectOk;

    // Each case follows one pattern: startFrom sets a chain with no undo history, step changes it
    // in its own transaction, mark notes the length of the co-edit queue, and coeditsSince reads
    // what an undo or redo added. The mark comes after the step, so co-edits the step itself may
    // queue are not counted.
    class AppChainPluginUndoObservers : public app_channel::ChannelTest
    {
    protected:
        void SetUp() override
        {
            // The base goes first, since the loop needs the window and its mapped chains.
            // nodeForTrack is called for its side effect, and its answer is dropped.
            ChannelTest::SetUp();

            // Every mapped chain is wired, as the window does once the project is open.
            for (auto& entry : w->trackedNodes)
                w->nodeForTrack (entry.first);
        }

        /** The co-edits queued since the mark. */
        juce::StringArray coeditsSince (int mark)
        {
            // Reading leaves the queue as it is, so the entries older than the mark are cut from
            // this copy: with 3 queued at the mark and 5 now, the last 2 come back.
            auto all = w->queuedCoedits();
            all.removeRange (0, mark);
            return all;
        }

        int mark()   { return w->queuedCoedits().size(); }

        /** One chain step on its own undo transaction. The chains below write their numbers
            as doubles, as a chain holds them after a round trip through its stored text. */
        void step (te::MonitorChainPlugin& chain, const char* json)
        {
            // Without a transaction of its own the step could join the changes before it, and a
            // single undo would take back both.
            edit().getUndoManager().beginNewTransaction();
            chain.setChainStep (juce::JSON::parse (json));
        }

        /** The chain as it stands, without a step: the starting point of a case. */
        void startFrom (te::MonitorChainPlugin& chain, const char* json)
        {
            // The order matters: the chain is set, then synced to its property, and the undo
            // history is cleared last, so that an undo in the case stops at this chain and cannot
            // go behind it.
            chain.setChain (juce::JSON::parse (json));
            chain.syncChainProperty();
            edit().getUndoManager().clearUndoHistory();
        }
    };
}

TEST_F (AppChainPluginUndoObservers, TheWindowWiresTheObserversOfEveryChannelButRackChains)
{
    for (auto id : { "Vox", "Kick", "return:A", "bus:Drums", "master" })
    {
        auto* chain = w->nodeForTrack (id);
        ASSERT_NE (chain, nullptr) << id;
        EXPECT_NE (chain->onUndoParamChange, nullptr) << id;
        EXPECT_NE (chain->onUndoStructureChange, nullptr) << id;
    }

    // A chain mapped as a rack's is answered without observers.
    te::MonitorChainPlugin* rackChain = nullptr;
    dawsession::addBlankAudioTrack (edit(), "Rack Host", &rackChain);
    ASSERT_NE (rackChain, nullptr);
    // The mapping is made by hand: the id with its rack: prefix is what sets this chain apart, as
    // the chain itself sits on an ordinary audio track.
    w->trackedNodes["rack:1/0"] = rackChain;
    EXPECT_EQ (w->nodeForTrack ("rack:1/0"), rackChain);
    EXPECT_EQ (rackChain->onUndoParamChange, nullptr);
    EXPECT_EQ (rackChain->onUndoStructureChange, nullptr);
}

TEST_F (AppChainPluginUndoObservers, UndoingEachKindOfChainStepReportsWhatCameBack)
{
    // before is the chain an undo must bring back, after is the step being undone, and onUndo
    // holds the exact co-edits in their order. The requests carry the old values: a ratio taken
    // from 2 to 4 is reported as value=2.
    struct Case
    {
        const char* what;
        const char* before;
        const char* after;
        juce::StringArray onUndo;
    };

    // The reorder names its devices by type and occurrence, percent-encoded: eq%230%2Ccomp%230
    // reads eq#0,comp#0. An undone removal takes two requests, the device first and its setting
    // second, since the setting addresses the device by its occurrence.
    const Case cases[] = {
        { "a parameter",
          R"({"entries": [{"type": "comp", "ratio": 2.0}]})",
          R"({"entries": [{"type": "comp", "ratio": 4.0}]})",
          { "/api/device_param?stem=Vox&device=comp&occurrence=0&param=ratio&value=2" } },
        { "the fader",
          R"({"entries": [{"type": "gain", "gain_db": -3.0}]})",
          R"({"entries": [{"type": "gain", "gain_db": -6}]})",
          { "/api/set_stem?stem=Vox&gain_db=-3" } },
        { "an added device",
          R"({"entries": [{"type": "gain", "gain_db": 0.0}]})",
          R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "comp", "ratio": 3}]})",
          { "/api/remove_device?stem=Vox&device=comp&occurrence=0" } },
        { "a removed device, with its settings",
          R"({"entries": [{"type": "comp", "ratio": 3.0}, {"type": "comp", "ratio": 5.0}]})",
          R"({"entries": [{"type": "comp", "ratio": 3}]})",
          { "/api/add_device?stem=Vox&device=comp&occurrence=1",
            "/api/device_param?stem=Vox&device=comp&occurrence=1&param=ratio&value=5" } },
        { "a device switched off",
          R"({"entries": [{"type": "comp", "enabled": true}]})",
          R"({"entries": [{"type": "comp", "enabled": false}]})",
          { "/api/device_enabled?stem=Vox&device=comp&occurrence=0&enabled=true" } },
        { "the width switched on",
          R"({"entries": [{"type": "width", "width": 1.5, "enabled": false}]})",
          R"({"entries": [{"type": "width", "width": 1.5, "enabled": true}]})",
          { "/api/set_stem?stem=Vox&width=1.5&width_on=false" } },
        { "the width moved",
          R"({"entries": [{"type": "width", "width": 1.5}]})",
          R"({"entries": [{"type": "width", "width": 0.5}]})",
          { "/api/set_stem?stem=Vox&width=1.5" } },
        { "a reorder",
          R"({"entries": [{"type": "eq"}, {"type": "comp"}]})",
          R"({"entries": [{"type": "comp"}, {"type": "eq"}]})",
          { "/api/device_order?stem=Vox&order=eq%230%2Ccomp%230&after=-%2C-" } },
        { "an added duck takes its key along",
          R"({"entries": []})",
          R"({"entries": [{"type": "duck", "key_stem_id": "Kick", "depth_db": -6}]})",
          { "/api/remove_device?stem=Vox&device=duck&occurrence=0", "/api/set_duck?stem=Vox&key=none" } },
        { "a key moved",
          R"({"entries": [{"type": "auto_filter", "key_stem_id": "Kick"}]})",
          R"({"entries": [{"type": "auto_filter", "key_stem_id": "Drums 2"}]})",
          { "/api/set_key?stem=Vox&type=auto_filter&key=Kick" } },
    };

    // One chain serves all the cases; startFrom replaces what the last one left.
    auto& vox = s->chainOf ("Vox");

    for (const auto& c : cases)
    {
        startFrom (vox, c.before);
        step (vox, c.after);

        const int before = mark();
        edit().undo();
        EXPECT_EQ (coeditsSince (before), c.onUndo) << c.what;
        // The entries are compared as text, in which 3 and 3.0 differ, so the before chains have
        // to spell their numbers as doubles.
        EXPECT_EQ (juce::JSON::toString (vox.getChainVar()["entries"], true),
                   juce::JSON::toString (juce::JSON::parse (c.before)["entries"], true)) << c.what;
    }
}

TEST_F (AppChainPluginUndoObservers, RedoReportsTheStepAgainAndNoStepReportsNothing)
{
    auto& vox = s->chainOf ("Vox");
    startFrom (vox, R"({"entries": [{"type": "comp", "ratio": 2}]})");
    step (vox, R"({"entries": [{"type": "comp", "ratio": 2}, {"type": "eq"}]})");

    edit().undo();
    // Marked after the undo, so that only the redo's co-edits are read.
    const int before = mark();
    edit().getUndoManager().redo();
    EXPECT_EQ (coeditsSince (before), juce::StringArray ({ "/api/add_device?stem=Vox&device=eq&occurrence=0" }));

    // An undo that does not touch the chain reports nothing of it.
    edit().getUndoManager().beginNewTransaction();
    // The name change has its own transaction, so the undo reaches the track's name and leaves the
    // chain step before it alone.
    s->kick->setName ("Kick Two");
    const int renamed = mark();
    edit().undo();
    EXPECT_TRUE (coeditsSince (renamed).isEmpty()) << coeditsSince (renamed).joinIntoString ("\n");
}

TEST_F (AppChainPluginUndoObservers, ARenameThroughTheInterpreterMovesTheKeyAndItsUndoTellsTheBrain)
{
    // Vox ducks under Kick.
    auto& vox = s->chainOf ("Vox");
    startFrom (vox, R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "duck", "key_stem_id": "Kick"}]})");

    int before = mark();
    expectOk (run ("track.rename", R"({"track": "Kick", "name": "Kick In"})"));
    EXPECT_EQ (vox.getTriggerStemId(), "Kick In");
    // contains is used because the rename may queue other co-edits beside the key's; after the
    // undo and the redo below, the list must match exactly.
    EXPECT_TRUE (coeditsSince (before).contains ("/api/set_duck?stem=Vox&key=Kick%20In")) << coeditsSince (before).joinIntoString ("\n");

    before = mark();
    // One undo brings the key back, so the rename and the key it moved in the other channel's
    // chain belong to one undo step.
    edit().undo();
    EXPECT_EQ (vox.getTriggerStemId(), "Kick");
    EXPECT_EQ (coeditsSince (before), juce::StringArray ({ "/api/set_duck?stem=Vox&key=Kick" }));

    before = mark();
    edit().getUndoManager().redo();
    EXPECT_EQ (vox.getTriggerStemId(), "Kick In");
    EXPECT_EQ (coeditsSince (before), juce::StringArray ({ "/api/set_duck?stem=Vox&key=Kick%20In" }));
}

TEST_F (AppChainPluginUndoObservers, ARenamedChannelReportsUnderItsNewName)
{
    auto& vox = s->chainOf ("Vox");
    startFrom (vox, R"({"entries": [{"type": "comp", "ratio": 2}]})");
    expectOk (run ("track.rename", R"({"track": "Vox", "name": "Lead"})"));
    ASSERT_EQ (w->nodeForTrack ("Lead"), &vox);

    step (vox, R"({"entries": [{"type": "comp", "ratio": 6}]})");
    const int before = mark();
    edit().undo();
    // The starting chain was set while the track was still Vox, yet the report must carry
    // stem=Lead.
    EXPECT_EQ (coeditsSince (before), juce::StringArray ({ "/api/device_param?stem=Lead&device=comp&occurrence=0&param=ratio&value=2" }));

    // The level of a return goes out as the return's level.
    auto& ret = s->chainOf ("return:A");
    // A gain entry is the channel's level: on Vox its undo goes out as set_stem, on a return as
    // set_return_level with the bare letter, A for return:A.
    startFrom (ret, R"({"entries": [{"type": "gain", "gain_db": -2}]})");
    step (ret, R"({"entries": [{"type": "gain", "gain_db": -9}]})");
    const int returned = mark();
    edit().undo();
    EXPECT_EQ (coeditsSince (returned), juce::StringArray ({ "/api/set_return_level?return=A&gain_db=-2" }));
}
