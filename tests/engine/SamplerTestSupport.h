#pragma once

#include "RenderGraphTestSupport.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/plugins/SamplerPlugin.h"
#include "tests/support/GtestFixtures.h"

namespace sampler_test
{
    namespace te = tracktion::engine;
    using render_graph_test::rate;

    /** At 120 bpm (a new edit's tempo) a beat is half a second. */
    constexpr double secondsPerBeat = 0.5;

    inline int sampleAt (double seconds)    { return (int) std::llround (seconds * rate); }

    /** A mono sine file of the given frequency, amplitude and length. */
    inline juce::File writeTone (const juce::File& dir, const juce::String& name, double hz,
                                 double seconds = 2.0, float amplitude = 0.5f, double fileRate = rate)
    {
        return render_graph_test::writeSource (dir, name, qtest::audio::sine (hz, amplitude, seconds, fileRate, 1), fileRate);
    }

    /** The sampler at the head of a track's plug-ins. */
    inline te::SamplerPlugin* addSampler (te::AudioTrack& t)
    {
        return dynamic_cast<te::SamplerPlugin*> (render_graph_test::addPlugin (t, te::SamplerPlugin::xmlTypeName, 0));
    }

    /** Adds a sound on one key (or a range) and answers its index, failing the test when refused. */
    inline int addKeySound (te::SamplerPlugin& s, const juce::File& f, int keyNote, int lo = -1, int hi = -1)
    {
        auto error = s.addSound (f.getFullPathName(), f.getFileNameWithoutExtension(), 0.0, 0.0, 0.0f);
        EXPECT_EQ (error, "") << f.getFullPathName();
        const int index = s.getNumSounds() - 1;
        s.setSoundParams (index, keyNote, lo < 0 ? keyNote : lo, hi < 0 ? keyNote : hi);
        return index;
    }

    struct Note { int note; double startSeconds, lengthSeconds; int velocity = 127; };

    /** One MIDI clip over the first 8 s holding the notes. */
    inline void addNotes (te::AudioTrack& t, const std::vector<Note>& notes)
    {
        auto clip = t.insertMIDIClip ("notes", { te::TimePosition(), te::TimePosition::fromSeconds (8.0) });
        for (auto& n : notes)
            clip->getSequence().addNote (n.note, te::BeatPosition::fromBeats (n.startSeconds / secondsPerBeat),
                                         te::BeatDuration::fromBeats (n.lengthSeconds / secondsPerBeat), n.velocity, 0, nullptr);
    }

    /** Removes every clip of the track. */
    inline void clearClips (te::AudioTrack& t)
    {
        for (auto* c : t.getClips())
            c->removeFromParent();
    }

    /** The frequency of a steady tone over [from, to) of a channel, from its rising zero
        crossings (placed between samples by linear interpolation). 0 without two crossings. */
    inline double toneFrequency (const juce::AudioBuffer<float>& b, int channel, int from, int to)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (int i = from + 1; i < to; ++i)
        {
            auto a = b.getSample (channel, i - 1), c = b.getSample (channel, i);
            if (a < 0.0f && c >= 0.0f)
            {
                auto at = (double) (i - 1) + (double) (-a / (c - a));
                if (first < 0.0)
                    first = at;
                last = at;
                ++crossings;
            }
        }
        return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
    }

    /** One render graph of the whole edit, run block by block from the edit's start. */
    struct GraphPlayer
    {
        explicit GraphPlayer (te::Edit& edit, int blockSize = 512) : block (blockSize), out (2, blockSize)
        {
            te::EditRenderGraph::Options o;
            o.sampleRate = rate;
            o.maxBlockSize = blockSize;
            o.isRendering = true;
            graph = te::EditRenderGraph::build (edit, o);
        }

        /** Runs one block; its output is in `out`. */
        void next()
        {
            graph->process (position, block, out);
            position += block;
        }

        /** Runs whole blocks over at least numSamples and answers their output. */
        juce::AudioBuffer<float> play (int numSamples)
        {
            const int blocks = (numSamples + block - 1) / block;
            juce::AudioBuffer<float> all (2, blocks * block);
            for (int b = 0; b < blocks; ++b)
            {
                next();
                for (int ch = 0; ch < 2; ++ch)
                    all.copyFrom (ch, b * block, out, ch, 0, block);
            }
            return all;
        }

        int block;
        juce::AudioBuffer<float> out;
        std::unique_ptr<te::EditRenderGraph> graph;
        juce::int64 position = 0;
    };

    inline float peakOf (const juce::AudioBuffer<float>& b, int channel, int from, int to)
    {
        return b.getMagnitude (channel, from, to - from);
    }
}

/** An engine, an edit of one track with unity faders and a sampler on it. */
class SamplerEditTest : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<tracktion::engine::Engine> ("QuorvelSamplerTests");
        edit = render_graph_test::makeEdit (*engine, 1);
        sampler = sampler_test::addSampler (track());
        ASSERT_NE (sampler, nullptr);
    }

    void TearDown() override
    {
        sampler = nullptr;
        edit.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    tracktion::engine::AudioTrack& track()    { return *tracktion::engine::getAudioTracks (*edit)[0]; }

    juce::AudioBuffer<float> renderSeconds (double seconds, int blockSize = 512)
    {
        return render_graph_test::render (*edit, sampler_test::sampleAt (seconds), blockSize);
    }

    std::unique_ptr<tracktion::engine::Engine> engine;
    std::unique_ptr<tracktion::engine::Edit> edit;
    tracktion::engine::SamplerPlugin* sampler = nullptr;
};
