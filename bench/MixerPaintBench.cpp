// What the mixer's strips cost to paint in a 60 Hz frame: one full paint of 30 default-width
// strips 600 px high with six chips and live meters (the visible part of a wide mixer), the
// meter-area repaint of those 30 strips in each of the six meter looks, and the session
// timer's glow sweep over 400 strips with nothing glowing and with ten of them glowing. Each
// figure is printed in ms and as its share of the 16.7 ms frame.
#include "bench/Compare.h"
#include "daw/agent/AgentGlow.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/mixer/MeterLook.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawNativeNodes.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <stdexcept>

namespace mixer_paint_bench
{
    namespace te = tracktion::engine;
    constexpr int stripCount = 400, paintedCount = 30, repeats = 9;
    constexpr double frameMs = 1000.0 / 60.0;

    struct Rig
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        std::vector<std::unique_ptr<ChannelStrip>> strips;
        juce::Image image { juce::Image::ARGB, ChannelStrip::stripWidth (1, false), 600, true };
        int sweptRepaints = 0;
    };

    std::unique_ptr<Rig> rig;

    void setUp()
    {
        static auto folder = qtest::makeTempFolder ("quorvel-mixer-paint-bench");
        rig = std::make_unique<Rig>();
        rig->engine = std::make_unique<te::Engine> ("QuorvelBench");
        dawsession::registerNativeNodes (*rig->engine);
        rig->edit = te::createEmptyEdit (*rig->engine, folder.getChildFile ("paint.tracktionedit"));

        while (! te::getAudioTracks (*rig->edit).isEmpty())
            rig->edit->deleteTrack (te::getAudioTracks (*rig->edit).getFirst());

        const auto chain = juce::JSON::parse (R"({"entries": [{"type": "eq"}, {"type": "comp"}, {"type": "saturation"},
                                                             {"type": "chorus"}, {"type": "width"}, {"type": "limiter"}]})");

        for (int i = 0; i < stripCount; ++i)
        {
            te::DeviceChainPlugin* plugin = nullptr;
            auto* t = dawsession::addBlankAudioTrack (*rig->edit, "Track " + juce::String (i + 1), &plugin);

            if (t == nullptr || plugin == nullptr)
                throw std::runtime_error ("the edit did not take its tracks");

            if (i < paintedCount)
                plugin->setChain (chain);

            auto strip = std::make_unique<ChannelStrip> (t, t->getName(), t->getName(), t->getVolumePlugin(), true,
                                                        PelPalette::trackColour (i), plugin);
            strip->setBounds (0, 0, ChannelStrip::stripWidth (1, false), 600);
            strip->refreshChainChips (true);
            strip->resized();
            strip->peakL = -6.0f - (float) (i % 7);
            strip->peakR = -8.0f - (float) (i % 5);
            strip->rmsL = strip->peakL - 8.0f;
            strip->rmsR = strip->peakR - 8.0f;
            strip->heldPeak = -3.0f;
            strip->inPeak = -9.0f;
            strip->outPeak = -4.5f;
            strip->gainReductionDb = 4.0f;
            strip->onGlowRepaint = [] (juce::Rectangle<int>) { ++rig->sweptRepaints; };
            rig->strips.push_back (std::move (strip));
        }

        if (rig->strips.front()->chips.size() != 6)
            throw std::runtime_error ("the painted strips do not show six chips");
    }

    void tearDown()
    {
        agentglow::Registry::global().forgetScope (nullptr);
        rig->strips.clear();
        rig->edit.reset();
        rig->engine.reset();
        rig.reset();
    }

    void fullPaint()
    {
        for (int i = 0; i < paintedCount; ++i)
        {
            juce::Graphics g (rig->image);
            rig->strips[(size_t) i]->paintEntireComponent (g, true);
        }
    }

    void meterRepaint (meterlook::Style look)
    {
        const auto saved = meterlook::current();
        meterlook::current() = look;

        for (int i = 0; i < paintedCount; ++i)
        {
            auto& strip = *rig->strips[(size_t) i];
            juce::Graphics g (rig->image);
            g.reduceClipRegion (strip.meterArea);
            strip.paintEntireComponent (g, true);
        }

        meterlook::current() = saved;
    }

    /** The session timer's sweep; answers how many repaints it asked for. */
    int sweep()
    {
        rig->sweptRepaints = 0;

        for (auto& strip : rig->strips)
            strip->repaintIfGlowing();

        return rig->sweptRepaints;
    }

    void glowTen (bool on)
    {
        auto& glow = agentglow::Registry::global();
        glow.forgetScope (nullptr);

        if (on)
            for (int i = 0; i < 10; ++i)
                glow.touch ("track:Track " + juce::String (i * 40 + 1), nullptr);
    }

    void print (const juce::String& figure, double ms)
    {
        std::printf ("mixer_strips_paint_vs_frame.%s_ms %.4f\n", figure.toRawUTF8(), ms);
        std::printf ("mixer_strips_paint_vs_frame.%s_share_of_frame %.5f\n", figure.toRawUTF8(), ms / frameMs);
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "mixer_strips_paint_vs_frame", setUp, fullPaint, {}, repeats, tearDown };
        c.peerReportedMs = [] { return frameMs; };
        c.budgetOnly = "30 strips' full paint, their meter repaints in six looks and the glow sweep over 400 strips, "
                       "each against one 60 Hz frame (16.7 ms)";
        c.figures = [] (double fullMs, double)
        {
            print ("full_paint_30_strips_100x600", fullMs);
            const char* looks[] = { "phosphor", "solid", "blocks", "dots", "scan", "mono" };

            for (int look = 0; look < 6; ++look)
                print (juce::String ("meter_repaint_30_strips_") + looks[look],
                       benchcmp::medianMs ([look] { meterRepaint ((meterlook::Style) look); }, repeats));

            glowTen (false);
            print ("glow_sweep_400_strips_none_glowing", benchcmp::medianMs ([] { sweep(); }, repeats));
            const int quiet = sweep();
            glowTen (true);
            print ("glow_sweep_400_strips_ten_glowing", benchcmp::medianMs ([] { sweep(); }, repeats));
            const int lit = sweep();
            glowTen (false);
            std::printf ("mixer_strips_paint_vs_frame.sweep_repaints_none %d\n", quiet);
            std::printf ("mixer_strips_paint_vs_frame.sweep_repaints_ten %d\n", lit);

            if (quiet != 0 || lit != 10)
                throw std::runtime_error ("the sweep repainted what does not glow, or missed what does");
        };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
