// The arpeggiator's clock block by block: every step is played once, where the edit's tempo
// map puts its beat -- over a map of held tempos, jumps and a ramp cut into many sections,
// with the transport jumping back and forth across them, and at the fastest rate with the
// widest swing, where steps start next to the block's edges.
#include "daw/instruments/ArpPattern.h"
#include "daw/instruments/ArpPlugin.h"

#include "engine/model/EngineConstants.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/model/tempo/TempoSequence.h"
#include "tests/support/EditFixture.h"

#include <cmath>
#include <utility>
#include <vector>

namespace te = tracktion::engine;

namespace arp_clock_tests
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    /** A run of consecutive blocks: its first sample and how many blocks. */
    struct Run
    {
        long firstSample = 0;
        int blocks = 0;
    };
}

class DawArpClock : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        engine->getPluginManager().createBuiltInType<te::ArpPlugin>();
        midi.reserve (te::constants::blockMidiMessageCapacity);
    }

    te::ArpPlugin& makeArp (int style, double rateBeats, double swing)
    {
        auto state = juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ArpPlugin::xmlTypeName, nullptr);
        arp = dynamic_cast<te::ArpPlugin*> (track (0).pluginList.insertPlugin (state, -1).get());
        EXPECT_NE (arp, nullptr);
        arp->setStyleIndex (style);
        arp->setRateBeats (rateBeats);
        arp->setSwing (swing);
        arp->setGate (0.5);
        arp->initialise ({ te::TimePosition(), arp_clock_tests::sampleRate, arp_clock_tests::blockSize });
        return *arp;
    }

    /** Renders the runs with one key held from the first block on; answers the edit time of
        every note-on and whether its block lay inside one section of the map. */
    std::vector<std::pair<double, bool>> render (const std::vector<arp_clock_tests::Run>& runs)
    {
        using namespace arp_clock_tests;
        const auto map = edit->tempoSequence.getInternalSequence();
        std::vector<std::pair<double, bool>> onsets;
        bool first = true;

        for (auto& run : runs)
            for (int b = 0; b < run.blocks; ++b)
            {
                midi.clear();
                if (first)
                    midi.addMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
                first = false;

                const long start = run.firstSample + (long) b * blockSize;
                const auto from = te::TimePosition::fromSeconds (start / sampleRate);
                const auto to = te::TimePosition::fromSeconds ((start + blockSize) / sampleRate);
                te::PluginRenderContext rc;
                rc.bufferForMidiMessages = &midi;
                rc.bufferNumSamples = blockSize;
                rc.isPlaying = true;
                rc.editTime = { from, to };
                arp->applyToBuffer (rc);

                const bool oneSection = map->indexOfSectionAt (from) == map->indexOfSectionAt (to);
                for (auto& m : midi)
                    if (m.message.isNoteOn())
                        onsets.emplace_back (from.inSeconds() + m.timeSeconds, oneSection);
            }

        return onsets;
    }

    te::MidiMessageArray midi;
    te::ArpPlugin* arp = nullptr;
};

TEST_F (DawArpClock, EveryStepLandsWhereTheTempoMapPutsItsBeatAcrossSectionsAndJumps)
{
    using namespace arp_clock_tests;
    auto& tempo = edit->tempoSequence;
    tempo.insertTempo (te::BeatPosition::fromBeats (4.0), 240.0, 1.0f);
    tempo.insertTempo (te::BeatPosition::fromBeats (12.0), 75.0, 1.0f);
    tempo.insertTempo (te::BeatPosition::fromBeats (20.0), 150.0, 0.0f);   // a ramp to the next point
    tempo.insertTempo (te::BeatPosition::fromBeats (28.0), 200.0, 1.0f);
    const auto map = tempo.getInternalSequence();
    ASSERT_GT (map->getSections().size(), 100u);

    makeArp (arppat::up, 0.25, 0.5);
    // In order over every section, back into the held tempos, then forward into the ramp.
    const auto onsets = render ({ { 0, 1500 }, { 96000, 300 }, { 48000 * 9, 400 }, { 48000 * 3, 200 } });

    // Inside a section the block's tempo is the map's own, so the step is where the map puts
    // it (a step in the fraction after the block's last sample sounds on that sample). A
    // block across a section's start runs at its mean tempo and is not checked.
    int checked = 0;
    for (auto [seconds, oneSection] : onsets)
    {
        if (! oneSection)
            continue;

        const double beat = map->toBeats (te::TimePosition::fromSeconds (seconds)).inBeats();
        const double stepBeat = std::round (beat / 0.25) * 0.25;
        const double stepTime = map->toTime (te::BeatPosition::fromBeats (stepBeat)).inSeconds();
        EXPECT_NEAR (seconds, stepTime, 1.0 / sampleRate) << "beat " << beat;
        ++checked;
    }

    EXPECT_GT (checked, 150);
}

TEST_F (DawArpClock, AtTheFastestRateWithTheWidestSwingNoStepIsMissedOrPlayedTwice)
{
    using namespace arp_clock_tests;
    edit->tempoSequence.getTempo (0)->setBpm (300.0);
    const double rate = 0.03125, swing = 0.75;
    makeArp (arppat::up, rate, swing);

    const int blocks = 2000;
    const auto onsets = render ({ { 0, blocks } });

    // 300 bpm: five beats a second.
    const double endBeat = 5.0 * blocks * blockSize / sampleRate;
    std::vector<double> expected;
    for (int64_t j = 0;; ++j)
    {
        const double beat = arppat::stepStartBeats (j, rate, swing);
        if (beat >= endBeat - 1.0e-9)
            break;
        expected.push_back (beat / 5.0);
    }

    // A step in the fraction after a block's last sample sounds on that sample.
    ASSERT_EQ (onsets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (onsets[i].first, expected[i], 1.0 / sampleRate) << "step " << i;
}

TEST_F (DawArpClock, TheBarRetriggerRestartsThePatternWhereTheMapPutsEachBarAcrossSignaturesAndJumps)
{
    using namespace arp_clock_tests;
    auto& tempo = edit->tempoSequence;
    tempo.getTempo (0)->setBpm (240.0);
    tempo.getTimeSig (0)->setNumerator (4);
    tempo.insertTimeSig (te::BeatPosition::fromBeats (8.0))->setNumerator (3);
    tempo.insertTimeSig (te::BeatPosition::fromBeats (17.0))->setNumerator (5);
    tempo.insertTimeSig (te::BeatPosition::fromBeats (32.0))->setNumerator (7);
    tempo.insertTempo (te::BeatPosition::fromBeats (20.0), 150.0, 1.0f);
    const auto map = tempo.getInternalSequence();
    ASSERT_GE (map->getTimeSigs().size(), 4u);

    // Three keys, one step every 3/8 beat: a bar of 3, 4, 5 or 7 beats holds a part of a step
    // at its end, so each bar restarts the pattern in another place of the cycle.
    const double rate = 0.375;
    auto& a = makeArp (arppat::up, rate, 0.5);
    a.setRetriggerIndex (2);
    const int pool[] = { 60, 64, 67 };

    // In order over every signature, back into the first ones, then forward again.
    const std::vector<arp_clock_tests::Run> runs { { 0, 1200 }, { 48000 * 2, 200 }, { 48000 * 9, 150 }, { 48000, 100 } };
    bool first = true;
    int checked = 0;

    for (auto& run : runs)
        for (int b = 0; b < run.blocks; ++b)
        {
            midi.clear();
            if (first)
                for (auto n : pool)
                    midi.addMidiMessage (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0.0);
            first = false;

            const long start = run.firstSample + (long) b * blockSize;
            const auto from = te::TimePosition::fromSeconds (start / sampleRate);
            te::PluginRenderContext rc;
            rc.bufferForMidiMessages = &midi;
            rc.bufferNumSamples = blockSize;
            rc.isPlaying = true;
            rc.editTime = { from, te::TimePosition::fromSeconds ((start + blockSize) / sampleRate) };
            a.applyToBuffer (rc);

            // The bar the block starts in, as the map's bars and beats give it, sets the
            // pattern's origin of every step the block plays.
            const double u = map->toBeats (from).inBeats();
            const auto bars = map->toBarsAndBeats (te::BeatPosition::fromBeats (u));
            const double barBeats = std::max (1, bars.numerator), barStart = u - bars.beats.inBeats();

            for (auto& m : midi)
                if (m.message.isNoteOn())
                {
                    const double beat = map->toBeats (te::TimePosition::fromSeconds (from.inSeconds() + m.timeSeconds)).inBeats();
                    const auto step = (int64_t) std::llround (beat / rate);
                    const auto origin = arppat::barOriginStep (step, rate, barBeats, barStart);
                    const auto patternStep = arppat::patternStep (step, origin, 1);
                    const int index = arppat::pickIndex (3, arppat::up, patternStep, rate, 1, barBeats);
                    EXPECT_EQ (m.message.getNoteNumber(), pool[index]) << "step " << step << " at beat " << beat;
                    ++checked;
                }
        }

    EXPECT_GT (checked, 120);
}
