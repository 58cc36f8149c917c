/*
 * Checks how a DeviceChainPlugin links its duck entry to a key stem and carries the hits captured
 * for that stem. Each test feeds a JSON chain through keysChain, then compares what the plugin
 * answers, what it stores and what it hands over for playing. The hits live beside the chain:
 * chainToPlay merges them in, while getChainVar and the saved state must stay free of them.
 * Changing the key therefore has to drop them too.
 */
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/model/Identifiers.h"
#include "engine/model/PluginManager.h"
#include "tests/support/EditFixture.h"

#include <gtest/gtest.h>

namespace te = tracktion::engine;

class DawDynamicsDuckKeys : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        juce::MessageManager::getInstance();
        engine->getPluginManager().createBuiltInType<te::DeviceChainPlugin>();
    }

    // Every call appends a further plugin to track 0, so p, q and r in one test are separate
    // chains and earlier references stay usable. The reference cast throws if the list built
    // another plugin type.
    te::DeviceChainPlugin& keysChain (const char* json)
    {
        juce::ValueTree tree (te::IDs::PLUGIN);
        tree.setProperty (te::IDs::type, te::DeviceChainPlugin::xmlTypeName, nullptr);
        auto plugin = track (0).pluginList.insertPlugin (tree, -1);
        auto& p = dynamic_cast<te::DeviceChainPlugin&> (*plugin);
        p.setChain (juce::JSON::parse (json));
        // Empties the history left by the insertion and setChain, so that a later canUndo answers
        // for the edits of the test alone.
        edit->getUndoManager().clearUndoHistory();
        return p;
    }
};

TEST_F (DawDynamicsDuckKeys, TriggersConflictsAndKeys)
{
    struct Row { const char* entry; bool trackDuck; };
    // Only the number 1 or the exact lower-case word makes a track duck. readDuckParams is more
    // lenient and takes "TRACK" as well.
    const Row triggers[] = {
        { R"({"type": "duck", "trigger": 1})", true },
        { R"({"type": "duck", "trigger": "track"})", true },
        { R"({"type": "duck", "trigger": "TRACK"})", false },
        { R"({"type": "duck", "trigger": "kick"})", false },
        { R"({"type": "duck"})", false },
        { R"({"type": "auto_filter", "trigger": 1})", false },
    };

    for (const auto& row : triggers)
        EXPECT_EQ (te::DeviceChainPlugin::isTrackDuck (juce::JSON::parse (row.entry)), row.trackDuck) << row.entry;

    // A disabled duck has no track trigger even with a key.
    EXPECT_EQ (keysChain (R"({"entries": [{"type": "duck", "trigger": 1, "key_stem_id": "Kick", "enabled": false}]})").trackDuckTrigger(), "");

    auto& p = keysChain (R"({"entries": [{"type": "duck", "trigger": 1, "key_stem_id": "Kick"}, {"type": "auto_filter", "key_stem_id": ""},
                                          {"type": "auto_filter", "key_stem_id": "Bass"}]})");
    EXPECT_EQ (p.trackDuckTrigger(), "Kick");
    EXPECT_EQ (p.getTriggerStemId(), "Kick");
    EXPECT_TRUE (p.hasDevice ("auto_filter"));
    EXPECT_FALSE (p.hasDevice ("comp"));

    struct Conflict { const char* type; const char* stem; const char* answer; const char* other; };
    // The entry being keyed is compared with entries of other types. Keying the duck to "Kick"
    // passes over the filter whose key is empty and answers "Bass" from the second one; keying a
    // filter to "Kick" ignores that "Bass", since it belongs to a filter.
    const Conflict conflicts[] = {
        { "duck", "Kick", "Bass", "auto_filter" },    // the auto filter listens elsewhere
        { "duck", "Bass", "", "" },                   // the same stem is no conflict
        { "auto_filter", "Bass", "Kick", "duck" },
        { "auto_filter", "Kick", "", "" },
        { "duck", "", "", "" },                       // no stem asks nothing
    };

    for (const auto& c : conflicts)
    {
        juce::String other;
        EXPECT_EQ (p.triggerConflict (c.type, c.stem, other), c.answer) << c.type << " " << c.stem;
        EXPECT_EQ (other, c.other) << c.type << " " << c.stem;
    }

    // Keying: the duck becomes track-triggered; an empty key leaves "trigger" as it was.
    auto& q = keysChain (R"({"entries": [{"type": "duck", "trigger": "sync"}, {"type": "comp"}]})");
    EXPECT_FALSE (q.setKeyStemId ("auto_filter", "Kick")) << "no such entry";
    EXPECT_TRUE (q.setDuckKeyStemId ("Kick"));
    EXPECT_EQ (q.getChainVar()["entries"][0]["trigger"], juce::var (1));
    EXPECT_EQ (q.getChainVar()["entries"][0]["key_stem_id"].toString(), "Kick");
    EXPECT_TRUE (edit->getUndoManager().canUndo());
    auto& r = keysChain (R"({"entries": [{"type": "duck", "trigger": "sync", "key_stem_id": "Kick"}]})");
    EXPECT_TRUE (r.setDuckKeyStemId (""));
    EXPECT_EQ (r.getChainVar()["entries"][0]["trigger"].toString(), "sync");
    EXPECT_EQ (r.getChainVar()["entries"][0]["key_stem_id"].toString(), "");
}

TEST_F (DawDynamicsDuckKeys, HeldHitsPlayButNeverStoreAndFollowTheKey)
{
    // The 9 in "hits_s" is bait: hits arriving with a chain must not survive setChain.
    auto& p = keysChain (R"({"entries": [{"type": "duck", "trigger": 1, "key_stem_id": "Kick", "hits_s": [9]}]})");
    EXPECT_FALSE (p.getChainVar()["entries"][0].hasProperty ("hits_s")) << "setChain strips hits";

    p.setDuckHits ("Kick", juce::JSON::parse ("[0.5, 1.0]"), juce::JSON::parse ("[1, 2]"));
    EXPECT_TRUE (p.duckHitsHeld);
    EXPECT_EQ (juce::JSON::toString (p.chainToPlay()["entries"][0]["hits_s"], true), "[0.5, 1.0]");
    EXPECT_FALSE (p.getChainVar()["entries"][0].hasProperty ("hits_s"));
    p.syncChainProperty();
    // The prefix covers both "hits_s" and "hits_q".
    EXPECT_FALSE (p.state["pelChain"].toString().contains ("hits_"));

    // Hits that are no array clear what was held.
    p.setDuckHits ("Kick", juce::var ("0.5"), {});
    EXPECT_FALSE (p.duckHitsHeld);
    EXPECT_FALSE (p.chainToPlay()["entries"][0].hasProperty ("hits_s"));

    // Keying the duck to another stem drops the hits captured for the old one.
    p.setDuckHits ("Kick", juce::JSON::parse ("[0.5]"), {});
    // Without held hits the checks after the new key would pass for nothing, so the test stops
    // here.
    ASSERT_TRUE (p.duckHitsHeld);
    EXPECT_TRUE (p.setDuckKeyStemId ("Snare"));
    EXPECT_FALSE (p.duckHitsHeld);
    EXPECT_EQ (p.duckHitsStem, "");

    p.setDuckHits ("Snare", juce::JSON::parse ("[0.5]"), {});
    p.dropDuckHits();
    EXPECT_FALSE (p.duckHitsHeld);
}
