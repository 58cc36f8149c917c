#pragma once
// A sampler on one track of a fresh edit, with sample files written into the test's home,
// and two ways to hear it: the edit's offline render of a MIDI clip, and blocks fed to the
// sampler directly with MIDI events at chosen samples.
#include "daw/instruments/SimplerPlugin.h"

#include "engine/graph/EditRenderGraph.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <cmath>
#include <vector>

namespace sampler_fixture
{
    namespace te = tracktion::engine;
    constexpr double rate = 48000.0;

    struct Event
    {
        int sample;
        juce::MidiMessage message;
    };

    /** The frequency of a steady tone over a span of channel 0, from its rising zero
        crossings (interpolated between samples). */
    inline double frequencyOf (const juce::AudioBuffer<float>& b, int from, int length)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (int i = from + 1; i < from + length && i < b.getNumSamples(); ++i)
        {
            const float a = b.getSample (0, i - 1), c = b.getSample (0, i);
            if (a < 0.0f && c >= 0.0f)
            {
                const double at = (i - 1) + a / (a - c);
                if (first < 0.0)
                    first = at;
                else
                    ++crossings;
                last = at;
            }
        }
        return crossings > 0 ? crossings * rate / (last - first) : 0.0;
    }

    /** The peak of channel 0 over a span. */
    inline float peakOf (const juce::AudioBuffer<float>& b, int from, int length, int channel = 0)
    {
        return b.getMagnitude (channel, from, std::min (length, b.getNumSamples() - from));
    }

    inline int firstSoundOf (const juce::AudioBuffer<float>& b, float above = 0.0f)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (0, i)) > above)
                return i;
        return -1;
    }

    inline int lastSoundOf (const juce::AudioBuffer<float>& b, float above = 1.0e-6f)
    {
        for (int i = b.getNumSamples(); --i >= 0;)
            if (std::abs (b.getSample (0, i)) > above)
                return i;
        return -1;
    }
}

class AppSamplerFixture : public qtest::TempHomeTest
{
protected:
    using Event = sampler_fixture::Event;

    void SetUp() override
    {
        namespace te = tracktion::engine;
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelSampler");
        engine->getPluginManager().createBuiltInType<te::SimplerPlugin>();
        edit = te::Edit::createEdit ({ *engine, {}, te::ProjectItemID (1, 1) });
        track = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true).get();
        track->getVolumePlugin()->panLaw = (int) te::PanLaw::balance;
        edit->getMasterVolumePlugin()->panLaw = (int) te::PanLaw::balance;
        sampler = dynamic_cast<te::SimplerPlugin*> (track->pluginList.insertPlugin (
                      juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SimplerPlugin::xmlTypeName, nullptr), 0).get());
        ASSERT_NE (sampler, nullptr);
    }

    void TearDown() override
    {
        graph.reset();
        sampler = nullptr;
        edit.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    /** A cosine file (it starts at full height, so the first sample of a note shows). */
    juce::File writeTone (const juce::String& name, double hz, double seconds = 1.0, int channels = 2)
    {
        auto f = home().getChildFile (name);
        EXPECT_TRUE (qtest::audio::write (f, qtest::audio::sine (hz, 0.5f, seconds, sampler_fixture::rate, channels,
                                                                 juce::MathConstants<double>::halfPi),
                                          sampler_fixture::rate, 24));
        return f;
    }

    /** Points the sampler at a file and lets the message thread load it. */
    void load (const juce::File& f)
    {
        sampler->state.setProperty (tracktion::engine::SimplerPlugin::sourceProp(), f.getFullPathName(), nullptr);
        const auto before = sampler->getChangeCount();
        EXPECT_TRUE (qtest::pumpUntil ([this, before] { return sampler->getChangeCount() != before; }, 3000));
    }

    /** Waits until the message thread has done what the stored settings ask (a reload, the
        reversed copy, the layers' sync). */
    void settle()
    {
        EXPECT_TRUE (qtest::pumpUntil ([this] { return sampler->hasSettled(); }, 5000));
    }

    /** Stores the layers as the stored text and waits for the asynchronous sync. */
    void storeLayers (const juce::var& list)
    {
        const auto before = sampler->getChangeCount();
        set ("layers", tracktion::engine::SimplerPlugin::listForState (list));
        // The change syncs the copies once; the asynchronous layer sync once more.
        EXPECT_TRUE (qtest::pumpUntil ([this, before] { return sampler->getChangeCount() - before >= 2; }, 3000));
    }

    void set (const juce::Identifier& id, const juce::var& v)
    {
        sampler->state.setProperty (id, v, nullptr);
    }

    /** Feeds the sampler blocks directly from a fresh start (no voice sounding), the
        events placed at their samples. */
    juce::AudioBuffer<float> play (const std::vector<Event>& events, int numSamples, int block = 256, bool offline = true,
                                   bool fresh = true)
    {
        namespace te = tracktion::engine;
        if (fresh)
            sampler->initialise ({ te::TimePosition(), sampler_fixture::rate, block });
        juce::AudioBuffer<float> out (2, numSamples);
        out.clear();
        te::MidiMessageArray midi;
        midi.reserve (64);
        for (int pos = 0; pos < numSamples; pos += block)
        {
            const int n = std::min (block, numSamples - pos);
            midi.clear();
            for (auto& e : events)
                if (e.sample >= pos && e.sample < pos + n)
                    midi.addMidiMessage (e.message, (e.sample - pos) / sampler_fixture::rate);
            te::PluginRenderContext rc;
            rc.destBuffer = &out;
            rc.isDestBufferClear = true;
            rc.bufferStartSample = pos;
            rc.bufferNumSamples = n;
            rc.bufferForMidiMessages = &midi;
            rc.isRendering = offline;
            rc.isPlaying = true;
            sampler->applyToBuffer (rc);
        }
        return out;
    }

    static Event on (int sample, int note, int velocity = 127)     { return { sample, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) }; }
    static Event off (int sample, int note)                        { return { sample, juce::MidiMessage::noteOff (1, note) }; }

    /** Replaces the edit by one made from the saved text; the sampler and track are those
        of the first audio track, and the sample is loaded. */
    void reopen (const juce::String& saved)
    {
        namespace te = tracktion::engine;
        graph.reset();
        sampler = nullptr;
        track = nullptr;
        edit.reset();
        edit = te::Edit::createEdit ({ *engine, juce::ValueTree::fromXml (saved), te::ProjectItemID (1, 1) });
        auto tracks = te::getAudioTracks (*edit);
        ASSERT_EQ (tracks.size(), 1);
        track = tracks.getFirst();
        sampler = track->pluginList.findFirstPluginOfType<te::SimplerPlugin>();
        ASSERT_NE (sampler, nullptr);
        ASSERT_TRUE (qtest::pumpUntil ([this] { return sampler->hasSample(); }, 3000));
    }

    /** Renders the edit's timeline offline through its graph (whole blocks of 480). */
    juce::AudioBuffer<float> renderEdit (int numSamples)
    {
        namespace te = tracktion::engine;
        constexpr int block = 480;
        te::EditRenderGraph::Options o;
        o.sampleRate = sampler_fixture::rate;
        o.maxBlockSize = block;
        o.isRendering = true;
        graph = te::EditRenderGraph::build (*edit, o);
        juce::AudioBuffer<float> out (2, numSamples);
        for (int pos = 0; pos < numSamples; pos += block)
            graph->process (pos, std::min (block, numSamples - pos), out, pos);
        return out;
    }

    std::unique_ptr<tracktion::engine::Engine> engine;
    std::unique_ptr<tracktion::engine::Edit> edit;
    std::unique_ptr<tracktion::engine::EditRenderGraph> graph;
    tracktion::engine::AudioTrack* track = nullptr;
    tracktion::engine::SimplerPlugin* sampler = nullptr;
};
