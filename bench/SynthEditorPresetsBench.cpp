// The synth editor's preset pane and matrix under a large preset folder. A folder of 1000
// user presets in 20 categories (plus the 58 factory presets) against the factory bank
// alone, on one editor: (a) the pane's rebuild for the search "warm pad", as on every
// keystroke, (b) one paint of the pane at 1220 × 268, (c) one step through the factory bank
// (a preset load) and (d) one paint of the matrix screen with 40 routes. Each is printed in
// milliseconds and as a share of one 60 Hz frame.
#include "bench/Compare.h"
#include "daw/instruments/SynthInit.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/instruments/SynthRoutes.h"
#include "daw/instruments/synthedit/VessomEditorView.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/FourOscPlugin.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace synth_editor_presets_bench
{
    namespace te = tracktion::engine;
    constexpr double frameMs = 1000.0 / 60.0;

    struct Rig
    {
        juce::TemporaryFile folder;
        juce::String savedVariable;
        bool hadVariable = false;
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        te::FourOscPlugin* synth = nullptr;
        std::unique_ptr<VessomEditorView> view;
        VessomEditorView::MatrixScreen matrix;   // a copy of the 40 routes at the editor's size (loading presets resets the synth's)
        vessompresets::Listing other;   // the listing not in use: the factory-only one while the large one is in place
        bool largeInPlace = true;
        int factoryRowsLarge = -1, factoryRowsSmall = -1;
        juce::String nameLarge, nameSmall;
    };

    std::unique_ptr<Rig> rig;

    void useLarge (bool large)
    {
        if (rig->largeInPlace == large)
            return;
        rig->other.refs.swapWith (vessompresets::cached().refs);
        rig->other.categories.swapWith (vessompresets::cached().categories);
        rig->largeInPlace = large;
    }

    void setUp()
    {
        rig = std::make_unique<Rig>();
        if (auto* old = std::getenv ("QUORVEL_PRESETS_DIR"))
        {
            rig->hadVariable = true;
            rig->savedVariable = old;
        }
        auto root = rig->folder.getFile();
        root.createDirectory();
        ::setenv ("QUORVEL_PRESETS_DIR", root.getFullPathName().toRawUTF8(), 1);

        rig->engine = std::make_unique<te::Engine> ("QuorvelSynthEditorPresetsBench");
        rig->edit = te::Edit::createEdit ({ *rig->engine, {}, te::ProjectItemID (1, 1) });
        auto track = rig->edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*rig->edit), nullptr, true);
        auto made = dawsession::newSynth (*rig->edit);
        if (track == nullptr || made == nullptr)
            throw std::runtime_error ("the edit could not be built");
        track->pluginList.insertPlugin (made, 0);
        rig->synth = dynamic_cast<te::FourOscPlugin*> (made.get());

        static const char* const words[] = { "warm", "pad", "bright", "dark", "soft", "wide" };
        for (int i = 0; i < 1000; ++i)
        {
            vessompresets::Meta meta;
            meta.description = juce::String (words[i % 6]) + " " + words[(i / 6) % 6] + " patch";
            meta.tags = { words[(i / 2) % 6] };
            auto error = vessompresets::save (*rig->synth, "CAT" + juce::String (i % 20), "Preset " + juce::String (i), false, meta);
            if (error.isNotEmpty())
                throw std::runtime_error (error.toStdString());
        }
        vessompresets::refresh();
        rig->other.categories = vessompresets::defaultCategories();


        // 40 routes: the INIT ten and thirty more.
        auto targets = dawsession::synthModTargets (*rig->synth);
        int added = 0;
        for (auto* source : { "env1", "env2", "lfo2", "midiVelocity" })
            for (auto* target : targets)
                if (added < 30 && ! dawsession::synthHasModulation (*rig->synth, source, target))
                {
                    dawsession::synthSetModulation (*rig->synth, source, target, 0.3f, true);
                    ++added;
                }

        rig->view = std::make_unique<VessomEditorView> (*track, *rig->synth);
        rig->view->setBounds (0, 0, 1240, 894);
        rig->view->matrix.refresh();
        rig->matrix.routes = rig->view->matrix.routes;
        rig->matrix.setBounds (rig->view->matrix.getBounds());
        rig->view->presetPane.searchBox.setText ("warm pad", false);
        rig->view->presetPane.search = "warm pad";
        // Saving stamped the synth with the last user preset: start from the factory's INIT,
        // so that stepping walks the factory bank on both sides.
        juce::String error;
        vessompresets::apply (*rig->synth, vessompresets::find ("INIT", error), nullptr);
        rig->view->refreshFromPlugin();
        rig->edit->getUndoManager().clearUndoHistory();
    }

    void tearDown()
    {
        rig->view.reset();
        rig->edit.reset();
        rig->engine.reset();
        useLarge (true);
        rig->folder.getFile().deleteRecursively();
        if (rig->hadVariable)
            ::setenv ("QUORVEL_PRESETS_DIR", rig->savedVariable.toRawUTF8(), 1);
        else
            ::unsetenv ("QUORVEL_PRESETS_DIR");
        vessompresets::refresh();
        rig.reset();
    }

    void rebuilds (int count)
    {
        for (int i = 0; i < count; ++i)
            rig->view->presetPane.rebuild();
    }

    /** Paints a component whole into an image of its size, `count` times. */
    void paints (juce::Component& c, int count)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        for (int i = 0; i < count; ++i)
        {
            juce::Graphics g (image);
            c.paintEntireComponent (g, true);
        }
    }

    void panePaints (int count)     { paints (rig->view->presetPane, count); }
    void matrixPaints (int count)   { paints (rig->matrix, count); }

    void steps (int count)
    {
        for (int i = 0; i < count; ++i)
            rig->view->stepPreset (1);
    }

    /** One of everything: a keystroke's rebuild and paint, a whole walk of the bank and a matrix paint. */
    void side (bool large)
    {
        useLarge (large);
        rebuilds (1);
        panePaints (1);
        steps ((int) vessompresets::factory().size());
        matrixPaints (1);

        int factoryRows = 0;
        for (auto& r : rig->view->presetPane.rows)
            factoryRows += r.user ? 0 : 1;
        (large ? rig->factoryRowsLarge : rig->factoryRowsSmall) = factoryRows;
        (large ? rig->nameLarge : rig->nameSmall) = rig->synth->state.getProperty ("vessomPresetName").toString();
    }

    double per (const std::function<void()>& fn, int count)   { return benchcmp::medianMs (fn, 5) / count; }

    void printFigure (const char* name, double ms)
    {
        std::printf ("synth-editor-presets.%s_ms %.4f\n", name, ms);
        std::printf ("synth-editor-presets.%s_frame_fraction %.4f\n", name, ms / frameMs);
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "synth-editor-presets_1000_user_vs_factory_only", setUp, [] { side (true); }, [] { side (false); },
                                 5, tearDown };
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            if (rig->factoryRowsLarge != rig->factoryRowsSmall)
                r.differ ("the search found other factory presets with the user presets present");
            if (rig->nameLarge != rig->nameSmall)
                r.differ ("a whole walk of the factory bank ended on another preset");
            if (rig->matrix.getNumRoutes() != 40)
                r.differ ("the matrix does not hold 40 routes");
            r.figure ("search_factory_matches", (double) rig->factoryRowsLarge);
            r.figure ("user_presets", (double) rig->other.refs.size() + (double) vessompresets::cached().refs.size());
            return r;
        };
        c.figures = [] (double, double)
        {
            useLarge (true);
            printFigure ("a_pane_rebuild_search_1000", per ([] { rebuilds (20); }, 20));
            printFigure ("b_pane_paint_1000", per ([] { panePaints (20); }, 20));
            printFigure ("c_step_factory_1000", per ([] { steps (58); }, 58));
            printFigure ("d_matrix_paint_40_routes", per ([] { matrixPaints (50); }, 50));
            useLarge (false);
            printFigure ("a_pane_rebuild_search_factory_only", per ([] { rebuilds (20); }, 20));
            useLarge (true);
        };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
