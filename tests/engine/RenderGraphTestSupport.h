/*
 * Builds small edits from test plug-ins and sources with known samples, renders them through an
 * EditRenderGraph and measures the result, so a test can state what each sample should be.
 * registerTestPlugins comes first on an engine, because addPlugin asks for a plug-in by its type
 * name alone. makeEdit puts the faders at unity, so source levels reach the output unscaled. The
 * two recorders file what they get by edit time, while render() cuts the graph's reported latency
 * off the front, so both can be compared with positions on the timeline.
 */
#pragma once

#include "engine/graph/EditRenderGraph.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/AudioGen.h"

#include <cmath>
#include <limits>

namespace render_graph_test
{
    namespace te = tracktion::engine;

    constexpr double rate = 48000.0;

    /** Delays its input by a fixed number of samples and reports that as its latency. */
    struct LatencyPlugin : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestLatency";
        /* At 48 kHz this is 64 / 48000 s, about 1.33 ms; the reported latency and the real delay
           both come from this number, so they can't drift apart. */
        static constexpr int delaySamples = 64;
        explicit LatencyPlugin (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override      { return "Test Latency"; }
        juce::String getPluginType() override      { return xmlTypeName; }
        double getLatencySeconds() override        { return delaySamples / getSampleRate(); }
        /* The ring is exactly as long as the delay and starts silent, so the first 64 samples out
           after an initialise are zeros. */
        void initialise (const te::PluginInitialisationInfo&) override { ring.setSize (2, delaySamples); ring.clear(); pos = 0; }

        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            for (int i = 0; i < rc.bufferNumSamples; ++i)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    /* The buffer is processed in place, so the input has to be read before the
                       delayed sample overwrites it. The slot at pos holds what went in 64 samples
                       ago and then takes the new input. */
                    auto in = rc.destBuffer->getSample (ch, rc.bufferStartSample + i);
                    rc.destBuffer->setSample (ch, rc.bufferStartSample + i, ring.getSample (ch, pos));
                    ring.setSample (ch, pos, in);
                }
                /* Moves on once per sample, after both channels have used the slot, and wraps from
                   63 to 0. It carries on from block to block, so the delay doesn't depend on the
                   block size. */
                pos = (pos + 1) % delaySamples;
            }
        }

        juce::AudioBuffer<float> ring;
        int pos = 0;
    };

    /** An instrument that adds a constant level of velocity / 127 while any note is held,
        so the held span can be read off the samples. */
    struct GateSynth : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestGateSynth";
        explicit GateSynth (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override      { return "Test Gate Synth"; }
        juce::String getPluginType() override      { return xmlTypeName; }
        bool isSynth() override                    { return true; }
        bool takesMidiInput() override             { return true; }

        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            /* Shared by all the fillTo calls of a block: each one goes on where the last stopped,
               so no sample is added to twice. */
            int i = 0;
            auto* midi = rc.bufferForMidiMessages;
            auto fillTo = [&] (int end)
            {
                for (; i < end; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        rc.destBuffer->addSample (ch, rc.bufferStartSample + i, level);
            };

            if (midi != nullptr)
                for (auto& m : *midi)
                {
                    /* Message times are seconds from the start of the block, so 0.001 s at 48 kHz
                       is sample 48. Filling up to there first keeps the old level before the
                       message and starts the new one exactly on it. The clamp keeps a time outside
                       the block from writing past the buffer. */
                    fillTo (juce::jlimit (0, rc.bufferNumSamples, (int) std::llround (m.timeSeconds * getSampleRate())));
                    /* The newest note sets the level; notes don't add up. Velocity 127 followed by
                       64 gives 64 / 127, about 0.504, and that stays until the last note is
                       released. JUCE counts a note-on of velocity 0 as a note-off, and a stray
                       note-off can't take the count below zero. */
                    if (m.message.isNoteOn())       { ++held; level = m.message.getVelocity() / 127.0f; }
                    else if (m.message.isNoteOff()) { held = std::max (0, held - 1); if (held == 0) level = 0.0f; }
                }

            /* Covers the rest of the block, or the whole of it when there were no messages. */
            fillTo (rc.bufferNumSamples);
        }

        /* The count and the level outlive the block, so a note held over several blocks keeps
           sounding without new messages. */
        int held = 0;
        float level = 0.0f;
    };

    /** An instrument that keeps every MIDI message it is given, with the sample on the
        timeline it lands on (block start + its offset in the block). Makes no sound. */
    struct MidiRecorder : public te::Plugin
    {
        struct Received
        {
            juce::int64 sample;
            juce::MidiMessage message;
        };

        static constexpr const char* xmlTypeName = "qorTestMidiRecorder";
        explicit MidiRecorder (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override      { return "Test MIDI Recorder"; }
        juce::String getPluginType() override      { return xmlTypeName; }
        bool isSynth() override                    { return true; }
        bool takesMidiInput() override             { return true; }
        /* Starts each playback with an empty list. The reserve keeps push_back from allocating
           during processing for the first 4096 messages. */
        void initialise (const te::PluginInitialisationInfo&) override { received.clear(); received.reserve (4096); }

        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            if (rc.bufferForMidiMessages == nullptr)
                return;

            /* A block starting at 0.5 s gives 24000 at 48 kHz, and a message 0.001 s into it is
               filed under 24048. */
            auto blockStart = (juce::int64) std::llround (rc.editTime.getStart().inSeconds() * getSampleRate());
            for (auto& m : *rc.bufferForMidiMessages)
                received.push_back ({ blockStart + (juce::int64) std::llround (m.timeSeconds * getSampleRate()), m.message });
        }

        std::vector<Received> received;
    };

    /** An effect with a stereo sidechain ("Key L", "Key R" after its main pair) that keeps
        every block it is given by the timeline sample it lands on: channels 0-1 what the
        track played into it, 2-3 its key. Passes its main input; allocates nothing while
        it plays. */
    struct SidechainRecorder : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestSidechainRecorder";
        /* Four seconds at 48 kHz, 192000 samples; whatever lands later is not kept. */
        static constexpr int capacity = 4 * (int) rate;
        explicit SidechainRecorder (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override      { return "Test Sidechain Recorder"; }
        juce::String getPluginType() override      { return xmlTypeName; }

        void getChannelNames (juce::StringArray* ins, juce::StringArray* outs) override
        {
            /* The main inputs must be named first, so that the key pair follows them as channels 2
               and 3. Either list may be null when the caller wants only the other. */
            te::Plugin::getChannelNames (ins, outs);
            if (ins != nullptr)
                ins->addArray ({ "Key L", "Key R" });
        }

        void initialise (const te::PluginInitialisationInfo&) override
        {
            heard.setSize (4, capacity);
            heard.clear();
            /* Starts at the largest int so that the first block sets it; until a block has run it
               says nothing about channels. */
            fewestChannels = std::numeric_limits<int>::max();
            mostChannels = 0;
        }

        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            auto& b = *rc.destBuffer;
            /* The extremes over all blocks show whether the channel count ever changed: both at 4
               means the key was there in every block. */
            fewestChannels = std::min (fewestChannels, b.getNumChannels());
            mostChannels = std::max (mostChannels, b.getNumChannels());
            const auto start = (juce::int64) std::llround (rc.editTime.getStart().inSeconds() * getSampleRate());

            /* Samples before time zero or beyond the capacity are skipped one by one, so a block
               across the edge is kept in part. Playing a range again overwrites it, and channels
               the buffer lacks keep what they held, which is silence after initialise. */
            for (int i = 0; i < rc.bufferNumSamples; ++i)
                if (start + i >= 0 && start + i < capacity)
                    for (int ch = 0; ch < std::min (4, b.getNumChannels()); ++ch)
                        heard.setSample (ch, (int) (start + i), b.getSample (ch, rc.bufferStartSample + i));
        }

        juce::AudioBuffer<float> heard;
        int fewestChannels = 0, mostChannels = 0;
    };

    inline void registerTestPlugins (te::Engine& e)
    {
        e.getPluginManager().createBuiltInType<MidiRecorder>();
        e.getPluginManager().createBuiltInType<LatencyPlugin>();
        e.getPluginManager().createBuiltInType<GateSynth>();
        e.getPluginManager().createBuiltInType<SidechainRecorder>();
    }

    /* The state carries only the type, so the plug-in starts with its defaults. The pointer
       returned holds no reference: it is good only while something else, such as the track's list,
       keeps the plug-in. */
    inline te::Plugin* addPlugin (te::Track& t, const char* type, int index = -1)
    {
        return t.pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, type, nullptr), index).get();
    }

    /* 0 dB gives 1, -20 dB gives 0.1 and 6 dB about 1.995. */
    inline float gainOfDb (double db)   { return (float) std::pow (10.0, db / 20.0); }

    /** Unity faders with the "Balance" law (centre pan leaves both sides at unity). */
    inline void makeUnity (te::VolumeAndPanPlugin* v)
    {
        v->panLaw = (int) te::PanLaw::balance;
        v->setVolumeDb (0.0f);
    }

    inline std::unique_ptr<te::Edit> makeEdit (te::Engine& e, int numTracks)
    {
        auto edit = te::Edit::createEdit ({ e, {}, te::ProjectItemID (1, 1) });
        for (int i = 0; i < numTracks; ++i)
            makeUnity (edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true)->getVolumePlugin());
        /* The master is a gain stage of its own after the tracks; left out, its setting would
           scale every expected level. */
        makeUnity (edit->getMasterVolumePlugin());
        return edit;
    }

    /* Start and length are edit time, offset is time into the file: start 1, length 2, offset 0.5
       plays the file's 0.5 to 2.5 s at 1 to 3 s. Clips already there are kept, so overlaps are
       possible. */
    inline te::WaveAudioClip* addClip (te::AudioTrack& t, const juce::File& f, double start, double length, double offset = 0.0)
    {
        te::ClipPosition pos { { te::TimePosition::fromSeconds (start), te::TimeDuration::fromSeconds (length) },
                               te::TimeDuration::fromSeconds (offset) };
        return t.insertWaveClip (f.getFileNameWithoutExtension(), f, pos, te::DeleteExistingClips::no).get();
    }

    /** Writes a float WAV of a buffer. */
    inline juce::File writeSource (const juce::File& dir, const juce::String& name, const juce::AudioBuffer<float>& b, double r = rate)
    {
        /* The name decides the file, so sources in one folder need different names. */
        auto f = dir.getChildFile (name + ".wav");
        qtest::audio::write (f, b, r, 32);
        return f;
    }

    /** A constant level on both channels. */
    inline juce::AudioBuffer<float> dc (float level, int numSamples)
    {
        juce::AudioBuffer<float> b (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), level, numSamples);
        return b;
    }

    /** Renders the edit's first numSamples (latency removed) in blocks of a given size. */
    inline juce::AudioBuffer<float> render (te::Edit& edit, int numSamples, int blockSize = 100,
                                            te::EditRenderGraph::Options o = {})
    {
        /* These three fields are set whatever the caller passed; the other options go through
           untouched. */
        o.sampleRate = rate;
        o.maxBlockSize = blockSize;
        o.isRendering = true;
        auto g = te::EditRenderGraph::build (edit, o);
        auto latency = g->getLatencySamples();
        /* Room for the latency as well, since the last wanted sample comes out that much later. */
        juce::AudioBuffer<float> all (2, numSamples + latency), block (2, blockSize);

        for (int pos = 0; pos < numSamples + latency; pos += blockSize)
        {
            /* The last block may be shorter: 1000 samples plus 64 of latency in blocks of 100 make
               ten full blocks and one of 64. */
            auto n = std::min (blockSize, numSamples + latency - pos);
            g->process (pos, n, all, pos);
        }

        juce::AudioBuffer<float> out (2, numSamples);
        /* Dropping the first latency samples puts what belongs at edit time zero at index 0. */
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, 0, all, ch, latency, numSamples);
        return out;
    }

    /** The largest difference between a channel and a reference function of the sample. */
    template <typename Fn>
    float maxError (const juce::AudioBuffer<float>& b, int channel, int from, int to, Fn reference)
    {
        /* An empty range leaves this at 0, which reads as a perfect match, so a caller must pass a
           range that holds samples. */
        float e = 0.0f;
        for (int i = from; i < to; ++i)
            e = std::max (e, std::abs (b.getSample (channel, i) - (float) reference (i)));
        return e;
    }
}
