// The chain view's structure edits on a recording host: reordering by drag (the new order,
// the placements around hosted effects, the drop mark, the drag out of the view), copying,
// pasting and the selection as command arguments, and deleting the selection.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/look/PelPalette.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

namespace
{
    using chainview_test::RecordingHost;

    // Fixture for the view's edits. Tests call the view's methods directly and then read three
    // traces: the chain held by the host, the calls the host recorded (commits and posts), and the
    // texts gathered from the view's callbacks. host is declared before view because the view is
    // built on a reference to it and must be destroyed first.
    class AppChainViewReorder : public ::testing::Test
    {
    protected:
        RecordingHost host;
        std::unique_ptr<DeviceChainView> view;
        // The view fetches this list through a lambda, so a test fills it before show() for the
        // plug-ins to get their boxes.
        juce::Array<juce::var> hosted;
        juce::StringArray statuses, removed;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            view->nodeId = "Vox";
            view->setSize (1900, 260);
            view->hostedPlugins = [this] { return hosted; };
            view->onStatus = [this] (const juce::String& s) { statuses.add (s); };
            // Kept as type and occurrence, so removing the second compressor is noted as "comp#1".
            view->onDeviceRemoved = [this] (const juce::String& t, int o) { removed.add (t + "#" + juce::String (o)); };
        }

        // The view's callbacks capture this fixture, so the view goes while the members they use
        // are still alive.
        void TearDown() override { view.reset(); }

        /** Sets the chain the engine plays and the view edits, and builds the strip for it. */
        void show (const juce::String& json, const juce::String& key = "Vox")
        {
            // The key is set before the sync because it decides what the chain allows: a width is
            // fixed in place under "Vox" but an ordinary device under "master".
            view->nodeId = key;
            host.setChainJson (json);
            host.monitor.applyDeviceChain (host.chain, true);
            // Forgetting the signature makes the sync build the strip even when the same JSON is
            // shown again, as the placement test does. Boxes fetched before a show() must be
            // looked up again afterwards.
            view->lastSignature = {};
            view->syncFromChain();
            // Clearing comes last, so that the traces hold only what the test itself does after
            // show().
            host.calls.clear();
            statuses.clear();
            removed.clear();
        }

        static juce::var plugin (int index, const juce::String& kind, const juce::String& itemId = {})
        {
            // The returned var takes a counted reference to the object, so nothing has to delete
            // it.
            auto* o = new juce::DynamicObject();
            o->setProperty ("index", index);
            o->setProperty ("name", "P" + juce::String (index));
            o->setProperty ("kind", kind);
            // This is the id that an entry's "after" names: an effect with id "fx1" is what
            // {"type":"gate","after":"fx1"} stands behind.
            o->setProperty ("item_id", itemId);
            return juce::var (o);
        }

        /** The chain's entries as type (":" tag when tagged, "@" placement when placed). */
        juce::String entries() const
        {
            // An entry {"type":"comp","tag":"b","after":"fx1"} is written "comp:b@fx1", so a
            // single string comparison covers order, identity and placement.
            juce::StringArray out;

            // getArray() gives null when there is no entries array, so such a chain reads as an
            // empty string instead of failing here.
            if (auto* list = host.chain["entries"].getArray())
                for (auto& e : *list)
                    out.add (e["type"].toString() + (e.hasProperty ("tag") ? ":" + e["tag"].toString() : juce::String())
                             + (e.hasProperty ("after") ? "@" + e["after"].toString() : juce::String()));

            return out.joinIntoString (" ");
        }

        /** The box of the strip standing for the key ("EQ", "DYN", "p3", "comp#1"). */
        juce::Component* boxFor (const juce::String& name) const
        {
            for (auto* c : view->stripOrder)
            {
                DeviceChainView::SelKey key;
                view->keyForBox (c, key);
                // A hosted plug-in goes by its index, and both band types by one fixed name
                // because a single box stands for the whole bank. Other boxes carry their
                // occurrence, counted from 0.
                const auto text = key.isPlugin() ? "p" + juce::String (key.pluginIndex)
                                : key.type == "eq" ? juce::String ("EQ")
                                : key.type == "dynamic_eq" ? juce::String ("DYN")
                                : key.type + "#" + juce::String (key.occ);

                if (text == name)
                    return c;
            }

            // This marks the test as failed but does not stop it, so callers have to cope with the
            // null that follows.
            ADD_FAILURE() << "no box " << name;
            return nullptr;
        }

        /** Drags a box so that its centre stands at strip x, and drops it. */
        void dropWithCentreAt (juce::Component* box, int centreX)
        {
            // A failed ASSERT leaves only this helper; the calling test runs on.
            ASSERT_NE (box, nullptr);
            // reorderDrag takes the box's left edge. Subtracting the same halved width that
            // centreOf adds lets a centre survive the round trip exactly, for odd widths too.
            view->reorderDrag (*box, centreX - box->getWidth() / 2);
            view->reorderDrop();
        }

        int centreOf (const juce::String& name) const
        {
            auto* c = boxFor (name);
            return c != nullptr ? c->getX() + c->getWidth() / 2 : 0;
        }

        juce::String postsJoined() const     { return host.posts().joinIntoString ("\n"); }
    };

    /** A desktop window that can carry drags, holding the view a little below its top. */
    struct ReorderDragHost : juce::Component, juce::DragAndDropContainer
    {
        // The view becomes a child without changing owner: the fixture still holds it, and this
        // window must go before TearDown.
        explicit ReorderDragHost (DeviceChainView& v)
        {
            setSize (1900, 360);
            addAndMakeVisible (v);
            // The 60 px above the view leave room for mouse positions with a negative y in view
            // coordinates that are still inside the window.
            v.setBounds (0, 60, 1900, 260);
            addToDesktop (0);
            setVisible (true);
        }
    };
}

TEST_F (AppChainViewReorder, ADropRewritesTheOrderFromWhereTheBoxesStand)
{
    struct Case
    {
        const char* name;
        const char* key;
        const char* chain;
        const char* dragged;
        const char* target;     // "left", "right", or "<box>-" / "<box>+" for just before or after that box's centre
        const char* entries;
        const char* order;      // the order report, without its prefix
        int commits;
    };

    // The gain stays first and does not appear in the order report. The "after" list has one item
    // for each device in the order, "-" meaning no placement. In the two width rows the same drag
    // to the far right ends before the width on a track but behind it on the master.
    const Case cases[] = {
        { "the EQ first", "Vox", R"({"entries":[{"type":"gain"},{"type":"comp","tag":"a"},{"type":"eq"},{"type":"comp","tag":"b"}]})",
          "EQ", "left", "gain eq comp:a comp:b", "order=eq#0,comp#0,comp#1&after=-,-,-", 1 },
        { "the bank moves as one block", "Vox",
          R"({"entries":[{"type":"eq","tag":"x"},{"type":"comp"},{"type":"eq","tag":"y"},{"type":"gate"}]})",
          "EQ", "right", "comp gate eq:x eq:y", "order=comp#0,gate#0,eq#0,eq#1&after=-,-,-,-", 1 },
        { "a track's strip width keeps its place", "Vox", R"({"entries":[{"type":"comp"},{"type":"gate"},{"type":"width"}]})",
          "comp#0", "right", "gate comp width", "order=gate#0,comp#0,width#0&after=-,-,-", 1 },
        { "the master's width is a device like any", "master", R"({"entries":[{"type":"comp"},{"type":"gate"},{"type":"width"}]})",
          "comp#0", "right", "gate width comp", "order=gate#0,width#0,comp#0&after=-,-,-", 1 },
        { "a tilt between the bands", "Vox", R"({"entries":[{"type":"tilt"},{"type":"eq"},{"type":"eq"}]})",
          "tilt#0", "right", "eq eq tilt", "order=eq#0,eq#1,tilt#0&after=-,-,-", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hosted = {};
        show (c.chain, c.key);
        auto* box = boxFor (c.dragged);
        const juce::String target (c.target);
        // Both positions lie far outside the 1900 px view, so the box's centre passes every
        // neighbour's centre whatever the box widths are.
        dropWithCentreAt (box, target == "left" ? -2000 : 5000);

        EXPECT_EQ (entries(), c.entries);
        EXPECT_EQ (postsJoined(), juce::String ("/api/device_order?") + c.order);
        EXPECT_EQ (host.count ("commit"), c.commits);
        EXPECT_EQ (view->strip.reorderMark, -1) << "the mark goes with the drop";
    }
}

TEST_F (AppChainViewReorder, PlacementsAroundAHostedEffectAndADropThatChangesNothing)
{
    hosted = { plugin (3, "external", "fx1") };
    // The same id has to appear in the hosted list, here, and in the entry's "after" for comp#1 to
    // be placed behind the plug-in.
    host.monitor.setChainParts ({ "fx1" });
    const auto* chain = R"({"entries":[{"type":"comp","tag":"a"},{"type":"gate"},{"type":"comp","tag":"b","after":"fx1"}]})";
    show (chain);
    ASSERT_EQ (view->stripOrder.size(), 4u);
    EXPECT_EQ (view->stripOrder[2], boxFor ("p3")) << "comp#0 gate#0 p3 comp#1 as the rebuild places them";

    // From after the plug-in to before it: the order of devices stays, the placement goes.
    dropWithCentreAt (boxFor ("comp#1"), centreOf ("p3") - 2);
    EXPECT_EQ (entries(), "comp:a gate comp:b");
    // A drop that alters a placement makes two commits even though the sequence of entries is the
    // same as before.
    EXPECT_EQ (host.ops ("commit live").joinIntoString (" "), "commit commit") << "the order, then the placement";
    EXPECT_EQ (postsJoined(), "/api/device_order?order=comp#0,gate#0,comp#1&after=-,-,-");

    // And back behind it, ahead of the gate's new place: the placement is the plug-in's id.
    show (chain);
    // Two pixels past the plug-in's centre are enough to land behind it, yet still ahead of
    // comp#1. The entries keep their sequence; only the gate gains "after", while comp:b keeps the
    // one it had.
    dropWithCentreAt (boxFor ("gate#0"), centreOf ("p3") + 2);
    EXPECT_EQ (entries(), "comp:a gate@fx1 comp:b@fx1");
    EXPECT_EQ (postsJoined(), "/api/device_order?order=comp#0,gate#0,comp#1&after=-,fx1,fx1");
    EXPECT_EQ (host.count ("commit"), 2);

    // Released where it started: it snaps back, nothing is committed or reported.
    show (chain);
    auto* gate = boxFor ("gate#0");
    const auto slot = gate->getBounds();
    // Three pixels carry the gate's centre past no neighbour's centre, so the drop finds the
    // arrangement unchanged.
    view->reorderDrag (*gate, slot.getX() + 3);
    EXPECT_EQ (gate->getX(), slot.getX() + 3);
    view->reorderDrop();
    EXPECT_EQ (gate->getBounds(), slot);
    EXPECT_TRUE (host.calls.empty());
}

TEST_F (AppChainViewReorder, TheDropMarkStandsAtTheNeighbourTheBoxWouldLandBefore)
{
    hosted = { plugin (0, "instrument"), plugin (3, "external", "fx1") };
    show (R"({"entries":[{"type":"comp"},{"type":"gate"},{"type":"tilt"}]})");
    // These pointers stay good for the whole test because show() is not called again.
    auto* comp = boxFor ("comp#0");
    auto* gate = boxFor ("gate#0");
    auto* tilt = boxFor ("tilt#0");
    auto* effect = boxFor ("p3");

    // x is the left edge handed to reorderDrag, not a centre. The marks are worked out here,
    // before any drag, while the boxes still rest in their slots.
    struct Case { juce::Component* dragged; int x; int mark; };
    // The mark stands 3 px left of the neighbour the box would precede, or 3 px right of the last
    // one. In the third row the tilt's centre falls on the compressor's right edge: past that
    // box's centre but short of the gate's, so the mark belongs to the gate.
    const Case cases[] = {
        { gate, 5000, effect->getRight() + 3 },                    // right of every neighbour
        { gate, -2000, comp->getX() - 3 },                         // left of all: the instrument box is no neighbour
        { tilt, comp->getRight() - tilt->getWidth() / 2, gate->getX() - 3 },
    };

    for (const auto& c : cases)
    {
        view->reorderDrag (*c.dragged, c.x);
        // The computed mark and the one stored for painting must agree, since the drag sets the
        // second.
        EXPECT_EQ (view->reorderMarkFor (*c.dragged), c.mark);
        EXPECT_EQ (view->strip.reorderMark, c.mark);
        // Laying out puts the dragged box back in its slot and clears the mark, so each row starts
        // from the same positions.
        view->layoutStrip();
    }

    // The strip paints the mark where it stands; the view as the program shows it during a drag.
    view->reorderDrag (*tilt, gate->getX() + gate->getWidth() / 2 - 1 - tilt->getWidth() / 2);
    // The tilt's centre was put one pixel left of the gate's centre, the last position that still
    // counts as before it.
    const int mark = view->strip.reorderMark;
    ASSERT_EQ (mark, gate->getX() - 3);
    // The image starts fully transparent, so a pixel the strip does not paint keeps alpha 0.
    juce::Image under (juce::Image::ARGB, view->strip.getWidth(), view->strip.getHeight(), true);
    {
        juce::Graphics g (under);
        // Calling paint directly draws the strip without its child boxes, so no box can cover the
        // mark.
        view->strip.paint (g);
    }
    EXPECT_EQ (under.getPixelAt (mark, view->strip.getHeight() / 2), PelPalette::accent);
    // Four pixels to the right nothing is painted, which bounds the width of the mark.
    EXPECT_EQ (under.getPixelAt (mark + 4, view->strip.getHeight() / 2).getAlpha(), 0);

    juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
    {
        juce::Graphics g (image);
        // Unlike the direct call above, this also draws the children, so the boxes appear in the
        // picture.
        view->paintEntireComponent (g, true);
    }
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (image, "chain-view-reorder.png"));
    view->layoutStrip();
    EXPECT_EQ (view->strip.reorderMark, -1);
}

TEST_F (AppChainViewReorder, ApplyOrderTakesNamedEntriesAndKeepsTheRestByTheirNeighbours)
{
    struct Case { const char* order; const char* entries; };
    // Entries that are not named follow their nearest earlier neighbour, or stay in front if they
    // have none. For "eq#1,eq#0" the named ones give eq:b eq:a; gain has nothing before it and
    // leads, and comp goes behind eq:a. In the last row the repeated comp#0 counts once, and the
    // negative and unknown names are ignored.
    const Case cases[] = {
        { "eq#5,comp#0", "gain eq:a comp eq:b" },     // no sixth eq: the chain stays as it was
        { "eq#1,eq#0", "gain eq:b eq:a comp" },       // comp followed eq#0, its nearest earlier neighbour
        { "comp,eq", "gain comp eq:a eq:b" },         // bare types take all of them
        { "comp#0,comp#0,eq#-1,x#1", "gain eq:a comp eq:b" },
    };

    for (const auto& c : cases)
    {
        show (R"({"entries":[{"type":"gain"},{"type":"eq","tag":"a"},{"type":"comp"},{"type":"eq","tag":"b"}]})");
        view->applyOrder (juce::StringArray::fromTokens (c.order, ",", ""));
        EXPECT_EQ (entries(), c.entries) << c.order;
        // applyOrder commits even when the order comes out the same, whereas a drop that changes
        // nothing makes no call at all.
        EXPECT_EQ (host.count ("commit"), 1) << c.order;
    }

    // Without an entries array nothing happens.
    show (R"({"other": 1})");
    view->applyOrder ({ "comp#0" });
    EXPECT_TRUE (host.calls.empty());
}

TEST_F (AppChainViewReorder, LeavingTheViewByMoreThanTwelvePixelsStartsTheDragOut)
{
    // Being local, the window is destroyed before TearDown releases the view, and the mouse,
    // declared after it, goes before the window.
    ReorderDragHost window (*view);
    qtest::PeerMouse mouse (window);
    show (R"({"entries":[{"type":"comp"},{"type":"comp"},{"type":"gate"}]})");
    auto* second = boxFor ("comp#1");
    ASSERT_NE (second, nullptr);
    const auto slot = second->getBounds();
    // The grab point is 30 px in from the box's left edge, converted because the mouse works in
    // view coordinates.
    const auto start = view->getLocalPoint (second, juce::Point<int> (30, 10));

    mouse.down (*view, start);
    mouse.drag (*view, start + juce::Point<int> (60, 0));
    EXPECT_GE (view->strip.reorderMark, 0) << "reordering";
    // The limit is exclusive: y = -12 still reorders, y = -13 leaves.
    mouse.drag (*view, { start.x + 60, -12 });
    EXPECT_FALSE (window.isDragAndDropActive()) << "12 px above keeps reordering";
    EXPECT_GE (view->strip.reorderMark, 0);
    mouse.drag (*view, { start.x + 60, -13 });
    ASSERT_TRUE (window.isDragAndDropActive()) << "13 px above starts the drag out";
    // The text holds the type, the occurrence and, after the bar, the key of the chain the device
    // comes from.
    EXPECT_EQ (window.getCurrentDragDescription().toString(), "peldevice:comp:1|Vox");
    EXPECT_EQ (view->strip.reorderMark, -1);
    EXPECT_EQ (second->getBounds(), slot) << "the box went back to its slot";
    mouse.up (*view, { start.x + 60, -13 });
    // The container may need the message loop to finish its drag after the button is released, so
    // the test waits, with a limit, before it goes on.
    qtest::pumpUntil ([&window] { return ! window.isDragAndDropActive(); }, 2000);
    EXPECT_TRUE (host.calls.empty()) << "no reorder follows the drag out";

    // The same box dragged along the strip by its title past the gate, and released there.
    show (R"({"entries":[{"type":"comp","tag":"a"},{"type":"comp","tag":"b"},{"type":"gate"}]})");
    // show() rebuilt the strip, so the box is fetched anew. The start point still fits because the
    // new chain has the same types in the same order.
    second = boxFor ("comp#1");
    const auto pastGate = view->getLocalPoint (&view->strip, juce::Point<int> (boxFor ("gate#0")->getRight() + 20, 0));
    mouse.down (*view, start);
    mouse.drag (*view, start + juce::Point<int> (3, 0));
    EXPECT_EQ (view->strip.reorderMark, -1) << "3 px is no reorder yet";
    // The pointer ends 20 px past the gate's right edge and holds the box 30 px from its left, so
    // the box starts 10 px inside that edge and its centre is well beyond the gate's.
    mouse.drag (*view, { pastGate.x, start.y });
    mouse.up (*view, { pastGate.x, start.y });
    EXPECT_EQ (entries(), "comp:a gate comp:b");
    EXPECT_EQ (postsJoined(), "/api/device_order?order=comp#0,gate#0,comp#1&after=-,-,-");

    // With an empty key the bar is left out as well. An occurrence of -1 stands for a whole bank.
    EXPECT_EQ (deviceDragPayload ("comp", 1, {}), "peldevice:comp:1");
    EXPECT_EQ (deviceDragPayload ("eq", -1, "bus:2"), "peldevice:eq:-1|bus:2");

    // Without a drag container the reorder goes on whatever the height.
    window.removeChildComponent (view.get());
    view->setBounds (0, 0, 1900, 260);
    // The view no longer has a window to send mouse input through, so an event 400 px above it is
    // made by hand and passed straight in.
    const juce::MouseEvent far (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, -400.0f }, {}, 1.0f, 0, 0, 0, 0,
                                view.get(), view.get(), juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    EXPECT_FALSE (view->maybeStartCrossDrag (*second, far, "comp", 1));
}

//==============================================================================

TEST_F (AppChainViewReorder, CopyingTakesWhatTheSelectionCovers)
{
    hosted = { plugin (2, "external", "fx") };
    show (R"({"entries":[{"type":"gain"},{"type":"eq","tag":"e0"},{"type":"comp","tag":"c0"},{"type":"eq","tag":"e1"},
                         {"type":"comp","tag":"c1"}]})");

    // A key is type, occurrence, plug-in index. Occurrence -1 covers all devices of the type, and
    // the index is -1 for built-in devices. Hosted plug-ins are not chain entries, so selecting
    // one copies nothing, and a device covered by two keys is copied once.
    struct Case { std::vector<DeviceChainView::SelKey> keys; const char* tags; };
    const Case cases[] = {
        { { { "eq", -1, -1 } }, "e0 e1" },
        { { { "comp", 1, -1 } }, "c1" },
        { { { "plugin", -1, 2 } }, "" },
        { { { "comp", 0, -1 }, { "comp", -1, -1 } }, "c0 c1" },
    };

    for (const auto& c : cases)
    {
        view->selection = c.keys;
        juce::StringArray tags;

        for (auto& e : view->copySelectedDeviceEntries())
            tags.add (e["tag"].toString());

        EXPECT_EQ (tags.joinIntoString (" "), c.tags);
    }
}

TEST_F (AppChainViewReorder, PastingAddsWhatFitsAndNotesTheRest)
{
    // The dash is not ASCII, so the bytes must be decoded as UTF-8 to match the view's text.
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    // The array is returned by value and so outlives the parsed var. The JSON must be an array,
    // because the pointer is dereferenced unchecked.
    auto parse = [] (const char* json) { return *juce::JSON::parse (json).getArray(); };

    struct Case
    {
        const char* name;
        const char* key;
        const char* chain;
        const char* copies;
        int added;
        const char* entries;
        juce::String note;
        juce::String status;
    };

    // In the first row the note gives the full reason while the status gives only a count; in the
    // third both carry the same summary. A paste goes to the very end, even behind a track's
    // width. In the last row the chain is a bare number: the paste creates the entries, and the
    // device with an empty type is dropped without a note.
    const Case cases[] = {
        { "a fifth de-esser", "Vox", R"({"entries":[{"type":"deess"},{"type":"deess"},{"type":"deess"},{"type":"deess"}]})",
          R"([{"type":"deess"}])", 0, "deess deess deess deess",
          "Vox already holds 4 of the 4 De-essers a chain can run" + dash + "remove one first",
          "0 pasted" + dash + "1 already here (one per chain)" },
        { "a duck on a return", "return:R", R"({"entries":[]})", R"([{"type":"duck"}])", 0, "",
          "Duck can't live here", "0 pasted" + dash + "Duck can't live here" },
        { "one of three fits", "return:R", R"({"entries":[{"type":"deess"},{"type":"deess"},{"type":"deess"},{"type":"deess"}]})",
          R"([{"type":"deess"},{"type":"duck"},{"type":"comp","tag":"new"}])", 1, "deess deess deess deess comp:new",
          "1 already here (one per chain); Duck can't live here",
          "1 pasted" + dash + "1 already here (one per chain); Duck can't live here" },
        { "behind a track's strip width", "Vox", R"({"entries":[{"type":"gate"},{"type":"width"}]})",
          R"([{"type":"comp","tag":"new"}])", 1, "gate width comp:new", {}, {} },
        { "onto no chain at all", "Vox", R"(7)", R"([{"type":"comp"},{"type":""}])", 1, "comp", {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        show (c.chain, c.key);
        // The old text shows that every paste replaces the note, with an empty one when everything
        // fits.
        view->lastPasteNote = "stale";
        EXPECT_EQ (view->pasteDeviceEntries (parse (c.copies)), c.added);
        EXPECT_EQ (entries(), c.entries);
        EXPECT_EQ (view->lastPasteNote, c.note);
        EXPECT_EQ (statuses.joinIntoString ("|"), c.status);
        EXPECT_EQ (host.count ("commit"), c.added > 0 ? 1 : 0);
    }

    // The reports of what went in: each device with its settings, a track's width as the
    // stem's width, then the order.
    show (R"({"entries":[{"type":"gate"}]})");
    view->pasteDeviceEntries (parse (R"([{"type":"comp","threshold_db":-20},{"type":"width","width":0.5,"enabled":false}])"));
    const auto posts = host.posts();
    ASSERT_GE (posts.size(), 3);
    EXPECT_EQ (posts[0], "/api/add_device?device_type=comp");
    EXPECT_TRUE (posts.contains ("/api/device_param?device_type=comp&occurrence=0&param=threshold_db&value=-20.0000")) << postsJoined();
    // Settings missing from the pasted width take defaults, stereoize 0 and 6 ms, and
    // "enabled":false becomes width_on=0.
    EXPECT_TRUE (posts.contains ("/api/set_stem?width=0.5000&stereoize=0&stereoize_ms=6&width_on=0")) << postsJoined();
    EXPECT_FALSE (postsJoined().contains ("device_type=width"));
    // The width is never added as a device but still has its place in the order, which is reported
    // last, once the devices it names have been added.
    EXPECT_EQ (posts[posts.size() - 1], "/api/device_order?order=gate#0,comp#0,width#0&after=-,-,-");

    // Refused by the window: nothing, and the refusal shown.
    show (R"({"entries":[]})");
    // A non-empty answer blocks the edit before anything is changed or recorded.
    view->addRefusal = [] { return juce::String ("Vox is frozen"); };
    EXPECT_EQ (view->pasteDeviceEntries (parse (R"([{"type":"comp"}])")), 0);
    EXPECT_EQ (statuses.joinIntoString ("|"), "Vox is frozen");
    EXPECT_TRUE (host.calls.empty());
}

TEST_F (AppChainViewReorder, TheSelectionAsCommandArgumentsInStripOrder)
{
    hosted = { plugin (2, "external", "fx") };
    show (R"({"entries":[{"type":"comp"},{"type":"eq"},{"type":"eq"},{"type":"gate","after":"fx"}]})");

    struct Case { std::vector<DeviceChainView::SelKey> keys; const char* devices; };
    // The strip reads comp, EQ, plug-in 2, gate, and the result follows it whatever order the keys
    // are in. A bank is written without a number, an occurrence of -1 becomes "comp#0" here, and
    // plug-in 7 is left out because it has no box.
    const Case cases[] = {
        { { { "plugin", -1, 2 }, { "eq", -1, -1 } }, R"(["eq", "plugin:2"])" },
        { { { "gate", 0, -1 }, { "comp", 0, -1 } }, R"(["comp#0", "gate#0"])" },
        { { { "comp", -1, -1 }, { "plugin", -1, 7 } }, R"(["comp#0"])" },
        { {}, "[]" },
    };

    for (const auto& c : cases)
    {
        view->selection = c.keys;
        const auto args = view->selectionAsCommandArgs();
        EXPECT_EQ (args["track"].toString(), "Vox");
        // Both sides pass through the same formatter, so spacing cannot make them differ.
        EXPECT_EQ (juce::JSON::toString (args["devices"], true), juce::JSON::toString (juce::JSON::parse (c.devices), true));
    }
}

//==============================================================================

TEST_F (AppChainViewReorder, DeletingRemovesEachDeviceOnceFromTheHighestDownAsOneStep)
{
    show (R"({"entries":[{"type":"comp"},{"type":"eq"},{"type":"comp"},{"type":"eq"},{"type":"eq"}]})");
    // The last key is already covered by the one for the whole bank, so eq#1 must not be removed
    // twice.
    view->selection = { { "comp", 1, -1 }, { "comp", 0, -1 }, { "eq", -1, -1 }, { "eq", 1, -1 } };

    EXPECT_TRUE (view->deleteSelectedDevice());
    EXPECT_TRUE (view->selection.empty());
    // Within a type the highest occurrence goes first, because removing comp#0 would turn comp#1
    // into comp#0 and make the next key miss.
    EXPECT_EQ (removed.joinIntoString (" "), "comp#1 comp#0 eq#2 eq#1 eq#0");
    // Five devices go: the first four are live changes and only the last commits, so a single undo
    // brings them all back.
    EXPECT_EQ (host.ops ("commit live").joinIntoString (" "), "live live live live commit") << "one undo step";
    EXPECT_EQ (postsJoined(), "/api/remove_device?device_type=comp&occurrence=1\n/api/remove_device?device_type=comp&occurrence=0\n"
                              "/api/remove_device?device_type=eq&occurrence=2\n/api/remove_device?device_type=eq&occurrence=1\n"
                              "/api/remove_device?device_type=eq&occurrence=0\n/api/device_order?order=&after=");
    EXPECT_EQ (entries(), "");
}

TEST_F (AppChainViewReorder, HostedPlugInsGoThroughTheWindowAndInstrumentsStay)
{
    hosted = { plugin (0, "instrument"), plugin (1, "external"), plugin (2, "external"), plugin (4, "vst3"), plugin (5, "external") };
    // Position 3 in the list is the plug-in with index 4. It counts as an instrument through this
    // flag, though its kind does not say so.
    hosted.getReference (3).getDynamicObject()->setProperty ("instrument", true);
    show (R"({"entries":[{"type":"comp"}]})");
    std::vector<std::pair<int, juce::String>> asked;
    // The callback only notes the request and removes nothing, so one show() serves all the rows.
    view->onRemovePlugin = [&asked] (int index, const juce::String& name) { asked.push_back ({ index, name }); };

    const auto one = juce::String::fromUTF8 ("an instrument is swapped, not deleted \xe2\x80\x94 use its box menu");
    const auto two = juce::String::fromUTF8 ("2 instruments kept \xe2\x80\x94 an instrument is swapped, not deleted");

    struct Case { std::vector<DeviceChainView::SelKey> keys; std::vector<int> removedPlugins; juce::String status; bool answer; };
    // The answer is true as soon as one removal was asked for, even if an instrument in the same
    // selection was kept. Plug-ins 2 and 5 are asked for as 5, 2, so a removal does not shift an
    // index still to come.
    const Case cases[] = {
        { { { "plugin", -1, 2 }, { "plugin", -1, 5 } }, { 5, 2 }, {}, true },
        { { { "plugin", -1, 0 }, { "plugin", -1, 1 } }, { 1 }, one, true },
        { { { "plugin", -1, 0 }, { "plugin", -1, 4 } }, {}, two, false },
        { { { "plugin", -1, 9 } }, { 9 }, {}, true },                      // no box: the window's command answers
    };

    for (const auto& c : cases)
    {
        asked.clear();
        statuses.clear();
        view->selection = c.keys;
        EXPECT_EQ (view->deleteSelectedDevice(), c.answer);
        std::vector<int> indices;

        for (auto& [index, name] : asked)
        {
            indices.push_back (index);
            EXPECT_TRUE (name.isEmpty());
        }

        EXPECT_EQ (indices, c.removedPlugins);
        EXPECT_EQ (statuses.joinIntoString ("|"), c.status);
    }

    EXPECT_EQ (entries(), "comp") << "no built-in device was touched";
}

TEST_F (AppChainViewReorder, WidthBanksAndRefusedDeletes)
{
    // The strip width of a track goes back to full width; on the master it is a device.
    struct Case { const char* key; const char* report; };
    for (auto c : { Case { "Vox", "/api/set_stem?width=1.0000&stereoize=0" },
                    Case { "master", "/api/remove_device?device_type=width&occurrence=0" } })
    {
        show (R"({"entries":[{"type":"comp"},{"type":"width","width":0.3}]})", c.key);
        view->selection = { { "width", 0, -1 } };
        EXPECT_TRUE (view->deleteSelectedDevice());
        // An index past the end of a StringArray yields an empty string, so a missing report fails
        // the comparison rather than crashing.
        EXPECT_EQ (host.posts()[0], c.report) << c.key;
        EXPECT_EQ (entries(), "comp");
    }

    // A whole bank by type.
    show (R"({"entries":[{"type":"eq"},{"type":"eq"},{"type":"tilt"}]})");
    // Only band types count as a bank; for any other type the call returns false and leaves the
    // chain alone.
    EXPECT_FALSE (view->removeWholeBandDevice ("tilt"));
    EXPECT_TRUE (host.calls.empty());
    EXPECT_TRUE (view->removeWholeBandDevice ("eq"));
    EXPECT_EQ (entries(), "tilt");
    EXPECT_EQ (postsJoined(), "/api/remove_device?device_type=eq&occurrence=1\n/api/remove_device?device_type=eq&occurrence=0\n"
                              "/api/device_order?order=tilt#0&after=-");
    EXPECT_EQ (host.count ("commit"), 1);

    // Refused by the window: nothing goes and the delete says so.
    show (R"({"entries":[{"type":"comp"},{"type":"dynamic_eq"}]})");
    view->addRefusal = [] { return juce::String ("Vox is frozen"); };
    view->selection = { { "comp", 0, -1 }, { "dynamic_eq", -1, -1 } };
    EXPECT_FALSE (view->deleteSelectedDevice());
    // The refusal appears twice because each of the two selected devices is refused separately.
    EXPECT_EQ (statuses.joinIntoString ("|"), "Vox is frozen|Vox is frozen");
    EXPECT_FALSE (view->removeWholeBandDevice ("dynamic_eq"));
    EXPECT_TRUE (host.calls.empty());
    EXPECT_EQ (entries(), "comp dynamic_eq");

    // A device the chain does not hold is no deletion either.
    view->addRefusal = nullptr;
    // The refusal is lifted first, so the false answer can only come from the missing fifth
    // compressor.
    view->selection = { { "comp", 4, -1 } };
    EXPECT_FALSE (view->deleteSelectedDevice());
    EXPECT_EQ (entries(), "comp dynamic_eq");

    // The width report of an entry.
    EXPECT_EQ (DeviceChainView::setStemWidthUrl ("B", juce::JSON::parse (R"({"width":0.25,"stereoize":true,"stereoize_ms":11.6})")),
               "B/api/set_stem?width=0.2500&stereoize=1&stereoize_ms=12");
    // An empty entry reports full width, no stereoize and 6 ms. width_on is absent from both
    // reports here because neither entry has "enabled", and the 11.6 ms above is rounded to 12.
    EXPECT_EQ (DeviceChainView::setStemWidthUrl ("B", juce::JSON::parse (R"({})")), "B/api/set_stem?width=1.0000&stereoize=0&stereoize_ms=6");
}
