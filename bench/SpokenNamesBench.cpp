// The walk that gives unnamed controls their spoken titles, as the application timer runs
// it every 5000 ms over a window: against a bare recursive walk of the same tree that only
// visits each child, so that the ratio is the naming's own work over the traversal.
#include "bench/Compare.h"
#include "daw/look/SpokenNames.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace spoken_names_bench
{
    int bareWalk (juce::Component& parent)
    {
        int visited = 0;
        for (auto* child : parent.getChildren())
            visited += 1 + bareWalk (*child);
        return visited;
    }

    /** 10 000 components: a root, 100 groups of 9 panels of 10 leaves; one component in
        four is a button, slider or combo box, half of those titled already, the other
        half known only by a tooltip. The sliders' and combo boxes' own parts (their text
        boxes) are counted on top. */
    struct Tree
    {
        juce::Component root;
        juce::OwnedArray<juce::Component> owned;
        int components = 1, untitledControls = 0;

        Tree()
        {
            int leafIndex = 0;

            for (int g = 0; g < 100; ++g)
            {
                auto* group = add (root, new juce::Component());

                for (int p = 0; p < 9; ++p)
                {
                    auto* panel = add (*group, new juce::Component());

                    for (int l = 0; l < 10; ++l, ++leafIndex)
                        add (*panel, makeLeaf (leafIndex));
                }
            }
        }

        juce::Component* add (juce::Component& parent, juce::Component* child)
        {
            owned.add (child);
            parent.addChildComponent (child);
            components += 1 + bareWalk (*child);
            return child;
        }

        /** 2 500 of the 9 000 leaves are controls (the tree holds 10 000 components). */
        juce::Component* makeLeaf (int index)
        {
            if (index % 36 >= 10)
                return new juce::Component();

            const int kind = index % 3;
            juce::Component* control = kind == 0 ? static_cast<juce::Component*> (new juce::TextButton())
                                     : kind == 1 ? static_cast<juce::Component*> (new juce::Slider())
                                                 : static_cast<juce::Component*> (new juce::ComboBox());

            if (index % 2 == 0)
            {
                control->setTitle ("Volume, Track " + juce::String (index));
            }
            else
            {
                dynamic_cast<juce::SettableTooltipClient*> (control)->setTooltip ("Mute: silences track " + juce::String (index));
                ++untitledControls;
            }

            return control;
        }
    };

    Tree& tree()
    {
        static Tree t;
        return t;
    }

    void BM_SpokenNamesWalk (benchmark::State& state)
    {
        auto& t = tree();
        for (auto _ : state)
            benchmark::DoNotOptimize (dawui::nameUnnamedControls (t.root));
    }
    BENCHMARK (BM_SpokenNamesWalk)->Unit (benchmark::kMillisecond);

    benchcmp::Comparison walkComparison()
    {
        static int firstNamed = -1, visited = -1;

        benchcmp::Comparison c { "spoken_names_walk_vs_bare_walk",
                                 [] { firstNamed = dawui::nameUnnamedControls (tree().root); },
                                 [] { benchmark::DoNotOptimize (dawui::nameUnnamedControls (tree().root)); },
                                 [] { visited = bareWalk (tree().root); },
                                 20 };

        // Both walks cover the whole tree: the bare one visits every component below the
        // root, and the first naming walk titled exactly the untitled controls.
        c.sameResult = []
        {
            auto& t = tree();
            auto r = benchcmp::SameResult::agree().figure ("components", t.components).figure ("named_first", firstNamed);

            if (visited != t.components - 1)
                r.differ ("the bare walk visited " + std::to_string (visited) + " of " + std::to_string (t.components - 1));
            if (firstNamed != t.untitledControls)
                r.differ ("the first walk named " + std::to_string (firstNamed) + " of " + std::to_string (t.untitledControls));

            return r;
        };

        c.figures = [] (double walkMs, double bareMs)
        {
            std::printf ("spoken_names_walk.ms %.3f\nspoken_names_walk.frame_share_33ms %.4f\nspoken_names_bare_walk.ms %.3f\n",
                         walkMs, walkMs / 33.0, bareMs);
        };
        return c;
    }

    const bool registered = benchcmp::add (walkComparison());
}
