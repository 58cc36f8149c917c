// The EQ bank and dynamic-EQ boxes on a recording host: the bank's shared budget, where a new
// band goes and what it reports, the reference match, removing bands and the whole bank, the
// box's title-bar gestures, the output readout that always shows what plays, the dynamic
// EQ's six bands, and the refresh of both boxes (places and their tooltip, power, smoothing,
// the selected band, a held graph).
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/PeerMouse.h"

#include <gtest/gtest.h>

namespace chainview_eqbank_test
{
    using chainview_test::RecordingHost;

    // Runs both boxes against a recording host, with no window unless a test opens one. Status
    // texts and removal notices are collected in order, so a test can compare whole sequences,
    // including a message that must not appear.
    class AppChainViewEqBank : public ::testing::Test
    {
    protected:
        RecordingHost host;
        std::unique_ptr<DeviceChainView> view;
        juce::StringArray status, removed;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            view->nodeId = "master";
            view->setSize (1400, 260);
            view->onStatus = [this] (const juce::String& text) { status.add (text); };
            view->onDeviceRemoved = [this] (const juce::String& type, int occurrence) { removed.add (type + "#" + juce::String (occurrence)); };
            // eq() and dyn() dereference the boxes, so these have to exist before either accessor
            // is used.
            view->ensureEqBox();
            view->ensureDynEqBox();
            // Fixed bounds give the boxes a title bar and a face at known positions, which the
            // mouse tests rely on.
            eq().setBounds (0, 0, 400, 240);
            dyn().setBounds (0, 0, 400, 240);
        }

        void TearDown() override { view.reset(); }

        DeviceChainView::EqCurveBox& eq()   { return *view->eqBox; }
        DeviceChainView::DynEqBox& dyn()    { return *view->dynEqBox; }

        // Gives an empty array when the chain is no object or has no entry list. The array is a
        // copy, but its elements still refer to the chain's own objects, so a property changed in
        // the chain shows through.
        juce::Array<juce::var> entries() const
        {
            juce::Array<juce::var> out;

            if (const auto* list = host.chain["entries"].getArray())
                out = *list;

            return out;
        }

        juce::String types() const
        {
            juce::StringArray out;

            for (const auto& e : entries())
                out.add (e["type"].toString());

            return out.joinIntoString (" ");
        }

        /** A chain of these entries, with the engine's tap numbers for them. */
        void chainWithTaps (const juce::String& entriesJson, std::initializer_list<int> taps)
        {
            host.setChainJson ("{\"entries\": " + entriesJson + "}");
            int i = 0;

            // The slots are cleared first so that no tap of an earlier chain survives; an entry
            // beyond the given list then reads 0.
            for (auto& slot : host.monitor.entrySlot)
                slot.store (0);

            // Taps are matched to entries by position, the first number to the first entry.
            for (const int t : taps)
                host.monitor.entrySlot[(size_t) i++].store ((std::int16_t) t);
        }

        // Joins n copies with commas for use inside a JSON list, without a trailing comma, so the
        // caller can append further entries.
        static juce::String repeated (const juce::String& entry, int n)
        {
            juce::StringArray parts;

            for (int i = 0; i < n; ++i)
                parts.add (entry);

            return parts.joinIntoString (", ");
        }

        // The current and the pressed position are passed separately, so one event can describe a
        // drag of an exact length without the moves between. The dragged flag is independent of
        // that distance and must be set by the caller.
        static juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down, bool dragged)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 1.0f,
                                     0, 0, 0, 0, &c, &c, now, down, now, 1, dragged);
        }

        // The dash is outside ASCII, so that part has to go through fromUTF8 to compare equal with
        // the view's message.
        static juce::String fullText()
        {
            return "the EQ bank is full (" + juce::String ("32")
                 + juce::String::fromUTF8 (" bands, shared with Tilt and Match EQ) \xe2\x80\x94 remove a band before adding one");
        }
    };
}

using namespace chainview_eqbank_test;

TEST_F (AppChainViewEqBank, TheBankSharesThirtyTwoBandsWithTiltAndMatchEq)
{
    const auto match = R"({"type": "match_eq", "bands": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]})";
    // Twenty EQ bands, two for the tilt and ten for the match make 20 + 2 + 10 = 32, exactly the
    // limit.
    host.setChainJson (R"({"entries": [)" + repeated (R"({"type": "eq"})", 20) + R"(, {"type": "tilt"}, )" + match + "]}");
    EXPECT_EQ (DeviceChain::bankBandsUsed (host.chain), 32);

    view->eqAdd (500.0, 2.0, 1.0);
    EXPECT_EQ (status.joinIntoString ("|"), fullText());
    EXPECT_TRUE (host.calls.empty()) << "a full bank changes nothing";

    // Removing one band leaves 31, so the same add that was just refused now succeeds. The status
    // count stays at 1 because a successful add reports nothing.
    view->removeEqBand (3);
    EXPECT_EQ (DeviceChain::bankBandsUsed (host.chain), 31);
    view->eqAdd (500.0, 2.0, 1.0);
    EXPECT_EQ (DeviceChain::bankBandsUsed (host.chain), 32);
    EXPECT_EQ (status.size(), 1);

    // A tilt costs two bands, while a match costs as many as its list holds and so nothing without
    // one. Other devices such as the compressor cost nothing, and a chain without entries counts
    // as empty.
    struct Case { const char* chain; int used; };
    for (const auto& c : { Case { R"({"entries": [{"type": "tilt"}]})", 2 }, Case { R"({"entries": [{"type": "match_eq"}]})", 0 },
                           Case { R"({"other": 1})", 0 }, Case { R"({"entries": [{"type": "eq"}, {"type": "comp"}]})", 1 } })
        EXPECT_EQ (DeviceChain::bankBandsUsed (juce::JSON::parse (c.chain)), c.used) << c.chain;
}

TEST_F (AppChainViewEqBank, ANewBandJoinsTheLastEqFamilyEntryAndIsTold)
{
    host.setChainJson (R"({"entries": [{"type": "comp"}, {"type": "eq", "after": "p1"}, {"type": "tilt", "after": "p2"}, {"type": "limiter"}]})");
    // The last EQ-family entry is the tilt at index 2, so the band goes in at index 3, ahead of
    // the limiter. It also takes its placement from that neighbour: "p2" from the tilt, not "p1"
    // from the earlier EQ.
    view->eqAdd (1234.5678, -3.25, 0.7071);
    EXPECT_EQ (types(), "comp eq tilt eq limiter");
    EXPECT_EQ (entries()[3]["after"].toString(), "p2");
    // Comparing the serialised text checks the order of the properties as well as their values,
    // and that no extra property was added.
    EXPECT_EQ (juce::JSON::toString (entries()[3], true),
               juce::JSON::toString (juce::JSON::parse (R"({"type": "eq", "enabled": true, "freq_hz": 1234.5678, "gain_db": -3.25,
                                                         "q": 0.7071, "shape": "peak", "after": "p2"})"), true));
    const auto posts = host.posts();
    ASSERT_EQ (posts.size(), 5) << posts.joinIntoString ("\n");
    // The add has to come first, since the parameter posts address the band as occurrence 1, which
    // does not exist until then. The order comes last and tells where among the entries the band
    // stands.
    EXPECT_EQ (posts[0], "/api/add_device?device_type=eq");
    // The post rounds the value to two decimals for frequency and three for gain and Q, while the
    // chain entry keeps 1234.5678 in full.
    EXPECT_EQ (posts[1], "/api/device_param?device_type=eq&occurrence=1&param=freq_hz&value=1234.57");
    EXPECT_EQ (posts[2], "/api/device_param?device_type=eq&occurrence=1&param=gain_db&value=-3.250");
    EXPECT_EQ (posts[3], "/api/device_param?device_type=eq&occurrence=1&param=q&value=0.707");
    EXPECT_TRUE (posts[4].startsWith ("/api/device_order?order=comp#0,eq#0,tilt#0,eq#1,limiter#0"));

    // Without EQ-family entries the band goes to the end with the new device's placement.
    host.setChainJson (R"({"entries": [{"type": "comp"}]})");
    // Sets by hand what a drop would have in force, and takes it back after the add so that the
    // later steps run without it.
    view->dropPlacementSet = true;
    view->dropPlacement = "p9";
    view->eqAdd (1000.0, 0.0, 1.0);
    view->dropPlacementSet = false;
    EXPECT_EQ (types(), "comp eq");
    EXPECT_EQ (entries()[1]["after"].toString(), "p9");

    // A description that is no object starts anew with the band alone.
    host.chain = juce::var ("broken");
    view->eqAdd (800.0, 1.0, 2.0);
    EXPECT_EQ (types(), "eq");
    EXPECT_FALSE (entries()[0].hasProperty ("after"));

    // A refused chain takes no band.
    view->addRefusal = [] { return juce::String ("master is frozen"); };
    host.calls.clear();
    view->eqAdd (800.0, 1.0, 2.0);
    view->setEqShape (0, "notch");
    EXPECT_TRUE (host.calls.empty());
    EXPECT_EQ (status.joinIntoString ("|"), "master is frozen|master is frozen");
}

TEST_F (AppChainViewEqBank, AReferenceMatchTellsTheBandsTheChainGained)
{
    using Match = devicegraphs::EqGraph::MatchBand;
    host.setChainJson (R"({"entries": [{"type": "comp"}]})");
    // Three bands and one message: the adds themselves stay silent and the total is told once at
    // the end. The bands keep the order of the match, so 5000 Hz comes last.
    eq().face.onApplyMatch ({ Match { 100.0, 2.0, 1.0 }, Match { 1000.0, -1.0, 2.0 }, Match { 5000.0, 3.0, 0.5 } });
    EXPECT_EQ (types(), "comp eq eq eq");
    EXPECT_EQ ((double) entries()[3]["freq_hz"], 5000.0);
    EXPECT_EQ (status.joinIntoString ("|"), "added 3 bands from the reference match");

    // With 31 bands in use only one goes in, and the count says one.
    status.clear();
    // 29 bands and the tilt's two make 31. The first match band fills the bank, the other two are
    // each refused with the full-bank text, and the closing count is what the chain gained rather
    // than the three asked for.
    host.setChainJson (R"({"entries": [)" + repeated (R"({"type": "eq"})", 29) + R"(, {"type": "tilt"}]})");
    eq().face.onApplyMatch ({ Match { 100.0, 2.0, 1.0 }, Match { 1000.0, -1.0, 2.0 }, Match { 5000.0, 3.0, 0.5 } });
    EXPECT_EQ (DeviceChain::bankBandsUsed (host.chain), 32);
    EXPECT_EQ (status.joinIntoString ("|"), fullText() + "|" + fullText() + "|added 1 bands from the reference match");

    // None gained: the bank's own refusal stands alone.
    status.clear();
    // The bank is still full from the step before. With nothing gained there is no "added 0 bands"
    // line.
    eq().face.onApplyMatch ({ Match { 100.0, 2.0, 1.0 } });
    EXPECT_EQ (status.joinIntoString ("|"), fullText());
}

TEST_F (AppChainViewEqBank, RemovingBandsAndTheWholeBank)
{
    host.setChainJson (R"({"entries": [{"type": "eq"}, {"type": "eq"}, {"type": "tilt"}]})");
    view->removeAllEq();
    EXPECT_EQ (types(), "tilt");
    // Both bands leave in a single commit, though each one has its own removal post.
    EXPECT_EQ (host.count ("commit"), 1);
    const auto posts = host.posts();
    ASSERT_GE (posts.size(), 3);
    // The highest occurrence goes first. Removing occurrence 0 first would turn the second band
    // into occurrence 0, and the next post would then name a band that is gone.
    EXPECT_EQ (posts[0], "/api/remove_device?device_type=eq&occurrence=1");
    EXPECT_EQ (posts[1], "/api/remove_device?device_type=eq&occurrence=0");
    EXPECT_TRUE (posts[2].startsWith ("/api/device_order?order=tilt#0"));
    EXPECT_EQ (removed.joinIntoString ("|"), "eq#1|eq#0");
    // With no EQ entry left in the chain the bank's box is hidden; the tilt has no part in keeping
    // it.
    EXPECT_FALSE (eq().isVisible());

    // One band: removed, told, re-keyed. A band that is not there: nothing told.
    host.setChainJson (R"({"entries": [{"type": "eq", "freq_hz": 100}, {"type": "eq", "freq_hz": 200}]})");
    removed.clear();
    view->removeEqBand (0);
    EXPECT_EQ ((double) entries()[0]["freq_hz"], 200.0);
    EXPECT_EQ (host.posts()[0], "/api/remove_device?device_type=eq&occurrence=0");
    EXPECT_EQ (removed.joinIntoString ("|"), "eq#0");

    host.calls.clear();
    removed.clear();
    // Only one band is left, so index 5 does not exist. The listener and the engine must hear
    // nothing, or their count of the bands would drift from the chain's.
    view->removeEqBand (5);
    EXPECT_EQ (host.count ("post"), 0) << "no removal and no order for a band that never went";
    EXPECT_TRUE (removed.isEmpty());
    EXPECT_EQ (types(), "eq");

    // The dynamic EQ's bands go the same way.
    host.setChainJson (R"({"entries": [{"type": "dynamic_eq"}, {"type": "comp"}, {"type": "dynamic_eq"}]})");
    removed.clear();
    view->removeAllDynEq();
    EXPECT_EQ (types(), "comp");
    EXPECT_EQ (host.posts()[0], "/api/remove_device?device_type=dynamic_eq&occurrence=1");
    EXPECT_EQ (host.posts()[1], "/api/remove_device?device_type=dynamic_eq&occurrence=0");
    EXPECT_EQ (removed.joinIntoString ("|"), "dynamic_eq#1|dynamic_eq#0");
}

TEST_F (AppChainViewEqBank, TitleAndTitleBarGestures)
{
    // One band takes the singular and any larger count the plural.
    for (const auto& [n, title] : { std::pair { 1, "EQ  1 band" }, std::pair { 4, "EQ  4 bands" } })
    {
        host.setChainJson (R"({"entries": [)" + repeated (R"({"type": "eq"})", n) + "]}");
        eq().refresh (entries(), {});
        EXPECT_EQ (eq().titleText(), title);
    }

    host.setChainJson (R"({"entries": [{"type": "dynamic_eq"}]})");
    dyn().refresh (entries(), {});
    EXPECT_EQ (dyn().titleText(), "Dyn EQ  1 band");

    // Counters take the place of the reorder handlers, so the gesture can be followed without
    // moving anything in the chain.
    int drags = 0, drops = 0;
    eq().onReorderDrag = [&drags] (int) { ++drags; };
    eq().onReorderDrop = [&drops] { ++drops; };

    // A press on the face's area below the title bar arms nothing.
    eq().mouseDown (mouseAt (eq(), { 100.0f, 100.0f }, { 100.0f, 100.0f }, false));
    EXPECT_FALSE (eq().dragArmed);
    eq().mouseUp (mouseAt (eq(), { 100.0f, 100.0f }, { 100.0f, 100.0f }, false));
    EXPECT_TRUE (view->selection.empty());

    // A click on the title bar selects the whole bank.
    eq().mouseDown (mouseAt (eq(), { 150.0f, 10.0f }, { 150.0f, 10.0f }, false));
    EXPECT_TRUE (eq().dragArmed);
    eq().mouseUp (mouseAt (eq(), { 150.0f, 10.0f }, { 150.0f, 10.0f }, false));
    ASSERT_EQ (view->selection.size(), 1u);
    // The key holds the type with -1 in both numbers, so it names no single band.
    EXPECT_TRUE (view->selection[0] == (DeviceChainView::SelKey { "eq", -1, -1 }));

    // Four pixels drag nothing; five start the reorder, whose end is the drop.
    eq().mouseDown (mouseAt (eq(), { 150.0f, 10.0f }, { 150.0f, 10.0f }, false));
    // 154 - 150 is four pixels, still a click with a shaky hand. The next event is ten pixels from
    // the press and counts as a drag.
    eq().mouseDrag (mouseAt (eq(), { 154.0f, 10.0f }, { 150.0f, 10.0f }, true));
    EXPECT_EQ (drags, 0);
    eq().mouseDrag (mouseAt (eq(), { 160.0f, 10.0f }, { 150.0f, 10.0f }, true));
    EXPECT_EQ (drags, 1);
    // The release has to clear both flags, or the next mouse move would carry on a drag that has
    // ended.
    eq().mouseUp (mouseAt (eq(), { 160.0f, 10.0f }, { 150.0f, 10.0f }, true));
    EXPECT_EQ (drops, 1);
    EXPECT_FALSE (eq().dragArmed || eq().dragging);
}

TEST_F (AppChainViewEqBank, ABandDragIsOneGestureAndAMissingBandIsNotTold)
{
    host.setChainJson (R"({"entries": [{"type": "eq", "freq_hz": 100}, {"type": "eq", "freq_hz": 200}]})");
    // The last argument says whether the move commits. Moves without it reach the host only as
    // live updates, and repeated moves of one band share a single open gesture, keyed by type and
    // band.
    view->eqMove (1, 300.0, 1.0, false);
    view->eqMove (1, 350.0, 2.0, false);
    ASSERT_EQ (view->openGestures.size(), 1u);
    EXPECT_EQ (view->openGestures[0].key, "eq:1");
    EXPECT_EQ (host.ops().joinIntoString (" "), "live live");

    // The committing move closes the gesture, writes the chain once and only then posts the two
    // parameters. The values posted are the final ones; 300 and 350 Hz never leave as posts.
    view->eqMove (1, 400.0, 2.5, true);
    EXPECT_TRUE (view->openGestures.empty());
    EXPECT_EQ (host.ops().joinIntoString (" "), "live live commit post post");
    EXPECT_EQ (host.posts().joinIntoString ("|"),
               "/api/device_param?device_type=eq&occurrence=1&param=freq_hz&value=400.00|"
               "/api/device_param?device_type=eq&occurrence=1&param=gain_db&value=2.500");

    // An open gesture the view ends closes with a committing move of its own.
    view->eqMove (0, 120.0, 0.0, false);
    // The live update of the opening move is cleared, so the operations compared below come from
    // the flush alone.
    host.calls.clear();
    view->flushPendingCoedits();
    EXPECT_EQ (host.ops().joinIntoString (" "), "commit post post");

    host.calls.clear();
    // Band 7 does not exist, so there is nothing to post and band 1 keeps its 400 Hz.
    view->eqMove (7, 400.0, 2.5, true);
    EXPECT_EQ (host.count ("post"), 0);
    EXPECT_EQ ((double) entries()[1]["freq_hz"], 400.0);
}

TEST_F (AppChainViewEqBank, TheOutputReadoutAlwaysShowsWhatPlays)
{
    host.setChainJson (R"({"entries": [{"type": "eq", "output_db": 0}, {"type": "comp"}, {"type": "eq", "output_db": 4},
                                       {"type": "eq", "output_db": 6}]})");
    eq().refresh (entries(), {});
    // The readout is the sum of all EQ trims, 0 + 4 + 6 = 10. The first trim is the one the knob
    // moves, so the others are kept as a separate sum of 10.
    EXPECT_DOUBLE_EQ (eq().otherTrims, 10.0);
    EXPECT_DOUBLE_EQ (eq().face.outputDb, 10.0);

    struct Case { double turned, firstTrim, shown; };
    // The first trim becomes the turned value less 10, held within -12 and 12. Turning to -5 asks
    // for -15, gets -12 and shows -12 + 10 = -2. Turning to 30 asks for 20, gets 12 and shows 22.
    // Turning to 13 fits with a trim of 3, so the readout shows what was asked.
    for (const auto& c : { Case { -5.0, -12.0, -2.0 }, Case { 30.0, 12.0, 22.0 }, Case { 13.0, 3.0, 13.0 } })
    {
        eq().face.onOutput (c.turned, true);
        EXPECT_DOUBLE_EQ ((double) entries()[0]["output_db"], c.firstTrim) << c.turned;
        // Checked before the refresh because the readout must not show the unreachable value even
        // for a moment.
        EXPECT_DOUBLE_EQ (eq().face.outputDb, c.shown) << "at once, before any refresh: " << c.turned;
        eq().refresh (entries(), {});
        EXPECT_DOUBLE_EQ (eq().face.outputDb, c.shown) << "the refresh agrees: " << c.turned;
    }
}

TEST_F (AppChainViewEqBank, TheDynamicEqHoldsSixBands)
{
    host.setChainJson (R"({"entries": [)" + repeated (R"({"type": "dynamic_eq"})", 5) + R"(, {"type": "comp"}]})");
    // Unlike an EQ band, which joins its family, the new dynamic band goes to the end of the
    // chain, behind the compressor.
    view->dynEqAdd (2500.0);
    EXPECT_EQ (types(), "dynamic_eq dynamic_eq dynamic_eq dynamic_eq dynamic_eq comp dynamic_eq");
    // The selection counts bands, not entries: the new one is the sixth band, index 5, but stands
    // at entry 6.
    EXPECT_EQ (dyn().selectedBand, 5);
    EXPECT_EQ (juce::JSON::toString (entries()[6], true),
               juce::JSON::toString (juce::JSON::parse (R"({"type": "dynamic_eq", "enabled": true, "freq_hz": 2500.0, "gain_db": -3.0,
                                                         "q": 2.0, "threshold_db": -24.0, "attack_ms": 20.0, "release_ms": 120.0})"), true));
    EXPECT_EQ (host.posts()[0], "/api/add_device?device_type=dynamic_eq");
    // Only the frequency is posted between the add and the order; the other starting values appear
    // in the chain entry alone.
    EXPECT_EQ (host.posts()[1], "/api/device_param?device_type=dynamic_eq&occurrence=5&param=freq_hz&value=2500.00");
    EXPECT_TRUE (host.posts()[2].startsWith ("/api/device_order?"));

    host.calls.clear();
    // This would be the seventh band. The refusal must come before any commit or post.
    view->dynEqAdd (300.0);
    EXPECT_EQ (status.joinIntoString ("|"), "the Dynamic EQ holds 6" + juce::String::fromUTF8 (" bands \xe2\x80\x94 remove one before adding another"));
    EXPECT_TRUE (host.calls.empty());

    // A refused chain takes no band through the face either.
    host.setChainJson (R"({"entries": []})");
    status.clear();
    view->addRefusal = [] { return juce::String ("a VCA has no devices"); };
    dyn().face.onAdd (300.0);
    EXPECT_EQ (status.joinIntoString ("|"), "a VCA has no devices");
    EXPECT_TRUE (host.calls.empty());
}

TEST_F (AppChainViewEqBank, PlacesOfASplitBankAndTheirTooltip)
{
    // The separator between trims, a dot outside ASCII with two spaces on either side, built from
    // UTF-8 to match the tooltip.
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    // The first two bands share tap 1 and the third has tap 3, beyond the compressor at 2, which
    // makes two places for three bands.
    chainWithTaps (R"([{"type": "eq"}, {"type": "eq"}, {"type": "comp"}, {"type": "eq"}])", { 1, 1, 2, 3 });
    eq().refresh (entries(), {});
    EXPECT_EQ (eq().placeCount, 2);
    EXPECT_EQ (eq().placesTooltip,
               "This EQ runs in 2 places - a device sits between its bands, and each part runs where it stands.\nOutput trims: "
               "+0.0 dB at this box" + dot + "+0.0 dB after Compressor"
               "\nThe Output readout is their TOTAL; turning it moves the first part's trim.");
    EXPECT_TRUE (eq().titleText().startsWith ("EQ  3 bands"));

    struct Case { const char* chain; std::initializer_list<int> taps; int places; const char* trims; };
    // Places follow the tap numbers, not mere neighbourhood: the tilt in the second case shares
    // tap 2 with both bands, so they run together. In the third, the second part begins with a
    // tilt at tap 3 and is still named after the compressor, the device that splits it off. With
    // all taps at 0 the bank counts as one place even though a compressor stands between the
    // bands.
    const Case cases[] = {
        { R"([{"type": "eq", "output_db": 1}, {"type": "eq", "output_db": 2}, {"type": "eq", "output_db": 3}])", { 1, 1, 1 }, 1, "" },
        { R"([{"type": "eq"}, {"type": "tilt"}, {"type": "eq"}])", { 2, 2, 2 }, 1, "" },
        { R"([{"type": "eq", "output_db": 1}, {"type": "comp"}, {"type": "tilt"}, {"type": "eq", "output_db": -2.5}])", { 1, 2, 3, 3 }, 2,
          "+1.0 dB at this box|-2.5 dB after Compressor" },
        { R"([{"type": "eq"}, {"type": "comp"}, {"type": "eq"}])", { 0, 0, 0 }, 1, "" },
    };

    for (const auto& c : cases)
    {
        chainWithTaps (c.chain, c.taps);
        eq().refresh (entries(), {});
        EXPECT_EQ (eq().placeCount, c.places) << c.chain;
        EXPECT_EQ (eq().placesTooltip.isEmpty(), c.places < 2) << c.chain;

        // The bar in the table stands for the separator, which keeps the expected text free of
        // non-ASCII bytes.
        if (c.places >= 2)
            EXPECT_TRUE (eq().placesTooltip.contains (juce::String (c.trims).replace ("|", dot))) << eq().placesTooltip;
    }

    chainWithTaps (R"([{"type": "eq", "output_db": 1}, {"type": "eq", "output_db": 2}, {"type": "eq", "output_db": 3}])", { 1, 1, 1 });
    eq().refresh (entries(), {});
    // 1 + 2 + 3 = 6 for the total and 2 + 3 = 5 without the first trim; bands running in one place
    // still add up all their trims.
    EXPECT_DOUBLE_EQ (eq().face.outputDb, 6.0);
    EXPECT_DOUBLE_EQ (eq().otherTrims, 5.0);
}

TEST_F (AppChainViewEqBank, BandsPowerAndSlopeReachTheFace)
{
    host.setChainJson (R"({"entries": [{"type": "eq", "enabled": false, "slope_db_oct": 12.9, "shape": "hpf", "freq_hz": 80},
                                       {"type": "eq", "enabled": false, "channel": "side"}]})");
    eq().refresh (entries(), {});
    // The power button is off only while all bands are off; switching on just one of the two,
    // below, lights it again.
    EXPECT_FALSE (eq().powerButton.getToggleState());
    ASSERT_EQ (eq().face.bands.size(), 2);
    // The slope is cut to a whole number, not rounded: 12.9 becomes 12.
    EXPECT_EQ (eq().face.bands[0].slope, 12);
    EXPECT_EQ (eq().face.bands[0].shape, "hpf");
    EXPECT_EQ (eq().face.bands[0].freq, 80.0);
    EXPECT_EQ (eq().face.bands[1].channel, "side");
    // A band's id is its position among the EQ bands, which the face uses to say which band it
    // means.
    EXPECT_EQ (eq().face.bands[1].id, 1);
    EXPECT_EQ (eq().face.bands[1].q, 1.0) << "the defaults fill what an entry leaves out";

    // Changes the chain's own object in place, so the next entries() already carries the new
    // value.
    host.chain["entries"][1].getDynamicObject()->setProperty ("enabled", true);
    eq().refresh (entries(), {});
    EXPECT_TRUE (eq().powerButton.getToggleState());

    host.setChainJson (R"({"entries": [{"type": "dynamic_eq", "enabled": false}]})");
    dyn().refresh (entries(), {});
    EXPECT_FALSE (dyn().powerButton.getToggleState());
}

TEST_F (AppChainViewEqBank, DynamicBandsSmoothTheirLiveMovesAndKeepASelection)
{
    // Readings are set for six bands, while the chain below holds seven, to reach the case of a
    // band without a reading.
    for (size_t k = 0; k < 6; ++k)
    {
        host.monitor.dynEqGainDb[k].store (-6.0f);
        host.monitor.dynEqLevelDb[k].store (-30.0f);
    }

    host.setChainJson (R"({"entries": [)" + repeated (R"({"type": "dynamic_eq"})", 7) + "]}");
    dyn().refresh (entries(), {});
    // The series start at 0 dB gain and -120 dB level. Half the way to -6 is -3, and half the way
    // from -120 to -30 is -75.
    EXPECT_FLOAT_EQ (dyn().liveGain[0], -3.0f) << "a gain reading below moves half the way";
    EXPECT_FLOAT_EQ (dyn().liveLevel[0], -75.0f) << "a level reading above moves half the way";
    host.monitor.dynEqGainDb[1].store (4.0f);
    host.monitor.dynEqLevelDb[1].store (-130.0f);

    dyn().refresh (entries(), {});
    // From -3 up to 4 is a distance of 7, a quarter of which gives -1.25. The level falls from -75
    // towards -130, a distance of 55, and 0.3 of that ends at -91.5.
    EXPECT_FLOAT_EQ (dyn().liveGain[1], -3.0f + 7.0f * 0.25f) << "a gain reading above moves a quarter";
    EXPECT_FLOAT_EQ (dyn().liveLevel[1], -75.0f - 55.0f * 0.3f) << "a level reading below moves 0.3";
    host.monitor.dynEqGainDb[1].store (-6.0f);
    host.monitor.dynEqLevelDb[1].store (-30.0f);

    // Each refresh takes only a share of the remaining distance, so it needs many of them before
    // the values can be compared closely with the readings.
    for (int i = 0; i < 60; ++i)
        dyn().refresh (entries(), {});

    ASSERT_EQ (dyn().face.bands.size(), 7);
    EXPECT_NEAR (dyn().liveGain[5], -6.0f, 0.001f);
    EXPECT_NEAR (dyn().liveLevel[5], -30.0f, 0.001f);
    // The tolerance is wider than for the series itself because the face may stay slightly behind
    // when the last steps are too small to show.
    EXPECT_NEAR (dyn().face.bands[5].liveLevel, -30.0f, 0.05f) << "the face takes moves it can show";
    // The seventh band has no reading, so the face shows it at rest: no gain change and the lowest
    // level.
    EXPECT_FLOAT_EQ (dyn().face.bands[6].liveGain, 0.0f);
    EXPECT_FLOAT_EQ (dyn().face.bands[6].liveLevel, -120.0f);

    // Band 4 is gone once only two are left, so the selection moves to the last one there is,
    // index 1, in the box and on the face alike.
    dyn().selectedBand = 4;
    host.setChainJson (R"({"entries": [)" + repeated (R"({"type": "dynamic_eq"})", 2) + "]}");
    dyn().refresh (entries(), {});
    EXPECT_EQ (dyn().selectedBand, 1);
    EXPECT_EQ (dyn().face.selected, 1);
    EXPECT_EQ (dyn().liveGain.size(), 7u) << "the smoothed series never shrink";

    const juce::Array<float> spectrum { -40.0f, -50.0f, -60.0f };
    // The spectrum reaches the face unchanged as its backdrop.
    dyn().refresh (entries(), spectrum);
    EXPECT_EQ (dyn().face.backdrop, spectrum);
}

TEST_F (AppChainViewEqBank, AHeldGraphIsNotRefreshed)
{
    host.setChainJson (R"({"entries": [{"type": "eq", "freq_hz": 100}, {"type": "comp"}]})");
    // This sync makes the box visible and fills its bands, which gives the held state below
    // something to keep.
    view->syncFromChain (entries(), {});
    ASSERT_TRUE (eq().isVisible());
    ASSERT_EQ (eq().bands.size(), 1);

    // The mouse helper works through a native window, so the view has to be on the desktop before
    // the helper is made.
    view->addToDesktop (0);
    view->setVisible (true);
    qtest::PeerMouse mouse (*view);
    auto& face = eq().face;
    // Three pixels inside the plot's corner, so the press lands on the graph itself and not on its
    // border.
    const auto at = face.layout().plot.getTopLeft().translated (3, 3);
    mouse.down (face, at);
    ASSERT_TRUE (eq().graphHeld());

    // The chain changes under the held mouse button, as when an edit arrives from elsewhere.
    // Refreshing now would pull the band away from the pointer.
    host.chain["entries"][0].getDynamicObject()->setProperty ("freq_hz", 900.0);
    view->syncFromChain (entries(), {});
    EXPECT_EQ (eq().bands[0].freq, 100.0) << "the held graph keeps what the user sees";

    mouse.up (face, at);
    ASSERT_FALSE (eq().graphHeld());
    // Written once more so that the result does not depend on anything the press and release did
    // to the entry. The next sync after the release must catch up without further prompting.
    host.chain["entries"][0].getDynamicObject()->setProperty ("freq_hz", 900.0);
    view->syncFromChain (entries(), {});
    EXPECT_EQ (eq().bands[0].freq, 900.0);
    view->removeFromDesktop();
}
