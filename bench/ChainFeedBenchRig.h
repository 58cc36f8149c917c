#pragma once

// The rig of the face feed's benchmarks: a master chain whose boxes carry a face of each of
// the 23 fed types a chain builds, the band-width and imager boxes built directly beside them
// (the rebuild never builds those), engine rows with live values in them, and one feed of
// every face as the view's timer runs it.

#include "bench/ChainViewBenchRig.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/faces/BandWidthGraph.h"
#include "daw/devices/faces/ImagerGraph.h"

#include <cmath>
#include <memory>
#include <vector>

namespace chainfeedbench
{
    /** The 23 fed types a chain holds, one box each (two saturations: one band and three). */
    inline juce::var chainOfEveryFedType()
    {
        return juce::JSON::parse (R"({"entries": [
            {"type":"gain"},
            {"type":"mb_comp","low":{"threshold_db":-30},"mid":{},"high":{"threshold_db":-18}},
            {"type":"saturation","low":{"drive_db":4},"mid":{"drive_db":2},"high":{"drive_db":6}},
            {"type":"saturation","drive_db":8},
            {"type":"comp","threshold_db":-24,"ratio":4},
            {"type":"gate","threshold_db":-45},
            {"type":"deess"},
            {"type":"clip","clip_pct":70},
            {"type":"transient","attack_db":4},
            {"type":"ott"},
            {"type":"overdrive","character":"crunchy"},
            {"type":"duck"},
            {"type":"chorus"},
            {"type":"flanger"},
            {"type":"auto_filter"},
            {"type":"tilt","tilt_db":2},
            {"type":"match_eq","bands":[{"freq_hz":200,"gain_db":2,"q":1},{"freq_hz":3000,"gain_db":-3,"q":2}]},
            {"type":"utility"},
            {"type":"width","width":1.4},
            {"type":"return_delay"},
            {"type":"return_reverb"},
            {"type":"return_convolution"},
            {"type":"spectrogram"},
            {"type":"limiter","target_lufs_i":-12}
        ]})");
    }

    struct Rig : chainviewbench::Rig
    {
        /** The band-width and imager boxes, built directly. */
        std::vector<std::unique_ptr<DeviceChainView::DeviceBox>> directBoxes;
        /** The entries the feed reads (the two direct boxes' entries after the chain's). */
        juce::Array<juce::var> entries;
        juce::Array<float> spectrum;

        /** Every box with a face: the strip's, then the direct ones (taken once the rig stands). */
        std::vector<DeviceChainView::DeviceBox*> boxes;

        const std::vector<DeviceChainView::DeviceBox*>& fedBoxes() const    { return boxes; }

        /** The distinct device types of the boxes fed ("saturation" counted twice when it
            shows one band and three). */
        int fedTypes() const
        {
            juce::StringArray seen;

            for (auto* b : fedBoxes())
                seen.addIfNotAlreadyThere (b->type + (b->type == "saturation" && b->satMultiband ? ":mb" : ""));

            return seen.size();
        }

        /** One feed of every showing face, as the view's timer runs it. */
        void feedOnce()
        {
            for (auto* b : fedBoxes())
                b->tickGraph (entries, spectrum);
        }

        void startFeed (const char* storageName)
        {
            start (storageName, chainOfEveryFedType());
            view->nodeId = "master";
            view->setSize (6000, 260);
            view->currentBpm = [] { return 124.0; };
            view->playheadTime = [] { return 2.0; };
            view->barBeatOf = [] (double t) { return std::pair<int, double> { (int) (t / 2.0) + 1, std::fmod (t, 2.0) * 2.0 + 1.0 }; };
            view->syncFromChain();

            // The entries as the engine plays them, as the view's timer takes them.
            auto chain = host->getMonitor().getChain();

            if (! chain.getProperty ("entries", {}).isArray())
                chain = chainOfEveryFedType();

            if (const auto* list = chain.getProperty ("entries", {}).getArray())
                entries.addArray (*list);

            // The two types the rebuild never builds, each with a box and face of its own.
            for (const char* type : { "band_width", "imager" })
            {
                auto* e = new juce::DynamicObject();
                e->setProperty ("type", type);
                const juce::var entry (e);
                entries.add (entry);
                auto box = std::make_unique<DeviceChainView::DeviceBox> (*view, type, 0, entry, entries.size() - 1);

                if (juce::String (type) == "band_width")
                    box->setFace (std::make_unique<devicegraphs::BandWidthGraph>());
                else
                    box->setFace (std::make_unique<devicegraphs::ImagerGraph>());

                box->setSize (360, 240);
                box->face->setBounds (0, 20, 360, 220);
                directBoxes.push_back (std::move (box));
            }

            for (int i = 0; i < 96; ++i)
                spectrum.add (-70.0f + 40.0f * (float) std::sin ((double) i * 0.2));

            for (auto* b : view->deviceBoxes)
                if (b->face != nullptr)
                    boxes.push_back (b);

            for (auto& b : directBoxes)
                if (b->face != nullptr)
                    boxes.push_back (b.get());

            fillEngineRows();
        }

        /** Live values in the rows of occurrence 0, as a playing chain leaves them. */
        void fillEngineRows()
        {
            auto& m = host->getMonitor();
            const auto set = [] (std::atomic<float>& a, float v) { a.store (v, std::memory_order_relaxed); };

            for (size_t b = 0; b < 3; ++b)
            {
                set (m.mbLevelDb[0][b], -20.0f - 4.0f * (float) b);
                set (m.mbGainDb[0][b], -3.0f);
                set (m.ottLevelDb[0][b], -18.0f);
                set (m.ottGainDb[0][b], 2.0f);
                set (m.satBandDb[0][b], -12.0f);
                set (m.imagerCorr[0][b], 0.6f);
            }

            for (size_t i = 0; i < 2; ++i)
            {
                set (m.satInDb[i], -9.0f);
                set (m.satOutDb[i], -7.0f);
            }

            set (m.compInDb[0], -11.0f);    set (m.compGrDb[0], -5.0f);
            set (m.limInTpDb[0], -1.5f);    set (m.limGrDb[0], -2.0f);    set (m.limSlowGrDb[0], -1.0f);
            set (m.limOutPeakDb[0], -1.0f); set (m.limLoudnessLufs[0], -13.0f);
            set (m.gateInDb[0], -30.0f);    set (m.gateGrDb[0], -6.0f);   set (m.gateOpen[0], 1.0f);
            set (m.deessGrDb[0], -3.0f);    set (m.deessInDb[0], -24.0f);
            set (m.clipInPeakDb[0], -0.5f); set (m.clipGrDb[0], -2.0f);   set (m.clipInRmsDb[0], -12.0f); set (m.clipOutRmsDb[0], -13.0f);
            set (m.transInDb[0], -10.0f);   set (m.transAmount[0], 0.5f);
            set (m.odInDb[0], -8.0f);       set (m.odDriveDb[0], -4.0f);  set (m.odOutDb[0], -9.0f);
            set (m.duckDepthDb[0], 5.0f);   set (m.duckPhase[0], 0.4f);
        }
    };
}
