// What a drop or a menu choice leaves behind, and where the master row sits, through the real
// window on the fake device with a synthetic pointer:
// - a row of the browser's Devices list dropped on a lane, on the dock or over the transport bar
//   (refused, it slides back), and a choice from the dock's add menu: once the gesture has
//   settled no picture or menu window of it remains on the desktop, none inside the window,
//   and the window's own pixels where the picture or the menu lay are what it paints now;
// - the pinned master row of the header column, with many tracks scrolled to the top, the
//   middle and the bottom, with no editor, the piano roll, the mixer and the dock open: it sits
//   where the arrangement's master strip is, no visible widget of a track's header lies under
//   it, and each lane whose top shows above it shows its header's power key beside it.
#include "tests/app/AppLivePlaybackFixture.h"

#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "daw/transport/TransportBar.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/X11.h"

#include "engine/model/clips/MidiClip.h"

#include <typeinfo>

namespace app_drops_leave_nothing
{
    juce::String titleOf (juce::Component& c)
    {
        if (auto* handler = c.getAccessibilityHandler())
            return handler->getTitle();

        return c.getTitle();
    }

    /** The part of the component the screen shows: its bounds clipped by every parent's. */
    juce::Rectangle<int> visibleOnScreen (juce::Component& c)
    {
        auto area = c.getScreenBounds();

        for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
            area = area.getIntersection (p->getScreenBounds());

        return area;
    }

    /** Every showing component under `root` (itself excluded) for which `pick` holds. */
    void collect (juce::Component& root, const std::function<bool (juce::Component&)>& pick, juce::Array<juce::Component*>& out)
    {
        for (auto* child : root.getChildren())
        {
            if (! child->isShowing())
                continue;

            if (pick (*child))
                out.add (child);

            collect (*child, pick, out);
        }
    }

    juce::Array<juce::Component*> desktopWindows()
    {
        juce::Array<juce::Component*> all;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            all.add (desktop.getComponent (i));

        return all;
    }

    /** A class name from the framework's drag and drop or animator (a drag picture or the
        proxy that fades it). */
    bool isDragPicture (const juce::Component& c)
    {
        const juce::String name (typeid (c).name());
        return name.contains ("DragImageComponent") || name.contains ("ProxyComponent");
    }

    /** Whether a menu's window is on the desktop. */
    bool menuShowing()
    {
        for (auto* d : desktopWindows())
            if (juce::String (typeid (*d).name()).contains ("MenuWindow"))
                return true;

        return false;
    }

    /** A see-through layer over the whole window that notes where the window paints. */
    struct PaintWatch : juce::Component
    {
        PaintWatch()
        {
            setInterceptsMouseClicks (false, false);
            setWantsKeyboardFocus (false);
        }

        void paint (juce::Graphics& g) override   { painted.add (g.getClipBounds()); }

        juce::RectangleList<int> painted;
    };

    /** Watches the edit from the moment a gesture ends: when the work of the drop or the
        choice first changes the edit, what still shows of the gesture (its picture or its
        menu, as windows of their own or inside the window). */
    struct WorkWatch : juce::ValueTree::Listener
    {
        WorkWatch (juce::ValueTree s, juce::Component& w, const juce::Array<juce::Component*>& before)
            : state (s), window (w), windowsBefore (before)
        {
            state.addListener (this);
            paints.setBounds (window.getLocalBounds());
            window.addAndMakeVisible (paints);
        }

        ~WorkWatch() override
        {
            window.removeChildComponent (&paints);
            state.removeListener (this);
        }

        /** From now on: the gesture's picture or menu lay over `area` (window coordinates). */
        void arm (juce::Rectangle<int> area)
        {
            covered = area;
            paints.painted.clear();
            armed = true;
        }

        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override            { look(); }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { look(); }

        void look()
        {
            if (armed && ! seen)
            {
                seen = true;

                for (auto* d : desktopWindows())
                    if (! windowsBefore.contains (d) && d->isVisible())
                        showing << typeid (*d).name() << " at " << d->getScreenBounds().toString() << "; ";

                juce::Array<juce::Component*> inside;
                collect (window, [] (juce::Component& x) { return isDragPicture (x); }, inside);

                for (auto* x : inside)
                    showing << typeid (*x).name() << " inside at " << x->getScreenBounds().toString() << "; ";

                paintedFirst = paints.painted.containsRectangle (covered);
            }
        }

        juce::ValueTree state;
        juce::Component& window;
        juce::Array<juce::Component*> windowsBefore;
        PaintWatch paints;
        juce::Rectangle<int> covered;
        bool armed = false, seen = false, paintedFirst = false;
        juce::String showing;
    };

    /** How many pixels of the area differ (more than a few steps in a channel) between two
        pictures of the same size and place. */
    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

                if (std::abs (p.getRed() - q.getRed()) > 6 || std::abs (p.getGreen() - q.getGreen()) > 6
                    || std::abs (p.getBlue() - q.getBlue()) > 6)
                    ++n;
            }

        return n;
    }
}

class AppDropsLeaveNothing : public AppLivePlayback
{
protected:
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        qtest::pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }, 20000);
        AppLivePlayback::TearDown();
    }

    void showWindow()
    {
        w->setBounds (0, 0, 1800, 1000);
        w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        w->setVisible (true);
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->trackHeads != nullptr && w->trackHeads->isShowing()
                                                       && w->arrangeView != nullptr && w->arrangeView->isShowing(); }, 30000));
    }

    /** Runs the message loop until what was posted before (and what that posted in turn, a few
        rounds deep: the dock's rebuild, the list's refill) has run. */
    static void leavePostedRan()
    {
        for (int round = 0; round < 3; ++round)
            ASSERT_TRUE (qtest::runOnMessageThread ([] {}, 10000));
    }

    void paintNow()
    {
        w->repaint();
        if (auto* peer = w->getPeer())
            peer->performAnyPendingRepaintsNow();
    }

    /** The row of the browser's Devices list whose label is that; -1 when none. */
    int devicesRow (const juce::String& label)
    {
        if (w->browser->tab != 1)
            w->browser->showTab (1);

        auto listedRow = [this, &label]
        {
            for (const auto& item : w->browser->devicesList.getItems())
                if (item.label == label && item.drag.startsWith ("pelbrowser:"))
                    return true;
            return false;
        };
        leavePostedRan();
        qtest::pumpUntil (listedRow, 5000);
        const auto& items = w->browser->devicesList.getItems();

        for (int i = 0; i < (int) items.size(); ++i)
            if (items[(size_t) i].label == label && items[(size_t) i].drag.startsWith ("pelbrowser:"))
                return i;

        return -1;
    }

    /** Until the gesture has settled: no drag, no menu, no animation running. */
    bool settledAfterGesture()
    {
        return qtest::pumpUntil ([this]
        {
            return ! w->isDragAndDropActive() && ! app_drops_leave_nothing::menuShowing()
                && ! juce::Desktop::getInstance().getAnimator().isAnimating();
        }, 15000);
    }

    /** The window's own pixels (kept by the X server for it) against what it paints now, over
        the area (window coordinates): how many differ, once no more than the number allowed do
        or after five seconds. -1 when the window cannot be read. */
    int shownAgainstPainted (juce::Rectangle<int> area, int allowed)
    {
        // No repaint is asked for here: what the window shows is what it painted by itself. On
        // a busy machine its own repaints (and the display's) may come late; a picture left
        // behind stays however long it is waited for.
        int differ = -1;

        qtest::pumpUntil ([&]
        {
            const auto shot = qtest::x11::captureWindow ((unsigned long) (juce::pointer_sized_int) w->getWindowHandle());
            const auto painted = w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f);
            differ = shot.isValid() ? app_drops_leave_nothing::differingPixels (shot, painted, area) : -1;
            return differ >= 0 && differ <= allowed;
        }, 5000);

        return differ;
    }
};

//==============================================================================
TEST_F (AppDropsLeaveNothing, ADropOrAMenuChoiceLeavesNoPictureBehind)
{
    using namespace app_drops_leave_nothing;
    runOk ("track.add_midi", R"({"name": "Keys", "instrument": "none"})");
    addAudioTrack ("Vox");
    w->dockShown = true;
    w->updateView();
    showWindow();
    w->selectNode ("Vox");
    ASSERT_TRUE (qtest::x11::waitUntilShown (*w)) << "the window is painted on the display";
    ASSERT_NE (w->deviceView, nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->deviceView->addTile.isShowing(); }, 10000));

    enum class Target { lane, dock, transportBar, addMenu };

    struct Case
    {
        const char* what;
        const char* row;     // the Devices list's row dragged (none for the add menu)
        Target target;
        const char* check;   // what the gesture makes, by the window's words for it
    };

    const Case cases[] = {
        { "the Drum Kit dropped on a MIDI track's lane", "Drum Kit", Target::lane, "Drum Kit" },
        { "the compressor dropped on the dock", "Compressor", Target::dock, "Compressor" },
        { "the synth let go over the transport bar (it slides back)", "Synth (4OSC)", Target::transportBar, "" },
        { "the EQ chosen from the dock's add menu", "", Target::addMenu, "EQ" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        w->selectNode ("Vox");
        leavePostedRan();
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->deviceView != nullptr && w->deviceView->nodeId == "Vox"; }, 5000));
        const auto windowsBefore = desktopWindows();
        WorkWatch work (edit().state, *w, windowsBefore);
        const int devicesBefore = (int) w->deviceView->stripOrder.size();
        juce::Rectangle<int> lastSeen;   // where the picture or the menu lay, on the screen
        qtest::PeerMouse mouse (*w);

        if (c.target == Target::addMenu)
        {
            auto& tile = w->deviceView->addTile;

            // The menu is a window of its own: its item is found in that window once the menu
            // has settled, and chosen at once. Another test's window on the shared display can
            // take the focus and close the menu meanwhile: the tile is then pressed again.
            juce::Component* menuWindow = nullptr;
            juce::Component* item = nullptr;

            for (int attempt = 0; attempt < 3 && item == nullptr; ++attempt)
            {
                mouse.click (tile, tile.getLocalBounds().getCentre());
                ASSERT_TRUE (qtest::pumpUntil ([] { return app_drops_leave_nothing::menuShowing(); }, 10000)) << "the tile opens its menu";

                qtest::pumpUntil ([&]
                {
                    for (auto* d : desktopWindows())
                    {
                        if (windowsBefore.contains (d))
                            continue;

                        juce::Array<juce::Component*> found;
                        collect (*d, [&] (juce::Component& x) { return titleOf (x) == c.check && juce::String (typeid (x).name()).contains ("ItemComponent"); }, found);

                        if (! found.isEmpty())
                        {
                            menuWindow = d;
                            item = found.getFirst();
                            return true;
                        }
                    }

                    return ! app_drops_leave_nothing::menuShowing();
                }, 10000);
            }

            ASSERT_NE (item, nullptr) << "the menu shows " << c.check;

            // The item is chosen as a screen reader chooses it: a click through the menu's own
            // window needs the display's keyboard focus on this process, which a shared test
            // display does not give (the menu then closes as if another program took it).
            lastSeen = menuWindow->getScreenBounds();
            auto* handler = item->getAccessibilityHandler();
            ASSERT_NE (handler, nullptr);
            work.arm (w->getLocalArea (nullptr, lastSeen).getIntersection (w->getLocalBounds()));
            ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press)) << "the item can be chosen";
        }
        else
        {
            const int row = devicesRow (c.row);
            ASSERT_GE (row, 0) << "the Devices list has " << c.row;
            auto& list = w->browser->devicesList.listBox;
            const auto from = list.getRowPosition (row, true).getCentre();

            juce::Component* over = nullptr;
            juce::Point<int> to;

            if (c.target == Target::lane)
            {
                auto& v = *w->arrangeView;
                const int lane = v.laneNames.indexOf ("Keys");
                ASSERT_GE (lane, 0);
                over = &v;
                to = { v.getWidth() / 2, v.laneTop (lane) + v.laneH (lane) / 2 };
            }
            else if (c.target == Target::dock)
            {
                auto& dock = *w->deviceView;
                over = &dock;
                to = { dock.getWidth() - 120, dock.getHeight() / 2 };
            }
            else
            {
                over = w->transportBar.get();
                ASSERT_NE (over, nullptr);
                to = { over->getWidth() / 2, over->getHeight() / 2 };
            }

            mouse.down (list, from);
            mouse.drag (list, from + juce::Point<int> (12, 4));
            mouse.drag (list, from + juce::Point<int> (30, 8));
            ASSERT_TRUE (w->isDragAndDropActive()) << "the row's drag started";

            for (int step = 1; step <= 4; ++step)
                mouse.drag (*over, to + juce::Point<int> (0, step - 4));

            // Kept on time: the drag's picture settles where it lies on the drag image's own
            // timer (its window or its place inside the window), which no state here names; a
            // picture measured before that is not where it is when the drop repaints.
            qtest::pumpFor (60);

            for (auto* d : desktopWindows())
                if (! windowsBefore.contains (d) && isDragPicture (*d))
                    lastSeen = lastSeen.getUnion (d->getScreenBounds());

            juce::Array<juce::Component*> inside;
            collect (*w, [] (juce::Component& x) { return isDragPicture (x); }, inside);

            for (auto* p : inside)
                lastSeen = lastSeen.getUnion (p->getScreenBounds());

            ASSERT_FALSE (lastSeen.isEmpty()) << "a picture follows the pointer";
            work.arm (w->getLocalArea (nullptr, lastSeen).getIntersection (w->getLocalBounds()));
            mouse.up (*over, to);
        }

        ASSERT_TRUE (settledAfterGesture()) << "the drag, the menu and their animations end";

        // The gesture's work changes the edit; the picture let go over the transport bar does
        // nothing, which a short look confirms.
        if (c.target != Target::transportBar)
            qtest::pumpUntil ([&work] { return work.seen; }, 10000);
        else
            qtest::pumpFor (100);

        if (juce::String (c.check).isNotEmpty() && c.target != Target::lane)
            EXPECT_TRUE (qtest::pumpUntil ([&] { return (int) w->deviceView->stripOrder.size() > devicesBefore; }, 10000))
                << "the gesture added its device";

        // When its work ran, nothing of the gesture showed any more: the work may take a while,
        // and a picture or a menu left up meanwhile stays painted over what changed under it.
        if (work.seen)
        {
            EXPECT_TRUE (work.showing.isEmpty()) << "while the work ran: " << work.showing;
            EXPECT_TRUE (work.paintedFirst) << "the window painted where the gesture's picture lay ("
                                            << work.covered.toString() << ") before the work ran";
        }
        else
            EXPECT_EQ (c.target, Target::transportBar) << "the gesture's work changed the edit";

        // Nothing of the gesture stays: no window of it on the desktop, no picture inside.
        for (auto* d : desktopWindows())
            EXPECT_TRUE (windowsBefore.contains (d)) << "a window stays on the desktop: " << typeid (*d).name()
                                                     << " at " << d->getScreenBounds().toString();

        juce::Array<juce::Component*> inside;
        collect (*w, [] (juce::Component& x) { return isDragPicture (x); }, inside);
        EXPECT_TRUE (inside.isEmpty()) << "a drag picture stays inside the window";

        // Where it lay, the window shows what it paints now.
        const auto area = w->getLocalArea (nullptr, lastSeen).getIntersection (w->getLocalBounds());
        ASSERT_FALSE (area.isEmpty());
        const int allowed = area.getWidth() * area.getHeight() / 100;
        const int differ = shownAgainstPainted (area, allowed);
        EXPECT_GE (differ, 0) << "the window's pixels can be read";
        EXPECT_LE (differ, allowed)
            << differ << " of " << area.getWidth() * area.getHeight() << " pixels at " << area.toString()
            << " still show something the window no longer paints";

        // The lane's drop made the kit on Keys.
        if (c.target == Target::lane)
            EXPECT_TRUE (qtest::pumpUntil ([this] { auto* t = w->trackByExactName ("Keys");
                                                    return t != nullptr && dawsession::trackInstrumentLabel (*t) == "Drum Kit"; }, 15000));
    }
}

//==============================================================================
TEST_F (AppDropsLeaveNothing, ThePinnedMasterRowNeverCoversAHeaderWhileAnEditorIsOpen)
{
    using namespace app_drops_leave_nothing;

    for (int i = 1; i <= 14; ++i)
        runOk ("track.add_midi", R"({"name": "T)" + juce::String (i).paddedLeft ('0', 2) + R"(", "instrument": "none"})");

    showWindow();
    auto* keys = w->trackByExactName ("T01");
    ASSERT_NE (keys, nullptr);
    runOk ("track.select", R"({"track":"T01"})");
    const auto made = run ("midi.insert_at_selection", "{}");
    ASSERT_TRUE ((bool) made["ok"]);
    auto* clip = dynamic_cast<te::MidiClip*> (keys->getClips().getLast());
    ASSERT_NE (clip, nullptr);

    enum class Editor { none, pianoRoll, mixer, dock };
    struct Case { const char* what; Editor editor; };
    const Case cases[] = { { "no editor", Editor::none }, { "the piano roll", Editor::pianoRoll },
                           { "the mixer", Editor::mixer }, { "the dock", Editor::dock } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.editor == Editor::pianoRoll)
            w->openPianoRoll (*clip);
        else if (w->pianoRoll != nullptr)
            w->pianoRoll->onClose();

        w->mixerShown = c.editor == Editor::mixer;
        w->dockShown = c.editor == Editor::dock;
        w->updateView();
        ASSERT_TRUE (qtest::pumpUntil ([&] { return c.editor != Editor::pianoRoll || (w->pianoRoll != nullptr && w->pianoRoll->isShowing()); }, 10000));

        if (c.editor == Editor::pianoRoll)
            ASSERT_TRUE (w->bottomEditorOpen());

        auto& v = *w->arrangeView;
        auto& heads = *w->trackHeads;
        auto& layout = v.layout;
        const int lanes = v.laneNames.size();
        ASSERT_EQ (lanes, 14);

        // What the window shows: the master row where the arrangement's master strip is, no
        // visible widget of a header under it, each lane's header beside it.
        const auto check = [&]
        {
            // The master row of the column is the arrangement's master strip.
            const auto masterInHeads = heads.localAreaToGlobal (juce::Rectangle<int> (0, layout.lanesBottom, heads.getWidth(), layout.masterHeight));
            const auto masterInView = v.localAreaToGlobal (juce::Rectangle<int> (0, v.laneTop (lanes), v.getWidth(), v.laneH (lanes)));
            EXPECT_EQ (masterInHeads.getY(), masterInView.getY());
            EXPECT_EQ (masterInHeads.getHeight(), masterInView.getHeight());
            EXPECT_LE (masterInHeads.getBottom(), heads.getScreenBounds().getBottom()) << "the master row is inside the column";

            // No visible widget of a track's header lies under it.
            juce::Array<juce::Component*> widgets;
            collect (heads, [] (juce::Component& x)
            {
                const auto t = titleOf (x);
                return t.isNotEmpty() && ! t.endsWith ("Master") && dynamic_cast<juce::ScrollBar*> (&x) == nullptr;
            }, widgets);

            for (auto* x : widgets)
            {
                const auto seen = visibleOnScreen (*x);

                if (! seen.isEmpty())
                    EXPECT_FALSE (seen.intersects (masterInHeads)) << titleOf (*x) << " at " << seen.toString()
                                                                   << " lies under the master row at " << masterInHeads.toString();
            }

            // A lane whose top shows above the master shows its header's power key beside it.
            for (int lane = 0; lane < lanes; ++lane)
            {
                const int top = v.laneTop (lane);

                if (top < layout.lanesTop || top + 24 > layout.lanesBottom)
                    continue;

                const auto name = v.laneNames[lane];
                juce::Array<juce::Component*> power;
                collect (heads, [&] (juce::Component& x) { return titleOf (x) == "Power, " + name; }, power);
                EXPECT_EQ (power.size(), 1) << name << "'s power key shows";

                if (power.size() != 1)
                    continue;

                const auto seen = visibleOnScreen (*power.getFirst());
                const int laneTopOnScreen = v.localPointToGlobal (juce::Point<int> (0, top)).y;
                EXPECT_FALSE (seen.isEmpty()) << name;
                EXPECT_GE (seen.getY(), laneTopOnScreen) << name << "'s key beside its lane";
                EXPECT_LE (seen.getBottom(), laneTopOnScreen + v.laneH (lane)) << name << "'s key beside its lane";
            }
        };

        // The column follows the arrangement's layout once the window's posted updates ran: the
        // master rows level and each showing lane's power key beside it (what check() asserts).
        const auto laidOut = [&]
        {
            const auto masterInHeads = heads.localAreaToGlobal (juce::Rectangle<int> (0, layout.lanesBottom, heads.getWidth(), layout.masterHeight));
            const auto masterInView = v.localAreaToGlobal (juce::Rectangle<int> (0, v.laneTop (lanes), v.getWidth(), v.laneH (lanes)));

            if (masterInHeads.getY() != masterInView.getY() || masterInHeads.getHeight() != masterInView.getHeight())
                return false;

            for (int lane = 0; lane < lanes; ++lane)
            {
                const int top = v.laneTop (lane);

                if (top < layout.lanesTop || top + 24 > layout.lanesBottom)
                    continue;

                juce::Array<juce::Component*> power;
                collect (heads, [&] (juce::Component& x) { return titleOf (x) == "Power, " + v.laneNames[lane]; }, power);

                if (power.size() != 1)
                    return false;

                const auto seen = visibleOnScreen (*power.getFirst());
                const int laneTopOnScreen = v.localPointToGlobal (juce::Point<int> (0, top)).y;

                if (seen.isEmpty() || seen.getY() < laneTopOnScreen || seen.getBottom() > laneTopOnScreen + v.laneH (lane))
                    return false;
            }

            return true;
        };

        // As the editor opened, then scrolled to the top, the middle and the bottom (as the
        // wheel scrolls: the layout moved, the arrangement tells the window).
        {
            SCOPED_TRACE ("as opened");
            qtest::pumpUntil (laidOut, 5000);
            check();
        }

        for (const double at : { 0.0, 0.5, 1.0 })
        {
            SCOPED_TRACE ("scrolled " + juce::String (at));
            layout.scroll = 100000;
            layout.clampScroll();
            layout.scroll = juce::roundToInt (at * layout.scroll);
            layout.clampScroll();

            if (v.onLanesChanged != nullptr)
                v.onLanesChanged();

            v.repaint();
            qtest::pumpUntil (laidOut, 5000);
            paintNow();
            check();
        }
    }
}
