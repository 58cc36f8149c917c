#pragma once

#include "RenderGraphTestSupport.h"

#include "engine/model/PluginCache.h"
#include "engine/plugins/FourOscPlugin.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

namespace fourosc_test
{
    namespace te = tracktion::engine;
    constexpr double sr = 48000.0;
    constexpr int blockSize = 256;

    /** The tree a new synth is created from: type, parked controllers, an open low-pass,
        a 12-semitone bend, LFO 1 at 5.5 Hz and depth 0, and the ten routes of the INIT sound. */
    inline juce::ValueTree creationState()
    {
        juce::ValueTree v (te::IDs::PLUGIN);
        v.setProperty (te::IDs::type, te::FourOscPlugin::xmlTypeName, nullptr);
        v.setProperty (te::FourOscPlugin::parkedControllerStamp, 1, nullptr);
        v.setProperty ("filterType", 1, nullptr);
        v.setProperty ("filterFreq", 135.07623291015625, nullptr);
        v.setProperty ("bendSemitones", 12, nullptr);
        v.setProperty ("lfoDepth1", 0.0, nullptr);
        v.setProperty ("lfoRate1", 5.5, nullptr);

        juce::ValueTree mm ("MODMATRIX");
        const std::tuple<const char*, const char*, double> rows[] = {
            { "filterFreq", "cc74", 1.0 }, { "lfoDepth1", "cc1", 1.0 },  { "level1", "cc11", 1.0 },
            { "fineTune1", "lfo1", 0.15 }, { "level2", "cc11", 1.0 },    { "fineTune2", "lfo1", 0.15 },
            { "level3", "cc11", 1.0 },     { "fineTune3", "lfo1", 0.15 }, { "level4", "cc11", 1.0 },
            { "fineTune4", "lfo1", 0.15 } };
        for (auto& [param, item, depth] : rows)
        {
            juce::ValueTree i ("MODMATRIXITEM");
            i.setProperty ("modParam", param, nullptr);
            i.setProperty ("modItem", item, nullptr);
            i.setProperty ("modDepth", depth, nullptr);
            mm.appendChild (i, nullptr);
        }
        v.appendChild (mm, nullptr);
        return v;
    }

    /** A MIDI message at a time in seconds from the start of a render. */
    struct Event
    {
        double time;
        juce::MidiMessage message;
    };

    inline Event on (double t, int note, int velocity = 100, int channel = 1)
    {
        return { t, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity) };
    }
    inline Event off (double t, int note, int channel = 1)      { return { t, juce::MidiMessage::noteOff (channel, note) }; }
    inline Event cc (double t, int number, int value, int channel = 1)
    {
        return { t, juce::MidiMessage::controllerEvent (channel, number, value) };
    }
    inline Event bend (double t, int value, int channel = 1)    { return { t, juce::MidiMessage::pitchWheel (channel, value) }; }

    /** A synth in an edit, played directly block by block with MIDI at its sample. */
    class Rig
    {
    public:
        explicit Rig (juce::ValueTree state = creationState())
            : engine ("QuorvelFourOscTests"),
              edit (render_graph_test::makeEdit (engine, 1))
        {
            auto track = te::getAudioTracks (*edit)[0];
            plugin = dynamic_cast<te::FourOscPlugin*> (track->pluginList.insertPlugin (state, 0).get());
            if (plugin != nullptr)
                plugin->baseClassInitialise ({ te::TimePosition(), sr, blockSize });
        }

        ~Rig()
        {
            if (plugin != nullptr)
                plugin->baseClassDeinitialise();
        }

        te::FourOscPlugin& synth()     { return *plugin; }

        void set (const char* paramID, float value)
        {
            auto p = plugin->getKnob (paramID);
            ASSERT_NE (p, nullptr) << paramID;
            p->setParameter (value, juce::sendNotificationSync);
        }

        void setState (const char* id, const juce::var& value)  { plugin->state.setProperty (id, value, nullptr); }

        /** Renders seconds of sound, the events at their times from the render's start. */
        juce::AudioBuffer<float> render (double seconds, const std::vector<Event>& events = {}, int block = blockSize)
        {
            const int total = (int) std::llround (seconds * sr);
            juce::AudioBuffer<float> out (2, total);
            out.clear();
            te::MidiMessageArray midi;
            midi.reserve (256);

            for (int pos = 0; pos < total; pos += block)
            {
                const int n = std::min (block, total - pos);
                midi.clear();
                for (auto& e : events)
                {
                    auto s = (juce::int64) std::llround (e.time * sr);
                    if (s >= pos && s < pos + n)
                        midi.addMidiMessage (e.message, (double) (s - pos) / sr);
                }

                te::PluginRenderContext rc;
                rc.destBuffer = &out;
                rc.bufferStartSample = pos;
                rc.bufferNumSamples = n;
                rc.bufferForMidiMessages = &midi;
                auto t0 = (pos + renderedSamples) / sr;
                rc.editTime = { te::TimePosition::fromSeconds (t0), te::TimePosition::fromSeconds (t0 + n / sr) };
                rc.isPlaying = true;
                plugin->applyToBuffer (rc);
            }

            renderedSamples += total;
            return out;
        }

        /** The edit time the next render starts at, in samples (event times count from each render's start). */
        juce::int64 renderedSamples = 0;

        te::Engine engine;
        std::unique_ptr<te::Edit> edit;
        te::FourOscPlugin* plugin = nullptr;
    };

    //==============================================================================
    /** The magnitude of one frequency in a span of a channel (Hann window), 1.0 for a
        full-scale sine. */
    inline double magnitudeAt (const juce::AudioBuffer<float>& b, int channel, int from, int to, double hz)
    {
        const int n = to - from;
        double re = 0, im = 0, wsum = 0;
        const double w = 2.0 * juce::MathConstants<double>::pi * hz / sr;
        for (int i = 0; i < n; ++i)
        {
            auto win = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (n - 1));
            auto x = b.getSample (channel, from + i) * win;
            re += x * std::cos (w * i);
            im -= x * std::sin (w * i);
            wsum += win;
        }
        return 2.0 * std::sqrt (re * re + im * im) / wsum;
    }

    inline double dB (double x)     { return 20.0 * std::log10 (std::max (x, 1.0e-12)); }

    /** The frequency of the strongest component between lo and hi Hz, to 0.05 Hz. */
    inline double peakFrequency (const juce::AudioBuffer<float>& b, int channel, int from, int to, double lo, double hi)
    {
        double best = lo, bestMag = -1;
        for (double f = lo; f <= hi; f += 1.0)
            if (auto m = magnitudeAt (b, channel, from, to, f); m > bestMag)
                bestMag = m, best = f;

        const double centre = best;
        for (double f = centre - 1.0; f <= centre + 1.0; f += 0.05)
            if (auto m = magnitudeAt (b, channel, from, to, f); m > bestMag)
                bestMag = m, best = f;
        return best;
    }

    /** The frequency over time from the upward zero crossings of a channel: one value per
        cycle, with the time (in samples) of the cycle's end. */
    inline std::vector<std::pair<double, double>> pitchTrack (const juce::AudioBuffer<float>& b, int channel, int from, int to)
    {
        std::vector<std::pair<double, double>> track;
        double last = -1;
        for (int i = std::max (1, from); i < to; ++i)
        {
            auto a = b.getSample (channel, i - 1), c = b.getSample (channel, i);
            if (a < 0.0f && c >= 0.0f)
            {
                double t = (i - 1) + a / (a - c);
                if (last >= 0)
                    track.push_back ({ t, sr / (t - last) });
                last = t;
            }
        }
        return track;
    }

    inline double semitonesBetween (double hz, double ref)    { return 12.0 * std::log2 (hz / ref); }

    /** The RMS of a channel over a span. */
    inline double rmsOf (const juce::AudioBuffer<float>& b, int channel, int from, int to)
    {
        double s = 0;
        for (int i = from; i < to; ++i)
            s += (double) b.getSample (channel, i) * b.getSample (channel, i);
        return std::sqrt (s / std::max (1, to - from));
    }

    inline int secs (double t)    { return (int) std::llround (t * sr); }
}
