// The live feed of the modulation, tone, stereo, return and spectrogram faces: band-width
// edges and scope slots, the width face's phase warning and its input ring, the engine's two
// scope selectors, the spectrogram's resets, restarts and bar marks, the match EQ's bands, the
// return devices' wet levels and entry values that are not finite. Each box is fed by calling
// its `tickGraph` with engine read-outs written into the host's chain engine by the test.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/faces/AutoFilterFaceGraph.h"
#include "daw/devices/faces/BandWidthGraph.h"
#include "daw/devices/faces/ChorusFaceGraph.h"
#include "daw/devices/faces/DelayFaceGraph.h"
#include "daw/devices/faces/FlangerFaceGraph.h"
#include "daw/devices/faces/ImagerGraph.h"
#include "daw/devices/faces/IrFaceGraph.h"
#include "daw/devices/faces/MatchEqGraph.h"
#include "daw/devices/faces/RevFaceGraph.h"
#include "daw/devices/faces/SpectrogramGraph.h"
#include "daw/devices/faces/TiltGraph.h"
#include "daw/devices/faces/UtilityGraph.h"
#include "daw/devices/faces/WidthGraph.h"
#include "daw/mixer/LiveMeters.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace chainview_feed_stereo_test
{
    /** The recording host, whose meter stream answers what the test prepared: the position
        `readSpectrogram` returns with its columns and their times, and the band history. */
    class StreamHost : public chainview_test::RecordingHost
    {
    public:
        // The box keeps this answer as its cursor. Position 3 handed over with three columns
        // leaves `spectrogramCursor` at 3, and the next read asks from 3. A smaller answer than
        // the cursor is how a test stages a restarted meter.
        std::int64_t position = 0;
        std::vector<std::uint8_t> columns;
        std::vector<double> times;
        std::vector<float> bandRows, secondRows;
        // Mutable because the overridden reads are const. The -1 start values tell "not read yet"
        // apart from tap 0 and first column 0, which are both real requests.
        mutable int reads = 0, lastTap = -1;
        mutable std::int64_t lastFirst = -1;

        // `first` is only recorded and does not select anything: the same prepared columns come
        // out on a repeated read. The box therefore has to go by the returned position, and a test
        // that moves the position on must prepare just the columns that are new.
        std::int64_t readSpectrogram (int tap, std::int64_t first, std::vector<std::uint8_t>& out, bool,
                                      std::vector<double>* outTimes) const override
        {
            ++reads;
            lastTap = tap;
            lastFirst = first;
            out = columns;

            // The times are handed over as prepared, even when there are fewer of them than
            // columns; one test depends on that mismatch.
            if (outTimes != nullptr)
                *outTimes = times;

            return position;
        }

        // The row count comes from the second list alone, so a test must push eight band values
        // into `bandRows` for each value it pushes into `secondRows`. Otherwise the count promises
        // rows that the first list does not hold.
        int readBandHistory (int, std::vector<float>& rows, std::vector<float>& second) const override
        {
            rows = bandRows;
            second = secondRows;
            return (int) secondRows.size();
        }

        /** `count` columns of 360 bytes, column j holding byte `first + j` throughout. */
        void prepareColumns (std::int64_t newPosition, int count, int first, std::vector<double> columnTimes = {})
        {
            // The position is given apart from the count and is not checked against it. Position 1
            // with no columns stages a restart or an idle stream, and position 200 with no columns
            // lets a test fill in the bytes itself afterwards.
            position = newPosition;
            columns.clear();

            for (int j = 0; j < count; ++j)
                columns.insert (columns.end(), (size_t) LiveMeters::kSpecBins, (std::uint8_t) (first + j));

            // Times left out become an empty list, so those of an earlier call cannot leak into
            // the new columns.
            times = std::move (columnTimes);
        }
    };

    class AppChainViewFeedStereo : public ::testing::Test
    {
    protected:
        StreamHost host;
        std::unique_ptr<DeviceChainView> view;
        juce::Array<juce::var> entries;
        juce::Array<float> spectrum { -40.0f, -30.0f, -50.0f };

        void SetUp() override
        {
            // The view holds on to the host, which is why the host is declared first and the view
            // is reset in TearDown. Boxes refer to the view in turn; they are locals of the test
            // bodies and so are gone before TearDown runs.
            view = std::make_unique<DeviceChainView> (host);
            view->nodeId = "Vox";
            view->setSize (1400, 260);
        }

        void TearDown() override { view.reset(); }

        /** Sets the chain the view's timer would feed with (its "entries" as JSON). */
        void chain (const juce::String& entriesJson)
        {
            // The text must parse to an array, since the result of `getArray` is dereferenced
            // unchecked. Copying a `juce::var` that holds an object shares the object, so
            // `entries`, the view's list and the host's chain all point at the same entry objects.
            host.setChainJson (R"({"entries": )" + entriesJson + "}");
            entries = *host.chain["entries"].getArray();
            view->liveEntries = entries;
        }

        /** A box of the chain's occurrence-th device of the type; the types the strip never
            builds (band width, imager) get their face here. */
        std::unique_ptr<DeviceChainView::DeviceBox> box (const juce::String& type, int occurrence = 0)
        {
            // The chain need not hold such a device. Several tests ask for occurrence 200 or 300
            // to reach past the engine's rows, and the box is built with whatever `findEntry`
            // gives for a miss.
            const auto entry = DeviceChainView::findEntry (entries, type, occurrence);
            auto b = std::make_unique<DeviceChainView::DeviceBox> (*view, type, occurrence, entry, occurrence);

            if (type == "band_width")
                b->setFace (std::make_unique<devicegraphs::BandWidthGraph>());
            else if (type == "imager")
                b->setFace (std::make_unique<devicegraphs::ImagerGraph>());

            b->setSize (360, 200);
            return b;
        }

        // The entries are taken at the moment of the call, so a box that already exists sees a new
        // chain at its next feed, without being rebuilt.
        void feed (DeviceChainView::DeviceBox& b)   { b.tickGraph (entries, spectrum); }

        template <typename Face>
        static Face& faceOf (DeviceChainView::DeviceBox& b)
        {
            // A wrong face kind throws instead of returning null, because GoogleTest's ASSERT
            // macros work only in functions returning void. The framework reports the exception as
            // a failure of that test, and callers can use the reference without a check.
            auto* f = dynamic_cast<Face*> (b.face.get());

            if (f == nullptr)
                throw std::runtime_error (("the " + b.type + " box has no face of the kind asked for").toStdString());

            return *f;
        }

        /** Sets a value straight into the chain's entry object (a NaN or an infinity the JSON
            text cannot hold). */
        void setIntoEntry (int index, const juce::String& key, double value)
        {
            // This writes through the shared entry object, so no new chain has to be set. It
            // reaches the top-level keys only; a value inside a nested list, such as a match EQ
            // band, has to be set by hand.
            entries.getReference (index).getDynamicObject()->setProperty (juce::Identifier (key), value);
            view->liveEntries = entries;
        }
    };
}

using namespace chainview_feed_stereo_test;

// The explicit edges count only as a usable pair. With `lo_hz` 100 and `hi_hz` 0 the low edge is
// fine by itself, yet both edges come from the table as 20 and 60; -5 with 900 likewise gives 8000
// and 20000. An entry without a band reads as "presence".
TEST_F (AppChainViewFeedStereo, BandWidthEdgesComeFromTheEntryOrTheBandTable)
{
    struct Row { const char* entry; const char* band; double lo, hi; };
    const Row rows[] = {
        { R"({"type":"band_width","band":"bass"})", "bass", 60.0, 150.0 },
        { R"({"type":"band_width","band":"shimmer"})", "shimmer", 2000.0, 4000.0 },
        { R"({"type":"band_width"})", "presence", 2000.0, 4000.0 },
        { R"({"type":"band_width","band":"sub","lo_hz":100,"hi_hz":0})", "sub", 20.0, 60.0 },
        { R"({"type":"band_width","band":"air","lo_hz":-5,"hi_hz":900})", "air", 8000.0, 20000.0 },
        { R"({"type":"band_width","band":"custom","lo_hz":300,"hi_hz":900})", "custom", 300.0, 900.0 },
    };

    for (const auto& r : rows)
    {
        chain (juce::String ("[") + r.entry + "]");
        auto b = box ("band_width");
        feed (*b);
        const auto& face = faceOf<devicegraphs::BandWidthGraph> (*b);
        EXPECT_EQ (face.band, juce::String (r.band)) << r.entry;
        EXPECT_DOUBLE_EQ (face.loHz, r.lo) << r.entry;
        EXPECT_DOUBLE_EQ (face.hiHz, r.hi) << r.entry;
    }
}

TEST_F (AppChainViewFeedStereo, BandWidthScopeSlotsStopAtTheLastOfEight)
{
    auto& m = host.monitor;

    // Each sample encodes its slot and its index, so one value shows where it was read: 3510 can
    // only be index 510 of slot 3. A face fed from the neighbouring slot would be off by 1000.
    for (int slot = 0; slot < monitorchain::kMaxBandWidth; ++slot)
    {
        for (int i = 0; i < 512; ++i)
            m.bwScope[slot][i].store ((float) (slot * 1000 + i));

        m.bwCorr[(size_t) slot].store (-0.1f * (float) slot);
    }

    chain (R"([{"type":"band_width","band":"mid"}])");

    struct Row { int occurrence, slot; };
    // The occurrence picks the slot up to 7, and larger ones share slot 7 instead of reading past
    // the table. The chain holds one device throughout, so the slot follows the box's occurrence
    // and not the number of entries found.
    for (const auto r : { Row { 0, 0 }, Row { 3, 3 }, Row { 7, 7 }, Row { 9, 7 }, Row { 200, 7 } })
    {
        auto b = box ("band_width", r.occurrence);
        feed (*b);
        const auto& face = faceOf<devicegraphs::BandWidthGraph> (*b);
        ASSERT_EQ (face.scopeCount, 256) << r.occurrence;
        EXPECT_EQ (face.scopeLeft[0], (float) (r.slot * 1000)) << r.occurrence;
        EXPECT_EQ (face.scopeRight[0], (float) (r.slot * 1000 + 1)) << r.occurrence;
        // The 512 values are left and right in turn, making 256 pairs. Pair 255 lies at indices
        // 510 and 511, so this also checks that the last pair is read whole.
        EXPECT_EQ (face.scopeLeft[255], (float) (r.slot * 1000 + 510)) << r.occurrence;
        EXPECT_EQ (face.scopeRight[255], (float) (r.slot * 1000 + 511)) << r.occurrence;
        EXPECT_FLOAT_EQ (face.correlation, -0.1f * (float) r.slot) << r.occurrence;
    }

    // The box's band selector follows the band without telling anyone; "custom" shows as its
    // text with nothing selected.
    chain (R"([{"type":"band_width","band":"bass"}])");
    auto b = box ("band_width");
    b->keyCombo = std::make_unique<juce::ComboBox>();

    // Item ids start at 1 because a JUCE combo box reserves id 0 for "nothing selected".
    for (const auto* word : { "sub", "bass", "mid", "air" })
        b->keyCombo->addItem (word, b->keyCombo->getNumItems() + 1);

    feed (*b);
    EXPECT_EQ (b->keyCombo->getText(), "bass");
    chain (R"([{"type":"band_width","band":"custom","lo_hz":300,"hi_hz":900}])");
    feed (*b);
    // Had the earlier selection stayed, the box would still say "bass" over a custom range. The
    // step to "air" below then shows that a listed band is selected again after this state.
    EXPECT_EQ (b->keyCombo->getSelectedItemIndex(), -1);
    EXPECT_EQ (b->keyCombo->getTextWhenNothingSelected(), "custom");
    chain (R"([{"type":"band_width","band":"air"}])");
    feed (*b);
    EXPECT_EQ (b->keyCombo->getText(), "air");
}

TEST_F (AppChainViewFeedStereo, TheWidthPhaseWarningHoldsEighteenFeedsThenWaitsForAClearCorrelation)
{
    chain (R"([{"type":"width"}])");

    // One feed below 0, then correlations above 0: the warning stays on while the hold runs
    // out, and goes off at the first feed above 0.1 once it has.
    struct Run { const char* what; float after; int feedsAfter; int litUntil; };
    // The feed below 0 counts as the first of the eighteen. In the first run the feeds k = 0 to 16
    // stay lit, 17 more, and k = 17 is the first dark one. In the second run `litUntil` equals
    // `feedsAfter`, so the warning must not go off inside the loop at all.
    const Run runs[] = { { "clear at once after the hold", 0.5f, 30, 17 },
                         { "grey zone keeps it on", 0.05f, 30, 30 } };

    for (const auto& run : runs)
    {
        // A new box for each run starts with no hold left over from the run before, which would
        // shift the count.
        auto b = box ("width");
        auto& face = faceOf<devicegraphs::WidthGraph> (*b);
        host.monitor.widthCorr[0].store (-0.2f);
        feed (*b);
        EXPECT_TRUE (face.phaseLit) << run.what;
        EXPECT_FLOAT_EQ (face.corr, -0.2f) << run.what;

        for (int k = 0; k < run.feedsAfter; ++k)
        {
            host.monitor.widthCorr[0].store (run.after);
            feed (*b);
            EXPECT_EQ (face.phaseLit, k < run.litUntil) << run.what << ", feed " << k + 2;
        }

        // From the grey zone, the first feed above 0.1 clears it.
        host.monitor.widthCorr[0].store (0.11f);
        feed (*b);
        EXPECT_FALSE (face.phaseLit) << run.what;
    }

    // A width box past the engine's row reads a correlation of 1: no warning.
    auto far = box ("width", 300);
    // The light is switched on by hand, without a feed below 0, so no hold is running. A single
    // feed reading 1 must then put it out at once.
    auto& farFace = faceOf<devicegraphs::WidthGraph> (*far);
    farFace.phaseLit = true;
    feed (*far);
    EXPECT_FLOAT_EQ (farFace.corr, 1.0f);
    EXPECT_FALSE (farFace.phaseLit);
}

TEST_F (AppChainViewFeedStereo, UtilityAndWidthNameTheScopeTheEngineCapturesAndTakeItsRings)
{
    auto& m = host.monitor;

    for (size_t i = 0; i < 512; ++i)
    {
        // One ring rises and the other falls, so a face that took its samples from the other
        // device's ring would show the wrong sign.
        m.utilScope[i].store ((float) i);
        m.widthScope[i].store (-(float) i);
    }

    chain (R"([{"type":"utility","gain_db":-3,"mono":true},{"type":"width"},{"type":"utility"},{"type":"width"}])");
    // Occurrences are counted per type: the second utility is occurrence 1 although it is entry 2
    // of the chain, and the second width is occurrence 1 at entry 3.
    auto util0 = box ("utility", 0), util1 = box ("utility", 1), width0 = box ("width", 0), width1 = box ("width", 1);

    // The order of the steps matters, since the box fed last wins its own selector and leaves the
    // other type's alone. The width selector stays at -1 until the first width feed, and the last
    // step moves the utility selector back to 1 while width keeps 0.
    struct Step { DeviceChainView::DeviceBox* fed; int utilSource, widthSource; };
    const Step steps[] = { { util1.get(), 1, -1 }, { util0.get(), 0, -1 }, { width1.get(), 0, 1 }, { width0.get(), 0, 0 },
                           { util1.get(), 1, 0 } };

    for (const auto& s : steps)
    {
        feed (*s.fed);
        EXPECT_EQ (m.utilScopeSource.load(), s.utilSource) << s.fed->type << "#" << s.fed->occurrence;
        EXPECT_EQ (m.widthScopeSource.load(), s.widthSource) << s.fed->type << "#" << s.fed->occurrence;
    }

    const auto& util = faceOf<devicegraphs::UtilityGraph> (*util0);
    EXPECT_EQ (util.scopeCount, 256);
    // Pair 3 of the interleaved ring lies at indices 6 and 7. The width face below finds pair 10
    // at 20 and 21, with the sign turned.
    EXPECT_EQ (util.scopeLeft[3], 6.0f);
    EXPECT_EQ (util.scopeRight[3], 7.0f);
    EXPECT_DOUBLE_EQ (util.gainDb, -3.0);
    EXPECT_TRUE (util.mono);

    const auto& width = faceOf<devicegraphs::WidthGraph> (*width0);
    EXPECT_EQ (width.outCount, 256);
    EXPECT_EQ (width.outL[10], -20.0f);
    EXPECT_EQ (width.outR[10], -21.0f);
}

TEST_F (AppChainViewFeedStereo, TheWidthInputIsTheRingOldestFirstWithoutAllocatingAfterTheFirstFeed)
{
    auto& m = host.monitor;

    // The ring holds 2048 frames of left and right. Left carries the frame number and right its
    // negative, so a value names both the frame and the channel.
    for (size_t k = 0; k < 2048; ++k)
    {
        m.widthInput[2 * k].store ((float) k);
        m.widthInput[2 * k + 1].store (-(float) k);
    }

    chain (R"([{"type":"width","width":1.4}])");
    auto b = box ("width");
    auto& face = faceOf<devicegraphs::WidthGraph> (*b);

    // The positions cover the start, the middle, the last frame and one past the end. The index
    // may run beyond the ring: 2053 stands for frame 5.
    for (const int writeAt : { 0, 100, 2047, 2048 + 5 })
    {
        m.widthInputIndex.store (writeAt);
        feed (*b);
        ASSERT_EQ (face.inCount, 256) << writeAt;

        // The face takes every eighth sample of what it is handed, oldest (the write position) first.
        for (int j : { 0, 1, 200, 255 })
        {
            // With the write position at 2047, sample 0 is frame 2047 and sample 1 is (2047 + 8) %
            // 2048 = 7, so the read has to wrap between the two. 2048 frames taken in steps of
            // eight give the 256 samples expected above.
            const float oldest = (float) (((writeAt % 2048) + 8 * j) % 2048);
            EXPECT_EQ (face.inL[j], oldest) << writeAt << " sample " << j;
            EXPECT_EQ (face.inR[j], -oldest) << writeAt << " sample " << j;
        }
    }

    // 1.4 has no exact float, so a value that went through one differs from the double 1.4. The
    // comparison is therefore made in float.
    EXPECT_FLOAT_EQ ((float) face.width, 1.4f) << "read as a float";
    // The start value of -1 fails the check if no count is ever taken. The count is read while the
    // counter is still in scope, and the expectation stands outside so that its own work is not
    // measured. The four feeds above have already let the buffers grow.
    long allocations = -1;
    {
        qtest::ScopedAllocationCount count;
        feed (*b);
        allocations = count.get();
    }
    EXPECT_EQ (allocations, 0) << "a width feed after the first allocates nothing";
}

TEST_F (AppChainViewFeedStereo, TheSpectrogramAppendsNewColumnsWithBarsAndStartsAgainAfterAResetOrARestart)
{
    chain (R"([{"type":"spectrogram"}])");
    // A made-up tempo map with easy numbers: time 2.0 becomes bar 3, beat 2.0, and time 4.5
    // becomes bar 5, beat 3.25. The time -1.0 would give bar 0 here, so the missing bar mark
    // expected for it shows that a negative time is not passed off as a real one.
    view->barBeatOf = [] (double t) { return std::pair<int, double> { 1 + (int) t, 1.0 + t * 0.5 }; };
    auto b = box ("spectrogram");
    auto& face = faceOf<devicegraphs::SpectrogramGraph> (*b);
    ASSERT_EQ (face.bins, LiveMeters::kSpecBins);

    // Three new columns, one of them without a time.
    host.prepareColumns (3, 3, 10, { 2.0, -1.0, 4.5 });
    feed (*b);
    EXPECT_EQ (host.lastTap, 0);
    EXPECT_EQ (host.lastFirst, 0);
    EXPECT_EQ (face.validColumns(), 3);
    EXPECT_EQ (b->spectrogramCursor, 3);
    EXPECT_EQ (face.barOf[0], 3);
    EXPECT_FLOAT_EQ (face.beatOf[0], 2.0f);
    EXPECT_EQ (face.barOf[1], devicegraphs::SpectrogramGraph::kNoBar);
    EXPECT_FLOAT_EQ (face.beatOf[1], 0.0f);
    EXPECT_EQ (face.barOf[2], 5);
    EXPECT_FLOAT_EQ (face.beatOf[2], 3.25f);
    // The history is stored column after column, so index 2 * bins is the first byte of the third
    // column, which was prepared as 10 + 2.
    EXPECT_EQ (face.history[(size_t) 2 * (size_t) face.bins], 12);

    // The same position again: nothing appended; the read starts where the last one ended.
    feed (*b);
    EXPECT_EQ (host.lastFirst, 3);
    EXPECT_EQ (face.validColumns(), 3);

    // Without times for every column (or without the callback) the columns carry no bar.
    host.prepareColumns (5, 2, 20, { 1.0 });
    // One time for two columns is not matched up in part: even the column that would have had a
    // time stays without a bar.
    feed (*b);
    EXPECT_EQ (face.validColumns(), 5);
    EXPECT_EQ (face.barOf[3], devicegraphs::SpectrogramGraph::kNoBar);
    EXPECT_EQ (face.barOf[4], devicegraphs::SpectrogramGraph::kNoBar);

    // The meter restarted (a position below the stored one): the picture is cleared, not added to.
    host.prepareColumns (1, 0, 0);
    // Position 1 is below the cursor of 5. The feed sets the cursor to 0 and not to 1, so the next
    // read asks from the start again and picks up the column the restarted stream already holds.
    // With the cursor at 1 that column would be lost.
    feed (*b);
    EXPECT_EQ (face.validColumns(), 0);
    EXPECT_EQ (b->spectrogramCursor, 0);
    host.prepareColumns (1, 1, 40, { 0.0 });
    feed (*b);
    EXPECT_EQ (host.lastFirst, 0);
    EXPECT_EQ (face.validColumns(), 1);
    EXPECT_EQ (face.history[0], 40);

    // Switched off: not read, shown as not running; switched on again: an empty picture, read
    // from the stream's start.
    const int readsBefore = host.reads;
    // The toggle is changed without a notification, so no click handler runs and the feed has to
    // notice the new state by itself. While the device is off the picture already drawn stays,
    // here one column.
    b->powerButton.setToggleState (false, juce::dontSendNotification);
    feed (*b);
    EXPECT_EQ (host.reads, readsBefore);
    EXPECT_FALSE (face.enabled);
    EXPECT_EQ (face.validColumns(), 1);

    b->powerButton.setToggleState (true, juce::dontSendNotification);
    // With no new columns prepared, an empty picture can only come from clearing. A column still
    // counted would be the one from before the switch.
    host.prepareColumns (1, 0, 0);
    feed (*b);
    EXPECT_TRUE (face.enabled);
    EXPECT_EQ (host.lastFirst, 0);
    EXPECT_EQ (face.validColumns(), 0);

    // The same through the chain: the device switched off and on again between two feeds
    // (the box's sync shows the state at once; the feed sees the switch and starts afresh).
    host.prepareColumns (4, 4, 60, {});
    feed (*b);
    ASSERT_EQ (face.validColumns(), 4);
    // `sync` gets its own JSON, while the fixture's `entries` still holds the plain spectrogram.
    // The off state is therefore known to the box and not to the list that the feed passes in.
    b->sync (juce::JSON::parse (R"({"type":"spectrogram","enabled":false})"));
    EXPECT_FALSE (face.enabled);
    feed (*b);
    b->sync (juce::JSON::parse (R"({"type":"spectrogram","enabled":true})"));
    EXPECT_TRUE (face.enabled);
    host.prepareColumns (4, 0, 0);
    feed (*b);
    EXPECT_EQ (host.lastFirst, 0);
    EXPECT_EQ (face.validColumns(), 0) << "switched on again, the picture starts empty";

    // A frozen face is not read.
    face.frozen = true;
    const int readsFrozen = host.reads;
    feed (*b);
    EXPECT_EQ (host.reads, readsFrozen);
}

TEST_F (AppChainViewFeedStereo, TheSpectrogramTakesBandTiltAndTheBandHistoryForItsUnderlay)
{
    chain (R"([{"type":"spectrogram"},{"type":"spectrogram"}])");
    auto b = box ("spectrogram", 1);
    auto& face = faceOf<devicegraphs::SpectrogramGraph> (*b);

    // Five rows rising 3 dB a band: the tilt of the last four rows is positive and valid.
    for (int r = 0; r < 5; ++r)
    {
        // Each row runs from -60 dB in the first band to -39 dB in the eighth. The rows are alike,
        // so their mean has the same slope, whichever rows are averaged.
        for (int band = 0; band < 8; ++band)
            host.bandRows.push_back (-60.0f + 3.0f * (float) band);

        host.secondRows.push_back (-14.0f - (float) r);
    }

    face.setUnder (devicegraphs::SpectrogramGraph::Under::bands);
    feed (*b);
    EXPECT_EQ (host.lastTap, 1);
    EXPECT_TRUE (face.bandTiltValid);
    double means[8] {};
    // The expected tilt comes from the same function the meters offer, over the last 4 of 5 rows,
    // so this checks that the face is handed the right rows; the sign is checked separately below.
    EXPECT_FLOAT_EQ (face.bandTilt, (float) LiveMeters::bandTiltOfRows (host.bandRows.data(), 5, 4, means));
    EXPECT_GT (face.bandTilt, 0.0f);
    EXPECT_EQ (face.bandRows.size(), (size_t) 40);
    EXPECT_EQ (face.lufsRows.size(), (size_t) 5);

    // Rows all below -90 dB: the tilt is not valid. With the notes underlay the history is not handed on.
    face.bandRows.clear();
    face.lufsRows.clear();
    face.setUnder (devicegraphs::SpectrogramGraph::Under::notes);
    // The rows handed over earlier were cleared from the face by hand, so finding them empty after
    // the feed means nothing was passed on. The tilt is still judged with this underlay, as it
    // turns invalid here.
    std::fill (host.bandRows.begin(), host.bandRows.end(), -95.0f);
    feed (*b);
    EXPECT_FALSE (face.bandTiltValid);
    EXPECT_TRUE (face.bandRows.empty());

    // No rows at all: not valid either.
    host.bandRows.clear();
    host.secondRows.clear();
    face.setUnder (devicegraphs::SpectrogramGraph::Under::bands);
    feed (*b);
    EXPECT_FALSE (face.bandTiltValid);
    EXPECT_TRUE (face.bandRows.empty());
}

TEST_F (AppChainViewFeedStereo, MatchEqBandsComeFromTheEntryListOnly)
{
    // The second band lacks a frequency and a q, so the defaults 1000 and 0.7 must come in for
    // that band alone, beside its own gain of 3.
    chain (R"([{"type":"match_eq","bands":[{"freq_hz":120,"gain_db":-2.5,"q":1.2},{"gain_db":3}]}])");
    auto b = box ("match_eq");
    auto& face = faceOf<devicegraphs::MatchEqGraph> (*b);
    feed (*b);
    ASSERT_EQ (face.bands.size(), 2);
    EXPECT_DOUBLE_EQ (face.bands[0].freq, 120.0);
    EXPECT_DOUBLE_EQ (face.bands[0].gain, -2.5);
    EXPECT_NEAR (face.bands[0].q, 1.2, 1.0e-6);
    EXPECT_DOUBLE_EQ (face.bands[1].freq, 1000.0);
    EXPECT_DOUBLE_EQ (face.bands[1].gain, 3.0);
    EXPECT_NEAR (face.bands[1].q, 0.7, 1.0e-6);
    EXPECT_EQ (face.backdrop, spectrum);

    // An entry without "bands" shows none (the face's earlier bands do not stay).
    chain (R"([{"type":"match_eq","enabled":false}])");
    // The same box is fed again on purpose: a new one would have no bands to begin with and would
    // prove nothing about clearing them.
    feed (*b);
    EXPECT_TRUE (face.bands.isEmpty());
    EXPECT_FALSE (face.enabled);
}

TEST_F (AppChainViewFeedStereo, ReturnFacesShowTheWetLevelsOfTheirOwnInsert)
{
    // Entries reverb, eq, delay, convolution, reverb: wet inserts 0, 1, 2 and a fourth the
    // engine does not measure.
    chain (R"([{"type":"return_reverb"},{"type":"eq"},{"type":"return_delay"},{"type":"return_convolution"},{"type":"return_reverb"}])");
    // Wet inserts are numbered in chain order across all the return types together, and the eq is
    // skipped. The delay is thus insert 1 although it is entry 2, and the second reverb is insert
    // 3.
    auto& m = host.monitor;
    // The slots are out of order and differ from the insert numbers, so reading a level by insert
    // number instead of by slot would miss it.
    const int slots[3] = { 5, 2, 9 };

    for (int i = 0; i < 3; ++i)
    {
        // The table stores the slot plus one. For the delay, insert 1 holds 3, which means slot 2,
        // and that slot carries -11 dB in and -31 dB out.
        m.wetInsertSlot[(size_t) i].store (slots[i] + 1);
        m.returnInDb[(size_t) slots[i]].store (-10.0f - (float) i);
        m.returnOutDb[(size_t) slots[i]].store (-30.0f - (float) i);
    }

    auto reverb0 = box ("return_reverb", 0), delay = box ("return_delay"), ir = box ("return_convolution"),
         reverb1 = box ("return_reverb", 1);

    struct Row { DeviceChainView::DeviceBox* b; float in, wet; };
    for (const auto& r : { Row { reverb0.get(), -10.0f, -30.0f }, Row { delay.get(), -11.0f, -31.0f }, Row { ir.get(), -12.0f, -32.0f },
                           Row { reverb1.get(), -120.0f, -120.0f } })
    {
        // The levels are asked for before the box is fed, so they must come straight from the
        // engine's tables and not from something a feed left behind. The unmeasured fourth insert
        // reads -120 for both.
        EXPECT_EQ (r.b->wetIn (entries), r.in) << r.b->type << "#" << r.b->occurrence;
        EXPECT_EQ (r.b->wetOut (entries), r.wet) << r.b->type << "#" << r.b->occurrence;
        feed (*r.b);
    }

    EXPECT_EQ (faceOf<devicegraphs::RevFaceGraph> (*reverb0).liveDb[0], -10.0f);
    EXPECT_EQ (faceOf<devicegraphs::RevFaceGraph> (*reverb0).liveDb[1], -30.0f);
    EXPECT_EQ (faceOf<devicegraphs::DelayFaceGraph> (*delay).liveDb[0], -11.0f);
    EXPECT_EQ (faceOf<devicegraphs::DelayFaceGraph> (*delay).liveDb[1], -31.0f);
    EXPECT_EQ (faceOf<devicegraphs::IrFaceGraph> (*ir).sendHeldDb, -12.0f);
    EXPECT_EQ (faceOf<devicegraphs::IrFaceGraph> (*ir).wetHeldDb, -32.0f);
    EXPECT_EQ (faceOf<devicegraphs::RevFaceGraph> (*reverb1).liveDb[0], -120.0f);
}

TEST_F (AppChainViewFeedStereo, ValuesThatAreNotFiniteReadAsTheKeysDefault)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // The finite values differ from the defaults, for example a rate of 2 against 0.5 and a decay
    // of 4 against 2. A face that kept the parsed value instead of falling back would be noticed.
    chain (R"([{"type":"flanger","rate_hz":2,"depth":0.3},{"type":"return_delay","delay_ms":500},{"type":"tilt","tilt_db":3},
               {"type":"width","width":1.5},{"type":"band_width","band":"bass","lo_hz":70,"hi_hz":140},
               {"type":"match_eq","bands":[{"freq_hz":300,"gain_db":2}]},{"type":"return_convolution","decay_s":4,"ir":"room"}])");
    setIntoEntry (0, "rate_hz", nan);
    setIntoEntry (0, "depth", -inf);
    setIntoEntry (1, "delay_ms", inf);
    setIntoEntry (2, "tilt_db", nan);
    setIntoEntry (3, "width", nan);
    setIntoEntry (4, "lo_hz", nan);
    setIntoEntry (6, "decay_s", inf);
    // A number where a word belongs: the mode falls back to "hall" and does not keep the "room"
    // from the text.
    setIntoEntry (6, "ir", nan);
    entries.getReference (5)["bands"][0].getDynamicObject()->setProperty ("gain_db", nan);
    view->liveEntries = entries;

    // The boxes are built after the bad values are in place, so building them has to cope with
    // those values as well as the feed.
    auto flanger = box ("flanger"), delay = box ("return_delay"), tilt = box ("tilt"), width = box ("width"),
         bandWidth = box ("band_width"), match = box ("match_eq"), ir = box ("return_convolution");

    for (auto* b : { flanger.get(), delay.get(), tilt.get(), width.get(), bandWidth.get(), match.get(), ir.get() })
        feed (*b);

    EXPECT_DOUBLE_EQ (faceOf<devicegraphs::FlangerFaceGraph> (*flanger).rateHz, 0.5);
    EXPECT_NEAR (faceOf<devicegraphs::FlangerFaceGraph> (*flanger).depth, 0.6, 1.0e-6);
    EXPECT_DOUBLE_EQ (faceOf<devicegraphs::DelayFaceGraph> (*delay).delayMs, 250.0);
    EXPECT_DOUBLE_EQ (faceOf<devicegraphs::TiltGraph> (*tilt).tiltDb, 0.0);
    EXPECT_DOUBLE_EQ (faceOf<devicegraphs::WidthGraph> (*width).width, 1.0);
    EXPECT_DOUBLE_EQ (faceOf<devicegraphs::BandWidthGraph> (*bandWidth).loHz, 60.0) << "a band edge that is no number takes the table's";
    // The high edge of 140 was a valid number, yet it is dropped along with the bad low edge, and
    // both come from the table for "bass".
    EXPECT_DOUBLE_EQ (faceOf<devicegraphs::BandWidthGraph> (*bandWidth).hiHz, 150.0);
    ASSERT_EQ (faceOf<devicegraphs::MatchEqGraph> (*match).bands.size(), 1);
    EXPECT_DOUBLE_EQ (faceOf<devicegraphs::MatchEqGraph> (*match).bands[0].freq, 300.0);
    EXPECT_DOUBLE_EQ (faceOf<devicegraphs::MatchEqGraph> (*match).bands[0].gain, 0.0);
    EXPECT_DOUBLE_EQ (faceOf<devicegraphs::IrFaceGraph> (*ir).decayS, 2.0);
    EXPECT_EQ (faceOf<devicegraphs::IrFaceGraph> (*ir).mode, "hall");
}

TEST_F (AppChainViewFeedStereo, DragsKeepTheFacesOwnValuesAndAMissingEntryFeedsTheDefaults)
{
    chain (R"([{"type":"tilt","tilt_db":4,"pivot_hz":500,"output_db":-2},{"type":"return_convolution","decay_s":5,"mix":0.8},
               {"type":"imager","width_low":0.5,"crossover_lo_hz":250,"crossover_hi_hz":100},{"type":"flanger","depth":0.9,"feedback":0.4}])");
    host.monitor.sampleRate = 96000.0;
    view->currentBpm = [] { return 128.0; };
    auto tilt = box ("tilt"), ir = box ("return_convolution"), imager = box ("imager"), flanger = box ("flanger");
    auto& tiltFace = faceOf<devicegraphs::TiltGraph> (*tilt);
    auto& irFace = faceOf<devicegraphs::IrFaceGraph> (*ir);
    auto& flangerFace = faceOf<devicegraphs::FlangerFaceGraph> (*flanger);

    // Held on the face: the entry's tilt, decay and depth wait; the rest is taken.
    tiltFace.dragZone = devicegraphs::TiltGraph::curveZone;
    // The values held by hand differ from both the entry and the default: -1 against 4 and 0 for
    // the tilt. Each expectation can therefore tell which of the three sources won.
    tiltFace.tiltDb = -1.0;
    irFace.dragHandle = 1;
    irFace.decayS = 3.0;
    flangerFace.dragMode = 1;
    flangerFace.depth = 0.2;

    for (auto* b : { tilt.get(), ir.get(), imager.get(), flanger.get() })
        feed (*b);

    EXPECT_DOUBLE_EQ (tiltFace.tiltDb, -1.0);
    // The drag holds back only the value under the mouse. The output level, sample rate and
    // spectrum still arrive while the tilt waits.
    EXPECT_DOUBLE_EQ (tiltFace.outputDb, -2.0);
    EXPECT_DOUBLE_EQ (tiltFace.sampleRate, 96000.0);
    EXPECT_EQ (tiltFace.spectrum, spectrum);
    EXPECT_DOUBLE_EQ (irFace.decayS, 3.0);
    EXPECT_DOUBLE_EQ (irFace.sampleRate, 96000.0);
    EXPECT_DOUBLE_EQ (flangerFace.depth, 0.2);
    EXPECT_NEAR (flangerFace.feedback, 0.4, 1.0e-6);
    EXPECT_DOUBLE_EQ (flangerFace.tempoBpm, 128.0);
    auto& imagerFace = faceOf<devicegraphs::ImagerGraph> (*imager);
    EXPECT_DOUBLE_EQ (imagerFace.widths[0], 0.5);
    EXPECT_DOUBLE_EQ (imagerFace.loHz, 250.0);
    // The entry asks for a low crossover of 250 and a high one of 100, so the face takes 250 * 1.5
    // = 375. The two bands would otherwise cross over.
    EXPECT_DOUBLE_EQ (imagerFace.hiHz, 375.0) << "a high crossover not above the low becomes 1.5 times it";
    EXPECT_FLOAT_EQ (imagerFace.bandCorr[1], 1.0f);

    // The drags end: the entry's values come in.
    tiltFace.dragZone = devicegraphs::TiltGraph::none;
    // The value 0 means that no handle or mode is held. The imager is left out of the next feeds
    // because nothing on it was being dragged.
    irFace.dragHandle = 0;
    flangerFace.dragMode = 0;

    for (auto* b : { tilt.get(), ir.get(), flanger.get() })
        feed (*b);

    EXPECT_DOUBLE_EQ (tiltFace.tiltDb, 4.0);
    EXPECT_DOUBLE_EQ (irFace.decayS, 5.0);
    EXPECT_NEAR (flangerFace.depth, 0.9, 1.0e-6);

    // The chain no longer holds the devices: every key reads its default.
    chain (R"([])");

    // The same boxes are fed with an empty list, so the values they took from the entries a moment
    // ago have to be replaced. The tilt goes from 4 to 0 and the pivot from 500 to 1000.
    for (auto* b : { tilt.get(), ir.get(), imager.get(), flanger.get() })
        feed (*b);

    EXPECT_DOUBLE_EQ (tiltFace.tiltDb, 0.0);
    EXPECT_DOUBLE_EQ (tiltFace.pivotHz, 1000.0);
    EXPECT_DOUBLE_EQ (irFace.decayS, 2.0);
    EXPECT_NEAR (flangerFace.depth, 0.6, 1.0e-6);
    EXPECT_DOUBLE_EQ (imagerFace.widths[0], 1.0);
    EXPECT_DOUBLE_EQ (imagerFace.loHz, 150.0);
    EXPECT_DOUBLE_EQ (imagerFace.hiHz, 2000.0);
}

TEST_F (AppChainViewFeedStereo, FedFacesAreSavedAsAScreenshot)
{
    chain (R"([{"type":"width","width":1.3},{"type":"band_width","band":"high_mid"},{"type":"spectrogram"}])");
    auto& m = host.monitor;

    for (size_t i = 0; i < 256; ++i)
    {
        const float a = std::sin ((float) i * 0.21f) * 0.6f, c = std::cos ((float) i * 0.13f) * 0.5f;
        m.widthScope[2 * i].store (a);
        m.widthScope[2 * i + 1].store (c);
        m.bwScope[0][2 * i].store (a * 0.8f);
        m.bwScope[0][2 * i + 1].store (-c * 0.8f);
    }

    m.widthCorr[0].store (0.6f);
    m.bwCorr[0].store (0.4f);
    std::vector<double> times;

    for (int j = 0; j < 200; ++j)
        times.push_back (j * 0.06);

    // This call sets the position and empties both the columns and the times, so it has to come
    // before the bytes and times are filled in by hand below.
    host.prepareColumns (200, 0, 0);

    for (int j = 0; j < 200; ++j)
        for (int k = 0; k < LiveMeters::kSpecBins; ++k)
            host.columns.push_back ((std::uint8_t) juce::jlimit (0, 255, 220 - k / 2 - (j % 40 == 0 ? 0 : (k * j) % 60)));

    host.times = times;
    // Bars of two seconds with four beats: time 3.0 falls in bar 2 at beat 3.0.
    view->barBeatOf = [] (double t) { return std::pair<int, double> { 1 + (int) (t / 2.0), 1.0 + std::fmod (t, 2.0) * 2.0 }; };

    auto width = box ("width"), bandWidth = box ("band_width"), spectrogram = box ("spectrogram");
    juce::Image shot (juce::Image::ARGB, 1080, 200, true);
    juce::Graphics g (shot);
    int x = 0;

    for (auto* b : { width.get(), bandWidth.get(), spectrogram.get() })
    {
        feed (*b);
        b->face->setBounds (0, 0, 360, 200);
        // `setOrigin` moves the current origin and does not replace it. Without saving and
        // restoring, the offsets would add up and the third face would start at 0 + 360 + 720 =
        // 1080, just outside the image.
        g.saveState();
        g.setOrigin (x, 0);
        b->face->paintEntireComponent (g, true);
        g.restoreState();
        x += 360;
    }

    EXPECT_EQ (faceOf<devicegraphs::SpectrogramGraph> (*spectrogram).validColumns(), 200);
    // Only the first 360 pixels are looked at, which is the width face. The spectrogram is covered
    // by its column count, and the band-width face just by being drawn.
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, { 0, 0, 360, 200 }));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (shot, "chain_view_feed_stereo.png"));
}

TEST_F (AppChainViewFeedStereo, ModulationFacesReadTheEngineRowOfTheirOccurrenceWithDefaultsPastIt)
{
    // The fractions show how each key is read: chorus mode 1.6 is rounded to 2, filter type 2.9 is
    // cut to 2, and a sync of 0.7 counts as on.
    chain (R"([{"type":"chorus","mode":1.6,"stereo":0.4},{"type":"chorus"},{"type":"chorus"},
               {"type":"auto_filter","filter_type":2.9,"lfo_sync":0.7,"key_stem_id":"Kick","slope_db_oct":24},{"type":"auto_filter"}])");
    auto& m = host.monitor;
    // Engine rows go by the occurrence within a type. Row 2 belongs to the third chorus, and row 1
    // of the filter tables to the second auto filter, which is entry 4 of the chain.
    m.chorusTime[2].store (12.5);
    m.chorusWetDb[2].store (-6.0f);
    m.chorusInDb[2].store (-12.0f);
    m.chorusOutDb[2].store (-10.0f);
    m.chorusCorr[2].store (0.3f);
    m.afCutoffHz[1][0].store (500.0f);
    m.afCutoffHz[1][1].store (700.0f);
    m.afPhase[1].store (0.25f);
    m.afEnv[1].store (0.4f);
    m.afInDb[1].store (-20.0f);
    view->currentBpm = [] { return 96.0; };

    // Occurrence 200 lies past the engine's rows and past the chain, so that box has neither
    // read-outs nor an entry and must show defaults for both.
    auto chorus0 = box ("chorus", 0), chorus2 = box ("chorus", 2), chorusFar = box ("chorus", 200);
    auto filter0 = box ("auto_filter", 0), filter1 = box ("auto_filter", 1), filterFar = box ("auto_filter", 200);

    for (auto* b : { chorus0.get(), chorus2.get(), chorusFar.get(), filter0.get(), filter1.get(), filterFar.get() })
        feed (*b);

    const auto& c0 = faceOf<devicegraphs::ChorusFaceGraph> (*chorus0);
    EXPECT_EQ (c0.mode, 2) << "the mode is rounded";
    EXPECT_NEAR (c0.stereo, 0.4, 1.0e-6);
    const auto& c2 = faceOf<devicegraphs::ChorusFaceGraph> (*chorus2);
    EXPECT_DOUBLE_EQ (c2.clockSeconds, 12.5);
    EXPECT_FLOAT_EQ (c2.correlation, 0.3f);
    // The check comes first because `getLast` on an empty JUCE array returns a default value,
    // which would hide a history that was never written behind a plain mismatch.
    ASSERT_FALSE (c2.inputHistory.isEmpty());
    EXPECT_FLOAT_EQ (c2.inputHistory.getLast(), -12.0f);
    EXPECT_FLOAT_EQ (c2.outputHistory.getLast(), -10.0f);
    const auto& cFar = faceOf<devicegraphs::ChorusFaceGraph> (*chorusFar);
    EXPECT_DOUBLE_EQ (cFar.clockSeconds, 0.0);
    EXPECT_FLOAT_EQ (cFar.correlation, 1.0f);
    EXPECT_EQ (cFar.mode, 0);

    const auto& f0 = faceOf<devicegraphs::AutoFilterFaceGraph> (*filter0);
    EXPECT_EQ (f0.filterType, 2) << "whole numbers are truncated";
    EXPECT_EQ (f0.slopeDbOct, 24);
    EXPECT_TRUE (f0.lfoSync);
    EXPECT_TRUE (f0.hasKey);
    EXPECT_DOUBLE_EQ (f0.tempoBpm, 96.0);
    const auto& f1 = faceOf<devicegraphs::AutoFilterFaceGraph> (*filter1);
    EXPECT_FLOAT_EQ (f1.liveCutoffL, 500.0f);
    EXPECT_FLOAT_EQ (f1.liveCutoffR, 700.0f);
    EXPECT_FLOAT_EQ (f1.lfoPhase, 0.25f);
    EXPECT_FLOAT_EQ (f1.envValue, 0.4f);
    EXPECT_FALSE (f1.lfoSync);
    EXPECT_FALSE (f1.hasKey);
    const auto& fFar = faceOf<devicegraphs::AutoFilterFaceGraph> (*filterFar);
    // Past the rows both cutoffs read 1000 and the phase 0, while a chorus there reads a
    // correlation of 1, so a box without a row does not look like a fault in the sound.
    EXPECT_FLOAT_EQ (fFar.liveCutoffL, 1000.0f);
    EXPECT_FLOAT_EQ (fFar.liveCutoffR, 1000.0f);
    EXPECT_FLOAT_EQ (fFar.lfoPhase, 0.0f);
}
