// The chain view's strip on a recording host: the frame (tooltips, meter column, veil, add
// tile, zoom close button), the rule that rebuilds only on structural changes, the layout
// with its gutter meters, and the selection with its click rules across rebuilds.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/faces/FaceFramework.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace chainview_strip_test
{
    /** A face that claims no knob: the box takes the face's width. */
    class SlotFace : public juce::Component, public devicegraphs::KnobFace
    {
    public:
        juce::Array<devicegraphs::FaceSlot> slots;
        juce::Array<devicegraphs::FaceSlot> faceSlots() const override     { return slots; }
        void paint (juce::Graphics& g) override                              { g.fillAll (juce::Colour (0xff204060)); }
    };
}

namespace
{
    using chainview_test::RecordingHost;

    // Every test starts with a fresh recording host and one view on it. The view's callbacks only
    // count or note what they are told, so a test reads its outcome from these members, from the
    // host's recorded calls and from the view's own state.
    class DawChainViewStrip : public ::testing::Test
    {
    protected:
        // Declared ahead of the view and so destroyed after it, because the view still commits and
        // posts through this host while it is being destroyed.
        RecordingHost host;
        std::unique_ptr<DeviceChainView> view;
        // The answer of the hostedPlugins callback. The callback reads this member at the time of
        // the call, so a test changes the array and the next sync sees the change without setting
        // the callback again.
        juce::Array<juce::var> hosted;
        juce::StringArray undoNames;
        int collapses = 0, selections = 0;

        // The size matters to many of the numbers below: of the 1200 pixels the meter column takes
        // 12, which leaves the viewport 1188.
        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            view->nodeId = "Vox";
            view->setSize (1200, 260);
            view->hostedPlugins = [this] { return hosted; };
            view->onCollapse = [this] { ++collapses; };
            view->onSelectDevice = [this] { ++selections; };
            view->onBeginUndo = [this] (const juce::String& name) { undoNames.add (name); };
        }

        // The view goes while the host and the members its callbacks capture are still alive. A
        // test that has already destroyed the view itself leaves a null pointer here, on which
        // reset does nothing.
        void TearDown() override { view.reset(); }

        /** Sets the chain the engine plays and the view edits, and looks at it. */
        void show (const juce::String& json, bool look = true)
        {
            host.setChainJson (json);
            // The monitor gets the same chain as the view, because the placing of devices behind
            // plug-ins and the gutter taps read the monitor as well as the entries.
            host.monitor.applyDeviceChain (host.chain, true);

            // Without the look the view still stands on its earlier chain, which lets a test
            // observe the first sync itself.
            if (look)
                view->syncFromChain();
        }

        static juce::var plugin (int index, const juce::String& name, const juce::String& kind, const juce::String& itemId = {})
        {
            // The returned var takes over the reference count of this object, so nothing has to
            // delete it. Copies of the var share the object, which is why a test can change a
            // property inside the hosted array in place.
            auto* o = new juce::DynamicObject();
            o->setProperty ("index", index);
            o->setProperty ("name", name);
            o->setProperty ("kind", kind);
            o->setProperty ("item_id", itemId);
            return juce::var (o);
        }

        /** The strip, left to right: a device box as type#occ, "EQ", "DYN", a plug-in as p<index>. */
        juce::String order() const
        {
            juce::StringArray out;

            for (auto* c : view->stripOrder)
            {
                // A new key for each box, so nothing carries over from the box before it.
                DeviceChainView::SelKey key;
                view->keyForBox (c, key);
                // The plug-in question comes first, as a plug-in is told by its index and not by
                // type and occurrence. An eq key with a negative occurrence stands for the whole
                // bank, which is why all the eq entries of a chain show up as a single "EQ".
                out.add (key.isPlugin() ? "p" + juce::String (key.pluginIndex)
                                        : key.type == "eq" && key.occ < 0 ? juce::String ("EQ")
                                        : key.type == "dynamic_eq" ? juce::String ("DYN")
                                        : key.type + "#" + juce::String (key.occ));
            }

            return out.joinIntoString (" ");
        }

        // The selection in its stored order as type:number, where the number is the plug-in index
        // for a plug-in and the occurrence for a device. The whole equalizer bank reads "eq:-1",
        // and an empty selection gives an empty string.
        juce::String keys() const
        {
            juce::StringArray out;

            for (const auto& k : view->selection)
                out.add (k.type + ":" + juce::String (k.isPlugin() ? k.pluginIndex : k.occ));

            return out.joinIntoString (" ");
        }

        // The index counts boxes on the strip, not chain entries: several eq entries share one
        // box, and plug-ins count too. There is no range check, so a test has to know how many
        // boxes stand. The pointer is good only until the next rebuild.
        juce::Component* box (int i) const      { return view->stripOrder[(size_t) i]; }

        // Calls the mouse handlers directly, without a window or a message loop. Press and release
        // share one position and one time, with a click count of one and no drag, so the pair can
        // only be read as a plain click.
        void click (juce::Component* c, juce::ModifierKeys mods = {})
        {
            const juce::Point<float> at (10.0f, 60.0f);
            const auto now = juce::Time::getCurrentTime();
            // The press carries the left button on top of the given modifiers, and the release
            // below carries the modifiers alone, as the button is up by then.
            juce::MouseEvent down (juce::Desktop::getInstance().getMainMouseSource(), at, mods.withFlags (juce::ModifierKeys::leftButtonModifier),
                                   1.0f, 0, 0, 0, 0, c, c, now, at, now, 1, false);
            c->mouseDown (down);
            juce::MouseEvent up (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0, 0, 0, 0, c, c, now, at, now, 1, false);
            c->mouseUp (up);
        }

        juce::Image paintView()
        {
            // The image starts out cleared to transparent, so whatever a test finds in it was
            // painted by the view or its children.
            juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
            juce::Graphics g (image);
            view->paintEntireComponent (g, true);
            return image;
        }
    };
}

TEST_F (DawChainViewStrip, TheFrameItsTooltipsMeterColumnAndZoomKey)
{
    EXPECT_EQ (view->addTile.getTooltip(),
               "Add a device\nOpens the device menu for this track's chain. You can also drag one in from the browser.");
    EXPECT_EQ (view->closeButton.getTooltip(), "Close\nCollapses the expanded device back into the chain. The device itself stays.");
    EXPECT_EQ (view->removeTooltip(), "Remove\nTakes this device off the chain. Ctrl+Z puts it back.");
    // The column is 12 wide at the right edge: 1200 - 12 = 1188, which is also where the viewport
    // ends.
    EXPECT_EQ (view->meterArea, juce::Rectangle<int> (1188, 0, 12, 260));
    EXPECT_EQ (view->viewport.getBounds(), juce::Rectangle<int> (0, 0, 1188, 260));

    // With 8 pixels the column cannot have its 12. It shrinks to the view's width, and the
    // viewport is left with zero and not with a negative width.
    view->setSize (8, 100);
    EXPECT_EQ (view->meterArea.getWidth(), 8) << "a narrow view is all meter";
    EXPECT_EQ (view->viewport.getWidth(), 0);

    // The zoomed type is set before the resize, because it is the resize that puts the close
    // button in its place.
    view->expandedType = "comp";
    view->setSize (900, 300);
    // The viewport is 900 - 12 = 888 wide. The button starts 32 before that edge, at 856, and
    // being 22 wide ends at 878, clear of the meter column.
    EXPECT_EQ (view->closeButton.getBounds(), juce::Rectangle<int> (888 - 32, 4, 22, 22));

    // A button that already has a tooltip keeps it when it gets the header style.
    juce::TextButton tipped ("x");
    tipped.setTooltip ("Mine");
    DeviceChainView::styleHeaderX (tipped);
    EXPECT_EQ (tipped.getTooltip(), "Mine");
}

TEST_F (DawChainViewStrip, TheAddTileShowsTheChainKeyOnlyWhenTallEnough)
{
    // One height below the limit and one right on it: 40 must paint no text, 48 must.
    for (const int h : { 40, 48 })
    {
        view->addTile.setSize (26, h);
        juce::Image image (juce::Image::ARGB, 26, h, true);
        juce::Graphics g (image);
        view->addTile.paintEntireComponent (g, true);
        int textPixels = 0;

        // Only the lower part of the tile is searched, away from its edges: rows 26 to 33 at
        // height 40 and rows 26 to 41 at height 48, in columns 6 to 19.
        for (int y = 26; y < h - 6; ++y)
            for (int x = 6; x < 20; ++x)
            {
                const auto c = image.getPixelAt (x, y);   // the text's pale grey, not the key's colour
                textPixels += c.getAlpha() > 128 && c.getBrightness() > 0.6f && c.getSaturation() < 0.25f ? 1 : 0;
            }

        // A single matching pixel counts as text, so the check does not depend on the font's exact
        // shapes.
        EXPECT_EQ (textPixels > 0, h >= 48) << h;
    }
}

TEST_F (DawChainViewStrip, TheVeilFollowsTheRefusalAndPaintsTheFrozenNotice)
{
    juce::String refusal = juce::String::fromUTF8 ("a VCA has no devices \xe2\x80\x94 it moves its members' faders. Select a track or a group.");
    // The refusal is captured by reference, so a change to the string is what the view gets at its
    // next question. The veil itself follows only when reflectLock() asks again.
    view->addRefusal = [&refusal] { return refusal; };
    view->reflectLock();
    ASSERT_TRUE (view->veil.isVisible());
    EXPECT_EQ (view->veil.getTooltip(), refusal);
    EXPECT_EQ (view->veil.getBounds(), view->getLocalBounds());

    // The painted notice is the frozen one whatever the refusal says: bright text in the middle.
    const auto image = paintView();
    int bright = 0;

    // Row 130 is the middle of the 260 high view, and columns 400 to 799 are the middle third of
    // its width. One bright pixel on that line is enough.
    for (int x = 400; x < 800; ++x)
        bright += image.getPixelAt (x, 130).getBrightness() > 0.5f ? 1 : 0;

    EXPECT_GT (bright, 0);
    EXPECT_LT (image.getPixelAt (50, 30).getBrightness(), 0.2f) << "the veil darkens the view";

    // An empty refusal means that nothing stands against adding, so the next reflectLock() takes
    // the veil away.
    refusal = {};
    view->reflectLock();
    EXPECT_FALSE (view->veil.isVisible());
}

TEST_F (DawChainViewStrip, MeterResetDoubleClicksAndDropPlacement)
{
    show (R"({"entries": [{"type": "comp"}]})");
    // Builds a left-button event at a point inside the given component, with a click count of two.
    // The same event serves the presses and the double clicks, as the handlers are called by name.
    auto mouse = [] (juce::Component* c, juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0,
                                 c, c, now, at, now, 2, false);
    };

    // A held peak that differs from the reset value of -100, so that both outcomes can be told
    // apart.
    view->outHeldDb = -3.0f;
    view->mouseDown (mouse (box (0), { 5.0f, 5.0f }));
    EXPECT_EQ (view->outHeldDb, -3.0f) << "a press on a box leaves the meter";
    // x = 1194 lies inside the column, which runs from 1188 to 1199.
    view->mouseDown (mouse (view.get(), { 1194.0f, 100.0f }));
    EXPECT_EQ (view->outHeldDb, -100.0f) << "a press in the meter column resets it";

    // The same double click is sent twice, first with no zoomed type and then with one. Only the
    // second may ask the window to collapse, so the counter goes from 0 to 1.
    view->mouseDoubleClick (mouse (&view->strip, { 900.0f, 100.0f }));
    EXPECT_EQ (collapses, 0) << "the main view stays";
    view->expandedType = "comp";
    view->mouseDoubleClick (mouse (&view->strip, { 900.0f, 100.0f }));
    EXPECT_EQ (collapses, 1);

    // No plug-in is hosted here, so a place this far to the right comes back as an empty string.
    EXPECT_EQ (view->placeAtX (1000), "");
}

TEST_F (DawChainViewStrip, DestroyingTheViewCommitsAnOpenGestureAndReportsItFirst)
{
    show (R"({"entries": [{"type": "comp", "threshold_db": -18}]})");
    // The last argument false leaves the gesture open, as during a knob drag: the value is in the
    // chain, but no commit and no post has happened yet.
    view->editParam ("comp", 0, "threshold_db", -22.0, false);
    ASSERT_EQ (view->openGestures.size(), 1u);
    view.reset();
    // The order matters as much as the count: the commit is recorded before the post. The view is
    // gone by now, so the host's record is the only witness.
    EXPECT_EQ (host.ops ("commit post").joinIntoString (" "), "commit post");
    // The value is the last one set, written with four decimals: -22.0 becomes -22.0000.
    EXPECT_EQ (host.posts().joinIntoString ("|"), "/api/device_param?device_type=comp&occurrence=0&param=threshold_db&value=-22.0000");
}

TEST_F (DawChainViewStrip, SeveralScheduledRebuildsCostOneRebuild)
{
    // The view is not made to look here, so the new chain is still unseen when the scheduled looks
    // arrive.
    show (R"({"entries": [{"type": "comp"}]})", false);
    // Both counters are taken as a baseline, because setting up the view may already have moved
    // them.
    const int rebuilt = view->rebuilds, looks = view->chainSyncs;

    for (int i = 0; i < 3; ++i)
        view->scheduleRebuild();

    // Each scheduled look runs from the message loop, so the loop has to be pumped until the three
    // syncs are in. The first one rebuilds and takes over the chain's signature; the later two
    // find it unchanged.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return view->chainSyncs == looks + 3; }, 5000));
    EXPECT_EQ (view->rebuilds, rebuilt + 1);
    EXPECT_EQ (view->chainSyncs - looks - 1, 2) << "the other two only sync";

    // A look posted for a view that is gone does nothing.
    view->scheduleRebuild();
    view.reset();
    // The condition never holds, so the loop is pumped for the whole time limit and the posted
    // look gets its chance to run.
    qtest::pumpUntil ([] { return false; }, 50);
}

TEST_F (DawChainViewStrip, OnlyStructuralChangesRebuild)
{
    // The chain before and after, whether going from one to the other must rebuild, and the name
    // of a change to make to the hosted plug-ins in between.
    struct Case { const char* before; const char* after; bool rebuilds; juce::String plugins; };
    // New values, the power state and the channel are synced into standing boxes. A saturation
    // that gains bands, a return list that gains a device, and a plug-in's name, quarantine or
    // rack chains change what has to be built. A plug-in's power and latency do not.
    const Case cases[] = {
        { R"([{"type":"comp","threshold_db":-18}])", R"([{"type":"comp","threshold_db":-30}])", false, {} },
        { R"([{"type":"comp"}])", R"([{"type":"comp","enabled":false}])", false, {} },
        { R"([{"type":"comp"}])", R"([{"type":"comp","channel":"side"}])", false, {} },
        { R"([{"type":"saturation"}])", R"([{"type":"saturation","low":{"drive_db":3}}])", true, {} },
        { R"([{"type":"send_return","return_entries":[]}])", R"([{"type":"send_return","return_entries":[{"type":"return_reverb"}]}])", true, {} },
        { R"([{"type":"comp"}])", R"([{"type":"comp"}])", true, "rename" },
        { R"([{"type":"comp"}])", R"([{"type":"comp"}])", true, "quarantine" },
        { R"([{"type":"comp"}])", R"([{"type":"comp"}])", true, "rack" },
        { R"([{"type":"comp"}])", R"([{"type":"comp"}])", false, "power" },
        { R"([{"type":"comp"}])", R"([{"type":"comp"}])", false, "latency" },
    };

    for (const auto& c : cases)
    {
        // The plug-ins are made anew for each case, because the changes below are written into the
        // objects themselves and would otherwise leak into the next case.
        hosted = { plugin (0, "Verb", "external") };
        hosted.add (plugin (1, "Bus", "rack"));
        hosted.getReference (1).getDynamicObject()->setProperty ("rack", juce::JSON::parse (R"({"chains":[{"name":"A","plugins":[]}]})"));
        show (juce::String (R"({"entries": )") + c.before + "}");
        // Taken after the first show, so that building the starting chain is not counted.
        const int rebuilt = view->rebuilds;
        const juce::String change (c.plugins);

        if (change == "rename")          hosted.getReference (0).getDynamicObject()->setProperty ("name", "Verb 2");
        if (change == "quarantine")      hosted.getReference (0).getDynamicObject()->setProperty ("quarantined", true);
        if (change == "power")           hosted.getReference (0).getDynamicObject()->setProperty ("enabled", false);
        if (change == "latency")         hosted.getReference (0).getDynamicObject()->setProperty ("latency_ms", 12.0);
        // The rack goes from one inner chain to two, which is a change of structure although the
        // plug-in count stays the same.
        if (change == "rack")
            hosted.getReference (1).getDynamicObject()->setProperty ("rack", juce::JSON::parse (R"({"chains":[{"name":"A","plugins":[]},{"name":"B","plugins":[]}]})"));

        show (juce::String (R"({"entries": )") + c.after + "}");
        EXPECT_EQ (view->rebuilds > rebuilt, c.rebuilds) << c.before << " -> " << c.after << " " << c.plugins;
    }

    // A sync writes the new value into the standing box.
    show (R"({"entries": [{"type":"comp","threshold_db":-18}]})");
    auto* comp = dynamic_cast<DeviceChainView::DeviceBox*> (box (0));
    ASSERT_NE (comp, nullptr);
    show (R"({"entries": [{"type":"comp","threshold_db":-30}]})");
    EXPECT_EQ (comp, dynamic_cast<DeviceChainView::DeviceBox*> (box (0))) << "the same box stands";
    // The first knob of the compressor box is its threshold, and it has followed the chain from
    // -18 to -30.
    EXPECT_EQ (comp->knobs[0]->getValue(), -30.0);
}

TEST_F (DawChainViewStrip, SignatureAndWhatTheStripShows)
{
    // The parsed value is a temporary, so the array is copied out of it within this statement.
    const auto entries = *juce::JSON::parse (R"([{"type":"gain"},{"type":"eq"},{"type":"saturation","low":{}},
        {"type":"send_return","return_entries":[{"type":"return_reverb"}]}])").getArray();
    // Each entry gives its type and a closing dot. A saturation with a low band adds ":mb", and a
    // send_return adds a colon and the types nested in it, so both changes alter the signature
    // without a new entry.
    EXPECT_EQ (DeviceChainView::chainSig (entries), "gain.eq.saturation:mb.send_return:return_reverb.");

    struct Case { const char* chain; const char* zoomType; int zoomOcc; const char* order; int collapses; };
    // The eq entries share one box at the first one's place, and imager and band_width get no box.
    // A zoom shows the one occurrence asked for, or every box of the type at -1. Occurrence 2 of
    // two eq entries does not exist, so the strip is empty and one collapse is asked for.
    const Case cases[] = {
        { R"([{"type":"eq"},{"type":"comp"},{"type":"eq"},{"type":"tilt"}])", "", -1, "EQ comp#0 tilt#0", 0 },
        { R"([{"type":"imager"},{"type":"band_width"},{"type":"comp"},{"type":"imager"},{"type":"comp"}])", "", -1, "comp#0 comp#1", 0 },
        { R"([{"type":"eq"},{"type":"comp"},{"type":"eq"}])", "eq", 1, "EQ", 0 },
        { R"([{"type":"eq"},{"type":"comp"},{"type":"eq"}])", "eq", 2, "", 1 },
        { R"([{"type":"eq"},{"type":"comp"},{"type":"comp"}])", "comp", 1, "comp#1", 0 },
        { R"([{"type":"comp"},{"type":"comp"}])", "comp", -1, "comp#0 comp#1", 0 },
    };

    for (const auto& c : cases)
    {
        hosted = { plugin (0, "Synth", "instrument"), plugin (1, "Verb", "external") };
        view->expandedType = c.zoomType;
        view->expandedOccurrence = c.zoomOcc;
        collapses = 0;
        // Clearing the signature forces a rebuild, since two neighbouring cases can have the same
        // chain and differ only in the zoom.
        view->lastSignature = {};
        show (juce::String (R"({"entries": )") + c.chain + "}");
        // In the main view the instrument leads and the effect closes the strip; a zoom view
        // leaves both out. The collapse callback only counts here, so the zoom is still set after
        // a collapse was asked for.
        const juce::String expected = view->isZoomView() ? juce::String (c.order) : juce::String ("p0 ") + c.order + " p1";
        EXPECT_EQ (order(), expected) << c.chain << " " << c.zoomType;
        EXPECT_EQ (collapses, c.collapses) << c.chain << " " << c.zoomType << " " << c.zoomOcc;
    }
}

TEST_F (DawChainViewStrip, DevicesPlacedAfterAPlugInStandBehindIt)
{
    struct Case { const char* parts; bool pluginShown; const char* order; };
    const Case cases[] = {
        { "fx1", true, "comp#0 tilt#0 p3 gate#0" },     // right behind the plug-in
        { "fx1", false, "comp#0 tilt#0 gate#0" },       // the plug-in is gone: the end
        { "", true, "comp#0 gate#0 tilt#0 p3" },        // not a chain part: its chain place
    };

    for (const auto& c : cases)
    {
        hosted = {};

        if (c.pluginShown)
            hosted.add (plugin (3, "Verb", "external", "fx1"));

        // An empty string gives no tokens, so the third case has no chain parts at all, and
        // "after" is then ignored.
        host.monitor.setChainParts (juce::StringArray::fromTokens (c.parts, " ", ""));
        view->lastSignature = {};
        // The entries are the same for all cases. Only the known parts and the plug-in's presence
        // decide whether the gate goes behind the plug-in, to the end, or stays second.
        show (R"({"entries": [{"type":"comp"},{"type":"gate","after":"fx1"},{"type":"tilt"}]})");
        EXPECT_EQ (order(), c.order) << c.parts << " " << c.pluginShown;
    }
}

TEST_F (DawChainViewStrip, ClickRulesSelectAloneToggleAndRange)
{
    hosted = { plugin (5, "Verb", "external") };
    show (R"({"entries": [{"type":"comp"},{"type":"eq"},{"type":"gate"},{"type":"tilt"}]})");
    ASSERT_EQ (order(), "comp#0 EQ gate#0 tilt#0 p5");

    click (box (0));
    EXPECT_EQ (keys(), "comp:0");
    click (box (2), juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (keys(), "comp:0 gate:0");
    click (box (2), juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (keys(), "comp:0") << "a second Ctrl-click removes it";
    // A plain click on the box that is already the only one selected. It is the start of the Shift
    // range that follows, and it is reported like the others.
    click (box (0));
    click (box (4), juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (keys(), "comp:0 eq:-1 gate:0 tilt:0 plugin:5") << "the range in display order, bank and plug-in included";
    // Five clicks so far, and each one has told the window once, including the one that took a key
    // away.
    EXPECT_EQ (selections, 5);
    // The plug-in is among the five selected, but the question is answered only when it is
    // selected alone.
    EXPECT_EQ (view->selectedPluginIndex(), -1);
    click (box (4));
    EXPECT_EQ (view->selectedPluginIndex(), 5);
}

TEST_F (DawChainViewStrip, TheSelectionFollowsInsertionsAndRemovals)
{
    show (R"({"entries": [{"type":"gate"},{"type":"comp"}]})");
    click (box (1));
    ASSERT_EQ (keys(), "comp:0");
    show (R"({"entries": [{"type":"comp"},{"type":"gate"},{"type":"comp"}]})");
    EXPECT_EQ (keys(), "comp:1") << "a compressor went in before it: the same device stays selected";
    // The view's own note of which occurrence it took off. The chain alone shows one compressor
    // fewer, not which one went; with the note, the key comp:1 is dropped.
    view->removalPending = true;
    view->removedType = "comp";
    view->removedOccurrence = 1;
    show (R"({"entries": [{"type":"comp"},{"type":"gate"}]})");
    EXPECT_EQ (keys(), "") << "its removal drops it";

    view->selection = { { "comp", 0, -1 }, { "comp", 1, -1 }, { "comp", 2, -1 } };
    // Occurrence 0 goes, and the ones behind it move down by one: 1 becomes 0 and 2 becomes 1.
    view->applyRemovalToSelection ("comp", 0);
    EXPECT_EQ (keys(), "comp:0 comp:1");
    view->selection = { { "comp", 0, -1 }, { "comp", 1, -1 }, { "comp", 2, -1 } };
    // Something new takes occurrence 1, so 0 keeps its number while 1 and 2 become 2 and 3. The
    // inserted device itself is not selected.
    view->applyInsertionToSelection ("comp", 1);
    EXPECT_EQ (keys(), "comp:0 comp:2 comp:3");

    // A plug-in that left the track: its key goes, without telling the window.
    hosted = { plugin (2, "Verb", "external") };
    show (R"({"entries": [{"type":"comp"}]})");
    click (box (1));
    ASSERT_EQ (keys(), "plugin:2");
    const int told = selections;
    hosted = {};
    show (R"({"entries": [{"type":"comp"}]})");
    EXPECT_EQ (keys(), "");
    EXPECT_EQ (selections, told);
}

TEST_F (DawChainViewStrip, FoldsAndGesturesAcrossRebuilds)
{
    // A fold is kept under node, type and occurrence, not in the box, which is how it can outlast
    // the boxes. It is set before the first look, so the box is built folded.
    view->foldedDevices.add ("Vox|comp#1");
    show (R"({"entries": [{"type":"comp"},{"type":"comp"}]})");
    // The box is looked up again at every call, because a rebuild replaces the boxes and would
    // leave a kept pointer dangling.
    auto folded = [this] (int i) { return dynamic_cast<DeviceChainView::DeviceBox*> (box (i))->folded; };
    EXPECT_FALSE (folded (0));
    EXPECT_TRUE (folded (1));
    EXPECT_EQ (box (1)->getWidth(), 30);
    view->scheduleRebuild();
    view->syncFromChain();
    EXPECT_TRUE (folded (1)) << "the fold outlives the rebuild";

    view->expandedType = "comp";
    view->expandedOccurrence = 1;
    view->lastSignature = {};
    view->syncFromChain();
    // Only the zoomed compressor stands on the strip now, so index 0 is comp#1, the one whose fold
    // is still noted.
    EXPECT_FALSE (folded (0)) << "a zoom view shows it unfolded";
    view->expandedType = {};

    // A device gesture closes at a rebuild; a band gesture stays while its band does.
    show (R"({"entries": [{"type":"comp"},{"type":"eq"},{"type":"eq"},{"type":"eq"}]})");
    view->editParam ("comp", 0, "threshold_db", -30.0, false);
    // Band 2 is the third eq entry. It is left open as well, which makes two gestures of different
    // families.
    view->eqSetQ (2, 3.0, false);
    ASSERT_EQ (view->openGestures.size(), 2u);
    view->lastSignature = {};
    view->syncFromChain();
    ASSERT_EQ (view->openGestures.size(), 1u);
    EXPECT_EQ (view->openGestures[0].family, "eq");
    // With two bands left, index 2 names no band any more, so its gesture has to close too.
    show (R"({"entries": [{"type":"comp"},{"type":"eq"},{"type":"eq"}]})");
    EXPECT_TRUE (view->openGestures.empty());
}

TEST_F (DawChainViewStrip, LayoutGutterMetersAndTaps)
{
    // A tilt with a face is 300 wide, a de-esser with a face 460.
    view->setSize (800, 260);
    show (R"({"entries": [{"type":"tilt"},{"type":"deess"}]})");
    // The stage at which the engine runs each entry, counted from 1. A gutter meter reads the tap
    // in front of its box, one below the box's stage: stage 1 gives tap 0 and stage 2 gives tap 1.
    host.monitor.entrySlot[0].store (1);
    host.monitor.entrySlot[1].store (2);

    for (int i = 0; i < 2; ++i)
        dynamic_cast<DeviceChainView::DeviceBox*> (box (i))->setFace (std::make_unique<chainview_strip_test::SlotFace>());

    // The meters are made first and the strip laid out after, as the layout also places the
    // meters.
    view->layOutGutterMeters();
    view->layoutStrip();
    ASSERT_EQ (view->gutterMeters.size(), 2);
    EXPECT_EQ (view->addTile.getBounds(), juce::Rectangle<int> (6, 4, 26, 252)) << "the add tile leads the strip";
    EXPECT_EQ (view->gutterMeters[0]->getBounds(), juce::Rectangle<int> (38, 8, 8, 260 - 16));
    EXPECT_EQ (view->gutterMeters[0]->tap, 0) << "the first box reads the chain input";
    EXPECT_EQ (view->gutterMeters[1]->getX(), 358);
    EXPECT_EQ (view->gutterMeters[1]->tap, 1);
    // The parts stand 6 apart: the tile ends at 32, the meter runs from 38 to 46, and the box
    // starts at 52. It ends at 352, so the next meter is at 358 and the next box at 372.
    EXPECT_EQ (box (0)->getBounds(), juce::Rectangle<int> (52, 4, 300, 252));
    EXPECT_EQ (box (1)->getBounds(), juce::Rectangle<int> (372, 4, 460, 252));
    // The last box ends at 372 + 460 = 832, and 6 more of margin make 838, wider than the view, so
    // the strip scrolls.
    EXPECT_EQ (view->strip.getWidth(), 838);
    view->setSize (1500, 260);
    // The content needs less than the view offers now, so the strip widens to 1500.
    EXPECT_EQ (view->strip.getWidth(), 1500);
}

TEST_F (DawChainViewStrip, GuttersBetweenStagesHostedEffectsAndInstruments)
{
    // The meters are listed per box with "-" for none. In the signature each box gives its stage,
    // with "=" when it shares the stage of the box before it, and -1 stands for a plug-in.
    struct Case { const char* chain; std::vector<int> stages; std::vector<juce::var> plugins; const char* meters; const char* sig; };
    const Case cases[] = {
        // Two devices in one stage: no meter between them; the first reads the chain input.
        { R"([{"type":"eq"},{"type":"tilt"},{"type":"comp"}])", { 1, 1, 2 }, {}, "0 - 1", "1,1=,2," },
        // A hosted effect between two devices: no meter in front of it, nor of the device after it.
        { R"([{"type":"comp"},{"type":"gate","after":"fx"},{"type":"tilt","after":"fx"}])", { 1, 2, 3 }, { plugin (0, "Fx", "external", "fx") },
          "0 - - 2", "1,-1,2,3," },
        // Instruments only: none.
        { R"([])", {}, { plugin (0, "Synth", "instrument"), plugin (1, "Arp", "arp") }, "- -", "-1,-1," },
    };

    for (const auto& c : cases)
    {
        hosted.clearQuick();
        for (const auto& p : c.plugins)
            hosted.add (p);

        host.monitor.setChainParts ({ "fx" });
        show (juce::String (R"({"entries": )") + c.chain + "}");

        // All 128 places are written, with 0 for the unused ones, so that no stage of the case
        // before stays behind.
        for (size_t i = 0; i < 128; ++i)
            host.monitor.entrySlot[i].store (i < c.stages.size() ? (std::int16_t) c.stages[i] : (std::int16_t) 0);

        view->layOutGutterMeters();
        juce::StringArray meters;

        // gutterSlots has one place for each box and holds null where a gutter has no meter.
        for (auto* m : view->gutterSlots)
            meters.add (m != nullptr ? juce::String (m->tap) : juce::String ("-"));

        EXPECT_EQ (meters.joinIntoString (" "), c.meters) << c.chain;
        EXPECT_EQ (view->currentGutterTapSig(), c.sig) << c.chain;
    }
}

TEST_F (DawChainViewStrip, ZoomViewGrowsTheBoxToFillTheViewport)
{
    view->expandedType = "eq";
    // The meter column takes 12 of the 1012, which leaves a round 1000 for the viewport.
    view->setSize (1012, 260);
    show (R"({"entries": [{"type":"eq"}]})");
    ASSERT_EQ (view->viewport.getWidth(), 1000);
    EXPECT_EQ (box (0)->getBounds().getX(), 6);
    EXPECT_EQ (box (0)->getWidth(), 986) << "(1000 - 6 - 8) / 400 times wider";

    view->expandedType = "flanger";
    view->setSize (1012, 260);
    show (R"({"entries": [{"type":"flanger"}]})");
    EXPECT_EQ (view->addTile.isVisible(), false);
}

TEST_F (DawChainViewStrip, BoxTapsAtTheTableEdges)
{
    juce::String json = R"({"entries": [)";
    // The loop makes entries 0 to 130, which puts the compressor at index 131, past the 128 places
    // of the stage table. Its tap must be -1 and not a read beyond the end.
    for (int i = 0; i < 131; ++i)
        json << (i > 0 ? "," : "") << R"({"type":"gain"})";
    json << R"(,{"type":"comp"}]})";
    host.setChainJson (json);
    const auto entries = *host.chain["entries"].getArray();
    DeviceChainView::DeviceBox far (*view, "comp", 0, entries.getLast(), 130);
    EXPECT_EQ (view->boxTap (&far), -1);

    show (R"({"entries": [{"type":"comp"}]})");
    // The bank's box is made although the chain holds no eq entry, so the box exists while there
    // is nothing to look up for it.
    view->ensureEqBox();
    EXPECT_EQ (view->boxTap (view->eqBox.get()), -1) << "no eq entry";
    EXPECT_EQ (view->boxTap (nullptr), -1);
    EXPECT_EQ (view->lastEntryOfType ("eq"), -1);
}
