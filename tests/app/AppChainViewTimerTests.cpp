// The chain view's timer, driven tick by tick on a fake clock: quiet ticks, the half-second
// resync, the Q flush while hidden, the twin view's touch, the lock veil, the meters'
// ballistics, the output meter's hold and clip lamp.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "tests/support/ChainViewRecordingHost.h"

#include <gtest/gtest.h>

namespace chainview_timer_test
{
    /** The recording host with a meter snapshot and a meters-active flag the test sets. */
    class MeterHost : public chainview_test::RecordingHost
    {
    public:
        // The view gets this by reference, so a test may write to it between ticks and the next
        // tick reads the new levels.
        LiveMeters::Snapshot snap;
        bool active = false;

        const LiveMeters::Snapshot& meterSnapshot() const override     { return snap; }
        bool metersActive() const override                             { return active; }
    };

    class AppChainViewTimer : public ::testing::Test
    {
    protected:
        MeterHost host;
        std::unique_ptr<DeviceChainView> view;
        // The clock starts well above zero because the view's time marks use 0 for "not set", as
        // the clip lamp's check shows. A start at 0 would make a real mark look like none.
        juce::uint32 nowMs = 100000;
        bool playing = false;

        void SetUp() override
        {
            // Three entries give a strip of two boxes: the first test counts the comp and the eq,
            // so the limiter has no box there.
            host.setChainJson (R"({"entries": [{"type":"comp"},{"type":"eq","freq_hz":1000},{"type":"limiter"}]})");
            host.monitor.applyDeviceChain (host.chain, true);
            view = makeView ({});
        }

        void TearDown() override
        {
            view.reset();
        }

        // An empty type gives the main view, a device type gives a zoom view of that device. Both
        // share the host, the clock and the transport flag. The timer is stopped first so that no
        // tick of its own can disturb the counts, and the view is put on the desktop because a
        // view that is not showing skips the full tick.
        std::unique_ptr<DeviceChainView> makeView (const juce::String& zoomType)
        {
            auto v = std::make_unique<DeviceChainView> (host);
            v->stopTimer();   // the test drives the ticks
            v->nodeId = "master";
            v->expandedType = zoomType;
            v->millisecondCounter = [this] { return nowMs; };
            v->transportPlaying = [this] { return playing; };
            v->setSize (1400, 260);
            v->addToDesktop (0);
            v->setVisible (true);
            return v;
        }

        /** Ticks `count` times, the clock moving `stepMs` before each. */
        void tick (int count = 1, juce::uint32 stepMs = 16)
        {
            for (int i = 0; i < count; ++i)
            {
                nowMs += stepMs;
                view->timerCallback();
            }
        }

        // Writes both channels alike, with the level 3 dB under the peak: a `db` of 0 gives peaks
        // of 0 and levels of -3. The view sees it on its next metering tick.
        void setSlot (int slot, float db, float delta = 0.0f)
        {
            auto& m = host.monitor;
            m.slotPeakDb[(size_t) slot][0].store (db);
            m.slotPeakDb[(size_t) slot][1].store (db);
            m.slotLevelDb[(size_t) slot][0].store (db - 3.0f);
            m.slotLevelDb[(size_t) slot][1].store (db - 3.0f);
            m.slotDeltaDb[(size_t) slot].store (delta);
        }
    };
}

using namespace chainview_timer_test;

TEST_F (AppChainViewTimer, AnIdleViewResynchronisesOnlyEveryThirtiethTick)
{
    ASSERT_TRUE (view->isShowing());
    tick();
    EXPECT_EQ (view->resyncCount, 1) << "the first full tick always resynchronises";
    EXPECT_EQ (view->fullTicks, 1);
    ASSERT_EQ (view->deviceBoxes.size(), 2) << "the resync built the strip";
    host.calls.clear();

    for (int round = 0; round < 3; ++round)
    {
        const int full = view->fullTicks, resyncs = view->resyncCount;
        // At 16 ms a tick, 29 ticks are 464 ms and the 30th makes 480 ms, the half second between
        // resyncs. Each round starts right after a resync, so the count begins at zero again.
        tick (29);
        EXPECT_EQ (view->fullTicks, full) << "29 quiet ticks, round " << round;
        EXPECT_EQ (view->resyncCount, resyncs);
        tick();
        EXPECT_EQ (view->fullTicks, full + 1) << "the 30th is full";
        EXPECT_EQ (view->resyncCount, resyncs + 1) << "and resynchronises";
    }

    EXPECT_TRUE (host.calls.empty()) << "a resync commits and reports nothing";

    // While the transport plays every tick is full, but only the thirtieth resynchronises.
    playing = true;
    const int full = view->fullTicks, resyncs = view->resyncCount;
    tick (29);
    EXPECT_EQ (view->fullTicks, full + 29);
    EXPECT_EQ (view->resyncCount, resyncs);

    // A chain the engine applied anew resynchronises at once.
    host.monitor.applyDeviceChain (host.chain, true);
    tick();
    EXPECT_EQ (view->resyncCount, resyncs + 1);
}

TEST_F (AppChainViewTimer, AWaitingQIsSentAtItsDeadlineEvenWhileHidden)
{
    tick();
    view->setVisible (false);
    ASSERT_FALSE (view->isShowing());
    host.calls.clear();
    // The last argument marks the change as not final, so the Q is held in `pendingEqQ` with a
    // deadline 250 ms ahead instead of being committed now.
    view->eqSetQ (0, 2.5, false);
    ASSERT_EQ (view->pendingEqQ.band, 0);
    const auto due = view->pendingEqQ.due;
    EXPECT_EQ (due, nowMs + 250);
    const int commits = host.count ("commit");

    struct Step { juce::uint32 at; bool sent; };
    // The clock is set outright here rather than stepped, to land 1 ms before the deadline and
    // then exactly on it. A band below 0 means that nothing waits any more.
    const Step steps[] = { { due - 200, false }, { due - 1, false }, { due, true } };

    for (const auto& s : steps)
    {
        nowMs = s.at;
        view->timerCallback();
        EXPECT_EQ (view->pendingEqQ.band < 0, s.sent) << "at " << (int) (s.at - due) << " ms from the deadline";
    }

    EXPECT_EQ (host.count ("commit"), commits + 1) << "one undo step";
    EXPECT_EQ (host.posts().size(), 1) << host.posts().joinIntoString ("\n");
    // The one full tick is the first, taken while the view still showed. The three hidden ticks
    // flush the Q and stop there.
    EXPECT_EQ (view->fullTicks, 1) << "a hidden view does nothing more";
}

TEST_F (AppChainViewTimer, APressInTheZoomViewResynchronisesTheMainView)
{
    auto zoom = makeView ("comp");
    tick (2);
    // The zoom view has its own timer callback, and this one tick builds the box that is pressed
    // below.
    zoom->timerCallback();
    const int resyncs = view->resyncCount;
    // The whole test takes nine main-view ticks, far short of thirty, so a resync after the first
    // can only come from the press.
    tick (3);
    EXPECT_EQ (view->resyncCount, resyncs) << "quiet";

    ASSERT_FALSE (zoom->deviceBoxes.isEmpty());
    auto* box = zoom->deviceBoxes[0];
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 60.0f },
                                  juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, box, box, now, { 5.0f, 60.0f }, now, 1, false);
    // The press is handed straight to the zoom view's watcher, so no real pointer or window focus
    // is needed.
    zoom->touchWatch.mouseDown (press);
    tick();
    EXPECT_EQ (view->resyncCount, resyncs + 1) << "the main view's next full tick resynchronises";
    tick (3);
    EXPECT_EQ (view->resyncCount, resyncs + 1);
    zoom.reset();
}

TEST_F (AppChainViewTimer, TheLockVeilFollowsTheRefusalWithinTwelveTicks)
{
    juce::String refusal;
    // The view asks through this callback, so changing the string changes the answer without
    // telling the view. It has to notice by asking again on its ticks.
    view->addRefusal = [&refusal] { return refusal; };

    for (const auto* text : { "the track is frozen", "" })
    {
        refusal = text;
        int ticks = 0;

        // The bound of 40 ends the loop if the veil never follows, so a failure shows as a check
        // and not as a hang. The second pass, with an empty text, covers the veil going away.
        while (view->veil.isVisible() != refusal.isNotEmpty() && ticks < 40)
        {
            tick();
            ++ticks;
        }

        EXPECT_LE (ticks, 12) << text;
        EXPECT_EQ (view->veil.isVisible(), refusal.isNotEmpty());
    }
}

TEST_F (AppChainViewTimer, MetersFallAtTheirPaceAndAMissingSlotReadsTheFloor)
{
    playing = true;
    // The first tick builds the strip. Until then there is no box to ask for its slot.
    tick();
    auto* comp = view->deviceBoxes[0];
    const int slot = view->boxTap (comp);
    ASSERT_GE (slot, 0);
    ASSERT_FALSE (comp->meterArea.isEmpty());

    // The delta starts at 0 and aims at 2, so one tick at 15 % gives 0.3.
    setSlot (slot, 0.0f, 2.0f);
    tick();
    EXPECT_EQ (comp->meter.peakL, 0.0f) << "a level rises at once";
    EXPECT_NEAR (comp->meter.delta, 0.3f, 1.0e-4f) << "the delta moves 15 % of the way";

    // The peak then falls from 0 and the level from -3, both by 1.1 dB a tick. After ten ticks
    // they stand at -11 and -14, still far above the new targets of -60 and -63, so the pace is
    // seen without the target cutting it short.
    setSlot (slot, -60.0f, 2.0f);

    for (int i = 1; i <= 10; ++i)
    {
        tick();
        EXPECT_NEAR (comp->meter.peakL, -1.1f * (float) i, 1.0e-3f) << "tick " << i;
        EXPECT_NEAR (comp->meter.rmsR, -3.0f - 1.1f * (float) i, 1.0e-3f) << "tick " << i;
    }

    // A gutter meter past the last slot: the one tick after feeding stopped takes the floor.
    auto* gutter = view->gutterMeters.add (new DeviceChainView::BoundaryMeter (129));
    // From 0, one tick of normal fall would give -1.1. A reading of -120 therefore shows that the
    // floor was set outright.
    gutter->meter.peakL = gutter->meter.peakR = gutter->meter.rmsL = gutter->meter.rmsR = 0.0f;
    playing = false;
    tick();

    for (const float level : { gutter->meter.peakL, gutter->meter.peakR, gutter->meter.rmsL, gutter->meter.rmsR })
        EXPECT_EQ (level, -120.0f);

    EXPECT_EQ (gutter->meter.holdAtMs, 0u);
}

TEST_F (AppChainViewTimer, TheOutputMeterHoldsItsPeakAndLightsTheClipLamp)
{
    playing = true;
    auto& s = host.snap;
    s.peakDbL = s.peakDbR = -6.0f;
    s.rmsDbL = s.rmsDbR = -12.0f;
    // Steps of 100 ms keep the clock on the same grid as the times checked below.
    tick (1, 100);
    EXPECT_EQ (view->outHeldDb, -6.0f);
    const auto heldAt = nowMs;

    s.peakDbL = s.peakDbR = -30.0f;
    struct Step { juce::uint32 after; float held; };
    // The peak holds through 1400 ms, then drops 1.2 dB per 100 ms tick: -7.2 at 1500, -8.4 at
    // 1600. The 24 dB down to -30 take 20 ticks, so by 3500 it has arrived, and it stays at the
    // current peak after that.
    const Step steps[] = { { 1400, -6.0f }, { 1500, -7.2f }, { 1600, -8.4f }, { 3500, -30.0f }, { 9000, -30.0f } };

    for (const auto& st : steps)
    {
        while (nowMs < heldAt + st.after)
            tick (1, 100);

        EXPECT_NEAR (view->outHeldDb, st.held, 1.0e-3f) << st.after << " ms after the peak";
    }

    // The shown level nears its target in steps rather than landing on it, hence a range of half a
    // dB either way.
    EXPECT_GT (view->outLevels[0], -30.5f);
    EXPECT_LT (view->outLevels[0], -29.5f) << "the peak settled on its target";

    // A click on the meter column resets the hold.
    const auto now = juce::Time::getCurrentTime();
    const auto at = view->meterArea.getCentre().toFloat();
    view->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                       1.0f, 0, 0, 0, 0, view.get(), view.get(), now, at, now, 1, false));
    EXPECT_EQ (view->outHeldDb, -100.0f);

    // +0.1 dB lights the clip lamp; it goes out 3 s after the last such peak.
    s.peakDbL = 0.1f;
    tick (1, 100);
    const auto litAt = nowMs;
    EXPECT_EQ (view->outClipAtMs, litAt);
    s.peakDbL = -10.0f;
    // Thirty ticks of 100 ms end exactly at 3000 ms, where the lamp is still lit. The limit is
    // exclusive, so the tick at 3100 ms puts it out.
    tick (30, 100);
    EXPECT_EQ (nowMs, litAt + 3000);
    EXPECT_EQ (view->outClipAtMs, litAt) << "still lit at 3 s";
    tick (1, 100);
    EXPECT_EQ (view->outClipAtMs, 0u) << "out after 3 s";
}

//==============================================================================
// The delta chip and the gain-reduction read-outs the boxes paint

TEST_F (AppChainViewTimer, TheDeltaChipsTextAndPlate)
{
    struct Row { float delta; bool value; const char* text; };
    // One decimal with a sign, but a value that rounds to zero carries none: 0.02 gives "0.0"
    // while 0.05 gives "+0.1". Without a value the text is a dash, whatever number comes with it.
    const Row rows[] = { { 1.24f, true, "+1.2" }, { -0.3f, true, "-0.3" }, { 0.02f, true, "0.0" }, { 0.05f, true, "+0.1" },
                         { 7.0f, false, "\xe2\x80\x94" }, { -12.0f, false, "\xe2\x80\x94" } };

    for (const auto& r : rows)
        EXPECT_EQ (chainmeters::deltaChipText (r.delta, r.value), juce::String::fromUTF8 (r.text)) << r.delta;

    // The plate is drawn only for a rectangle with a size; the dash always.
    auto paint = [] (juce::Rectangle<int> area)
    {
        // The image starts fully transparent, so a pixel with alpha above 0 is one the chip
        // painted.
        juce::Image image (juce::Image::ARGB, 80, 24, true);
        juce::Graphics g (image);
        chainmeters::Ballistics b;
        chainmeters::drawDeltaChip (g, area, b, false);
        return image;
    };

    auto inked = [] (const juce::Image& image, juce::Rectangle<int> r)
    {
        int n = 0;

        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return n;
    };

    // Both rectangles have their centre at x = 37 (20 + 34 / 2, and 37 with no width), so the dash
    // lands in the same place. The pixel at 22, 6 lies just inside the first one's top left corner
    // and well outside the second.
    const auto chip = paint ({ 20, 5, 34, 14 });
    const auto bare = paint ({ 37, 5, 0, 14 });
    EXPECT_GT (chip.getPixelAt (22, 6).getAlpha(), 0) << "the plate's corner";
    EXPECT_EQ (bare.getPixelAt (22, 6).getAlpha(), 0) << "no plate for a zero width";
    EXPECT_GT (inked (bare, { 30, 5, 15, 14 }), 0) << "the dash still painted";
}

TEST_F (AppChainViewTimer, GainReductionReadOutsByTypeAndOccurrence)
{
    auto& m = host.monitor;
    // The stores use different occurrences and values, so a read from the wrong array or the wrong
    // index gives a number that does not match its row.
    m.compGrDb[1].store (-2.0f);
    m.compSideGrDb[1].store (-6.0f);
    m.deessGrDb[3].store (-4.0f);
    m.dynEqGainDb[5].store (-3.0f);
    m.duckDepthDb[2].store (5.0f);
    m.limGrDb[0].store (-1.5f);
    m.gateGrDb[7].store (-40.0f);
    m.mbGainDb[0][0].store (-1.0f);
    m.mbGainDb[0][1].store (-7.0f);
    m.mbGainDb[0][2].store (2.0f);

    // The first ott gets 2, 3 and 4, gains without a single cut, which must read as 0 and not as
    // the smallest boost.
    for (int b = 0; b < 3; ++b)
        m.ottGainDb[0][(size_t) b].store (2.0f + (float) b);

    m.ottGainDb[1][0].store (1.0f);
    m.ottGainDb[1][1].store (-3.0f);
    m.ottGainDb[1][2].store (4.0f);

    struct Row { const char* type; int occurrence; float db; };
    // The lowest value wins where a device has several: -6 from the compressor's two halves, -7
    // from the three bands, -3 from the second ott. The duck's depth is stored as a positive 5 and
    // is read as -5. An occurrence of -1 reads 0 instead of being used as an index, and types
    // without gain reduction read 0 too.
    const Row rows[] = { { "comp", 1, -6.0f }, { "comp", 128, 0.0f }, { "comp", -1, 0.0f }, { "deess", 3, -4.0f }, { "deess", 4, 0.0f },
                         { "dynamic_eq", 5, -3.0f }, { "dynamic_eq", 6, 0.0f }, { "duck", 2, -5.0f }, { "limiter", 0, -1.5f },
                         { "gate", 7, -40.0f }, { "mb_comp", 0, -7.0f }, { "ott", 0, 0.0f }, { "ott", 1, -3.0f }, { "eq", 0, 0.0f },
                         { "saturation", 0, 0.0f } };

    for (const auto& r : rows)
        EXPECT_EQ (view->deviceGrDb (r.type, r.occurrence), r.db) << r.type << " " << r.occurrence;
}
