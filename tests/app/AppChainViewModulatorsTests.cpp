// The modulation menu of a device box and the modulator editor: the menu's items, the default
// modulator made before the editor opens, the editor's seeding from a record, the gesture
// flag of its writes, the record's keys, its removal and its preview.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/ModulatorEditor.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/FaceKit.h"

#include <gtest/gtest.h>

namespace chainview_modulators_test
{
    using chainview_test::RecordingHost;

    // Holds copies of an item's fields, so a test can go on reading them after the temporary menu
    // from lfoMenu() is gone.
    struct MenuLine
    {
        int id;
        juce::String text;
        bool enabled;
        bool subMenu;
    };

    // Walks the menu's top level without descending: an item that opens a submenu gives one line
    // with subMenu set, and separators and section headers are left out.
    std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuLine> out;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (! item.isSeparator && ! item.isSectionHeader)
                out.push_back ({ item.itemID, item.text, item.isEnabled, item.subMenu != nullptr });
        }

        return out;
    }

    // Finds the first line with exactly this text, or null. The pointer leads into the vector
    // passed in, so with a temporary list it may only be compared with null inside the same
    // expression.
    const MenuLine* lineWith (const std::vector<MenuLine>& lines, const juce::String& text)
    {
        for (const auto& l : lines)
            if (l.text == text)
                return &l;

        return nullptr;
    }

    /** The call-outs on the desktop. */
    std::vector<juce::CallOutBox*> callOuts()
    {
        std::vector<juce::CallOutBox*> out;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
                out.push_back (box);

        return out;
    }

    // Stands in for the window behind the view: the callbacks log to calls, and pushed keeps the
    // records. Adding also appends to modifiers, which chainModifiers reads back, but clearing and
    // pushing leave that list unchanged.
    class AppChainViewModulators : public ::testing::Test
    {
    protected:
        RecordingHost host;
        std::unique_ptr<DeviceChainView> view;
        juce::Array<juce::var> modifiers;
        juce::StringArray calls;
        std::vector<juce::var> pushed;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            view->nodeId = "master";
            view->setSize (1400, 260);
            // The var takes a copy of the array, so each call answers with the list as it is at
            // that moment.
            view->chainModifiers = [this] { return juce::var (modifiers); };
            view->onAddModifier = [this] (const juce::String& target, double centre, double depth)
            {
                calls.add ("add " + target + " " + juce::String (centre, 3) + " " + juce::String (depth, 3));
                // The raw object is owned from the moment the var below wraps it, by reference
                // count.
                auto* o = new juce::DynamicObject();
                o->setProperty ("target", target);
                o->setProperty ("depth", depth);
                o->setProperty ("center", centre);
                modifiers.add (juce::var (o));
            };
            view->onClearModifier = [this] (const juce::String& target) { calls.add ("clear " + target); };
            view->onPushModifier = [this] (const juce::String& target, const juce::var& record)
            {
                calls.add ("push " + target);
                pushed.push_back (record);
            };
            view->onMidiLearn = [this] (const juce::String& target) { calls.add ("learn " + target); };
            view->onGroupSelected = [this] { calls.add ("group"); };
        }

        // dismiss() closes a call-out through a posted message, so the loop is pumped until none
        // is left. The view goes last, because the editors inside the call-outs were built on it.
        void TearDown() override
        {
            for (auto* box : callOuts())
                box->dismiss();

            facekit::pumpUntil ([] { return callOuts().empty(); });
            view.reset();
        }

        // Loads a chain and returns one of its boxes. The index must name an existing box. The
        // view owns the box, so take a new reference after another call, which may rebuild the
        // boxes.
        DeviceChainView::DeviceBox& boxOf (const juce::String& chainJson, int index = 0)
        {
            host.setChainJson (chainJson);
            host.monitor.applyDeviceChain (host.chain, true);
            // Emptied before the sync, so that a signature left from an earlier chain cannot pass
            // for the new one.
            view->lastSignature = {};
            view->syncFromChain();
            return *view->deviceBoxes[index];
        }

        static juce::var record (const juce::String& json)      { return juce::JSON::parse (json); }
    };
}

using namespace chainview_modulators_test;

TEST_F (AppChainViewModulators, TheMenuOffersWhatTheBoxCanBeModulatedBy)
{
    auto& comp = boxOf (R"({"entries": [{"type":"comp"},{"type":"spectrogram"}]})");
    auto lines = linesOf (comp.lfoMenu());
    const auto* thresh = lineWith (lines, juce::String::fromUTF8 ("Modulate THRESH\xe2\x80\xa6"));
    ASSERT_NE (thresh, nullptr);
    // The id that handleLfoChoice (1) takes in the next test, where it leads to comp.threshold_db.
    EXPECT_EQ (thresh->id, 1);
    EXPECT_TRUE (thresh->enabled);
    EXPECT_NE (lineWith (lines, "Clear Compressor's modulators"), nullptr);
    EXPECT_TRUE (lineWith (lines, "MIDI Learn")->enabled);
    EXPECT_EQ (lineWith (lines, "Group into rack")->id, 4000);

    // A box without a modulatable knob.
    auto& bare = *view->deviceBoxes[1];
    // Checks the premise of the rows below: should one of this device's knobs become a live
    // target, the assertion says so before the menu texts fail to match.
    bool anyLive = false;

    for (int j = 0; j < bare.knobs.size(); ++j)
        anyLive = anyLive || DeviceChain::isLiveParamTarget (bare.lfoTarget (j));

    ASSERT_FALSE (anyLive) << "the spectrogram's knobs drive nothing live";
    lines = linesOf (bare.lfoMenu());

    struct Row { const char* text; int id; bool enabled; };
    // An id of 0 in a row means that the id is not compared. The same MIDI Learn item that was
    // enabled for the compressor is disabled here.
    const Row rows[] = { { "(no modulatable params)", -1, false }, { "Clear Spectrogram's modulators", 1000, true },
                         { "Clear every modulator on this track\xe2\x80\xa6", 1001, true }, { "MIDI Learn", 0, false },
                         { "Remove MIDI Map", 0, false } };

    for (const auto& r : rows)
    {
        const auto* line = lineWith (lines, juce::String::fromUTF8 (r.text));
        ASSERT_NE (line, nullptr) << r.text;
        EXPECT_EQ (line->enabled, r.enabled) << r.text;

        if (r.id != 0)
            EXPECT_EQ (line->id, r.id) << r.text;
    }

    // The group item: its count when this box is among several selected, none in a rack's chain.
    view->selection = { { "comp", 0, -1 }, { "spectrogram", 0, -1 }, { "plugin", -1, 2 } };
    EXPECT_NE (lineWith (linesOf (comp.lfoMenu()), "Group 3 devices into rack"), nullptr);
    view->selection = { { "spectrogram", 0, -1 }, { "plugin", -1, 2 } };
    EXPECT_NE (lineWith (linesOf (comp.lfoMenu()), "Group into rack"), nullptr) << "this box is not among them";
    comp.handleLfoChoice (4000);
    ASSERT_EQ (view->selection.size(), 1u) << "the box is selected alone, then grouped";
    EXPECT_EQ (view->selection[0].type, "comp");
    // A log of just "group" also shows that building the menus above ran none of the logged
    // callbacks.
    EXPECT_EQ (calls.joinIntoString (", "), "group");

    // No sync follows: the menu reads the node id when it is built, so the box from before still
    // serves.
    view->nodeId = "rack:Drums:0";

    for (const auto& l : linesOf (comp.lfoMenu()))
        EXPECT_FALSE (l.text.startsWith ("Group")) << l.text;
}

// The default depth is 9, which is 15 % of the 60 dB from -60 to 0. The centre is the knob's value
// held 9 away from both ends, between -51 and -9: -60 gives -51, -18 stays, 0 gives -9.
TEST_F (AppChainViewModulators, ChoosingATargetMakesItsDefaultModulatorFirst)
{
    struct Row { double knob; double centre; };
    const Row rows[] = { { -60.0, -51.0 }, { -18.0, -18.0 }, { 0.0, -9.0 } };

    for (const auto& r : rows)
    {
        // Clearing through the editor only logs, so the previous row's record is still listed
        // here. Left in place, it would count as an existing modulator and nothing would be added.
        modifiers.clear();
        calls.clear();
        auto& comp = boxOf (R"({"entries": [{"type":"comp","threshold_db":)" + juce::String (r.knob) + "}]})");
        ASSERT_EQ (comp.knobs[0]->getValue(), r.knob);
        comp.handleLfoChoice (1);
        // Checked before the message loop runs: the modulator is made within the call, while the
        // call-out appears later.
        EXPECT_EQ (calls.joinIntoString (", "), "add comp.threshold_db " + juce::String (r.centre, 3) + " 9.000") << r.knob;
        ASSERT_TRUE (facekit::pumpUntil ([] { return ! callOuts().empty(); }));
        auto* editor = dynamic_cast<DeviceChainView::ModifierEditor*> (callOuts().front()->getChildComponent (0));
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 270);
        EXPECT_EQ (editor->getHeight(), 372);
        // In the first row the knob is at -60 and the record at -51, so this tells seeding from
        // the record apart from seeding from the knob.
        EXPECT_EQ (editor->centerSlider.getValue(), r.centre) << "the editor shows the record just made";
        EXPECT_EQ (editor->target, "comp.threshold_db");

        // "Remove" clears the target and closes the call-out.
        editor->removeButton.onClick();
        // Being the second entry, right after the add, it also shows that opening the editor
        // pushed nothing.
        EXPECT_EQ (calls[1], "clear comp.threshold_db");
        // The call-out must be gone before the next row, which takes the front one as its own.
        EXPECT_TRUE (facekit::pumpUntil ([] { return callOuts().empty(); }));
    }

    // A target that carries a modulator opens it as it is.
    calls.clear();
    // modifiers still holds the last row's record for this target, so no add is logged.
    boxOf (R"({"entries": [{"type":"comp"}]})").handleLfoChoice (1);
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (AppChainViewModulators, TheEditorSeedsFromTheRecord)
{
    struct Beats { double beats; const char* shown; };
    // The nearest note length by plain difference is shown. 0.3 is 0.033 from 1/8T (0.333 beats)
    // and 0.05 from 1/16 (0.25); 0.29 is 0.043 and 0.04 away, so it tips to 1/16. 1.5 lies midway
    // between 1 and 2 beats and takes the longer. The huge value falls back to 1/4, not to the
    // longest length.
    const Beats beats[] = { { 1.5, "1/2" }, { 0.3, "1/8T" }, { 0.29, "1/16" }, { 12.0, "4/1" }, { 1.0, "1/4" }, { 1.0e12, "1/4" } };

    for (const auto& b : beats)
    {
        DeviceChainView::ModifierEditor editor (*view, "comp.threshold_db", -60.0, 0.0,
                                                record (R"({"sync":1,"rate_beats":)" + juce::String (b.beats) + "}"));
        EXPECT_EQ (editor.beatsBox.getText(), b.shown) << b.beats;
        // isVisible() reads the component's own flag, so this works for an editor that is on no
        // window.
        EXPECT_TRUE (editor.beatsBox.isVisible());
        EXPECT_FALSE (editor.rateSlider.isVisible());
    }

    // With an empty record the centre falls on the middle of the range, (-60 + 0) / 2 = -30, and
    // the type is 0, the LFO.
    DeviceChainView::ModifierEditor fresh (*view, "comp.threshold_db", -60.0, 0.0, {});
    EXPECT_EQ (fresh.depthSlider.getValue(), 9.0) << "15 % of the range";
    EXPECT_EQ (fresh.centerSlider.getValue(), -30.0);
    EXPECT_EQ (fresh.rateSlider.getValue(), 1.0);
    EXPECT_EQ (fresh.type, 0);
    EXPECT_TRUE (fresh.lfoButton.getToggleState());

    // Step values are limited to 0..1, so 2 becomes 1 and -1 becomes 0, and the depth to the
    // range's width of 60. Five steps show as "8" in the count box, yet the list itself is not
    // padded.
    DeviceChainView::ModifierEditor five (*view, "comp.threshold_db", -60.0, 0.0,
                                          record (R"({"type":3,"steps":[0.5,2,-1,0,1],"center":50,"depth":500})"));
    EXPECT_EQ (five.stepCountBox.getText(), "8");
    EXPECT_EQ (five.steps.size(), 5u) << "kept until the count is changed";
    EXPECT_EQ (five.steps[1], 1.0f);
    EXPECT_EQ (five.steps[2], 0.0f);
    EXPECT_EQ (five.centerSlider.getValue(), 0.0) << "clamped to the range";
    EXPECT_EQ (five.depthSlider.getValue(), 60.0);
    EXPECT_TRUE (five.stepGrid.isVisible());
    EXPECT_FALSE (five.shapeBox.isVisible());
    EXPECT_TRUE (calls.isEmpty()) << "seeding sends nothing";

    // The synchronous notification runs the handler before the next line, so the cut list and its
    // single push can be checked at once.
    five.stepCountBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (five.steps.size(), 4u) << "\"4\" drops the fifth step";
    ASSERT_EQ (pushed.size(), 1u);
    EXPECT_EQ (pushed[0]["steps"].size(), 4);
}

TEST_F (AppChainViewModulators, EveryChangeSendsTheWholeRecordWithItsGesture)
{
    DeviceChainView::ModifierEditor editor (*view, "comp.threshold_db", -60.0, 0.0, {});
    // No call-out sizes this editor, so it gets its bounds here, before the slider's own are read
    // for the drag.
    editor.setBounds (0, 0, 270, 372);
    const auto r = editor.rateSlider.getBounds();
    facekit::drag (editor.rateSlider, { 10.0f, (float) r.getHeight() / 2 }, { 80.0f, (float) r.getHeight() / 2 }, 5);
    ASSERT_GE (pushed.size(), 3u) << "a drag of several changes";

    // The first write of a drag opens the gesture with false, and the later ones carry true.
    for (size_t i = 0; i < pushed.size(); ++i)
        EXPECT_EQ ((bool) pushed[i]["same_gesture"], i > 0) << "write " << i;

    pushed.clear();
    calls.clear();
    editor.envButton.onClick();
    editor.stepButton.onClick();
    ASSERT_EQ (pushed.size(), 2u);
    EXPECT_FALSE ((bool) pushed[0]["same_gesture"]) << "a click on a type button";
    EXPECT_EQ ((int) pushed[0]["type"], 1);
    // Only the step type adds "steps" to the record, which is why that key comes last in the order
    // below.
    EXPECT_FALSE (pushed[0].hasProperty ("steps"));
    EXPECT_EQ (pushed[1]["steps"].size(), 4);

    const juce::StringArray order { "type", "shape", "sync", "rate_hz", "rate_beats", "phase", "attack_ms", "release_ms",
                                    "seed", "smooth", "depth", "center", "same_gesture", "steps" };
    juce::StringArray keys;

    // A DynamicObject keeps its properties in the order they were set, so the joined names check
    // the order as well as missing or extra keys.
    for (const auto& p : pushed[1].getDynamicObject()->getProperties())
        keys.add (p.name.toString());

    EXPECT_EQ (keys.joinIntoString (" "), order.joinIntoString (" "));
    EXPECT_EQ (calls.joinIntoString (", "), "push comp.threshold_db, push comp.threshold_db");

    // The step grid's drag is one gesture too, and a pop-up click clears a step.
    pushed.clear();
    // Four steps over 200 pixels are 50 wide each, so the drag runs from the first step (x = 10)
    // to the fourth (x = 190).
    editor.stepGrid.setBounds (0, 0, 200, 60);
    facekit::drag (editor.stepGrid, { 10.0f, 50.0f }, { 190.0f, 5.0f }, 3);
    ASSERT_GE (pushed.size(), 2u);
    EXPECT_FALSE ((bool) pushed.front()["same_gesture"]);
    EXPECT_TRUE ((bool) pushed.back()["same_gesture"]);
    // The right button counts as a pop-up click. It lands where the drag ended, so the step it
    // zeroes is index 3.
    editor.stepGrid.mouseDown (facekit::event (editor.stepGrid, { 190.0f, 5.0f }, { 190.0f, 5.0f }, 1, false,
                                               juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (editor.steps[3], 0.0f);
}

TEST_F (AppChainViewModulators, ThePreviewAssumesOneHundredAndTwentyBeatsAMinute)
{
    view->currentBpm = [] { return 90.0; };
    DeviceChainView::ModifierEditor editor (*view, "comp.threshold_db", -60.0, 0.0,
                                            record (R"({"type":0,"shape":2,"sync":1,"rate_beats":1})"));

    struct Row { double t, value; };
    // At 120 beats a minute one beat lasts 0.5 s, and this shape rises from 0 to 1 over it: 0.1 s
    // gives 0.2, 0.6 s has wrapped to 0.2, and 1.0 s is back at 0. With the view's 90 the first
    // row would give 0.15.
    const Row rows[] = { { 0.1, 0.2 }, { 0.3, 0.6 }, { 0.6, 0.2 }, { 1.0, 0.0 } };

    for (const auto& r : rows)
        EXPECT_NEAR (editor.previewValue01 (r.t), r.value, 1.0e-9) << r.t;

    // Sync is still on, so the beats box was the rate control on show; the envelope type hides it
    // together with the rate slider and the sync button.
    editor.setType (1);
    EXPECT_EQ (editor.previewValue01 (0.37), 0.5) << "the envelope previews flat";
    EXPECT_FALSE (editor.rateSlider.isVisible());
    EXPECT_FALSE (editor.beatsBox.isVisible());
    EXPECT_FALSE (editor.syncButton.isVisible());
}
