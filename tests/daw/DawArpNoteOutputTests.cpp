// The arpeggiator's note messages, block by block: each one exactly as juce::MidiMessage's
// own noteOn and noteOff make it, the block in time order, and the notes it has started and
// not yet ended always the ones it publishes as sounding -- over whole chords of the pool,
// chords whose pool changes while they sound, single notes at full and at sloped velocity,
// two channels, a bypass, a style change and a transport stop in the middle of a chord.
#include "daw/instruments/ArpPattern.h"
#include "daw/instruments/ArpPlugin.h"

#include "engine/model/EngineConstants.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "tests/support/EditFixture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace te = tracktion::engine;

namespace arp_note_output_tests
{
    constexpr double sampleRate = 48000.0;
    // Steps do not fall on block borders at this size, so onsets land at varying offsets within a
    // block.
    constexpr int blockSize = 256;

    /** What happens at one block of a script: keys going down or up, a settings change, the
        transport stopped. */
    struct Cue
    {
        // Counted from 0. A cue at or beyond the case's number of blocks is never reached.
        int block = 0;
        std::vector<juce::MidiMessage> input {};
        // May be left empty; runCase tests it before calling.
        std::function<void (te::ArpPlugin&)> change {};
        // Holds for this one block; the transport plays again in the next unless another cue stops
        // it.
        bool stopped = false;
    };

    // One script for runCase. The cases are written as plain lists, so the order of these fields
    // matters.
    struct Case
    {
        std::string name;
        // Called without a test for emptiness, so every case has to supply one.
        std::function<void (te::ArpPlugin&)> setUp;
        // Several cues may name the same block, and they are applied in list order.
        std::vector<Cue> cues;
        int blocks = 400;
        /** The velocity every note-on must have, or 0 for any in 1..127. */
        int velocity = 0;
        /** True when every chord of the run must be the same list of notes. */
        bool sameChords = false;
    };

    // Keys go down at velocity 100, which is why cases without a velocity slope expect 100 on
    // every note-on.
    std::vector<juce::MidiMessage> keys (std::vector<int> notes, int channel = 1, bool down = true)
    {
        std::vector<juce::MidiMessage> m;
        for (auto n : notes)
            m.push_back (down ? juce::MidiMessage::noteOn (channel, n, (juce::uint8) 100) : juce::MidiMessage::noteOff (channel, n));
        return m;
    }

    // Consecutive pitches: range (24, 16) gives 24 to 39.
    std::vector<int> range (int from, int count)
    {
        std::vector<int> v;
        for (int i = 0; i < count; ++i)
            v.push_back (from + i);
        return v;
    }
}

// Runs scripts against the plugin and checks each message of each block. Beside the device it
// keeps its own count of started and ended notes, and after every block that count must match what
// the device publishes.
class DawArpNoteOutput : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        // Has to come before makeArp, which has the track build the plugin from this type's name.
        engine->getPluginManager().createBuiltInType<te::ArpPlugin>();
        midi.reserve (te::constants::blockMidiMessageCapacity);
    }

    // The track's plugin list owns the result. Each script gets a new device, so no held keys or
    // settings carry over from the script before. The answer is null if the track gave no
    // arpeggiator.
    te::ArpPlugin* makeArp()
    {
        auto state = juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ArpPlugin::xmlTypeName, nullptr);
        auto* arp = dynamic_cast<te::ArpPlugin*> (track (0).pluginList.insertPlugin (state, -1).get());
        if (arp != nullptr)
            arp->initialise ({ te::TimePosition(), arp_note_output_tests::sampleRate, arp_note_output_tests::blockSize });
        return arp;
    }

    /** Runs a script, checking every block; answers the number of note-ons it played. */
    int runCase (const arp_note_output_tests::Case& c)
    {
        using namespace arp_note_output_tests;
        SCOPED_TRACE (c.name);
        auto* arp = makeArp();
        // A fatal assertion would need a function returning void. The early return of 0 also fails
        // the caller's check on the number of notes.
        EXPECT_NE (arp, nullptr);
        if (arp == nullptr)
            return 0;

        // At 120 beats a minute an eighth of a beat is 62.5 ms, or 3000 samples, so 400 blocks
        // (102400 samples) contain 35 step starts. The case's own settings come afterwards and
        // could override the rate.
        arp->setRateBeats (0.125);
        c.setUp (*arp);

        // A count instead of a flag, because the same pitch may be started twice on one channel
        // before it ends.
        std::map<std::pair<int, int>, int> sounding;   // (channel, pitch) -> notes started and not ended
        std::vector<std::vector<std::pair<int, int>>> chords;
        int noteOns = 0, samplePosition = 0;

        for (int b = 0; b < c.blocks; ++b)
        {
            SCOPED_TRACE ("block " + std::to_string (b));
            midi.clear();
            bool stopped = false;

            // Input and changes are both in place before the device runs, so they take effect in
            // the same block.
            for (auto& cue : c.cues)
                if (cue.block == b)
                {
                    for (auto& m : cue.input)
                        midi.addMidiMessage (m, 0.0);
                    if (cue.change)
                        cue.change (*arp);
                    stopped = stopped || cue.stopped;
                }

            te::PluginRenderContext rc;
            rc.bufferForMidiMessages = &midi;
            rc.bufferNumSamples = blockSize;
            rc.isPlaying = ! stopped;
            const auto start = te::TimePosition::fromSeconds (samplePosition / sampleRate);
            rc.editTime = { start, te::TimePosition::fromSeconds ((samplePosition + blockSize) / sampleRate) };
            arp->applyToBuffer (rc);
            // The position moves on through a stopped block too, so the timeline has no gap when
            // playing resumes.
            samplePosition += blockSize;

            // Both start below any valid time in every block, because message times count from the
            // block's own start. Chords at equal offsets in two blocks therefore stay apart.
            double lastTime = -1.0;
            double chordTime = -1.0;

            for (auto& m : midi)
            {
                const auto& msg = m.message;
                EXPECT_GE (m.timeSeconds, lastTime) << "out of time order";
                lastTime = m.timeSeconds;

                EXPECT_EQ (msg.getRawDataSize(), 3);
                EXPECT_EQ (msg.getTimeStamp(), 0.0);
                // The expectation above does not stop the loop, and the byte comparison below
                // reads exactly three bytes.
                if (msg.getRawDataSize() != 3)
                    continue;

                // JUCE does not count a note-on of velocity 0 as a note-on. Such a message is
                // compared with a true note-off and fails on its status byte, as does anything
                // that is not a note.
                const bool on = msg.isNoteOn();
                const auto made = on ? juce::MidiMessage::noteOn (msg.getChannel(), msg.getNoteNumber(), msg.getVelocity())
                                     : juce::MidiMessage::noteOff (msg.getChannel(), msg.getNoteNumber());
                EXPECT_TRUE (std::equal (msg.getRawData(), msg.getRawData() + 3, made.getRawData()))
                    << msg.getDescription() << " is not as JUCE makes it";

                const auto key = std::make_pair (msg.getChannel(), msg.getNoteNumber());
                if (on)
                {
                    ++noteOns;
                    ++sounding[key];
                    if (c.velocity > 0)
                        EXPECT_EQ (msg.getVelocity(), c.velocity);
                    else
                        EXPECT_TRUE (msg.getVelocity() >= 1 && msg.getVelocity() <= 127);

                    // Note-ons with exactly the same time form one chord. A chord whose notes were
                    // spread in time would be split here and then fail the sameChords comparison.
                    if (m.timeSeconds != chordTime)
                    {
                        chords.emplace_back();
                        chordTime = m.timeSeconds;
                    }
                    chords.back().push_back (key);
                }
                else
                {
                    EXPECT_TRUE (msg.isNoteOff() && msg.getVelocity() == 0) << msg.getDescription();
                    // Looking up a missing key creates it with count 0. The erase below removes it
                    // again, so one stray note-off does not disturb the comparisons of later
                    // blocks.
                    EXPECT_GT (sounding[key], 0) << "a note-off for a note not sounding: " << msg.getDescription();
                    // Entries at zero must go, because the published map has none and the two are
                    // compared whole.
                    if (--sounding[key] <= 0)
                        sounding.erase (key);
                }
            }

            // What the device publishes as sounding is what its messages left sounding.
            int pitches[te::ArpPlugin::maxSounding], channels[te::ArpPlugin::maxSounding];
            // Channels are read along with the pitches, so that one pitch on two channels counts
            // as two different notes.
            const int count = arp->readSoundingNotes (pitches, te::ArpPlugin::maxSounding, channels);
            std::map<std::pair<int, int>, int> published;
            for (int i = 0; i < count; ++i)
                ++published[{ channels[i], pitches[i] }];
            EXPECT_EQ (published, sounding);
        }

        if (c.sameChords)
        {
            // Without enough chords the comparison with the first one would prove little. Order
            // counts as well, since each chord is a list.
            EXPECT_GT (chords.size(), 10u);
            for (auto& chord : chords)
                EXPECT_EQ (chord, chords.front());
        }

        // Lets the caller make sure the checks above had notes to work on.
        return noteOns;
    }

    te::MidiMessageArray midi;
};

TEST_F (DawArpNoteOutput, EveryNoteIsAsJuceMakesItInTimeOrderAndThePublishedNotesFollowTheMessages)
{
    using namespace arp_note_output_tests;
    using Style = arppat::Style;

    // The returned function copies octaves, so it stays valid after this call has ended.
    auto chord = [] (int octaves) { return [octaves] (te::ArpPlugin& a) { a.setStyleIndex (Style::chord); a.setOctaves (octaves); }; };

    // Cue blocks are chosen to fall inside notes: at 120 beats a minute block 13 starts at 3328,
    // within step 1, which begins at 3000. In the case of keys added and let go, block 120
    // releases the last held keys, so the pool is empty until 62 goes down at block 150. The first
    // case asks for 16 keys over eight octaves, 16 * 8 = 128 notes, the highest being 39 + 84 =
    // 123. Cases with a slope give velocity 0, as their values vary.
    const std::vector<Case> cases {
        { "a chord of a whole pool of 128", chord (8), { { 0, keys (range (24, 16)) } }, 400, 100, true },
        { "a chord of three keys over two octaves", chord (2), { { 0, keys ({ 60, 64, 67 }) } }, 400, 100, true },
        { "keys added and let go while chords sound", chord (2),
          { { 0, keys ({ 60, 64, 67 }) }, { 13, keys ({ 72 }) }, { 40, keys ({ 64 }, 1, false) }, { 77, keys ({ 50, 53 }) },
            { 120, keys ({ 60, 67, 72, 50, 53 }, 1, false) }, { 150, keys ({ 62 }) } }, 400, 100 },
        { "a long gate ends each chord at the next step",
          [] (te::ArpPlugin& a) { a.setStyleIndex (Style::chord); a.setOctaves (4); a.setGate (1.0); },
          { { 0, keys (range (40, 8)) } }, 400, 100, true },
        { "single notes upward at full velocity",
          [] (te::ArpPlugin& a) { a.setStyleIndex (Style::up); a.setOctaves (3); },
          { { 0, keys ({ 48, 52, 55, 59 }) } }, 400, 100 },
        { "single notes upward with a velocity slope",
          [] (te::ArpPlugin& a) { a.setStyleIndex (Style::up); a.setOctaves (3); a.setVelDecay (-0.6); },
          { { 0, keys ({ 48, 52, 55, 59 }) } }, 400, 0 },
        { "random notes with a velocity slope",
          [] (te::ArpPlugin& a) { a.setStyleIndex (Style::random); a.setOctaves (2); a.setVelDecay (0.5); },
          { { 0, keys ({ 48, 52, 55, 59 }) } }, 400, 0 },
        { "a chord over two channels with a pitch on both", chord (2),
          { { 0, keys ({ 60, 64 }, 1) }, { 0, keys ({ 64, 67 }, 2) } }, 400, 100, true },
        { "bypassed and back while a chord sounds", chord (3),
          { { 0, keys ({ 60, 63, 67 }) }, { 5, {}, [] (te::ArpPlugin& a) { a.setBypassed (true); } },
            { 30, {}, [] (te::ArpPlugin& a) { a.setBypassed (false); } }, { 31, keys ({ 60, 63, 67 }) } }, 400, 100 },
        { "chord to random and back while notes sound", chord (3),
          { { 0, keys ({ 60, 63, 67 }) }, { 6, {}, [] (te::ArpPlugin& a) { a.setStyleIndex (Style::random); } },
            { 60, {}, [] (te::ArpPlugin& a) { a.setStyleIndex (Style::chord); } },
            { 90, {}, [] (te::ArpPlugin& a) { a.setOctaves (1); } } }, 400, 100 },
        { "the transport stopping in a chord", chord (2),
          { { 0, keys ({ 60, 64, 67 }) }, { 5, {}, {}, true }, { 6, keys ({ 62, 65 }) } }, 200, 100 },
    };

    // Even one note per step passes this comfortably, with 35 steps in 400 blocks.
    for (auto& c : cases)
        EXPECT_GT (runCase (c), 20) << c.name;
}

TEST (DawArpNoteOutputRandomOrder, AKeptShuffleGivesThePickOfAFreshOne)
{
    // Steps walked forwards, backwards and jumping, with the pool size, the rate, the
    // repeats and the bar changing on the way: the kept shuffle must never serve a block or
    // a pool size it was not made for.
    struct Setting { double rate; int repeats; double bar; };
    // Bar divided by rate gives 32, 12, 21, 8 and 80 steps to a bar, so each change of setting
    // also moves the bar lines.
    const Setting settings[] { { 0.125, 1, 4.0 }, { 0.25, 2, 3.0 }, { 1.0 / 3.0, 3, 7.0 }, { 0.5, 1, 4.0 }, { 0.0625, 4, 5.0 } };
    const int sizes[] { 1, 2, 3, 7, 16, 128, 130 };

    std::vector<int64_t> steps;
    // Starts below zero, so negative steps are covered as well.
    for (int64_t s = -70; s <= 200; ++s)
        steps.push_back (s);
    for (int64_t s = 200; s >= -10; s -= 3)
        steps.push_back (s);
    // These jumps begin at index 342. From index 345 the first setting applies, with 32 steps to a
    // bar, so 32, 33, -1, -32 and -33 fall on or beside bar lines.
    for (int64_t s : { 0, 1000, 31, 32, 33, -1, -32, -33, 5000, 5001, 4999 })
        steps.push_back (s);

    for (int style = 0; style < arppat::numStyles; ++style)
    {
        // Shared by all steps of one style. A new one for each step would leave nothing kept to go
        // stale.
        arppat::RandomOrder kept;
        int checked = 0;

        for (size_t i = 0; i < steps.size(); ++i)
        {
            // The setting changes every 23 steps and the size every 37, so they mostly change at
            // different moments and each is tested against a shuffle kept from before.
            const auto& setting = settings[(i / 23) % std::size (settings)];
            const int n = sizes[(i / 37) % std::size (sizes)];
            const auto s = steps[i];

            // The call without the last argument is the reference, as it has no earlier shuffle to
            // draw on.
            EXPECT_EQ (arppat::pickIndex (n, style, s, setting.rate, setting.repeats, setting.bar, kept),
                       arppat::pickIndex (n, style, s, setting.rate, setting.repeats, setting.bar))
                << "style " << style << ", size " << n << ", step " << s << ", rate " << setting.rate;
            ++checked;
        }

        EXPECT_EQ (checked, (int) steps.size());
    }
}
