// The spoken zones over the device faces: what one face's recorded texts, tips and controls
// become (the display zone, the hinted areas, the controls with their actions, the limits),
// and the view's sync, which lays them over every face while they are wanted (forced here,
// as there is no screen reader to ask) and empties every layer without painting a face when
// they are not.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/faces/FaceFramework.h"
#include "daw/look/SpokenZones.h"
#include "tests/support/ChainViewRecordingHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace chainview_spoken_test
{
    using chainview_test::RecordingHost;
    using Box = DeviceChainView::DeviceBox;

    /** A face that draws the texts it is given (noting each, as the real faces do) and counts
        its paints. */
    class DrawingFace : public juce::Component
    {
    public:
        // One text a paint will note, with its area in the face's own coordinates. The area may be
        // empty, as with "hard" in the rows below, whose words still count.
        struct Text
        {
            juce::String text;
            juce::Rectangle<int> area;
        };

        std::vector<Text> texts;
        // Counts the calls to paint, so a test can tell a face that was painted once for its zones
        // from one that was left alone.
        int paints = 0;

        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.setColour (juce::Colours::white);

            // The texts are noted in vector order, and the zone order and joined wording expected
            // below follow from it.
            for (const auto& t : texts)
            {
                g.drawText (t.text, t.area, juce::Justification::centred);
                devicegraphs::noteFaceText (t.text, t.area);
            }
        }
    };

    /** A drawing face with hinted regions and controls. */
    class HintedFace : public DrawingFace,
                       public devicegraphs::FaceZones,
                       public devicegraphs::FaceControls
    {
    public:
        // One hinted region: every point inside the area answers with this tip.
        struct Tip
        {
            juce::Rectangle<int> area;
            juce::String tip;
        };

        std::vector<Tip> tips;
        // Handed out by copy, and the actions inside may capture a test's locals by reference, so
        // those locals must outlive any zone made from them.
        std::vector<devicegraphs::FaceControl> controls;

        // The first region in the list that holds the point wins, so overlapping tips are settled
        // by their order. An empty string means no tip here, which sends a text to the display
        // zone.
        juce::String zoneTipAt (juce::Point<int> p) const override
        {
            for (const auto& t : tips)
                if (t.area.contains (p))
                    return t.tip;

            return {};
        }

        std::vector<devicegraphs::FaceControl> faceControls() override     { return controls; }
    };

    // Built through fromUTF8 because the dash is not ASCII, and juce::String's plain char
    // constructor takes ASCII only.
    const juce::String kDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    // Must equal the help the view gives its display zones word for word, since whole zones are
    // compared as text.
    const juce::String kDisplayHelp = "What this device's display reads.";

    // Flattens a zone into one line so that a failed comparison prints readably.
    // Rectangle::toString gives x, y, width and height, so an area at 10, 10 of 40 by 12 ends the
    // line as "10 10 40 12".
    juce::String zoneText (const dawui::SpokenZone& z)
    {
        return z.title + " | " + z.helpText + " | " + z.bounds.toString();
    }

    std::vector<juce::String> zoneTexts (const std::vector<dawui::SpokenZone>& zones)
    {
        std::vector<juce::String> out;

        for (const auto& z : zones)
            out.push_back (zoneText (z));

        return out;
    }

    // A control with a name, an area and a help text but no action. A test adds the getters,
    // setters or press it needs, and the range stays at FaceControl's defaults until then.
    devicegraphs::FaceControl control (const juce::String& name, juce::Rectangle<int> area)
    {
        devicegraphs::FaceControl c;
        c.area = area;
        c.name = name;
        c.help = name + " help";
        return c;
    }

    // The view is built on a reference to the host, so the host is declared first and outlives it.
    // The chain holds an eq and a dynamic_eq entry so that a sync gives the view both band boxes.
    class AppChainViewSpoken : public ::testing::Test
    {
    protected:
        RecordingHost host;
        std::unique_ptr<DeviceChainView> view;

        void SetUp() override
        {
            // The flag is reached through a reference and outlives a single test, so it is cleared
            // here and again in TearDown. A test that stops early while forcing zones then can't
            // change the next one.
            dawui::spokenZonesForced() = false;
            host.setChainJson (R"({"entries": [{"type":"comp"},{"type":"width"},{"type":"eq","freq_hz":1000},{"type":"dynamic_eq","freq_hz":2000}]})");
            host.monitor.applyDeviceChain (host.chain, true);
            view = std::make_unique<DeviceChainView> (host);
            // With the timer stopped no sync runs by itself. The tests call syncSpokenFaces or
            // timerCallback by hand, which keeps the paint counts exact.
            view->stopTimer();
            view->nodeId = "master";
            view->setSize (1600, 260);
        }

        void TearDown() override
        {
            dawui::spokenZonesForced() = false;
            view.reset();
        }

        /** A box of the type in the view's strip with the face given. */
        Box& boxWith (const juce::String& type, std::unique_ptr<DrawingFace> face, juce::Rectangle<int> faceBounds = { 0, 0, 200, 120 })
        {
            // The pieces join into a small JSON object: for "comp" the box's entry is
            // {"type":"comp"}.
            auto* box = new Box (*view, type, 0, juce::JSON::parse (R"({"type":")" + type + "\"}"), 0);
            box->setBounds (0, 0, 400, 220);
            // The face moves into the box here, so a caller that wants to look at it later must
            // take its raw pointer before calling.
            box->setFace (std::move (face));
            box->face->setBounds (faceBounds);
            // Appended at the end, so boxes that syncFromChain built earlier keep their indices
            // from 0 up.
            view->deviceBoxes.add (box);
            return *box;
        }

        /** The titles of the zone components over a box's face, in order. */
        static juce::StringArray layerTitles (const dawui::SpokenZoneLayer& layer, const juce::Component& face)
        {
            juce::StringArray titles;

            for (int i = 0; i < layer.size(); ++i)
            {
                auto* z = layer.zoneAt (i);
                // The zone components must be children of the face itself, not of the box, because
                // their bounds are in the face's coordinates.
                EXPECT_EQ (z->getParentComponent(), &face);
                titles.add (z->getTitle());
            }

            return titles;
        }
    };
}

using namespace chainview_spoken_test;

TEST_F (AppChainViewSpoken, TextsAndTipsBecomeDisplayAndAreaZonesInOrder)
{
    // Two ways to write a tip: a word ended by a dash or by a full stop. The zone's title takes
    // only the word, while its help keeps the whole tip. The rows below do the same with a colon
    // and an opening bracket.
    const juce::String threshold = "Threshold" + kDash + "the level where the compressor starts";
    const juce::String ratio = "Ratio. How hard the compressor presses";

    struct Row
    {
        const char* what;
        std::vector<DrawingFace::Text> texts;
        std::vector<HintedFace::Tip> tips;
        std::vector<juce::String> zones;
    };

    // Each row gives the texts, the tips and the zones expected. In the second, the areas 10 to 30
    // and 40 to 60 across and 40 to 50 and 52 to 62 down unite to 10 40 50 22, and the second
    // "4:1" is dropped. In the clipping row, B runs from 180 to 240 on a face 200 wide, which
    // leaves a width of 20.
    const Row rows[] = {
        { "a value under a tip of a word, a dash and an explanation",
          { { "-12 dB", { 10, 10, 40, 12 } } }, { { { 0, 0, 60, 30 }, threshold } },
          { "Threshold: -12 dB | " + threshold + " | 10 10 40 12" } },
        { "two texts under one tip are one zone, repeats dropped, the area the union of theirs",
          { { "4:1", { 10, 40, 20, 10 } }, { "4:1", { 40, 40, 20, 10 } }, { "soft", { 10, 52, 30, 10 } } },
          { { { 0, 35, 80, 30 }, ratio } },
          { "Ratio: 4:1 soft | " + ratio + " | 10 40 50 22" } },
        { "a text without area joins the zone's name but not its area",
          { { "2:1", { 10, 40, 20, 10 } }, { "hard", { 50, 50, 0, 0 } } }, { { { 0, 35, 80, 30 }, ratio } },
          { "Ratio: 2:1 hard | " + ratio + " | 10 40 20 10" } },
        { "texts without a tip make one display zone over the whole face, first",
          { { "-3.2", { 100, 60, 30, 10 } }, { "GR", { 100, 80, 20, 10 } }, { "-1 dB", { 10, 10, 40, 12 } }, { "-3.2", { 140, 60, 30, 10 } } },
          { { { 0, 0, 60, 30 }, threshold } },
          { "Compressor display: -3.2 GR | " + kDisplayHelp + " | 0 0 200 120",
            "Threshold: -1 dB | " + threshold + " | 10 10 40 12" } },
        { "groups keep the order they are first seen in; an area is clipped to the face",
          { { "B", { 180, 90, 60, 10 } }, { "A", { 10, 10, 20, 10 } } },
          { { { 150, 80, 100, 40 }, "Out: the output" }, { { 0, 0, 60, 30 }, "In (the input)" } },
          { "Out: B | Out: the output | 180 90 20 10", "In: A | In (the input) | 10 10 20 10" } },
        { "a group wholly outside the face gives no zone",
          { { "far", { 300, 10, 20, 10 } } }, { { { 290, 0, 50, 30 }, "Far away" } }, {} },
        { "a face that draws nothing has no zones", {}, { { { 0, 0, 60, 30 }, threshold } }, {} },
    };

    for (const auto& r : rows)
    {
        // A new face for each row, so its paint count starts at 0.
        HintedFace face;
        face.setBounds (0, 0, 200, 120);
        face.texts = r.texts;
        face.tips = r.tips;
        const auto zones = DeviceChainView::spokenZonesOfFace (face, "Compressor");
        EXPECT_EQ (zoneTexts (zones), r.zones) << r.what;
        // One paint collects all the texts, and it is needed even when no zone comes of it: only
        // painting tells what a face draws.
        EXPECT_EQ (face.paints, 1) << r.what;

        for (const auto& z : zones)
        {
            // A zone made from text is for reading only, so it carries no action, and its range
            // stays at 0 to 1.
            EXPECT_EQ (z.onPress, nullptr);
            EXPECT_EQ (z.writeValue, nullptr);
            EXPECT_EQ (z.minimum, 0.0);
            EXPECT_EQ (z.maximum, 1.0);
        }
    }

    // A face that gives no tips: every text it draws is read by the display zone.
    DrawingFace plain;
    // This face doesn't implement FaceZones at all, so there is no tip to ask for, and both texts
    // fall to the display zone over the full 90 by 40.
    plain.setBounds (0, 0, 90, 40);
    plain.texts = { { "L", { 0, 0, 10, 10 } }, { "R", { 20, 0, 10, 10 } } };
    EXPECT_EQ (zoneTexts (DeviceChainView::spokenZonesOfFace (plain, "Imager")),
               std::vector<juce::String> { "Imager display: L R | " + kDisplayHelp + " | 0 0 90 40" });
}

// The limit counts the joined texts alone, without the "Tilt display: " in front. A longer join is
// cut at 160 and then taken back to the last space, if there is one.
TEST_F (AppChainViewSpoken, JoinedTextsStopAt160CharactersAtASpace)
{
    // keptWords and keptLength describe what is left of the join after the cut.
    struct Row { const char* what; juce::StringArray texts; int keptWords; int keptLength; };
    // The words are numbered because repeated texts are dropped; thirty equal words would join to
    // a single one.
    juce::StringArray words, oneLong;

    for (int i = 1; i <= 30; ++i)
        words.add ("word" + juce::String (i).paddedLeft ('0', 2));   // 7 characters with the space: 22 words and "word23" fill 160

    oneLong.add (juce::String::repeatedString ("x", 200));

    // 22 words with their spaces take 154 characters and "word23" fills the rest to 160. The cut
    // can't know that the word is whole, so it goes back to the space before it and leaves 22 * 7
    // - 1 = 153.
    const Row rows[] = { { "the cut ends a word exactly, so the last word goes too", words, 22, 22 * 7 - 1 },
                         { "no space in the first 160 characters keeps all 160", oneLong, 1, 160 } };

    for (const auto& r : rows)
    {
        DrawingFace face;
        face.setBounds (0, 0, 300, 100);

        for (int i = 0; i < r.texts.size(); ++i)
            face.texts.push_back ({ r.texts[i], { (i % 10) * 30, (i / 10) * 20, 28, 18 } });

        const auto zones = DeviceChainView::spokenZonesOfFace (face, "Tilt");
        // Asserted, not just expected, because the first zone is indexed right after.
        ASSERT_EQ (zones.size(), 1u) << r.what;
        const auto joined = zones[0].title.fromFirstOccurrenceOf ("Tilt display: ", false, false);
        EXPECT_EQ (joined.length(), r.keptLength) << r.what;
        EXPECT_EQ (juce::StringArray::fromTokens (joined, " ", "").size(), r.keptWords) << r.what;
        // Together with the length this pins the result: it must be the beginning of the full
        // join, with nothing reordered or added.
        EXPECT_TRUE (r.texts.joinIntoString (" ").startsWith (joined)) << r.what;
    }

    // A short join is kept whole, at exactly 160 too.
    DrawingFace exact;
    exact.setBounds (0, 0, 300, 100);
    // 79 characters, the joining space and 80 more make exactly 160. The space at 79 must not
    // tempt the cut, since nothing is over the limit.
    exact.texts = { { juce::String::repeatedString ("y", 79), { 0, 0, 10, 10 } }, { juce::String::repeatedString ("z", 80), { 20, 0, 10, 10 } } };
    EXPECT_EQ (DeviceChainView::spokenZonesOfFace (exact, "Tilt")[0].title.length(), juce::String ("Tilt display: ").length() + 160);
}

TEST_F (AppChainViewSpoken, ControlsBecomeZonesWithTheirActionsUntil64Zones)
{
    HintedFace face;
    face.setBounds (0, 0, 200, 120);
    int pressed = 0;
    double written = -1.0;

    // A knob with a range of its own, -12 to 24, to show that the limits reach the zone in place
    // of 0 to 1.
    auto knob = control ("Drive", { 10, 10, 30, 30 });
    knob.getValue = [] { return 0.25; };
    knob.setValue = [&written] (double v) { written = v; };
    knob.step = [] { return 0.5; };
    knob.minimum = -12.0;
    knob.maximum = 24.0;
    auto key = control ("Power", { 190, 110, 40, 40 });   // clipped to the face
    key.press = [&pressed] { ++pressed; };
    // "Gone" starts at x 250 on a face 200 wide and "Flat" has no height. Neither leaves an area
    // after clipping, so neither becomes a zone, while the other two keep their order.
    face.controls = { knob, control ("Gone", { 250, 10, 20, 20 }), key, control ("Flat", { 10, 60, 30, 0 }) };
    face.texts = { { "6 dB", { 10, 45, 30, 10 } } };

    const auto zones = DeviceChainView::spokenZonesOfFace (face, "Saturation");
    // The display zone comes before the controls, and each control's title is led by the device's
    // name. The power key, 40 by 40 at 190, 110, keeps only the 10 by 10 corner inside the face.
    EXPECT_EQ (zoneTexts (zones), (std::vector<juce::String> { "Saturation display: 6 dB | " + kDisplayHelp + " | 0 0 200 120",
                                                                "Saturation Drive | Drive help | 10 10 30 30",
                                                                "Saturation Power | Power help | 190 110 10 10" }));
    ASSERT_EQ (zones.size(), 3u);
    // The actions are asserted before they are called, since calling an empty std::function
    // throws.
    ASSERT_NE (zones[1].readValue, nullptr);
    ASSERT_NE (zones[1].writeValue, nullptr);
    ASSERT_NE (zones[1].readStep, nullptr);
    EXPECT_EQ (zones[1].readValue(), 0.25);
    // The value arrives as it was written: 3.0 is not scaled to the knob's range on the way.
    zones[1].writeValue (3.0);
    EXPECT_EQ (written, 3.0);
    EXPECT_EQ (zones[1].readStep(), 0.5);
    EXPECT_EQ (zones[1].minimum, -12.0);
    EXPECT_EQ (zones[1].maximum, 24.0);
    EXPECT_EQ (zones[1].onPress, nullptr);
    ASSERT_NE (zones[2].onPress, nullptr);
    zones[2].onPress();
    EXPECT_EQ (pressed, 1);
    EXPECT_EQ (zones[2].writeValue, nullptr);

    // The limits: at most 40 area zones, and controls only while fewer than 64 zones stand.
    struct Row { int tips; bool display; int controls; int areaZones; int total; };
    // With 45 tips, 40 areas stand and leave 24 places for controls, or 23 when the display zone
    // takes one. With 10 tips and a display zone, 53 of the 70 controls fit. The row of 3 tips and
    // 5 controls stays under both limits.
    const Row rows[] = { { 45, false, 30, 40, 64 }, { 45, true, 30, 40, 64 }, { 10, true, 70, 10, 64 }, { 3, false, 5, 3, 8 },
                         { 0, false, 70, 0, 64 } };

    for (const auto& r : rows)
    {
        HintedFace many;
        many.setBounds (0, 0, 600, 400);

        for (int i = 0; i < r.tips; ++i)
        {
            // A grid of ten cells a row. Each text lies 10 pixels inside its own cell, so every
            // tip gets exactly one text and makes one area zone.
            const juce::Rectangle<int> cell { (i % 10) * 60, (i / 10) * 40, 60, 40 };
            many.tips.push_back ({ cell, "Area " + juce::String (i) + ". Its help" });
            many.texts.push_back ({ juce::String (i), cell.reduced (10) });
        }

        if (r.display)
            many.texts.push_back ({ "free", { 0, 390, 20, 8 } });   // under no tip

        // The x position wraps after 60 controls, so all 70 lie inside the 600 pixel width. A
        // control left out is then due to the limit and not to clipping.
        for (int i = 0; i < r.controls; ++i)
            many.controls.push_back (control ("c" + juce::String (i), { i % 60 * 10, 200, 10, 10 }));

        const auto got = DeviceChainView::spokenZonesOfFace (many, "OTT");
        int areas = 0, controls = 0;

        for (const auto& z : got)
        {
            // The two prefixes tell the kinds apart, and "OTT display: " matches neither, so the
            // display zone is counted in the total alone.
            areas += z.title.startsWith ("Area ") ? 1 : 0;
            controls += z.title.startsWith ("OTT c") ? 1 : 0;
        }

        EXPECT_EQ ((int) got.size(), r.total) << r.tips << " tips, " << r.controls << " controls";
        EXPECT_EQ (areas, r.areaZones) << r.tips << " tips";
        EXPECT_EQ (controls, r.total - r.areaZones - (r.display ? 1 : 0)) << r.tips << " tips";
        EXPECT_EQ (! got.empty() && got.front().title.startsWith ("OTT display: "), r.display);

        // A display zone takes index 0 and pushes the first area to index 1.
        if (r.areaZones > 0)
            EXPECT_EQ (got[r.display ? 1u : 0u].title, "Area 0: 0");
    }
}

TEST_F (AppChainViewSpoken, AFaceUnder8PixelsGetsNoZonesAndIsNotPainted)
{
    struct Row { int w, h; bool zones; };
    // Either side under 8 is enough to refuse the face, and 8 by 8 is the smallest that passes.
    // The face has both a text and a control, so an empty result can only come from its size.
    const Row rows[] = { { 7, 120, false }, { 200, 7, false }, { 0, 0, false }, { 8, 8, true }, { 8, 120, true } };

    for (const auto& r : rows)
    {
        HintedFace face;
        face.setBounds (0, 0, r.w, r.h);
        face.texts = { { "x", { 0, 0, 4, 4 } } };
        face.controls = { control ("Key", { 0, 0, 4, 4 }) };
        const auto zones = DeviceChainView::spokenZonesOfFace (face, "Gate");
        EXPECT_EQ (! zones.empty(), r.zones) << r.w << "x" << r.h;
        EXPECT_EQ (face.paints, r.zones ? 1 : 0) << r.w << "x" << r.h;
    }
}

TEST_F (AppChainViewSpoken, TheViewLaysZonesOverEveryFaceWhileWantedAndEmptiesThemWithoutPaintingElse)
{
    view->syncFromChain();
    ASSERT_NE (view->eqBox, nullptr);
    ASSERT_NE (view->dynEqBox, nullptr);
    const int built = view->deviceBoxes.size();
    ASSERT_GE (built, 2);

    // The faces get sizes by hand so that they pass the 8 pixel minimum.
    view->eqBox->setBounds (0, 0, 400, 220);
    view->eqBox->faceComponent().setBounds (0, 22, 400, 198);
    view->dynEqBox->setBounds (0, 0, 400, 220);
    view->dynEqBox->faceComponent().setBounds (0, 22, 400, 198);

    auto hinted = std::make_unique<HintedFace>();
    hinted->texts = { { "-18 dB", { 10, 10, 40, 12 } }, { "ratio 4", { 100, 80, 40, 12 } } };
    hinted->tips = { { { 0, 0, 60, 30 }, "Threshold" + kDash + "where it starts" } };
    hinted->controls = { control ("Knee", { 150, 10, 30, 30 }) };
    // Taken before the move, and valid as long as the box keeps the face.
    auto* hintedFace = hinted.get();
    auto& hintedBox = boxWith ("comp", std::move (hinted));

    auto plain = std::make_unique<DrawingFace>();
    plain->texts = { { "0.82", { 10, 10, 40, 12 } } };
    auto* plainFace = plain.get();
    auto& plainBox = boxWith ("width", std::move (plain));

    // Wanted: every face gets its zones, the two band boxes too.
    dawui::spokenZonesForced() = true;
    view->syncSpokenFaces();
    EXPECT_EQ (layerTitles (hintedBox.spokenZones, *hintedFace),
               juce::StringArray ("Compressor display: ratio 4", "Threshold: -18 dB", "Compressor Knee"));
    EXPECT_EQ (layerTitles (plainBox.spokenZones, *plainFace), juce::StringArray ("Imager display: 0.82"));
    EXPECT_EQ (hintedBox.spokenZones.zoneAt (1)->getHelpText(), "Threshold" + kDash + "where it starts");
    EXPECT_EQ (hintedBox.spokenZones.zoneAt (2)->getBounds(), juce::Rectangle<int> (150, 10, 30, 30));

    // The boxes built from the chain get face sizes too, now that the two added by hand have been
    // checked. The next sync must then give each of them at least one zone.
    for (int i = 0; i < built; ++i)
    {
        auto* box = view->deviceBoxes[i];
        ASSERT_NE (box->face, nullptr) << box->type;
        box->face->setBounds (0, 22, 300, 180);
    }

    view->syncSpokenFaces();

    for (int i = 0; i < built; ++i)
        EXPECT_GT (view->deviceBoxes[i]->spokenZones.size(), 0) << view->deviceBoxes[i]->type;

    // The two band boxes are checked apart, because the loop over deviceBoxes doesn't reach them.
    EXPECT_GT (view->eqBox->spokenZones.size(), 0);
    EXPECT_GT (view->dynEqBox->spokenZones.size(), 0);
    // Two faces and two syncs so far, one paint each, make 4.
    const int paintsWanted = hintedFace->paints + plainFace->paints;
    EXPECT_EQ (paintsWanted, 4);

    // The same faces again: the layers stay as they were.
    view->syncSpokenFaces();
    EXPECT_EQ (layerTitles (plainBox.spokenZones, *plainFace), juce::StringArray ("Imager display: 0.82"));

    // Not wanted (no screen reader here, nothing forced): every layer is emptied and no face is
    // painted for it.
    dawui::spokenZonesForced() = false;
    // Read again after the third sync, so that whatever it painted is not charged to the sync that
    // follows.
    const int paintsBefore = hintedFace->paints + plainFace->paints;
    view->syncSpokenFaces();

    for (auto* box : view->deviceBoxes)
        EXPECT_EQ (box->spokenZones.size(), 0) << box->type;

    EXPECT_EQ (view->eqBox->spokenZones.size(), 0);
    EXPECT_EQ (view->dynEqBox->spokenZones.size(), 0);
    // Emptying a layer must also take its components off the face, not just forget them.
    EXPECT_EQ (hintedFace->getNumChildComponents(), 0);
    EXPECT_EQ (hintedFace->paints + plainFace->paints, paintsBefore);
}

TEST_F (AppChainViewSpoken, TheTimerSyncsTheZonesOnItsHalfSecondTick)
{
    auto face = std::make_unique<DrawingFace>();
    face->texts = { { "-6.0", { 10, 10, 40, 12 } } };
    auto* drawn = face.get();
    view->syncFromChain();
    auto& box = boxWith ("comp", std::move (face));
    // isShowing() needs a visible component with a desktop window behind it, so the view gets one
    // of its own here.
    view->addToDesktop (0);
    view->setVisible (true);
    ASSERT_TRUE (view->isShowing());

    dawui::spokenZonesForced() = true;
    // Counting from 1, the loop's 29 calls take ticks 1 to 29 and leave the layer empty. The call
    // after the loop takes tick 30, the one that syncs.
    view->tickCount = 1;

    for (int i = 1; i < 30; ++i)
        view->timerCallback();

    EXPECT_EQ (box.spokenZones.size(), 0) << "only the 30th tick syncs";
    view->timerCallback();   // tick 30
    EXPECT_EQ (layerTitles (box.spokenZones, *drawn), juce::StringArray ("Compressor display: -6.0"));
}
