// The chain view's structure work against the 16.7 ms frame: the EQ bank box's and the
// dynamic-EQ box's refresh on a chain of 32 "eq" bands and 6 dynamic-EQ bands (they run on
// every look at the chain and every timer refresh). The two sides compared are a refresh
// whose bands moved and one whose bands stayed, which must leave the faces showing the same
// bands; every figure comes from the one run and stands in `structureFigures`, one line each.
#include "bench/BenchDisplay.h"
#include "bench/ChainViewBenchRig.h"
#include "bench/Compare.h"
#include "daw/devices/chainview/DeviceBox.h"

#include <cstdio>
#include <functional>
#include <vector>

namespace chain_view_structure_bench
{
    constexpr double frameMs = 1000.0 / 60.0;
    constexpr int refreshesPerRun = 50;

    /** 32 "eq" bands split by devices in three places, and six dynamic-EQ bands. */
    juce::var bankChain()
    {
        juce::Array<juce::var> entries;
        auto add = [&entries] (const juce::String& json) { entries.add (juce::JSON::parse (json)); };

        for (int i = 0; i < 32; ++i)
        {
            add (R"({"type": "eq", "enabled": true, "freq_hz": )" + juce::String (40.0 * std::pow (1.2, i), 2)
                 + R"(, "gain_db": )" + juce::String ((i % 7) - 3) + R"(, "q": 1.2, "shape": "peak", "output_db": 0.5})");

            if (i == 10 || i == 21)
                add (R"({"type": "comp"})");
        }

        for (int i = 0; i < 6; ++i)
            add (R"({"type": "dynamic_eq", "freq_hz": )" + juce::String (200 * (i + 1)) + R"(, "gain_db": -3, "q": 2})");

        auto* chain = new juce::DynamicObject();
        chain->setProperty ("entries", entries);
        return juce::var (chain);
    }

    struct Rig : chainviewbench::Rig
    {
        juce::Array<juce::var> steady, moved;
        juce::Array<float> spectrum;
        int flip = 0;
    };

    std::unique_ptr<Rig>& rig()
    {
        static std::unique_ptr<Rig> r;
        return r;
    }

    juce::Array<juce::var> entriesOf (const juce::var& chain)
    {
        juce::Array<juce::var> out;

        if (const auto* list = chain["entries"].getArray())
            out = *list;

        return out;
    }

    void setUp()
    {
        rig() = std::make_unique<Rig>();
        auto& r = *rig();
        const auto chain = bankChain();
        r.start ("QuorvelChainViewStructureBench", chain);
        benchdisplay::tolerateBareXServer();
        r.view->stopTimer();
        r.view->setBounds (0, 0, 1600, 260);
        r.view->syncFromChain();
        r.steady = entriesOf (chain);
        r.moved = entriesOf (chain.clone());

        for (int i = 0; i < 360; ++i)
            r.spectrum.add (-60.0f + 20.0f * std::sin ((float) i * 0.05f));
    }

    void refreshBoth (const juce::Array<juce::var>& entries)
    {
        auto& v = *rig()->view;
        v.eqBox->refresh (entries, rig()->spectrum);
        v.dynEqBox->refresh (entries, rig()->spectrum);
    }

    /** Refreshes on a chain whose first band moves every time. */
    void movedRefreshes (bool eqOnly, bool dynOnly)
    {
        auto& r = *rig();

        for (int i = 0; i < refreshesPerRun; ++i)
        {
            r.moved.getReference (0).getDynamicObject()->setProperty ("freq_hz", 40.0 + (r.flip++ & 1));

            if (! dynOnly)
                r.view->eqBox->refresh (r.moved, r.spectrum);

            if (! eqOnly)
                r.view->dynEqBox->refresh (r.moved, r.spectrum);
        }
    }

    void steadyRefreshes (bool eqOnly, bool dynOnly)
    {
        auto& r = *rig();

        for (int i = 0; i < refreshesPerRun; ++i)
        {
            if (! dynOnly)
                r.view->eqBox->refresh (r.steady, r.spectrum);

            if (! eqOnly)
                r.view->dynEqBox->refresh (r.steady, r.spectrum);
        }
    }

    /** One printed figure: its name and one run of it, of `per` operations. */
    struct StructureFigure
    {
        const char* name;
        std::function<void()> run;
        int per = refreshesPerRun;
    };

    /** The figures this file prints, in order; a new measure of the chain's structure work is
        one more line here. */
    std::vector<StructureFigure> structureFigures()
    {
        return {
            { "eq_curve_box_refresh_moved", [] { movedRefreshes (true, false); } },
            { "eq_curve_box_refresh_steady", [] { steadyRefreshes (true, false); } },
            { "dyn_eq_box_refresh_moved", [] { movedRefreshes (false, true); } },
            { "dyn_eq_box_refresh_steady", [] { steadyRefreshes (false, true); } },
        };
    }

    /** What the faces show: every band's frequency and gain. */
    juce::String facesText()
    {
        juce::String text;

        for (const auto& b : rig()->view->eqBox->face.bands)
            text << b.freq << "/" << b.gain << ",";

        for (const auto& b : rig()->view->dynEqBox->face.bands)
            text << b.freq << "/" << b.gain << ",";

        return text;
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "chain_view_structure_bank_refresh_moved_vs_steady", setUp,
                                 [] { movedRefreshes (false, false); }, [] { steadyRefreshes (false, false); }, 5,
                                 [] { rig().reset(); } };
        c.sameResult = []
        {
            auto& r = *rig();
            r.moved.getReference (0).getDynamicObject()->setProperty ("freq_hz", r.steady[0]["freq_hz"]);
            refreshBoth (r.moved);
            const auto afterMoved = facesText();
            refreshBoth (r.steady);

            if (r.view->eqBox->face.bands.size() != 32 || r.view->dynEqBox->face.bands.size() != 6)
                return benchcmp::SameResult().differ ("the faces do not show 32 and 6 bands");

            if (facesText() != afterMoved)
                return benchcmp::SameResult().differ ("the steady refresh shows other bands than the moved one");

            return benchcmp::SameResult::agree().figure ("places", r.view->eqBox->placeCount);
        };
        c.figures = [] (double, double)
        {
            for (const auto& f : structureFigures())
            {
                const double ms = benchcmp::medianMs (f.run, 5) / f.per;
                std::printf ("chain_view_structure.%s_ms %.5f\n", f.name, ms);
                std::printf ("chain_view_structure.%s_vs_frame %.5f\n", f.name, ms / frameMs);
            }
        };
        return benchcmp::add (std::move (c));
    }();
}
