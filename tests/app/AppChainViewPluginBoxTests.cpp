// The plug-in box on a recording host with hand-made hosted entries: its tags and titles,
// power tooltips and bypass veil, widths and folding, clicks and double-clicks, the context
// menu and what its items ask of the window, drops and tooltips, the look's value sync, and
// a strip of every kind of box as the program paints it.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/instruments/ArpPattern.h"
#include "daw/look/PelPalette.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

namespace chainview_plugin_box_test
{
    using chainview_test::RecordingHost;
    using PluginBox = DeviceChainView::PluginBox;

    // JUCE gives back a void var for text it cannot parse, so a typing slip in a test's JSON shows
    // up with the text in the failure message. The check is non-fatal: the caller still receives
    // the void var and carries on.
    juce::var json (const juce::String& text)
    {
        auto v = juce::JSON::parse (text);
        EXPECT_FALSE (v.isVoid()) << text;
        return v;
    }

    /** The menu as text: "#" before a section header, "-" for a separator, "(…)" around a
        disabled item, "*" after a ticked one, "name>[…]" for a submenu; items joined by "|". */
    juce::String menuText (const juce::PopupMenu& menu)
    {
        juce::StringArray out;

        // The iterator stays on this menu's own level. Submenus are walked by the recursive call
        // below, which keeps their items inside the parent's brackets instead of mixing them into
        // one flat list.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSectionHeader)
                out.add ("#" + item.text);
            else if (item.isSeparator)
                out.add ("-");
            else
            {
                // The brackets go on before the tick and the submenu, so the marks nest in a fixed
                // order: a disabled parent with a ticked child reads "(Parent)>[Child*]".
                auto text = item.isEnabled ? item.text : "(" + item.text + ")";

                if (item.isTicked)
                    text << "*";

                if (item.subMenu != nullptr)
                    text << ">[" << menuText (*item.subMenu) << "]";

                out.add (text);
            }
        }

        return out.joinIntoString ("|");
    }

    /** The ids of a menu's items, submenus included, in order. */
    juce::Array<int> menuIds (const juce::PopupMenu& menu)
    {
        juce::Array<int> ids;

        // Here the iterator does go into submenus, because the preset items sit one level down.
        // Items with id 0, such as separators and headers, cannot be chosen and are left out.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                ids.add (it.getItem().itemID);

        return ids;
    }

    // Each test feeds JSON entries through show, finds the resulting boxes with box, drives them
    // directly and compares the text gathered in calls. The callbacks capture the fixture, so the
    // view has to go before the members they use.
    class AppChainViewPluginBox : public ::testing::Test
    {
    protected:
        RecordingHost host;
        std::unique_ptr<DeviceChainView> view;
        // What the window would report as its hosted plug-ins. The view reads it through a
        // callback, so a change takes effect at the next sync, not at once.
        juce::Array<juce::var> hosted;
        juce::StringArray calls;
        // The flag is static and shared by all racks, so its value is taken when the fixture is
        // constructed, before a test body can change it, and put back in TearDown.
        bool macrosWere = RackSurface::macrosOpen;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            view->nodeId = "Keys";
            // The height matters as much as the width: boxes with a preview picture derive their
            // width from it.
            view->setSize (1800, 200);
            // The lambda returns the list as it stands at the time of the call, which lets show
            // and the look test swap the entries without setting the callback again.
            view->hostedPlugins = [this] { return hosted; };
        }

        void TearDown() override
        {
            // The view goes first, while hosted, calls and host still exist. Left to member
            // destruction, it would outlive the two lists its callbacks refer to, since they are
            // declared after it.
            view.reset();
            RackSurface::macrosOpen = macrosWere;
        }

        /** Looks at an empty chain with the hosted entries given (rebuilding the strip). */
        void show (std::initializer_list<const char*> entries)
        {
            hosted.clear();

            for (const auto* e : entries)
                hosted.add (json (e));

            // The chain itself stays empty, so the strip's contents come from the hosted entries
            // alone.
            host.setChainJson (R"({"entries":[]})");
            host.monitor.applyDeviceChain (host.chain, true);
            // Forgetting the last signature forces a rebuild even if the new entries look the same
            // as the old ones. Box pointers taken before this call must not be used after it.
            view->lastSignature = {};
            view->syncFromChain();
        }

        PluginBox* box (int index) const
        {
            // The search goes by the entry's own "index" field, not by its place in the strip:
            // entries 3, 5 and 6 are found as 3, 5 and 6. An index that was not shown gives null,
            // and many callers use the result unchecked.
            for (auto* b : view->pluginBoxes)
                if (b->index == index)
                    return b;

            return nullptr;
        }

        /** Records every window callback the boxes call, as "name args". */
        void record()
        {
            // The callbacks append in call order, so one comparison of the joined list checks
            // which calls came, with what arguments, in what order, and that no other recorded
            // call slipped in.
            view->onStatus = [this] (const juce::String& t) { calls.add ("status " + t); };
            view->onOpenPluginEditor = [this] (int i) { calls.add ("open " + juce::String (i)); };
            view->onRemovePlugin = [this] (int i, const juce::String& n) { calls.add ("remove " + juce::String (i) + " " + n); };
            view->onAddInstrument = [this] (const juce::String& k) { calls.add ("instrument " + k); };
            view->onWrapInRack = [this] (bool parallel) { calls.add (parallel ? "wrap parallel" : "wrap serial"); };
            // The callback has no argument, so the size of the selection at that moment is logged.
            // This shows whether the box adjusted the selection before asking for the group.
            view->onGroupSelected = [this] { calls.add ("group " + juce::String ((int) view->selection.size())); };
            view->onUngroupRack = [this] (int i) { calls.add ("ungroup " + juce::String (i)); };
            view->onQuarantinePlugin = [this] (const juce::String& n) { calls.add ("quarantine " + n); };
            view->onTrustPlugin = [this] (const juce::String& n) { calls.add ("trust " + n); };
            view->onChooseSample = [this] { calls.add ("choose"); };
            view->onLoadInstrumentSample = [this] (const juce::String& p) { calls.add ("load " + p); };
            view->onPadSample = [this] (int note, const juce::String& p) { calls.add ("pad " + juce::String (note) + " " + p); };
            view->onSetPluginProgram = [this] (int i, int p) { calls.add ("program " + juce::String (i) + " " + juce::String (p)); };
            // The brackets make an empty source visible: disconnecting reads "sidechain 3 []" and
            // not a line with a trailing blank.
            view->onSetPluginSidechain = [this] (int i, const juce::String& s) { calls.add ("sidechain " + juce::String (i) + " [" + s + "]"); };
            // The last argument tells a finished change from one still in progress, logged as "
            // final". A whole value prints without decimals, so 10.0 becomes "attack_ms=10".
            view->onSamplerParam = [this] (const juce::String& k, double v, bool f) { calls.add ("sampler " + k + "=" + juce::String (v) + (f ? " final" : "")); };
            view->onArpParam = [this] (const juce::String& k, double v, bool f) { calls.add ("arp " + k + "=" + juce::String (v) + (f ? " final" : "")); };
        }

        static juce::Image paintBox (juce::Component& c)
        {
            // The image starts out transparent and has the component's current size, so a box must
            // have been laid out or sized by hand before it is painted.
            juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
            juce::Graphics g (image);
            // Passing true makes JUCE ignore the component's own alpha setting, so any fading in
            // the picture comes from what the box itself paints.
            c.paintEntireComponent (g, true);
            return image;
        }

        // Calls the component's handlers directly, without the message queue, so their direct
        // effects are there when it returns. The point is in the component's own coordinates.
        // Modifiers other than a pop-up click get the left button added.
        static void mouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, int clicks)
        {
            const auto now = juce::Time::getCurrentTime();
            // The release carries the buttons that were down, as the framework sends it.
            const auto down = mods.withFlags (mods.isPopupMenu() ? 0 : juce::ModifierKeys::leftButtonModifier);
            // Press and release share one position and time and are marked as not dragged, which
            // makes them a clean click with no travel.
            juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), at, down, 1.0f, 0, 0, 0, 0, &c, &c, now, at, now, clicks, false);
            juce::MouseEvent release (juce::Desktop::getInstance().getMainMouseSource(), at, down, 1.0f, 0, 0, 0, 0, &c, &c, now, at, now, clicks, false);

            // A double-click is sent alone, without the presses and releases that a real one
            // brings along, so a test sees the effect of the double-click handler and nothing from
            // a selecting click.
            if (clicks == 2)
            {
                c.mouseDoubleClick (press);
                return;
            }

            c.mouseDown (press);
            c.mouseUp (release);
        }
    };
}

using namespace chainview_plugin_box_test;

// The entries cover the choices behind a header: the format in capitals or "PLUG-IN" when it is
// empty, the latency, the states that replace both, and the titles that kits, samplers and the
// arpeggiator build from their own data.
TEST_F (AppChainViewPluginBox, TagsTitlesHintsAndPowerTooltips)
{
    show ({ R"({"index":0,"name":"Verb","format":"vst3"})",
            R"({"index":1,"name":"Comp","format":"","latency_ms":2.54})",
            R"({"index":2,"name":"Lim","format":"LV2","latency_ms":9.96})",
            R"({"index":3,"name":"Lim","format":"vst3","latency_ms":10})",
            R"({"index":4,"name":"Lim","format":"vst3","latency_ms":12.5})",
            R"({"index":5,"name":"Gone","format":"vst3","failed":true,"latency_ms":3})",
            R"({"index":6,"name":"Odd","format":"vst3","quarantined":true})",
            R"({"index":7,"name":"Rack","kind":"rack","rack":{"chains":[{"name":"A"}]}})",
            R"({"index":8,"name":"Kit","kind":"instrument","drumkit":[{"note":36,"name":"Kick"},{"note":37},{"note":38},{"note":39},{"note":40}]})",
            R"({"index":9,"name":"Kit","kind":"instrument","drumkit":[]})",
            R"({"index":10,"name":"S","kind":"instrument","sampler":{}})",
            R"({"index":11,"name":"S","kind":"instrument","sampler":{"sample":"kick.wav","missing":true}})",
            R"({"index":12,"name":"Arp","kind":"arp","arp":{}})" });

    // The middle dot lies outside ASCII, so the string has to be decoded as UTF-8 explicitly. A
    // plain juce::String from these bytes would not give the dot.
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    struct Case { int index; juce::String title, tag; };
    // Latency gets one decimal below 10 ms, and the test for that uses the unrounded value: 2.54
    // gives "2.5", 9.96 gives "10.0", while 10 gives "10". 12.5 becomes "12", so the half is not
    // rounded up. Entry 5 has a latency of 3 ms, yet its failed state takes the whole tag. The
    // empty arp entry shows the defaults, Up and a rate of 0.25.
    const Case cases[] = {
        { 0, "Verb", "VST3" },
        { 1, "Comp", "PLUG-IN" + dot + "2.5 MS" },
        { 2, "Lim", "LV2" + dot + "10.0 MS" },
        { 3, "Lim", "VST3" + dot + "10 MS" },
        { 4, "Lim", "VST3" + dot + "12 MS" },
        { 5, "Gone", "NOT LOADED" },
        { 6, "Odd", "QUARANTINED" },
        { 7, "Rack", "RACK" },
        { 8, "Drum kit" + dot + "5 pads", "INSTRUMENT" },
        { 9, "Drum kit" + dot + "empty", "INSTRUMENT" },
        { 10, "Sampler", "INSTRUMENT" },
        { 11, "Sampler" + dot + "kick.wav (missing)", "INSTRUMENT" },
        { 12, "Arp" + dot + "Up" + dot + arppat::rateLabel (0.25), "MIDI FX" },
    };

    for (const auto& c : cases)
    {
        auto* b = box (c.index);
        // A missing box has to end the test here, since the next lines go through the pointer.
        ASSERT_NE (b, nullptr) << c.index;
        EXPECT_EQ (b->headerTitle(), c.title) << c.index;
        EXPECT_EQ (b->headerTag(), c.tag) << c.index;
    }

    // The hint follows the same states as the tag: a failed plug-in explains itself, a quarantined
    // one points to its menu, and a working one invites editing.
    EXPECT_EQ (box (5)->bodyHint(), "this plug-in did not load - it is passing audio through");
    EXPECT_EQ (box (6)->bodyHint(), "right-click to trust");
    EXPECT_EQ (box (0)->bodyHint(), "double-click to edit");
    EXPECT_FALSE (box (6)->headerLit()) << "a quarantined plug-in's title is unlit";
    EXPECT_TRUE (box (0)->headerLit());

    // Three wordings exist because bypass means something different for each: an instrument falls
    // silent, an arpeggiator lets held notes through, and an effect lets audio through.
    EXPECT_EQ (box (8)->powerButton.getTooltip(), "Instrument on / off\nOff = bypass: it makes no sound, its settings stay. Ctrl+Z undoes.");
    EXPECT_EQ (box (12)->powerButton.getTooltip(), "Arpeggiator on / off\nOff = bypass: held notes pass through untouched.");
    EXPECT_EQ (box (0)->powerButton.getTooltip(), "Plug-in on / off\nOff = bypass: audio passes through untouched, its state stays. Ctrl+Z undoes.");
}

TEST_F (AppChainViewPluginBox, PreviewsAreAskedForOnlyByHostedPlugInsWithoutAPicture)
{
    juce::StringArray asked;
    juce::Image picture (juce::Image::RGB, 300, 200, true);
    // Both callbacks are set before show, because the requests come out of the sync that show
    // runs. An invalid image stands for "no picture yet".
    view->pluginPreview = [&] (const juce::String& n) { return n == "Shown" ? picture : juce::Image(); };
    view->onRequestPreview = [&] (int i, const juce::String& n) { asked.add (juce::String (i) + " " + n); };

    show ({ R"({"index":0,"name":"Shown"})", R"({"index":1,"name":"Blank"})", R"({"index":2,"name":"Odd","quarantined":true})",
            R"({"index":3,"name":"Rack","kind":"rack","rack":{}})", R"({"index":4,"name":"Kit","kind":"instrument","drumkit":[]})" });
    // Only "Blank" qualifies: "Shown" has its picture, "Odd" is quarantined, and the rack and the
    // kit draw bodies of their own.
    EXPECT_EQ (asked.joinIntoString ("|"), "1 Blank");
    EXPECT_TRUE (box (0)->preview.isValid());
    // The picture is scaled to 160 high, 40 less than the view, which makes it 300 x 160 / 200 =
    // 240 wide, and 12 more for the box gives 252.
    EXPECT_EQ (box (0)->boxWidth(), 252) << "300 x 200 in a view 200 high";
    EXPECT_EQ (box (1)->boxWidth(), 156);

    // No new sync by the test is needed: the width is worked out from the view's present height.
    // In so low a view the scaled picture is too narrow, and the width stops at the 156 of a box
    // without one.
    view->setSize (1800, 90);
    EXPECT_EQ (box (0)->boxWidth(), 156) << "scaled to 90 wide";
}

TEST_F (AppChainViewPluginBox, FailedCardsAreFadedAndSwitchedOffBodiesVeiled)
{
    // All four share a name and format, so at one common size the sampled pixel can differ only
    // through their state.
    show ({ R"({"index":0,"name":"Same","format":"vst3"})", R"({"index":1,"name":"Same","format":"vst3","failed":true})",
            R"({"index":2,"name":"Same","format":"vst3","enabled":false})",
            R"({"index":3,"name":"Same","format":"vst3","enabled":false,"quarantined":true})" });

    for (auto* b : view->pluginBoxes)
        b->setSize (156, 180);

    // A body point away from the hint text, the card's rim and its shadow.
    const int x = 120, y = 60;
    const auto normal = paintBox (*box (0)).getPixelAt (x, y);
    const auto faded = paintBox (*box (1)).getPixelAt (x, y);
    const auto veiled = paintBox (*box (2)).getPixelAt (x, y);
    const auto quarantinedOff = paintBox (*box (3)).getPixelAt (x, y);
    const auto bg = PelPalette::bg;

    // Allows 2 steps per channel for rounding in the blends. Alpha is not compared.
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    // If the card had the background's colour, each blend below would equal both of them and the
    // checks would pass without showing anything, so the test stops here in that case.
    ASSERT_FALSE (near (normal, bg)) << "the card differs from the background";
    // The expected colour is 60 percent card and 40 percent background.
    EXPECT_TRUE (near (faded, bg.interpolatedWith (normal, 0.6f))) << "the card at opacity 0.6";
    // The veil is laid over the finished card, leaving 55 percent of the card's colour and 45
    // percent background.
    EXPECT_TRUE (near (veiled, normal.interpolatedWith (bg, 0.45f))) << "the veil: the background at alpha 0.45";
    EXPECT_FALSE (near (quarantinedOff, quarantinedOff.interpolatedWith (bg, 0.45f)) && near (quarantinedOff, veiled))
        << "a quarantined plug-in is not veiled";
    // Quarantined and switched off gives the same fade as a failed plug-in. With the veil on top
    // of the fade only 0.6 x 0.55 = 0.33 of the card would remain, against the 0.6 compared here.
    EXPECT_TRUE (near (quarantinedOff, bg.interpolatedWith (normal, 0.6f)));
}

TEST_F (AppChainViewPluginBox, WidthsOfEveryKind)
{
    const char* threeChains = R"({"index":0,"name":"R3","kind":"rack","rack":{"chains":[{"name":"A"},{"name":"B"},{"name":"C"}]}})";
    const char* sixChains = R"({"index":1,"name":"R6","kind":"rack","rack":{"chains":[{"name":"A"},{"name":"B"},{"name":"C"},{"name":"D"},{"name":"E"},{"name":"F"}]}})";
    show ({ threeChains, sixChains, R"({"index":2,"name":"Kit","kind":"instrument","drumkit":[]})",
            R"({"index":3,"name":"S","kind":"instrument","sampler":{}})", R"({"index":4,"name":"Arp","kind":"arp","arp":{}})" });

    // The static flag is set after the boxes exist, which shows that boxWidth reads it on each
    // call. Closing the macros makes the three-chain rack 980 - 868 = 112 narrower.
    RackSurface::macrosOpen = true;
    EXPECT_EQ (box (0)->boxWidth(), 980);
    EXPECT_EQ (box (1)->boxWidth(), 1300);
    RackSurface::macrosOpen = false;
    EXPECT_EQ (box (0)->boxWidth(), 868);
    EXPECT_EQ (box (2)->boxWidth(), 360);
    EXPECT_EQ (box (3)->boxWidth(), 360);
    EXPECT_EQ (box (4)->boxWidth(), 236);
}

TEST_F (AppChainViewPluginBox, FoldingClicksAndDoubleClicks)
{
    record();
    // Boxes 2 and 3 are both samplers with empty settings. Only box 3 has peaks, and the clicks
    // further down rely on that difference.
    show ({ R"({"index":0,"name":"Verb","format":"vst3"})", R"({"index":1,"name":"Rack","kind":"rack","rack":{"chains":[{"name":"A"}]}})",
            R"({"index":2,"name":"S","kind":"instrument","sampler":{}})", R"({"index":3,"name":"S2","kind":"instrument","sampler":{},"peaks":[0.5,0.2]})" });
    auto* verb = box (0);

    // A header double-click folds: 30 wide, only the power switch.
    mouse (*verb, { 60.0f, 10.0f }, {}, 2);
    // The point at y = 10 lies in the header; the same double-click at y = 120 would open the
    // editor instead.
    ASSERT_TRUE (verb->folded);
    EXPECT_EQ (verb->boxWidth(), 30);
    // boxWidth is only the width the box asks for. The component's real width changes when the
    // view lays out the strip, so both are checked.
    EXPECT_EQ (verb->getWidth(), 30) << "the strip was laid out again";
    EXPECT_EQ (verb->powerButton.getBounds().getWidth(), 20);
    EXPECT_EQ (verb->powerButton.getBounds().getHeight(), 20);
    EXPECT_FALSE (verb->removeButton.isVisible());
    // The fold is also stored in the view, under a key made from the name and the index, not only
    // in the box's own flag.
    EXPECT_TRUE (view->foldedDevices.contains (view->foldKey ("plugin:Verb", 0)));

    // A double-click anywhere on the folded box unfolds it.
    mouse (*verb, { 15.0f, 120.0f }, {}, 2);
    // The point at y = 120 would be in the body of an open box, but a folded one treats its whole
    // area as the place to unfold.
    EXPECT_FALSE (verb->folded);
    EXPECT_TRUE (verb->removeButton.isVisible());

    // Body double-clicks: a rack does nothing, anything else opens its editor.
    calls.clear();
    // The rack adds nothing to the list, so the two entries come from boxes 0 and 2. For the
    // sampler x = 300 is used, to the right of its waveform.
    mouse (*box (1), { 60.0f, 120.0f }, {}, 2);
    mouse (*verb, { 60.0f, 120.0f }, {}, 2);
    mouse (*box (2), { 300.0f, 120.0f }, {}, 2);
    EXPECT_EQ (calls.joinIntoString ("|"), "open 0|open 2");

    // A plain click selects; on a sampler without a sample a click in its waveform chooses one.
    calls.clear();
    mouse (*verb, { 60.0f, 100.0f }, {}, 1);
    // The size is asserted first because the following lines read element 0.
    ASSERT_EQ (view->selection.size(), 1u);
    EXPECT_EQ (view->selection[0], (DeviceChainView::SelKey { "plugin", -1, 0 }));
    const auto wave = box (2)->waveformArea();
    // The waveform runs from x = 8 to 150. That is why clicks at x = 300 count as outside it, and
    // why 38 is taken off the height: 30 above and 8 below.
    EXPECT_EQ (wave, juce::Rectangle<int> (8, 30, 142, box (2)->getHeight() - 38)) << "a 360 wide sampler's waveform";
    mouse (*box (2), wave.getCentre().toFloat(), {}, 1);
    EXPECT_EQ (calls.joinIntoString ("|"), "choose");
    // The selection still holds box 0 from the earlier click, which proves that choosing a file
    // left it alone.
    EXPECT_EQ (view->selection[0].pluginIndex, 0) << "the choosing click selects nothing";
    // Box 3 names no sample file either; its peaks are what make it count as loaded. The rectangle
    // measured on box 2 also fits here, as both are samplers of the same size.
    mouse (*box (3), wave.getCentre().toFloat(), {}, 1);
    EXPECT_EQ (view->selection[0].pluginIndex, 3) << "with a sample the click selects";
    mouse (*box (2), { 300.0f, 100.0f }, {}, 1);
    EXPECT_EQ (view->selection[0].pluginIndex, 2) << "outside the waveform the click selects";

    // A pop-up click opens the box's menu and selects nothing.
    mouse (*verb, { 60.0f, 100.0f }, juce::ModifierKeys::rightButtonModifier, 1);
    EXPECT_EQ (view->selection[0].pluginIndex, 2);
    // The call returns true only if a menu was open, and it also closes that menu so that it does
    // not linger into the next test.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the pop-up click opened the box's menu";
}

TEST_F (AppChainViewPluginBox, AZoomViewHidesRemovalAndNeverFoldsButKeepsTheKey)
{
    // With a type expanded the view shows that one device enlarged, and this has to be set before
    // show so that the sync already runs in that mode.
    view->expandedType = "comp";
    show ({ R"({"index":4,"name":"Verb","format":"vst3"})" });

    // The zoom view builds no plug-in boxes of its own: one is put in as a strip would.
    auto* b = view->pluginBoxes.add (new PluginBox (*view, 4, "Verb", "vst3", "external", false, hosted[0]));
    // No strip layout has sized this box, and the click position needs a header to land in.
    b->setSize (156, 180);
    EXPECT_FALSE (b->removeButton.isVisible());
    mouse (*b, { 60.0f, 10.0f }, {}, 2);
    EXPECT_FALSE (b->folded);
    // The double-click still records the fold under the box's key, while the box on screen stays
    // open.
    EXPECT_TRUE (view->foldedDevices.contains (view->foldKey ("plugin:Verb", 4)));
}

TEST_F (AppChainViewPluginBox, MenusOfEachKindAndTheirActions)
{
    record();
    // record leaves this callback out. With it set, menus can offer "Refresh preview"; the plain
    // plug-in in the presets test runs without it and has no such item.
    view->onRefreshPreview = [this] (int i, const juce::String& n) { calls.add ("refresh " + juce::String (i) + " " + n); };
    show ({ R"({"index":0,"name":"Rack","kind":"rack","rack":{}})",
            R"({"index":1,"name":"Synth","kind":"instrument"})",
            R"({"index":2,"name":"Odd","format":"vst3","quarantined":true})",
            R"({"index":3,"name":"Verb","format":"vst3"})",
            R"({"index":4,"name":"S","kind":"instrument","sampler":{"source":""}})" });
    // buildMenu fills this list with the sidechain sources it offered, and menuChosen needs the
    // same list to turn an id back into a name. It plays no part for the items in this test.
    juce::StringArray sources;

    // A rack has no editor item, and it is the one kind here that can be ungrouped.
    EXPECT_EQ (menuText (box (0)->buildMenu (sources)), "#Rack|Remove|-|Ungroup");
    // An instrument can be changed into another kind but not removed, so "Remove" is absent and
    // the three kinds take its place.
    EXPECT_EQ (menuText (box (1)->buildMenu (sources)),
               "#Synth|Open editor|-|Change to Synth (4OSC)|Change to Drum Kit|Change to Sampler|Refresh preview");
    // Quarantine shows twice: in the header, after two spaces, and in the item that now offers
    // trust in place of quarantine.
    EXPECT_EQ (menuText (box (2)->buildMenu (sources)),
               "#Odd  (quarantined)|Open editor|Remove|-|Wrap FX in parallel rack|Wrap FX in serial rack|-|Trust plugin (re-enable)|-|Group into rack");
    // With an empty source the sampler offers to load instead of replace, and there is no file to
    // reveal, so that item is disabled.
    EXPECT_EQ (menuText (box (4)->buildMenu (sources)),
               "#S|Open editor|-|Change to Synth (4OSC)|Change to Drum Kit|Change to Sampler|-|Load sample...|(Reveal in File Manager)|Refresh preview");

    calls.clear();
    // The ids are passed in directly, without opening a menu. 5, 6 and 7 ask for the synth, the
    // drum kit and the sampler, and the request carries the kind but no index.
    for (int id : { 5, 6, 7 })
        box (1)->menuChosen (id, {});
    // In order: open the editor, remove, wrap in parallel, wrap in series, quarantine and refresh
    // the preview. Changing any of these numbers in buildMenu alone would break the pairing.
    for (int id : { 1, 2, 3, 4, 8, 9 })
        box (3)->menuChosen (id, {});
    box (2)->menuChosen (14, {});
    box (0)->menuChosen (13, {});
    box (4)->menuChosen (10, {});
    EXPECT_EQ (calls.joinIntoString ("|"), "instrument synth|instrument drums|instrument sampler|open 3|remove 3 Verb|wrap parallel|wrap serial"
                                            "|quarantine Verb|refresh 3 Verb|trust Odd|ungroup 0|choose");
}

TEST_F (AppChainViewPluginBox, PresetsSidechainsAndGrouping)
{
    record();
    juce::var programs = json (R"({"programs":[],"current":-1})");
    juce::var side = json (R"({"can":true,"current":"","sources":["Kick","Bass"]})");
    // Both lambdas read the test's variables by reference, so assigning new values below changes
    // the next menu without setting callbacks or rebuilding the strip.
    view->pluginPrograms = [&] (int) { return programs; };
    view->pluginSidechain = [&] (int) { return side; };
    show ({ R"({"index":3,"name":"Verb","format":"vst3"})", R"({"index":5,"name":"Dly","format":"vst3"})",
            R"({"index":6,"name":"Chr","format":"vst3"})" });
    auto* verb = box (3);
    juce::StringArray sources;

    // An empty program list leaves a disabled item that says why. An empty current source puts the
    // tick on "None".
    EXPECT_EQ (menuText (verb->buildMenu (sources)),
               "#Verb|Open editor|Remove|-|Wrap FX in parallel rack|Wrap FX in serial rack|-|Quarantine plugin"
               "|-|(Preset  (none in this plug-in))|Sidechain from>[None*|Kick|Bass]|-|Group into rack");
    // "None" is not in the list. The listed sources therefore start one id later: 200 is none, 201
    // is Kick and 202 is Bass.
    EXPECT_EQ (sources.joinIntoString ("|"), "Kick|Bass");

    // 150 programs: the first 100, ids 100 to 199, the current one ticked.
    juce::Array<juce::var> names;
    for (int i = 0; i < 150; ++i)
        names.add ("P" + juce::String (i));
    programs = json (R"({"current":7})");
    // The names go in as an array built in code, because writing 150 of them into the JSON text
    // would only add clutter.
    programs.getDynamicObject()->setProperty ("programs", names);
    side = json (R"({"can":false,"current":"Bass","sources":["Kick","Bass"]})");
    // Emptied so that the ids chosen below refer to the sources of the menu built next.
    sources.clear();
    const auto menu = verb->buildMenu (sources);
    const auto ids = menuIds (menu);
    juce::Array<int> presetIds;
    for (int id : ids)
        if (id >= 100 && id < 200)
            presetIds.add (id);
    // P100 to P149 get no item: the ids from 200 up belong to the sidechain, so there is room for
    // exactly 100 presets.
    ASSERT_EQ (presetIds.size(), 100);
    EXPECT_EQ (presetIds.getFirst(), 100);
    EXPECT_EQ (presetIds.getLast(), 199);
    EXPECT_TRUE (menuText (menu).contains ("|P7*|")) << "the current program is ticked";
    // A plug-in without a sidechain input keeps the submenu, and its tick on Bass, but under a
    // disabled parent that gives the reason.
    EXPECT_TRUE (menuText (menu).contains ("(Sidechain from  (no sidechain input))>[None|Kick|Bass*]")) << menuText (menu);

    calls.clear();
    // The ids are turned back by subtraction: 142 - 100 is program 42, 200 is no source, and 202
    // is the second source, Bass. 240 lies beyond the two sources and ends up as an empty name,
    // the same as none.
    verb->menuChosen (142, sources);
    verb->menuChosen (200, sources);
    verb->menuChosen (202, sources);
    verb->menuChosen (240, sources);
    EXPECT_EQ (calls.joinIntoString ("|"), "program 3 42|sidechain 3 []|sidechain 3 [Bass]|sidechain 3 []");

    // Grouping: an unselected box is selected alone first; with two more selected it counts 3.
    view->selectPlugin (5, {});
    calls.clear();
    verb->menuChosen (12, sources);
    // Box 5 was selected, box 3's menu was used, and the count is 1: the selection was replaced,
    // not added to, before the callback ran.
    EXPECT_EQ (calls.joinIntoString ("|"), "group 1");
    ASSERT_EQ (view->selection.size(), 1u);
    EXPECT_EQ (view->selection[0].pluginIndex, 3);
    // Ctrl adds to the selection, so 5 and 6 join 3.
    view->selectPlugin (5, juce::ModifierKeys::ctrlModifier);
    view->selectPlugin (6, juce::ModifierKeys::ctrlModifier);
    ASSERT_EQ (view->selection.size(), 3u);
    // The item's wording counts the devices only when the box belongs to a selection of several.
    EXPECT_TRUE (menuText (verb->buildMenu (sources)).endsWith ("|-|Group 3 devices into rack"));
    calls.clear();
    verb->menuChosen (12, sources);
    EXPECT_EQ (calls.joinIntoString ("|"), "group 3") << "a selected box groups the whole selection";
}

TEST_F (AppChainViewPluginBox, DropsOntoSamplersAndKits)
{
    record();
    juce::TemporaryFile temp (".wav");
    // Four bytes are no playable sound, but these drop paths look only at the name and whether the
    // file exists.
    ASSERT_TRUE (temp.getFile().replaceWithText ("RIFF"));
    const auto path = temp.getFile().getFullPathName();
    show ({ R"({"index":0,"name":"Kit","kind":"instrument","drumkit":[{"note":36}]})",
            R"({"index":1,"name":"S","kind":"instrument","sampler":{}})", R"({"index":2,"name":"Verb","format":"vst3"})" });
    auto* kit = box (0);
    auto* sampler = box (1);

    struct PathCase { const char* path; bool audio; };
    // Capitals in the extension make no difference, and "/a/wav" is refused because it has the
    // letters but no extension.
    for (const auto& c : { PathCase { "/a/b.WAV", true }, { "/a/b.aif", true }, { "/a/b.aiff", true }, { "/a/b.mp3", true },
                           { "/a/b.Flac", true }, { "/a/b.ogg", true }, { "/a/b.mid", false }, { "/a/wav", false } })
        EXPECT_EQ (PluginBox::isAudioPath (c.path), c.audio) << c.path;

    // A drag from the browser carries a text of the form "pelbrowser:file:" followed by the path.
    // The source component is null, so the boxes have to work from the text and the position
    // alone.
    const juce::DragAndDropTarget::SourceDetails fromBrowser { juce::var ("pelbrowser:file:" + path), nullptr, { 100, 100 } };
    const juce::DragAndDropTarget::SourceDetails missing { juce::var ("pelbrowser:file:/no/such/file.wav"), nullptr, { 100, 100 } };
    const juce::DragAndDropTarget::SourceDetails device { juce::var ("pelbrowser:device:eq"), nullptr, { 100, 100 } };
    EXPECT_EQ (PluginBox::draggedFile (fromBrowser).getFullPathName(), path);
    // A device drag uses another prefix and yields an empty File, which is how the boxes tell it
    // from a sample.
    EXPECT_EQ (PluginBox::draggedFile (device), juce::File());

    // Interest: samplers and kits take audio files; a kit only one at a time.
    EXPECT_TRUE (sampler->isInterestedInDragSource (fromBrowser));
    EXPECT_TRUE (kit->isInterestedInDragSource (fromBrowser));
    EXPECT_FALSE (kit->isInterestedInDragSource (device));
    EXPECT_FALSE (box (2)->isInterestedInDragSource (fromBrowser));
    EXPECT_TRUE (kit->isInterestedInFileDrag ({ path }));
    EXPECT_FALSE (kit->isInterestedInFileDrag ({ path, path })) << "two files onto a kit are refused";
    // One audio file in the mix is enough for a sampler; the text file beside it does not spoil
    // the drop.
    EXPECT_TRUE (sampler->isInterestedInFileDrag ({ path, "/x/notes.txt" }));
    EXPECT_FALSE (sampler->isInterestedInFileDrag ({ "/x/notes.txt" }));
    EXPECT_FALSE (box (2)->isInterestedInFileDrag ({ path }));

    // The hover mark comes and goes.
    sampler->itemDragEnter (fromBrowser);
    EXPECT_TRUE (sampler->dragOver);
    sampler->itemDragExit (fromBrowser);
    EXPECT_FALSE (sampler->dragOver);

    calls.clear();
    sampler->itemDragEnter (fromBrowser);
    sampler->itemDropped (fromBrowser);
    EXPECT_FALSE (sampler->dragOver);
    // The file is looked up at the moment of the drop, so a path that no longer exists leaves no
    // entry in the list, not even a status.
    sampler->itemDropped (missing);
    kit->itemDropped (missing);
    sampler->filesDropped ({ path }, 20, 60);
    // The drop handler checks the count itself and does not rely on the drag having been refused
    // earlier. Two files give the status message, and an empty list gives nothing.
    kit->filesDropped ({ path, path }, 20, 60);
    kit->filesDropped ({}, 20, 60);
    EXPECT_EQ (calls.joinIntoString ("|"), "load " + path + "|load " + path + "|status drop one sample on a pad")
        << "a browser drop of a file that does not exist does nothing";
}

TEST_F (AppChainViewPluginBox, SamplerTooltipsAndRevealThroughTheHelper)
{
    // The folder's name is a shell command substitution. If revealing the file passed the path
    // through a shell, the command would run and leave a file called qv-plugin-box-x behind.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("$(touch qv-plugin-box-x)");
    ASSERT_TRUE (folder.createDirectory());
    const auto sample = folder.getChildFile ("kick.wav");
    ASSERT_TRUE (sample.replaceWithText ("RIFF"));
    // The real path is only known at run time, so "@" holds its place. The source makes the file
    // known to the menu, and the peaks make the box count as loaded.
    auto entry = juce::String (R"({"index":1,"name":"S","kind":"instrument","sampler":{"source":"@"},"peaks":[0.5,0.9,0.1]})")
                     .replace ("@", sample.getFullPathName());
    // The entry is passed as a raw pointer into the String, which stays valid because the String
    // lives to the end of the test.
    show ({ R"({"index":0,"name":"S","kind":"instrument","sampler":{}})", entry.toRawUTF8() });

    const auto inWave = box (0)->waveformArea().getCentre();
    EXPECT_EQ (box (0)->tooltipAt (inWave),
               "Sample\nClick to choose a file, or drop one from the browser or the file manager. Double-click the box for the full editor.");
    // The loaded sampler talks of replacing, the empty one of choosing, matching what a click in
    // the waveform does.
    EXPECT_EQ (box (1)->tooltipAt (inWave),
               "Sample\nDrop a file here to replace the sample (right-click: Replace, Reveal). Double-click the box for the full editor.");
    EXPECT_EQ (box (1)->tooltipAt ({ 300, 100 }), "") << "no tooltip outside the waveform";

    juce::StringArray sources;
    EXPECT_TRUE (menuText (box (1)->buildMenu (sources)).contains ("|-|Replace sample...|Reveal in File Manager"));

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Id 11 is the reveal item, enabled here because the file exists.
    box (1)->menuChosen (11, {});
    // The command names its file without a folder, so the file would land in whatever directory
    // the command ran in. The three likely ones are looked at: the current directory, the sample's
    // folder and its parent.
    EXPECT_FALSE (cwd.getChildFile ("qv-plugin-box-x").exists()) << "the folder's name ran no command";
    EXPECT_FALSE (folder.getChildFile ("qv-plugin-box-x").exists());
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("qv-plugin-box-x").exists());
    folder.deleteRecursively();
}

TEST_F (AppChainViewPluginBox, TheLookWritesHostedEntriesIntoStandingBoxes)
{
    show ({ R"({"index":0,"name":"Kit","kind":"instrument","drumkit":[{"note":36,"name":"Kick"}]})",
            R"({"index":1,"name":"S","kind":"instrument","sampler":{"attack_ms":3},"peaks":[0.1,0.2]})",
            R"({"index":2,"name":"Verb","format":"vst3","enabled":true,"latency_ms":1})",
            R"({"index":3,"name":"Rack","kind":"rack","rack":{"chains":[{"name":"A","volume_db":0}]}})" });
    // The count is compared after each look. The pointers below stay good only as long as the
    // strip is not rebuilt.
    const auto rebuilds = view->rebuilds;
    auto* kit = box (0);
    auto* sampler = box (1);
    auto* verb = box (2);
    auto* rack = box (3);

    // Unlike show, this leaves the last signature in place, so the sync can see that the same
    // boxes are wanted and write only their values.
    auto look = [this] (std::initializer_list<const char*> entries)
    {
        hosted.clear();
        for (const auto* e : entries)
            hosted.add (json (e));
        view->syncFromChain();
    };

    // New peaks with the same settings keep the old peaks; a pad field the pads don't show
    // keeps the old pads; a missing "enabled" leaves the power as it is.
    look ({ R"({"index":0,"name":"Kit","kind":"instrument","drumkit":[{"note":36,"name":"Kick"}]})",
            R"({"index":1,"name":"S","kind":"instrument","sampler":{"attack_ms":3},"peaks":[0.9,0.9,0.9]})",
            R"({"index":2,"name":"Verb","format":"vst3","latency_ms":4.5})",
            R"({"index":3,"name":"Rack","kind":"rack","rack":{"chains":[{"name":"A","volume_db":-6}]}})" });
    // Asserted before the old pointers are used: after a rebuild they would refer to deleted
    // boxes.
    ASSERT_EQ (view->rebuilds, rebuilds) << "values only: the strip stands";
    ASSERT_EQ (box (0), kit);
    // Three peaks arrived, but attack_ms is still 3, so the sampler keeps its first two.
    EXPECT_EQ (sampler->peaks.size(), 2);
    EXPECT_TRUE (verb->enabled);
    EXPECT_TRUE (verb->powerButton.getToggleState());
    EXPECT_DOUBLE_EQ (verb->latencyMs, 4.5);
    EXPECT_DOUBLE_EQ ((double) rack->rackSurface->rackDesc["chains"][0]["volume_db"], -6.0) << "every look's rack reaches the surface";

    // Changed settings bring the peaks; a renamed pad the pads; "enabled" the power.
    look ({ R"({"index":0,"name":"Kit","kind":"instrument","drumkit":[{"note":36,"name":"Snare"}]})",
            R"({"index":1,"name":"S","kind":"instrument","sampler":{"attack_ms":40},"peaks":[0.9,0.9,0.9]})",
            R"({"index":2,"name":"Verb","format":"vst3","enabled":false,"latency_ms":4.5})",
            R"({"index":3,"name":"Rack","kind":"rack","rack":{"chains":[{"name":"A","volume_db":-6}]}})" });
    ASSERT_EQ (view->rebuilds, rebuilds);
    // attack_ms went from 3 to 40, and with that change the same three peaks are now taken over.
    EXPECT_EQ (sampler->peaks.size(), 3);
    EXPECT_DOUBLE_EQ ((double) sampler->sampler["attack_ms"], 40.0);
    EXPECT_EQ (kit->drumPads[0]["name"].toString(), "Snare");
    EXPECT_FALSE (verb->enabled);
    EXPECT_FALSE (verb->powerButton.getToggleState());
    // The tag is made from the current latency each time it is asked for, so the value written by
    // the look shows without a rebuild.
    EXPECT_EQ (verb->headerTag(), "VST3" + juce::String::fromUTF8 (" \xc2\xb7 ") + "4.5 MS");
}

TEST_F (AppChainViewPluginBox, ARacksSurfaceReachesTheWindowWithTheRacksIndex)
{
    record();
    // These four rack callbacks are not part of record. The arguments are printed as one-line JSON
    // so that they fit into the joined list.
    view->onRackCommand = [this] (int i, const juce::String& key, const juce::var& args)
    {
        calls.add ("rack " + juce::String (i) + " " + key + " " + juce::JSON::toString (args, true));
    };
    view->onArmRackMacro = [this] (int i, int macro) { calls.add ("arm " + juce::String (i) + " " + juce::String (macro)); };
    view->onOpenRackPlugin = [this] (int i, int chain, int slot) { calls.add ("plugin " + juce::String (i) + " " + juce::String (chain) + " " + juce::String (slot)); };
    view->onOpenRackDevice = [this] (int i, int chain, const juce::String& type, int occ)
    {
        calls.add ("device " + juce::String (i) + " " + juce::String (chain) + " " + type + " " + juce::String (occ));
    };
    show ({ R"({"index":6,"name":"Rack","kind":"rack","rack":{"chains":[{"name":"A"}]}})" });
    auto& surface = *box (6)->rackSurface;
    ASSERT_TRUE (surface.isVisible());
    // The surface keeps 5 pixels free on each side, 26 at the top for the header and 4 at the
    // bottom, hence 10 off the width and 30 off the height.
    EXPECT_EQ (surface.getBounds(), juce::Rectangle<int> (5, 26, box (6)->getWidth() - 10, box (6)->getHeight() - 30));

    // The surface's own callbacks are called as it would call them. They do not carry the rack's
    // index; the box adds the 6. The status text alone passes through without it.
    surface.onCommand ("rack.set_chain", json (R"({"chain":0})"));
    surface.onStatus ("hello");
    surface.onArmMacro (2);
    surface.onOpenPlugin (0, 1);
    surface.onOpenDevice (0, "comp", 1);
    EXPECT_EQ (calls.joinIntoString ("|"), R"(rack 6 rack.set_chain {"chain": 0}|status hello|arm 6 2|plugin 6 0 1|device 6 0 comp 1)");

    box (6)->setFolded (true);
    EXPECT_FALSE (surface.isVisible()) << "a folded rack hides its surface";
}

TEST_F (AppChainViewPluginBox, TheBodyKnobPathIsOneGesturePerKey)
{
    record();
    // The counter is static and may already have been raised by other tests, so only the
    // difference is compared.
    const auto touched = DeviceChainView::twinTouched().load();
    view->hostedKnob (false, "attack_ms", 10.0, false);
    view->hostedKnob (false, "attack_ms", 25.0, false);
    // Two unfinished moves of the same knob share one open gesture, which keeps the latest value,
    // 25.
    ASSERT_EQ (view->openGestures.size(), 1u);
    EXPECT_EQ (view->openGestures[0].key, "sampler:attack_ms");
    // The predicate accepts every gesture, so all open ones are closed, and each sends its last
    // value once more as final.
    view->closeOpenGestures ([] (const DeviceChainView::OpenGesture&) { return true; });
    // A change that arrives already final needs no gesture, so none is left open afterwards.
    view->hostedKnob (true, "gate", 0.5, true);
    EXPECT_TRUE (view->openGestures.empty());
    EXPECT_EQ (calls.joinIntoString ("|"), "sampler attack_ms=10|sampler attack_ms=25|sampler attack_ms=25 final|arp gate=0.5 final")
        << "closing the gesture replays its last value as final, once";
    // Three knob calls and the one replay on closing make four; the replay counts as a touch too.
    EXPECT_EQ (DeviceChainView::twinTouched().load() - touched, 4);
}

TEST_F (AppChainViewPluginBox, SwitchingAPlugInOffGoesThroughThePowerPath)
{
    juce::StringArray power;
    view->onPluginPower = [&] (int i, bool on, bool group) { power.add (juce::String (i) + (on ? " on" : " off") + (group ? " group" : "")); };
    show ({ R"({"index":2,"name":"Verb","format":"vst3"})" });
    auto* verb = box (2);
    // triggerClick only posts the click, so nothing has happened when it returns. The message loop
    // has to run until the callback arrives.
    verb->powerButton.triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! power.isEmpty(); }, 5000));
    EXPECT_EQ (power.joinIntoString ("|"), "2 off");
    // The box updates its own state right away instead of waiting for the next look. It started
    // switched on, as its entry gives no "enabled".
    EXPECT_FALSE (verb->enabled);
}

TEST_F (AppChainViewPluginBox, AStripOfEveryKindAsTheProgramPaintsIt)
{
    RackSurface::macrosOpen = true;
    juce::Image picture (juce::Image::RGB, 300, 200, true);
    {
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3060a0), 0, 0, juce::Colour (0xffa06030), 300, 200, false));
        g.fillAll();
        g.setColour (juce::Colours::white);
        g.drawText ("EDITOR", picture.getBounds(), juce::Justification::centred);
    }
    view->pluginPreview = [&] (const juce::String& n) { return n == "Space Verb" ? picture : juce::Image(); };
    view->setSize (2600, 260);

    juce::String pads = "[";
    // Builds sixteen pads with notes 36 to 51, named "Pad 1" to "Pad 16".
    for (int i = 0; i < 16; ++i)
        pads << (i > 0 ? "," : "") << R"({"note":)" << (36 + i) << R"(,"name":"Pad )" << (i + 1) << "\"}";
    pads << "]";
    juce::String peaks = "[";
    // A sine that dies away around the middle: it stays between 0.05 and 0.95, so the peaks keep
    // within 0 to 1.
    for (int i = 0; i < 144; ++i)
        peaks << (i > 0 ? "," : "") << juce::String (0.5 + 0.45 * std::sin (i * 0.3) * std::exp (-i / 60.0), 3);
    peaks << "]";

    // The two long entries are kept in named strings because show receives plain pointers, which
    // must stay valid through the call.
    const auto kit = R"({"index":0,"name":"Kit","kind":"instrument","drumkit":)" + pads + "}";
    const auto sampler = R"({"index":1,"name":"Sampler","kind":"instrument","sampler":{"sample":"kick.wav","start":0.1,"end":0.9},"peaks":)" + peaks + "}";
    show ({ R"({"index":2,"name":"Arp","kind":"arp","arp":{"style":"up","rate_beats":0.25},"held":[60,64,67]})",
            kit.toRawUTF8(), sampler.toRawUTF8(),
            R"({"index":3,"name":"Space Verb","format":"vst3","latency_ms":2.54})",
            R"({"index":4,"name":"Rack","kind":"rack","rack":{"name":"Rack","chains":[{"name":"Low","devices":[{"name":"Comp"}]},{"name":"Mid"},{"name":"High"}],"macros":[{"name":"Drive","value":0.4}]}})",
            R"({"index":5,"name":"Broken","format":"lv2","failed":true})" });
    ASSERT_EQ (view->pluginBoxes.size(), 6);
    // The same rule as at height 200: the picture is 260 - 40 = 220 high, so 300 x 220 / 200 = 330
    // wide, plus 12.
    EXPECT_EQ (box (3)->boxWidth(), 342) << "300 x 200 in a view 260 high: 330 + 12";

    const auto image = paintBox (*view);
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (image, "chain-view-plugin-boxes.png"));

    // The same view as a window of its own on the display, read back from the X server.
    view->setBounds (0, 40, 1900, 260);
    view->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    view->setVisible (true);
    view->toFront (false);
    // The window appears some time after it is asked for, and reading it back before then would
    // not give the painted strip.
    ASSERT_TRUE (qtest::x11::waitUntilShown (*view)) << "the strip never showed on the display";
    const auto file = qtest::buildDir().getChildFile ("screenshots/chain-view-plugin-boxes-window.png");
    // JUCE hands out the X window id as a pointer, so it goes through an integer of pointer size
    // before becoming the unsigned long that X uses.
    ASSERT_TRUE (qtest::x11::saveWindowPng ((unsigned long) (juce::pointer_sized_int) view->getWindowHandle(), file));
    const auto shot = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (shot.isValid());
    // A window that was shown but not painted would give a single colour, and this catches it even
    // though the file itself is valid.
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, { 0, 0, 600, 200 }));
    view->removeFromDesktop();
}

TEST_F (AppChainViewPluginBox, AKitsPadsTakeDropsPressesAndTooltipsAndASamplersKnobsWriteThroughTheView)
{
    record();
    view->onAuditionNote = [this] (int note) { calls.add ("audition " + juce::String (note)); };
    juce::TemporaryFile temp (".wav");
    ASSERT_TRUE (temp.getFile().replaceWithText ("RIFF"));
    const auto path = temp.getFile().getFullPathName();
    show ({ R"({"index":0,"name":"Kit","kind":"instrument","drumkit":[{"note":36,"name":"Kick"},{"note":38,"name":"Snare"}]})",
            R"({"index":1,"name":"S","kind":"instrument","sampler":{"attack_ms":3}})" });
    auto* kit = box (0);
    auto* sampler = box (1);
    ASSERT_NE (kit, nullptr);
    ASSERT_NE (sampler, nullptr);

    // The points come from the box's own layout, so the test holds if the size or arrangement of
    // the pads changes.
    const auto kick = kit->padRect (0, kit->bodyArea()).getCentre();
    const auto snare = kit->padRect (1, kit->bodyArea()).getCentre();
    // One pixel inside the body's corner lies in the margin around the pads. The -1 asserted below
    // confirms that, as the miss further down depends on it.
    const juce::Point<int> between (kit->bodyArea().getX() + 1, kit->bodyArea().getY() + 1);
    ASSERT_EQ (kit->padAt (kick), 0);
    ASSERT_EQ (kit->padAt (between), -1);

    // Drops: onto a pad it loads that pad's note; between pads it says where to drop.
    kit->filesDropped ({ path }, kick.x, kick.y);
    kit->filesDropped ({ path }, between.x, between.y);
    const juce::DragAndDropTarget::SourceDetails ontoSnare { juce::var ("pelbrowser:file:" + path), nullptr, snare };
    kit->itemDragEnter (ontoSnare);
    // The hover mark follows the position carried in the drag details, and the drop clears it back
    // to -1.
    EXPECT_EQ (kit->dropPad, 1);
    kit->itemDropped (ontoSnare);
    EXPECT_EQ (kit->dropPad, -1);
    // The pads are reported by note, 36 and 38, not by their places 0 and 1. A miss gives the
    // status text and loads nothing.
    EXPECT_EQ (calls.joinIntoString ("|"), "pad 36 " + path + "|status drop the sample onto a pad|pad 38 " + path);

    // A press on a pad auditions it; the tooltip names it.
    calls.clear();
    mouse (*kit, snare.toFloat(), {}, 1);
    // Looks for the one entry instead of comparing the whole list, so other calls caused by the
    // same click do not matter.
    EXPECT_TRUE (calls.contains ("audition 38")) << calls.joinIntoString ("|");
    EXPECT_EQ (kit->tooltipAt (kick), juce::String::fromUTF8 ("Kick  (note 36)\nClick to audition it \xc2\xb7 drop a file to load one \xc2\xb7 "
                                                              "right-click for Load / Clear \xc2\xb7 double-click the box for the kit's full editor."));

    // The sampler's body knobs are made with the box and write through the view's one path.
    ASSERT_EQ (sampler->knobs.size(), 3);
    calls.clear();
    // Synchronous notification runs the knob's listeners before setValue returns, so the list can
    // be read at once. Only the start is compared, which leaves open whether the change is also
    // marked final.
    sampler->knobs[0]->setValue (250.0, juce::sendNotificationSync);
    EXPECT_TRUE (calls.joinIntoString ("|").startsWith ("sampler attack_ms=250")) << calls.joinIntoString ("|");
}
