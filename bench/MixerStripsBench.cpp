// A rebuild of the mixer constructs every strip, and a width change lays every strip out
// again. On an edit of 400 tracks with their chains: the construction of 400 track strips
// and the layout of all 400 after a width-mode change, each against one 60 Hz frame, and
// one strip's layout in microseconds; and the live refresh's tick of all 400 with 30 of them
// showing, their meters live and their controls moving, against a frame.
#include "bench/BenchDisplay.h"
#include "bench/Compare.h"
#include "daw/look/PelPalette.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawNativeNodes.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/TempHome.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace mixer_strips_bench
{
    namespace te = tracktion::engine;
    constexpr int trackCount = 400;
    constexpr double frameMs = 1000.0 / 60.0;

    struct Session
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        std::vector<std::pair<te::AudioTrack*, te::DeviceChainPlugin*>> tracks;
        std::vector<std::unique_ptr<ChannelStrip>> strips;
        int layouts = 0;
    };

    Session& session()
    {
        static Session s;
        return s;
    }

    void openEdit()
    {
        auto& s = session();

        if (s.edit != nullptr)
            return;

        static auto folder = qtest::makeTempFolder ("quorvel-mixer-strips-bench");
        s.engine = std::make_unique<te::Engine> ("QuorvelBench");
        dawsession::registerNativeNodes (*s.engine);
        s.edit = te::createEmptyEdit (*s.engine, folder.getChildFile ("mix.tracktionedit"));

        while (! te::getAudioTracks (*s.edit).isEmpty())
            s.edit->deleteTrack (te::getAudioTracks (*s.edit).getFirst());

        for (int i = 0; i < trackCount; ++i)
        {
            te::DeviceChainPlugin* chain = nullptr;
            auto* t = dawsession::addBlankAudioTrack (*s.edit, "Track " + juce::String (i + 1), &chain);

            if (t == nullptr || chain == nullptr)
                throw std::runtime_error ("the edit did not take its tracks");

            s.tracks.emplace_back (t, chain);
        }
    }

    void buildStrips()
    {
        auto& s = session();
        s.strips.clear();

        for (auto [t, chain] : s.tracks)
        {
            auto strip = std::make_unique<ChannelStrip> (t, t->getName(), t->getName(), t->getVolumePlugin(), true,
                                                        PelPalette::trackColour (t->getName().hashCode()), chain);
            strip->setSendTargets ({ "A" }, {});
            strip->setBounds (0, 0, ChannelStrip::stripWidth (1, false), 420);
            s.strips.push_back (std::move (strip));
        }

        if ((int) s.strips.size() != trackCount || s.strips.back()->fader.getParentComponent() == nullptr)
            throw std::runtime_error ("the strips were not built");
    }

    void relayout()
    {
        auto& s = session();
        const int mode = s.layouts++ % 2 == 0 ? 2 : 1;

        for (auto& strip : s.strips)
        {
            strip->widthMode = mode;
            strip->setSize (ChannelStrip::stripWidth (mode, false), 420);
        }

        if (s.strips.front()->widthMode != mode || s.strips.front()->getWidth() != ChannelStrip::stripWidth (mode, false))
            throw std::runtime_error ("the strips did not take the width");
    }

    // The live refresh: 30 strips of the 400 showing in a window, their chains' meters
    // measured and their pan and send moving every tick (run on a display).
    constexpr int shownCount = 30, ticksTimed = 6;
    juce::Component& window()
    {
        static juce::Component w;
        return w;
    }

    float& sendLevel()
    {
        static float level = -20.0f;
        return level;
    }

    void showStrips()
    {
        benchdisplay::tolerateBareXServer();

        openEdit();
        buildStrips();
        auto& s = session();
        auto& w = window();
        w.setBounds (0, 0, shownCount * ChannelStrip::columnWidth (1, false), 440);
        w.addToDesktop (0);
        w.setVisible (true);

        juce::AudioBuffer<float> block (2, 960);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 960; ++i)
                block.setSample (c, i, 0.3f * (float) std::sin (i * 0.05 + c));

        for (int i = 0; i < trackCount; ++i)
        {
            auto& strip = *s.strips[(size_t) i];
            strip.sendLevelOf = [] (const juce::String&) { return sendLevel(); };
            auto* chain = s.tracks[(size_t) i].second;
            chain->feed.drain->remove (&chain->feed);
            chain->feed.meters.prepare (48000.0, 2);
            chain->feed.meters.process (block, 0, 960);
            chain->feed.meters.updateSnapshot();

            if (i < shownCount)
            {
                w.addAndMakeVisible (strip);
                strip.setTopLeftPosition (i * ChannelStrip::columnWidth (1, false), 0);
            }
        }

        if (! s.strips.front()->isShowing() || s.strips[shownCount]->isShowing())
            throw std::runtime_error ("the strips did not show (is there a display?)");
    }

    void tickAll()
    {
        auto& s = session();

        for (int t = 0; t < ticksTimed; ++t)
        {
            sendLevel() = sendLevel() > -10.0f ? -30.0f : sendLevel() + 0.5f;

            for (int i = 0; i < shownCount; ++i)
                s.tracks[(size_t) i].first->getVolumePlugin()->setPan (sendLevel() / 60.0f);

            for (auto& strip : s.strips)
                strip->tick();
        }

        if (std::abs (s.strips.front()->sendKnobs[0]->getValue() - sendLevel()) > 0.051
            || s.strips[shownCount]->tickCount != 0 || s.strips.front()->peakL <= -100.0f)
            throw std::runtime_error ("the showing strips did not follow, or a hidden one ticked");
    }

    void closeEdit()
    {
        auto& s = session();
        window().removeAllChildren();
        window().removeFromDesktop();
        s.strips.clear();
        s.tracks.clear();
        s.edit.reset();
        s.engine.reset();
    }

    const bool registered = []
    {
        benchcmp::Comparison build { "mixer_strips_build_400_tracks", openEdit, buildStrips, {}, 5 };
        build.peerReportedMs = [] { return frameMs; };
        build.budgetOnly = "against one 60 Hz frame (16.7 ms)";
        build.figures = [] (double ms, double)
        {
            std::printf ("mixer_strips_build_400_tracks.frames %.3f\n", ms / frameMs);
            std::printf ("mixer_strips_build_400_tracks.us_per_strip %.2f\n", ms * 1000.0 / trackCount);
        };
        benchcmp::add (std::move (build));

        benchcmp::Comparison layout { "mixer_strips_relayout_400_tracks", [] { openEdit(); buildStrips(); }, relayout, {}, 9 };
        layout.peerReportedMs = [] { return frameMs; };
        layout.tearDown = closeEdit;
        layout.budgetOnly = "against one 60 Hz frame (16.7 ms)";
        layout.figures = [] (double ms, double)
        {
            std::printf ("mixer_strips_relayout_400_tracks.frames %.4f\n", ms / frameMs);
            std::printf ("mixer_strips_relayout_400_tracks.us_per_strip %.2f\n", ms * 1000.0 / trackCount);
        };
        benchcmp::add (std::move (layout));

        benchcmp::Comparison tick { "mixer_strips_tick_400_tracks_30_showing", showStrips, tickAll, {}, 9 };
        tick.peerReportedMs = [] { return ticksTimed * frameMs; };
        tick.tearDown = closeEdit;
        tick.budgetOnly = "six ticks (one of them slow) against six 60 Hz frames";
        tick.figures = [] (double ms, double)
        {
            std::printf ("mixer_strips_tick_400_tracks_30_showing.ms_per_tick %.4f\n", ms / ticksTimed);
        };
        benchcmp::add (std::move (tick));
        return true;
    }();
}
