// The live feed of the dynamics and colour faces: the defaults of a missing entry, of numbers
// that are not finite and of engine slots outside a row, the compressor's halves, the clipper's
// ceiling, the single-band saturation's glow, the limiter's loudness target and peak needle,
// the drag guard and the fed counter. Boxes are built directly on a recording host whose
// engine rows the test writes; `tickGraph` is called by the test.
#include "daw/devices/ChainParams.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/FaceFeed.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/faces/ClipFaceGraph.h"
#include "daw/devices/faces/CompGraph.h"
#include "daw/devices/faces/DeessGraph.h"
#include "daw/devices/faces/DuckFaceGraph.h"
#include "daw/devices/faces/GateGraph.h"
#include "daw/devices/faces/LimiterGraph.h"
#include "daw/devices/faces/MbFaceGraph.h"
#include "daw/devices/faces/OdFaceGraph.h"
#include "daw/devices/faces/OttFaceGraph.h"
#include "daw/devices/faces/SatDialFaceGraph.h"
#include "daw/devices/faces/SatFaceGraph.h"
#include "daw/devices/faces/TransientGraph.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FaceKit.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace chainview_feed_test
{
    using chainview_test::RecordingHost;
    using FeedBox = DeviceChainView::DeviceBox;

    // Fixes three decimals so that a face's state can be compared as plain text. Float members
    // such as 88.3 then match their decimal spelling, and differences below about half a
    // thousandth go unseen.
    juce::String feedNum (double v)
    {
        return juce::String (v + 0.0, 3);   // -0 prints as 0
    }

    /** Every number and flag of the entry (nested objects too) replaced by `value`. */
    void feedPoison (const juce::var& entry, double value)
    {
        // An entry that is not a dynamic object yields null here and is left as it is. Otherwise
        // the object is changed in place, and every var that refers to it sees the change, so
        // callers poison a clone.
        if (auto* o = entry.getDynamicObject())
            for (int i = 0; i < o->getProperties().size(); ++i)
            {
                // Only names that already exist are written, so the number and order of the
                // properties stay fixed while the loop runs by index.
                const auto name = o->getProperties().getName (i);
                const auto v = o->getProperty (name);

                // Nested objects such as "low" or "side" are entered rather than overwritten.
                // Strings match neither branch, so "type" survives and the poisoned entry still
                // names its device. Flags are overwritten with a double as well, which makes
                // "enabled" not finite too.
                if (v.isObject())
                    feedPoison (v, value);
                else if (v.isDouble() || v.isInt() || v.isInt64() || v.isBool())
                    o->setProperty (name, value);
            }
    }

    /** One face type: an entry with every key away from its default, what the face shows, and
        what it shows fed the defaults. */
    struct FeedFaceCase
    {
        const char* type;
        const char* entry;
        // Reads the face's members into one line of text. The same reader is used for the fed
        // values and the defaults, so its field order must match the order in `defaults`.
        std::function<juce::String (juce::Component&)> shows;
        const char* defaults;
    };

    // Turns a reader of one face class into a reader of any component. If the box built another
    // class, the cast gives null and the text "wrong face" fails the comparison with a readable
    // message instead of crashing the run.
    template <typename Face>
    std::function<juce::String (juce::Component&)> feedReading (std::function<juce::String (Face&)> read)
    {
        return [read] (juce::Component& c) -> juce::String
        {
            auto* f = dynamic_cast<Face*> (&c);
            return f == nullptr ? juce::String ("wrong face") : read (*f);
        };
    }

    // The cases the first test runs through. Saturation appears twice because its entry decides
    // the face: without band objects the box makes a SatDialFaceGraph, with "low", "mid" and
    // "high" a SatFaceGraph. A new key needs a non-default value in the entry, a place in the
    // reader and its default in the expected text.
    std::vector<FeedFaceCase> feedFaceCases()
    {
        using namespace devicegraphs;
        // Some readers join flags without spaces: the de-esser's "001" is wide off, mode 0,
        // enabled. The clipper's reader prints decibels rather than the percentage, so its missing
        // clip_pct shows as 0.000.
        return {
            { "comp", R"({"type":"comp","threshold_db":-31,"ratio":6,"makeup_db":4,"enabled":false})",
              feedReading<CompGraph> ([] (CompGraph& f) { return feedNum (f.threshold) + " " + feedNum (f.ratio) + " " + feedNum (f.makeup) + " " + f.mode + " " + juce::String ((int) f.enabled); }),
              "-18.000 2.000 0.000 stereo 1" },
            { "limiter", R"({"type":"limiter","ceiling_dbtp":-3,"target_lufs_i":-9,"style":2,"enabled":false})",
              feedReading<LimiterGraph> ([] (LimiterGraph& f) { return feedNum (f.ceiling) + " " + feedNum (f.heroState.target) + " " + juce::String (f.heroState.style) + " " + juce::String ((int) f.enabled); }),
              "-1.000 -14.000 0 1" },
            { "gate", R"({"type":"gate","threshold_db":-22,"ratio":9,"hysteresis_db":3,"range_db":-12,"character":2,"enabled":false})",
              feedReading<GateGraph> ([] (GateGraph& f) { return feedNum (f.thresholdDb) + " " + feedNum (f.ratio) + " " + feedNum (f.hysteresisDb) + " " + feedNum (f.rangeDb) + " " + juce::String (f.character) + " " + juce::String ((int) f.enabled); }),
              "-40.000 4.000 0.000 -6.000 0 1" },
            { "deess", R"({"type":"deess","threshold_db":-33,"range_db":-10,"wide":true,"mode":1,"enabled":false})",
              feedReading<DeessGraph> ([] (DeessGraph& f) { return feedNum (f.thresholdDb) + " " + feedNum (f.rangeDb) + " " + juce::String ((int) f.wide) + juce::String (f.mode) + juce::String ((int) f.enabled); }),
              "-20.000 -6.000 001" },
            { "clip", R"({"type":"clip","clip_pct":25,"softness":0.4,"oversample":4,"enabled":false})",
              feedReading<ClipFaceGraph> ([] (ClipFaceGraph& f) { return feedNum (f.clipDb) + " " + feedNum (f.softness) + " " + juce::String (f.oversample) + " " + juce::String ((int) f.enabled); }),
              "0.000 0.000 1 1" },
            { "transient", R"({"type":"transient","attack_db":6,"sustain_db":-4,"enabled":false})",
              feedReading<TransientGraph> ([] (TransientGraph& f) { return feedNum (f.attack) + " " + feedNum (f.sustain) + " " + juce::String ((int) f.lit); }),
              "0.000 0.000 1" },
            { "ott", R"({"type":"ott","depth":0.5,"time":2,"upward_pct":40,"downward_pct":60,"in_gain_db":3,"out_gain_db":-2,"crossover_lo_hz":120,"crossover_hi_hz":3000,"enabled":false,
                         "low":{"up":0.2,"down":0.3,"threshold_pct":50,"gain_db":2},"high":{"up":0.7,"down":0.9,"threshold_pct":70,"gain_db":-3}})",
              feedReading<OttFaceGraph> ([] (OttFaceGraph& f)
              {
                  // The bands come first, each as up/down/threshold/gain, then the values of the
                  // whole device. The entry gives no "mid" object, so that band has only defaults
                  // to read even while the other two carry their own settings.
                  juce::String s;
                  for (auto& b : f.bands)
                      s << feedNum (b.up) << "/" << feedNum (b.down) << "/" << feedNum (b.thresholdPct) << "/" << feedNum (b.gainDb) << " ";
                  return s + feedNum (f.depth) + " " + feedNum (f.time) + " " + feedNum (f.upwardPct) + " " + feedNum (f.downwardPct) + " " + feedNum (f.inGainDb) + " "
                         + feedNum (f.outGainDb) + " " + feedNum (f.lowCrossover) + " " + feedNum (f.highCrossover) + " " + juce::String ((int) f.lit);
              }),
              "1.000/1.000/100.000/0.000 1.000/1.000/100.000/0.000 1.000/1.000/100.000/0.000 1.000 1.000 100.000 100.000 0.000 0.000 88.300 2500.000 1" },
            { "overdrive", R"({"type":"overdrive","drive_db":20,"filter_on":true,"freq_hz":1500,"q":2,"tone":0.9,"output_db":-5,"mix":0.5,"character":2,"enabled":false})",
              feedReading<OdFaceGraph> ([] (OdFaceGraph& f) { return feedNum (f.drive) + " " + juce::String ((int) f.filterOn) + " " + feedNum (f.freq) + " " + feedNum (f.q) + " " + feedNum (f.tone) + " " + feedNum (f.output) + " " + feedNum (f.mix) + " " + juce::String (f.character) + " " + juce::String ((int) f.lit); }),
              "12.000 0 800.000 0.700 0.500 0.000 1.000 0 1" },
            { "duck", R"({"type":"duck","curve":5,"length":3,"mix":0.25,"trigger":1,"enabled":false})",
              feedReading<DuckFaceGraph> ([] (DuckFaceGraph& f) { return juce::String (f.curve) + " " + juce::String (f.division) + " " + feedNum (f.mix) + " " + juce::String ((int) f.trackMode) + " " + juce::String ((int) f.enabled); }),
              "1 1 1.000 0 1" },
            { "mb_comp", R"({"type":"mb_comp","crossover_lo_hz":200,"crossover_hi_hz":5000,"enabled":false,
                             "low":{"threshold_db":-30,"ratio":4,"makeup_db":2,"up":true},"high":{"threshold_db":-12,"ratio":8,"makeup_db":-1,"up":true}})",
              feedReading<MbFaceGraph> ([] (MbFaceGraph& f)
              {
                  // Each band prints threshold/ratio/makeup/up, with the flag as 0 or 1, followed
                  // by the two crossovers and the enabled flag.
                  juce::String s;
                  for (auto& b : f.bands)
                      s << feedNum (b.thresholdDb) << "/" << feedNum (b.ratio) << "/" << feedNum (b.makeupDb) << "/" << (int) b.up << " ";
                  return s + feedNum (f.loCrossoverHz) + " " + feedNum (f.hiCrossoverHz) + " " + juce::String ((int) f.enabled);
              }),
              "-24.000/2.000/0.000/0 -24.000/2.000/0.000/0 -24.000/2.000/0.000/0 150.000 2000.000 1" },
            { "saturation", R"({"type":"saturation","drive_db":14,"output_db":-3,"mix":0.4,"curve":2,"enabled":false})",
              feedReading<SatDialFaceGraph> ([] (SatDialFaceGraph& f) { return feedNum (f.drive) + " " + feedNum (f.output) + " " + feedNum (f.mix) + " " + juce::String (f.character) + " " + juce::String ((int) f.enabled); }),
              "3.000 0.000 1.000 0 1" },
            { "saturation", R"({"type":"saturation","curve":1,"mix":0.6,"crossover_lo_hz":300,"crossover_hi_hz":4000,"enabled":false,
                                "low":{"drive_db":6,"mix":0.5,"output_db":-2},"mid":{"drive_db":3,"curve":3},"high":{"drive_db":9,"output_db":1}})",
              feedReading<SatFaceGraph> ([] (SatFaceGraph& f)
              {
                  // The band readings show drive, mix, output and character. The entry leaves some
                  // of these out of each band, and after the defaults are fed all three bands must
                  // read 0/1/0/0.
                  juce::String s;
                  for (auto& b : f.bands)
                      s << feedNum (b.drive) << "/" << feedNum (b.mix) << "/" << feedNum (b.output) << "/" << b.character << " ";
                  return s + feedNum (f.mix) + " " + feedNum (f.loCrossoverHz) + " " + feedNum (f.hiCrossoverHz) + " " + juce::String ((int) f.enabled);
              }),
              "0.000/1.000/0.000/0 0.000/1.000/0.000/0 0.000/1.000/0.000/0 1.000 150.000 2000.000 1" },
        };
    }

    // Holds the recording host, a view on it and a fixed spectrum. Tests build a box with `make`,
    // write engine rows into `host.monitor`, call `feed`, and then read the members of the box's
    // face.
    class AppChainViewFeed : public ::testing::Test
    {
    protected:
        // Declared before the view, which is constructed on it, so the host outlives the view even
        // without the explicit reset in TearDown.
        RecordingHost host;
        std::unique_ptr<DeviceChainView> view;
        juce::Array<float> spectrum;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            // With the timer stopped, the feeds a test makes are the only ones it has to count.
            // The tests on falling levels and repaints depend on an exact number of feeds.
            view->stopTimer();
            // The limiter's loudness target is shown for this node only, so tests that need
            // another node set it themselves before they feed.
            view->nodeId = "master";
            view->setSize (1400, 260);

            // A rising line of 64 points from -60 dB to -28.5 dB (-60 + 63 * 0.5). The multiband
            // case later checks that all 64 arrive at the face.
            for (int i = 0; i < 64; ++i)
                spectrum.add (-60.0f + (float) i * 0.5f);
        }

        void TearDown() override { view.reset(); }

        /** A box of the type, built directly from the entry, sized so that its face is laid out. */
        std::unique_ptr<FeedBox> make (const juce::String& type, const juce::var& entry, int occurrence = 0)
        {
            // The occurrence is passed twice. In the lists from `entriesOf` every entry has the
            // same type, so a device's place in the chain and its count among devices of its type
            // are the same number.
            auto box = std::make_unique<FeedBox> (*view, type, occurrence, entry, occurrence);
            // The width is at least 320 even where the box asks for less, and `resized` is called
            // outright so that the layout has run before the first feed.
            box->setSize (juce::jmax (box->boxWidth(), 320), 240);
            box->resized();

            // A face that the box's layout left without an area still gets one, because a
            // component with empty bounds has nothing to repaint.
            if (box->face != nullptr && box->face->getLocalBounds().isEmpty())
                box->face->setBounds (0, 0, 320, 220);

            return box;
        }

        /** A chain's entries: `count` copies of the entry (so that occurrence count-1 finds one). */
        static juce::Array<juce::var> entriesOf (const juce::var& entry, int count = 1)
        {
            // Adding a var copies the reference and not the object, so all the entries share the
            // caller's object. The compressor test relies on this when it compares object
            // pointers.
            juce::Array<juce::var> list;

            for (int i = 0; i < count; ++i)
                list.add (entry);

            return list;
        }

        // Runs the box's tick `times` times with unchanged entries and spectrum. One call stands
        // for one step of the falling levels and adds to the histories.
        void feed (FeedBox& box, const juce::Array<juce::var>& entries, int times = 1)
        {
            for (int i = 0; i < times; ++i)
                box.tickGraph (entries, spectrum);
        }
    };
}

using namespace chainview_feed_test;

TEST_F (AppChainViewFeed, AMissingEntryOrNumbersThatAreNotFiniteFeedTheDefaultsOfEveryKey)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    // Each face goes through a cycle: its own values, then no entry, then for each kind of bad
    // number its own values again followed by the poisoned entry.
    for (const auto& c : feedFaceCases())
    {
        SCOPED_TRACE (juce::String (c.type) + " " + c.entry);
        const auto entry = juce::JSON::parse (c.entry);
        ASSERT_TRUE (entry.isObject());
        auto box = make (c.type, entry);
        ASSERT_NE (box->face, nullptr);

        feed (*box, entriesOf (entry));
        // Kept as the reference for the later rounds. It must differ from the defaults, or a face
        // that ignored its entry would pass everything that follows.
        const auto fedValues = c.shows (*box->face);
        EXPECT_NE (fedValues, juce::String (c.defaults)) << "the entry's own values reach the face";

        // The chain no longer holds the device: every key reads its default, not the face's last.
        feed (*box, {});
        EXPECT_EQ (c.shows (*box->face), juce::String (c.defaults)) << "missing entry";

        // Numbers from an edit file, a preset or the agent that are not finite read as the defaults.
        for (const double bad : { nan, inf, -inf })
        {
            // The good entry is fed again before each bad one. Without this the face would still
            // hold the defaults from the step before, and a feed that merely skipped bad numbers
            // would look correct.
            feed (*box, entriesOf (entry));
            ASSERT_EQ (c.shows (*box->face), fedValues);
            // The deep copy keeps `entry` intact for the next round; poisoning the shared object
            // would spoil the good feed above.
            const auto poisoned = entry.clone();
            feedPoison (poisoned, bad);
            feed (*box, entriesOf (poisoned));
            EXPECT_EQ (c.shows (*box->face), juce::String (c.defaults)) << "every number " << bad;
        }
    }
}

TEST_F (AppChainViewFeed, ACompressorHalfShowsItsOwnSettingsElseTheDevicesAndANaNReadsTheDefault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* entry;
        // Puts in the NaN after parsing, because JSON text has no way to write one. An empty
        // function means the entry is used as parsed.
        std::function<void (juce::var&)> spoil;
        double threshold, ratio, makeup;
        const char* mode;
    };

    // The order of lookup is the chosen half, then the device, then the default. For "side" with
    // -30 in the half and -12 on the device the face shows -30; with NaN in the half it shows -12;
    // with NaN in both it shows -18. With "stereo" the half is ignored, so -12 is shown although
    // "side" says -30.
    const std::vector<Case> cases {
        { R"({"channel":"side","threshold_db":-12,"ratio":3,"side":{"threshold_db":-30,"ratio":5,"makeup_db":2}})", {}, -30, 5, 2, "side" },
        { R"({"channel":"side","threshold_db":-12,"ratio":3})", {}, -12, 3, 0, "side" },
        { R"({"channel":"mid","threshold_db":-12,"side":{"threshold_db":-30},"mid":{"threshold_db":-25}})", {}, -25, 2, 0, "mid" },
        { R"({"channel":"stereo","threshold_db":-12,"side":{"threshold_db":-30}})", {}, -12, 2, 0, "stereo" },
        { R"({"threshold_db":-12})", [nan] (juce::var& e) { e.getDynamicObject()->setProperty ("threshold_db", nan); }, -18, 2, 0, "stereo" },
        { R"({"channel":"side","threshold_db":-12,"side":{"threshold_db":-30}})",
          [nan] (juce::var& e) { e["side"].getDynamicObject()->setProperty ("threshold_db", nan); }, -12, 2, 0, "side" },
        { R"({"channel":"side","threshold_db":-12,"side":{"threshold_db":-30}})",
          [nan] (juce::var& e) { e.getDynamicObject()->setProperty ("threshold_db", nan); e["side"].getDynamicObject()->setProperty ("threshold_db", nan); },
          -18, 2, 0, "side" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        auto entry = juce::JSON::parse (c.entry);
        entry.getDynamicObject()->setProperty ("type", "comp");

        // Calling an empty std::function would throw, so the cases without a spoiler are skipped
        // here.
        if (c.spoil)
            c.spoil (entry);

        // The box is built from an entry that has nothing but its type, so every setting checked
        // below that differs from the defaults must have come through the feed.
        auto box = make ("comp", juce::JSON::parse (R"({"type":"comp"})"));
        auto& face = dynamic_cast<devicegraphs::CompGraph&> (*box->face);
        feed (*box, entriesOf (entry));
        EXPECT_DOUBLE_EQ (face.threshold, c.threshold);
        EXPECT_DOUBLE_EQ (face.ratio, c.ratio);
        EXPECT_DOUBLE_EQ (face.makeup, c.makeup);
        EXPECT_EQ (face.mode, juce::String (c.mode));
        // Compares the addresses of the objects and not their contents: `params` must refer to the
        // very entry that was fed, and an equal copy would fail.
        EXPECT_TRUE (face.params.getDynamicObject() == entry.getDynamicObject()) << "the face keeps the entry";
    }
}

TEST_F (AppChainViewFeed, EngineSlotsOutsideARowReadTheirDefaults)
{
    auto& m = host.monitor;

    // Every slot of the row gets a value far from the default. An occurrence beyond the row that
    // was wrapped or clamped into it would then show -9 or -4 instead of the defaults.
    for (int i = 0; i < monitorchain::kMaxInstances; ++i)
    {
        m.compInDb[(size_t) i].store (-9.0f);
        m.compGrDb[(size_t) i].store (-4.0f);
        m.compSideGrDb[(size_t) i].store (-2.0f);
    }

    // The de-esser has its own, shorter row, so its limit is tested separately from the
    // compressor's.
    for (int i = 0; i < monitorchain::kMaxDeess; ++i)
    {
        m.deessGrDb[(size_t) i].store (-5.0f);
        m.deessInDb[(size_t) i].store (-11.0f);
    }

    struct Case
    {
        const char* type;
        int occurrence;
        juce::String expected;
    };

    // The cases lie on both sides of each row's end. Compressor 127 and de-esser 3 still read the
    // engine, while 200 and 4 get a level of -120 and no reduction. The de-esser's history holds
    // the cut as a positive number, so the stored -5 appears as 5.
    const Case cases[] {
        { "comp", 5, "in -9.000 gr -4.000 side -2.000" },
        { "comp", 127, "in -9.000 gr -4.000 side -2.000" },
        { "comp", 200, "in -120.000 gr 0.000 side 0.000" },
        { "deess", 3, "cut 5.000 level -11.000" },
        { "deess", 4, "cut 0.000 level -120.000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + "#" + juce::String (c.occurrence));
        const auto entry = juce::JSON::parse (juce::String (R"({"type":")") + c.type + "\"}");
        auto box = make (c.type, entry, c.occurrence);
        // The list needs one entry more than the occurrence, because counting starts at zero:
        // occurrence 5 is the sixth copy.
        feed (*box, entriesOf (entry, c.occurrence + 1));
        juce::String shown;

        if (auto* comp = dynamic_cast<devicegraphs::CompGraph*> (box->face.get()))
        {
            // `getLast` on an empty JUCE array returns zero, which would pass for "no reduction"
            // in the cases outside the row. The histories are therefore checked for content first.
            ASSERT_FALSE (comp->inputHistory.isEmpty());
            shown << "in " << feedNum (comp->inputHistory.getLast()) << " gr " << feedNum (comp->grHistory.getLast()) << " side "
                  << feedNum (comp->grSideHistory.getLast());
        }
        else if (auto* deess = dynamic_cast<devicegraphs::DeessGraph*> (box->face.get()))
        {
            // The same guard as for the compressor: an empty cut history would read as a cut of 0.
            ASSERT_FALSE (deess->cutHistory.isEmpty());
            shown << "cut " << feedNum (deess->cutHistory.getLast()) << " level " << feedNum (deess->levelHistory.getLast());
        }

        EXPECT_EQ (shown, c.expected);
    }
}

TEST_F (AppChainViewFeed, TheClipperShowsItsCeilingInDecibelsWithAFloor)
{
    struct Case
    {
        const char* entry;
        double ceilingDb;
    };

    // The percentage becomes 20 * log10 (pct / 100), so 50 gives about -6.02 dB. Zero and negative
    // values have no usable logarithm and land on the floor of -80. Values above 100 and a missing
    // key both give 0 dB.
    const Case cases[] {
        { R"({"type":"clip","clip_pct":50})", 20.0 * std::log10 (0.5) },
        { R"({"type":"clip","clip_pct":0})", -80.0 },
        { R"({"type":"clip","clip_pct":-20})", -80.0 },
        { R"({"type":"clip","clip_pct":100})", 0.0 },
        { R"({"type":"clip","clip_pct":180})", 0.0 },
        { R"({"type":"clip"})", 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        const auto entry = juce::JSON::parse (c.entry);
        // Built at 10 percent, which is -20 dB and none of the expected results, so the ceiling
        // can't be right unless the feed replaced it.
        auto box = make ("clip", juce::JSON::parse (R"({"type":"clip","clip_pct":10})"));
        feed (*box, entriesOf (entry));
        EXPECT_NEAR (dynamic_cast<devicegraphs::ClipFaceGraph&> (*box->face).clipDb, c.ceilingDb, 1.0e-9);
    }

    // Checks the expected value itself against a known number, since the table computes it with
    // the formula it is meant to test.
    EXPECT_NEAR (20.0 * std::log10 (0.5), -6.0206, 1.0e-4);
}

TEST_F (AppChainViewFeed, ASingleBandSaturationKeepsRepaintingItsGlowForFortyFeedsAfterItFellSilent)
{
    // No band objects in the entry, so the box makes the single-dial face that the cast below
    // needs.
    const auto entry = juce::JSON::parse (R"({"type":"saturation","drive_db":6})");
    auto box = make ("saturation", entry);
    auto& face = dynamic_cast<devicegraphs::SatDialFaceGraph&> (*box->face);
    // The counter is read through a handle that stays current, so each step compares the count
    // before a feed with the count after it.
    const auto repaints = facekit::countRepaints (face);
    const auto entries = entriesOf (entry);

    host.monitor.satInDb[0].store (-12.0f);
    feed (*box, entries);
    EXPECT_FLOAT_EQ (face.inputLevel, -12.0f) << "a rise is followed at once";

    // Silence: the glow falls 1.8 dB a feed, repainting every feed while above -100 dB.
    host.monitor.satInDb[0].store (-120.0f);
    // Counts the feeds of the fall. The limit of 200 in the loop below ends the test with a
    // failure if the level never gets below -100 dB.
    int feeds = 0;

    while (face.inputLevel > -100.0f && feeds < 200)
    {
        const int before = *repaints;
        feed (*box, entries);
        ++feeds;

        if (face.inputLevel > -100.0f)
            ASSERT_GT (*repaints, before) << "feed " << feeds << " above -100 dB";
        else
            ASSERT_GT (*repaints, before) << "the feed that drops below -100 dB is the first of the forty";
    }

    // The fall covers 88 dB, and 88 / 1.8 is 48.9, so 49 feeds are needed: after 48 the level is
    // -98.4 dB and after 49 it is -100.2 dB.
    EXPECT_EQ (feeds, (int) std::ceil ((-12.0 + 100.0) / 1.8)) << "1.8 dB a feed";

    // Starts at one because the loop above already saw the first quiet repaint. The loop below
    // must add 39 more.
    int quietRepainted = 1;   // the feed that dropped below

    for (int i = 0; i < 60; ++i)
    {
        const int before = *repaints;
        feed (*box, entries);
        quietRepainted += *repaints > before ? 1 : 0;

        // At i = 0 the second quiet feed runs, so i = 38 is the fortieth and i = 39 the
        // forty-first, from which point the face must stay still.
        if (i >= 39)
            EXPECT_EQ (*repaints, before) << "no repaint at quiet feed " << i + 2;
    }

    // The total also catches a gap within the forty, which the check on the late feeds alone would
    // miss.
    EXPECT_EQ (quietRepainted, 40);

    // A new rise lights it again at once.
    host.monitor.satInDb[0].store (-30.0f);
    // Taken after the face has gone still, so a larger count can only come from the feed with the
    // new level.
    const int before = *repaints;
    feed (*box, entries);
    EXPECT_FLOAT_EQ (face.inputLevel, -30.0f);
    EXPECT_GT (*repaints, before);

    // A disabled device's glow reads silence, whatever the engine says.
    const auto off = juce::JSON::parse (R"({"type":"saturation","enabled":false})");
    // The engine row still says -30 dB, so only the disabled entry can bring the level down. The
    // fall from -30 to -110 takes 45 feeds at 1.8 dB each, and 60 leave a margin.
    feed (*box, entriesOf (off), 60);
    EXPECT_LE (face.inputLevel, -110.0f);
}

TEST_F (AppChainViewFeed, TheLimiterShowsItsLoudnessTargetOnlyOnTheMasterWhenItsEntryHasOne)
{
    struct Case
    {
        const char* node;
        const char* entry;
        bool shown;
        double target;
    };

    // Showing the target needs both the master node and the key in the entry. The number is read
    // in either case: a hidden target still holds -9 or -11, and a missing key gives -14.
    const Case cases[] {
        { "master", R"({"type":"limiter","target_lufs_i":-9})", true, -9 },
        { "master", R"({"type":"limiter"})", false, -14 },
        { "Vox", R"({"type":"limiter","target_lufs_i":-9})", false, -9 },
        { "bus:1", R"({"type":"limiter","target_lufs_i":-11})", false, -11 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.node) + " " + c.entry);
        // Set before the box is built and fed, so both steps see the same node.
        view->nodeId = c.node;
        const auto entry = juce::JSON::parse (c.entry);
        auto box = make ("limiter", entry);
        auto& face = dynamic_cast<devicegraphs::LimiterGraph&> (*box->face);
        // Starts the flag at the opposite of the expected result, so a feed that never wrote it
        // would fail in every case.
        face.heroState.showTarget = ! c.shown;
        feed (*box, entriesOf (entry));
        EXPECT_EQ (face.heroState.showTarget, c.shown);
        EXPECT_DOUBLE_EQ (face.heroState.target, c.target);
    }
}

TEST_F (AppChainViewFeed, TheLimiterNeedleFallsSlowlyAndTheLoudnessIsTheEnginesReading)
{
    const auto entry = juce::JSON::parse (R"({"type":"limiter","style":7})");
    auto box = make ("limiter", entry);
    auto& face = dynamic_cast<devicegraphs::LimiterGraph&> (*box->face);
    auto& m = host.monitor;
    // All three readings go to slot 0, the row of the first limiter in the chain.
    m.limOutPeakDb[0].store (-3.0f);
    m.limLoudnessLufs[0].store (-16.5f);
    m.limGrDb[0].store (-2.5f);
    feed (*box, entriesOf (entry));
    EXPECT_FLOAT_EQ (face.heroState.outputHold, -3.0f);
    EXPECT_FLOAT_EQ (face.heroState.loudness, -16.5f);
    EXPECT_EQ (face.heroState.style, 2) << "the style is clamped to 0..2";
    // The limiter's history keeps the engine's negative sign, unlike the gate's attenuation and
    // the de-esser's cut, which are held as positive numbers.
    EXPECT_FLOAT_EQ (face.grHistory.getLast(), -2.5f);

    m.limOutPeakDb[0].store (-40.0f);
    // The engine's peak drops 37 dB at once, but the needle moves by its own step: 30 * 0.0733 is
    // 2.2 dB, which leaves it near -5.2.
    feed (*box, entriesOf (entry), 30);
    EXPECT_NEAR (face.heroState.outputHold, -3.0f - 30.0f * 0.07333334f, 1.0e-4) << "about 2.2 dB a second at 30 feeds a second";

    const auto off = juce::JSON::parse (R"({"type":"limiter","enabled":false})");
    // Disabling skips the slow fall. A single feed puts the needle at -120, although the engine
    // row still holds -40.
    feed (*box, entriesOf (off));
    EXPECT_FLOAT_EQ (face.heroState.outputHold, -120.0f);
}

TEST_F (AppChainViewFeed, AValueTheUserHoldsOnAFaceIsKeptUntilTheDragEnds)
{
    struct Case
    {
        const char* type;
        const char* before;
        const char* after;
        // Sets or clears the face's own drag state directly, in place of mouse events.
        std::function<void (juce::Component&, bool)> hold;
        std::function<double (juce::Component&)> value;
        // Shows that the guard covers the held value alone. Without it, a feed that stopped
        // entirely during a drag would pass as well.
        std::function<double (juce::Component&)> freeValue;   // a value of the same feed that is never held
    };

    using namespace devicegraphs;
    // The multiband face marks a drag by band number, with -1 for none. Band 1 is "mid" and is
    // held at -20 while band 0, "low", moves from -10 to -15. The other two faces use a plain flag
    // that protects the threshold or the drive, while makeup or mix goes on following the entry.
    const std::vector<Case> cases {
        { "comp", R"({"type":"comp","threshold_db":-20,"makeup_db":1})", R"({"type":"comp","threshold_db":-35,"makeup_db":3})",
          [] (juce::Component& c, bool on) { dynamic_cast<CompGraph&> (c).dragging = on; },
          [] (juce::Component& c) { return dynamic_cast<CompGraph&> (c).threshold; },
          [] (juce::Component& c) { return dynamic_cast<CompGraph&> (c).makeup; } },
        { "mb_comp", R"({"type":"mb_comp","mid":{"threshold_db":-20},"low":{"threshold_db":-10}})",
          R"({"type":"mb_comp","mid":{"threshold_db":-33},"low":{"threshold_db":-15}})",
          [] (juce::Component& c, bool on) { dynamic_cast<MbFaceGraph&> (c).dragBand = on ? 1 : -1; },
          [] (juce::Component& c) { return (double) dynamic_cast<MbFaceGraph&> (c).bands[1].thresholdDb; },
          [] (juce::Component& c) { return (double) dynamic_cast<MbFaceGraph&> (c).bands[0].thresholdDb; } },
        { "saturation", R"({"type":"saturation","drive_db":4,"mix":0.5})", R"({"type":"saturation","drive_db":11,"mix":0.8})",
          [] (juce::Component& c, bool on) { dynamic_cast<SatDialFaceGraph&> (c).dragging = on; },
          [] (juce::Component& c) { return (double) dynamic_cast<SatDialFaceGraph&> (c).drive; },
          [] (juce::Component& c) { return (double) dynamic_cast<SatDialFaceGraph&> (c).mix; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto before = juce::JSON::parse (c.before), after = juce::JSON::parse (c.after);
        auto box = make (c.type, before);
        feed (*box, entriesOf (before));
        // Both values are read after a first feed, so they are what the feed delivers from the
        // `before` entry and not what construction left in the face.
        const double held = c.value (*box->face), freeBefore = c.freeValue (*box->face);

        c.hold (*box->face, true);
        // Several feeds in a row, so that the guard must last for the whole drag and not just for
        // the first tick.
        feed (*box, entriesOf (after), 3);
        EXPECT_DOUBLE_EQ (c.value (*box->face), held) << "kept while held";
        const double free = c.freeValue (*box->face);
        EXPECT_NE (free, freeBefore) << "what is not held is taken during the drag";

        c.hold (*box->face, false);
        // One feed after release is enough to take the new value. The free value must not change
        // here, because it already arrived during the drag.
        feed (*box, entriesOf (after));
        EXPECT_NE (c.value (*box->face), held) << "taken again after the drag";
        EXPECT_DOUBLE_EQ (c.freeValue (*box->face), free);
    }
}

TEST_F (AppChainViewFeed, TheBoxMarksItselfFedAtItsEditCounterAndABoxWithoutAFaceIsNotFed)
{
    const auto entry = juce::JSON::parse (R"({"type":"gate","threshold_db":-30})");
    auto box = make ("gate", entry);
    // Two syncs with different thresholds move the box's edit counter on with no feed in between,
    // so the counter and the fed mark are apart when the check below runs.
    box->sync (juce::JSON::parse (R"({"type":"gate","threshold_db":-31})"));
    box->sync (juce::JSON::parse (R"({"type":"gate","threshold_db":-32})"));
    ASSERT_GT (box->entryRevision, 0);
    ASSERT_NE (box->fedRevision, box->entryRevision);
    // The entry fed here holds -30, not the -32 of the last sync. The mark follows the box's own
    // counter and does not depend on which entry was passed in.
    feed (*box, entriesOf (entry));
    EXPECT_EQ (box->fedRevision, box->entryRevision);

    // Another edit comes before the face is taken away, so a feed that marked the box regardless
    // of its face would move `fedRevision` off the saved number.
    box->sync (juce::JSON::parse (R"({"type":"gate","threshold_db":-33})"));
    const int fed = box->fedRevision;
    box->setFace (nullptr);
    feed (*box, entriesOf (entry));
    EXPECT_EQ (box->fedRevision, fed) << "no face, no feed";
}

TEST_F (AppChainViewFeed, TheEnginesReadoutsReachTheirFaces)
{
    auto& m = host.monitor;
    // Slot 1 belongs to the second gate, and the case for it uses occurrence 1. This shows that
    // the occurrence picks the slot.
    m.gateInDb[1].store (-21.0f);
    m.gateGrDb[1].store (-7.0f);
    m.gateOpen[1].store (0.0f);
    m.duckDepthDb[0].store (6.0f);
    m.duckPhase[0].store (0.25f);
    m.odInDb[0].store (-8.0f);
    m.odOutDb[0].store (-5.0f);
    m.sampleRate = 96000.0;
    // The multiband rows are indexed by device first and band second. Only one band of each is
    // written, so a swap of bands would show.
    m.ottLevelDb[0][2].store (-14.0f);
    m.ottGainDb[0][2].store (-3.0f);
    m.mbLevelDb[0][1].store (-18.0f);
    m.mbGainDb[0][1].store (-4.0f);
    m.transAmount[0].store (0.75f);
    // Tempo and transport time come from the view's callbacks and not from the engine rows. The
    // values are unusual enough not to be mistaken for defaults.
    view->currentBpm = [] { return 128.0; };
    view->playheadTime = [] { return 3.5; };

    struct Case
    {
        const char* type;
        int occurrence;
        std::function<juce::String (juce::Component&)> shows;
        const char* expected;
    };

    using namespace devicegraphs;
    // The gate's -7 dB arrives as an attenuation of 7. Duck 200 lies outside its row and reads
    // depth 0 and phase -1. The OTT band that was never written reads -120. The transient reader
    // says "none" for an empty history, since `getLast` would return a plausible zero.
    const std::vector<Case> cases {
        { "gate", 1, feedReading<GateGraph> ([] (GateGraph& f) { return feedNum (f.levelHistory.getLast()) + " " + feedNum (f.attenuationHistory.getLast()) + " " + juce::String ((int) f.openHistory.getLast()) + " " + feedNum (f.tempoBpm) + " " + feedNum (f.transportSeconds); }),
          "-21.000 7.000 0 128.000 3.500" },
        { "duck", 0, feedReading<DuckFaceGraph> ([] (DuckFaceGraph& f) { return feedNum (f.duckNowDb) + " " + feedNum (f.phase) + " " + feedNum (f.tempoBpm); }), "6.000 0.250 128.000" },
        { "duck", 200, feedReading<DuckFaceGraph> ([] (DuckFaceGraph& f) { return feedNum (f.duckNowDb) + " " + feedNum (f.phase); }), "0.000 -1.000" },
        { "overdrive", 0, feedReading<OdFaceGraph> ([] (OdFaceGraph& f) { return feedNum (f.inPeak) + " " + feedNum (f.outPeak) + " " + feedNum (f.sampleRate); }), "-8.000 -5.000 96000.000" },
        { "ott", 0, feedReading<OttFaceGraph> ([] (OttFaceGraph& f) { return feedNum (f.bandLevels[2]) + " " + feedNum (f.bandChanges[2]) + " " + feedNum (f.bandLevels[0]); }), "-14.000 -3.000 -120.000" },
        { "mb_comp", 0, feedReading<MbFaceGraph> ([] (MbFaceGraph& f) { return feedNum (f.levelDb[1]) + " " + feedNum (f.gainDb[1]) + " " + juce::String (f.spectrum.size()); }), "-18.000 -4.000 64" },
        { "transient", 0, feedReading<TransientGraph> ([] (TransientGraph& f) { return f.hitHistory.isEmpty() ? juce::String ("none") : feedNum (f.hitHistory.getLast()); }), "0.750" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + "#" + juce::String (c.occurrence));
        const auto entry = juce::JSON::parse (juce::String (R"({"type":")") + c.type + "\"}");
        auto box = make (c.type, entry, c.occurrence);
        feed (*box, entriesOf (entry, c.occurrence + 1));
        EXPECT_EQ (c.shows (*box->face), juce::String (c.expected));
    }
}

TEST_F (AppChainViewFeed, AFedStripPaintsEveryFace)
{
    host.setChainJson (R"({"entries": [{"type":"comp","threshold_db":-24},{"type":"limiter"},{"type":"gate"},{"type":"clip","clip_pct":60},
                                       {"type":"saturation","drive_db":9},{"type":"overdrive"},{"type":"duck"},{"type":"transient","attack_db":6}]})");
    // The monitor gets the chain before the rows are written below, so nothing this call does to
    // them can replace the test's readings.
    host.monitor.applyDeviceChain (host.chain, true);
    auto& m = host.monitor;

    for (size_t i = 0; i < 4; ++i)
    {
        m.compInDb[i].store (-10.0f);
        m.compGrDb[i].store (-6.0f);
        m.limInTpDb[i].store (-2.0f);
        m.limGrDb[i].store (-3.0f);
        m.gateInDb[i].store (-25.0f);
        m.clipInPeakDb[i].store (-1.0f);
        m.clipGrDb[i].store (-4.0f);
        m.satInDb[i].store (-9.0f);
        m.odInDb[i].store (-6.0f);
        m.odDriveDb[i].store (-4.0f);
        m.odOutDb[i].store (-7.0f);
    }

    view->setSize (2400, 260);
    view->syncFromChain();
    // The loops and the index below rely on one box per entry, in chain order, so the test stops
    // here if the count is wrong.
    ASSERT_EQ (view->deviceBoxes.size(), 8);
    // The strip's width is known only after the sync has built the boxes. The view is then widened
    // to hold it, because a face outside the view would be missing from the image.
    view->setSize (view->strip.getWidth() + 80, 260);   // every box in sight
    const auto entries = *host.chain["entries"].getArray();

    // Forty rounds give the history curves enough points to draw. Each box gets the full entry
    // list and finds its own entry in it.
    for (int i = 0; i < 40; ++i)
        for (auto* box : view->deviceBoxes)
            box->tickGraph (entries, spectrum);

    // Cleared on creation, so an area that nobody paints stays a single colour, which is what the
    // check below detects.
    juce::Image image (juce::Image::RGB, view->getWidth(), view->getHeight(), true);
    {
        // The graphics context ends with this block, before the pixels are read.
        juce::Graphics g (image);
        view->paintEntireComponent (g, true);
    }

    for (auto* box : view->deviceBoxes)
    {
        SCOPED_TRACE (box->type);
        ASSERT_NE (box->face, nullptr);
        // Converts the face's bounds into the view's coordinates, which are also the image's, and
        // then clips them so that no pixel outside the image is read.
        const auto area = view->getLocalArea (box->face.get(), box->face->getLocalBounds());
        EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (image, area.getIntersection (image.getBounds())));
    }

    // The default would be -18, so -24 shows that the chain's first entry reached the first box.
    EXPECT_DOUBLE_EQ (dynamic_cast<devicegraphs::CompGraph&> (*view->deviceBoxes[0]->face).threshold, -24.0);
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (image, "chain_view_feed.png"));
}

TEST_F (AppChainViewFeed, TheFeedsParameterReaderReadsAsTheChainsReaderDoesExceptForNumbersThatAreNotFinite)
{
    // The entry mixes the shapes a parameter can take: numbers, a numeric string, a flag, nested
    // halves and bands, a band that is a plain number, an empty band, and an ordinary key that
    // merely begins with "side_".
    const auto entry = juce::JSON::parse (R"({"threshold_db":-12,"ratio":"3.5","up":true,"count":7,"side":{"threshold_db":-30,"ratio":"x"},
                                              "low":{"drive_db":4},"mid":5,"high":{},"shape":{"a":1},"side_gain":2})");
    // Covers both keys that should be found and keys that should fall back, including "sidechain",
    // which starts like a half without the underscore, and "side", which names an object and not a
    // number.
    const char* keys[] { "threshold_db", "ratio", "up", "count", "side_threshold_db", "side_ratio", "low_drive_db", "low_mix",
                         "mid_drive_db", "high_drive_db", "shape", "side_gain", "missing", "sidechain", "side" };

    for (const auto* key : keys)
    {
        SCOPED_TRACE (key);
        // The fallback of 0.25 occurs nowhere in the entry, so a reader that falls back where the
        // other finds a value is noticed.
        EXPECT_DOUBLE_EQ (facefeed::param (entry, key, 0.25), readParam (entry, key, 0.25));
    }

    // Fixed results beside the comparison: two readers that were wrong in the same way would still
    // agree with each other. Here "side_threshold_db" must reach into the "side" object and return
    // -30, not the device's -12.
    EXPECT_DOUBLE_EQ (facefeed::param (entry, "side_threshold_db", 0.0), -30.0);
    EXPECT_DOUBLE_EQ (facefeed::param (juce::var(), "threshold_db", 1.5), 1.5);
    EXPECT_DOUBLE_EQ (facefeed::param (entry, "side_", 1.5), 1.5) << "a half with no key after it";

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    for (const double bad : { nan, inf, -inf })
    {
        // Cloned for each bad value because the nested objects are changed in place.
        const auto spoilt = entry.clone();
        spoilt.getDynamicObject()->setProperty ("threshold_db", bad);
        // The device's threshold and the half's are both spoilt, so no finite threshold is left
        // and -18 can only be the fallback.
        spoilt["side"].getDynamicObject()->setProperty ("threshold_db", bad);
        EXPECT_DOUBLE_EQ (facefeed::param (spoilt, "threshold_db", -18.0), -18.0) << bad;
        EXPECT_DOUBLE_EQ (facefeed::param (spoilt, "side_threshold_db", -18.0), -18.0) << bad;
    }
}

TEST_F (AppChainViewFeed, AFeedAllocatesNothingOnceTheFacesHistoriesAreFull)
{
    // One device of each feed path, with both saturation faces, a compressor on a half, and
    // entries that carry strings such as "channel", "character" and "key_stem_id", since handling
    // text is an easy way to allocate on every tick.
    host.setChainJson (R"({"entries": [{"type":"mb_comp","low":{},"mid":{},"high":{}},{"type":"saturation","low":{},"mid":{},"high":{}},
                                       {"type":"saturation"},{"type":"comp","channel":"side","side":{"threshold_db":-20}},{"type":"limiter","target_lufs_i":-10},
                                       {"type":"gate"},{"type":"deess"},{"type":"clip"},{"type":"transient"},{"type":"ott"},
                                       {"type":"overdrive","character":"power"},{"type":"duck","key_stem_id":"Kick"}]})");
    host.monitor.applyDeviceChain (host.chain, true);
    view->currentBpm = [] { return 120.0; };
    view->playheadTime = [] { return 1.0; };
    view->setSize (5000, 260);
    view->syncFromChain();
    ASSERT_EQ (view->deviceBoxes.size(), 12);
    // Built once, outside the counted part, so the test's own array adds nothing to the count.
    const auto entries = *host.chain["entries"].getArray();
    host.monitor.gateInDb[0].store (-20.0f);
    host.monitor.compInDb[0].store (-12.0f);

    // Captures by reference and passes the arrays on unchanged, so the measured rounds do nothing
    // besides ticking the boxes.
    const auto feedAll = [&]
    {
        for (auto* box : view->deviceBoxes)
            box->tickGraph (entries, spectrum);
    };

    // The histories grow until they are full, and growing an array allocates. These rounds bring
    // them to their final size before anything is counted.
    for (int i = 0; i < 240; ++i)
        feedAll();

    long allocations = 0;
    {
        qtest::ScopedAllocationCount count;

        for (int i = 0; i < 30; ++i)
            feedAll();

        // Read while the counter is still in scope and checked after it has ended, so that
        // whatever the assertion allocates is not included.
        allocations = count.get();
    }

    EXPECT_EQ (allocations, 0);
}
