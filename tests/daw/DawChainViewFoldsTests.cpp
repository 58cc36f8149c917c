// Folded boxes on a recording host: folding by name (device types with and without an
// occurrence, the EQ bank, the dynamic-EQ box and hosted plug-ins), the keys it stores and
// the report the snapshot takes, switching, the zoom view's refusal, a rebuild folding what
// is listed, and the folds following a rename, a forgotten chain and a removed device.
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/DynEqBox.h"
#include "daw/devices/chainview/EqBankBox.h"
#include "daw/devices/chainview/PluginBox.h"
#include "tests/support/ChainViewRecordingHost.h"

#include <gtest/gtest.h>

namespace chainview_folds_test
{
    using chainview_test::RecordingHost;

    // Fixture for a whole strip: the view builds its own boxes from the chain, and tests compare
    // those boxes, the list foldedDevices and the report made from it. A stored key reads
    // "<chain>|<type>#<occurrence>", or "<chain>|plugin:<name>#<index>" for a hosted plug-in.
    class DawChainViewFolds : public ::testing::Test
    {
    protected:
        RecordingHost host;
        std::unique_ptr<DeviceChainView> view;
        juce::Array<juce::var> hosted;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            view->nodeId = "master";
            view->setSize (2400, 220);
            // Returns the list as it is at the time of the call, so show() can fill it later.
            view->hostedPlugins = [this] { return hosted; };
        }

        /** Shows the chain (rebuilding the strip) with a hosted "Verb" at index 2. */
        void show (const char* chainJson, const juce::String& expandedType = {})
        {
            hosted = { juce::JSON::parse (R"({"index":2,"name":"Verb","format":"vst3"})") };
            host.setChainJson (chainJson);
            host.monitor.applyDeviceChain (host.chain, true);
            view->expandedType = expandedType;
            // Forgets what was last shown, so the sync rebuilds even when the same chain is shown
            // twice, as the zoom test does.
            view->lastSignature = {};
            view->syncFromChain();
        }

        // Two compressors give comp#0 and comp#1, the two eq entries share the one bank box, and
        // dynamic_eq has a box of its own. That makes a target for each form of name used below.
        void showFullChain (const juce::String& expandedType = {})
        {
            show (R"({"entries":[{"type":"gain"},{"type":"comp"},{"type":"eq","freq_hz":200},{"type":"comp"},)"
                  R"({"type":"eq","freq_hz":900},{"type":"dynamic_eq","freq_hz":300},{"type":"gate"}]})",
                  expandedType);
        }

        // Searches the plain device boxes. The EQ bank and the dynamic EQ are reached through
        // members of the view, plug-ins through pluginBox().
        DeviceChainView::DeviceBox* deviceBox (const juce::String& type, int occurrence) const
        {
            for (auto* b : view->deviceBoxes)
                if (b->type == type && b->occurrence == occurrence)
                    return b;

            return nullptr;
        }

        DeviceChainView::PluginBox* pluginBox (int index) const
        {
            for (auto* b : view->pluginBoxes)
                if (b->index == index)
                    return b;

            return nullptr;
        }

        // Written on one line, so the report can be compared as text, including the order of its
        // chains and names.
        juce::String report() const                    { return juce::JSON::toString (view->foldedDevicesVar(), true); }
        juce::String keys() const                      { return view->foldedDevices.joinIntoString (","); }
    };
}

using namespace chainview_folds_test;

TEST_F (DawChainViewFolds, FoldingByNameStoresTheKeyFoldsTheBoxAndIsReported)
{
    showFullChain();
    ASSERT_NE (deviceBox ("comp", 1), nullptr);
    ASSERT_NE (view->eqBox, nullptr);
    ASSERT_NE (view->dynEqBox, nullptr);
    ASSERT_NE (pluginBox (2), nullptr);
    EXPECT_EQ (report(), "{}") << "no folds: an empty object";

    // One after another on the master's chain: the answer, the list and the report after each.
    struct Case { const char* which; int mode, answer; const char* keys; const char* report; };
    // Rows build on one another, so their order matters. Mode 1 folds, 0 unfolds and -1 switches;
    // the answer is the resulting state, or -1 if there is no such box. "eq#3" is stored as eq#0
    // because the whole bank is one box. "plugin:2" is stored with the name Verb, which the report
    // leaves out, as it does "#0".
    const Case cases[] = {
        { "comp", 1, 1, "master|comp#0", R"({"master": ["comp"]})" },
        { "comp#1", 1, 1, "master|comp#0,master|comp#1", R"({"master": ["comp", "comp#1"]})" },
        { "eq#3", 1, 1, "master|comp#0,master|comp#1,master|eq#0", R"({"master": ["comp", "comp#1", "eq"]})" },
        { "plugin:2", -1, 1, "master|comp#0,master|comp#1,master|eq#0,master|plugin:Verb#2",
          R"({"master": ["comp", "comp#1", "eq", "plugin:2"]})" },
        { "dynamic_eq", 1, 1, "master|comp#0,master|comp#1,master|eq#0,master|plugin:Verb#2,master|dynamic_eq#0",
          R"({"master": ["comp", "comp#1", "eq", "plugin:2", "dynamic_eq"]})" },
        // Folding what is folded changes nothing; no such box answers -1 and changes nothing.
        { "comp", 1, 1, "master|comp#0,master|comp#1,master|eq#0,master|plugin:Verb#2,master|dynamic_eq#0", nullptr },
        { "comp#2", 1, -1, "master|comp#0,master|comp#1,master|eq#0,master|plugin:Verb#2,master|dynamic_eq#0", nullptr },
        { "plugin:7", -1, -1, "master|comp#0,master|comp#1,master|eq#0,master|plugin:Verb#2,master|dynamic_eq#0", nullptr },
        { "plugin:", 1, -1, "master|comp#0,master|comp#1,master|eq#0,master|plugin:Verb#2,master|dynamic_eq#0", nullptr },
        { "limiter", 1, -1, "master|comp#0,master|comp#1,master|eq#0,master|plugin:Verb#2,master|dynamic_eq#0", nullptr },
        // Unfolding: 0 and any mode above 1.
        { "comp#1", 0, 0, "master|comp#0,master|eq#0,master|plugin:Verb#2,master|dynamic_eq#0", nullptr },
        { "eq", 2, 0, "master|comp#0,master|plugin:Verb#2,master|dynamic_eq#0", nullptr },
        { "gate", -1, 1, "master|comp#0,master|plugin:Verb#2,master|dynamic_eq#0,master|gate#0",
          R"({"master": ["comp", "plugin:2", "dynamic_eq", "gate"]})" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (view->setDeviceFolded (c.which, c.mode), c.answer) << c.which << " " << c.mode;
        EXPECT_EQ (keys(), juce::String (c.keys)) << c.which;

        // A null report means the row checks the answer and the list alone.
        if (c.report != nullptr)
            EXPECT_EQ (report(), juce::String (c.report)) << c.which;
    }

    // The boxes follow the list: 30 px wide folded, the bank boxes hide their faces and
    // close keys, and the strip is laid out again.
    EXPECT_TRUE (deviceBox ("comp", 0)->folded);
    // Folded by the second row and opened again by a later one, so the box must follow in both
    // directions.
    EXPECT_FALSE (deviceBox ("comp", 1)->folded);
    EXPECT_TRUE (deviceBox ("gate", 0)->folded);
    EXPECT_FALSE (view->eqBox->folded);
    EXPECT_TRUE (view->dynEqBox->folded);
    EXPECT_FALSE (view->dynEqBox->faceComponent().isVisible());
    EXPECT_FALSE (view->dynEqBox->removeButton.isVisible());
    EXPECT_TRUE (view->eqBox->faceComponent().isVisible());
    EXPECT_TRUE (pluginBox (2)->folded);
    EXPECT_EQ (deviceBox ("comp", 0)->getWidth(), 30);
    EXPECT_EQ (view->dynEqBox->getWidth(), 30);
    EXPECT_EQ (pluginBox (2)->getWidth(), 30);
    EXPECT_GT (deviceBox ("comp", 1)->getWidth(), 30);
    EXPECT_GT (view->eqBox->getWidth(), 30);
}

TEST_F (DawChainViewFolds, SwitchingTwiceLeavesTheListAsItWasAndAZoomViewRefuses)
{
    showFullChain();
    // The list is set without a rebuild. The Bass key belongs to another chain and must survive. A
    // refolded key goes to the end of the list, so gate stands last here to get its old place
    // back.
    view->foldedDevices = { "Bass|comp#0", "master|gate#0" };

    for (const auto* which : { "comp", "comp#1", "eq", "dynamic_eq", "plugin:2", "gate" })
    {
        const auto before = keys();
        const int first = view->setDeviceFolded (which, -1);
        const int second = view->setDeviceFolded (which, -1);
        // The sum accepts either order, since gate starts out folded and the others open. A
        // refusal would add -1 and fail.
        EXPECT_EQ (first + second, 1) << which << ": one fold and one unfold";
        EXPECT_EQ (keys(), before) << which;
    }

    // A zoom view folds nothing, by any form.
    showFullChain ("comp");
    // The zoomed box is there, so the refusals below are not due to a missing box.
    ASSERT_NE (deviceBox ("comp", 0), nullptr);

    // Unfolding is refused too, as is a name whose key is in the list, such as gate.
    for (const auto* which : { "comp", "comp#1", "eq", "dynamic_eq", "plugin:2", "gate" })
        for (int mode : { -1, 0, 1 })
            EXPECT_EQ (view->setDeviceFolded (which, mode), -1) << which << " " << mode;

    EXPECT_EQ (keys(), "Bass|comp#0,master|gate#0");
    EXPECT_FALSE (deviceBox ("comp", 0)->folded);
}

TEST_F (DawChainViewFolds, TheReportGroupsByChainInTextOrderAndARebuildFoldsWhatIsListed)
{
    // No chain has been shown yet: the report is made from the list alone. A plug-in's index is
    // what follows the last "#", so "Big Verb#1#4" gives plugin:4. A key with no chain before the
    // "|" is left out. "#0" is dropped but "#10" is kept whole. Chains are sorted, while names
    // inside a chain keep the order of the list.
    view->foldedDevices = { "master|comp#0", "Bass|plugin:Big Verb#1#4", "bus:Drums|eq#0", "|comp#0", "master|comp#10", "Bass|gate#2" };
    EXPECT_EQ (report(), R"({"Bass": ["plugin:4", "gate#2"], "bus:Drums": ["eq"], "master": ["comp", "comp#10"]})");

    // A rebuild (the edit's keys read back) folds each listed box; one not listed stays open.
    view->foldedDevices = { "master|comp#1", "master|eq#0", "master|plugin:Verb#2" };
    // The list was filled first, because the boxes take their fold from it while the strip is
    // built.
    showFullChain();
    EXPECT_FALSE (deviceBox ("comp", 0)->folded);
    EXPECT_TRUE (deviceBox ("comp", 1)->folded);
    EXPECT_TRUE (view->eqBox->folded);
    EXPECT_FALSE (view->dynEqBox->folded);
    EXPECT_TRUE (pluginBox (2)->folded);
}

TEST_F (DawChainViewFolds, FoldsFollowARenameAndAForgottenChain)
{
    // Bassline begins with the old name and xBass ends with it, so a match on less than the whole
    // name before the "|" would change them.
    view->foldedDevices = { "Bass|comp#0", "Bassline|comp#0", "Bass|eq#0", "Kick|gate#1", "xBass|comp#0" };
    // The remembered on/off flags of EQ bands, keyed by chain and type. They must move and
    // disappear along with the folds.
    view->bankEnabled = { { "Bass|eq", { true, false } }, { "Bassline|eq", { true } } };

    view->foldsFollowRename ("Bass", "Sub");
    EXPECT_EQ (keys(), "Sub|comp#0,Bassline|comp#0,Sub|eq#0,Kick|gate#1,xBass|comp#0") << "in place, only <old>| keys";
    // Asserted with count() because the [] on the next line would create a missing entry.
    ASSERT_EQ (view->bankEnabled.count ("Sub|eq"), 1u);
    EXPECT_EQ (view->bankEnabled["Sub|eq"], juce::Array<bool> ({ true, false }));
    EXPECT_EQ (view->bankEnabled.count ("Bass|eq"), 0u);
    EXPECT_EQ (view->bankEnabled.count ("Bassline|eq"), 1u);

    view->forgetFolds ("Sub");
    EXPECT_EQ (keys(), "Bassline|comp#0,Kick|gate#1,xBass|comp#0");
    EXPECT_EQ (view->bankEnabled.count ("Sub|eq"), 0u);
    // Leaves Bassline's entry alone. The checks above use count(), which adds nothing to the map.
    EXPECT_EQ (view->bankEnabled.size(), 1u);
}

// Removing a device shifts the occurrences after it, so its own key goes and later keys of that
// type move down by one. EQ bands are different: their flags shift inside the bank memory while
// the bank's fold key stays.
TEST_F (DawChainViewFolds, FoldsFollowARemovedDevice)
{
    struct Case
    {
        const char* type;
        int occurrence;
        std::vector<bool> bankBefore;   // the "Bass|<type>" memory; empty for none
        const char* keysAfter;
        bool bankKept;
        std::vector<bool> bankAfter;
    };
    // Kick|comp#2 and Bass|compx#2 are there to stay put: one is another chain, the other a type
    // whose name merely begins with comp.
    const juce::StringArray start { "Bass|comp#0", "Bass|comp#1", "Bass|comp#2", "Bass|gate#1", "Kick|comp#2", "Bass|eq#0", "Bass|compx#2" };
    // Removing comp 0, 1 or 2 leaves the same list, as two of three keys remain and are numbered 0
    // and 1. Occurrence 5 has no key, nor any after it. For the bank, {true, false, true} without
    // band 0 is {false, true}. {false, false, true} without band 2 has no flag left on, so the
    // memory is dropped, as it is for dynamic_eq. Band 7 is past the end and changes nothing.
    const Case cases[] = {
        { "comp", 1, {}, "Bass|comp#0,Bass|comp#1,Bass|gate#1,Kick|comp#2,Bass|eq#0,Bass|compx#2", false, {} },
        { "comp", 0, {}, "Bass|comp#0,Bass|comp#1,Bass|gate#1,Kick|comp#2,Bass|eq#0,Bass|compx#2", false, {} },
        { "comp", 2, {}, "Bass|comp#0,Bass|comp#1,Bass|gate#1,Kick|comp#2,Bass|eq#0,Bass|compx#2", false, {} },
        { "comp", 5, {}, "Bass|comp#0,Bass|comp#1,Bass|comp#2,Bass|gate#1,Kick|comp#2,Bass|eq#0,Bass|compx#2", false, {} },
        // An EQ band shifts the bank memory, never the bank box's key.
        { "eq", 0, { true, false, true }, "Bass|comp#0,Bass|comp#1,Bass|comp#2,Bass|gate#1,Kick|comp#2,Bass|eq#0,Bass|compx#2", true, { false, true } },
        { "eq", 2, { false, false, true }, "Bass|comp#0,Bass|comp#1,Bass|comp#2,Bass|gate#1,Kick|comp#2,Bass|eq#0,Bass|compx#2", false, {} },
        { "eq", 7, { false, true }, "Bass|comp#0,Bass|comp#1,Bass|comp#2,Bass|gate#1,Kick|comp#2,Bass|eq#0,Bass|compx#2", true, { false, true } },
        { "dynamic_eq", 0, { true, false }, "Bass|comp#0,Bass|comp#1,Bass|comp#2,Bass|gate#1,Kick|comp#2,Bass|eq#0,Bass|compx#2", false, {} },
    };

    for (const auto& c : cases)
    {
        // The list and the memory are set afresh, so these rows do not depend on one another.
        view->foldedDevices = start;
        view->bankEnabled.clear();
        view->bankEnabled["Kick|" + juce::String (c.type)] = { true };

        // With no flags given, the map gets no entry at all, which is different from an entry with
        // an empty array.
        if (! c.bankBefore.empty())
            for (bool flag : c.bankBefore)
                view->bankEnabled["Bass|" + juce::String (c.type)].add (flag);

        view->foldsFollowRemoval ("Bass", c.type, c.occurrence);
        EXPECT_EQ (keys(), juce::String (c.keysAfter)) << c.type << "#" << c.occurrence;

        // Looked up with find(), as [] would create the entry whose absence some rows expect.
        const auto bank = view->bankEnabled.find ("Bass|" + juce::String (c.type));
        EXPECT_EQ (bank != view->bankEnabled.end(), c.bankKept) << c.type << "#" << c.occurrence;

        if (c.bankKept && bank != view->bankEnabled.end())
        {
            // The table holds std::vector, so the flags are copied into the juce::Array type that
            // the view stores.
            juce::Array<bool> wanted;
            for (bool flag : c.bankAfter)
                wanted.add (flag);
            EXPECT_EQ (bank->second, wanted) << c.type << "#" << c.occurrence;
        }

        EXPECT_EQ (view->bankEnabled["Kick|" + juce::String (c.type)], juce::Array<bool> ({ true })) << "another track's memory stays";
    }
}
