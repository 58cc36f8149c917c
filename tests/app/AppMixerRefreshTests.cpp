// The strip's live refresh, tick by tick on a clock of the test's: the meter ballistics from
// the chain's meters, the controls that follow their sources, the keys and cells kept in
// step with the track, the chips and the freeze lock.
#include "tests/support/MixerStripFixture.h"

#include "daw/agent/AgentGlow.h"
#include "daw/mixer/LiveMeters.h"
#include "daw/window/DawComponent.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FaceKit.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/LiveMeterFeed.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/StandInRecord.h"

#include <cmath>

namespace app_mixer_refresh
{
    using namespace app_mixer_strip;

    // The time both clocks below report. It is a plain global because setClock is given the
    // address of a function, which can carry no state of its own.
    juce::int64 refreshNowMs = 10000;
    juce::int64 refreshClock()             { return refreshNowMs; }
    std::int64_t refreshMeterClock()       { return refreshNowMs; }

    // Decibels to linear gain: 0 dB is 1.0, -20 dB is 0.1, and 0.1 dB is about 1.012, just over
    // full scale.
    float gainOf (float db)                { return std::pow (10.0f, db / 20.0f); }

    // Fixture that drives strips by hand: level feeds a chain's meters, tickAt sets the clock and
    // runs a tick. Nothing moves between those calls, so the tests can state results to the
    // millisecond and the tick.
    class AppMixerRefresh : public StripTest
    {
    protected:
        void SetUp() override
        {
            StripTest::SetUp();
            refreshNowMs = 10000;
            ChannelStrip::setClock (&refreshClock);
            LiveMeters::setClock (&refreshMeterClock);
            holder.setBounds (0, 0, 420, 640);
            // The holder has to be truly showing, because a strip that is not shown returns from
            // its tick without doing anything.
            holder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            holder.setVisible (true);
        }

        void TearDown() override
        {
            // The strips leave their parent here, though they are owned by the vector and not by
            // the holder. The glow registry is global and keyed by the holder's address, so its
            // entries must go before the holder does.
            holder.removeAllChildren();
            holder.removeFromDesktop();
            agentglow::Registry::global().forgetScope (&holder);
            ChannelStrip::setClock (nullptr);
            LiveMeters::setClock (nullptr);
            StripTest::TearDown();
        }

        /** The strip placed in the shown window, 100 pixels wide. */
        ChannelStrip& show (std::unique_ptr<ChannelStrip> made, int x = 0)
        {
            // The fixture owns the strip from here on. The returned reference stays good when more
            // strips are added, since the vector moves its pointers and not the strips.
            strips.push_back (std::move (made));
            auto& s = *strips.back();
            holder.addAndMakeVisible (s);
            s.setBounds (x, 0, 100, 620);
            return s;
        }

        /** The chain's meters measure 20 ms of a steady level per channel (linear). */
        void level (te::DeviceChainPlugin* chain, float left, float right)
        {
            auto& meters = chain->feed.meters;

            // Takes the feed off its drain, so that what this call measures is not mixed with or
            // followed by a sweep of the chain's own audio.
            if (chain->feed.drain != nullptr)
                chain->feed.drain->remove (&chain->feed);

            // Prepares a chain's meters once, and not if they have already measured something, so
            // that repeated calls go on with the same meters.
            if (meters.getSamplesMeasured() == 0 && ! prepared[chain])
            {
                meters.prepare (48000.0, 2);
                prepared[chain] = true;
            }

            // 960 samples at 48 kHz are the 20 ms. The snapshot is updated right after the block,
            // so the next tick can read it.
            juce::AudioBuffer<float> block (2, 960);
            juce::FloatVectorOperations::fill (block.getWritePointer (0), left, 960);
            juce::FloatVectorOperations::fill (block.getWritePointer (1), right, 960);
            meters.process (block, 0, 960);
            meters.updateSnapshot();
        }

        void levelDb (te::DeviceChainPlugin* chain, float db)     { level (chain, gainOf (db), gainOf (db)); }

        /** One tick at the time given. */
        void tickAt (ChannelStrip& s, juce::int64 ms)
        {
            // The clock is set first because the tick reads the time while it runs.
            refreshNowMs = ms;
            s.tick();
        }

        /** Ticks until the next slow tick (a multiple of six) has run. */
        void untilSlow (ChannelStrip& s)
        {
            // Runs at least one tick, so from a count of 6 it goes on to 12 and not nowhere. Each
            // tick moves the clock 16 ms, so a call can take up to 96 ms of the test's time. It
            // leaves the count on a multiple of six, which several tests build on.
            do
                tickAt (s, refreshNowMs + 16);
            while (s.tickCount % 6 != 0);
        }

        // The second channel is set 6 dB lower, so a test can tell that the larger of the two is
        // shown.
        void inputPeak (te::DeviceChainPlugin* chain, float db)
        {
            chain->getMonitor().slotPeakDb[0][0].store (db);
            chain->getMonitor().slotPeakDb[0][1].store (db - 6.0f);
        }

        void seek (double seconds)  { edit->getTransport().setPosition (te::TimePosition::fromSeconds (seconds)); }

        juce::Component holder;
        // Declared after the holder and so destroyed before it.
        std::vector<std::unique_ptr<ChannelStrip>> strips;
        std::map<te::DeviceChainPlugin*, bool> prepared;
    };
}

using namespace app_mixer_refresh;

// Covers three kinds of memory in a strip: the latch for overs, the held IN and OUT numbers, and
// the held line of the meter.
TEST_F (AppMixerRefresh, TheClipLatchAndTheHeldPeaks)
{
    auto& s = show (leadStrip());

    // Exactly full scale is no over; 0.1 dB above is, and the latch clears 3.001 s later.
    levelDb (leadChain, 0.0f);
    tickAt (s, 10000);
    EXPECT_FALSE (s.clipLatched);
    // The over is on the left channel alone; the right is at half scale. One channel is enough to
    // set the latch.
    level (leadChain, gainOf (0.1f), 0.5f);
    tickAt (s, 10016);
    EXPECT_TRUE (s.clipLatched);

    struct Case { juce::int64 at; bool latched; };
    // The over was at 10016. At 13016 exactly 3000 ms have gone and the latch still stands; at
    // 13017 it is 3001 ms and it clears. The level is quiet throughout, so time alone decides.
    for (const auto& c : { Case { 11000, true }, Case { 13016, true }, Case { 13017, false } })
    {
        levelDb (leadChain, -20.0f);
        tickAt (s, c.at);
        EXPECT_EQ (s.clipLatched, c.latched) << c.at;
    }

    // Held peaks: 1.5 s of hold, then the numbers fall 0.2 dB a tick and the line 12 dB a
    // second of elapsed time (at most 0.25 s of it), never below the present level.
    auto* t = &show (trackStrip (kick, kickChain), 100);
    // Gives -3 dB on one input channel and -9 on the other, while the output is at -6, so IN and
    // OUT cannot be confused.
    inputPeak (kickChain, -3.0f);
    levelDb (kickChain, -6.0f);
    tickAt (*t, 20000);
    EXPECT_NEAR (t->outPeak, -6.0f, 1.0e-4);
    EXPECT_NEAR (t->inPeak, -3.0f, 1.0e-4) << "the larger channel";
    EXPECT_NEAR (t->heldPeak, -6.0f, 1.0e-4);

    inputPeak (kickChain, -40.0f);
    struct Step { juce::int64 at; float out, in, line; };
    // The peak was at 20000, so 21500 is the last moment of the hold. At 21516 the numbers drop
    // 0.2 whatever the time passed, while the line drops 12 x 0.016 = 0.192 to -6.192. The last
    // tick comes 1000 ms after the one before, but the line falls just 12 x 0.25 = 3 dB, from
    // -6.384 to -9.384, and the numbers again 0.2.
    const Step steps[] = {
        { 20500, -6.0f, -3.0f, -6.0f },
        { 21500, -6.0f, -3.0f, -6.0f },         // 1500 ms: still held
        { 21516, -6.2f, -3.2f, -6.192f },       // 16 ms of fall at 12 dB/s
        { 21532, -6.4f, -3.4f, -6.384f },
        { 22532, -6.6f, -3.6f, -9.384f },       // a second's gap counts as 0.25 s
    };
    for (const auto& step : steps)
    {
        levelDb (kickChain, -30.0f);
        tickAt (*t, step.at);
        EXPECT_NEAR (t->outPeak, step.out, 1.0e-4) << step.at;
        EXPECT_NEAR (t->inPeak, step.in, 1.0e-4) << step.at;
        EXPECT_NEAR (t->heldPeak, step.line, 1.0e-3) << step.at;
    }

    // Never below the present level.
    for (int i = 0; i < 40; ++i)
    {
        // Approaches the present level from both sides. OUT stands at -6.6 and needs seven falls
        // of 0.2 to reach -8, then must stop there; the line stands at -9.384, below the level,
        // and must come up to it.
        levelDb (kickChain, -8.0f);
        inputPeak (kickChain, -4.0f);
        tickAt (*t, 22600 + 200 * i);
    }
    EXPECT_NEAR (t->outPeak, -8.0f, 1.0e-4);
    EXPECT_NEAR (t->heldPeak, -8.0f, 1.0e-4);
    EXPECT_NEAR (t->inPeak, -4.0f, 1.0e-4);
}

// Checks the arithmetic of single ticks first, then the ring that stores the smoothed values.
TEST_F (AppMixerRefresh, SmoothingGainReductionAndTheHistory)
{
    auto& s = show (leadStrip());
    leadChain->setChain (juce::JSON::parse (R"({"entries": [{"type": "comp"}]})"));
    // The chips are read from the chain on slow ticks, so the strip does not know of the comp
    // until one has run.
    untilSlow (s);
    ASSERT_TRUE (s.chipsShowGr);

    // Each tick moves the smoothed peak 0.6 of the way up or 0.11 down, the RMS 0.3, and the
    // gain reduction like the peak, toward the chain's reduction.
    struct Case { float db, grDb; };
    // Two rises, then two falls, to go through both speeds. The chain reports reduction as a
    // negative number and the strip keeps it positive: from 0, a reading of -6 gives 3.6, then
    // 5.04; a reading of -1 then eases it to 5.04 - 4.04 x 0.11, about 4.6.
    for (const auto& c : { Case { -12.0f, -6.0f }, Case { -12.0f, -6.0f }, Case { -30.0f, -1.0f }, Case { -30.0f, 0.0f } })
    {
        // The right channel is 3 dB lower than the left, so the two cannot be swapped unnoticed.
        level (leadChain, gainOf (c.db), gainOf (c.db - 3.0f));
        leadChain->getMonitor().chainGrDb[0].store (c.grDb);
        // Read before the tick, which overwrites them; they are the starting points of the sums
        // below.
        const float peakL = s.peakL, peakR = s.peakR, rmsL = s.rmsL, gr = s.gainReductionDb;
        tickAt (s, refreshNowMs + 16);
        // The targets come from the snapshot the tick has just read and not from the level fed in,
        // so the meter's own way of measuring stays out of the comparison.
        const auto& snap = leadChain->meterSnapshot;
        auto towards = [] (float from, float to) { return from + (to - from) * (to > from ? 0.6f : 0.11f); };
        EXPECT_NEAR (s.peakL, towards (peakL, snap.peakDbL), 1.0e-4) << c.db;
        EXPECT_NEAR (s.peakR, towards (peakR, snap.peakDbR), 1.0e-4) << c.db;
        EXPECT_NEAR (s.rmsL, rmsL + (snap.rmsDbL - rmsL) * 0.3f, 1.0e-4) << c.db;
        EXPECT_NEAR (s.gainReductionDb, towards (gr, -c.grDb), 1.0e-5) << c.grDb;
    }

    // The history writes every second meter tick and marks the ticks the assistant's glow
    // is on the strip or its fader.
    const int start = s.historyIndex;
    // Two ticks for each entry, so this goes round the ring of 270 once and ends at the index it
    // began with.
    for (int i = 0; i < 2 * ChannelStrip::historyLength; ++i)
    {
        levelDb (leadChain, -10.0f);
        // Ten ticks have run by now and written the five entries start to start + 4. The next one,
        // start + 5, is the first that can carry a mark.
        if (i == 10)
            agentglow::Registry::global().touch ("track:Lead Vox", &holder);
        tickAt (s, refreshNowMs + 16);
    }
    EXPECT_EQ (s.historyIndex, start) << "270 entries, 540 ticks round";
    // The newest entry sits just behind historyIndex. After a full round that is start + 269,
    // taken modulo 270. Each entry holds the larger of the two channels.
    EXPECT_NEAR (s.levelHistory[(size_t) ((start + 269) % 270)], juce::jmax (s.rmsL, s.rmsR), 0.2);
    EXPECT_NEAR (s.peakHistory[(size_t) ((start + 269) % 270)], juce::jmax (s.peakL, s.peakR), 0.2);
    // The glow fades by real time and not by the test's clock, so the number of marks is not fixed
    // and only a lower bound is checked.
    int marks = 0;
    for (auto m : s.historyMarks)
        marks += m;
    EXPECT_GT (marks, 0) << "the glow lasts a while of real time";
    EXPECT_EQ (s.historyMarks[(size_t) ((start + 4) % 270)], 0) << "before the touch";
    EXPECT_EQ (s.historyMarks[(size_t) ((start + 5) % 270)], 1) << "the second meter tick after the touch";
    // The strip's own glow is taken away first, so that the mark found below can come from nothing
    // but the fader.
    agentglow::Registry::global().forgetScope (&holder);

    agentglow::Registry::global().touch ("fader:Lead Vox", &holder);
    // Two ticks, because only one in two writes an entry; whichever of them does, the newest entry
    // is then from after the touch.
    tickAt (s, refreshNowMs + 16);
    tickAt (s, refreshNowMs + 16);
    EXPECT_EQ (s.historyMarks[(size_t) ((s.historyIndex + 269) % 270)], 1) << "the fader's glow marks too";
}

// The history and the meter share the strip's room: with one shown, the area of the other is
// empty.
TEST_F (AppMixerRefresh, TheLevelHistorySwitchLaysOutCallsBackAndFills)
{
    auto& s = show (leadStrip());
    juce::Array<bool> told;
    s.onLevelHistoryChanged = [&told] (bool shown) { told.add (shown); };
    ASSERT_TRUE (s.historyArea.isEmpty());

    s.setLevelHistoryShown (true);
    EXPECT_FALSE (s.historyArea.isEmpty());
    EXPECT_TRUE (s.meterArea.isEmpty());
    EXPECT_EQ (told, juce::Array<bool> (true));

    // Twenty ticks make ten entries, so the last one written is start + 9. The modulo covers an
    // index that passes the end of the ring.
    const int start = s.historyIndex;
    for (int i = 0; i < 20; ++i)
    {
        levelDb (leadChain, -10.0f);
        tickAt (s, refreshNowMs + 16);
    }
    EXPECT_EQ (s.historyIndex, (start + 10) % ChannelStrip::historyLength);
    EXPECT_GT (s.levelHistory[(size_t) ((start + 9) % ChannelStrip::historyLength)], -40.0f) << "the timer fills the rings";

    // Off again, and off once more: the window hears of each switch.
    s.setLevelHistoryShown (false);
    s.setLevelHistoryShown (false);
    EXPECT_TRUE (s.historyArea.isEmpty());
    EXPECT_FALSE (s.meterArea.isEmpty());
    // The callback runs on every call and not just on a change, so the second switch to off is
    // reported as well and the list ends with two entries of false.
    EXPECT_EQ (told, juce::Array<bool> (true, false, false));
}

// Two ways for the meters to go quiet: the window says they are not live, which takes effect on
// the next tick, and a freeze, which is noticed on the next slow tick.
TEST_F (AppMixerRefresh, InactiveMetersAndTheFreezeLock)
{
    auto& s = show (leadStrip());
    bool live = true;
    s.metersLive = [&live] { return live; };
    leadChain->setChain (juce::JSON::parse (R"({"entries": [{"type": "limiter"}]})"));
    untilSlow (s);

    // Sets up what must later be forgotten: an over of 0.5 dB on the left and 10 dB of reduction.
    // One tick covers 0.6 of the way, so the reduction stands at about 6, above the 5 asked for.
    level (leadChain, gainOf (0.5f), 0.5f);
    leadChain->getMonitor().chainGrDb[0].store (-10.0f);
    tickAt (s, refreshNowMs + 16);
    ASSERT_TRUE (s.clipLatched);
    ASSERT_GT (s.gainReductionDb, 5.0f);

    // Not live: the levels go to the floor at once, the reduction eases toward 0.
    live = false;
    const float gr = s.gainReductionDb;
    tickAt (s, refreshNowMs + 16);
    EXPECT_EQ (s.peakL, -100.0f);
    EXPECT_EQ (s.rmsR, -100.0f);
    // The reduction goes down like any fall, 0.11 of the way toward 0, so 0.89 of it is left.
    EXPECT_NEAR (s.gainReductionDb, gr * 0.89f, 1.0e-4);

    // The first live tick afterwards starts the held peaks and the latch afresh.
    live = true;
    // Just 32 ms have passed since the over, far less than the hold of 1.5 s or the latch of 3 s.
    // Without a fresh start the old 0.5 dB would still stand here.
    levelDb (leadChain, -20.0f);
    tickAt (s, refreshNowMs + 16);
    EXPECT_FALSE (s.clipLatched);
    EXPECT_NEAR (s.heldPeak, -20.0f, 1.0e-3) << "not the 0.5 dB held before";
    EXPECT_NEAR (s.outPeak, -20.0f, 1.0e-3);

    // Freezing: the next slow tick locks the fader and width and empties the meters, which
    // stay empty while frozen; the end of the lock gives them back.
    lead->setFrozen (true, te::FreezeType::individualFreeze);
    untilSlow (s);
    // Holds the name of the track whose freeze locks the strip, and is empty when there is no
    // lock. The tooltip of the width is made from the same name.
    EXPECT_EQ (s.frozenBy, "Lead Vox");
    EXPECT_EQ (s.peakL, -100.0f);
    EXPECT_EQ (s.outPeak, -100.0f);
    EXPECT_EQ (s.heldPeak, -100.0f);
    EXPECT_FALSE (s.fader.isEnabled());
    EXPECT_FALSE (s.widthSlider.isEnabled());
    // JUCE keeps a component's alpha in eight bits, so 0.45 reads back as 115/255, about 0.451.
    // Hence the tolerance.
    EXPECT_NEAR (s.fader.getAlpha(), 0.45f, 0.005f);
    EXPECT_NEAR (s.widthSlider.getAlpha(), 0.45f, 0.005f);
    EXPECT_EQ (s.widthSlider.getTooltip(), dawsession::frozenTip ("Lead Vox", "the width"));

    // Twelve ticks hold ten fast ones and two slow ones, so neither kind may let the -6 dB through
    // while the track is frozen.
    for (int i = 0; i < 12; ++i)
    {
        levelDb (leadChain, -6.0f);
        tickAt (s, refreshNowMs + 16);
        EXPECT_EQ (s.peakL, -100.0f) << i;
    }

    // The lock ends on a slow tick as it began. The meter then rises again with the next level it
    // reads.
    lead->setFrozen (false, te::FreezeType::individualFreeze);
    untilSlow (s);
    EXPECT_EQ (s.frozenBy, "");
    EXPECT_TRUE (s.fader.isEnabled());
    EXPECT_FLOAT_EQ (s.widthSlider.getAlpha(), 1.0f);
    EXPECT_EQ (s.widthSlider.getTooltip(), u8 ("Stereo width \xe2\x80\x94 double-click: 100%"));
    levelDb (leadChain, -6.0f);
    tickAt (s, refreshNowMs + 16);
    EXPECT_GT (s.peakL, -100.0f);
}

// The snapshot belongs to the chain and not to a strip. This counts who reads it, first with no
// strip showing and then with two that share one chain.
TEST_F (AppMixerRefresh, AHiddenStripDoesNothingAndStripsShareTheSnapshot)
{
    // Made but never placed in the holder, so it is not showing; its tick must return even before
    // it counts itself.
    auto hidden = leadStrip();
    levelDb (leadChain, -6.0f);
    for (int i = 0; i < 20; ++i)
        tickAt (*hidden, 10000 + 16 * i);
    EXPECT_EQ (hidden->tickCount, 0);
    EXPECT_EQ (hidden->snapshotReads, 0);
    EXPECT_EQ (hidden->peakL, -100.0f);
    EXPECT_EQ (leadChain->meterSnapshotMs, 0u) << "nobody read the meters";

    // Two strips of one chain (the mixer and a wide view, say) read it once per 4 ms.
    auto& a = show (leadStrip());
    auto& b = show (leadStrip(), 100);
    struct Case { ChannelStrip* strip; juce::int64 at; int readsA, readsB; };
    // The first strip reads at 20000, so at 20001 and 20003 the second finds a copy less than 4 ms
    // old and uses that. At 20004 the copy is 4 ms old and the second reads for itself. That makes
    // 20007 too early for the first, and 20008 the next time to read.
    const Case cases[] = {
        { &a, 20000, 1, 0 }, { &b, 20001, 1, 0 }, { &b, 20003, 1, 0 }, { &b, 20004, 1, 1 }, { &a, 20007, 1, 1 },
        { &a, 20008, 2, 1 }, { &b, 20030, 2, 2 },
    };
    for (const auto& c : cases)
    {
        tickAt (*c.strip, c.at);
        EXPECT_EQ (a.snapshotReads, c.readsA) << c.at;
        EXPECT_EQ (b.snapshotReads, c.readsB) << c.at;
    }
    EXPECT_GT (a.peakL, -100.0f);
    EXPECT_GT (b.peakL, -100.0f) << "b smooths the copy a read";
}

// A strip that repainted on every tick would cost drawing time for a picture that does not change.
// This lets everything on the meter come to rest, then counts.
TEST_F (AppMixerRefresh, AMeterRestingOnSilenceIsNotRepaintedUntilALevelComes)
{
    // Live meters of a quiet track: they fall to the floor, the held line and the IN/OUT
    // numbers with them, and then each tick leaves the strip unpainted; the next level paints.
    auto& s = show (leadStrip());
    s.metersLive = [] { return true; };
    levelDb (leadChain, -12.0f);
    tickAt (s, refreshNowMs + 16);

    // A thousand ticks are 16 seconds. After the hold of 1.5 s the line needs 88 / 12, about 7.3
    // s, to fall from -12 to -100, and the numbers need 88 / 0.2 = 440 ticks, so both are down
    // well before the end.
    for (int i = 0; i < 1000; ++i)
    {
        level (leadChain, 0.0f, 0.0f);
        tickAt (s, refreshNowMs + 16);
    }

    ASSERT_LE (s.heldPeak, -99.0f) << "the held line has fallen away";
    const auto repaints = facekit::countRepaints (s);
    const int installed = *repaints;   // the counter's own installation repaints once

    // These ticks include twenty slow ones, so looking again at keys, chips and cells must not
    // cause a repaint either when nothing has changed.
    for (int i = 0; i < 120; ++i)
    {
        level (leadChain, 0.0f, 0.0f);
        tickAt (s, refreshNowMs + 16);
    }

    EXPECT_EQ (*repaints, installed) << "two seconds of silence repainted the strip";

    levelDb (leadChain, -12.0f);
    tickAt (s, refreshNowMs + 16);
    EXPECT_GT (*repaints, installed) << "a level on the track paints its meter";
    // One tick takes the smoothed peak 0.6 of the way from -100 toward -12, to about -47.
    EXPECT_GT (s.peakL, -60.0f);
    // Takes the counting image off the strip again before the test ends.
    s.setCachedComponentImage (nullptr);
}

// Here nobody calls tick by hand. The message loop runs and the strips' timer does the work, while
// the test's clock stands still, so tick counts are all that is compared.
TEST_F (AppMixerRefresh, EveryShownStripTicksFromTheOneSharedTimerUntilItGoes)
{
    // Three strips in the running loop tick from the strips' shared timer; the middle one
    // taken away, the other two tick on, and a strip made afterwards joins them.
    auto& a = show (leadStrip());
    show (leadStrip(), 100);
    auto& c = show (leadStrip(), 200);
    // Takes one count for each slot of the vector, in order, and waits until every strip has gone
    // beyond its own. A slot whose strip was taken away is skipped but still needs a number, so
    // that the others keep their places.
    const auto everyStripTicked = [this] (std::vector<int> after)
    {
        return facekit::pumpUntil ([&]
        {
            for (size_t i = 0; i < strips.size(); ++i)
                if (strips[i] != nullptr && strips[i]->tickCount <= after[i])
                    return false;
            return true;
        }, 30000);
    };
    ASSERT_TRUE (everyStripTicked ({ 0, 0, 0 }));

    holder.removeChildComponent (strips[1].get());
    // The slot is emptied and not erased, so the third strip stays at index 2.
    strips[1].reset();
    // Read after the strip has gone, so the ticks waited for are ones that ran without it.
    const auto aBefore = a.tickCount, cBefore = c.tickCount;
    EXPECT_TRUE (everyStripTicked ({ aBefore, 0, cBefore })) << "the others tick on";

    auto& d = show (leadStrip(), 300);
    EXPECT_TRUE (everyStripTicked ({ a.tickCount, 0, c.tickCount, d.tickCount })) << "a new strip joins";
}

// The fader must follow a moving source closely, leave the user's hand alone, and cost little at
// rest. It therefore looks on every tick for a while after a release, and otherwise on slow ticks.
TEST_F (AppMixerRefresh, TheFaderFollowsAutomationExceptUnderTheHand)
{
    auto& s = show (leadStrip());
    record (s);
    // A straight line from -40 dB to 0 over 40 seconds, 1 dB a second, so the value at second t is
    // t - 40: at 10 s it is -30.
    const auto points = juce::JSON::parse (R"([{"t_s": 0, "value": -40}, {"t_s": 40, "value": 0}])");
    ASSERT_TRUE (leadChain->writeAutomation ("gain.gain_db", points, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, false));
    seek (10.0);
    untilSlow (s);
    EXPECT_NEAR (s.fader.getValue(), -30.0, 0.051);

    // Idle: the sources stay where they are and no control callback runs.
    calls.clear();
    for (int i = 0; i < 120; ++i)
        tickAt (s, refreshNowMs + 16);
    // Moving the fader to follow its source must not count as the user moving it. A callback here
    // would write the value back to the place it came from.
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");

    // The hand holds the fader while the automation moves on.
    qtest::PeerMouse mouse (holder);
    // The fader spans 66 dB from -60 to +6 with the top as the loudest, so the height is turned
    // round: -30 lies at 1 - 30/66, about 0.55 of the way down.
    const auto thumb = juce::Point<int> (s.fader.getWidth() / 2,
                                         (int) (s.fader.getHeight() * (1.0 - (s.fader.getValue() + 60.0) / 66.0)));
    mouse.down (s.fader, thumb);
    mouse.drag (s.fader, thumb + juce::Point<int> (0, 30));
    ASSERT_TRUE (s.fader.isMouseButtonDown());
    const double hand = s.fader.getValue();
    // If the drag had left the fader at -30, the ticks below could not tell holding still from
    // following.
    ASSERT_GT (std::abs (hand + 30.0), 0.5) << "the drag moved it";

    for (int i = 0; i < 12; ++i)
    {
        // The automation runs on from -28 to -17 while the mouse button is down. Twelve ticks take
        // in two slow ones, so those must respect the hand as well.
        seek (12.0 + i);
        tickAt (s, refreshNowMs + 16);
        EXPECT_NEAR (s.fader.getValue(), hand, 1.0e-9) << i;
    }

    // Released: it follows on the next tick, and on every tick of the next 30.
    mouse.up (s.fader, thumb + juce::Point<int> (0, 30));
    seek (20.0);
    tickAt (s, refreshNowMs + 16);
    EXPECT_NEAR (s.fader.getValue(), -20.0, 0.051);

    for (int i = 1; i <= 30; ++i)
    {
        // Half a second forward is half a decibel up, on each tick. Were the fader read on slow
        // ticks alone, it would already lag by 0.5 dB after the first fast one.
        seek (20.0 + 0.5 * i);
        tickAt (s, refreshNowMs + 16);
        EXPECT_NEAR (s.fader.getValue(), -20.0 + 0.5 * i, 0.051) << "tick " << i;
    }

    // Thirty still ticks later only slow ticks look again.
    for (int i = 0; i < 31; ++i)
        tickAt (s, refreshNowMs + 16);
    // With a remainder of 5 the next tick would be a slow one and would read the fader. One more
    // tick moves past it, so the next is surely fast.
    while (s.tickCount % 6 == 5)
        tickAt (s, refreshNowMs + 16);
    const double before = s.fader.getValue();
    // The automation now stands at -10, well away from where the fader was left, so a tick that
    // looked would show.
    seek (30.0);
    tickAt (s, refreshNowMs + 16);
    ASSERT_NE (s.tickCount % 6, 0);
    EXPECT_NEAR (s.fader.getValue(), before, 1.0e-9) << "a fast tick after the countdown";
    untilSlow (s);
    EXPECT_NEAR (s.fader.getValue(), -10.0, 0.051);
}

TEST_F (AppMixerRefresh, TheChipsFollowTheChainRevision)
{
    auto& s = show (leadStrip());
    leadChain->setChain (juce::JSON::parse (R"({"entries": [{"type": "gain", "gain_db": -3}, {"type": "eq"}, {"type": "comp"},
                                                            {"type": "eq", "enabled": false}]})"));
    untilSlow (s);
    // Four entries make two chips: the gain gets none, and the two eqs are merged into one at the
    // place of the first, counted as 2.
    ASSERT_EQ (s.chips.size(), 2u);
    EXPECT_EQ (s.chips[0].type, "eq");
    EXPECT_EQ (s.chips[0].count, 2);
    EXPECT_TRUE (s.chips[0].enabled) << "one of the merged ones is on";
    EXPECT_EQ (s.chips[1].type, "comp");
    EXPECT_EQ (s.chips[1].count, 1);
    EXPECT_TRUE (s.chipsShowGr);
    // The signature is made from the entries before merging, so both eqs appear in it, and
    // switching one of them changes it even where the merged chip looks the same.
    EXPECT_EQ (s.chipSignature, "eq1|comp1|eq0b");

    // Switching the comp off flips its chip on the next slow tick; the count stays.
    leadChain->setChain (juce::JSON::parse (R"({"entries": [{"type": "eq"}, {"type": "comp", "enabled": false}, {"type": "eq"}]})"));
    // The last tick was a slow one, so this is a fast one and the chip still shows the old state.
    tickAt (s, refreshNowMs + 16);
    if (s.tickCount % 6 != 0)
        EXPECT_TRUE (s.chips[1].enabled) << "not before a slow tick";
    untilSlow (s);
    ASSERT_EQ (s.chips.size(), 2u);
    EXPECT_FALSE (s.chips[1].enabled);

    // An unchanged revision rebuilds nothing, whatever the description says now.
    const int revision = leadChain->getChainRevision();
    leadChain->setChain (juce::JSON::parse (R"({"entries": [{"type": "reverb"}]})"));
    leadChain->chainRevision.store (revision);
    untilSlow (s);
    EXPECT_EQ (s.chips.size(), 2u);
    // Without force the revision decides and nothing is read. With force the chain is read
    // regardless, and the return value tells whether the signature came out different, so a second
    // forced call gives false.
    EXPECT_FALSE (s.refreshChainChips (false));
    EXPECT_TRUE (s.refreshChainChips (true));
    ASSERT_EQ (s.chips.size(), 1u);
    EXPECT_EQ (s.chips[0].type, "reverb");
    EXPECT_FALSE (s.chipsShowGr);
    EXPECT_FALSE (s.refreshChainChips (true)) << "the same signature is no change";
}

TEST_F (AppMixerRefresh, TheKeysFollowTheTrackOnSlowTicks)
{
    auto& s = show (leadStrip());
    record (s);
    bool armed = false, midi = false;
    s.isArmed = [&armed] { return armed; };
    s.receivesMidi = [&midi] { return midi; };
    // Laid out again now that the getters are set, before the arm key is expected to be visible.
    s.resized();
    untilSlow (s);
    ASSERT_TRUE (s.armKey.isVisible());

    // A change made to the track behind the strip's back, the key that shows it, and the state
    // that key must end in.
    struct Case { const char* name; std::function<void()> change; juce::Button* key; bool lit; };
    // Each change must turn its key over, as the loop below expects the opposite state until the
    // slow tick. That fixes the order: unfreeze comes after freeze, and power back after power.
    const Case cases[] = {
        { "mute", [this] { lead->setMute (true); }, &s.muteKey, true },
        { "solo", [this] { lead->setSolo (true); }, &s.soloKey, true },
        { "freeze", [this] { lead->setFrozen (true, te::FreezeType::individualFreeze); }, &s.freezeKey, true },
        { "unfreeze", [this] { lead->setFrozen (false, te::FreezeType::individualFreeze); }, &s.freezeKey, false },
        { "arm", [&armed] { armed = true; }, &s.armKey, true },
        { "power", [this] { lead->setProcessing (false); }, &s.powerLamp, false },
        { "power back", [this] { lead->setProcessing (true); }, &s.powerLamp, true },
    };

    for (const auto& c : cases)
    {
        c.change();
        // The count stands on a multiple of six here, so the first five ticks are fast and must
        // leave the key alone; the sixth is slow and sets it.
        for (int i = 1; i < 6; ++i)
        {
            tickAt (s, refreshNowMs + 16);
            EXPECT_NE (c.key->getToggleState(), c.lit) << c.name << ": not before the sixth tick";
        }
        tickAt (s, refreshNowMs + 16);
        EXPECT_EQ (c.key->getToggleState(), c.lit) << c.name;
    }
    EXPECT_TRUE (calls.isEmpty()) << "set without notification: " << calls.joinIntoString (", ");

    const juce::String hint ("Receiving MIDI: the selected MIDI track plays and records your keyboard. Click to arm it explicitly");
    EXPECT_EQ (s.armKey.getTooltip(), "Arm for recording");
    // The strip is still armed from the table above, so the key is lit. The hint appears for a lit
    // key with MIDI coming in, and goes when either of the two ends.
    midi = true;
    untilSlow (s);
    EXPECT_EQ (s.armKey.getTooltip(), hint);
    midi = false;
    untilSlow (s);
    EXPECT_EQ (s.armKey.getTooltip(), "Arm for recording");
    midi = true;
    armed = false;
    untilSlow (s);
    EXPECT_EQ (s.armKey.getTooltip(), "Arm for recording") << "only a lit key carries the hint";
}

TEST_F (AppMixerRefresh, TheOutputInputAndMonitorCellsFollowTheGetters)
{
    // The output key's text in capitals, "▸ " before it at the bottom of a strip without the
    // I/O section.
    for (const bool ioSection : { true, false })
    {
        // Set before the strip is made, so the strip is built and laid out for the preference
        // being tested.
        dawprefs::live().showIoSection = ioSection;
        auto& s = show (leadStrip(), ioSection ? 0 : 100);
        record (s);
        juce::String output ("Drums");
        s.currentOutput = [&output] { return output; };
        s.setIoInput (false);
        s.resized();
        ASSERT_TRUE (s.outputButton.isVisible()) << ioSection;
        // Changed after the layout, so the new text can only come from the slow tick asking the
        // getter again.
        output = "Reverb Bus";
        untilSlow (s);
        EXPECT_EQ (s.outputButton.getButtonText(), ioSection ? u8 ("REVERB BUS") : u8 ("\xe2\x96\xb8 REVERB BUS")) << ioSection;
        EXPECT_EQ (s.ioArea.isEmpty(), ! ioSection);
    }

    dawprefs::live().showIoSection = true;
    auto& s = show (leadStrip(), 200);
    record (s);
    juce::String source, channel ("1/2"), monitor;
    s.currentInputSource = [&source] { return source; };
    s.currentInputChannel = [&channel] { return channel; };
    s.currentMonitor = [&monitor] { return monitor; };
    s.setIoInput (false);
    s.resized();
    // The cells are refreshed on a strip that shows them, so their being visible is settled before
    // the table is run.
    ASSERT_TRUE (s.inputSourceButton.isVisible());
    ASSERT_TRUE (s.monitorInKey.isVisible());

    struct Case { const char* source; const char* monitor; const char* sourceText; const char* channelText; bool channelOn; };
    // With no source the channel cell shows a dash and is disabled, though its getter still
    // answers "1/2". An empty monitor mode disables the three monitor keys, while "off" is a mode
    // like the others and lights its own key.
    const Case cases[] = {
        { "", "", "No Input", "\xe2\x80\x94", false },
        { "In 1", "in", "In 1", "1/2", true },
        { "In 2", "auto", "In 2", "1/2", true },
        { "In 2", "off", "In 2", "1/2", true },
    };
    for (const auto& c : cases)
    {
        source = c.source;
        monitor = c.monitor;
        untilSlow (s);
        EXPECT_EQ (s.inputSourceButton.getButtonText(), u8 (c.sourceText)) << c.source;
        EXPECT_EQ (s.inputChannelButton.getButtonText(), u8 (c.channelText)) << c.source;
        EXPECT_EQ (s.inputChannelButton.isEnabled(), c.channelOn) << c.source;
        EXPECT_EQ (s.inputChannelButton.findColour (juce::TextButton::textColourOffId),
                   c.channelOn ? PelPalette::textDim : PelPalette::textFaint) << c.source;
        const juce::String mode (c.monitor);
        // Checks all three keys for each mode: the named one is lit and the other two are not, and
        // with an empty mode none is.
        for (auto [key, name] : { std::pair { &s.monitorInKey, "in" }, { &s.monitorAutoKey, "auto" }, { &s.monitorOffKey, "off" } })
        {
            EXPECT_EQ (key->isEnabled(), mode.isNotEmpty()) << name << " with mode '" << c.monitor << "'";
            EXPECT_EQ (key->getToggleState(), mode == name) << name << " with mode '" << c.monitor << "'";
        }
    }

    // The last case left "In 2" as the source, so the key goes out for want of a list and not for
    // want of an input. The property that marks it as a dropdown goes too.
    s.inputSources = nullptr;
    untilSlow (s);
    EXPECT_FALSE (s.inputSourceButton.isEnabled()) << "without a list to choose from";
    EXPECT_EQ (s.inputSourceButton.findColour (juce::TextButton::textColourOffId), PelPalette::textFaint);
    EXPECT_FALSE ((bool) s.inputSourceButton.getProperties()["dropdown"]);
}

TEST_F (AppMixerRefresh, KeepLatencyTheReturnTapAndTheWidth)
{
    dawprefs::live().showTrackDelay = true;
    auto& s = show (leadStrip());
    record (s);
    bool keep = true, allowed = true;
    double delay = 0.0;
    s.delayMs = [&delay] { return delay; };
    s.keepsLatency = [&keep] { return keep; };
    s.showsKeepLatency = [&allowed] { return allowed; };
    s.resized();
    ASSERT_TRUE (s.keepLatencyButton.isVisible());

    struct Case { bool keep, allowed; const char* text; juce::Colour colour; };
    // Text and toggle follow the first flag and the enabled state follows the second, but the
    // colour depends on both, so the four combinations are gone through. A control that is not
    // allowed shows a fainter form of its colour.
    const Case cases[] = {
        { true, true, "Keep Latency", PelPalette::textDim },
        { false, true, "Low Latency", PelPalette::accent },
        { false, false, "Low Latency", PelPalette::accent.withAlpha (0.45f) },
        { true, false, "Keep Latency", PelPalette::textFaint },
    };
    for (const auto& c : cases)
    {
        keep = c.keep;
        allowed = c.allowed;
        untilSlow (s);
        EXPECT_EQ (s.keepLatencyButton.getButtonText(), c.text);
        EXPECT_EQ (s.keepLatencyButton.getToggleState(), c.keep) << c.text;
        EXPECT_EQ (s.keepLatencyButton.isEnabled(), c.allowed) << c.text;
        EXPECT_EQ (s.keepLatencyButton.findColour (juce::TextButton::textColourOffId), c.colour) << c.text;
        // The button can be toggled, and JUCE draws its text in a different colour id for each
        // state, so both ids have to carry the colour.
        EXPECT_EQ (s.keepLatencyButton.findColour (juce::TextButton::textColourOnId), c.colour) << c.text;
    }

    // Restyled only when the state or the allowed flag changed.
    s.keepLatencyButton.setButtonText ("mine");
    // Both flags still stand as the last case left them, so a slow tick must not touch the button
    // and the text put there by hand survives.
    untilSlow (s);
    EXPECT_EQ (s.keepLatencyButton.getButtonText(), "mine");

    // The delay cell follows its getter.
    delay = 12.5;
    untilSlow (s);
    EXPECT_NEAR (s.delayCell.getValue(), 12.5, 1.0e-9);

    // A return's tap key follows the window's answer.
    auto& r = show (returnStrip(), 100);
    bool pre = false;
    r.returnIsPreFader = [&pre] { return pre; };
    // Goes to PRE, back to POST and to PRE again, so the key is seen to follow in both directions.
    for (const bool p : { true, false, true })
    {
        pre = p;
        untilSlow (r);
        EXPECT_EQ (r.tapButton.getButtonText(), p ? "PRE" : "POST");
        EXPECT_EQ (r.tapButton.findColour (juce::TextButton::textColourOffId), p ? PelPalette::accent : PelPalette::textDim);
    }

    // The width ribbon, when shown, follows the chain's width.
    auto& w = show (trackStrip (kick, kickChain), 200);
    // The strip is given the width that belongs to this mode, and the ribbon is expected to be
    // visible before its value is checked.
    w.widthMode = 2;
    w.setBounds (200, 0, ChannelStrip::stripWidth (2, false), 620);
    w.resized();
    ASSERT_TRUE (w.widthSlider.isVisible());
    kickChain->setStemWidth (0.4f);
    untilSlow (w);
    EXPECT_NEAR (w.widthSlider.getValue(), 0.4, 1.0e-4);
}

//==============================================================================
// The chain's own feed: a track played through the fake device, its meters drained by the
// "daw-meter-feed" thread, its strip ticked once per block on the audio's clock.
namespace app_mixer_refresh
{
    // Fixture for the whole way from audio to meter: a window with its own edit, a fake device the
    // test steps block by block, and one strip. The drain runs on its own thread here, so the
    // strip's clock is the only one replaced.
    class AppMixerRefreshFeed : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            // Names a path in the test's home that the fixture never creates, so no brain takes
            // part in this test.
            noBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain").getFullPathName());
            noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            w->stopSessionTimer();
            ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 10000)) << "the posted load settled";
            qtest::FakeAudioDeviceOptions o;
            // Playback needs no inputs, so the device offers none.
            o.numInputChannels = 0;
            fake = qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o);
            ASSERT_NE (fake, nullptr);
            refreshNowMs = 10000;
            ChannelStrip::setClock (&refreshClock);
        }

        void TearDown() override
        {
            holder.removeAllChildren();
            // The strip was given the track, its volume plugin and its chain, so it must go while
            // the window's edit still holds them. The transport is stopped and the device closed
            // before the window itself goes.
            strip.reset();
            if (w != nullptr)
                w->getEdit()->getTransport().stop (false, true);
            w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
            w.reset();
            ChannelStrip::setClock (nullptr);
            noAutoBrain.reset();
            noBrain.reset();
            TempHomeTest::TearDown();
        }

        /** One block through the device, the drain's sweep of it, then a strip tick. */
        void playBlock (te::DeviceChainPlugin& chain)
        {
            // The drain works on another thread, so there are two waits: the feed's queue must be
            // empty, and the update made from it must be finished. A tick in between could still
            // read the levels of an earlier block.
            ASSERT_TRUE (fake->processBlock());
            ASSERT_TRUE (qtest::sleepUntil ([&chain] { return chain.feed.getNumReady() == 0; }, 2000));
            ASSERT_TRUE (qtest::sleepUntil ([&chain] { return ! chain.feed.meters.isUpdatePending(); }, 2000));
            // A block lasts 512 / 48000 s, which the integer division makes 10 ms; the strip's
            // clock so runs slightly behind the audio.
            refreshNowMs += 512 * 1000 / 48000;
            strip->tick();
        }

        std::unique_ptr<qtest::ScopedEnv> noBrain, noAutoBrain;
        std::unique_ptr<DawComponent> w;
        qtest::FakeAudioIODevice* fake = nullptr;
        juce::Component holder;
        std::unique_ptr<ChannelStrip> strip;
    };
}

// Plays a sine of known level, waits for the strip to show it, then mutes the track and waits for
// the floor.
TEST_F (AppMixerRefreshFeed, APlayingTrackReachesItsStripsMeterAndMutingEmptiesIt)
{
    auto& edit = *w->getEdit();
    while (! te::getAudioTracks (edit).isEmpty())
        edit.deleteTrack (te::getAudioTracks (edit).getFirst());
    w->pruneChainNodes();

    const auto added = w->addBlankTrack ("Tone", false);
    auto* track = w->trackById (added);
    ASSERT_NE (track, nullptr);
    auto file = home().getChildFile ("tone.wav");
    // Four seconds of sound outlast the half second and the second played below, so the clip's end
    // cannot be what empties the meter.
    ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (220.0, gainOf (-12.0f), 4.0, 48000.0), 48000.0, 32));
    track->insertWaveClip ("Tone", file, { { te::TimePosition(), te::TimePosition::fromSeconds (4.0) }, te::TimeDuration() },
                           te::DeleteExistingClips::no);
    auto* chain = track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (chain, nullptr);

    strip = std::make_unique<ChannelStrip> (track, "Tone", "Tone", track->getVolumePlugin(), true, PelPalette::accent, chain);
    holder.setBounds (0, 0, 120, 620);
    holder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    holder.setVisible (true);
    holder.addAndMakeVisible (*strip);
    strip->setBounds (0, 0, 100, 620);

    auto& transport = edit.getTransport();
    // The playback context is made before play is called, and the position is set to where the
    // clip begins.
    transport.ensureContextAllocated (true);
    transport.setPosition (te::TimePosition());
    transport.play (false);
    qtest::pumpUntil ([&transport] { return transport.isPlaying(); }, 5000);

    // Within half a second of audio the smoothed peak reads the sine's.
    const int halfSecond = 48000 / 2 / 512;
    // The first block at which the louder channel was within 0.5 dB of -12, or -1 if that never
    // happened. Half a second is 48000 / 2 / 512 = 46 whole blocks.
    int reached = -1;
    // A fatal check inside playBlock leaves just that helper, so the loop has to ask for failures
    // itself. Otherwise it would run on, waiting out the limit at each block.
    for (int block = 0; block < halfSecond && ! HasFatalFailure(); ++block)
    {
        playBlock (*chain);
        if (reached < 0 && std::abs (juce::jmax (strip->peakL, strip->peakR) + 12.0f) <= 0.5f)
            reached = block;
    }
    EXPECT_GE (reached, 0) << "peak " << strip->peakL << " / " << strip->peakR;
    EXPECT_NEAR (strip->peakL, -12.0f, 0.5f);
    EXPECT_NEAR (strip->peakR, -12.0f, 0.5f);

    // Muted, the meters fall to the floor within a second.
    track->setMute (true);
    // 93 whole blocks. Easing down by 0.11 of the way each tick, a distance of 88 dB shrinks to
    // less than 0.01 in that many ticks, so the floor is met within 0.1 even allowing some blocks
    // for the mute to take hold.
    const int second = 48000 / 512;
    for (int block = 0; block < second && ! HasFatalFailure(); ++block)
        playBlock (*chain);
    EXPECT_NEAR (strip->peakL, -100.0f, 0.1f);
    EXPECT_NEAR (strip->peakR, -100.0f, 0.1f);
    holder.removeFromDesktop();
}

// The counterpart of the fresh start checked earlier: here the numbers and the latch must go on
// the first tick that is not live, not when the meters come back.
TEST_F (AppMixerRefresh, AStoppedStripClearsItsNumbersAndItsOverLatch)
{
    auto& s = show (leadStrip());
    bool live = true;
    s.metersLive = [&live] { return live; };

    // Playing: an over and the IN and OUT numbers hold.
    inputPeak (leadChain, 2.4f);
    // Half a decibel over on both channels sets the latch, and IN was given 2.4 dB, so both
    // numbers start out above 0.
    level (leadChain, gainOf (0.5f), gainOf (0.5f));
    tickAt (s, 10000);
    ASSERT_TRUE (s.clipLatched);
    ASSERT_GT (s.inPeak, 0.0f);
    ASSERT_GT (s.outPeak, 0.0f);

    // Stopped: nothing stale is left to read.
    live = false;
    // Only 16 ms after the over, when neither the hold nor the latch could have run out, so it is
    // the stop itself that clears them.
    tickAt (s, 10016);
    EXPECT_FALSE (s.clipLatched);
    EXPECT_LE (s.inPeak, -100.0f);
    EXPECT_LE (s.outPeak, -100.0f);
}
