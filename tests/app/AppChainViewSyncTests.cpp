// A standing device box takes the chain's values: the compressor's halves and style, the
// multiband ratios, the clipper's oversampling key, the key combos, a held knob, the face feed
// it owes, and that a sync reports nothing.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/PeerMouse.h"

#include <gtest/gtest.h>

namespace chainview_sync_test
{
    using chainview_test::RecordingHost;

    // Most tests here build a single box with `make` and call `sync` on it directly, so no timer
    // or layout pass comes between the new entry and the checks. The held-knob test goes through
    // the view's own strip instead, because it needs a box that is on screen.
    class AppChainViewSync : public ::testing::Test
    {
    protected:
        RecordingHost host;
        std::unique_ptr<DeviceChainView> view;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            view->nodeId = "Vox";
            view->setSize (1400, 260);
        }

        // The view was built on `host`, so it goes while the host still stands. Boxes from `make`
        // are locals of the test body and are gone before this runs.
        void TearDown() override { view.reset(); }

        // The entry must be one JSON object. It becomes the sole entry of the host's chain, the
        // monitor takes that chain, and the box is built from entry 0. The box has not been synced
        // yet, and `host.chain` keeps the entry so a test can sync the box with what it was built
        // from.
        std::unique_ptr<DeviceChainView::DeviceBox> make (const juce::String& type, const juce::String& entryJson)
        {
            host.setChainJson (R"({"entries": [)" + entryJson + "]}");
            host.monitor.applyDeviceChain (host.chain, true);
            return std::make_unique<DeviceChainView::DeviceBox> (*view, type, 0, host.chain["entries"][0], 0);
        }

        // `baseKeys` runs parallel to `knobs` and holds keys without the `side_` prefix, so
        // "threshold_db" finds the same knob after the box has gone to the side. An unknown key
        // gives null.
        static juce::Slider* knob (DeviceChainView::DeviceBox& b, const juce::String& key)
        {
            const int j = b.baseKeys.indexOf (key);
            return j >= 0 ? b.knobs[j] : nullptr;
        }

        static juce::var parse (const juce::String& json)        { return juce::JSON::parse (json); }
    };
}

using namespace chainview_sync_test;

TEST_F (AppChainViewSync, ACompressorGoingToTheSideReadsSideKeysFirst)
{
    auto comp = make ("comp", R"({"type":"comp","threshold_db":-18,"ratio":3})");
    // Neither entry carries an attack, so 33 can only come from this line. Setting it without a
    // notification keeps `host.calls` empty for the last check.
    knob (*comp, "attack_ms")->setValue (33.0, juce::dontSendNotification);
    comp->sync (parse (R"({"type":"comp","channel":"side","threshold_db":-18,"ratio":3,"side":{"threshold_db":-30}})"));

    EXPECT_EQ (comp->prefix, "side_");
    EXPECT_EQ (comp->paramKeys[0], "side_threshold_db");

    struct Row { const char* key; double shown; const char* why; };
    const Row rows[] = { { "threshold_db", -30.0, "the side half's value" },
                         { "ratio", 3.0, "the plain key where the half has none" },
                         { "attack_ms", 33.0, "neither key: the knob keeps its position" } };

    for (const auto& r : rows)
        EXPECT_EQ (knob (*comp, r.key)->getValue(), r.shown) << r.key << ": " << r.why;

    EXPECT_TRUE (host.calls.empty()) << "a sync reports nothing";
}

TEST_F (AppChainViewSync, TypeDetailsOfStyleRatioOversampleAndKeys)
{
    auto comp = make ("comp", R"({"type":"comp"})");
    // Style 9 is beyond what the box accepts and ends as 5, not as 9 or the old value.
    comp->sync (parse (R"({"type":"comp","style":9})"));
    EXPECT_EQ (comp->compStyle, 5);

    auto mb = make ("mb_comp", R"({"type":"mb_comp"})");
    // With `up` set the knob does not show the entry's number: a ratio of 0.5 reads -1.0.
    mb->sync (parse (R"({"type":"mb_comp","low":{"ratio":0.5,"up":true}})"));
    EXPECT_EQ (knob (*mb, "low_ratio")->getValue(), -1.0);

    struct Os { int oversample; const char* text; };
    // One box goes through the three values in turn, so each sync has to replace the text the last
    // one left. A factor of 1 shows the bare label.
    const Os oversamples[] = { { 1, "OS" }, { 4, "4\xc3\x97" }, { 2, "2\xc3\x97" } };
    auto clip = make ("clip", R"({"type":"clip"})");

    for (const auto& o : oversamples)
    {
        clip->sync (parse (R"({"type":"clip","oversample":)" + juce::String (o.oversample) + "}"));
        EXPECT_EQ (clip->osButton.getButtonText(), juce::String::fromUTF8 (o.text)) << o.oversample;
    }

    view->keySourceNames = [] (const juce::String&) { return juce::StringArray { "Kick", "Bass" }; };
    struct Key { const char* type; const char* first; const char* stem; int selected; };
    // The fixed first item is index 0, Kick 1 and Bass 2. A stem that is not among the names, or
    // an empty one, falls back to item 0. The wording of that item depends on the device type.
    const Key keys[] = { { "auto_filter", "Trigger: own input", "Bass", 2 }, { "duck", "Trigger: none", "Bass", 2 },
                         { "duck", "Trigger: none", "Snare", 0 }, { "auto_filter", "Trigger: own input", "", 0 } };

    for (const auto& k : keys)
    {
        auto box = make (k.type, juce::String (R"({"type":")") + k.type + "\"}");
        box->keyCombo->clear (juce::dontSendNotification);   // the sync refills what does not match the stems
        box->sync (parse (juce::String (R"({"type":")") + k.type + R"(","key_stem_id":")" + k.stem + "\"}"));
        EXPECT_EQ (box->keyCombo->getItemText (0), k.first) << k.type;
        EXPECT_EQ (box->keyCombo->getNumItems(), 3) << k.type;
        EXPECT_EQ (box->keyCombo->getSelectedItemIndex(), k.selected) << k.type << " " << k.stem;
    }

    EXPECT_TRUE (host.calls.empty()) << "a sync reports nothing";
}

TEST_F (AppChainViewSync, AHeldKnobKeepsTheUsersValueUntilReleased)
{
    view->nodeId = "master";
    host.setChainJson (R"({"entries": [{"type":"comp","threshold_db":-18}]})");
    host.monitor.applyDeviceChain (host.chain, true);
    view->syncFromChain();
    auto* comp = view->deviceBoxes[0];
    auto* threshold = knob (*comp, "threshold_db");

    // The view on a desktop window of its own, pressed through its peer as a pointer would.
    view->addToDesktop (0);
    view->setVisible (true);
    qtest::PeerMouse mouse (*view);
    const auto centre = threshold->getLocalBounds().getCentre();
    mouse.down (*threshold, centre);
    mouse.drag (*threshold, centre.translated (0, -30));
    ASSERT_TRUE (threshold->isMouseButtonDown());
    const double users = threshold->getValue();
    // The drag has to have moved the value off -18, or the check after the next sync would not
    // show whose value was kept.
    ASSERT_NE (users, -18.0);

    comp->sync (parse (R"({"type":"comp","threshold_db":-40})"));
    EXPECT_EQ (threshold->getValue(), users) << "the held knob keeps the user's value";

    mouse.up (*threshold, centre.translated (0, -30));
    ASSERT_FALSE (threshold->isMouseButtonDown());
    comp->sync (parse (R"({"type":"comp","threshold_db":-40})"));
    EXPECT_EQ (threshold->getValue(), -40.0) << "the first look after the release takes the entry's value";
    view->removeFromDesktop();
}

TEST_F (AppChainViewSync, TheFirstSyncOwesNoFeedALaterChangeDoes)
{
    auto comp = make ("comp", R"({"type":"comp","threshold_db":-18})");
    ASSERT_NE (comp->face, nullptr);
    // An empty text marks a box that has not been synced, which is how the first sync can be told
    // from a later change.
    EXPECT_TRUE (comp->entryText.isEmpty());

    comp->sync (host.chain["entries"][0]);
    EXPECT_FALSE (comp->faceFeedOwed) << "the box was built from this entry";
    EXPECT_EQ (comp->entryRevision, 1);
    // The box remembers the entry as one-line JSON with 15 decimals, so the expected text must be
    // written with the same settings.
    EXPECT_EQ (comp->entryText, juce::JSON::toString (host.chain["entries"][0], true, 15));

    comp->sync (host.chain["entries"][0]);
    EXPECT_FALSE (comp->faceFeedOwed);
    EXPECT_EQ (comp->entryRevision, 1) << "the same entry changes nothing";

    comp->sync (parse (R"({"type":"comp","threshold_db":-22})"));
    EXPECT_TRUE (comp->faceFeedOwed);
    EXPECT_EQ (comp->entryRevision, 2);
    EXPECT_EQ (knob (*comp, "threshold_db")->getValue(), -22.0);
    EXPECT_TRUE (host.calls.empty()) << "no commit and no report from a sync";
}
