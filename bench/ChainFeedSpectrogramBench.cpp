// The spectrogram box's feed right after its picture was reset (the device switched back on):
// the meter hands it the whole ring of 1024 columns with their times, each column gets its bar
// and beat, and the face appends them all. One feed against the 16.7 ms of a 60 Hz frame, with
// what such a feed and a running feed of one new column allocate once the box's buffers are
// sized. Run with `quorvel_bench --compare chain_feed` (beside
// the feed of every face type) or `--compare chain_feed_spectrogram`.
#include "bench/Compare.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/faces/SpectrogramGraph.h"
#include "daw/mixer/LiveMeters.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/AllocationCounter.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace chain_feed_spectrogram_bench
{
    constexpr double frameMs = 1000.0 / 60.0;
    constexpr int feedsPerRun = 20;
    constexpr int ringColumns = LiveMeters::kSgCols;

    /** A host whose meter stream holds a full ring of columns (a falling ridge, a bar line
        every 33 columns) with their times. */
    class RingHost : public chainview_test::RecordingHost
    {
    public:
        std::vector<std::uint8_t> ring;

        RingHost()
        {
            ring.reserve ((size_t) ringColumns * (size_t) LiveMeters::kSpecBins);

            for (int j = 0; j < ringColumns; ++j)
            {
                for (int k = 0; k < LiveMeters::kSpecBins; ++k)
                    ring.push_back ((std::uint8_t) juce::jlimit (0, 255, 230 - k / 2 - (j % 33 == 0 ? 0 : (k * 7 + j * 3) % 50)));
            }
        }

        /** Where the meter's stream ends: the ring's column c is the stream's column c, c +
            1024, ... */
        std::int64_t end = ringColumns;

        std::int64_t readSpectrogram (int, std::int64_t first, std::vector<std::uint8_t>& columns, bool,
                                      std::vector<double>* times) const override
        {
            columns.clear();

            if (times != nullptr)
                times->clear();

            for (auto c = juce::jmax (first, end - ringColumns, (std::int64_t) 0); c < end; ++c)
            {
                const auto slot = (std::ptrdiff_t) (c % ringColumns);
                columns.insert (columns.end(), ring.begin() + slot * LiveMeters::kSpecBins, ring.begin() + (slot + 1) * LiveMeters::kSpecBins);

                if (times != nullptr)
                    times->push_back ((double) c * LiveMeters::kSgHopS);
            }

            return end;
        }
    };

    struct Rig
    {
        RingHost host;
        std::unique_ptr<DeviceChainView> view;
        std::unique_ptr<DeviceChainView::DeviceBox> box;
        juce::Array<juce::var> entries;
        juce::Array<float> spectrum;
        long allocationsAfterFirst = -1, steadyAllocations = -1;

        devicegraphs::SpectrogramGraph& face() const
        {
            auto* f = dynamic_cast<devicegraphs::SpectrogramGraph*> (box->face.get());

            if (f == nullptr)
                throw std::runtime_error ("the spectrogram box has no spectrogram face");

            return *f;
        }

        /** One feed right after the device was switched back on: the picture is reset and
            the whole ring is read and appended. */
        void feedAfterReset()
        {
            box->spectrogramOn = false;
            host.end = ringColumns;
            box->tickGraph (entries, spectrum);
        }

        /** One feed of a running spectrogram: one new column since the last. */
        void feedOneColumn()
        {
            ++host.end;
            box->tickGraph (entries, spectrum);
        }
    };

    std::unique_ptr<Rig>& rig()
    {
        static std::unique_ptr<Rig> r;
        return r;
    }

    void setUp()
    {
        juce::MessageManager::getInstance();
        auto r = std::make_unique<Rig>();
        r->host.setChainJson (R"({"entries": [{"type":"spectrogram"}]})");
        r->entries = *r->host.chain["entries"].getArray();
        r->view = std::make_unique<DeviceChainView> (r->host);
        r->view->nodeId = "Vox";
        r->view->liveEntries = r->entries;
        r->view->barBeatOf = [] (double t) { return std::pair<int, double> { 1 + (int) (t / 2.0), 1.0 + std::fmod (t, 2.0) * 2.0 }; };
        r->box = std::make_unique<DeviceChainView::DeviceBox> (*r->view, "spectrogram", 0, r->entries[0], 0);
        r->box->setSize (600, 240);

        for (int i = 0; i < 360; ++i)
            r->spectrum.add (-30.0f - 0.1f * (float) i);

        // The first feed sizes the box's buffers; what the next one allocates is the figure.
        r->feedAfterReset();
        {
            qtest::ScopedAllocationCount count;
            r->feedAfterReset();
            r->allocationsAfterFirst = count.get();
        }

        r->feedOneColumn();
        {
            qtest::ScopedAllocationCount count;
            r->feedOneColumn();
            r->steadyAllocations = count.get();
        }

        rig() = std::move (r);
    }

    const bool registered = []
    {
        benchcmp::Comparison c;
        c.name = "chain_feed_spectrogram_append_1024_after_reset";
        c.repeats = 7;
        c.setUp = setUp;
        c.quorvel = []
        {
            for (int i = 0; i < feedsPerRun; ++i)
                rig()->feedAfterReset();
        };
        c.peerReportedMs = [] { return frameMs * feedsPerRun; };
        c.budgetOnly = "one feed against the 16.7 ms of a 60 Hz frame (no peer does this work)";
        c.tearDown = [] { rig().reset(); };
        c.sameResult = []
        {
            auto& r = *rig();
            r.feedAfterReset();
            const auto& face = r.face();
            auto result = benchcmp::SameResult::agree();
            result.figure ("columns", face.validColumns()).figure ("read_position", (double) r.box->spectrogramCursor);

            if (face.validColumns() != ringColumns || r.box->spectrogramCursor != ringColumns)
                result.differ ("the feed after a reset did not append the whole ring");

            // The newest column (time 1023 hops) carries its bar.
            const auto [bar, beat] = r.view->barBeatOf ((ringColumns - 1) * LiveMeters::kSgHopS);
            juce::ignoreUnused (beat);

            if (face.barOf[(size_t) face.slotBack (0)] != bar)
                result.differ ("the columns did not carry their bars");

            return result;
        };
        c.figures = [] (double quorvelMs, double)
        {
            const auto feedMs = quorvelMs / feedsPerRun;
            std::printf ("chain_feed_spectrogram.append_1024_after_reset_ms %.6f\n", feedMs);
            std::printf ("chain_feed_spectrogram.append_1024_after_reset_vs_frame %.6f\n", feedMs / frameMs);
            // The reset itself clears the face's picture through a graphics context, which
            // allocates; a running feed of new columns allocates nothing.
            std::printf ("chain_feed_spectrogram.append_1024_after_reset_allocations %ld\n", rig()->allocationsAfterFirst);
            std::printf ("chain_feed_spectrogram.one_new_column_allocations %ld\n", rig()->steadyAllocations);
        };
        return benchcmp::add (std::move (c));
    }();
}
