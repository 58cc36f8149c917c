// The chain view's parts of the device clipboard: what a selection copies, the order and the
// one undo step of a delete, and folds after a removal (what a chain may take and the rides
// that follow devices are tests/core/CoreDeviceChainRulesTests.cpp).
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackGrouping.h"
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

    // Fixture that works on the dock's chain view directly instead of through commands: one window
    // with a single track, Bass, whose chain the dock shows. Tests fill the chain, assign a
    // selection or replace a callback, call the view and read the chain back as text.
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
            // The part after the colon is the entry's `tag`, which the tests add to tell devices
            // of one type apart: a compressor tagged c2 reads "comp:c2".
            juce::StringArray out;

            const auto description = node().getChainVar();

            if (auto* entries = description["entries"].getArray())
                for (auto& e : *entries)
                    if (e["type"].toString() != "gain")
                        out.add (e["type"].toString() + (e.hasProperty ("tag") ? ":" + e["tag"].toString() : juce::String()));

            return out.joinIntoString (" ");
        }
    };
}

TEST_F (AppDeviceClipboardView, ASelectionCopiesTheEntriesItCoversOnceInChainOrder)
{
    node().setChainStep (viewChainJson (R"({"entries": [{"type": "gain"}, {"type": "eq", "tag": "e0"}, {"type": "eq", "tag": "e1"},
                                                        {"type": "comp", "tag": "c0"}, {"type": "comp", "tag": "c1"}]})"));

    struct Case { std::vector<ViewKey> keys; const char* tags; const char* occurrences; };
    // Occurrence -1 stands for every device of the type. In the third row eq 0 is covered twice,
    // by its own key and by the bank, yet e0 is copied once; the result follows the chain and not
    // the selection, so c1 comes last. Plug-ins and the fader yield nothing.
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

        // The occurrences are filled in step with the returned entries and count within a type: c1
        // is 1 because c0 precedes it, whatever other devices stand between.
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
    // The callback already installed is copied before being replaced, so the wrapper can record
    // the order and still let the usual follow-up run. Calling the member from inside the wrapper
    // would call the wrapper itself.
    auto followUp = dock().onDeviceRemoved;
    dock().onDeviceRemoved = [&] (const juce::String& type, int occurrence)
    {
        removed.add (type + "#" + juce::String (occurrence));
        followUp (type, occurrence);
    };

    // Four keys, but five devices: comp 1 is named twice and counts once, and the eq key covers
    // three bands.
    dock().selection = { { "comp", 1, -1 }, { "comp", 0, -1 }, { "eq", -1, -1 }, { "comp", 1, -1 } };
    EXPECT_TRUE (dock().deleteSelectedDevice());
    EXPECT_TRUE (dock().selection.empty());
    // Within a type the highest number goes first. Had comp#0 gone first, c1 would have become
    // comp#0 and the following comp#1 would have removed c2, which was not selected.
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
    // This replacement only records the requests, so the indices need no real plug-ins behind
    // them.
    dock().onRemovePlugin = [&asked] (int index, const juce::String& name)
    {
        EXPECT_TRUE (name.isEmpty());
        asked.push_back (index);
    };
    dock().isInstrumentPlugin = [] (int index) { return index == 3; };

    dock().selection = { { "plugin", -1, 2 }, { "plugin", -1, 5 }, { "plugin", -1, 3 }, { "plugin", -1, 2 } };
    // True because other plug-ins were removed, even though the instrument at 3 stayed. Index 5
    // goes before 2, since removing 2 first would move the plug-in at 5 to 4; the repeated 2 is
    // asked for once.
    EXPECT_TRUE (dock().deleteSelectedDevice());
    EXPECT_EQ (asked, (std::vector<int> { 5, 2 }));
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("an instrument is swapped, not deleted \xe2\x80\x94 use its box menu"));

    dock().selection = { { "plugin", -1, 3 } };
    EXPECT_FALSE (dock().deleteSelectedDevice()) << "only an instrument";
}

TEST_F (AppDeviceClipboardView, FoldsAndBankMemoryFollowARemoval)
{
    // A fold is keyed as track|type#occurrence. The Vox entry and the "compx" one are there to
    // show that neither another track nor a type with the same beginning is touched.
    dock().foldedDevices = { "Bass|comp#0", "Bass|comp#1", "Bass|comp#2", "Bass|eq#0", "Vox|comp#2", "Bass|compx#3" };
    dock().bankEnabled["Bass|eq"] = { false, true, false };
    dock().bankEnabled["Bass|comp"] = { true, false };

    dock().foldsFollowRemoval ("Bass", "comp", 1);
    // The fold of comp#1 is gone and comp#2 has moved down to take its number, while comp#0,
    // before the removed device, is unchanged.
    EXPECT_EQ (dock().foldedDevices.joinIntoString (" "), "Bass|comp#0 Bass|comp#1 Bass|eq#0 Vox|comp#2 Bass|compx#3");
    // Dropping flag 1 from { true, false } leaves { true }; one flag is still on, so the entry is
    // kept.
    EXPECT_EQ (dock().bankEnabled["Bass|comp"].size(), 1);

    dock().foldsFollowRemoval ("Bass", "eq", 1);
    // Dropping flag 1 from { false, true, false } leaves only false ones, so the whole entry goes.
    // count() is used because operator[] would create the key again.
    EXPECT_EQ (dock().bankEnabled.count ("Bass|eq"), 0u) << "no flag left on";
    EXPECT_TRUE (dock().foldedDevices.contains ("Bass|eq#0")) << "the bank box keeps its fold";
}
