// The chain view's plug-in boxes: one paint of a strip holding a 16-pad drum kit, a sampler
// with 144 peaks, an arpeggiator, a hosted plug-in with a 600 x 400 preview and a rack of
// three chains, against one look's value sync over those boxes with nothing changed, in the
// same run. Printed as ratios to the 16.7 ms frame.
#include "bench/ChainViewBenchRig.h"
#include "bench/Compare.h"
#include "daw/devices/chainview/DeviceBox.h"

#include <cstdio>

namespace chain_view_plugin_boxes_bench
{
    // One frame at 60 Hz, about 16.667 ms. The figures divide a time by it, so a paint of 0.5 ms
    // prints as 0.0300 and a whole frame as 1.0000.
    constexpr double frameMs = 1000.0 / 60.0;

    // What the view's callbacks and the paint need on top of the shared rig. The callbacks set in
    // setUp read `hosted` and `preview` through a pointer to this object, so it has to stay put
    // while the view can still call them.
    struct Rig : chainviewbench::Rig
    {
        juce::Array<juce::var> hosted;
        juce::Image preview { juce::Image::RGB, 600, 400, true };
        juce::Image canvas { juce::Image::ARGB, 2400, 260, true };
    };

    // Gives back the pointer by reference so that setUp and tearDown can assign it. It is null
    // outside that span, and the functions between them dereference it without a check.
    Rig*& rig()
    {
        static Rig* r = nullptr;
        return r;
    }

    juce::var entryOf (const juce::String& json)     { return juce::JSON::parse (json); }

    void setUp()
    {
        auto* r = new Rig();
        rig() = r;
        // The chain itself starts without entries, so the five plug-in boxes come from the hosted
        // list alone.
        r->start ("QuorvelChainViewPluginBoxesBench", entryOf (R"({"entries":[]})"));

        // Both lists are built as JSON text. The pads take notes 36 to 51, named Pad 1 to Pad 16.
        juce::String pads = "[", peaks = "[";
        for (int i = 0; i < 16; ++i)
            pads << (i > 0 ? "," : "") << R"({"note":)" << (36 + i) << R"(,"name":"Pad )" << (i + 1) << "\"}";
        // The peaks swing between 0.1 and 0.9, written with three decimals; the first is 0.500.
        for (int i = 0; i < 144; ++i)
            peaks << (i > 0 ? "," : "") << juce::String (0.5 + 0.4 * std::sin (i * 0.3), 3);
        pads << "]";
        peaks << "]";

        r->hosted.add (entryOf (R"({"index":0,"name":"Arp","kind":"arp","arp":{"style":"up"},"held":[60,64,67]})"));
        r->hosted.add (entryOf (R"({"index":1,"name":"Kit","kind":"instrument","drumkit":)" + pads + "}"));
        r->hosted.add (entryOf (R"({"index":2,"name":"Sampler","kind":"instrument","sampler":{"sample":"kick.wav"},"peaks":)" + peaks + "}"));
        r->hosted.add (entryOf (R"({"index":3,"name":"Verb","format":"vst3","latency_ms":2.5})"));
        r->hosted.add (entryOf (R"({"index":4,"name":"Rack","kind":"rack","rack":{"chains":[{"name":"A","devices":[{"name":"Comp"}]},{"name":"B"},{"name":"C"}]}})"));

        {
            juce::Graphics g (r->preview);
            g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0, 0, juce::Colours::orange, 600, 400, false));
            g.fillAll();
        }

        r->view->pluginPreview = [r] (const juce::String& n) { return n == "Verb" ? r->preview : juce::Image(); };
        r->view->hostedPlugins = [r] { return r->hosted; };
        r->view->setSize (2400, 260);
        // The callbacks and the size have to be set before this look, which is the one that makes
        // the boxes both timed sides work on.
        r->view->syncFromChain();
    }

    void tearDown()
    {
        delete rig();
        rig() = nullptr;
    }

    void paintStrip()
    {
        juce::Graphics g (rig()->canvas);
        rig()->view->paintEntireComponent (g, true);
    }

    /** One look's writing of the hosted entries into the standing boxes. */
    void syncBoxes()
    {
        auto& r = *rig();

        // Pairs by the "index" property, not by position; an entry without one reads as -1. With
        // boxes 0 to 4 and the entries in order, a pass makes 1 + 2 + 3 + 4 + 5 = 15 comparisons.
        for (auto* box : r.view->pluginBoxes)
            for (const auto& item : r.hosted)
                if ((int) item.getProperty ("index", -1) == box->index)
                {
                    box->syncHosted (item);
                    break;
                }
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "chain_view_plugin_boxes_paint_vs_sync", setUp, paintStrip, syncBoxes, 5, tearDown };
        c.sameResult = []
        {
            auto& r = *rig();
            juce::StringArray before, after;

            for (auto* b : r.view->pluginBoxes)
                before.add (b->headerTitle() + "/" + b->headerTag() + "/" + juce::String (b->boxWidth()));

            paintStrip();
            syncBoxes();

            for (auto* b : r.view->pluginBoxes)
                after.add (b->headerTitle() + "/" + b->headerTag() + "/" + juce::String (b->boxWidth()));

            // The count is checked as well because two empty lists would compare equal, and a
            // strip without boxes would then pass.
            if (before != after || r.view->pluginBoxes.size() != 5)
                return benchcmp::SameResult().differ ("the sync changed boxes that nothing changed");

            return benchcmp::SameResult::agree().figure ("plugin_boxes", r.view->pluginBoxes.size());
        };
        c.figures = [] (double paintMs, double syncMs)
        {
            std::printf ("chain_view_plugin_boxes.paint_ms %.4f\n", paintMs);
            std::printf ("chain_view_plugin_boxes.sync_ms %.4f\n", syncMs);
            std::printf ("chain_view_plugin_boxes.paint_vs_frame %.4f\n", paintMs / frameMs);
            std::printf ("chain_view_plugin_boxes.sync_vs_frame %.4f\n", syncMs / frameMs);
        };
        return benchcmp::add (std::move (c));
    }();
}
