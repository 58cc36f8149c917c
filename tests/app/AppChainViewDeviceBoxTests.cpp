// The device box of the chain view: its knobs built from the chain entry (keys, ranges,
// skews, value names), the extra keys of the clipper, de-esser, duck and auto filter, its
// widths and dimming, its layout, painting and mouse.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/faces/FaceFramework.h"
#include "tests/support/ChainViewRecordingHost.h"

#include <gtest/gtest.h>

namespace chainview_box_test
{
    /** A face that seats the knobs it names. */
    class SeatFace : public juce::Component, public devicegraphs::KnobFace
    {
    public:
        // Set by the test before the face is handed to a box. Left empty, the face claims no knob
        // and only its presence counts, as in the width checks.
        juce::Array<devicegraphs::FaceSlot> slots;
        juce::Array<devicegraphs::FaceSlot> faceSlots() const override     { return slots; }
    };

    using chainview_test::RecordingHost;

    // The view talks to a recording host, which keeps the chain and a list of the calls made on
    // it, so a test can act on a box directly and then read both. host is declared before view
    // because the view is built on it and has to be destroyed first.
    class AppChainViewDeviceBox : public ::testing::Test
    {
    protected:
        RecordingHost host;
        std::unique_ptr<DeviceChainView> view;
        juce::StringArray undoNames;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            view->nodeId = "Vox";
            view->setSize (1400, 260);
            view->onBeginUndo = [this] (const juce::String& name) { undoNames.add (name); };
        }

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();   // a right-click on a title opens the modulation menu
            view.reset();
        }

        // Builds a box by itself, outside the view's own list: the JSON becomes the one entry of
        // the host's chain, the chain is applied to the monitor, and the box is given entries[0].
        // Edits made through the box show up in host.chain. A test that needs the box to have a
        // parent adds it to the strip.
        std::unique_ptr<DeviceChainView::DeviceBox> make (const juce::String& type, const juce::String& entryJson, int occurrence = 0)
        {
            host.setChainJson (R"({"entries": [)" + entryJson + "]}");
            host.monitor.applyDeviceChain (host.chain, true);
            return std::make_unique<DeviceChainView::DeviceBox> (*view, type, occurrence, host.chain["entries"][0], 0);
        }

        static juce::Slider* knob (DeviceChainView::DeviceBox& b, const juce::String& key)
        {
            // baseKeys and knobs run in parallel, so a key's index finds its slider. A key the box
            // has no knob for gives nullptr.
            const int j = b.baseKeys.indexOf (key);
            return j >= 0 ? b.knobs[j] : nullptr;
        }

        static juce::MouseEvent event (juce::Component* c, juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1,
                                       bool dragged = false, juce::Point<float> downAt = {})
        {
            // One time serves as both event and press time. For a plain press the press point is
            // the position itself; with dragged set it is downAt, the start of the drag, from
            // which the distance moved is measured.
            const auto now = juce::Time::getCurrentTime();
            return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0, 0, 0, 0, c, c, now,
                     dragged ? downAt : at, now, clicks, dragged };
        }
    };
}

using namespace chainview_box_test;

TEST_F (AppChainViewDeviceBox, ACompressorOnTheSideHalfEditsSideKeys)
{
    // The side object overrides the flat values for this half: threshold_db is -30 from side,
    // while ratio, missing there, falls back to the flat 3. baseKeys keep the plain names, so
    // knob() still finds them, and paramKeys carry the side_ prefix.
    auto side = make ("comp", R"({"type":"comp","channel":"side","threshold_db":-18,"ratio":3,"side":{"threshold_db":-30}})");
    EXPECT_TRUE (side->paramKeys[0].startsWith ("side_"));
    EXPECT_EQ (side->paramKeys.joinIntoString (" "), "side_threshold_db side_ratio side_attack_ms side_release_ms side_knee_db side_makeup_db side_mix");
    EXPECT_EQ (knob (*side, "threshold_db")->getValue(), -30.0) << "the side half's value";
    EXPECT_EQ (knob (*side, "ratio")->getValue(), 3.0) << "the flat value where the half has none";

    // Sent synchronously, so the edit has reached the chain by the next line. It lands in the
    // nested side object, under the key without its prefix.
    knob (*side, "threshold_db")->setValue (-25.0, juce::sendNotificationSync);
    EXPECT_EQ ((double) host.chain["entries"][0]["side"]["threshold_db"], -25.0);
}

TEST_F (AppChainViewDeviceBox, LimiterLoudnessKnobOnlyOnTheMaster)
{
    for (const auto* node : { "master", "Vox" })
    {
        // Set before make, since the box picks its knobs while it is built.
        view->nodeId = node;
        auto box = make ("limiter", R"({"type":"limiter"})");
        EXPECT_EQ (box->baseKeys.contains ("target_lufs_i"), juce::String (node) == "master") << node;
    }
}

TEST_F (AppChainViewDeviceBox, RatioKnobsOfTheMultibandCompressorCarryTheDirection)
{
    // The knob's sign holds the direction: a ratio of 4 with up set reads -4. The mid ratio of 0.3
    // has no up flag and reads 1 on the knob.
    auto box = make ("mb_comp", R"({"type":"mb_comp","low":{"ratio":4,"up":true},"mid":{"ratio":0.3}})");
    auto* low = knob (*box, "low_ratio");
    ASSERT_NE (low, nullptr);
    EXPECT_EQ (low->getValue(), -4.0);
    EXPECT_EQ (knob (*box, "mid_ratio")->getValue(), 1.0);
    EXPECT_EQ ((juce::int64) low->getProperties()["tint"], (juce::int64) 0xffc678dd);

    // On the way back the number is split again: -2.5 is stored as ratio 2.5 with up at 1, so the
    // stored ratio stays positive.
    low->setValue (-2.5, juce::sendNotificationSync);
    EXPECT_EQ ((double) host.chain["entries"][0]["low"]["ratio"], 2.5);
    EXPECT_EQ ((double) host.chain["entries"][0]["low"]["up"], 1.0);
}

TEST_F (AppChainViewDeviceBox, ValueNamesSkewsAndLabels)
{
    auto af = make ("auto_filter", R"({"type":"auto_filter"})");
    auto* type = knob (*af, "filter_type");
    // The type is a number with names laid over it. 2.4 rounds to 2, BP; 7 lies beyond the last
    // name and reads as NOTCH, index 3. Typed text is trimmed and matched whatever its case, and a
    // plain number is taken as it is.
    EXPECT_EQ (type->getTextFromValue (2.4), "BP");
    EXPECT_EQ (type->getTextFromValue (7.0), "NOTCH");
    EXPECT_EQ (type->getValueFromText ("  Notch "), 3.0);
    EXPECT_EQ (type->getValueFromText ("1.5"), 1.5);

    // mid is the value at half the knob's travel, which shows the skew. Two of them are geometric
    // means: 500 and 50 give about 158 Hz, 20000 and 2000 about 6325 Hz.
    struct Skew { const char* type; const char* key; double mid; };
    const Skew skews[] = { { "auto_filter", "cutoff_hz", 1000.0 }, { "utility", "bass_mono_hz", std::sqrt (500.0 * 50.0) },
                           { "deess", "top_hz", std::sqrt (20000.0 * 2000.0) }, { "gate", "sc_hpf_hz", std::sqrt (2000.0) } };

    for (const auto& s : skews)
    {
        auto box = make (s.type, juce::String (R"({"type":")") + s.type + "\"}");
        auto* k = knob (*box, s.key);
        ASSERT_NE (k, nullptr) << s.type << " " << s.key;
        EXPECT_NEAR (k->proportionOfLengthToValue (0.5), s.mid, s.mid * 1.0e-6) << s.type << " " << s.key;
    }

    // Band objects in the entry, even empty ones, turn the device into its multiband form, with
    // knobs for the bands.
    auto sat = make ("saturation", R"({"type":"saturation","low":{},"mid":{},"high":{}})");
    EXPECT_EQ (sat->knobLabels[0]->getText(), "LO DRV");
    EXPECT_EQ ((juce::int64) knob (*sat, "low_drive_db")->getProperties()["tint"], (juce::int64) 0xffc678dd);
    EXPECT_EQ (sat->knobs.size(), 10);
}

TEST_F (AppChainViewDeviceBox, TheClipperOversampleKeyFlips)
{
    auto clip = make ("clip", R"({"type":"clip","oversample":2})");
    EXPECT_EQ (clip->osButton.getButtonText(), juce::String::fromUTF8 ("2\xc3\x97"));
    // The handler is called directly, so no mouse event is needed. The stored value goes from 2 to
    // 1, and at 1 the caption falls back to OS.
    clip->osButton.onClick();
    EXPECT_EQ ((double) host.chain["entries"][0]["oversample"], 1.0);
    EXPECT_EQ (clip->osButton.getButtonText(), "OS");
    host.monitor.applyDeviceChain (host.chain, false);   // the sound plays what was committed
    clip->osButton.onClick();
    EXPECT_EQ ((double) host.chain["entries"][0]["oversample"], 2.0);
    EXPECT_EQ (clip->osButton.getButtonText(), juce::String::fromUTF8 ("2\xc3\x97"));
}

TEST_F (AppChainViewDeviceBox, AHeldListenKeyIsOneOnAndOneOff)
{
    auto deess = make ("deess", R"({"type":"deess"})");
    EXPECT_EQ (deess->scButton.getTooltip(), "Hold while audio is playing: solos the raw detector band (never saved, can't leak into an export)");
    // setState stands in for the mouse. What counts is whether the key is down: going from down to
    // over is a release, so the three changes make three sound-only commits.
    deess->scButton.setState (juce::Button::buttonDown);
    deess->scButton.setState (juce::Button::buttonOver);
    deess->scButton.setState (juce::Button::buttonDown);
    EXPECT_EQ (host.ops().joinIntoString (" "), "monitor monitor monitor") << "down, over (released), down";
    host.calls.clear();
    deess->scButton.setState (juce::Button::buttonDown);
    deess->scButton.setState (juce::Button::buttonDown);
    EXPECT_TRUE (host.calls.empty()) << "a state that stays held reports nothing";
    deess->scButton.setState (juce::Button::buttonNormal);
    EXPECT_EQ (host.ops().joinIntoString (" "), "monitor");
    EXPECT_FALSE (host.chain["entries"][0].hasProperty ("listen"));

    // Hiding a box that holds a key releases it.
    host.calls.clear();
    deess->scButton.setState (juce::Button::buttonDown);
    ASSERT_TRUE (deess->scHeld);
    // The box has to be visible first, or hiding it would change nothing. Of the two monitor calls
    // counted below, one is the press and one the release that hiding brings.
    view->strip.addAndMakeVisible (*deess);
    deess->setVisible (false);
    EXPECT_FALSE (deess->scHeld);
    EXPECT_EQ (host.ops().joinIntoString (" "), "monitor monitor");
    EXPECT_EQ (host.count ("post"), 0);
}

TEST_F (AppChainViewDeviceBox, KeySelectorsAndTheAssistantBrief)
{
    // Set before the boxes are made, as their selectors are filled from these names while they are
    // built.
    view->keySourceNames = [] (const juce::String&) { return juce::StringArray { "Kick", "Bass" }; };
    juce::String brief, keyed;
    view->onAskAgent = [&brief] (const juce::String& b) { brief = b; };
    view->onDuckKey = [&keyed] (const juce::String& stem, const juce::String& key) { keyed = stem + " " + key; };

    auto duck = make ("duck", R"({"type":"duck","key_stem_id":"Bass"})");
    ASSERT_NE (duck->keyCombo, nullptr);
    EXPECT_EQ (duck->keyCombo->getItemText (0), "Trigger: none");
    EXPECT_EQ (duck->keyCombo->getText(), "Bass");
    // The item for no trigger comes first, so id 2 is Kick, the first of the source names.
    duck->keyCombo->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (keyed, "Vox Kick");
    duck->scAutoButton->onClick();
    EXPECT_TRUE (brief.startsWith ("Sidechain check on 'Vox': find the strongest low-end")) << brief;
    EXPECT_TRUE (brief.endsWith ("If a duck makes no sense here, say why and remove it."));

    // Snare is not among the names, so the selector falls back to its first item, which for an
    // auto filter is its own input and not "none" as for a duck.
    auto gone = make ("auto_filter", R"({"type":"auto_filter","key_stem_id":"Snare"})");
    EXPECT_EQ (gone->keyCombo->getItemText (0), "Trigger: own input");
    EXPECT_EQ (gone->keyCombo->getSelectedItemIndex(), 0);
}

TEST_F (AppChainViewDeviceBox, FlushingWithADragAndAHeldKey)
{
    host.setChainJson (R"({"entries": [{"type":"comp","threshold_db":-18},{"type":"deess"}]})");
    host.monitor.applyDeviceChain (host.chain, true);
    // This test uses the boxes the view builds itself, since the flush has to reach the held key
    // through the view.
    view->syncFromChain();
    auto* deess = view->deviceBoxes[1];
    // The last argument leaves the drag unfinished, so its commit and report are still pending
    // when the flush comes.
    view->editParam ("comp", 0, "threshold_db", -24.0, false);
    deess->scButton.setState (juce::Button::buttonDown);
    host.calls.clear();
    view->flushPendingCoedits();
    EXPECT_EQ (host.ops ("commit post").joinIntoString (" "), "commit post") << "the drag's one step and one report";
    // back() on an empty list is undefined, so this check has to stop the test.
    ASSERT_FALSE (host.calls.empty());
    EXPECT_EQ (host.calls.back().op, "monitor") << "then the key let go with a sound-only commit";
    EXPECT_FALSE (host.chain["entries"][1].hasProperty ("listen"));
}

TEST_F (AppChainViewDeviceBox, TablesOfTypesWidthsAndCaptions)
{
    int knobFaces = 0;

    for (const auto* t : { "limiter", "transient", "tilt", "comp", "deess", "duck", "gate", "mb_comp", "ott", "clip", "overdrive",
                           "return_delay", "return_reverb", "return_convolution", "band_width", "width", "imager", "utility",
                           "flanger", "auto_filter", "chorus" })
        knobFaces += DeviceChainView::DeviceBox::isKnobFace (t) ? 1 : 0;

    // The sum reaches 21 only if every type in the list answers true.
    EXPECT_EQ (knobFaces, 21);

    for (const auto* t : { "saturation", "match_eq", "spectrogram", "gain", "eq", "dynamic_eq", "x" })
        EXPECT_FALSE (DeviceChainView::DeviceBox::isKnobFace (t)) << t;

    EXPECT_EQ (DeviceChainView::DeviceBox::faceBoxW ("limiter", 5), 560);
    EXPECT_EQ (DeviceChainView::DeviceBox::faceBoxW ("limiter", 4), 460);

    // The unit comes from the key, not the label: attack_ms adds MS, and target_lufs_i yields LUFS
    // from the middle of the key. A label that already names its unit, Gain dB or Hz, gets none
    // added, and mix has no unit.
    struct Caption { const char* label; const char* key; const char* caption; };
    const Caption captions[] = { { "Attack", "attack_ms", "ATTACK \xc2\xb7 MS" }, { "Ceiling", "ceiling_dbtp", "CEILING \xc2\xb7 DBTP" },
                                 { "Decay", "decay_s", "DECAY \xc2\xb7 S" }, { "Gain dB", "gain_db", "GAIN DB" },
                                 { "Hz", "freq_hz", "HZ" }, { "Mix", "mix", "MIX" }, { "Loud", "target_lufs_i", "LOUD \xc2\xb7 LUFS" } };

    for (const auto& c : captions)
        EXPECT_EQ (DeviceChainView::consoleCaption (c.label, c.key), juce::String::fromUTF8 (c.caption)) << c.key;

    view->nodeId = "master";
    auto comp = make ("comp", R"({"type":"comp"})");
    view->strip.addAndMakeVisible (*comp);
    view->foldedDevices.clear();
    comp->folded = true;
    EXPECT_EQ (comp->boxWidth(), 30);
    comp->folded = false;
    comp->setFace (nullptr);
    // Each slider takes 42, with 12 over: 306 for these 7, and 222 for the limiter's 5 below.
    EXPECT_EQ (comp->boxWidth(), 42 * 7 + 12) << "7 sliders, no face";
    comp->setFace (std::make_unique<SeatFace>());
    EXPECT_EQ (comp->boxWidth(), 560);

    // Back to a plain track: on the master the limiter would have the loudness knob as well, and
    // the count of 5 below would not hold.
    view->nodeId = "Vox";
    auto limiter = make ("limiter", R"({"type":"limiter"})");
    ASSERT_EQ (limiter->knobs.size(), 5);
    limiter->setFace (nullptr);
    EXPECT_EQ (limiter->boxWidth(), 222) << "5 sliders without a face";
    limiter->setFace (std::make_unique<SeatFace>());
    EXPECT_EQ (limiter->boxWidth(), 560);

    // Dimming: a switched-off compressor keeps its face bright; the width keys stay hidden.
    comp->setKnobDim (false);
    EXPECT_EQ (comp->face->getAlpha(), 1.0f);
    EXPECT_NEAR (comp->knobs[0]->getAlpha(), 0.55f, 0.01f);
    EXPECT_NEAR (comp->knobLabels[0]->getAlpha(), 0.55f, 0.01f);

    // These two knobs are hidden by an alpha of 0, so dimming must not write its own alpha over it
    // in either state.
    auto width = make ("width", R"({"type":"width"})");
    for (const bool on : { true, false })
    {
        width->setKnobDim (on);
        EXPECT_EQ (knob (*width, "width")->getAlpha(), 0.0f);
        EXPECT_EQ (knob (*width, "stereoize_ms")->getAlpha(), 0.0f);
    }

    EXPECT_EQ (make ("saturation", R"({"type":"saturation","low":{}})")->title(), "MB Saturation");
    EXPECT_EQ (make ("saturation", R"({"type":"saturation"})")->title(), "Saturation");
}

TEST_F (AppChainViewDeviceBox, AKnobFaceSeatsTheKnobsItsSlotsName)
{
    auto comp = make ("comp", R"({"type":"comp"})");
    auto face = std::make_unique<SeatFace>();
    face->slots.add ({ "threshold_db", "THRESH", { 10, 20, 40, 40 }, {}, {} });
    face->slots.add ({ "ratio", "RATIO", { 60, 20, 40, 40 }, {}, {} });
    comp->setFace (std::move (face));
    comp->setBounds (0, 0, 560, 220);

    // The body leaves 4 at each side, 26 above and 2 below: 560 - 8 is 552 and 220 - 28 is 192. A
    // slot at (10, 20) in the face is then (14, 46) in the box.
    EXPECT_EQ (comp->face->getBounds(), juce::Rectangle<int> (4, 26, 552, 192)) << "the face takes the body";
    EXPECT_EQ (knob (*comp, "threshold_db")->getBounds(), juce::Rectangle<int> (14, 46, 40, 40));
    EXPECT_EQ (knob (*comp, "ratio")->getBounds(), juce::Rectangle<int> (64, 46, 40, 40));
    EXPECT_TRUE (knob (*comp, "ratio")->isVisible());
    EXPECT_FALSE (knob (*comp, "attack_ms")->isVisible()) << "a knob no slot claims is hidden";

    for (auto* label : comp->knobLabels)
        EXPECT_FALSE (label->isVisible());

    EXPECT_FALSE (comp->console.isVisible());
    EXPECT_FALSE (comp->smokedStrip.isVisible());
}

TEST_F (AppChainViewDeviceBox, AZoomedBoxShowsNoValuePopUp)
{
    view->expandedType = "comp";
    auto zoomed = make ("comp", R"({"type":"comp"})");
    view->strip.addAndMakeVisible (*zoomed);
    zoomed->setBounds (0, 0, 600, 240);
    auto* k = zoomed->knobs[0];
    // The whole gesture is played, as a slider's value pop-up can come up on hovering as well as
    // on dragging. The check sits before the release, while a pop-up would still be showing.
    k->mouseEnter (event (k, { 5.0f, 5.0f }, {}));
    k->mouseDown (event (k, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    k->mouseDrag (event (k, { 5.0f, -20.0f }, juce::ModifierKeys::leftButtonModifier, 1, true, { 5.0f, 5.0f }));
    EXPECT_EQ (k->getCurrentPopupDisplay(), nullptr);
    k->mouseUp (event (k, { 5.0f, -20.0f }, {}, 1, true, { 5.0f, 5.0f }));
    EXPECT_FALSE (zoomed->removeButton.isVisible());
}

TEST_F (AppChainViewDeviceBox, MouseOnTheBoxMenuReorderSelectAndFold)
{
    view->nodeId = "master";
    host.setChainJson (R"({"entries": [{"type":"comp"},{"type":"comp"}]})");
    host.monitor.applyDeviceChain (host.chain, true);
    view->syncFromChain();
    auto* box = view->deviceBoxes[1];
    ASSERT_GT (box->getHeight(), 100);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    // The height of the press decides: y 150 is in the body and y 10 on the title, and on an open
    // box only the title asks for the menu.
    box->mouseDown (event (box, { 40.0f, 150.0f }, right));
    EXPECT_EQ (view->lfoMenuRequests, 0) << "lower on an unfolded box it is a plain press";
    box->mouseDown (event (box, { 40.0f, 10.0f }, right));
    EXPECT_EQ (view->lfoMenuRequests, 1);

    // Reorder from the title: 4 pixels stay, 5 move.
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const int startX = box->getX();
    // The moves are measured from the press at x 40: 44 is 4 away and leaves the box where it is,
    // 45 is 5 away and starts the reorder, carrying the box along by the same 5.
    box->mouseDown (event (box, { 40.0f, 10.0f }, left));
    box->mouseDrag (event (box, { 44.0f, 10.0f }, left, 1, true, { 40.0f, 10.0f }));
    EXPECT_FALSE (box->reordering);
    EXPECT_EQ (box->getX(), startX);
    box->mouseDrag (event (box, { 45.0f, 10.0f }, left, 1, true, { 40.0f, 10.0f }));
    EXPECT_TRUE (box->reordering);
    EXPECT_EQ (box->getX(), startX + 5);
    box->mouseUp (event (box, { 45.0f, 10.0f }, {}, 1, true, { 40.0f, 10.0f }));
    EXPECT_EQ (box->getX(), startX) << "the drop lays the strip out";
    EXPECT_TRUE (view->selection.empty()) << "a release after a move does not select";

    box->mouseDown (event (box, { 40.0f, 150.0f }, left));
    box->mouseUp (event (box, { 40.0f, 150.0f }, {}));
    ASSERT_EQ (view->selection.size(), 1u);
    EXPECT_EQ (view->selection[0].occ, 1);

    // A double-click on the title folds it and lays the strip out.
    box->mouseDoubleClick (event (box, { 40.0f, 10.0f }, left, 2));
    // The fold is remembered by channel, type and occurrence, so the other compressor stays open.
    EXPECT_TRUE (view->foldedDevices.contains ("master|comp#1"));
    EXPECT_TRUE (box->folded);
    EXPECT_EQ (box->getWidth(), 30);
    view->deviceBoxes[0]->mouseDown (event (view->deviceBoxes[0], { 10.0f, 150.0f }, right));
    EXPECT_EQ (view->lfoMenuRequests, 1);
    box->mouseDown (event (box, { 10.0f, 150.0f }, right));
    EXPECT_EQ (view->lfoMenuRequests, 2) << "anywhere on a folded box";
    // After the fold the boxes close up: the second starts 6 after the first's right edge, plus 14
    // when there is a gutter slot between them.
    EXPECT_EQ (view->deviceBoxes[0]->getX() + view->deviceBoxes[0]->getWidth() + 6 + (view->gutterSlots[1] != nullptr ? 14 : 0), box->getX());

    // In a zoom view a double-click anywhere collapses it, once.
    int collapses = 0;
    view->onCollapse = [&collapses] { ++collapses; };
    view->expandedType = "comp";
    // The entries have not changed, so the stored signature is cleared to have the sync build the
    // boxes anew for the zoom. The box pointer from above is not used after this; the box is
    // fetched from the view again.
    view->lastSignature = {};
    view->syncFromChain();
    view->deviceBoxes[0]->mouseDoubleClick (event (view->deviceBoxes[0], { 40.0f, 150.0f }, left, 2));
    EXPECT_EQ (collapses, 1);
}

TEST_F (AppChainViewDeviceBox, TheStripLayoutOfKnobsAndToggles)
{
    // Layout C: a box 300 x 200 with 7 knobs and 2 toggles (a de-esser's knobs grown to 7).
    auto box = make ("overdrive", R"({"type":"overdrive"})");
    box->setFace (nullptr);   // the strip's own knob rows: no face
    auto* extra = new juce::TextButton ("X");
    // The overdrive has one toggle of its own; the added one makes two, so the row has to be
    // shared.
    box->toggles.add (extra);
    box->addAndMakeVisible (extra);
    ASSERT_EQ (box->knobs.size(), 7);
    ASSERT_EQ (box->toggles.size(), 2);
    box->setBounds (0, 0, 300, 200);

    // Body (4, 26, 292, 172); 6 knobs a row, 2 rows: K = 92; toggles the bottom 18.
    EXPECT_EQ (box->toggles[0]->getBounds(), juce::Rectangle<int> (5, 180, 144, 18));
    // The toggle row splits the body's 292 into halves of 146, each drawn in by 1 at both sides:
    // 144 wide, at x 5 and 151. The body ends at 198, so the row begins at 180.
    EXPECT_EQ (box->toggles[1]->getBounds(), juce::Rectangle<int> (151, 180, 144, 18));
    // Row one from y 88, 6 cells of 42 centred: margin (292 - 252) / 2 = 20.
    EXPECT_EQ (box->knobs[0]->getBounds(), juce::Rectangle<int> (24, 88, 42, 34));
    // A row is 34 of knob and 12 of label, so two rows make the 92, and 180 - 92 puts the first at
    // y 88.
    EXPECT_EQ (box->knobLabels[0]->getBounds(), juce::Rectangle<int> (24, 122, 42, 12));
    EXPECT_EQ (box->knobs[5]->getBounds().getX(), 24 + 5 * 42);
    // Row two holds the seventh alone, centred: margin (292 - 42) / 2 = 125.
    EXPECT_EQ (box->knobs[6]->getBounds(), juce::Rectangle<int> (129, 134, 42, 34));
}

TEST_F (AppChainViewDeviceBox, SelectionOutlineAndModulationDotsPaintOverTheChildren)
{
    host.setChainJson (R"({"entries": [{"type":"comp"}]})");
    host.monitor.applyDeviceChain (host.chain, true);
    view->syncFromChain();
    auto* box = view->deviceBoxes[0];
    box->setBounds (0, 0, 400, 220);
    view->selection = { { "comp", 0, -1 } };
    box->modulatedTargets = { box->lfoTarget (0) };

    juce::Image image (juce::Image::ARGB, box->getWidth(), box->getHeight(), true);
    juce::Graphics g (image);
    // This draws the box together with its children. A call to paint alone would leave the
    // children out and could not show that the marks lie over them.
    box->paintEntireComponent (g, true);

    // A range and not one exact colour, since anti-aliasing and blending shift the pixels: strong
    // green, little red, middling blue.
    auto isAccent = [] (juce::Colour c) { return c.getGreen() > 150 && c.getRed() < 90 && c.getBlue() > 90 && c.getBlue() < 170; };
    EXPECT_TRUE (isAccent (image.getPixelAt (1, 110))) << "the outline on the left edge, over the card";
    const auto k = box->knobs[0]->getBounds();
    EXPECT_TRUE (isAccent (image.getPixelAt (k.getRight() - 6, k.getY() + 4))) << "the dot over the knob";
    // The same pixel with nothing selected shows that the accent came from the outline and not
    // from the card.
    view->selection.clear();
    juce::Image plain (juce::Image::ARGB, box->getWidth(), box->getHeight(), true);
    juce::Graphics g2 (plain);
    box->paintEntireComponent (g2, true);
    EXPECT_FALSE (isAccent (plain.getPixelAt (1, 110)));
    EXPECT_EQ (DeviceChainView::DeviceBox (*view, "saturation", 0, juce::JSON::parse (R"({"type":"saturation","low":{}})"), 0).satMultiband, true);
}

TEST_F (AppChainViewDeviceBox, TheConsoleDrawsValuesWithoutPlatesWhenNarrow)
{
    auto box = make ("comp", R"({"type":"comp","threshold_db":-18})");
    box->console.setBounds (0, 0, 400, 100);
    box->console.sliders = { box->knobs[0] };
    box->knobs[0]->setBounds (40, 0, 40, 40);
    box->addAndMakeVisible (box->console);

    // 58 leaves room for a plate behind the value and 2 does not; the text has to be there in
    // both.
    for (const int column : { 58, 2 })
    {
        box->console.columnWidth = column;
        juce::Image image (juce::Image::ARGB, 400, 100, true);
        juce::Graphics g (image);
        box->console.paint (g);
        int text = 0;

        // The strip just under the knob is scanned. The image starts out transparent, which counts
        // as brightness 0, so only what was painted bright is counted, and one pixel is enough.
        for (int y = 52; y < 68; ++y)
            for (int x = 0; x < 120; ++x)
                text += image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;

        EXPECT_GT (text, 0) << column;
    }
}
