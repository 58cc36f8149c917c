// One sync of the spoken zones over the 30 device faces of a chain view, with the zones
// forced on (as while a screen reader runs, when the view's timer syncs them every half
// second): against painting the same 30 faces off-screen once each, which the sync cannot do
// without, so that the ratio is the recording and zone building on top of the paint. Printed
// with the sync as a share of the 16.7 ms frame, all from one run.
#include "bench/BenchDisplay.h"
#include "bench/ChainViewBenchRig.h"
#include "bench/Compare.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/look/SpokenZones.h"

#include <cstdio>

namespace chain_spoken_bench
{
    constexpr double frameMs = 1000.0 / 60.0;

    chainviewbench::Rig*& rig()
    {
        static chainviewbench::Rig* r = nullptr;
        return r;
    }

    int paintedFaces = 0;

    void setUp()
    {
        auto* r = new chainviewbench::Rig();
        rig() = r;
        r->start ("QuorvelChainSpokenBench", chainviewbench::capChainOf30Boxes());
        benchdisplay::tolerateBareXServer();

        auto& v = *r->view;
        v.stopTimer();
        v.setBounds (0, 0, 1600, 260);
        v.addToDesktop (0);
        v.setVisible (true);
        v.syncFromChain();
        v.timerCallback();
        dawui::spokenZonesForced() = true;
    }

    void tearDown()
    {
        dawui::spokenZonesForced() = false;
        delete rig();
        rig() = nullptr;
    }

    /** Every face of the view painted once into an image of its size, as the sync paints it. */
    void paintFacesOnly()
    {
        paintedFaces = 0;

        for (auto* box : rig()->view->deviceBoxes)
        {
            if (box->face == nullptr || box->face->getWidth() < 8 || box->face->getHeight() < 8)
                continue;

            juce::Image image (juce::Image::ARGB, box->face->getWidth(), box->face->getHeight(), true);
            juce::Graphics g (image);
            box->face->paintEntireComponent (g, true);
            ++paintedFaces;
        }
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "chain_spoken_sync_30_faces_vs_painting_them", setUp,
                                 [] { rig()->view->syncSpokenFaces(); }, paintFacesOnly, 20, tearDown };
        c.sameResult = []
        {
            auto& v = *rig()->view;
            v.syncSpokenFaces();
            paintFacesOnly();
            int faces = 0, withZones = 0, zones = 0;

            for (auto* box : v.deviceBoxes)
            {
                if (box->face == nullptr)
                    continue;

                ++faces;
                withZones += box->spokenZones.size() > 0 ? 1 : 0;
                zones += box->spokenZones.size();

                if ((size_t) box->spokenZones.size() != DeviceChainView::spokenZonesOfFace (*box->face, {}).size())
                    return benchcmp::SameResult().differ ("a layer does not hold its face's zones: " + box->type.toStdString());
            }

            if (faces != 30 || paintedFaces != 30)
                return benchcmp::SameResult().differ ("the sides did not cover the 30 faces (" + std::to_string (faces) + " faces, "
                                                      + std::to_string (paintedFaces) + " painted)");

            if (withZones != faces)
                return benchcmp::SameResult().differ ("a face was left without zones");

            return benchcmp::SameResult::agree().figure ("faces", faces).figure ("zones", zones);
        };
        c.figures = [] (double syncMs, double paintMs)
        {
            std::printf ("chain_spoken.sync_30_faces_ms %.4f\nchain_spoken.sync_vs_frame %.5f\n"
                         "chain_spoken.paint_30_faces_ms %.4f\nchain_spoken.sync_every_half_second_load %.5f\n",
                         syncMs, syncMs / frameMs, paintMs, syncMs / 500.0);
        };
        return benchcmp::add (std::move (c));
    }();
}
