// What the drum kit panel costs on an edit of 400 MIDI tracks, one of them holding a drum rack
// of 128 pads (promoted from the engine's sampler with one sound per note): one tick with
// nothing changed (the kit's track and power state checked, the kit re-read only when the edit
// changed, so here its signature is never rebuilt) beside a tick that re-reads the whole kit and
// its signature, and one full paint of
// the panel at 1200 x 420, each against the 60 Hz frame.
#include "Compare.h"
#include "SamplerBenchEdit.h"

#include "daw/devices/RackUngroup.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/SamplerPlugin.h"
#include "tests/support/MessageLoop.h"

#include <cstdio>
#include <stdexcept>

namespace drum_rack_editor_bench
{
    namespace te = tracktion::engine;
    constexpr int kTracks = 400;
    constexpr int kRuns = 20;

    struct Rig : sampler_bench_edit::SamplerEdit
    {
        std::unique_ptr<DrumRackView> view;
        juce::File folder;
        juce::Image image;
    };

    Rig& rig()
    {
        static Rig r;
        return r;
    }

    juce::File writeHit (const juce::File& f)
    {
        const int n = 4800;
        juce::AudioBuffer<float> b (2, n);
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                b.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f * (1.0f - (float) i / (float) n));
        return sampler_bench_edit::writeWav (f, b);
    }

    void build()
    {
        auto& r = rig();
        if (r.view != nullptr)
            return;

        r.folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvel-drum-rack-editor-bench");
        r.folder.createDirectory();
        const auto hit = writeHit (r.folder.getChildFile ("hit.wav"));

        sampler_bench_edit::build (r, "QuorvelDrumRackEditorBench", kTracks);
        dawsession::registerNativeNodes (*r.engine); // the pad chains' key filters

        // The middle track's sampler becomes a 128-sound kit, then a drum rack.
        auto& track = *r.track;
        r.sampler->removeFromParent();
        r.sampler = nullptr;
        auto plugin = track.pluginList.insertPlugin (
            juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SamplerPlugin::xmlTypeName, nullptr), 0);
        auto* kit = dynamic_cast<te::SamplerPlugin*> (plugin.get());
        if (kit == nullptr)
            throw std::runtime_error ("no engine sampler");
        for (int note = 0; note < 128; ++note)
        {
            if (kit->addSound (hit.getFullPathName(), "Pad " + juce::String (note), 0.0, 0.0, 0.0f).isNotEmpty())
                throw std::runtime_error ("a kit sound could not be added");
            kit->setSoundParams (note, note, note, note);
        }
        if (const auto refusal = dawsession::promoteDrumKit (*r.edit, track); refusal.isNotEmpty())
            throw std::runtime_error (("the kit was not promoted: " + refusal).toStdString());
        if (dawsession::drumRackInstance (track) == nullptr)
            throw std::runtime_error ("no drum rack");

        r.view = std::make_unique<DrumRackView> (*r.edit, track);
        r.view->setBounds (0, 0, 1200, 420);
        r.view->refreshNow();
        if (r.view->pads.size() != 128)
            throw std::runtime_error ("the panel does not read 128 pads");
        r.view->selectedNote = 42;
        r.view->syncStrip();
        r.image = juce::Image (juce::Image::ARGB, 1200, 420, true);
    }

    void release()
    {
        auto& r = rig();
        r.view.reset();
        r.edit.reset();
        r.engine.reset();
        r.folder.deleteRecursively();
    }

    void fillOnly()
    {
        for (int i = 0; i < kRuns; ++i)
        {
            juce::Graphics g (rig().image);
            g.fillAll (juce::Colours::black);
        }
    }

    benchcmp::Comparison frameShare (const std::string& name, std::function<void()> work, const char* unit)
    {
        benchcmp::Comparison c { name, [] { build(); }, std::move (work), [] { fillOnly(); }, 5 };
        c.tearDown = release;
        c.budgetOnly = "measured against the 60 Hz frame; one fill of the panel's image is the reference, and the two make no common result";
        c.figures = [name, unit] (double own, double fill)
        {
            const double ms = own / kRuns;
            std::printf ("%s.%s_ms %.4f\n%s.frame_share %.4f\n%s.fill_ms %.4f\n%s.tracks %d\n%s.pads 128\n", name.c_str(), unit, ms,
                         name.c_str(), ms / (1000.0 / 60.0), name.c_str(), fill / kRuns, name.c_str(), kTracks, name.c_str());
            std::fflush (stdout);
        };
        return c;
    }

    const bool tickRegistered = benchcmp::add (frameShare ("sampler-editor-2_drum_rack_tick_128_pads_vs_fill", []
    {
        auto& v = *rig().view;
        const auto before = v.signature;
        for (int i = 0; i < kRuns; ++i)
        {
            // What the 30 Hz tick does on a showing panel whose kit did not change.
            auto* t = v.getTrack();
            if (t == nullptr || ! t->state.isAChildOf (t->edit.state) || dawsession::drumRackInstance (*t) == nullptr)
                throw std::runtime_error ("the kit went away");
            v.refreshIfChanged();
        }
        if (v.signature != before)
            throw std::runtime_error ("the unchanged kit changed its signature");
    }, "tick"));

    const bool readRegistered = benchcmp::add (frameShare ("sampler-editor-2_drum_rack_full_read_128_pads_vs_fill", []
    {
        auto& v = *rig().view;
        const auto before = v.signature;
        for (int i = 0; i < kRuns; ++i)
        {
            // A tick after a change elsewhere in the edit: the whole kit and its signature again.
            v.refreshNow();
            v.syncStrip();
        }
        if (v.signature != before)
            throw std::runtime_error ("the unchanged kit changed its signature");
    }, "tick"));

    const bool paintRegistered = benchcmp::add (frameShare ("sampler-editor-2_drum_rack_paint_1200x420_vs_fill", []
    {
        auto& v = *rig().view;
        for (int i = 0; i < kRuns; ++i)
        {
            juce::Graphics g (rig().image);
            v.paintEntireComponent (g, true);
        }
    }, "paint"));
}
