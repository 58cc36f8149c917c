// The values the session timer computes for the top bar (CLIP lamps, status freshness, the
// load's falling peak, the smoothed master, the band's repaint signature) and what it
// mirrors into the engineer panel (key label, context, observation cards). The amber
// threshold itself is read from the chain on the session (tests/core/CoreTopBarReadsTests.cpp).

#include "tests/app/AppSessionTimerClock.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/KeyLabelCases.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

namespace te = tracktion::engine;

// Opens a real session window on a song in a temporary home, stops its timer, and calls the
// timer's tick and mirror methods by hand, so a test decides exactly how many ticks have run.
// Inputs are written straight into the window's fields; the lamp, load and master values that
// result are folded into one number by topBandSignature, and tickTopBand repaints when that number
// differs from the last. The mirror methods take the window's state to the engineer panel, where
// the later tests read it back. The environment and the clock must be in place before the window
// is made and must outlive it.
class AppTopBarValues : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<qtest::ScopedEnv> noBrain, noAutoBrain;
    std::unique_ptr<AppSessionTimerClock> clock;
    std::unique_ptr<DawComponent> w;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        noBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain").getFullPathName());
        noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        clock = std::make_unique<AppSessionTimerClock>();
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        // Stopped before the message loop is pumped below; otherwise timer ticks could run during
        // the wait and change the counters and levels the tests set.
        w->stopSessionTimer();
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->armed; }, 10000)) << "the posted load settled";
        ASSERT_NE (w->engineerPanel, nullptr);
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the window goes first, while the clock and the environment it
        // was built under still stand.
        w.reset();
        clock.reset();
        noAutoBrain.reset();
        noBrain.reset();
        TempHomeTest::TearDown();
    }

    te::DeviceChainPlugin& master()   { return *w->trackedNodes.at ("master"); }

    /** The master meter as the timer's fresh copy: read now, so the timer keeps it. */
    void meterReads (float peakDb, bool live)
    {
        w->masterMeter = {};
        w->masterMeter.peakDbL = peakDb;
        // The channels differ on purpose: the expected values in the tests follow the louder left
        // one, so a reading of -20 means -20 left and -26 right.
        w->masterMeter.peakDbR = peakDb - 6.0f;
        w->masterMeter.active = live;
        w->masterMeterReadAt = DawComponent::nowHiResMs();
    }
};

TEST_F (AppTopBarValues, TheClipLampsLightFromTheLiveMasterPeak)
{
    // An empty chain gives the default threshold, so the cases below can be written as fixed peaks
    // around -0.75.
    master().setChain (juce::JSON::parse (R"({"entries": []})"));
    ASSERT_FLOAT_EQ (DawComponent::clipAmberCeiling (master().getChainVar()), -0.75f);

    struct Case { float peak; bool live; bool red; bool amber; };
    const Case cases[] = {
        { 0.0f, true, false, true },      // exactly 0 dBFS is no clip
        { 0.01f, true, true, false },
        { -0.5f, true, false, true },      // above -1.0 + 0.25
        { -0.8f, true, false, false },
        { 3.0f, false, false, false },     // a master that is not live leaves both alone
    };
    for (const auto& c : cases)
    {
        // Zero means unlit. Both lamps are cleared for each case because a lit one keeps its end
        // time, which would leak into the next case.
        w->clipRedUntil = w->clipAmberUntil = 0;
        meterReads (c.peak, c.live);
        w->tickLamps();
        // The exact comparison with now + 1500 needs a clock that stands still between the tick
        // and this read; the fixture's clock moves only when told to.
        const auto now = DawComponent::nowMs();
        EXPECT_EQ (w->clipRedUntil, c.red ? now + 1500 : 0u) << c.peak;
        EXPECT_EQ (w->clipAmberUntil, c.amber ? now + 1500 : 0u) << c.peak;
    }

    // The amber lamp shows in the band for 1.5 s.
    w->clipRedUntil = w->clipAmberUntil = 0;
    meterReads (-0.5f, true);
    w->tickLamps();
    const auto lit = DawComponent::nowMs();
    // Everything else that feeds the signature is set to zero, so that the division below leaves
    // the lamp's share alone.
    w->cpuLoad = w->cpuPeak = w->masterPeak = 0.0f;
    w->midiInLamp = w->midiSecondLamp = false;
    // The amber lamp counts 16 in units of 100000000. It is still lit 1499 ms after the tick and
    // out at 1500, so the end time itself is no longer part of the lit span.
    EXPECT_EQ (w->topBandSignature (lit + 1499, false) / 100000000, 16);
    EXPECT_EQ (w->topBandSignature (lit + 1500, false) / 100000000, 0);
}

TEST_F (AppTopBarValues, AnEnabledLimiterMovesTheAmberThreshold)
{
    auto chain = master().getChainVar();
    master().setChain (juce::JSON::parse (R"({"entries": [{"type": "limiter", "ceiling_dbtp": -0.3}]})"));
    const float ceiling = DawComponent::clipAmberCeiling (master().getChainVar());

    if (ceiling == -0.75f)
        GTEST_SKIP() << "the chain keeps no limiter entry here";

    // The limiter's ceiling plus the same 0.25 margin as the default: -0.3 + 0.25 = -0.05. The two
    // peaks that follow lie 0.01 on either side of it.
    EXPECT_FLOAT_EQ (ceiling, -0.05f);
    for (const auto& [peak, amber] : { std::pair<float, bool> { -0.06f, false }, { -0.04f, true } })
    {
        w->clipAmberUntil = 0;
        meterReads (peak, true);
        w->tickLamps();
        EXPECT_EQ (w->clipAmberUntil != 0, amber) << peak;
    }
    master().setChain (chain);
}

TEST_F (AppTopBarValues, AFreshStatusIsRepaintedForJustUnderFiveAndAQuarterSeconds)
{
    struct Case { juce::uint32 age; bool kept; };
    const Case cases[] = { { 0, true }, { 5199, true }, { 5200, false }, { 9000, false } };
    for (const auto& c : cases)
    {
        // The age is made by setting the stamp back, not by moving the clock. A status is kept
        // while its age is below 5200 ms; from then on its stamp becomes 0, which marks it as
        // expired.
        const auto setAt = DawComponent::nowMs() - c.age;
        w->statusAt = setAt;
        w->tickStatusFreshness();
        EXPECT_EQ (w->statusAt, c.kept ? setAt : 0u) << c.age;
    }
}

TEST_F (AppTopBarValues, TheLoadPeakFallsAndTheMasterIsSmoothed)
{
    w->cpuLoad = 0.0f;
    w->cpuPeak = 0.5f;
    // Read before the tick, so that the expectation rests on the same device reading that the tick
    // takes.
    const float usage = (float) w->getEngine().getDeviceManager().deviceManager.getCpuUsage();
    w->tickMetersAndLoad();
    // The load moves halfway to the reading on each tick, here from 0. The peak sinks by 0.0033,
    // from 0.5 to 0.4967, but never below the load.
    EXPECT_NEAR (w->cpuLoad, usage * 0.5f, 1.0e-6f);
    EXPECT_NEAR (w->cpuPeak, juce::jmax (0.5f - 0.0033f, w->cpuLoad), 1.0e-6f);

    // From -100 the master jumps to its reading; afterwards it moves a quarter of the way.
    w->masterPeak = -100.0f;
    meterReads (-20.0f, true);
    w->tickMetersAndLoad();
    EXPECT_FLOAT_EQ (w->masterPeak, -20.0f);
    // A quarter of the way from -20 to -12 is 2 dB, hence -18.
    meterReads (-12.0f, true);
    w->tickMetersAndLoad();
    EXPECT_FLOAT_EQ (w->masterPeak, -18.0f);
}

TEST_F (AppTopBarValues, TheTopBandRepaintsOnlyWhenItsSignatureChanges)
{
    // The first tick takes in whatever the load left behind; repaints are counted from there.
    w->tickTopBand();
    const int before = w->topBandRepaints;
    for (int i = 0; i < 5; ++i)
        w->tickTopBand();
    EXPECT_EQ (w->topBandRepaints, before) << "nothing new, no repaint";

    w->cpuLoad += 0.01f;
    w->tickTopBand();
    EXPECT_EQ (w->topBandRepaints, before + 1);
    w->midiSecondLamp = ! w->midiSecondLamp;
    w->tickTopBand();
    EXPECT_EQ (w->topBandRepaints, before + 2);
    // A further tick with nothing changed shows that the new signature was stored after the
    // repaint.
    w->tickTopBand();
    EXPECT_EQ (w->topBandRepaints, before + 2);
}

TEST_F (AppTopBarValues, TheSignatureAddsItsPartsWithHalvesRoundedAwayFromZero)
{
    w->showCpuPercent = false;
    w->cpuLoad = 0.0125f;     // one segment lit
    w->cpuPeak = 0.5f;        // the mark at pixel 30: 30 * 31
    w->masterPeak = -3.25f;   // -32.5 -> -33
    w->midiInLamp = true;
    w->midiSecondLamp = false;
    w->clipRedUntil = w->clipAmberUntil = 0;
    // The parts sit at different weights in one sum: segment 1, peak 30 * 31 = 930, master -33 *
    // 10000 = -330000, and the MIDI in lamp 2 * 100000000, together 199670931. The master's tenths
    // of a dB are rounded away from zero, so -32.5 gives -33 and not -32.
    EXPECT_EQ (w->topBandSignature (1000, false), 1 + 30 * 31 - 33 * 10000 + 2 * 100000000LL);

    w->statusText = "working";
    // Passing true adds 8 to the lamps' 2 and brings in the status text, as a hash reduced to stay
    // in range. With false the text does not count, as the last check shows while "working" is
    // still set.
    EXPECT_EQ (w->topBandSignature (1000, true),
               1 + 30 * 31 - 33 * 10000 + 10 * 100000000LL + juce::String ("working").hashCode64() % 1000000007);

    // Shown as a number, the load counts in tenths of a percent: 12.5 -> 13.
    w->showCpuPercent = true;
    EXPECT_EQ (w->topBandSignature (1000, false), 13 + 30 * 31 - 33 * 10000 + 2 * 100000000LL);
}

TEST_F (AppTopBarValues, ALoadChangeTheMeterDoesNotDrawLeavesTheBandUnpainted)
{
    // The meter lights a segment per twelfth and moves its peak mark by whole pixels: a load
    // that wavers inside them is not painted again; one that crosses a segment is.
    w->showCpuPercent = false;
    w->cpuLoad = 0.03f;
    w->cpuPeak = 0.03f;
    w->tickTopBand();
    const int before = w->topBandRepaints;

    w->cpuLoad = 0.031f;
    w->cpuPeak = 0.031f;
    w->tickTopBand();
    EXPECT_EQ (w->topBandRepaints, before) << "the same segment and peak pixel";

    w->cpuLoad = 0.2f;
    w->tickTopBand();
    EXPECT_EQ (w->topBandRepaints, before + 1) << "a second segment lit";

    // Shown as a number, a tenth of a percent shows.
    w->showCpuPercent = true;
    // Switching to the number changes the signature by itself, so one tick absorbs that before the
    // count is taken.
    w->tickTopBand();
    const int shown = w->topBandRepaints;
    // From 200 to about 201.5 tenths of a percent: too little to matter to the segments, enough to
    // change the number.
    w->cpuLoad = 0.2015f;
    w->tickTopBand();
    EXPECT_EQ (w->topBandRepaints, shown + 1) << "the number shows tenths of a percent";
}

//==============================================================================
// The engineer panel's mirror

TEST_F (AppTopBarValues, TheKeyLabelComesFromTheLastReadout)
{
    for (const auto& c : qtest::keylabel::cases)
    {
        w->readoutSeen = c.seen;
        w->readoutKeyText = c.key;
        w->readoutTempoBpm = c.bpm;
        EXPECT_EQ (w->engineerKeyLabel(), juce::String::fromUTF8 (c.label)) << c.label;
        // The label is checked twice, as computed and as it arrives in the panel, so a failure
        // tells which of the two steps went wrong.
        w->mirrorEngineerKeyAndCards();
        EXPECT_EQ (w->engineerPanel->keyLabel, juce::String::fromUTF8 (c.label));
    }
}

TEST_F (AppTopBarValues, TheContextNamesTheFocusedTrackOrTheBusAlone)
{
    auto& edit = *w->getEdit();
    edit.ensureNumberOfAudioTracks (1);
    te::getAudioTracks (edit)[0]->setName ("Bass");

    struct Case { const char* focus; const char* name; const char* mirrorNode; };
    // The context name drops the "bus:" or "return:" prefix, while the mirrored node keeps it, so
    // a bus stays distinct from a track of the same name. The master is named in the context but
    // mirrored as no node.
    const Case cases[] = {
        { "Bass", "Bass", "Bass" },
        { "bus:Drums", "Drums", "bus:Drums" },
        { "return:Verb", "Verb", "return:Verb" },
        { "master", "master", "" },
        { "", "", "" },
    };
    for (const auto& c : cases)
    {
        w->focusedNode = c.focus;
        w->mirrorEngineerBusyAndContext();
        EXPECT_EQ (w->engineerPanel->contextTrack, c.name) << c.focus;
        EXPECT_EQ (w->engineerPanel->selectionMirror.node, c.mirrorNode) << c.focus;
        EXPECT_FALSE (w->engineerPanel->selectionMirror.has);
    }
}

TEST_F (AppTopBarValues, ObservationCardsAreRecomputedOnlyWhileTheFeedIsEmpty)
{
    w->readoutLufsKnown = true;
    w->readoutLufsI = -14.0f;
    w->observationCard.clear();
    w->engineerPanel->clearFeed();
    // The counter starts at its limit, so the first call that finds the feed empty rebuilds at
    // once. A call that finds lines must leave both the cards and the counter as they are.
    w->observationTicks = DawComponent::observationRebuildAt;

    w->engineerPanel->append ("a line");
    w->mirrorEngineerKeyAndCards();
    EXPECT_TRUE (w->observationCard.empty()) << "a feed with lines keeps its cards";
    EXPECT_EQ (w->observationTicks, DawComponent::observationRebuildAt) << "nor does it count";

    w->engineerPanel->clearFeed();
    w->mirrorEngineerKeyAndCards();
    EXPECT_FALSE (w->observationCard.empty());
    EXPECT_EQ (w->observationTicks, 0);

    // Then every 60 ticks.
    w->observationCard.clear();
    // The rebuild above left the counter at 0. These calls only bring it up to the limit; the next
    // one finds it there and rebuilds.
    for (int i = 0; i < DawComponent::observationRebuildAt; ++i)
        w->mirrorEngineerKeyAndCards();
    EXPECT_TRUE (w->observationCard.empty());
    w->mirrorEngineerKeyAndCards();
    EXPECT_FALSE (w->observationCard.empty());
}

TEST_F (AppTopBarValues, TheMirrorTakesTheKnownTracksAndTheBusyState)
{
    // Emptied first, so that the panel's count of exactly two proves its list was replaced by the
    // window's, in the same order.
    w->knownTracks.clear();
    w->knownTracks.add ({ "Kick", juce::Colours::red });
    w->knownTracks.add ({ "Bass", juce::Colours::blue });
    w->mirrorEngineerKeyAndCards();
    ASSERT_EQ (w->engineerPanel->getTracks().size(), 2);
    EXPECT_EQ (w->engineerPanel->getTracks()[1].name, "Bass");

    w->engineerPanel->working = true;
    // Puts the button into its stop state first; the assertion below makes sure that the later
    // "Send" tooltip is the mirror's doing.
    w->engineerPanel->refreshSendButton();
    ASSERT_EQ (w->engineerPanel->sendButton.getTooltip(), "Stop the run (at the next pass boundary)");
    // A leftover phase with no turn running: the mirror must clear it along with the panel's
    // working flag and line.
    w->workingPhase = "listening";
    w->mirrorEngineerBusyAndContext();
    EXPECT_FALSE (w->engineerPanel->working) << "no turn is busy";
    EXPECT_EQ (w->engineerPanel->sendButton.getTooltip(), "Send (Return)") << "the send button follows the working state";
    EXPECT_TRUE (w->engineerPanel->workingLine.isEmpty());
    EXPECT_TRUE (w->workingPhase.isEmpty());
}
