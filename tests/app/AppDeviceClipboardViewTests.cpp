// The chain view's parts of the device clipboard: what a selection copies, the order and the
// one undo step of a delete, what a chain may take (types and capacity), folds after a
// removal, and the rides that follow devices when occurrences shift.
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackGrouping.h"
#include "daw/session/DawRackRides.h"
#include "daw/session/DawRackRides.h"
#include "daw/window/DawComponent.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    namespace te = tracktion::engine;
    using ViewKey = DeviceChainView::SelKey;

    juce::var viewChainJson (const juce::String& text)   { return juce::JSON::parse (text); }

    /** A chain of `n` entries of one type. */
    juce::var viewChainOf (const juce::String& type, int n)
    {
        juce::Array<juce::var> entries;

        for (int i = 0; i < n; ++i)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("type", type);
            entries.add (juce::var (entry));
        }

        auto* chain = new juce::DynamicObject();
        chain->setProperty ("entries", entries);
        return juce::var (chain);
    }

    class AppDeviceClipboardView : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = session_window_test::openWithTracks (folderInHome ("Song"), { "Bass" });
            w->selectNode ("Bass");
        }

        void TearDown() override
        {
            w.reset();
            TempHomeTest::TearDown();
        }

        te::DeviceChainPlugin& node()  { return *w->nodeForTrack ("Bass"); }
        DeviceChainView& dock()         { return *w->deviceView; }

        /** The chain's devices as "type:threshold_db" (or the bare type), in order. */
        juce::String devices()
        {
            juce::StringArray out;

            const auto description = node().getChainVar();

            if (auto* entries = description["entries"].getArray())
                for (auto& e : *entries)
                    if (e["type"].toString() != "gain")
                        out.add (e["type"].toString() + (e.hasProperty ("tag") ? ":" + e["tag"].toString() : juce::String()));

            return out.joinIntoString (" ");
        }

        juce::String laneParams()
        {
            juce::StringArray out;

            for (auto& lane : node().getLanes())
                out.add (lane.param);

            out.sort (false);
            return out.joinIntoString (" ");
        }
    };
}

TEST_F (AppDeviceClipboardView, ASelectionCopiesTheEntriesItCoversOnceInChainOrder)
{
    node().setChainStep (viewChainJson (R"({"entries": [{"type": "gain"}, {"type": "eq", "tag": "e0"}, {"type": "eq", "tag": "e1"},
                                                        {"type": "comp", "tag": "c0"}, {"type": "comp", "tag": "c1"}]})"));

    struct Case { std::vector<ViewKey> keys; const char* tags; const char* occurrences; };
    const Case cases[] = {
        { { { "eq", -1, -1 } }, "e0 e1", "0 1" },
        { { { "comp", 1, -1 } }, "c1", "1" },
        { { { "comp", 1, -1 }, { "eq", 0, -1 }, { "eq", -1, -1 } }, "e0 e1 c1", "0 1 1" },
        { { { "plugin", -1, 2 } }, "", "" },
        { { { "gain", 0, -1 } }, "", "" },
    };

    for (const auto& c : cases)
    {
        dock().selection = c.keys;
        std::vector<int> occurrences;
        juce::StringArray tags, occ;

        for (auto& entry : dock().copySelectedDeviceEntries (&occurrences))
            tags.add (entry["tag"].toString());

        for (auto o : occurrences)
            occ.add (juce::String (o));

        EXPECT_EQ (tags.joinIntoString (" "), c.tags);
        EXPECT_EQ (occ.joinIntoString (" "), c.occurrences);
    }
}

TEST_F (AppDeviceClipboardView, ADeleteGoesFromTheHighestOccurrenceDownAsOneUndoStep)
{
    node().setChainStep (viewChainJson (R"({"entries": [{"type": "eq", "tag": "e0"}, {"type": "comp", "tag": "c0"},
                                                        {"type": "eq", "tag": "e1"}, {"type": "comp", "tag": "c1"},
                                                        {"type": "comp", "tag": "c2"}, {"type": "eq", "tag": "e2"}]})"));
    auto& um = w->getEdit()->getUndoManager();
    um.beginNewTransaction();
    juce::StringArray removed;
    auto followUp = dock().onDeviceRemoved;
    dock().onDeviceRemoved = [&] (const juce::String& type, int occurrence)
    {
        removed.add (type + "#" + juce::String (occurrence));
        followUp (type, occurrence);
    };

    dock().selection = { { "comp", 1, -1 }, { "comp", 0, -1 }, { "eq", -1, -1 }, { "comp", 1, -1 } };
    EXPECT_TRUE (dock().deleteSelectedDevice());
    EXPECT_TRUE (dock().selection.empty());
    EXPECT_EQ (removed.joinIntoString (" "), "comp#1 comp#0 eq#2 eq#1 eq#0");
    EXPECT_EQ (devices(), "comp:c2");

    ASSERT_TRUE (um.undo());
    EXPECT_EQ (devices(), "eq:e0 comp:c0 eq:e1 comp:c1 comp:c2 eq:e2") << "one step holds all five";

    // Nothing selected, or a bank of a type the chain does not hold, removes nothing.
    dock().selection = {};
    EXPECT_FALSE (dock().deleteSelectedDevice());
    dock().selection = { { "tilt", -1, -1 } };
    EXPECT_FALSE (dock().deleteSelectedDevice());
}

TEST_F (AppDeviceClipboardView, InstrumentsAreKeptAndPluginsGoHighestIndexFirst)
{
    std::vector<int> asked;
    dock().onRemovePlugin = [&asked] (int index, const juce::String& name)
    {
        EXPECT_TRUE (name.isEmpty());
        asked.push_back (index);
    };
    dock().isInstrumentPlugin = [] (int index) { return index == 3; };

    dock().selection = { { "plugin", -1, 2 }, { "plugin", -1, 5 }, { "plugin", -1, 3 }, { "plugin", -1, 2 } };
    EXPECT_TRUE (dock().deleteSelectedDevice());
    EXPECT_EQ (asked, (std::vector<int> { 5, 2 }));
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("an instrument is swapped, not deleted \xe2\x80\x94 use its box menu"));

    dock().selection = { { "plugin", -1, 3 } };
    EXPECT_FALSE (dock().deleteSelectedDevice()) << "only an instrument";
}

TEST_F (AppDeviceClipboardView, CapacityRefusalTable)
{
    auto chainWith = [] (std::initializer_list<std::pair<const char*, int>> counts)
    {
        juce::Array<juce::var> entries;

        for (auto& [type, n] : counts)
        {
            const auto part = viewChainOf (type, n);

            for (auto& e : *part["entries"].getArray())
                entries.add (e);
        }

        auto* chain = new juce::DynamicObject();
        chain->setProperty ("entries", entries);
        return juce::var (chain);
    };

    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    struct Case { juce::var chain; const char* type; int adding; juce::String refusal; };
    const Case cases[] = {
        { juce::var(), "comp", 1, {} },
        { chainWith ({ { "gain", 1 }, { "comp", 127 } }), "eq", 1, "T already holds 128 devices" + dash + "a chain holds 128; remove one first" },
        { chainWith ({ { "comp", 127 } }), "eq", 1, {} },
        { chainWith ({ { "width", 1 } }), "width", 1, "T already has an Imager" + dash + "one per chain" },
        { chainWith ({}), "width", 1, {} },
        { chainWith ({ { "return_reverb", 2 }, { "return_delay", 1 } }), "return_convolution", 1,
          "T already holds 3 of the 3 space devices (reverb / delay / IR reverb) a chain can run" + dash + "remove one first" },
        { chainWith ({ { "return_reverb", 2 } }), "return_convolution", 1, {} },
        { chainWith ({ { "deess", 3 } }), "deess", 2, "T already holds 3 of the 4 De-essers a chain can run" + dash + "remove one first" },
        { chainWith ({ { "dynamic_eq", 6 } }), "dynamic_eq", 1, "T already holds 6 of the 6 Dynamic EQ bands a chain can run" + dash + "remove one first" },
        { chainWith ({ { "tilt", 4 } }), "tilt", 1, "T already holds 4 of the 4 Tilt EQs a chain can run" + dash + "remove one first" },
        { chainWith ({ { "spectrogram", 4 } }), "spectrogram", 1, "T already holds 4 of the 4 Spectrograms a chain can run" + dash + "remove one first" },
        { chainWith ({ { "eq", 31 } }), "eq", 1, {} },
        { chainWith ({ { "eq", 31 } }), "tilt", 1, "T's EQ bank is full (31 of 32 bands)" + dash + "remove a band first" },
        { chainWith ({ { "eq", 30 } }), "tilt", 1, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceChainView::capacityRefusal (c.chain, c.type, c.adding, "T"), c.refusal) << c.type << " +" << c.adding;
}

TEST_F (AppDeviceClipboardView, AddableTypesByKindOfChain)
{
    struct Case { const char* key; int count; bool duck; bool width; };
    const Case cases[] = {
        { "vca:1", 0, false, false }, { "master", 22, false, true }, { "return:r1", 21, false, false },
        { "Bass", 23, true, true },   { "bus:b1", 22, false, true },  { "rack:2/0", 23, true, true },
    };

    for (const auto& c : cases)
    {
        const auto types = DeviceChainView::addableTypesFor (c.key);
        EXPECT_EQ (types.size(), c.count) << c.key;
        EXPECT_EQ (types.contains ("duck"), c.duck) << c.key;
        EXPECT_EQ (types.contains ("width"), c.width) << c.key;

        for (auto* never : { "gain", "match_eq", "imager", "band_width", "mb_sat", "arp" })
            EXPECT_FALSE (types.contains (never)) << c.key << " " << never;
    }

    EXPECT_EQ (DeviceChainView::addableTypesFor ("return:r1")[0], "return_reverb");
}

TEST_F (AppDeviceClipboardView, FoldsAndBankMemoryFollowARemoval)
{
    dock().foldedDevices = { "Bass|comp#0", "Bass|comp#1", "Bass|comp#2", "Bass|eq#0", "Vox|comp#2", "Bass|compx#3" };
    dock().bankEnabled["Bass|eq"] = { false, true, false };
    dock().bankEnabled["Bass|comp"] = { true, false };

    dock().foldsFollowRemoval ("Bass", "comp", 1);
    EXPECT_EQ (dock().foldedDevices.joinIntoString (" "), "Bass|comp#0 Bass|comp#1 Bass|eq#0 Vox|comp#2 Bass|compx#3");
    EXPECT_EQ (dock().bankEnabled["Bass|comp"].size(), 1);

    dock().foldsFollowRemoval ("Bass", "eq", 1);
    EXPECT_EQ (dock().bankEnabled.count ("Bass|eq"), 0u) << "no flag left on";
    EXPECT_TRUE (dock().foldedDevices.contains ("Bass|eq#0")) << "the bank box keeps its fold";
}

TEST_F (AppDeviceClipboardView, RidesFollowTheirDevicesWhenOccurrencesShift)
{
    node().setChainStep (viewChainOf ("comp", 3));
    node().setLanes ({ { "comp.threshold_db", { { 0.0, -10.0f, 0.0f } } },
                       { "comp#1.threshold_db", { { 0.0, -20.0f, 0.0f } } },
                       { "comp#2.ratio", { { 0.0, 4.0f, 0.0f } } } });
    node().addModifier (viewChainJson (R"({"target": "comp#2.threshold_db", "depth": 1, "center": -30})"));

    // comp#1 leaves: its lane goes, comp#2's lane and modulator move to #1.
    auto chain = node().getChainVar();
    chain["entries"].getArray()->remove (1);
    node().setChainStep (chain);
    EXPECT_EQ (dawsession::rekeyNativeRidesAfterRemoval (node(), "comp", 1), 3);
    EXPECT_EQ (laneParams(), "comp#1.ratio comp.threshold_db");
    ASSERT_EQ (node().getModifiers().size(), 1u);
    EXPECT_EQ (node().getModifiers()[0].target, "comp#1.threshold_db");

    // A record taken at one occurrence and applied at another is re-keyed there.
    const auto rides = dawsession::collectNativeRides (node(), "comp", 0);
    EXPECT_EQ (dawsession::applyNativeRides (node(), rides, 1), 1);
    EXPECT_EQ (laneParams(), "comp#1.ratio comp#1.threshold_db comp.threshold_db");
    EXPECT_FLOAT_EQ (node().lanePoints ("comp#1.threshold_db").front().value, -10.0f);
}
