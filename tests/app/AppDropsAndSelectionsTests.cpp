// Drops and selections do what they show, through the real window on the fake device with a
// synthetic pointer: an instrument dragged from the browser's Devices list says what it would
// do while it hovers and then does it (a new track below the lanes, put on a track, the
// instrument it replaces named); a selection of clips picks their tracks without ganging the
// faders, a selection of tracks gangs them and the ganged faders show it; the dock's add tile
// stays where it is as the chain fills; an instrument switched off shows on its track header
// and its strip.
#include "tests/app/AppLivePlaybackFixture.h"

#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/timeline/TrackHeadColumn.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace app_drops_and_selections
{
    // The text is decoded as UTF-8 explicitly because juce::String's plain char constructor
    // expects ASCII, and one expected hint contains a three-byte dash.
    juce::String u8 (const char* s)   { return juce::String::fromUTF8 (s); }

    /** How many pixels of the image lie within a few steps of the colour. */
    int pixelsNear (const juce::Image& image, juce::Colour colour, int tolerance = 24)
    {
        // Counts over the whole image, with red, green and blue each compared separately and alpha
        // ignored. With a tolerance of 24, a channel value of 100 accepts 76 to 124; one channel
        // outside its range rules the pixel out.
        int n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);

                if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                    && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                    ++n;
            }

        return n;
    }
}

// Tests set up tracks and the mixer or dock flags first, then call showWindow(), then drive the
// window with a PeerMouse. Since the work happens on the message loop, results are awaited with
// pumpUntil instead of being read straight after an action.
class AppDropsAndSelections : public AppLivePlayback
{
protected:
    // The result of the wait is not checked, so the base teardown runs even if something still
    // animates after 20 seconds.
    void TearDown() override
    {
        // A drag picture that slides back is a window of its own until its slide ends; it
        // goes before the display does.
        qtest::pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }, 20000);
        AppLivePlayback::TearDown();
    }

    void showWindow()
    {
        // The order matters: isShowing() holds only for a component whose chain of visible parents
        // ends in a desktop window, so the wait below could not succeed before addToDesktop() and
        // setVisible().
        w->setBounds (0, 0, 1800, 1100);
        w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        w->setVisible (true);
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->trackHeads != nullptr && w->trackHeads->isShowing()
                                                       && w->arrangeView != nullptr && w->arrangeView->isShowing(); }, 30000));
    }

    te::AudioTrack* track (const juce::String& name)   { return w->trackByExactName (name); }

    /** Runs the message loop until what was posted before (and what that posted in turn, a few
        rounds deep: the views' rebuilds after a drop, the list's refill) has run and no panel
        is still sliding into place. */
    static void dropsPostedRan()
    {
        // Each round queues an empty call behind what is already waiting. If A was queued before
        // round one and posts B, and B posts C, then B has run by the end of round two and C by
        // the end of round three.
        for (int round = 0; round < 3; ++round)
            ASSERT_TRUE (qtest::runOnMessageThread ([] {}, 10000));

        // A panel that opens or closes slides into place.
        ASSERT_TRUE (qtest::pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }, 10000));
    }

    juce::String instrumentOf (const juce::String& name)
    {
        // A missing track gives a readable text instead of a null dereference, so a failed
        // comparison shows what went wrong.
        auto* t = track (name);
        return t != nullptr ? dawsession::trackInstrumentLabel (*t) : juce::String ("(no track)");
    }

    /** The browser's Devices list showing, with the row that drags that instrument; -1 when none. */
    int instrumentRow (const juce::String& kind)
    {
        // The tab is switched before the posted work is run, so that a refill it causes is done
        // before the rows are searched. The index returned holds only until the next refill, so
        // callers should ask for it just before they use it.
        if (w->browser->tab != 1)
            w->browser->showTab (1);

        auto listed = [this, &kind]
        {
            // Rows are matched by their drag description, the same string the running drag is
            // checked against later, and not by the label shown.
            for (const auto& item : w->browser->devicesList.getItems())
                if (item.drag == "pelbrowser:instrument:" + kind)
                    return true;
            return false;
        };
        dropsPostedRan();
        qtest::pumpUntil (listed, 5000);
        // The list is scanned again after the wait, because the wait only says that the row
        // exists, not where. If it timed out, the scan finds nothing and gives -1.
        const auto& items = w->browser->devicesList.getItems();

        for (int i = 0; i < (int) items.size(); ++i)
            if (items[(size_t) i].drag == "pelbrowser:instrument:" + kind)
                return i;

        return -1;
    }

    /** The arrangement's lane of that track, repainted so that a press finds what it shows. */
    int laneOf (const juce::String& name)
    {
        auto& v = *w->arrangeView;
        qtest::pumpUntil ([&] { return w->arrangeView != nullptr && w->arrangeView->laneNames.contains (name); }, 10000);
        return v.laneNames.indexOf (name);
    }

    void paintNow()
    {
        // repaint() only marks the window as dirty; the peer then paints at once instead of at
        // some later turn of the message loop. Without a peer there is nothing to flush.
        w->repaint();
        if (auto* peer = w->getPeer())
            peer->performAnyPendingRepaintsNow();
    }
};

//==============================================================================
TEST_F (AppDropsAndSelections, AnInstrumentDraggedFromTheBrowserSaysWhatItWillDoAndDoesIt)
{
    using namespace app_drops_and_selections;
    // The three tracks cover the three kinds of target: a MIDI track with no instrument, a MIDI
    // track with the default synth, and an audio track that refuses instruments.
    runOk ("track.add_midi", R"({"name": "Keys", "instrument": "none"})");
    runOk ("track.add_midi", R"({"name": "Bass"})");
    addAudioTrack ("Vox");
    showWindow();
    ASSERT_EQ (instrumentOf ("Bass"), "Synth (4OSC)");

    // The cases share one edit and run in order, so what one drop changes is still there for the
    // next. Counts are therefore relative to the start of the case: the first drop takes the edit
    // from three audio tracks to four, and the later ones leave it at four.
    struct Case
    {
        const char* what;
        const char* kind;
        const char* lane;   // empty: the space below the last lane
        juce::String hint;
        int newTracks;
        // In the first case this is the selected track, which must keep its synth: the drop goes
        // where the pointer is, not to the selection.
        const char* changed;    // the track whose instrument the drop sets, and to what
        const char* instrument;
    };

    const Case cases[] = {
        { "a kit below the last lane while Bass is selected", "drums", "", "Drop here: a new track with the Drum Kit", 1, "Bass",
          "Synth (4OSC)" },
        { "a kit on a MIDI track with no instrument", "drums", "Keys", "Drop here: the Drum Kit goes on Keys", 0, "Keys", "Drum Kit" },
        { "a sampler on a track with a synth", "sampler", "Bass", "Drop here: replaces the Synth (4OSC) on Bass with the Sampler", 0,
          "Bass", "Sampler" },
        { "a synth on an audio track", "synth", "Vox", u8 ("Vox is an audio track \xe2\x80\x94 drop below the tracks for a new Synth (4OSC) track"),
          0, "Vox", "" },
    };

    // Kept outside the loop, since the double-click time runs from one case's press to the next.
    // The subtraction is unsigned, so the elapsed time stays right when the millisecond counter
    // wraps.
    juce::uint32 lastPress = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts with Bass selected, so a drop on Keys or Vox has to follow the pointer
        // against the selection.
        w->selectNode ("Bass");
        dropsPostedRan();
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->arrangeView->selectedTracks == juce::StringArray ("Bass"); }, 5000));
        auto& v = *w->arrangeView;
        const auto before = instrumentOf (c.changed);
        const int lanesBefore = te::getAudioTracks (edit()).size();
        const int last = v.laneNames.size() - 1;
        // -1 stands for the space below the lanes, which is also what the layout's laneAt() must
        // answer for the target point further down.
        const int lane = juce::String (c.lane).isEmpty() ? -1 : laneOf (c.lane);

        if (lane >= 0)
        {
            // Revealing can scroll the lanes, so the target's y is worked out only after the
            // middle of the lane has come into view.
            v.revealTrack (c.lane);
            EXPECT_TRUE (qtest::pumpUntil ([&] { return v.getLocalBounds().contains (v.getWidth() / 2, v.laneTop (lane) + v.laneH (lane) / 2); }, 5000));
        }

        // The middle of the lane, or 30 pixels under the bottom edge of the last one. The new
        // track of the first case moves that edge, so it is read afresh in each case.
        const int y = lane >= 0 ? v.laneTop (lane) + v.laneH (lane) / 2 : v.laneTop (last) + v.laneH (last) + 30;
        const juce::Point<int> to (v.getWidth() / 2, y);
        ASSERT_TRUE (v.getLocalBounds().contains (to)) << "the target point lies in the arrangement";
        ASSERT_EQ (v.layout.laneAt (to.y), lane);
        {
            // Looks down from the window itself, because another component lying over the
            // arrangement would receive the drop instead. A child of the arrangement counts as the
            // arrangement.
            auto* hit = w->getComponentAt (w->getLocalPoint (&v, to));
            ASSERT_TRUE (hit == &v || v.isParentOf (hit)) << "the arrangement is on top there, not "
                                                        << (hit != nullptr ? typeid (*hit).name() : "nothing");
        }

        // The row is found last: the list may be refilled (its recent instruments) while events run.
        const int row = instrumentRow (c.kind);
        ASSERT_GE (row, 0) << "the Devices list drags " << c.kind;
        const auto from = w->browser->devicesList.listBox.getRowPosition (row, true).getCentre();

        // A press where the last case's press was, within the double-click time, would be a
        // double click on the row (which adds the instrument at once): the time has to pass.
        qtest::pumpUntil ([&lastPress] { return juce::Time::getMillisecondCounter() - lastPress > (juce::uint32) juce::MouseEvent::getDoubleClickTimeout() + 50; },
                          juce::MouseEvent::getDoubleClickTimeout() + 1000);
        qtest::PeerMouse mouse (*w);
        lastPress = juce::Time::getMillisecondCounter();
        mouse.down (w->browser->devicesList.listBox, from);
        // Two moves inside the list, 12 and then 30 pixels to the right of the press, get the drag
        // going before the pointer leaves for the target; the assertions after them confirm that
        // it runs and what it carries.
        mouse.drag (w->browser->devicesList.listBox, from + juce::Point<int> (12, 4));
        mouse.drag (w->browser->devicesList.listBox, from + juce::Point<int> (30, 8));
        ASSERT_TRUE (w->isDragAndDropActive()) << "the row's drag started";
        ASSERT_EQ (w->getCurrentDragDescription().toString(), juce::String ("pelbrowser:instrument:") + c.kind);

        // The offsets run -3, -2, -1, 0, so the pointer arrives in several small moves and the
        // last one is exactly on the target.
        for (int step = 1; step <= 4; ++step)
            mouse.drag (v, to + juce::Point<int> (0, step - 4));

        // Before it is let go: the status line and the target row say what it will do.
        EXPECT_EQ (w->statusText, c.hint);
        EXPECT_EQ (v.dropHint, c.hint);
        // Hovering must be a pure preview: both the instrument and the number of tracks are
        // compared with the values taken before the press.
        EXPECT_EQ (instrumentOf (c.changed), before) << "nothing changes while it hovers";
        EXPECT_EQ (te::getAudioTracks (edit()).size(), lanesBefore);

        mouse.up (v, to);
        // Both halves must hold together. For the kit dropped below the lanes, the count rises by
        // one while Bass still reads as its synth; for the sampler, the count stays and the label
        // changes.
        EXPECT_TRUE (qtest::pumpUntil ([&] { return te::getAudioTracks (edit()).size() == lanesBefore + c.newTracks
                                                    && instrumentOf (c.changed) == c.instrument; }, 15000))
            << "tracks " << te::getAudioTracks (edit()).size() << ", " << c.changed << ": " << instrumentOf (c.changed);
        qtest::pumpUntil ([this] { return w->arrangeView->dropHint.isEmpty(); }, 5000);
        dropsPostedRan();

        if (c.newTracks > 0)
        {
            // A track dropped below the last lane is expected at the end of the edit, so the last
            // audio track is the new one.
            const auto made = te::getAudioTracks (edit()).getLast();
            EXPECT_EQ (dawsession::trackInstrumentLabel (*made), dawsession::instrumentKindLabel (c.kind)) << "the new track holds it";
        }

        EXPECT_TRUE (w->arrangeView->dropHint.isEmpty()) << "the hint goes with the drag";
    }
}

//==============================================================================
TEST_F (AppDropsAndSelections, AClipSelectionLeavesTheFadersAloneATrackSelectionGangsThemVisibly)
{
    using namespace app_drops_and_selections;
    const juce::StringArray names { "A", "B", "C", "D" };

    for (const auto& name : names)
    {
        addAudioTrack (name);
        runOk ("clip.add", R"({"track": ")" + name + R"(", "path": ")" + path (tone) + R"(", "start_s": 0})");
    }

    // The mixer is opened before the window shows, because the faders are dragged with the pointer
    // and need strips on screen.
    w->mixerShown = true;
    w->updateView();
    showWindow();
    ASSERT_TRUE (qtest::pumpUntil ([this] { auto* s = w->stripFor ("D"); return s != nullptr && s->isShowing(); }, 20000));

    qtest::PeerMouse mouse (*w);
    /** The level the track plays at: its chain's stem gain (where the strip's fader writes). */
    auto levelDb = [this] (const juce::String& name)
    {
        // A strip with a live chain is read from the chain's stem gain; otherwise the track's
        // volume plugin holds the level. The reset at the start of each case sets both for the
        // same reason.
        auto* chain = w->stripFor (name)->liveChain();
        return chain != nullptr ? chain->getStemGainDb() : track (name)->getVolumePlugin()->getVolumeDb();
    };
    auto fadersDb = [&levelDb, &names]
    {
        juce::StringArray out;
        for (const auto& name : names)
            out.add (juce::String (levelDb (name), 1));
        return out.joinIntoString (" ");
    };
    auto gangedStrips = [this, &names]
    {
        // Names are gathered in track order, so the result can be compared as text: "A,B,C,D" when
        // the four are ganged, empty when none is.
        juce::StringArray out;
        for (const auto& name : names)
            if (auto* s = w->stripFor (name); s != nullptr && s->ganged)
                out.add (name);
        return out.joinIntoString (",");
    };
    /** Drags the strip's fader thumb 40 px down. */
    auto dragFader = [&] (const juce::String& name)
    {
        auto& s = *w->stripFor (name);
        // Turns the fader's value into a pixel, taking the travel as -60 dB at the bottom to +6 dB
        // at the top. At 0 dB the thumb is at 1 - 60/66, one eleventh of the height from the top:
        // y = 30 on a fader 330 pixels high.
        const auto thumb = juce::Point<int> (s.fader.getWidth() / 2,
                                             (int) (s.fader.getHeight() * (1.0 - (s.fader.getValue() + 60.0) / 66.0)));
        mouse.dragFromTo (s.fader, thumb, thumb + juce::Point<int> (0, 40), 6);
    };
    /** The strip's fader frame, as painted. */
    auto frameAccentPixels = [this] (const juce::String& name)
    {
        auto& s = *w->stripFor (name);
        // The picture is taken from the strip, not from the fader, so that it includes the three
        // pixels around the fader where the frame is drawn.
        const auto frame = s.fader.getBounds().expanded (3);
        const auto image = s.createComponentSnapshot (frame, true, 1.0f);
        return pixelsNear (image, PelPalette::accent);
    };

    struct Case
    {
        const char* what;
        std::function<void()> select;
        const char* selected;
        const char* ganged;
    };

    const Case cases[] = {
        { "four clips picked with Shift", [&]
          {
              for (int i = 0; i < names.size(); ++i)
              {
                  auto& v = *w->arrangeView;
                  auto* clip = track (names[i])->getClips().getFirst();
                  v.revealTrack (names[i]);
                  ASSERT_NE (arrangeShowingClip (*w, clip, names[i]), nullptr);
                  // A view length below one second is raised to one before the clip's rectangle is
                  // computed.
                  const double length = std::max (v.viewLen, 1.0);
                  // The box is looked up again for each track, after its clip has been brought
                  // into view.
                  const ArrangeView::ClipBox* box = nullptr;
                  for (auto* b : v.clipBoxes)
                      if (b->clip.get() == clip)
                          box = b;
                  ASSERT_NE (box, nullptr);
                  const auto r = v.drawnClipRect (*box, length);
                  // Half the clip's width in, but at most 200 pixels: a clip 1000 wide is pressed
                  // at 200, one 120 wide at 60. Six pixels down is near its top edge.
                  const juce::Point<int> at (r.getX() + std::min (r.getWidth() / 2, 200), r.getY() + 6);
                  // A clip scrolled under the pinned master strip is inside the bounds too, but a
                  // press there would reach the strip, so that is ruled out as well.
                  ASSERT_TRUE (v.getLocalBounds().contains (at) && ! v.inMasterStrip (at.y))
                      << names[i] << ": the clip shows at " << r.toString() << " in " << v.getLocalBounds().toString();
                  ASSERT_EQ (v.layout.laneAt (at.y), v.laneNames.indexOf (names[i]));
                  mouse.click (v, at,
                               i == 0 ? juce::ModifierKeys() : juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
                  EXPECT_TRUE (qtest::pumpUntil ([&] { return w->selectedTrackNames.contains (names[i]); }, 5000)) << names[i];
              }
          },
          "A,B,C,D", "" },
        { "four tracks picked in the headers with Shift", [&]
          {
              auto& column = *w->trackHeads;
              // Two clicks are enough: a plain one on A starts the selection and Shift on D
              // extends it over B and C, which is why four names are expected.
              for (const auto& [name, mods] : { std::pair<juce::String, juce::ModifierKeys> { "A", {} },
                                                { "D", juce::ModifierKeys (juce::ModifierKeys::shiftModifier) } })
              {
                  // The row comes from the header column's own list of ids, and the press lands
                  // ten pixels below the top of that row.
                  const int row = w->headRowIds().indexOf (name);
                  ASSERT_GE (row, 0);
                  mouse.click (column, { 80, w->laneLayout.top (row) + 10 }, mods);   // the name bar
                  EXPECT_TRUE (qtest::pumpUntil ([&] { return w->selectedTrackNames.contains (name); }, 5000)) << name;
              }
          },
          "A,B,C,D", "A,B,C,D" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const auto& name : names)
        {
            // Both places a level can live go back to 0 dB, as the previous case's drag has moved
            // at least one fader.
            if (auto* chain = w->stripFor (name)->liveChain())
                chain->setStemGainDb (0.0f);
            track (name)->getVolumePlugin()->setVolumeDb (0.0f);
        }
        // Selecting a single track ends the previous case's selection, so the case starts without
        // a gang.
        w->selectNode ("A");
        ASSERT_TRUE (qtest::pumpUntil ([&] { for (const auto& name : names) if (std::abs (w->stripFor (name)->fader.getValue()) > 0.05) return false;
                                             return true; }, 5000)) << "the faders show 0 dB again";
        ASSERT_EQ (gangedStrips(), "");
        // The baseline counts accent pixels already there without a gang, such as any in the fader
        // itself. It is taken once from A and used for the four strips.
        const int plainFrame = frameAccentPixels ("A");

        c.select();
        // The outcome is left unchecked here; the two expectations after it report the actual
        // names if the wait ran out.
        qtest::pumpUntil ([&] { return w->selectedTrackNames.joinIntoString (",") == c.selected && gangedStrips() == c.ganged; }, 5000);
        EXPECT_EQ (w->selectedTrackNames.joinIntoString (","), c.selected);
        EXPECT_EQ (gangedStrips(), c.ganged);
        paintNow();

        const bool gang = juce::String (c.ganged).isNotEmpty();
        // The margins keep small drawing differences out of the verdict. With a baseline of 10
        // pixels, a ganged strip must show more than 30 and an unganged one at most 14.
        for (const auto& name : names)
            if (gang)
                EXPECT_GT (frameAccentPixels (name), plainFrame + 20) << name << ": the ganged fader shows its frame";
            else
                EXPECT_LE (frameAccentPixels (name), plainFrame + 4) << name << ": no frame without a gang";

        dragFader ("A");
        // Waits first for A to fall below -0.5 dB, then for the others to be within 0.06 dB of
        // where they belong: at A's level when ganged, at 0 dB when not.
        const bool gangMoved = qtest::pumpUntil ([&]
        {
            const float a = levelDb ("A");
            if (a >= -0.5f)
                return false;
            for (const auto& name : names)
                if (name != "A" && std::abs (levelDb (name) - (gang ? a : 0.0f)) > 0.06f)
                    return false;
            return true;
        }, 5000);
        EXPECT_TRUE (gangMoved) << fadersDb();
        const float moved = levelDb ("A");
        // Needed before the comparison below: had A not moved, the others at 0 dB would match in
        // both cases and prove nothing.
        ASSERT_LT (moved, -0.5f) << "the drag moved the fader: " << fadersDb();

        for (const auto& name : names)
            if (name != "A")
                EXPECT_NEAR (levelDb (name), gang ? moved : 0.0f, 0.06f)
                    << name << (gang ? " moves with A" : " stays where it was") << ": " << fadersDb();
    }
}

//==============================================================================
TEST_F (AppDropsAndSelections, TheDocksAddTileStaysPutAsTheChainFills)
{
    addAudioTrack ("Vox");
    w->dockShown = true;
    w->updateView();
    showWindow();
    w->selectNode ("Vox");
    auto* view = w->deviceView.get();
    ASSERT_NE (view, nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return view->addTile.isShowing(); }, 10000));
    const auto tileOnScreen = [&] { return view->addTile.getScreenBounds(); };
    // Measured once, while the chain is empty, and used for every later comparison, so a small
    // shift per added device cannot add up unnoticed.
    const auto emptyTile = tileOnScreen();

    // The number is the total in the chain after the device is added, since the devices of earlier
    // rounds stay.
    struct Case { const char* type; int devices; };
    for (const auto& c : { Case { "comp", 1 }, Case { "gate", 2 }, Case { "tilt", 3 } })
    {
        SCOPED_TRACE (c.type);
        view->addDevice (c.type);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return (int) view->stripOrder.size() >= c.devices; }, 10000));
        // The new device's box is laid out after it is listed.
        qtest::pumpUntil ([&]
        {
            for (auto* box : view->stripOrder)
                if (box->getScreenBounds().intersects (emptyTile))
                    return false;
            return tileOnScreen() == emptyTile;
        }, 5000);

        EXPECT_EQ (tileOnScreen(), emptyTile) << "the add tile keeps its place";

        for (auto* box : view->stripOrder)
            EXPECT_FALSE (box->getScreenBounds().intersects (emptyTile)) << "no device lies where the tile was";

        // A click where the tile was opens the add menu; the first device stays on.
        auto* first = dynamic_cast<DeviceChainView::DeviceBox*> (view->stripOrder.front());
        ASSERT_NE (first, nullptr);
        // Fixes the state before the click, so that a power key found off afterwards can only have
        // changed since then.
        ASSERT_TRUE (first->powerButton.getToggleState());
        qtest::PeerMouse mouse (*w);
        // The click goes through the window at the place remembered from the empty chain, not to
        // the tile itself, so whatever lies there now receives it.
        mouse.click (*w, w->getLocalPoint (nullptr, emptyTile.getCentre()));
        qtest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 5000);
        // dismissAllActiveMenus() returns true only if a menu was open, so this one call both
        // checks that the menu came and closes it.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the click opened the add menu";
        // The menu has to be gone before the next round, where a modal component still up would
        // catch the click.
        EXPECT_TRUE (qtest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 5000))
            << "the add menu went";
        EXPECT_TRUE (first->powerButton.getToggleState()) << "the first device is still on";
    }
}

//==============================================================================
TEST_F (AppDropsAndSelections, AnInstrumentSwitchedOffShowsOnItsHeaderAndItsStrip)
{
    using namespace app_drops_and_selections;
    runOk ("track.add_midi", R"({"name": "Lead"})");
    w->mixerShown = true;
    w->updateView();
    showWindow();
    ASSERT_TRUE (qtest::pumpUntil ([this] { auto* s = w->stripFor ("Lead"); return s != nullptr && s->isShowing(); }, 20000));
    auto* synth = dawsession::trackInstrument (*track ("Lead"));
    ASSERT_NE (synth, nullptr);

    // With the tolerance of 30 used below, this amber matches red from 225, green 154 to 214 and
    // blue 47 to 107.
    const auto offInk = juce::Colour (0xffffb84d);
    auto headerPicture = [this]
    {
        // The row is looked up for each picture, and only the top 26 pixels of the header are
        // taken, so colours elsewhere in the column do not count.
        const int row = w->headRowIds().indexOf ("Lead");
        return w->trackHeads->createComponentSnapshot ({ 0, w->laneLayout.top (row), w->trackHeads->getWidth(), 26 }, true, 1.0f);
    };
    auto stripPicture = [this] { return w->stripFor ("Lead")->createComponentSnapshot (w->stripFor ("Lead")->getLocalBounds(), true, 1.0f); };

    // Going back on at the end checks that the marks also disappear again, not just that they
    // appear.
    for (const bool on : { true, false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        synth->setEnabled (on);
        EXPECT_TRUE (qtest::pumpUntil ([&] { return w->stripFor ("Lead")->instrumentOff == ! on; }, 5000));
        // The header shows it on its slow refresh.
        qtest::pumpUntil ([&] { return (pixelsNear (headerPicture(), offInk, 30) > 12) == ! on; }, 5000);
        paintNow();

        // More than 12 matching pixels count as a mark, so a few stray pixels of a similar colour
        // do not. The comparison with the switch covers both directions: a mark when off, none
        // when on.
        EXPECT_EQ (pixelsNear (headerPicture(), offInk, 30) > 12, ! on) << "the header's mark";
        EXPECT_EQ (pixelsNear (stripPicture(), offInk, 30) > 12, ! on) << "the strip's mark";
    }
}
