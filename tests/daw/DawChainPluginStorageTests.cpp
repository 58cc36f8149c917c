// The device-chain plug-in's stored chain: one-line JSON, one undo step per edit, the undo
// merge with live parameter moves, and the copies it hands out.
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/Identifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/model/PluginRenderContext.h"
#include "tests/support/EditFixture.h"

#include <regex>

namespace te = tracktion::engine;

namespace
{
    // Text that does not parse gives a var that is no object, so a typo in a test's JSON shows up
    // here with the text itself. The check is non-fatal: the caller still gets the value and goes
    // on.
    juce::var storageJson (const char* text)
    {
        auto parsed = juce::JSON::parse (juce::String (text));
        EXPECT_TRUE (parsed.isObject()) << text;
        return parsed;
    }

    /** The entry of the chain that is the n-th of its type, as JSON text. */
    juce::String storageEntryText (const juce::var& chain, int index)
    {
        // The index runs over all entries, whatever their type. The second argument asks for the
        // one-line form, so the result can be compared with a literal.
        return juce::JSON::toString (chain["entries"][index], true);
    }

    /** True when a key of the list appears in any object of the value, at any depth. */
    bool storageHoldsAnyKey (const juce::var& v, const juce::StringArray& keys)
    {
        // Lists carry no keys of their own, so only their items are searched. This is how return
        // entries nested in return entries are reached.
        if (auto* list = v.getArray())
            return std::any_of (list->begin(), list->end(), [&] (const juce::var& item) { return storageHoldsAnyKey (item, keys); });

        // A key counts by its name alone, even when its value is false or empty. The value is
        // searched only if the name does not match.
        if (auto* object = v.getDynamicObject())
            for (auto& property : object->getProperties())
                if (keys.contains (property.name.toString()) || storageHoldsAnyKey (property.value, keys))
                    return true;

        // Numbers, strings and void values end the recursion here, as they can hold no key.
        return false;
    }
}

// Each test puts a chain plug-in on a track, changes it with a step (setChainStep,
// setChainUndoable) or without one (setChain), and then compares two things: the text in the
// plug-in's state, read by stored(), and the live chain, read by getChainVar().
class DawChainPluginStorage : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        // The base set-up must come first, since the engine used two lines below belongs to it.
        qtest::EditTest::SetUp();
        juce::MessageManager::getInstance();
        // The type has to be registered before chainOn() inserts a tree that names it by
        // xmlTypeName.
        engine->getPluginManager().createBuiltInType<te::DeviceChainPlugin>();
    }

    // Appends a new chain plug-in to the track, so a test that calls this in a loop gets a fresh
    // one each time. The returned reference stays usable because the track's list holds the
    // plug-in after the local pointer is gone.
    te::DeviceChainPlugin& chainOn (te::AudioTrack& t, const juce::String& storedText = {})
    {
        juce::ValueTree tree (te::IDs::PLUGIN);
        tree.setProperty (te::IDs::type, te::DeviceChainPlugin::xmlTypeName, nullptr);

        // The property is set before the insertion, so the plug-in is built with the stored text
        // in place. Without text the property is left out altogether, which the tests tell apart
        // from an empty one through hasProperty().
        if (storedText.isNotEmpty())
            tree.setProperty ("pelChain", storedText, nullptr);

        // Inserting may leave undoable actions behind. Clearing the history afterwards lets a test
        // count its own steps: once those are undone, canUndo() must be false.
        auto plugin = t.pluginList.insertPlugin (tree, -1);
        edit->getUndoManager().clearUndoHistory();
        return dynamic_cast<te::DeviceChainPlugin&> (*plugin);
    }

    juce::UndoManager& um()                         { return edit->getUndoManager(); }
    // Writes made without a new transaction between them would be undone together, so each edit
    // that should be its own step is followed by this call.
    void nextStep()                                 { um().beginNewTransaction(); }

    static juce::String stored (te::DeviceChainPlugin& p)   { return p.state["pelChain"].toString(); }

    /** One live gesture move as the chain view's live commit makes it. */
    static void liveMove (te::DeviceChainPlugin& p, const juce::var& chain)
    {
        // Only the first move of a gesture syncs the property, and it does so before setChain(),
        // while the chain from before the gesture is still in force. Later moves skip this, so the
        // stored text remains the base that the closing step undoes to. The flag stays set until
        // setChainStep() ends the gesture.
        if (! p.liveStepOpen)
        {
            p.syncChainProperty();
            p.liveStepOpen = true;
        }

        p.setChain (chain);
    }

    // The compressor is always entry 1, behind a gain, which is why the tests read ["entries"][1].
    // A whole threshold is printed without decimals: -18.0 becomes "-18", the form the tests
    // search for in the stored text.
    static juce::var compWith (double threshold)
    {
        return storageJson (("{\"entries\": [{\"type\": \"gain\", \"gain_db\": 0}, {\"type\": \"comp\", \"threshold_db\": "
                             + juce::String (threshold) + "}]}").toRawUTF8());
    }
};

TEST_F (DawChainPluginStorage, CommittingTheSameChainTwiceMakesOneStep)
{
    auto& p = chainOn (track (0));
    p.setChainStep (compWith (-18));
    nextStep();
    // This commit has a transaction of its own, so if it wrote anything a second undo would be
    // possible at the end of the test.
    p.setChainStep (compWith (-18));
    nextStep();

    EXPECT_TRUE (stored (p).contains ("\"threshold_db\": -18"));
    ASSERT_TRUE (um().undo());
    EXPECT_FALSE (p.state.hasProperty ("pelChain")) << "the one step went back to no chain";
    EXPECT_FALSE (um().canUndo());
}

TEST_F (DawChainPluginStorage, ADragOfTenLiveEditsAndItsEndMakeOneStep)
{
    auto& p = chainOn (track (0));
    p.setChainStep (compWith (-10));
    nextStep();

    // The moves go from -11 down to -20, each with a newly built chain.
    for (int i = 1; i <= 10; ++i)
        liveMove (p, compWith (-10 - i));

    // The closing brace in the searched text makes sure that the number ends after -10.
    EXPECT_TRUE (stored (p).contains ("\"threshold_db\": -10}")) << "the stored text keeps the chain from before the drag";
    EXPECT_EQ ((double) p.getChainVar()["entries"][1]["threshold_db"], -20.0);

    // The live chain already stands at -20, but the stored text still says -10. The commit must
    // therefore be judged against the stored text: if it were skipped as equal to the live chain,
    // the whole drag would have no undo step.
    p.setChainStep (compWith (-20));
    nextStep();
    EXPECT_FALSE (p.liveStepOpen);
    EXPECT_TRUE (stored (p).contains ("\"threshold_db\": -20"));

    ASSERT_TRUE (um().undo());
    EXPECT_EQ ((double) p.getChainVar()["entries"][1]["threshold_db"], -10.0) << "one undo restores the pre-drag chain";
    ASSERT_TRUE (um().undo());
    EXPECT_FALSE (um().canUndo()) << "the drag was one step, the first edit the other";
}

TEST_F (DawChainPluginStorage, SetChainUndoableStepsFromTheLastSetChain)
{
    auto& p = chainOn (track (0));
    p.setChainStep (compWith (-1));
    nextStep();
    // These two moves are not part of a gesture and make no step. The undo below must return to
    // -3, the chain in force just before setChainUndoable(), and not to -1, the last chain that
    // was committed.
    p.setChain (compWith (-2));
    p.setChain (compWith (-3));
    p.setChainUndoable (compWith (-4));
    nextStep();

    ASSERT_TRUE (um().undo());
    EXPECT_EQ ((double) p.getChainVar()["entries"][1]["threshold_db"], -3.0);
}

TEST_F (DawChainPluginStorage, AuditionFlagsAreNeverStoredButStayLive)
{
    const juce::StringArray flags { "listen", "delta", "listen_mid", "listen_side", "hits_s", "hits_q" };

    for (auto& flag : flags)
    {
        auto& p = chainOn (track (0));
        // The two hits keys hold lists of numbers, the other four are plain switches.
        const auto value = flag.startsWith ("hits") ? juce::String ("[0.5, 1.25]") : juce::String ("true");
        // The same flag is planted at three depths: on a top-level entry, on a return entry, and
        // on a return entry inside that one. Removing it from the top level alone would leave two
        // in the stored text.
        const auto text = "{\"entries\": [{\"type\": \"eq\", \"" + flag + "\": " + value + "},"
                          " {\"type\": \"send_return\", \"return_entries\": [{\"type\": \"return_reverb\", \"" + flag + "\": " + value
                          + ", \"return_entries\": [{\"type\": \"return_delay\", \"" + flag + "\": " + value + "}]}]}]}";
        p.setChainStep (juce::JSON::parse (text));

        SCOPED_TRACE (flag.toStdString());
        // The stored text is searched for all six keys, at any depth, and not just for the one
        // planted in this pass.
        EXPECT_FALSE (storageHoldsAnyKey (juce::JSON::parse (stored (p)), flags)) << stored (p);
        EXPECT_FALSE (stored (p).containsChar ('\n'));

        const auto live = p.getChainVar();
        EXPECT_TRUE (live["entries"][1]["return_entries"][0].hasProperty (flag)) << "the live chain keeps it in return entries";

        // Of the six keys only hits_s is taken off a top-level entry of the live chain. A hits_q
        // that stands there alone stays, as do the four switches.
        if (flag == "hits_s")
            EXPECT_FALSE (live["entries"][0].hasProperty (flag)) << "a top-level entry's duck hits are dropped";
        else
            EXPECT_TRUE (live["entries"][0].hasProperty (flag)) << "the live chain keeps the audition flag";
    }
}

TEST_F (DawChainPluginStorage, EveryChainTakenHasEqLawTwo)
{
    auto& p = chainOn (track (0));

    // The law is missing, an older number, or not a number at all; each must come out as 2.
    for (auto* text : { "{\"entries\": []}", "{\"eq_law\": 1, \"entries\": []}", "{\"eq_law\": \"x\", \"entries\": [{\"type\": \"eq\"}]}" })
    {
        p.setChain (storageJson (text));
        EXPECT_EQ (p.getChainVar()["eq_law"], juce::var (2)) << text;
        // Comparing vars converts between number types, so 2.0 would also equal 2. The type is
        // checked on its own.
        EXPECT_TRUE (p.getChainVar()["eq_law"].isInt());
    }
}

TEST_F (DawChainPluginStorage, UndoOfAParameterStepMovesItOnTheLiveChain)
{
    auto& p = chainOn (track (0));
    // The second step moves both thresholds, the compressor from -18 to -24 and the gate from -40
    // to -50, so its undo has two parameters to move back.
    p.setChainStep (storageJson (R"({"entries": [{"type": "comp", "threshold_db": -18}, {"type": "gate", "threshold_db": -40}]})"));
    nextStep();
    p.setChainStep (storageJson (R"({"entries": [{"type": "comp", "threshold_db": -24}, {"type": "gate", "threshold_db": -50}]})"));
    nextStep();

    // A device added live, without a step: the gates' count now differs from the step's base.
    p.setChain (storageJson (R"({"entries": [{"type": "comp", "threshold_db": -24}, {"type": "gate", "threshold_db": -50},
                                             {"type": "gate", "threshold_db": -30}]})"));
    // The undo is merged into the live chain instead of replacing it. The step and the live chain
    // both have one compressor, so -24 goes back to -18. The step knows one gate and the live
    // chain has two, so it is unclear which is meant and neither moves. Plain replacement would
    // give two entries, with the gate at -40.
    ASSERT_TRUE (um().undo());

    const auto live = p.getChainVar();
    ASSERT_EQ (live["entries"].size(), 3) << "the extra device stays";
    EXPECT_EQ ((double) live["entries"][0]["threshold_db"], -18.0) << "the undone parameter moves back";
    EXPECT_EQ ((double) live["entries"][1]["threshold_db"], -50.0) << "a type whose count differs is left alone";
    EXPECT_EQ ((double) live["entries"][2]["threshold_db"], -30.0);
}

TEST_F (DawChainPluginStorage, UndoOfAnAddedDeviceKeepsLiveKnobsOfUnchangedTypes)
{
    auto& p = chainOn (track (0));
    p.setChainStep (storageJson (R"({"entries": [{"type": "comp", "ratio": 2}]})"));
    nextStep();
    p.setChainStep (storageJson (R"({"entries": [{"type": "comp", "ratio": 2}, {"type": "eq", "bands": []}]})"));
    nextStep();
    // The ratio goes from 2 to 6 without a step, so both sides of the step to be undone still say
    // 2.
    p.setChain (storageJson (R"({"entries": [{"type": "comp", "ratio": 6}, {"type": "eq", "bands": []}]})"));

    std::vector<juce::String> structureReports;
    // The diff names what the undo takes away; "?" stands for a report without any removed device.
    p.onUndoStructureChange = [&] (const te::ChainStructureDiff& d) { structureReports.push_back (d.removed.empty() ? "?" : d.removed[0].first); };

    ASSERT_TRUE (um().undo());
    const auto live = p.getChainVar();
    ASSERT_EQ (live["entries"].size(), 1) << "the added device disappears";
    // The ratio is 2 before and after the undone step, so the step holds no change of it and the
    // live 6 is kept.
    EXPECT_EQ ((double) live["entries"][0]["ratio"], 6.0) << "the changed knob survives";
    EXPECT_EQ (structureReports, std::vector<juce::String> { "eq" });

    // Redo adds it back, still with the live knob.
    std::vector<std::tuple<juce::String, int, juce::String, double>> params;
    // Installed only after the undo, so the list collects what the redo reports and nothing else.
    p.onUndoParamChange = [&] (const juce::String& t, int n, const juce::String& k, double v) { params.emplace_back (t, n, k, v); };
    ASSERT_TRUE (um().redo());
    EXPECT_EQ (p.getChainVar()["entries"].size(), 2);
    EXPECT_EQ ((double) p.getChainVar()["entries"][0]["ratio"], 6.0);
    EXPECT_TRUE (params.empty()) << "no numeric parameter changed";
}

TEST_F (DawChainPluginStorage, UndoBackToNoChainLeavesAnEmptyChainInForce)
{
    auto& p = chainOn (track (0));
    // Before the first chain is set the plug-in may answer with nothing, with an object without
    // entries, or with an empty list. After an undo back to this state the form is stricter, as
    // checked below.
    EXPECT_TRUE (p.getChainVar().isVoid() || ! p.getChainVar()["entries"].isArray() || p.getChainVar()["entries"].size() == 0);

    p.setChainStep (compWith (-18));
    nextStep();
    ASSERT_TRUE (um().undo());

    const auto live = p.getChainVar();
    // The stored property is gone again, yet the live chain must be an object with an empty
    // entries list. A void value would mean that the undo had not put an empty chain in force.
    ASSERT_TRUE (live.isObject());
    ASSERT_TRUE (live["entries"].isArray());
    EXPECT_EQ (live["entries"].size(), 0);
    EXPECT_EQ (p.getChainEntryCount(), 0);
}

TEST_F (DawChainPluginStorage, ChainPartsAlreadyInForceDoNotReapply)
{
    auto& p = chainOn (track (0));
    p.initialise ({ {}, 48000.0, 256 });
    p.setChain (compWith (-18));

    // Preparing and setting the chain may already have applied it, so the count is compared with
    // its value here and not with zero.
    const int before = p.getMonitor().chainApplyCount.load();
    p.setChainParts ({ "plugin-7" });
    const int afterNew = p.getMonitor().chainApplyCount.load();
    p.setChainParts ({ "plugin-7" });

    EXPECT_GT (afterNew, before) << "new parts re-apply the chain";
    EXPECT_EQ (p.getMonitor().chainApplyCount.load(), afterNew) << "the same parts change nothing";
    EXPECT_EQ (p.getMonitor().getChainParts(), juce::StringArray { "plugin-7" });
    p.deinitialise();
}

TEST_F (DawChainPluginStorage, EntryFieldReadsStoredValuesByTarget)
{
    auto& p = chainOn (track (0));
    // The multiband entry stands between the two compressors, so an occurrence differs from a
    // place in the chain: "comp#1" is the second compressor, at index 2. The last entry has a key
    // that equals its type, for the target without a dot.
    p.setChain (storageJson (R"({"entries": [{"type": "comp", "threshold_db": -10}, {"type": "mb_comp", "low": {"threshold_db": -33}},
                                             {"type": "comp", "threshold_db": -20}, {"type": "x", "x": 5}]})"));

    struct Case { const char* target; std::optional<float> expected; };
    // A target is a type, an optional "#" with an occurrence counted from 0 among entries of that
    // type, a dot and a key. A key such as low_threshold_db is also looked up as threshold_db
    // inside the nested "low" object. Whatever cannot be found gives nullopt, not 0.
    const Case cases[] = {
        { "comp.threshold_db", -10.0f },
        { "comp#1.threshold_db", -20.0f },
        { "comp#.threshold_db", -10.0f },          // nothing numeric after "#": occurrence 0
        { "comp#2.threshold_db", std::nullopt },   // no third compressor
        { "mb_comp.low_threshold_db", -33.0f },    // nested in "low"
        { "mb_comp.high_threshold_db", std::nullopt },
        { "#1.threshold_db", std::nullopt },       // empty type
        { "comp.", std::nullopt },                 // empty key
        { "comp.ratio", std::nullopt },            // missing key
        { "x", 5.0f },                             // no ".": the whole text is type and key
    };

    for (auto& c : cases)
        EXPECT_EQ (p.entryField (c.target), c.expected) << c.target;
}

TEST_F (DawChainPluginStorage, EqRunCountFollowsTheEngineSteps)
{
    auto& p = chainOn (track (0));
    p.setChain (storageJson (R"({"entries": [{"type": "eq"}, {"type": "tilt"}, {"type": "comp"}, {"type": "eq"}]})"));
    // The tests write the step numbers straight into the monitor, one per entry, so each grouping
    // can be tried without running audio.
    auto& slots = p.getMonitor().entrySlot;

    struct Case { std::array<int, 4> slot; int banks; };
    // Eq and tilt entries count, the compressor does not. In 1, 1, 2, 3 the eq and the tilt share
    // step 1 and the last eq has step 3, which makes two banks. In 1, 0, 2, 1 the compressor's
    // step 2 does not break the run: the last eq is again in step 1, the last one counted, so
    // there is one bank.
    const Case cases[] = {
        { { 1, 1, 2, 3 }, 2 },     // the first two merged into one EQ-bank step
        { { 1, 2, 3, 4 }, 3 },     // every EQ its own step
        { { 1, 0, 2, 2 }, 2 },     // an entry without a step counts nothing
        { { 1, 0, 2, 1 }, 1 },     // the step seen last is no new bank
        { { 1, 1, 2, 1 }, 1 },
    };

    for (auto& c : cases)
    {
        for (int i = 0; i < 4; ++i)
            slots[(size_t) i].store ((std::int16_t) c.slot[(size_t) i]);

        EXPECT_EQ (p.eqRunCount(), c.banks) << c.slot[0] << c.slot[1] << c.slot[2] << c.slot[3];
    }

    // Entries from ordinal 128 on are never counted.
    juce::Array<juce::var> many;
    // Ordinals 0 to 127 are compressors; the only two eqs are at 128 and 129.
    for (int i = 0; i < 130; ++i)
        many.add (storageJson (i < 128 ? R"({"type": "comp"})" : R"({"type": "eq"})"));
    // The var made from this pointer below takes over the object through its reference count, so
    // it is not deleted by hand.
    auto* chain = new juce::DynamicObject();
    chain->setProperty ("entries", many);
    p.setChain (juce::var (chain));

    for (auto& s : slots)
        s.store (0);
    // Ordinal 0 is a compressor, so its step adds no bank, and the two eqs lie past the last
    // ordinal that is counted.
    slots[0].store (1);
    EXPECT_EQ (p.eqRunCount(), 0);
}

TEST_F (DawChainPluginStorage, LatencySignatureChangesWithAnyPartLatency)
{
    auto& p = chainOn (track (0));
    auto& m = p.getMonitor();

    // With the state lock held the engine answers its cached part latencies.
    m.stateLock.store (1);
    m.wholeLatency.store (64);
    for (auto& part : m.partLatency)
        part.store (0);

    const auto base = p.latencySignature();
    // The signature must repeat while no latency changes, or the differences found below would
    // prove nothing.
    EXPECT_EQ (p.latencySignature(), base);

    // Part 0 stands for the latency of the whole chain, parts 1 to 15 for the entries of
    // partLatency with the same index.
    for (int part = 0; part < 16; ++part)
    {
        auto& slot = part == 0 ? m.wholeLatency : m.partLatency[(size_t) part];
        const int kept = slot.load();
        slot.store (kept + 1);
        EXPECT_NE (p.latencySignature(), base) << "part " << part;
        // Putting the old value back keeps each pass one single change away from the base.
        slot.store (kept);
    }

    // The lock is given back so that nothing after this test finds it held.
    m.stateLock.store (0);
}

TEST_F (DawChainPluginStorage, StoredTextThatIsNoObjectLeavesNoChain)
{
    // Three of these are valid JSON, but none is an object, and only an object is taken as a
    // chain.
    for (auto* text : { "[1, 2]", "not json", "42", "\"text\"" })
    {
        auto& p = chainOn (track (1), text);
        EXPECT_EQ (p.storedChainJson(), juce::String()) << text;
        // A chain that is taken gets eq_law, so its absence shows that nothing was put in force.
        EXPECT_FALSE (p.getChainVar().hasProperty ("eq_law")) << text;
        EXPECT_EQ (p.getChainEntryCount(), 0);
        EXPECT_EQ (stored (p), juce::String (text)) << "the text stays until the chain is written";
    }
}

TEST_F (DawChainPluginStorage, NumbersAreWrittenBackWithAtMostFifteenDecimals)
{
    auto& p = chainOn (track (0), R"({"entries": [{"type": "comp", "ratio": 0.12345678901234567, "mix": 0.012345678901234567,
                                                   "threshold_db": -18.123456789012345678, "knee_db": 3}]})");
    p.flushPluginStateToValueTree();
    const auto text = stored (p).toStdString();

    // The group captures the digits after the point. Whole numbers such as knee_db and eq_law do
    // not match, which leaves ratio, mix and threshold_db.
    const std::regex number ("-?[0-9]+\\.([0-9]+)");
    int numbers = 0;
    for (auto it = std::sregex_iterator (text.begin(), text.end(), number); it != std::sregex_iterator(); ++it, ++numbers)
        EXPECT_LE ((*it)[1].length(), 15) << (*it)[0];

    // Without this count the loop above would also pass if it had found no number at all.
    EXPECT_GE (numbers, 3) << text;
    const auto back = juce::JSON::parse (juce::String (text));
    // Rounding to 15 decimals moves a value by at most half of 1e-15, so this tolerance holds.
    EXPECT_NEAR ((double) back["entries"][0]["ratio"], 0.12345678901234567, 1e-15);
    EXPECT_NEAR ((double) back["entries"][0]["mix"], 0.012345678901234567, 1e-15);
    EXPECT_EQ (back["entries"][0]["knee_db"], juce::var (3));
}

TEST_F (DawChainPluginStorage, GetChainVarHandsOutACopy)
{
    auto& p = chainOn (track (0));
    p.setChainStep (compWith (-18));

    auto copy = p.getChainVar();
    // Copying a juce::var shares its objects and arrays. Both edits, one inside an entry and one
    // to the list, would reach the live chain unless getChainVar() copied in depth.
    copy["entries"][1].getDynamicObject()->setProperty ("threshold_db", -60.0);
    copy["entries"].getArray()->add (storageJson (R"({"type": "eq"})"));

    EXPECT_EQ ((double) p.getChainVar()["entries"][1]["threshold_db"], -18.0);
    EXPECT_EQ (p.getChainVar()["entries"].size(), 2);
    // The chain has two entries but the count is 1: the gain adds nothing to it, while an eq and a
    // compressor count as 2 in the next test.
    EXPECT_EQ (p.getChainEntryCount(), 1);
}

TEST_F (DawChainPluginStorage, AStoredChainLoadsAndSavesAsOneLine)
{
    auto& p = chainOn (track (0), R"({"entries": [{"type": "eq", "listen": true}, {"type": "comp", "ratio": 3}]})");
    EXPECT_EQ (p.getChainEntryCount(), 2) << "the constructor takes the stored chain";
    EXPECT_EQ (storageEntryText (p.getChainVar(), 1), "{\"type\": \"comp\", \"ratio\": 3}");

    p.flushPluginStateToValueTree();
    // Saving drops the listen flag and appends eq_law after the keys that were loaded, which keep
    // their order.
    EXPECT_EQ (stored (p), "{\"entries\": [{\"type\": \"eq\"}, {\"type\": \"comp\", \"ratio\": 3}], \"eq_law\": 2}");
    EXPECT_FALSE (um().canUndo()) << "loading and saving make no step";
}

TEST_F (DawChainPluginStorage, HeldDuckHitsPlayButAreNeverKeptOrStored)
{
    auto& p = chainOn (track (0));
    // The hits are handed over outside the chain, in fields of the plug-in: a flag, the stem they
    // belong to and the two lists.
    p.duckHitsHeld = true;
    p.duckHitsStem = "Vox";
    p.duckHitsS = juce::JSON::parse ("[0.5, 1.5]");
    p.duckHitsQ = juce::JSON::parse ("[1, 1]");
    // Only the first duck has both the trigger "track" and the held stem as its key. The second
    // names another stem, the third has another trigger.
    p.setChainStep (storageJson (R"({"entries": [{"type": "duck", "trigger": "track", "key_stem_id": "Vox"},
                                                 {"type": "duck", "trigger": 1, "key_stem_id": "Bass"},
                                                 {"type": "duck", "trigger": "kick", "key_stem_id": "Vox"}]})"));

    // chainToPlay() adds the hits to what it returns; the live chain and the stored text read
    // below stay without them.
    const auto played = p.chainToPlay();
    EXPECT_EQ (juce::JSON::toString (played["entries"][0]["hits_s"], true), "[0.5, 1.5]") << "the keyed track duck gets the hits";
    EXPECT_FALSE (played["entries"][1].hasProperty ("hits_s")) << "keyed by another stem";
    EXPECT_FALSE (played["entries"][2].hasProperty ("hits_s")) << "not triggered by a track";
    EXPECT_FALSE (p.getChainVar()["entries"][0].hasProperty ("hits_s")) << "the live chain never carries hits";
    EXPECT_FALSE (stored (p).contains ("hits_"));

    // Clearing the flag is enough: the stem and both lists are still set, but they are no longer
    // handed out.
    p.duckHitsHeld = false;
    EXPECT_FALSE (p.chainToPlay()["entries"][0].hasProperty ("hits_s"));
}

TEST_F (DawChainPluginStorage, UndoAndRedoReportTheParametersTheyMove)
{
    auto& p = chainOn (track (0));
    p.setChainStep (compWith (-18));
    nextStep();
    p.setChainStep (compWith (-30));
    nextStep();

    juce::StringArray reports;
    int structureReports = 0;
    p.onUndoParamChange = [&] (const juce::String& t, int n, const juce::String& k, double v)
    {
        // Writes a report as type#occurrence.key=value, for example "comp#0.threshold_db=-18". The
        // value is the one the parameter moves to.
        reports.add (t + "#" + juce::String (n) + "." + k + "=" + juce::String (v));
    };
    p.onUndoStructureChange = [&] (const te::ChainStructureDiff&) { ++structureReports; };

    // A plain edit reports nothing to the undo observers.
    p.setChain (compWith (-30));
    EXPECT_TRUE (reports.isEmpty());

    ASSERT_TRUE (um().undo());
    ASSERT_TRUE (um().redo());
    // Undo moves -30 to -18 and redo moves it back. The gain is the same on both sides, so it is
    // not reported.
    EXPECT_EQ (reports, juce::StringArray ({ "comp#0.threshold_db=-18", "comp#0.threshold_db=-30" }));
    EXPECT_EQ (structureReports, 0);
}
