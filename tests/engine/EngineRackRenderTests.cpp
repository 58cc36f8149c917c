#include "RenderGraphTestSupport.h"

#include "engine/model/PluginCache.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GtestFixtures.h"

#include <thread>

using namespace render_graph_test;

class EngineRackRender : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelRackRender");
        registerTestPlugins (*engine);
    }

    void TearDown() override
    {
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    te::AudioTrack* track (te::Edit& e, int i)  { return te::getAudioTracks (e)[i]; }

    /** A plug-in of a type placed in the rack (not wired). */
    te::Plugin::Ptr addToRack (te::Edit& edit, te::RackType& rack, const char* type)
    {
        auto p = edit.getPluginCache().createNewPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, type, nullptr));
        EXPECT_TRUE (rack.addPlugin (p, { 0.5f, 0.5f }, false));
        return p;
    }

    /** Wires the rack's input through a plug-in to its output, both audio pins. */
    static void wireThrough (te::RackType& rack, te::EditItemID id)
    {
        for (int pin : { 1, 2 })
        {
            EXPECT_TRUE (rack.addConnection ({}, pin, id, pin));
            EXPECT_TRUE (rack.addConnection (id, pin, {}, pin));
        }
    }

    struct MacroFader
    {
        te::VolumeAndPanPlugin* fader = nullptr;
        te::MacroParameter::Ptr macro;
    };

    /** Track 0 plays 0.5 for a second through a rack holding one fader at position 0,
        whose macro drives it from 0.3 (macro at 0) to 0.3 + 0.45 = 0.75 (macro at 1). */
    MacroFader makeMacroFaderRack (te::Edit& edit)
    {
        addClip (*track (edit, 0), writeSource (home(), "dc", dc (0.5f, 48000)), 0.0, 1.0);
        auto rack = edit.getRackList().addNewRackType();
        auto fader = addToRack (edit, *rack, "volume");
        auto* vol = dynamic_cast<te::VolumeAndPanPlugin*> (fader.get());
        makeUnity (vol);
        vol->volParam->setParameter (0.0f, juce::sendNotificationSync);
        wireThrough (*rack, fader->itemID);
        track (edit, 0)->pluginList.insertPlugin (te::RackInstance::create (*rack), 0);

        auto macro = rack->createMacroParameter();
        if (macro == nullptr || ! vol->volParam->addModifier (*macro, 0.45f, 0.3f, te::MacroParameter::defaultCurve))
            return {};
        return { vol, macro };
    }

    /** A graph rendering offline at the test rate, for stepping block by block. */
    static std::unique_ptr<te::EditRenderGraph> buildRenderGraph (te::Edit& edit, int blockSize)
    {
        te::EditRenderGraph::Options o;
        o.sampleRate = rate;
        o.maxBlockSize = blockSize;
        o.isRendering = true;
        return te::EditRenderGraph::build (edit, o);
    }

    /** A rack on the track: its audio input through the 64-sample latency plug-in into an
        instrument's audio pins, its MIDI input straight into the instrument, the instrument
        out. Answers the instrument. */
    te::Plugin::Ptr addInstrumentBehindLatency (te::Edit& edit, te::AudioTrack& t, const char* type = GateSynth::xmlTypeName)
    {
        auto rack = edit.getRackList().addNewRackType();
        auto delayed = addToRack (edit, *rack, LatencyPlugin::xmlTypeName);
        auto instrument = addToRack (edit, *rack, type);
        EXPECT_TRUE (rack->addConnection ({}, 0, instrument->itemID, 0));
        for (int pin : { 1, 2 })
        {
            EXPECT_TRUE (rack->addConnection ({}, pin, delayed->itemID, pin));
            EXPECT_TRUE (rack->addConnection (delayed->itemID, pin, instrument->itemID, pin));
            EXPECT_TRUE (rack->addConnection (instrument->itemID, pin, {}, pin));
        }
        EXPECT_NE (t.pluginList.insertPlugin (te::RackInstance::create (*rack), 0), nullptr);
        return instrument;
    }

    std::unique_ptr<te::Engine> engine;
};

TEST_F (EngineRackRender, MacroMovesAnAssignedFaderInTheRenderedSound)
{
    // A rack with one fader whose own position is 0; the macro drives it from 0.3 (macro at
    // 0) to 0.3 + 0.45 = 0.75 (macro at 1), straight in between. The fader law written out:
    // gain = (position / 0.75) ^ (6 / (20 log10 (1 / 0.75))).
    auto edit = makeEdit (*engine, 1);
    auto [vol, macro] = makeMacroFaderRack (*edit);
    ASSERT_NE (macro, nullptr);

    auto exponent = 6.0 / (20.0 * std::log10 (1.0 / 0.75));
    auto expectedLevel = [&] (double position) { return 0.5 * std::pow (position / 0.75, exponent); };

    struct Case { float macro; double position; };
    const Case cases[] = { { 0.0f, 0.3 }, { 1.0f, 0.75 }, { 0.5f, 0.525 }, { 0.0f, 0.3 } };

    // Each value rendered from a fresh graph.
    for (auto& c : cases)
    {
        macro->setParameter (c.macro, juce::sendNotificationSync);
        auto out = render (*edit, 2000);
        EXPECT_NEAR (out.getSample (0, 1000), expectedLevel (c.position), 1.0e-4) << "macro " << c.macro;
        EXPECT_NEAR (out.getSample (1, 1000), expectedLevel (c.position), 1.0e-4) << "macro " << c.macro;
    }
    EXPECT_FLOAT_EQ (vol->volParam->getCurrentBaseValue(), 0.0f) << "the stored fader stays where the user left it";

    // Moved while one graph keeps playing: the level follows from the next block on (after
    // the fader's one-block ramp).
    auto graph = buildRenderGraph (*edit, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::int64 pos = 0;

    for (auto& c : cases)
    {
        macro->setParameter (c.macro, juce::sendNotificationSync);
        for (int b = 0; b < 2; ++b, pos += 256)
            graph->process (pos, 256, block);
        EXPECT_NEAR (block.getSample (0, 128), expectedLevel (c.position), 1.0e-4) << "live, macro " << c.macro;
    }

    // Taking the assignment off leaves the fader at its own position (silence).
    EXPECT_TRUE (vol->volParam->removeModifier (*macro));
    for (int b = 0; b < 2; ++b, pos += 256)
        graph->process (pos, 256, block);
    EXPECT_NEAR (block.getMagnitude (0, 0, 256), 0.0f, 1.0e-6);
}

TEST_F (EngineRackRender, ParallelChainsOfDifferentLatencyLineUpInsideTheRack)
{
    // Track 0: a rack whose input reaches its output through the 64-sample latency plug-in
    // and, in parallel, through a unity fader. Track 1: the same click with no rack. Lined
    // up, all three copies of the 0.25 click land at sample 1000: 0.75 there, silence
    // elsewhere. Unaligned, the rack's delayed copy would show as 0.25 at 1064.
    auto file = writeSource (home(), "click", qtest::audio::clicks ({ 1000 }, 0.25f, 4800));
    auto edit = makeEdit (*engine, 2);
    addClip (*track (*edit, 0), file, 0.0, 0.1);
    addClip (*track (*edit, 1), file, 0.0, 0.1);

    auto rack = edit->getRackList().addNewRackType();
    ASSERT_NE (rack, nullptr);
    auto delayed = addToRack (*edit, *rack, LatencyPlugin::xmlTypeName);
    auto fader = addToRack (*edit, *rack, "volume");
    makeUnity (dynamic_cast<te::VolumeAndPanPlugin*> (fader.get()));
    wireThrough (*rack, delayed->itemID);
    wireThrough (*rack, fader->itemID);
    ASSERT_NE (track (*edit, 0)->pluginList.insertPlugin (te::RackInstance::create (*rack), 0), nullptr);

    te::EditRenderGraph::Options o;
    o.sampleRate = rate;
    EXPECT_EQ (te::EditRenderGraph::build (*edit, o)->getLatencySamples(), LatencyPlugin::delaySamples)
        << "the rack reports its longest chain";

    // Block sizes below, at and above the latency.
    for (int blockSize : { 50, 64, 128 })
    {
        auto out = render (*edit, 3000, blockSize);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (out.getSample (ch, 1000), 0.75f, 1.0e-6) << "block " << blockSize;
            EXPECT_NEAR (out.getMagnitude (ch, 0, 1000), 0.0f, 1.0e-7) << "block " << blockSize;
            EXPECT_NEAR (out.getMagnitude (ch, 1001, 1999), 0.0f, 1.0e-7) << "block " << blockSize;
        }
    }
}

TEST_F (EngineRackRender, MidiWiresAreDelayedToMeetAudioFromALatentPath)
{
    // Inside the rack a test instrument hears the track's audio through the 64-sample latency
    // plug-in and the track's MIDI straight from the rack's input. The track plays a 0.25
    // click at sample 12000 and a note (velocity 127: level 1) from beat 0.5 to 0.75, which at
    // 120 bpm is samples 12000 to 18000. Lined up, the instrument's output (latency removed)
    // rises to 1.25 at 12000 and holds 1 until 18000; MIDI left undelayed would start the
    // level 64 samples before the click.
    auto edit = makeEdit (*engine, 1);
    auto* t = track (*edit, 0);
    addClip (*t, writeSource (home(), "click", qtest::audio::clicks ({ 12000 }, 0.25f, 24000)), 0.0, 0.5);
    auto midi = t->insertMIDIClip ("m", { te::TimePosition(), te::TimePosition::fromSeconds (1.0) });
    midi->getSequence().addNote (60, te::BeatPosition::fromBeats (0.5), te::BeatDuration::fromBeats (0.25), 127, 0, nullptr);
    addInstrumentBehindLatency (*edit, *t);

    // Block sizes below, at and above the latency, and one holding the whole note.
    for (int blockSize : { 50, 64, 128, 8000 })
    {
        auto out = render (*edit, 24000, blockSize);
        auto reference = [] (int i) { return (i == 12000 ? 0.25 : 0.0) + (i >= 12000 && i < 18000 ? 1.0 : 0.0); };
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (maxError (out, ch, 0, 24000, reference), 1.0e-6f) << "block " << blockSize;
    }
}

TEST_F (EngineRackRender, DelayedMidiReachesTheInstrumentIntactAtTheLatentPathsTime)
{
    // The same rack with a recorder as the instrument: the note from the rack's input arrives
    // 64 samples later than on the timeline (12000 and 18000), whole, whatever the block size.
    auto edit = makeEdit (*engine, 1);
    auto* t = track (*edit, 0);
    auto midi = t->insertMIDIClip ("m", { te::TimePosition(), te::TimePosition::fromSeconds (1.0) });
    midi->getSequence().addNote (60, te::BeatPosition::fromBeats (0.5), te::BeatDuration::fromBeats (0.25), 127, 0, nullptr);
    auto* recorder = dynamic_cast<MidiRecorder*> (addInstrumentBehindLatency (*edit, *t, MidiRecorder::xmlTypeName).get());
    ASSERT_NE (recorder, nullptr);

    using Arrival = std::pair<juce::int64, std::vector<juce::uint8>>;
    const std::vector<Arrival> expected { { 12064, { 0x90, 60, 127 } }, { 18064, { 0x80, 60, 0 } } };

    for (int blockSize : { 50, 64, 128, 8000 })
    {
        recorder->received.clear();
        render (*edit, 24000, blockSize);
        std::vector<Arrival> got;
        for (auto& r : recorder->received)
            got.push_back ({ r.sample, { r.message.getRawData(), r.message.getRawData() + r.message.getRawDataSize() } });
        EXPECT_EQ (got, expected) << "block " << blockSize;
    }
}


TEST_F (EngineRackRender, DelayedMidiWiresDoNotAllocateWhileRendering)
{
    // A loop of 8-note chords every quarter beat from beat 0.25 (so the first one falls
    // while the counter is armed), through the delayed MIDI wire.
    auto edit = makeEdit (*engine, 1);
    auto* t = track (*edit, 0);
    auto midi = t->insertMIDIClip ("m", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
    for (int chord = 1; chord < 8; ++chord)
        for (int n = 0; n < 8; ++n)
            midi->getSequence().addNote (40 + chord + 4 * n, te::BeatPosition::fromBeats (chord / 4.0),
                                         te::BeatDuration::fromBeats (1.0 / 32.0), 100, 0, nullptr);
    midi->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });
    addInstrumentBehindLatency (*edit, *t);

    auto graph = buildRenderGraph (*edit, 100);
    juce::AudioBuffer<float> out (2, 100);
    juce::int64 pos = 0;
    graph->process (pos, 100, out);

    double energy = 0;
    render_allocation_counter::count = 0;
    render_allocation_counter::armed = true;
    for (pos = 100; pos < 4 * 24000; pos += 100)
    {
        graph->process (pos, 100, out);
        energy += out.getRMSLevel (0, 0, 100);
    }
    render_allocation_counter::armed = false;

    EXPECT_EQ (render_allocation_counter::count, 0);
    EXPECT_GT (energy, 1.0) << "the notes were heard";
}

TEST_F (EngineRackRender, AudioThreadReadsWhileMacroAssignmentsComeAndGo)
{
    // The fader's own position is 0 and the macro sits at 1, so an assigned fader reads
    // 0.25 + 0.5 = 0.75 and an unassigned one 0. A reader spinning on another thread must
    // only ever see one of the two while the message thread assigns and unassigns.
    auto edit = makeEdit (*engine, 1);
    auto rack = edit->getRackList().addNewRackType();
    auto fader = addToRack (*edit, *rack, "volume");
    auto& knob = *dynamic_cast<te::VolumeAndPanPlugin*> (fader.get())->volParam;
    knob.setParameter (0.0f, juce::sendNotificationSync);
    auto macro = rack->createMacroParameter();
    macro->setParameter (1.0f, juce::sendNotificationSync);

    std::atomic<bool> stop { false };
    std::atomic<int> strays { 0 };
    std::atomic<long> reads { 0 };
    std::thread reader ([&]
    {
        while (! stop.load())
        {
            auto v = knob.getCurrentValue();
            if (v != 0.0f && std::abs (v - 0.75f) > 1.0e-6f)
                ++strays;
            ++reads;
        }
    });

    while (reads.load() == 0)
        std::this_thread::yield();

    for (int i = 0; i < 300; ++i)
    {
        ASSERT_TRUE (knob.addModifier (*macro, 0.5f, 0.25f, te::MacroParameter::defaultCurve));
        EXPECT_NEAR (knob.getCurrentValue(), 0.75f, 1.0e-6f);
        ASSERT_TRUE (knob.removeModifier (*macro));
        EXPECT_EQ (knob.getCurrentValue(), 0.0f);
    }

    stop = true;
    reader.join();
    EXPECT_EQ (strays.load(), 0);
    EXPECT_EQ (knob.getNumModifiers(), 0);
}

TEST_F (EngineRackRender, AutomatedMacroSweepsItsFaderDuringTheRender)
{
    // The macro's curve rises from 0 to 1 over one second, so the fader moves from 0.3 to
    // 0.75 in a straight line; the fader law as in the test above.
    auto edit = makeEdit (*engine, 1);
    auto [vol, macro] = makeMacroFaderRack (*edit);
    ASSERT_NE (macro, nullptr);
    macro->getCurve().addPoint (te::TimePosition(), 0.0f, 0.0f);
    macro->getCurve().addPoint (te::TimePosition::fromSeconds (1.0), 1.0f, 0.0f);

    auto out = render (*edit, 48000, 64);
    auto exponent = 6.0 / (20.0 * std::log10 (1.0 / 0.75));
    auto expected = [&] (int i) { return 0.5 * std::pow ((0.3 + 0.45 * i / rate) / 0.75, exponent); };
    EXPECT_LT (maxError (out, 0, 0, 48000, expected), 1.0e-3f);
    EXPECT_NEAR (out.getSample (0, 24000), expected (24000), 1.0e-3);
    EXPECT_FLOAT_EQ (macro->getCurrentValue(), 0.0f) << "the render leaves the macro where it was";
}
