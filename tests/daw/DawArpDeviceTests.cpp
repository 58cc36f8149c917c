/*
 * Drives the arpeggiator plugin directly, one block at a time, and compares the notes it puts out
 * with expected pitches and sample positions. A test sets up the device, then feeds it keys
 * through playChord or runBlock, and each block's note messages are appended to one running list
 * that the assertions read. The same MIDI buffer carries the keys in and the output back, so it is
 * cleared before each block. Time is whatever start sample a test passes, so a test that goes on
 * after playChord has to continue from the block where that stopped.
 */
#include "daw/instruments/ArpPattern.h"
#include "daw/instruments/ArpPlugin.h"

#include "engine/model/EngineConstants.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EditFixture.h"

#include <algorithm>
#include <functional>

namespace te = tracktion::engine;

/** An arpeggiator driven block by block at 48 kHz, its MIDI output collected with the
    absolute sample of every message. */
class DawArpDevice : public qtest::EditTest
{
protected:
    static constexpr double rate = 48000.0;
    // At 48 kHz a block is 10 ms, so 100 blocks make one second and a step of 6000 samples spans
    // 12.5 blocks. Every other step therefore starts in the middle of a block.
    static constexpr int block = 480;

    // The sample counts from the start of the run, not of the block, so events of different blocks
    // can be compared directly.
    struct Event { int64_t sample; bool on; int note; int channel; int velocity; };

    void SetUp() override
    {
        qtest::EditTest::SetUp();
        // The type is registered before freshArp runs, because freshArp asks the track for a
        // plugin by this type's name.
        engine->getPluginManager().createBuiltInType<te::ArpPlugin>();
        // Room is taken up front so that adding messages does not grow the buffer while the
        // allocation test is counting.
        midi.reserve (te::constants::blockMidiMessageCapacity);
        freshArp();
        // A fatal failure here keeps the test body from running, so the tests can use the pointer
        // without checking it.
        ASSERT_NE (arp, nullptr);
    }

    /** A new arpeggiator with default settings, prepared; the collected output cleared. */
    void freshArp()
    {
        auto state = juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ArpPlugin::xmlTypeName, nullptr);
        // The track's plugin list keeps the plugin alive; arp is only a plain pointer to it.
        // Repeated calls add further plugins to the same track, but runBlock drives just the
        // latest.
        arp = dynamic_cast<te::ArpPlugin*> (track (0).pluginList.insertPlugin (state, -1).get());
        if (arp != nullptr)
            arp->initialise ({ te::TimePosition(), rate, block });
        events.clear();
    }

    /** Runs one block from the given sample with the given input; collects the output. */
    void runBlock (int64_t startSample, const std::vector<juce::MidiMessage>& input = {}, bool playing = true)
    {
        // Without this the previous block's output would be fed back in as input. The keys then go
        // in at time 0.0, the first sample of the block.
        midi.clear();
        for (auto& m : input)
            midi.addMidiMessage (m, 0.0);

        te::PluginRenderContext rc;
        rc.bufferForMidiMessages = &midi;
        rc.bufferNumSamples = block;
        rc.isPlaying = playing;
        auto start = te::TimePosition::fromSeconds (startSample / rate);
        rc.editTime = { start, te::TimePosition::fromSeconds ((startSample + block) / rate) };
        arp->applyToBuffer (rc);

        // Message times are seconds from the start of the block. Rounding to the nearest sample
        // removes the floating-point error, so tests can compare positions exactly: 0.0025 s in
        // the block at 5760 gives 5760 + 120 = 5880.
        for (auto& m : midi)
            if (m.message.isNoteOnOrOff())
                events.push_back ({ startSample + (int64_t) std::llround (m.timeSeconds * rate), m.message.isNoteOn(),
                                    m.message.getNoteNumber(), m.message.getChannel(), m.message.getVelocity() });
    }

    /** Plays from sample 0 for the given blocks, the chord keys going down in the first. */
    void playChord (std::vector<int> notes, int blocks)
    {
        std::vector<juce::MidiMessage> ons;
        for (auto n : notes)
            ons.push_back (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100));

        // No key is released here, so the chord is still held when the call returns and a test can
        // carry on with runBlock from sample blocks * 480.
        for (int b = 0; b < blocks; ++b)
            runBlock ((int64_t) b * block, b == 0 ? ons : std::vector<juce::MidiMessage> {});
    }

    std::vector<Event> onsets() const
    {
        std::vector<Event> ons;
        for (auto& e : events)
            if (e.on)
                ons.push_back (e);
        return ons;
    }

    // Pitches stay in the order the messages came out, so the notes of one chord are compared in
    // order too.
    std::vector<int> onsetNotes() const
    {
        std::vector<int> notes;
        for (auto& e : onsets())
            notes.push_back (e.note);
        return notes;
    }

    te::ArpPlugin* arp = nullptr;
    te::MidiMessageArray midi;
    // Grows across blocks until freshArp or the test itself clears it.
    std::vector<Event> events;
};

TEST_F (DawArpDevice, AHeldChordPlaysUpOnTheSixteenthGridWithItsGate)
{
    // The gate is a share of the step: 0.8 * 6000 = 4800 samples.
    arp->setGate (0.8);
    playChord ({ 60, 64, 67 }, 100);   // one second

    // Steps start at 0, 6000 and so on up to 42000. A ninth would start at 48000, the first sample
    // after the run.
    auto ons = onsets();
    ASSERT_EQ (ons.size(), 8u);
    EXPECT_EQ (onsetNotes(), (std::vector<int> { 60, 64, 67, 60, 64, 67, 60, 64 }));

    for (size_t i = 0; i < ons.size(); ++i)
        EXPECT_EQ (ons[i].sample, (int64_t) i * 6000);

    // Each note ends 4800 samples after it began.
    for (auto& on : ons)
        for (auto& e : events)
            if (! e.on && e.note == on.note && e.sample > on.sample)
            {
                EXPECT_EQ (e.sample - on.sample, 4800) << on.sample;
                // Only the first note-off after the onset belongs to it. Pitch 60 starts again at
                // 18000, and that note's end at 22800 must not be measured from sample 0.
                break;
            }

    // Steps count from 0, so the eighth and last one is 7.
    EXPECT_EQ (arp->getPublishedStep(), 7);

    int held[te::ArpPlugin::maxHeld];
    ASSERT_EQ (arp->readHeldNotes (held, te::ArpPlugin::maxHeld), 3);
    EXPECT_EQ (held[0], 60);
    EXPECT_EQ (held[2], 67);

    int sounding[te::ArpPlugin::maxSounding];
    EXPECT_EQ (arp->readSoundingNotes (sounding, te::ArpPlugin::maxSounding), 0) << "step 7 ended at 46800";
}

TEST_F (DawArpDevice, TheSoundingNotesArePublishedWithTheHeldOnes)
{
    // Style 11 sounds all the held keys together on each step.
    arp->setStyleIndex (11);
    playChord ({ 60, 64, 67 }, 2);   // the first step's chord sounds from 0 to 4800
    int sounding[te::ArpPlugin::maxSounding];
    ASSERT_EQ (arp->readSoundingNotes (sounding, te::ArpPlugin::maxSounding), 3);
    std::vector<int> pitches (sounding, sounding + 3);
    // Sorted because this test checks which notes are published, not their order.
    std::sort (pitches.begin(), pitches.end());
    EXPECT_EQ (pitches, (std::vector<int> { 60, 64, 67 }));
    EXPECT_EQ (arp->getNumSoundingNotes(), 3);

    // The last of these blocks covers 4800 to 5280, where the chord ends. The next step at 6000 is
    // not reached, so nothing sounds afterwards.
    for (int b = 2; b < 11; ++b)
        runBlock ((int64_t) b * block);   // to 5280: past the gate
    EXPECT_EQ (arp->readSoundingNotes (sounding, te::ArpPlugin::maxSounding), 0);
}

TEST_F (DawArpDevice, SettingsShapeThePattern)
{
    struct Case { const char* name; std::function<void (te::ArpPlugin&)> set; std::vector<int> notes; };
    // All cases hold 60, 64 and 67 for eight steps. Two octaves, for example, put 72, 76 and 79
    // after the three keys, and the pattern starts over at the seventh step.
    const Case cases[] = {
        { "repeats 2",  [] (te::ArpPlugin& a) { a.setRepeats (2); },   { 60, 60, 64, 64, 67, 67, 60, 60 } },
        { "octaves 2",  [] (te::ArpPlugin& a) { a.setOctaves (2); },   { 60, 64, 67, 72, 76, 79, 60, 64 } },
        { "down",       [] (te::ArpPlugin& a) { a.setStyleIndex (1); }, { 67, 64, 60, 67, 64, 60, 67, 64 } },
        { "shift 2",    [] (te::ArpPlugin& a) { a.setShift (2); },     { 62, 66, 69, 62, 66, 69, 62, 66 } },
    };

    for (auto& c : cases)
    {
        // A new device for each case keeps one case's settings and notes out of the next.
        freshArp();
        c.set (*arp);
        playChord ({ 60, 64, 67 }, 100);
        EXPECT_EQ (onsetNotes(), c.notes) << c.name;
    }
}

TEST_F (DawArpDevice, SwingChordAndChanceAreRenderedAsTheLawSays)
{
    // Swing delays the odd steps: at 0.75 step 1 moves by half a step, from 6000 to 9000, while
    // step 2 stays at 12000.
    arp->setSwing (0.75);
    playChord ({ 60, 64, 67 }, 50);
    auto ons = onsets();
    ASSERT_GE (ons.size(), 4u);
    EXPECT_EQ (ons[1].sample, 6000 + 3000);
    EXPECT_EQ (ons[2].sample, 12000);

    freshArp();
    arp->setStyleIndex (11);
    // 25 blocks are 12000 samples, which hold the steps at 0 and 6000 and just miss the one at
    // 12000.
    playChord ({ 60, 64, 67 }, 25);
    EXPECT_EQ (onsetNotes(), (std::vector<int> { 60, 64, 67, 60, 64, 67 }));

    // Chance may drop steps but has to drop the same ones on every run, so the second pass must
    // repeat the first pass's onsets exactly.
    std::vector<int64_t> firstRun;
    for (int pass = 0; pass < 2; ++pass)
    {
        freshArp();
        arp->setChance (0.5);
        playChord ({ 60, 64, 67 }, 200);
        std::vector<int64_t> starts;
        for (auto& e : onsets())
            starts.push_back (e.sample);
        // 200 blocks hold 16 steps, so fewer than 16 onsets proves that at least one was dropped.
        EXPECT_LT (starts.size(), 16u);
        EXPECT_GT (starts.size(), 2u);
        if (pass == 0)
            firstRun = starts;
        else
            EXPECT_EQ (starts, firstRun);
    }
}

TEST_F (DawArpDevice, BypassPassesNotesAndEndsItsOwn)
{
    // Five blocks end at 2400, while the first note still sounds until 4800. Bypassing now leaves
    // the device a note of its own to end.
    playChord ({ 60, 64 }, 5);
    ASSERT_EQ (arp->getNumSoundingNotes(), 1);
    arp->setBypassed (true);
    events.clear();
    runBlock (5 * block, { juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90) });

    int ons = 0, offs = 0;
    for (auto& e : events)
    {
        ons += e.on ? 1 : 0;
        offs += e.on ? 0 : 1;
        // Both the passed key and the ending note belong at the first sample of the bypassed
        // block.
        EXPECT_EQ (e.sample, 5 * block);
    }
    EXPECT_EQ (ons, 1);
    EXPECT_EQ (offs, 1);   // the arpeggiated note that was sounding
    // Key 72 went through but is not counted, as the device publishes only notes it started
    // itself.
    EXPECT_EQ (arp->getNumSoundingNotes(), 0);
    EXPECT_EQ (arp->getPublishedStep(), -1);
}

TEST_F (DawArpDevice, EveryPassThroughNoteOffOfABlockIsKeptWithoutAllocating)
{
    arp->setBypassed (true);
    std::vector<juce::MidiMessage> downs, ups;
    for (int i = 0; i < 100; ++i)
    {
        // i / 50 selects channel 1 or 2 and i % 50 a pitch from 30 to 79, giving 100 different
        // pairs of channel and pitch.
        downs.push_back (juce::MidiMessage::noteOn (1 + i / 50, 30 + i % 50, (juce::uint8) 100));
        ups.push_back (juce::MidiMessage::noteOff (1 + i / 50, 30 + i % 50));
    }

    // The keys go down while bypassed and come up after bypass has ended, so the device must still
    // let through the note-offs of notes it passed earlier.
    runBlock (0, downs);
    arp->setBypassed (false);
    runBlock (block);
    events.clear();
    // The test's own list must not grow inside the counted scope, or its allocation would be
    // blamed on the device.
    events.reserve (1000);

    {
        qtest::ScopedAllocationCount allocations;
        runBlock (2 * block, ups);
        // A further block, so that note-offs held over from the one before are also counted among
        // the 100.
        runBlock (3 * block);
        EXPECT_EQ (allocations.get(), 0);
    }

    EXPECT_EQ (events.size(), 100u);
    for (auto& e : events)
        EXPECT_FALSE (e.on);
}

TEST_F (DawArpDevice, StoppingTheTransportDropsTheChord)
{
    playChord ({ 60, 64, 67 }, 5);
    ASSERT_GT (arp->getNumSoundingNotes(), 0);
    events.clear();
    // The keys are still down, but with the transport stopped the block may contain note-offs
    // only.
    runBlock (5 * block, {}, false);

    ASSERT_FALSE (events.empty());
    for (auto& e : events)
        EXPECT_FALSE (e.on);
    EXPECT_EQ (arp->getNumSoundingNotes(), 0);
}

TEST_F (DawArpDevice, AChangeWhileKeysAreHeldIsHeardFromTheNextStepAsIfMadeAtTheStart)
{
    // Without retrigger the pattern's position follows the clock alone, so from the step
    // after a change on, the device plays what one given the change from the start plays.
    using Messages = std::vector<juce::MidiMessage>;
    auto on = [] (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); };
    struct Case
    {
        const char* name;
        std::function<void (te::ArpPlugin&)> set;   // applied at the change, or from the start
        Messages atChange;                          // keys at the change
        Messages fromStart;                         // the keys of the device changed from the start
    };
    // The keys go down as 67, 60, 64, out of pitch order, so that playing them as pressed differs
    // from playing them upward. An added key comes last in the second run too, as it was pressed
    // last.
    const Case cases[] = {
        { "octaves 3", [] (te::ArpPlugin& a) { a.setOctaves (3); }, {}, { on (67), on (60), on (64) } },
        { "shift -5", [] (te::ArpPlugin& a) { a.setShift (-5); }, {}, { on (67), on (60), on (64) } },
        { "scale and key", [] (te::ArpPlugin& a) { a.setScaleIndex (2); a.setKey (2); }, {}, { on (67), on (60), on (64) } },
        { "style played", [] (te::ArpPlugin& a) { a.setStyleIndex (arppat::played); }, {}, { on (67), on (60), on (64) } },
        { "a key pressed again softer", {}, { on (64, 30) }, { on (67), on (60), on (64, 30) } },
        { "a key added", {}, { on (72) }, { on (67), on (60), on (64), on (72) } },
        { "a key released", {}, { juce::MidiMessage::noteOff (1, 60) }, { on (67), on (64) } },
    };
    // Block 44 starts at 21120, inside step 3's note, which lasts from 18000 to 22800. Step 4 at
    // 24000 is the first to play with the change, and 150 blocks run on through step 11.
    constexpr int changeBlock = 44, blocks = 150;   // the change between steps 3 and 4
    const auto changeSample = (int64_t) changeBlock * block;

    auto after = [changeSample] (const std::vector<Event>& all)
    {
        std::vector<std::tuple<int64_t, bool, int, int>> kept;
        for (auto& e : all)
            if (e.sample > changeSample)
                kept.emplace_back (e.sample, e.on, e.note, e.velocity);
        return kept;
    };

    for (auto& c : cases)
    {
        freshArp();
        for (int b = 0; b < blocks; ++b)
        {
            // The two key cases have no settings function, and calling an empty std::function
            // throws.
            if (b == changeBlock && c.set)
                c.set (*arp);
            runBlock ((int64_t) b * block, b == 0 ? Messages { on (67), on (60), on (64) } : b == changeBlock ? c.atChange : Messages {});
        }
        auto changed = after (events);

        freshArp();
        if (c.set)
            c.set (*arp);
        for (int b = 0; b < blocks; ++b)
            runBlock ((int64_t) b * block, b == 0 ? c.fromStart : Messages {});
        auto fromStart = after (events);

        // Notes the change cut short end at the change's block in the first run only.
        ASSERT_FALSE (fromStart.empty()) << c.name;
        // Drops the note-offs before the first onset. Step 3's note may end at 22800 in one run
        // and have been cut off at the change in the other.
        auto fromFirstOnset = [] (const auto& list)
        {
            return std::vector (std::find_if (list.begin(), list.end(), [] (auto& e) { return std::get<1> (e); }), list.end());
        };
        EXPECT_EQ (fromFirstOnset (changed), fromFirstOnset (fromStart)) << c.name;
    }
}
