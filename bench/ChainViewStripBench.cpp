// The chain view's strip on a chain at the 128-entry cap that shows 30 device boxes (every
// type with knobs, several twice) and two hosted plug-ins: one full rebuild (the look after a
// rebuild was asked for), against one look that only syncs (the structure unchanged), in the
// same run, and one paint of the whole view into a 1600 x 260 image. Printed as ratios to the
// 16.7 ms frame; the sync-only look runs at least twice a second on every chain view.
#include "bench/ChainViewBenchRig.h"
#include "bench/Compare.h"
#include "daw/devices/chainview/DeviceBox.h"

#include <cstdio>

namespace chain_view_strip_bench
{
    constexpr double frameMs = 1000.0 / 60.0;

    struct Rig : chainviewbench::Rig
    {
        juce::Array<juce::var> hosted;
        double paintMs = 0.0;
    };

    Rig*& rig()
    {
        static Rig* r = nullptr;
        return r;
    }

    void setUp()
    {
        auto* r = new Rig();
        rig() = r;

        // 30 devices with knobs, the rest faders that show no box: 128 entries in all.
        r->start ("QuorvelChainViewStripBench", chainviewbench::capChainOf30Boxes());

        for (int i = 0; i < 2; ++i)
        {
            auto* p = new juce::DynamicObject();
            p->setProperty ("index", i);
            p->setProperty ("name", i == 0 ? "Synth" : "Verb");
            p->setProperty ("kind", i == 0 ? "instrument" : "external");
            r->hosted.add (juce::var (p));
        }

        r->view->hostedPlugins = [r] { return r->hosted; };
        r->view->setSize (1600, 260);
        r->view->syncFromChain();
    }

    void tearDown()
    {
        delete rig();
        rig() = nullptr;
    }

    /** The look after a rebuild was asked for: the signature is forgotten first. */
    void fullRebuild()
    {
        rig()->view->lastSignature = {};
        rig()->view->syncFromChain();
    }

    void syncOnly()
    {
        rig()->view->syncFromChain();
    }

    /** What the strip shows: its boxes in order with every knob's value. */
    juce::String stripText()
    {
        juce::String text;

        for (auto* c : rig()->view->stripOrder)
        {
            DeviceChainView::SelKey key;
            rig()->view->keyForBox (c, key);
            text << key.type << "#" << key.occ << "/" << key.pluginIndex << " ";

            if (auto* box = dynamic_cast<DeviceChainView::DeviceBox*> (c))
                for (auto* k : box->knobs)
                    text << k->getValue() << ",";

            text << "|";
        }

        return text;
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "chain_view_strip_rebuild_vs_sync_128_entries", setUp, fullRebuild, syncOnly, 5, tearDown };
        c.sameResult = []
        {
            fullRebuild();
            const auto rebuilt = stripText();
            const int boxes = rig()->view->deviceBoxes.size();
            syncOnly();
            const auto synced = stripText();

            if (rebuilt != synced)
                return benchcmp::SameResult().differ ("the sync shows another strip than the rebuild");

            return benchcmp::SameResult::agree().figure ("device_boxes", boxes).figure ("plugin_boxes", rig()->view->pluginBoxes.size());
        };
        c.figures = [] (double rebuildMs, double syncMs)
        {
            auto& r = *rig();
            juce::Image image (juce::Image::ARGB, 1600, 260, true);
            r.paintMs = benchcmp::medianMs ([&r, &image]
            {
                juce::Graphics g (image);
                r.view->paintEntireComponent (g, true);
            }, 5);
            std::printf ("chain_view_strip.rebuild_ms %.4f\n", rebuildMs);
            std::printf ("chain_view_strip.sync_ms %.4f\n", syncMs);
            std::printf ("chain_view_strip.paint_ms %.4f\n", r.paintMs);
            std::printf ("chain_view_strip.rebuild_vs_frame %.4f\n", rebuildMs / frameMs);
            std::printf ("chain_view_strip.sync_vs_frame %.4f\n", syncMs / frameMs);
            std::printf ("chain_view_strip.paint_vs_frame %.4f\n", r.paintMs / frameMs);
        };
        return benchcmp::add (std::move (c));
    }();
}
