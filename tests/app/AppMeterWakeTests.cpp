// The session window at rest: once the meters settled and nothing moved, the strips' shared
// timer, the header column, the arrangement and the transport bar tick slowly; a meter that
// starts measuring wakes the strips and the header, its sound drawn in the wake's own tick
// (not at the next slow one), and playing or a moved playhead brings the full rates back.
// Through the window on the fake device, the audio pulled by the test.
#include "tests/app/AppLivePlaybackFixture.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/mixer/LevelMeter.h"
#include "daw/mixer/LiveMeters.h"
#include "daw/look/TimerPace.h"

#include <functional>
#include <map>
#include <set>
#include <thread>

namespace app_meter_wake
{
    /** Told of every wake after the window's own listeners, when it was added before them
        (the list calls its newest listener first). */
    struct WakeWatch final : LiveMeters::WakeListener
    {
        WakeWatch()             { LiveMeters::addWakeListener (this); }
        ~WakeWatch() override   { LiveMeters::removeWakeListener (this); }
        void meterWoke() override
        {
            if (onWake != nullptr)
                onWake();
        }

        std::function<void()> onWake;
    };

    /** The strip's meter, as last repainted, shows a level (its peak steps above the floor). */
    bool showsSound (const ChannelStrip& s)
    {
        const int floor = levelmeter::levelStep (LiveMeters::Snapshot::silentDb);
        return ! s.meterPaintOwed && (s.paintedMeter[0] > floor || s.paintedMeter[1] > floor);
    }
}

class AppMeterWake : public AppLivePlayback
{
protected:
    void SetUp() override
    {
        watch = std::make_unique<app_meter_wake::WakeWatch>();
        AppLivePlayback::SetUp();
    }

    void TearDown() override
    {
        AppLivePlayback::TearDown();
        watch.reset();
    }

    std::unique_ptr<app_meter_wake::WakeWatch> watch;

    void show()
    {
        w->setBounds (0, 0, 1600, 1000);
        w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        w->setVisible (true);
        runOk ("view.toggle_mixer", R"({"on": true})");
    }

    ChannelStrip* stripOf (const juce::String& trackName)
    {
        for (auto* s : w->strips)
            if (s->track != nullptr && s->track->getName() == trackName)
                return s;

        return nullptr;
    }

    TrackHeadColumn::Row* rowOf (const juce::String& id)
    {
        if (w->trackHeads == nullptr)
            return nullptr;

        const int i = w->trackHeads->orderedIds().indexOf (id);
        return i >= 0 && i < w->trackHeads->rows.size() ? w->trackHeads->rows[i] : nullptr;
    }

    /** The strips' timer and the header column, the arrangement and the transport bar. */
    bool everythingSlow()
    {
        return ! ChannelStrip::tickerRunsFast() && w->trackHeads != nullptr && ! w->trackHeads->refreshRunsFast()
            && w->arrangeView != nullptr && w->arrangeView->pace.isSlow() && w->transportBar != nullptr
            && w->transportBar->pace.isSlow();
    }
};

using namespace app_meter_wake;

TEST_F (AppMeterWake, SettledMetersSlowTheTimersAndASoundIsDrawnInTheWakesOwnTick)
{
    addAudioTrack ("A");
    runOk ("clip.add", R"({"track": "A", "path": ")" + path (tone) + R"(", "start_s": 0})");
    show();

    ChannelStrip* strip = nullptr;
    ASSERT_TRUE (qtest::pumpUntil ([&] { strip = stripOf ("A"); return strip != nullptr && strip->isShowing(); }, 20000));
    auto* chain = w->nodeForTrack ("A");
    ASSERT_NE (chain, nullptr);

    // 1. Stopped and fed nothing: both go slow.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return everythingSlow(); }, 20000)) << "the timers never slowed";
    EXPECT_FALSE (showsSound (*strip));
    const auto wakesBefore = LiveMeters::getWakeCount();

    // 2. Sound: at the first wake after which A's strip holds A's sounding readings, the
    //    strip and A's header row have drawn them (in the wake's own tick) and both run at
    //    the full rate again.
    bool seen = false, stripShowed = false, rowShowed = false, stripFast = false, headerFast = false;
    watch->onWake = [&]
    {
        if (seen || ! chain->meterSnapshot.active)
            return;

        seen = true;
        stripShowed = showsSound (*strip);
        stripFast = ChannelStrip::tickerRunsFast();
        headerFast = w->trackHeads->refreshRunsFast();

        if (auto* row = rowOf ("A"))
            rowShowed = levelmeter::levelStep (std::max (row->peakL, row->peakR)) > levelmeter::levelStep (LiveMeters::Snapshot::silentDb);
    };

    playFrom (0.0);
    ASSERT_TRUE (qtest::pumpUntil ([&] { fake->processBlock(); return seen; }, 20000)) << "A's meters never woke the strip";
    EXPECT_GT (LiveMeters::getWakeCount(), wakesBefore);
    EXPECT_TRUE (stripShowed) << "the strip did not draw the sound in the wake's tick";
    EXPECT_TRUE (rowShowed) << "the header row did not draw the sound in the wake's tick";
    EXPECT_TRUE (stripFast);
    EXPECT_TRUE (headerFast);

    ASSERT_TRUE (qtest::pumpUntil ([&] { fake->processBlock(); return ! w->arrangeView->pace.isSlow() && ! w->transportBar->pace.isSlow(); }, 20000))
        << "the arrangement and the transport bar follow the playing transport at their full rates";

    // While it plays the timers stay at the full rate.
    for (int i = 0; i < 40; ++i)
    {
        fake->processBlock();
        qtest::pumpFor (5);   // kept: the timers are to stay fast over a stretch of play, which is time
    }

    EXPECT_TRUE (ChannelStrip::tickerRunsFast());
    EXPECT_TRUE (w->trackHeads->refreshRunsFast());
    EXPECT_FALSE (w->arrangeView->pace.isSlow());
    EXPECT_TRUE (showsSound (*strip));

    // 3. Stopped again: the meters fall to rest and the timers slow once more.
    transport().stop (false, true);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return everythingSlow(); }, 20000)) << "the timers did not slow after the sound";
    EXPECT_FALSE (showsSound (*strip)) << "the strip's meter fell to rest";

    // 4. A stopped playhead moved by a command: the slow arrangement draws it and runs at its
    //    full rate again.
    const int playheadBefore = w->arrangeView->playheadX;
    transport().setPosition (te::TimePosition::fromSeconds (20.0));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->arrangeView->playheadX != playheadBefore; }, 20000));
    EXPECT_FALSE (w->arrangeView->pace.isSlow());
}

// At rest every paced timer of the window (the session timer among them) ticks on the one
// resting beat: each tick runs inside a beat, so the resting window wakes once per beat, not
// once per timer. The events a slow tick would see late wake the session timer at once: a
// status line, a command, a MIDI note (from its own thread).
TEST_F (AppMeterWake, RestingTimersShareOneBeatAndWakeAtOnceOnTheirEvents)
{
    addAudioTrack ("A");
    runOk ("clip.add", R"({"track": "A", "path": ")" + path (tone) + R"(", "start_s": 0})");
    show();

    // The session timer runs as in the program (the device pulled by the test meanwhile).
    w->sessionPace.runFast();
    const auto settled = [&] { return everythingSlow() && w->sessionPace.isSlow(); };
    ASSERT_TRUE (qtest::pumpUntil ([&] { fake->processBlock(); return settled(); }, 30000)) << "the timers never slowed";

    // 1. Twenty beats: every paced tick ran inside a beat, and each of the resting timers
    //    ticked on (nearly) every one of them.
    struct Seen
    {
        int ticks = 0, outsideBeats = 0;
    };

    std::map<const TimerPace*, Seen> seen;
    std::set<juce::int64> beatsWithTicks;
    TimerPace::onTickForTests = [&] (const TimerPace& p)
    {
        auto& s = seen[&p];
        ++s.ticks;

        if (RestingBeat::inBeat())
            beatsWithTicks.insert (RestingBeat::beats());
        else
            ++s.outsideBeats;
    };

    const auto firstBeat = RestingBeat::beats();
    const bool twenty = qtest::pumpUntil ([&] { fake->processBlock(); return RestingBeat::beats() >= firstBeat + 20 || ! settled(); }, 20000);
    TimerPace::onTickForTests = nullptr;
    ASSERT_TRUE (twenty && settled()) << "the window did not stay at rest for twenty beats";
    const int beats = (int) (RestingBeat::beats() - firstBeat);

    ASSERT_GE (seen.size(), 5u) << "the session timer, the strips, the header, the arrangement and the transport bar";
    EXPECT_TRUE (seen.count (&w->sessionPace) == 1 && seen.count (&w->arrangeView->pace) == 1
                 && seen.count (&w->transportBar->pace) == 1 && seen.count (&w->trackHeads->pace) == 1);

    for (const auto& [pace, s] : seen)
    {
        EXPECT_EQ (s.outsideBeats, 0) << "a resting timer ticked on its own";
        EXPECT_GE (s.ticks, beats - 1) << "a resting timer missed beats";
        EXPECT_LE (s.ticks, beats + 1);
    }

    EXPECT_LE ((int) beatsWithTicks.size(), beats + 1) << "the ticks fell in more moments than there were beats";

    // The framework's pointer poll rests too (no menu, no modal window, no button down), and
    // the tip window polls on the beat, its own timer stopped (both are private bases).
    EXPECT_FALSE (((juce::Timer&) juce::Desktop::getInstance()).isTimerRunning());
    EXPECT_FALSE (((juce::Timer&) w->tipWindow).isTimerRunning());

    // 2. A status line, posted just after a beat: shown and woken before the next beat.
    const auto beforeLine = RestingBeat::beats();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return RestingBeat::beats() != beforeLine; }, 5000));
    const auto lineBeat = RestingBeat::beats();
    ASSERT_TRUE (w->sessionPace.isSlow());
    w->setStatus ("resting check");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->statusText == "resting check" || RestingBeat::beats() != lineBeat; }, 5000));
    EXPECT_EQ (w->statusText, "resting check");
    EXPECT_FALSE (w->sessionPace.isSlow()) << "the status line did not wake the session timer";
    ASSERT_TRUE (qtest::pumpUntil ([&] { fake->processBlock(); return w->sessionPace.isSlow(); }, 30000))
        << "the session timer did not rest again after the line faded";

    // 3. A command, run while resting.
    runOk ("transport.seek", R"({"position_s": 1.0})");
    EXPECT_FALSE (w->sessionPace.isSlow()) << "a command did not wake the session timer";
    EXPECT_FALSE (w->arrangeView->pace.isSlow()) << "a command did not wake the arrangement, which shows what it did";
    ASSERT_TRUE (qtest::pumpUntil ([&] { fake->processBlock(); return settled(); }, 30000));

    // 4. A MIDI note from another thread: woken before the next beat (just after one).
    const auto beat = RestingBeat::beats();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return RestingBeat::beats() != beat; }, 5000));
    const auto after = RestingBeat::beats();
    std::thread ([&] { w->midiInBlink.touch(); }).join();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->sessionPace.isSlow() || RestingBeat::beats() != after; }, 5000));
    EXPECT_FALSE (w->sessionPace.isSlow()) << "a MIDI note did not wake the session timer";
}
