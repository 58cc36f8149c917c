/*
 * Builds an edit that uses many kinds of render node at once and checks that processing its graph
 * allocates no memory. The graph is built and run for a few blocks first; only then is the
 * allocation counter armed for the measured blocks. The sum of the block levels shows that sound
 * came out, since a silent graph could pass without doing the work.
 */
#include "RenderGraphTestSupport.h"

#include "engine/model/FolderTrack.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VCAPlugin.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GtestFixtures.h"

using namespace render_graph_test;

class EngineRenderAllocation : public qtest::TempHomeTest {};

TEST_F (EngineRenderAllocation, ABusyEditRendersWithoutAllocating)
{
    te::Engine engine ("QuorvelRenderAlloc");
    registerTestPlugins (engine);
    auto edit = makeEdit (engine, 10);
    // Tracks 0 to 6 play audio clips, 7 plays the synth, 8 is the bus and 9 holds the return.
    auto tracks = te::getAudioTracks (*edit);

    auto noise = writeSource (home(), "noise", qtest::audio::noise (0.2f, 2.0, rate));
    // Written at 44.1 kHz so that the tracks using it need resampling.
    auto sine = writeSource (home(), "sine", qtest::audio::sine (220.0, 0.2f, 1.0, 44100.0), 44100.0);
    auto* bus = tracks[8];
    auto* ret = tracks[9];
    dynamic_cast<te::AuxReturnPlugin*> (addPlugin (*ret, "auxreturn", 0))->setBusNumber (1);

    // The index spreads the features: odd tracks resample, 0, 3 and 6 go through the bus, 2 has
    // latency and 3 repeats a loop of 0.1 s. All of them have fades, a send and volume automation.
    for (int i = 0; i < 7; ++i)
    {
        auto* t = tracks[i];
        auto* c = addClip (*t, i % 2 == 0 ? noise : sine, 0.01 * i, 1.5, 0.001 * i);
        c->setFadeIn (te::TimeDuration::fromSeconds (0.05));
        c->setFadeOut (te::TimeDuration::fromSeconds (0.05));
        if (i == 3)
            c->setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (0.1) });
        dynamic_cast<te::AuxSendPlugin*> (addPlugin (*t, "auxsend"))->setBusNumber (1);
        if (i % 3 == 0)
            t->getOutput().setOutputToTrack (bus);
        if (i == 2)
            addPlugin (*t, LatencyPlugin::xmlTypeName, 0);
        auto& curve = t->getVolumePlugin()->volParam->getCurve();
        curve.addPoint (te::TimePosition(), 0.2f, 0.3f);
        curve.addPoint (te::TimePosition::fromSeconds (1.0), 0.7f, -0.4f);
    }

    // An instrument track playing a dense MIDI loop, with controller moves and a clip volume.
    auto* synthTrack = tracks[7];
    addPlugin (*synthTrack, GateSynth::xmlTypeName, 0);
    auto clip = synthTrack->insertMIDIClip ("m", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
    // Notes start every 0.0625 beats and last 0.05, so each ends before the next begins. The 32 of
    // them fill the loop of 2 beats.
    for (int n = 0; n < 32; ++n)
        clip->getSequence().addNote (40 + n, te::BeatPosition::fromBeats (n / 16.0), te::BeatDuration::fromBeats (0.05), 100, 0, nullptr);
    // Shifted by 1/32 beat, the controllers fall halfway between note starts.
    for (int n = 0; n < 32; ++n)
        clip->getSequence().addControllerEvent (te::BeatPosition::fromBeats (n / 16.0 + 1.0 / 32.0),
                                                n % 2 == 0 ? 1 : te::MidiControllerEvent::pitchWheelType, n * 256, nullptr);
    clip->setVolumeDb (-3.0f);
    clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });

    auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, false);
    edit->moveTrack (tracks[5], { folder.get(), nullptr });

    // A rack of two parallel chains of different latency, one fader driven by a macro.
    auto rack = edit->getRackList().addNewRackType();
    auto macro = rack->createMacroParameter();
    for (auto* type : { LatencyPlugin::xmlTypeName, "volume" })
    {
        auto p = edit->getPluginCache().createNewPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, type, nullptr));
        ASSERT_TRUE (rack->addPlugin (p, { 0.5f, 0.5f }, false));
        // An empty ID stands for the rack itself: its input as a source, its output as a
        // destination.
        for (int pin : { 1, 2 })
        {
            rack->addConnection ({}, pin, p->itemID, pin);
            rack->addConnection (p->itemID, pin, {}, pin);
        }
        // The cast is null for the latency plug-in, so only the fader gets the macro.
        if (auto* v = dynamic_cast<te::VolumeAndPanPlugin*> (p.get()))
            ASSERT_TRUE (v->volParam->addModifier (*macro, 0.5f, 0.2f, 0.3f));
    }
    macro->setParameter (0.6f, juce::sendNotificationSync);
    tracks[4]->pluginList.insertPlugin (te::RackInstance::create (*rack), 0);

    te::EditRenderGraph::Options o;
    o.sampleRate = rate;
    o.maxBlockSize = 256;
    o.isRendering = true;
    o.numThreads = 4;   // helpers too: the counter sees them while this thread is armed
    auto graph = te::EditRenderGraph::build (*edit, o);
    // A latency above zero shows that delay compensation is part of what is measured.
    ASSERT_GT (graph->getLatencySamples(), 0);
    juce::AudioBuffer<float> out (2, 256);

    // These blocks are not counted, so work done only on the first blocks stays out of the result.
    // The position carries on into the measured loop.
    juce::int64 pos = 0;
    for (int b = 0; b < 4; ++b, pos += 256)
        graph->process (pos, 256, out);

    // The counter itself works on this thread.
    render_allocation_counter::count = 0;
    render_allocation_counter::armed = true;
    // The volatile pointer keeps the compiler from removing the allocation. Disarming before the
    // delete and the assertion leaves exactly one thing to count.
    int* volatile probe = new int (1);
    render_allocation_counter::armed = false;
    delete probe;
    ASSERT_EQ (render_allocation_counter::count, 1);

    double energy = 0;
    long allocations = 0;
    {
        qtest::ScopedAllocationCount counter;
        // 300 blocks of 256 are 1.6 s at 48 kHz. That takes in the MIDI loop's wrap at 1 s and the
        // last clip's end at 1.56 s.
        for (int b = 0; b < 300; ++b, pos += 256)
        {
            graph->process (pos, 256, out);
            energy += out.getRMSLevel (0, 0, 256);
        }
        // Read while the counter is still alive; the checks come after its scope, so their own
        // allocations do not count.
        allocations = counter.get();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (energy, 1.0) << "the edit was really heard";
}
