// The sampler editor's key strip: the keys under x, the layers' bands and their edge hits,
// presses (audition, glissando, root), the key menu, the tooltip and drops.
#include "tests/support/SamplerEditorFixture.h"

#include "daw/instruments/SimplerPlugin.h"

namespace te = tracktion::engine;
using namespace sampler_editor_test;

namespace key_strip_test
{
    // A plain copy of the fields the tests compare, so the lines can be kept after the iterator,
    // or the menu itself, is gone.
    struct MenuLine
    {
        juce::String text;
        int id;
        bool header, ticked, submenu;
    };

    /** The menu's top level in order, section headers included, separators left out. */
    inline std::vector<MenuLine> topLevel (const juce::PopupMenu& menu)
    {
        std::vector<MenuLine> out;
        // The false keeps the iterator out of submenus; they show up only as the submenu flag.
        for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        {
            const auto& i = it.getItem();
            if (! i.isSeparator)
                out.push_back ({ i.text, i.itemID, i.isSectionHeader, i.isTicked, i.subMenu != nullptr });
        }
        return out;
    }

    /** The items of the submenu of that text inside the n-th section (0-based) of the menu. */
    inline std::vector<MenuLine> submenu (const juce::PopupMenu& menu, int section, const juce::String& text)
    {
        // Starts at -1 so that items above the first header belong to no section; section 0 is the
        // first layer. The section is needed because every layer repeats the same submenu texts.
        int seen = -1;
        for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        {
            const auto& i = it.getItem();
            if (i.isSectionHeader)
                ++seen;
            if (seen == section && i.text == text && i.subMenu != nullptr)
                return topLevel (*i.subMenu);
        }
        // Not found gives an empty list, so a caller that indexes the result relies on the submenu
        // being there.
        return {};
    }
}

class DawSamplerEditorKeys : public AppSamplerEditorTest
{
protected:
    // Opens the editor on first use and fixes the size. At 490 px the 49 keys are 10 px wide,
    // which all the coordinates in these tests build on: key = 36 + x / 10.
    SimplerEditorView::KeyStrip& strip (int width = 490)
    {
        if (view == nullptr)
            open();
        auto& k = *view->keyStrip;
        k.setSize (width, 28);
        return k;
    }

    // The root is 60 for each layer. An ASSERT in a helper leaves only the helper, so the test
    // that called it runs on after a failure.
    void addLayer (const juce::File& f, int lo, int hi, int loVel = 1, int hiVel = 127)
    {
        ASSERT_EQ (sampler->addLayer (f, 60, lo, hi, loVel, hiVel, 0.0), juce::String());
    }

    std::vector<std::pair<juce::String, juce::var>> layerEdits;

    // Needs an open view, so strip() has to come first. The handler only records the verb and its
    // object; it does not apply the edit to the sampler.
    void captureLayerEdits()
    {
        view->onLayerEdit = [this] (const juce::String& verb, const juce::var& o) { layerEdits.push_back ({ verb, o }); };
    }
};

TEST_F (DawSamplerEditorKeys, KeysUnderXAndTheirCount)
{
    auto& k = strip();
    // Pixels 0 to 9 belong to key 36 and pixel 10 starts key 37. An x outside the strip is held at
    // the first or last key.
    struct Case { int x, key; };
    for (auto c : { Case { 0, 36 }, Case { 9, 36 }, Case { 10, 37 }, Case { 489, 84 }, Case { -3, 36 }, Case { 600, 84 } })
        EXPECT_EQ (k.keyAt (c.x), c.key) << "x " << c.x;
    EXPECT_EQ (k.keyCount(), 49);

    ASSERT_TRUE (sampler->setParamByName ("mode", "slice", nullptr));
    struct Slices { int count, keys; };
    // In slice mode the strip shows one key per slice, but never fewer than 49 or more than 64: 12
    // slices still give 49 and 80 give 64.
    for (auto c : { Slices { 12, 49 }, Slices { 60, 60 }, Slices { 80, 64 } })
    {
        juce::Array<double> points;
        for (int i = 0; i < c.count; ++i)
            points.add (i / 100.0);
        sampler->setSlices (points);
        EXPECT_EQ (k.keyCount(), c.keys) << c.count << " slices";
    }
}

TEST_F (DawSamplerEditorKeys, BandsAndTheirEdges)
{
    auto& k = strip();
    struct Case { const char* name; int lo, hi; juce::Rectangle<int> band; };
    // A band starts at (lo - 36) * 10 and covers both end keys: 60 to 64 is x 240, width 5 * 10 =
    // 50. Keys above 84 are cut off, and a layer wholly below 36 gets an empty rectangle.
    const Case cases[] {
        { "60 .. 64", 60, 64, { 240, 0, 50, 6 } },
        { "10 .. 20: none", 10, 20, {} },
        { "80 .. 127: cut at the last key", 80, 127, { 440, 0, 50, 6 } },
        { "one key", 36, 36, { 0, 0, 10, 6 } },
    };
    for (const auto& c : cases)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("lo_note", c.lo);
        o->setProperty ("hi_note", c.hi);
        // The var takes a counted reference to the object, so it is freed after this check without
        // a delete.
        EXPECT_EQ (k.bandRect (juce::var (o)), c.band) << c.name;
    }

    addLayer (kick, 60, 64);
    bool high = false;
    // The band covers x 240 to 290 and y 0 to 6, so this point is outside it on both axes and
    // still catches the edge.
    EXPECT_EQ (k.hitBandEdge ({ 294, 8 }, high), 0) << "4 px right of the upper edge";
    EXPECT_TRUE (high);
    EXPECT_EQ (k.hitBandEdge ({ 245, 3 }, high), 0);
    EXPECT_FALSE (high);
    EXPECT_EQ (k.hitBandEdge ({ 265, 3 }, high), -1) << "inside the band, away from its edges";

    // Two bands touching at x 290: the later layer's edge wins, its upper edge first.
    addLayer (kick, 65, 70);
    // At x 290 the first layer's upper edge meets the second layer's lower edge; index 1 with high
    // false shows which of the two was taken.
    EXPECT_EQ (k.hitBandEdge ({ 290, 3 }, high), 1) << "the later layer at the shared edge";
    EXPECT_FALSE (high);
    EXPECT_EQ (k.hitBandEdge ({ 294, 10 }, high), -1) << "below the band's reach";
    EXPECT_EQ (k.hitBandEdge ({ 350, 3 }, high), 1);
    EXPECT_TRUE (high);
}

TEST_F (DawSamplerEditorKeys, PressesAuditionSetTheRootOrDragAnEdge)
{
    auto& k = strip();
    captureLayerEdits();
    addLayer (kick, 60, 64);

    // 11 px below the top a press auditions; 8 px below it drags the edge.
    Gesture { k, { 294.0f, 11.0f } }.press();
    EXPECT_EQ (k.auditionKey, 65);
    EXPECT_EQ (k.draggedBand, -1);
    Gesture { k, { 294.0f, 11.0f } }.release();
    EXPECT_EQ (k.auditionKey, -1);
    EXPECT_EQ (view->auditionNote, 65) << "the released key goes to the release watch";
    EXPECT_EQ (view->auditionCountdown, 15);

    Gesture edge { k, { 294.0f, 8.0f } };
    edge.press();
    EXPECT_EQ (k.draggedBand, 0);
    EXPECT_TRUE (k.highEdge);
    // x 335 lies on key 36 + 33 = 69, which becomes the new upper note.
    edge.drag ({ 335.0f, 8.0f });
    // Read before the release: the sampler already has the new range, while the edit is reported
    // only once, when the button goes up.
    EXPECT_EQ ((int) sampler->getLayersVar()[0]["hi_note"], 69) << "the band follows live";
    edge.release();
    ASSERT_EQ (layerEdits.size(), 1u);
    EXPECT_EQ (layerEdits[0].first, "set");
    // The edit carries both ends of the range although only the upper one moved, and counts layers
    // from 0.
    EXPECT_EQ (juce::JSON::toString (layerEdits[0].second, true), R"({"index": 0, "lo_note": 60, "hi_note": 69})");

    // Alt-click: one root commit, no audition, even when dragged.
    commits.clear();
    // x 245 is key 60. The two drags pass over other keys and must change neither the root nor the
    // audition.
    Gesture root { k, { 245.0f, 15.0f }, juce::ModifierKeys::altModifier };
    root.press().drag ({ 300.0f, 15.0f }).drag ({ 350.0f, 15.0f }).release();
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (commits[0].first, "root_note");
    EXPECT_EQ ((int) commits[0].second, 60);
    EXPECT_EQ (k.auditionKey, -1);

    // A glissando: each new key once; the key left goes to the release watch.
    Gesture gliss { k, { 5.0f, 15.0f } };
    gliss.press();
    EXPECT_EQ (k.auditionKey, 36);
    // Still within key 36, so the move must not start the key again; x 15 is the first stop on key
    // 37.
    gliss.drag ({ 8.0f, 15.0f });
    EXPECT_EQ (k.auditionKey, 36);
    gliss.drag ({ 15.0f, 15.0f });
    EXPECT_EQ (k.auditionKey, 37);
    EXPECT_EQ (view->auditionNote, 36);
    EXPECT_EQ (view->auditionCountdown, 15);
    gliss.release();
    // Releasing hands over the last key in the same way as moving off one.
    EXPECT_EQ (view->auditionNote, 37);
}

TEST_F (DawSamplerEditorKeys, TheMenuHasASectionPerLayerOnTheKey)
{
    using namespace key_strip_test;
    auto& k = strip();
    captureLayerEdits();
    addLayer (kick, 48, 72);
    addLayer (kick, 60, 84, 1, 63);
    // Does not reach key 60, so this layer must have no section in the menu built below.
    addLayer (kick, 80, 90);

    const auto menu = k.buildMenu (60);
    const auto lines = topLevel (menu);
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const std::vector<juce::String> expected {
        "Set C3 as root note",
        "Layer 1" + dot + "kick", "Velocity range", "Key crossfade", "Velocity crossfade", "Set C3 as this layer's root", "Remove layer 1",
        "Layer 2" + dot + "kick", "Velocity range", "Key crossfade", "Velocity crossfade", "Set C3 as this layer's root", "Remove layer 2",
    };
    // Guards the loop and the fixed indexes after it: 1 is the first header, 2 its velocity
    // submenu and 12 the last remove item.
    ASSERT_EQ (lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ (lines[i].text, expected[i]) << i;
    EXPECT_TRUE (lines[1].header);
    EXPECT_TRUE (lines[2].submenu);

    auto ticked = [] (const std::vector<MenuLine>& items)
    {
        juce::StringArray out;
        for (auto& i : items)
            if (i.ticked)
                out.add (i.text);
        return out;
    };
    EXPECT_EQ (ticked (submenu (menu, 0, "Velocity range")), juce::StringArray ("Full (1-127)"));
    EXPECT_EQ (ticked (submenu (menu, 1, "Velocity range")), juce::StringArray ("Soft (1-63)"));
    EXPECT_EQ (ticked (submenu (menu, 1, "Key crossfade")), juce::StringArray ("None"));

    // The second section's velocity item sets the second layer; its remove item removes it.
    const auto hard = submenu (menu, 1, "Velocity range")[2];
    ASSERT_EQ (hard.text, "Hard (64-127)");
    k.menuAction (hard.id, 60);
    // The first edit was only recorded, so the menu's ids still fit the layers when this one is
    // sent.
    k.menuAction (lines[12].id, 60);
    ASSERT_EQ (layerEdits.size(), 2u);
    EXPECT_EQ (juce::JSON::toString (layerEdits[0].second, true), R"({"index": 1, "lo_vel": 64, "hi_vel": 127})");
    EXPECT_EQ (layerEdits[1].first, "remove");
    EXPECT_EQ (juce::JSON::toString (layerEdits[1].second, true), R"({"index": 1})");

    // A range no item has ticks none.
    ASSERT_EQ (sampler->setLayer (0, juce::JSON::parse (R"({"hi_vel": 100})")), juce::String());
    EXPECT_TRUE (ticked (submenu (k.buildMenu (60), 0, "Velocity range")).isEmpty());
}

TEST_F (DawSamplerEditorKeys, TheRootKeysTooltipNamesItsLayer)
{
    auto& k = strip();
    // The tooltip shows the layer under its file's name, so the tone gets a name that can be told
    // from the other samples.
    const auto piano = writeTone ("Piano.wav", 262.0, 0.3);
    addLayer (piano, 0, 127);
    const auto tip = k.tooltipAt ({ 245, 14 });
    // The last literal is split before 127 because a hex escape takes in every hex digit that
    // follows it, and the digits would be read as part of \x93.
    EXPECT_EQ (tip, juce::String::fromUTF8 ("C3 \xc2\xb7 root\n")
                        + juce::String (
                            "Click to audition the sample at this key; drag across keys for a glissando. Alt-click makes it the "
                            "root note (jade). Drop a file on a key to add a layer there; drag a band's edge to widen it.")
                        + juce::String::fromUTF8 (" Layer 1 'Piano' plays here for velocities 1\xe2\x80\x93" "127."));
    // y 40 is below the 28 px high strip, so there is no key to describe.
    EXPECT_EQ (k.tooltipAt ({ 245, 40 }), "");
}

TEST_F (DawSamplerEditorKeys, DropsAddALayerOnTheKey)
{
    auto& k = strip();
    std::vector<std::pair<juce::String, int>> added;
    view->onAddLayer = [&added] (const juce::String& path, int key) { added.push_back ({ path, key }); };

    // The description holds a prefix and then the path. Only the path reaches onAddLayer, and x
    // 245 makes the target key 60.
    const juce::DragAndDropTarget::SourceDetails wav (juce::var ("pelbrowser:file:/x/y.wav"), nullptr, { 245, 14 });
    const juce::DragAndDropTarget::SourceDetails text (juce::var ("pelbrowser:file:/x/y.txt"), nullptr, { 245, 14 });
    EXPECT_TRUE (k.isInterestedInDragSource (wav));
    EXPECT_FALSE (k.isInterestedInDragSource (text));
    // Entering marks the key under the pointer; the drop has to clear the mark again, or the key
    // would stay lit.
    k.itemDragEnter (wav);
    EXPECT_EQ (k.dropKey, 60);
    k.itemDropped (wav);
    EXPECT_EQ (k.dropKey, -1);
    ASSERT_EQ (added.size(), 1u);
    EXPECT_EQ (added[0], std::make_pair (juce::String ("/x/y.wav"), 60));

    EXPECT_FALSE (k.isInterestedInFileDrag ({ "/a/b.txt" }));
    // The extension is compared without regard to case.
    EXPECT_TRUE (k.isInterestedInFileDrag ({ "/a/b.FLAC" }));
    // Of two dropped files only the first becomes a layer, on the key under x 5, which is 36. The
    // count of 2 below includes the earlier drop.
    k.filesDropped ({ "/a/b.flac", "/a/c.wav" }, 5, 14);
    ASSERT_EQ (added.size(), 2u);
    EXPECT_EQ (added[1], std::make_pair (juce::String ("/a/b.flac"), 36));
}
