// The arpeggiator heard: a track [arpeggiator, sine instrument] rendered through the edit's
// graph at 48 kHz, onsets, lengths and pitches read back from the samples.
#include "daw/instruments/ArpPlugin.h"

#include "engine/graph/EditRenderGraph.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/GtestFixtures.h"

#include <cmath>

namespace te = tracktion::engine;

namespace arp_render_tests
{
    constexpr double rate = 48000.0;
    // A block is 10 ms. A sixteenth at 120 bpm is 6000 samples or 12.5 blocks, so onsets fall both
    // on block edges and in the middle of a block.
    constexpr int block = 480;

    /** Plays each sounding note as a cosine of 0.1 at the note's frequency from the sample
        of its note-on to the sample of its note-off, so onsets and lengths are exact and a
        silent sample lies between two notes that do not touch. */
    struct SineInstrument : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestArpSine";
        explicit SineInstrument (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override      { return "Test Sine"; }
        juce::String getPluginType() override      { return xmlTypeName; }
        bool isSynth() override                    { return true; }
        bool takesMidiInput() override             { return true; }
        // Emptying the voices keeps notes of an earlier run from sounding into the next one.
        void initialise (const te::PluginInitialisationInfo&) override { for (auto& v : voices) v = {}; }

        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            // i is the next sample to write. run fills the buffer up to a message's sample with
            // the voices as they stand, and only then is the message acted on, which makes note
            // edges exact to the sample. i never goes back, so the messages have to come in time
            // order.
            int i = 0;
            auto run = [&] (int end)
            {
                for (; i < end; ++i)
                {
                    // With no voice sounding the sum is exactly 0.0f, which segmentsOf relies on
                    // to find the gaps.
                    float sum = 0.0f;
                    for (auto& v : voices)
                        if (v.note >= 0)
                        {
                            sum += 0.1f * (float) std::cos (v.phase);
                            v.phase += v.step;
                        }
                    // The sample is overwritten, not added to, so the buffer may hold anything
                    // beforehand; playStopped hands in one that it has not cleared.
                    for (int ch = 0; ch < rc.destBuffer->getNumChannels(); ++ch)
                        rc.destBuffer->setSample (ch, rc.bufferStartSample + i, sum);
                }
            };

            if (rc.bufferForMidiMessages != nullptr)
                for (auto& m : *rc.bufferForMidiMessages)
                {
                    // Message times count in seconds from the start of the block. They are rounded
                    // to the nearest sample and kept inside the block, so none is lost at its
                    // edge.
                    run (juce::jlimit (0, rc.bufferNumSamples, (int) std::llround (m.timeSeconds * getSampleRate())));
                    const int note = m.message.getNoteNumber();
                    if (m.message.isNoteOn())
                    {
                        for (auto& v : voices)
                            if (v.note < 0)
                            {
                                // Phase 0 of a cosine is its peak, so the very first sample is
                                // 0.1. A sine would start at zero and its onset would be read one
                                // sample late.
                                v = { note, 0.0, juce::MathConstants<double>::twoPi
                                                     * juce::MidiMessage::getMidiNoteInHertz (note) / getSampleRate() };
                                // One voice per note-on: without the break every free voice would
                                // take the note. With all 64 in use a new note is dropped.
                                break;
                            }
                    }
                    else if (m.message.isNoteOff())
                    {
                        // There is no break here, so a note-off ends all voices of that pitch.
                        // juce counts a note-on with velocity 0 as a note-off as well.
                        for (auto& v : voices)
                            if (v.note == note)
                                v = {};
                    }
                }

            // Writes the rest of the block after the last message, or the whole block if there was
            // none.
            run (rc.bufferNumSamples);
        }

        struct Voice { int note = -1; double phase = 0, step = 0; };
        Voice voices[64];
    };

    /** A run of sound: its first sample, its length and the note it sounds most. */
    struct Segment { int start = 0, length = 0, note = -1; };

    /** The power of one frequency over a span of a channel (Goertzel). */
    double powerAt (const juce::AudioBuffer<float>& b, int from, int length, double hz)
    {
        // The result is not divided by the length and grows with it, so powers can only be
        // compared over spans of equal length.
        const double w = juce::MathConstants<double>::twoPi * hz / rate, coeff = 2.0 * std::cos (w);
        double s1 = 0, s2 = 0;
        for (int i = from; i < from + length && i < b.getNumSamples(); ++i)
        {
            const double s0 = b.getSample (0, i) + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - coeff * s1 * s2;
    }

    /** The MIDI note (24..108) whose frequency holds the most power over a span. */
    int loudestNote (const juce::AudioBuffer<float>& b, int from, int length)
    {
        int best = -1;
        // The small threshold makes silence answer -1 instead of some note that wins by rounding
        // noise.
        double bestPower = 1.0e-9;
        for (int note = 24; note <= 108; ++note)
        {
            // Telling semitones apart takes a long enough span: 4800 samples resolve about 10 Hz,
            // and the step from note 60 to 61 is about 15.5 Hz.
            const double p = powerAt (b, from, length, juce::MidiMessage::getMidiNoteInHertz (note));
            if (p > bestPower)
            {
                bestPower = p;
                best = note;
            }
        }
        return best;
    }

    /** The runs of non-zero samples of the first channel, each with its loudest note. */
    std::vector<Segment> segmentsOf (const juce::AudioBuffer<float>& b)
    {
        std::vector<Segment> out;
        const int n = b.getNumSamples();
        for (int i = 0; i < n;)
        {
            // Compares with exact zero, which suits the sine instrument but not a synth with a
            // release tail. Two notes that touch would be read as one run, so the tests keep the
            // gate short enough to leave a gap.
            if (b.getSample (0, i) == 0.0f)
            {
                ++i;
                continue;
            }
            int end = i;
            while (end < n && b.getSample (0, end) != 0.0f)
                ++end;
            out.push_back ({ i, end - i, loudestNote (b, i, end - i) });
            i = end;
        }
        return out;
    }

    std::vector<int> notesOf (const std::vector<Segment>& segments)
    {
        std::vector<int> notes;
        for (auto& s : segments)
            notes.push_back (s.note);
        return notes;
    }
}

using namespace arp_render_tests;

/** One track: [arpeggiator, instrument] with a MIDI clip of held notes, at 120 bpm in 4/4. */
class DawArpRender : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelArpRender");
        engine->getPluginManager().createBuiltInType<te::ArpPlugin>();
        engine->getPluginManager().createBuiltInType<SineInstrument>();
        edit = te::Edit::createEdit ({ *engine, {}, te::ProjectItemID (1, 1) });
        track = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true).get();
        track->getVolumePlugin()->panLaw = (int) te::PanLaw::balance;
        edit->getMasterVolumePlugin()->panLaw = (int) te::PanLaw::balance;
        // The instrument goes in at 0 and the arpeggiator then also at 0, which pushes the
        // instrument behind it. In the other order the instrument would get the held chord and not
        // the steps.
        instrument = track->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, SineInstrument::xmlTypeName, nullptr), 0).get();
        arp = dynamic_cast<te::ArpPlugin*> (track->pluginList.insertPlugin (
                  juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ArpPlugin::xmlTypeName, nullptr), 0).get());
        ASSERT_NE (arp, nullptr);
        // With a gate of 0.8 a sixteenth sounds for 0.8 * 6000 = 4800 samples and leaves 1200
        // silent. Retrigger 1 is "note".
        arp->setGate (0.8);
        arp->setRetriggerIndex (1);
        clip = track->insertMIDIClip ("keys", { te::TimePosition(), te::TimePosition::fromSeconds (8.0) }).get();
    }

    void TearDown() override
    {
        // Taken down in the reverse order of making: the graph was built from the edit, and the
        // edit was made on the engine.
        graph.reset();
        edit.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    // Position and length are in beats, so a tempo change moves the notes as well. The null undo
    // manager keeps them out of the history, and an undo in a test leaves them alone.
    void hold (std::vector<int> notes, double fromBeat, double beats)
    {
        for (auto n : notes)
            clip->getSequence().addNote (n, te::BeatPosition::fromBeats (fromBeat), te::BeatDuration::fromBeats (beats), 100, 0, nullptr);
    }

    void buildGraph()
    {
        te::EditRenderGraph::Options o;
        o.sampleRate = rate;
        o.maxBlockSize = block;
        o.isRendering = true;
        graph = te::EditRenderGraph::build (*edit, o);
        // Without latency a sample's place in the output is its place on the timeline, which all
        // the expected onsets assume.
        ASSERT_EQ (graph->getLatencySamples(), 0);
    }

    /** Renders the timeline from a sample for a number of samples (whole blocks). */
    juce::AudioBuffer<float> renderFrom (juce::int64 start, int numSamples)
    {
        // The graph is built on the first render and then kept, so a second call goes on with the
        // notes and the pattern state of the first. Tests that need a fresh start reset the graph
        // before rendering.
        if (graph == nullptr)
            buildGraph();
        juce::AudioBuffer<float> out (2, numSamples);
        // The last block may be shorter than the others if the number of samples is no multiple of
        // the block size.
        for (int pos = 0; pos < numSamples; pos += block)
            graph->process (start + pos, std::min (block, numSamples - pos), out, pos);
        return out;
    }

    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
    std::unique_ptr<te::EditRenderGraph> graph;
    te::AudioTrack* track = nullptr;
    te::Plugin* instrument = nullptr;
    te::ArpPlugin* arp = nullptr;
    te::MidiClip* clip = nullptr;
};

TEST_F (DawArpRender, AHeldChordIsHeardUpTheSixteenthsWithItsGate)
{
    hold ({ 60, 64, 67 }, 0.0, 8.0);
    // One second at 120 bpm is two beats and so eight sixteenths. The chord is held for four
    // seconds, so no key goes up during the render.
    auto heard = segmentsOf (renderFrom (0, 48000));

    ASSERT_EQ (heard.size(), 8u);
    EXPECT_EQ (notesOf (heard), (std::vector<int> { 60, 64, 67, 60, 64, 67, 60, 64 }));
    for (size_t i = 0; i < heard.size(); ++i)
    {
        EXPECT_EQ (heard[i].start, (int) i * 6000) << "step " << i;
        EXPECT_EQ (heard[i].length, 4800) << "step " << i;
    }
}

TEST_F (DawArpRender, TheSettingsAreHeard)
{
    struct Case { const char* name; std::function<void (te::ArpPlugin&)> set; std::vector<int> notes; std::vector<int> starts; };
    // Two straight steps span 12000 samples, so swing 0.75 puts the odd one at 9000. That leaves
    // 3000 samples before the next step, and the gate is lowered to 0.4 to keep a silence for
    // segmentsOf to split on.
    const Case cases[] = {
        { "swing 0.75 starts odd steps half a step late", [] (te::ArpPlugin& a) { a.setSwing (0.75); a.setGate (0.4); },
          { 60, 64, 67, 60 }, { 0, 9000, 12000, 21000 } },
        { "repeats 2", [] (te::ArpPlugin& a) { a.setRepeats (2); }, { 60, 60, 64, 64 }, { 0, 6000, 12000, 18000 } },
        { "octaves 2", [] (te::ArpPlugin& a) { a.setOctaves (2); }, { 60, 64, 67, 72 }, { 0, 6000, 12000, 18000 } },
    };

    hold ({ 60, 64, 67 }, 0.0, 8.0);

    for (auto& c : cases)
    {
        // A fresh graph for each case, so that no pattern state or sounding note from the case
        // before carries over.
        graph.reset();
        c.set (*arp);
        auto heard = segmentsOf (renderFrom (0, 24000));
        // Checked before the resize, which would fill a short list up with empty segments.
        ASSERT_GE (heard.size(), 4u) << c.name;
        heard.resize (4);
        EXPECT_EQ (notesOf (heard), c.notes) << c.name;
        std::vector<int> starts;
        for (auto& s : heard)
            starts.push_back (s.start);
        EXPECT_EQ (starts, c.starts) << c.name;

        // The cases share one arpeggiator, so everything a case may have changed is put back
        // before the next one.
        arp->setSwing (0.5);
        arp->setGate (0.8);
        arp->setRepeats (1);
        arp->setOctaves (1);
    }
}

TEST_F (DawArpRender, ChordStylePlaysThePoolOnEveryStepAndChanceRepeatsItself)
{
    hold ({ 60, 64, 67 }, 0.0, 8.0);
    arp->setStyleIndex (11);
    auto chord = renderFrom (0, 24000);
    auto steps = segmentsOf (chord);
    // Style 11 is chord: the three notes start and end together, so each step is one run of sound
    // and not three.
    ASSERT_EQ (steps.size(), 4u);
    for (auto& s : steps)
        for (int note : { 60, 64, 67 })
            EXPECT_GT (powerAt (chord, s.start, s.length, juce::MidiMessage::getMidiNoteInHertz (note)),
                       0.1 * powerAt (chord, s.start, s.length, juce::MidiMessage::getMidiNoteInHertz (60))) << note;

    arp->setStyleIndex (0);
    arp->setChance (0.5);
    graph.reset();
    // Two seconds hold 16 steps, hence the bound of 16 below. Whether a step plays depends on its
    // number alone, so two fresh graphs have to give the same samples.
    auto first = renderFrom (0, 96000);
    graph.reset();
    auto second = renderFrom (0, 96000);
    const auto heard = segmentsOf (first);
    EXPECT_GT (heard.size(), 2u);
    EXPECT_LT (heard.size(), 16u) << "some steps are left out";
    // A fatal check stops at the first sample that differs instead of reporting thousands.
    for (int i = 0; i < first.getNumSamples(); ++i)
        ASSERT_EQ (first.getSample (0, i), second.getSample (0, i)) << "sample " << i;
}

TEST_F (DawArpRender, HoldKeepsTheChordUntilANewOneOrUntilHoldGoesOff)
{
    arp->setHold (true);
    hold ({ 60, 64, 67 }, 0.0, 1.0);   // keys up after half a second
    hold ({ 72 }, 2.0, 0.5);           // a new key after all were up: replaces the chord

    auto heard = segmentsOf (renderFrom (0, 96000));
    ASSERT_EQ (heard.size(), 16u);
    // The keys are down for only four steps, but the chord goes on for eight, up to beat 2 at
    // sample 48000. There the 72 takes over alone; it also goes on after its own key is up.
    EXPECT_EQ (notesOf (heard), (std::vector<int> { 60, 64, 67, 60, 64, 67, 60, 64, 72, 72, 72, 72, 72, 72, 72, 72 }));
    EXPECT_EQ (heard[8].start, 48000);

    // Hold goes off while no key is down: the arpeggio stops at once.
    arp->setHold (false);
    // Goes on with the same graph, so the held 72 is still in the arpeggiator. A step starts at
    // 96000 and would sound through all 4800 samples if the hold had not ended.
    auto after = renderFrom (96000, 4800);
    EXPECT_EQ (after.getMagnitude (0, 0, after.getNumSamples()), 0.0f);
}

TEST_F (DawArpRender, RetriggerBarRestartsThePatternAtEveryBarLine)
{
    hold ({ 60, 64, 67 }, 0.0, 8.0);

    // Sixteen steps a bar over three notes: without a bar restart the second bar starts on E.
    arp->setRetriggerIndex (0);
    // Retrigger is off here. 120000 samples are 20 steps, four past the bar line at 96000. Step 16
    // over three notes is 16 mod 3 = 1, the second note.
    auto free = segmentsOf (renderFrom (0, 120000));
    ASSERT_GT (free.size(), 16u);
    EXPECT_EQ (free[16].start, 96000);
    EXPECT_EQ (free[16].note, 64);

    arp->setRetriggerIndex (2);
    graph.reset();
    auto barred = segmentsOf (renderFrom (0, 120000));
    ASSERT_GT (barred.size(), 17u);
    EXPECT_EQ (barred[16].start, 96000);
    EXPECT_EQ (barred[16].note, 60);
    EXPECT_EQ (barred[17].note, 64);
}

TEST_F (DawArpRender, ALoopBackEndsTheSoundingNoteAndRestartsThePattern)
{
    hold ({ 60, 64, 67 }, 0.0, 8.0);

    // Play to 0.95 s (step 7, E, sounding since 0.875 s), then jump back to the start.
    const int jumpAt = 45600;
    // Step 7 starts at 42000 and with its gate would end at 46800, so at 45600 it is cut off while
    // sounding, and its own note-off never comes.
    auto before = renderFrom (0, jumpAt);
    // The same graph is sent back to 0 without a reset; the jump in position is all that tells the
    // arpeggiator about the loop.
    auto after = renderFrom (0, 12000);

    EXPECT_EQ (loudestNote (before, 42000, jumpAt - 42000), 64);
    const double e = juce::MidiMessage::getMidiNoteInHertz (64), c = juce::MidiMessage::getMidiNoteInHertz (60);
    EXPECT_EQ (loudestNote (after, 0, 4800), 60) << "the pattern starts again at the loop start";
    EXPECT_LT (powerAt (after, 0, 4800, e), 1.0e-3 * powerAt (after, 0, 4800, c)) << "the E ended at the loop start";
    // The first note has to sound from the first sample after the jump, not a block later.
    EXPECT_NE (after.getSample (0, 0), 0.0f);
}

TEST_F (DawArpRender, UndoingASettingIsHeard)
{
    hold ({ 60, 64, 67 }, 0.0, 8.0);
    // Starts after the notes are in, so the undo below takes back the octaves alone.
    edit->getUndoManager().beginNewTransaction();
    arp->setOctaves (2);
    ASSERT_EQ (notesOf (segmentsOf (renderFrom (0, 24000))), (std::vector<int> { 60, 64, 67, 72 }));

    edit->getUndoManager().undo();
    // Without a fresh graph the second render would start with what the first one left sounding.
    graph.reset();
    EXPECT_EQ (notesOf (segmentsOf (renderFrom (0, 24000))), (std::vector<int> { 60, 64, 67, 60 }));
}

TEST_F (DawArpRender, ATempoChangeWhilePlayingMovesTheSteps)
{
    hold ({ 60, 64, 67 }, 0.0, 16.0);
    // Built before the tempo changes; renderFrom would otherwise build it afterwards, and the test
    // would not show that a running graph follows the map.
    buildGraph();
    edit->tempoSequence.getTempo (0)->setBpm (60.0);   // the graph stays; the arpeggiator follows the map
    auto heard = segmentsOf (renderFrom (0, 48000));
    ASSERT_EQ (heard.size(), 4u);
    for (size_t i = 0; i < heard.size(); ++i)
    {
        // At 60 bpm a sixteenth is 250 ms or 12000 samples, and the gate of 0.8 makes it 9600
        // long.
        EXPECT_EQ (heard[i].start, (int) i * 12000);
        EXPECT_EQ (heard[i].length, 9600);
    }
}

TEST_F (DawArpRender, TheFourOscillatorSynthPlaysTheSteps)
{
    instrument->removeFromParent();
    // Index 1 puts the synth behind the arpeggiator, in the place of the removed instrument. That
    // pointer is not used after this.
    ASSERT_NE (track->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::FourOscPlugin::xmlTypeName, nullptr), 1).get(), nullptr);
    hold ({ 60, 64, 67 }, 0.0, 8.0);
    auto heard = renderFrom (0, 48000);

    // The middle of each step holds its note (the synth's own envelope shapes the edges).
    const int expected[] = { 60, 64, 67, 60, 64, 67, 60, 64 };
    // Fixed windows are read here because the synth's envelope gives no exact zeros to split on.
    // Each runs from 1200 to 3600 samples into its step, inside the 4800 of the gate.
    for (int step = 0; step < 8; ++step)
        EXPECT_EQ (loudestNote (heard, step * 6000 + 1200, 2400), expected[step]) << "step " << step;
}

/** The arpeggiator driven without the graph, as a live keyboard drives it with the transport
    stopped: its output played by the sine instrument. */
class DawArpStoppedClock : public DawArpRender
{
protected:
    /** Runs blocks with the position held still; the keys go down in the first. */
    juce::AudioBuffer<float> playStopped (int blocks, std::vector<int> keys)
    {
        te::MidiMessageArray midi;
        midi.reserve (te::constants::blockMidiMessageCapacity);
        juce::AudioBuffer<float> out (2, blocks * block);
        for (int b = 0; b < blocks; ++b)
        {
            // The arpeggiator leaves its steps in the same array it reads the keys from, so
            // without the clear they would come back as played keys in the next block.
            midi.clear();
            // The keys get no note-off, so they stay down beyond this call, and a later call with
            // no keys goes on with the same chord.
            if (b == 0)
                for (auto k : keys)
                    midi.addMidiMessage (juce::MidiMessage::noteOn (1, k, (juce::uint8) 100), 0.0);

            te::PluginRenderContext rc;
            rc.bufferForMidiMessages = &midi;
            rc.destBuffer = &out;
            rc.bufferStartSample = b * block;
            rc.bufferNumSamples = block;
            rc.isPlaying = false;
            // The position is the same for every block, so the steps can only come from a clock of
            // the arpeggiator's own.
            rc.editTime = { te::TimePosition::fromSeconds (10.0), te::TimePosition::fromSeconds (10.0 + block / rate) };
            // The arpeggiator has to run first, because the instrument plays what it leaves in the
            // midi array.
            arp->applyToBuffer (rc);
            instrument->applyToBuffer (rc);
        }
        return out;
    }
};

TEST_F (DawArpStoppedClock, TheArpeggioRunsAtTheTempoItWasHanded)
{
    // There is no graph to prepare the plug-ins, so both are initialised by hand before their
    // first block.
    const te::PluginInitialisationInfo info { te::TimePosition(), rate, block };
    arp->baseClassInitialise (info);
    instrument->baseClassInitialise (info);

    // The first step may be cut where the clock turns free-running; the later ones keep the grid.
    auto atInitialTempo = segmentsOf (playStopped (100, { 60, 64, 67 }));
    // 100 blocks are 48000 samples, one second, and so eight sixteenths at 120 bpm. The loop below
    // leaves out the distance from the first step, which may be off the grid.
    ASSERT_GE (atInitialTempo.size(), 8u);
    for (size_t i = 1; i + 1 < 8; ++i)
    {
        EXPECT_EQ (atInitialTempo[i + 1].start - atInitialTempo[i].start, 6000) << "120 bpm as read at initialise";
        EXPECT_EQ (atInitialTempo[i].length, 4800);
    }

    // Stands in for the session's hand-over of the tempo, without initialising again. The chord
    // from the first run is still held, so the next run passes no keys; its 150 blocks are 72000
    // samples, or six steps of 12000.
    arp->setSongTempo (60.0, 4.0);
    auto handedOver = segmentsOf (playStopped (150, {}));
    ASSERT_GE (handedOver.size(), 4u);
    for (size_t i = 1; i + 1 < 4; ++i)
    {
        EXPECT_EQ (handedOver[i + 1].start - handedOver[i].start, 12000) << "250 ms steps at 60 bpm";
        EXPECT_EQ (handedOver[i].length, 9600);
    }
}
