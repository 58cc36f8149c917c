// Changing the shape of a chain from the chain view on a recording host: adding one device
// (the strip's width, the three-band saturation, the arpeggiator, keyed devices, return
// devices, refusals), inserting ready entries at an index with their reports, and the add
// tile's menu built and answered.
#include "daw/content/DeviceFamilies.h"
#include "daw/devices/ChainOrder.h"
#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    using chainview_test::RecordingHost;

    // Every test edits a chain on a fresh recording host. The outcome is checked on several sides:
    // the chain itself, the commits and posts the host recorded, and what the callbacks were told.
    class DawChainViewStructure : public ::testing::Test
    {
    protected:
        RecordingHost host;
        std::unique_ptr<DeviceChainView> view;
        // What the view told the window, in order. Tests join these lists, so an extra report
        // fails a check just as a missing one does.
        juce::StringArray status, added, arps, instruments;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            view->nodeId = "Vox";
            view->onStatus = [this] (const juce::String& text) { status.add (text); };
            // The device and its occurrence are noted as "comp#2"; an occurrence of -1 stands for
            // a bank that is reported as a whole.
            view->onDeviceAdded = [this] (const juce::String& type, int occurrence) { added.add (type + "#" + juce::String (occurrence)); };
            view->onAddArp = [this] (const juce::String& type) { arps.add (type); };
            view->onAddInstrument = [this] (const juce::String& key) { instruments.add (key); };
        }

        // Destroys the view while the host and the lists its callbacks write to still exist.
        void TearDown() override { view.reset(); }

        /** The chain's entry types, in order. */
        juce::String types() const
        {
            juce::StringArray out;

            // A chain without an entries list gives a null array here and ends up as an empty
            // string.
            if (const auto* list = host.chain["entries"].getArray())
                for (const auto& e : *list)
                    out.add (e["type"].toString());

            return out.joinIntoString (" ");
        }

        // An empty string when nothing was posted, so a missing post fails the comparison and does
        // not index an empty list.
        juce::String lastPost() const               { return host.posts().isEmpty() ? juce::String() : host.posts()[host.posts().size() - 1]; }
        // Built from the chain as it stands at the moment of the call, so it has to be asked after
        // the edit whose order post it is compared with.
        juce::String orderNow() const               { return "/api/device_order?" + didudad::orderQuery (host.chain); }
        // The apostrophe of the refusal texts, given as UTF-8 bytes so that the comparison does
        // not depend on the encoding of the source.
        static juce::String rsquo()                 { return juce::String::fromUTF8 ("\xe2\x80\x99"); }
    };

    /** The items and section headers of a menu, top to bottom ("#HEADER", "id:label"). */
    juce::StringArray structureMenuLines (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;

        // The iterator stays on the top level, so the entries of a submenu would not be listed.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            // Headers are asked for first, because they have no id of their own. Anything else
            // with id 0, such as a separator, is left out.
            if (item.isSectionHeader)
                lines.add ("#" + item.text);
            else if (item.itemID != 0)
                lines.add (juce::String (item.itemID) + ":" + item.text);
        }

        return lines;
    }

    juce::StringArray structureMenuHeaders (const juce::PopupMenu& menu)
    {
        juce::StringArray headers;

        // An item's line starts with its number, so a leading "#" marks headers only, whatever the
        // label says.
        for (const auto& line : structureMenuLines (menu))
            if (line.startsWith ("#"))
                headers.add (line.substring (1));

        return headers;
    }
}

TEST_F (DawChainViewStructure, AddedDevicesGoAheadOfTheStripWidthOnlyOnTracks)
{
    struct Case { const char* node; const char* chain; const char* after; };
    // On tracks and buses the width stays last and a new device goes in front of it. On the master
    // and on returns it is a device like the others, so the new one goes to the end.
    const Case cases[] = {
        { "Vox", R"({"entries": [{"type": "gain"}, {"type": "eq"}, {"type": "width"}]})", "gain eq comp width" },
        { "bus:2", R"({"entries": [{"type": "width"}]})", "comp width" },
        { "master", R"({"entries": [{"type": "width"}]})", "width comp" },
        { "return:1", R"({"entries": [{"type": "width"}]})", "width comp" },
        { "Vox", R"({"entries": [{"type": "eq"}]})", "eq comp" },
    };

    for (const auto& c : cases)
    {
        view->nodeId = c.node;
        host.setChainJson (c.chain);
        added.clear();
        view->addDevice ("comp");
        EXPECT_EQ (types(), c.after) << c.node << " " << c.chain;
        // One commit is expected in each round, although the same host serves them all: the record
        // starts again with each new chain.
        EXPECT_EQ (host.count ("commit"), 1) << c.node;
        // The device is told first and the order last, so the receiver already knows the new
        // device when the order names it.
        EXPECT_EQ (host.posts()[0], "/api/add_device?device_type=comp") << c.node;
        EXPECT_EQ (lastPost(), orderNow()) << "the whole order follows";
        EXPECT_EQ (added.joinIntoString ("|"), "comp#0") << c.node;
    }

    // Two compressors are there already, numbered 0 and 1, so the added one is reported as number
    // 2.
    host.setChainJson (R"({"entries": [{"type": "comp"}, {"type": "comp"}]})");
    added.clear();
    view->addDevice ("comp");
    EXPECT_EQ (added.joinIntoString ("|"), "comp#2") << "the added device is the last of its type";
    // Both equalizer types are reported with -1, as their entries share one box and no single
    // occurrence can be pointed at.
    view->addDevice ("eq");
    EXPECT_EQ (added.joinIntoString ("|"), "comp#2|eq#-1") << "the bank as a whole";
    view->addDevice ("dynamic_eq");
    EXPECT_EQ (added.joinIntoString ("|"), "comp#2|eq#-1|dynamic_eq#-1");
}

TEST_F (DawChainViewStructure, TheStripWidthIsReportedAsTheStemsWidthAndOnlyOneFits)
{
    host.setChainJson (R"({"entries": [{"type": "comp"}]})");
    view->addDevice ("width");
    EXPECT_EQ (types(), "comp width");
    // The width is placed by the chain's order alone; it must not be tied to a plug-in.
    EXPECT_FALSE (host.entry (1).hasProperty ("after"));
    ASSERT_GE (host.posts().size(), 2);
    // The width goes out as a setting of the stem, with the starting values 1.0000 and 0, and not
    // as an added device.
    EXPECT_EQ (host.posts()[0], "/api/set_stem?width=1.0000&stereoize=0");
    EXPECT_FALSE (host.posts().joinIntoString ("|").contains ("add_device")) << "not told as a device";

    // A deep copy, so that the refusal below is worked out from the chain as it was before the
    // second attempt.
    const auto before = host.chain.clone();
    host.calls.clear();
    status.clear();
    view->addDevice ("width");
    EXPECT_EQ (types(), "comp width");
    EXPECT_EQ (host.count ("commit"), 0);
    // The expected text comes from the view's own function, so this checks that exactly that text
    // is shown once, not how it is worded.
    EXPECT_EQ (status.joinIntoString ("|"), DeviceChainView::capacityRefusal (before, "width", 1, "Vox"));
    EXPECT_TRUE (status[0].startsWith ("Vox")) << status[0];

    // On the master a width is an ordinary device, told as one.
    view->nodeId = "master";
    host.setChainJson (R"({"entries": []})");
    view->addDevice ("width");
    EXPECT_EQ (host.posts()[0], "/api/add_device?device_type=width");
}

TEST_F (DawChainViewStructure, AThreeBandSaturationCommitsTwiceAndSaysSo)
{
    host.setChainJson (R"({"entries": [{"type": "comp"}]})");
    // "mb_sat" never becomes an entry type. It adds an ordinary saturation and then switches that
    // entry to three bands, which is why there are two commits and the posts name "saturation".
    view->addDevice ("mb_sat");
    EXPECT_EQ (types(), "comp saturation");
    EXPECT_EQ (host.count ("commit"), 2) << "the saturation, then its bands";

    const auto sat = host.entry (1);
    // The same rule the bands follow: the device's own drive, 3 dB when the entry has none, held
    // to the range 0 to 24.
    const double drive = juce::jlimit (0.0, 24.0, (double) defaultDeviceEntry ("saturation").getProperty ("drive_db", 3.0));

    for (const char* band : { "low", "mid", "high" })
    {
        ASSERT_TRUE (sat[band].isObject()) << band;
        EXPECT_DOUBLE_EQ ((double) sat[band]["drive_db"], drive) << band;
        EXPECT_DOUBLE_EQ ((double) sat[band]["output_db"], 0.0);
        EXPECT_DOUBLE_EQ ((double) sat[band]["mix"], 1.0);
    }

    EXPECT_DOUBLE_EQ ((double) sat["crossover_lo_hz"], 150.0);
    EXPECT_DOUBLE_EQ ((double) sat["crossover_hi_hz"], 2000.0);

    // The order of the posts matters: the bands are switched on for occurrence 0, which the
    // receiver knows only after the device was added and put in its place.
    const auto posts = host.posts();
    ASSERT_EQ (posts.size(), 3) << posts.joinIntoString ("\n");
    EXPECT_EQ (posts[0], "/api/add_device?device_type=saturation");
    // Only the beginning is compared, because the list of "after" places follows in the same post.
    EXPECT_TRUE (posts[1].startsWith ("/api/device_order?order=comp#0,saturation#0"));
    EXPECT_EQ (posts[2], "/api/sat_multiband?occurrence=0&on=true");
    EXPECT_EQ (added.joinIntoString ("|"), "saturation#0");

    // Each band takes the device's drive, held to 0 … 24 dB; off takes the bands away.
    struct Case { const char* drive; double band; };
    // 30 is cut to 24 and -5 is raised to 0, while 7.5 passes unchanged. "null" stands for an
    // entry without a drive and falls back to 3.
    for (const auto& c : { Case { "30", 24.0 }, Case { "-5", 0.0 }, Case { "null", 3.0 }, Case { "7.5", 7.5 } })
    {
        host.setChainJson (juce::String (R"({"entries": [{"type": "saturation", "drive_db": )") + c.drive + "}]}");

        // A JSON null would leave the key there with an empty value. The key is removed, so that
        // the default for a missing drive is what gets tested. This works in place, as the host's
        // chain shares the object.
        if (juce::String (c.drive) == "null")
            host.chain["entries"][0].getDynamicObject()->removeProperty ("drive_db");

        view->setSatMultiband (0, true);
        EXPECT_DOUBLE_EQ ((double) host.entry (0)["mid"]["drive_db"], c.band) << c.drive;
    }

    // Switching off removes what switching on had written, the crossovers and the mix included, so
    // that the entry reads as a single-band saturation again.
    view->setSatMultiband (0, false);
    for (const char* key : { "low", "mid", "high", "crossover_lo_hz", "crossover_hi_hz", "mix" })
        EXPECT_FALSE (host.entry (0).hasProperty (key)) << key;
    EXPECT_EQ (lastPost(), "/api/sat_multiband?occurrence=0&on=false");
}

TEST_F (DawChainViewStructure, TheArpeggiatorIsHandedToTheWindowAndRefusalsChangeNothing)
{
    host.setChainJson (R"({"entries": [{"type": "comp"}]})");
    // The arpeggiator is not a chain entry here: the view passes the type on to the callback and
    // is done, so the chain is never touched.
    view->addDevice ("arp");
    EXPECT_EQ (arps.joinIntoString ("|"), "arp");
    EXPECT_TRUE (host.calls.empty()) << "no entry, no commit, no report";
    EXPECT_TRUE (added.isEmpty());

    struct Case { const char* node; const char* type; juce::String text; };
    // Not every node takes every device: a bus refuses a duck, a return refuses a width, and a VCA
    // refuses even a compressor. The text names the device by its label and the node by its id.
    const Case cases[] = {
        { "bus:1", "duck", "Duck can" + rsquo() + "t be added to bus:1" },
        { "return:2", "width", deviceLabel ("width") + " can" + rsquo() + "t be added to return:2" },
        { "vca:3", "comp", "Compressor can" + rsquo() + "t be added to vca:3" },
    };

    for (const auto& c : cases)
    {
        view->nodeId = c.node;
        host.setChainJson (R"({"entries": [{"type": "comp"}]})");
        status.clear();
        view->addDevice (c.type);
        EXPECT_EQ (status.joinIntoString ("|"), c.text);
        // A refused device leaves no trace at the host, neither a commit nor a post; the status
        // line is the only sign.
        EXPECT_TRUE (host.calls.empty()) << c.node;
    }

    // The window's refusal comes first, even before the arpeggiator.
    view->nodeId = "Vox";
    // From here on each attempt ends at this question, before the type is looked at. Two attempts
    // therefore give the same text twice, and the arpeggiator is not handed on.
    view->addRefusal = [] { return juce::String ("Vox is frozen"); };
    status.clear();
    arps.clear();
    view->addDevice ("arp");
    view->addDevice ("comp");
    EXPECT_EQ (status.joinIntoString ("|"), "Vox is frozen|Vox is frozen");
    EXPECT_TRUE (arps.isEmpty());
    EXPECT_TRUE (host.calls.empty());
}

TEST_F (DawChainViewStructure, KeyedDevicesFollowTheFirstKeyAndReturnDevicesComeInWet)
{
    host.setChainJson (R"({"entries": [{"type": "comp"}, {"type": "auto_filter", "key_stem_id": "Kick"},
                                       {"type": "duck", "key_stem_id": "Snare"}]})");
    // Two keys are in the chain, Kick and Snare. The first in chain order wins, even though it
    // belongs to another type of device than the one added.
    view->addDevice ("duck");
    EXPECT_EQ (host.entry (3)["key_stem_id"].toString(), "Kick");

    // With no keyed device in the chain, the new one keeps the key of its default entry.
    host.setChainJson (R"({"entries": [{"type": "comp"}]})");
    view->addDevice ("duck");
    EXPECT_EQ (host.entry (1)["key_stem_id"].toString(), defaultDeviceEntry ("duck")["key_stem_id"].toString());

    // The fallback -1 stands for a missing mix. It is used on both sides, so the comparison also
    // holds if the default entry has no mix.
    const double trackMix = (double) defaultDeviceEntry ("return_reverb").getProperty ("mix", -1.0);
    host.setChainJson (R"({"entries": []})");
    view->addDevice ("return_reverb");
    EXPECT_DOUBLE_EQ ((double) host.entry (0).getProperty ("mix", -1.0), trackMix);

    // On a return the same types come in with a mix of 1.0, whatever their default entry says.
    view->nodeId = "return:1";
    for (const char* type : { "return_reverb", "return_delay", "return_convolution" })
    {
        host.setChainJson (R"({"entries": []})");
        view->addDevice (type);
        EXPECT_DOUBLE_EQ ((double) host.entry (0)["mix"], 1.0) << type;
    }
}

TEST_F (DawChainViewStructure, InsertedEntriesReportTheirOccurrencesAndTheOrder)
{
    // One band at the front of two: it is the first, told as the third that came in.
    host.setChainJson (R"({"entries": [{"type": "eq", "freq_hz": 100}, {"type": "eq", "freq_hz": 200}]})");
    int first = -1;
    // The arguments after the entries are the limiter guard, a place for the occurrence of the
    // first new entry, and the index to insert at.
    ASSERT_TRUE (view->insertDeviceEntries ("eq", { juce::JSON::parse (R"({"type": "eq", "freq_hz": 50})") }, false, &first, 0));
    // The result counts in the new chain, where the inserted band is now the first one.
    EXPECT_EQ (first, 0);
    EXPECT_EQ ((double) host.entry (0)["freq_hz"], 50.0);
    EXPECT_EQ (host.count ("commit"), 1);
    // The receiver learned of the new band last and so counts it as number 2. The order then says
    // that number 2 goes in front of 0 and 1, and each "-" says that the entry follows no plug-in.
    EXPECT_EQ (lastPost(), "/api/device_order?order=eq#2,eq#0,eq#1&after=-,-,-");
    EXPECT_EQ (host.posts()[0], "/api/add_device?device_type=eq");

    // Past the end appends and tells the whole order.
    host.setChainJson (R"({"entries": [{"type": "comp"}, {"type": "gate"}, {"type": "comp"}, {"type": "eq"}, {"type": "clip"}]})");
    // An index past the end is no error; the entry is appended.
    ASSERT_TRUE (view->insertDeviceEntries ("comp", { juce::JSON::parse (R"({"type": "comp"})") }, false, &first, 1000));
    EXPECT_EQ (types(), "comp gate comp eq clip comp");
    // Compressors 0 and 1 stand at places 0 and 2, so the one appended at place 5 is occurrence 2.
    EXPECT_EQ (first, 2);
    EXPECT_EQ (lastPost(), orderNow());

    // The settings of each inserted entry are told with occurrence S + k, wherever it went.
    host.setChainJson (R"({"entries": [{"type": "comp", "threshold_db": -10}]})");
    // Two entries with values of their own, so that the posts show which settings went with which
    // occurrence.
    juce::Array<juce::var> two { juce::JSON::parse (R"({"type": "comp", "threshold_db": -20})"),
                                 juce::JSON::parse (R"({"type": "comp", "threshold_db": -30})") };
    ASSERT_TRUE (view->insertDeviceEntries ("comp", two, false, &first, 0));
    EXPECT_EQ (first, 0);
    const auto posts = host.posts().joinIntoString ("\n");
    // One compressor was there, so S is 1 and the new ones are told as 1 and 2, although they
    // stand at places 0 and 1. The order post at the end puts them there, so it has to come after
    // the settings.
    EXPECT_TRUE (posts.contains ("device_type=comp&occurrence=1&param=threshold_db&value=-20")) << posts;
    EXPECT_TRUE (posts.contains ("device_type=comp&occurrence=2&param=threshold_db&value=-30")) << posts;
    EXPECT_EQ (lastPost(), "/api/device_order?order=comp#1,comp#2,comp#0&after=-,-,-");
}

TEST_F (DawChainViewStructure, InsertionIndicesKeepTheWidthLastAndTheLimiterGuard)
{
    // The guard keeps what is inserted ahead of a limiter. An index of -1 asks for no particular
    // place, which means the end unless the guard or a strip width says otherwise.
    struct Case { const char* node; const char* chain; const char* type; bool guard; int index; const char* after; };
    // Index 2 is the end of the first two chains. A limiter may go there, but guarded compressors
    // are drawn back in front of the limiter at 0. Without the guard they land behind it. On a
    // track, index 5 is past the end, yet the width stays last.
    const Case cases[] = {
        { "master", R"([{"type": "limiter"}, {"type": "comp"}])", "limiter", true, 2, "limiter comp limiter limiter" },
        { "master", R"([{"type": "limiter"}, {"type": "comp"}])", "comp", true, 2, "comp comp limiter comp" },
        { "master", R"([{"type": "eq"}, {"type": "limiter"}])", "comp", true, -1, "eq comp comp limiter" },
        { "master", R"([{"type": "eq"}, {"type": "limiter"}])", "comp", false, -1, "eq limiter comp comp" },
        { "Vox", R"([{"type": "eq"}, {"type": "width"}])", "comp", false, 5, "eq comp comp width" },
    };

    for (const auto& c : cases)
    {
        view->nodeId = c.node;
        host.setChainJson (juce::String ("{\"entries\": ") + c.chain + "}");
        const juce::String entry = juce::String ("{\"type\": \"") + c.type + "\"}";
        // The entry is parsed twice, since two copies of one var would be the same object standing
        // in the chain at two places.
        ASSERT_TRUE (view->insertDeviceEntries (c.type, { juce::JSON::parse (entry), juce::JSON::parse (entry) }, c.guard, nullptr, c.index))
            << c.chain << " " << c.type;
        EXPECT_EQ (types(), c.after) << c.node << " " << c.chain << " " << c.type << " " << c.index;
    }

    // An inserted strip width stays where it is put, and is told as the stem's width with
    // its on state.
    view->nodeId = "Vox";
    host.setChainJson (R"({"entries": [{"type": "eq"}]})");
    ASSERT_TRUE (view->insertDeviceEntries ("width", { juce::JSON::parse (R"({"type": "width", "width": 1.5, "enabled": false})") },
                                            false, nullptr, 0));
    EXPECT_EQ (types(), "width eq");
    EXPECT_TRUE (host.posts()[0].startsWith ("/api/set_stem?width=1.5000&stereoize=")) << host.posts()[0];
    EXPECT_TRUE (host.posts()[0].endsWith ("&width_on=0")) << host.posts()[0];
}

TEST_F (DawChainViewStructure, InsertionRefusalsAndAQuietHost)
{
    host.setChainJson (R"({"entries": [{"type": "comp"}]})");
    // An empty list is turned down as well, and without a status text, as the check on the next
    // refusal shows: it finds its own text alone.
    EXPECT_FALSE (view->insertDeviceEntries ("comp", {}, false, nullptr, -1));

    view->nodeId = "return:1";
    EXPECT_FALSE (view->insertDeviceEntries ("duck", { juce::JSON::parse (R"({"type": "duck"})") }, false, nullptr, -1));
    // The wording differs from that of addDevice(), which says "be added to"; here the entries
    // already exist and look for a place to live.
    EXPECT_EQ (status.joinIntoString ("|"), "Duck can" + rsquo() + "t live on return:1");

    status.clear();
    // Three are in the chain already, and two more are over the limit. The request is refused as a
    // whole: nothing is committed.
    host.setChainJson (R"({"entries": [{"type": "deess"}, {"type": "deess"}, {"type": "deess"}]})");
    const auto full = host.chain.clone();
    juce::Array<juce::var> two { juce::JSON::parse (R"({"type": "deess"})"), juce::JSON::parse (R"({"type": "deess"})") };
    EXPECT_FALSE (view->insertDeviceEntries ("deess", two, false, nullptr, -1));
    EXPECT_EQ (status.joinIntoString ("|"), DeviceChainView::capacityRefusal (full, "deess", 2, "return:1"));
    EXPECT_TRUE (host.calls.empty());

    // No port: nothing told, yet the chain changes and the strip is built again.
    host.port = 0;
    host.setChainJson (R"({"entries": [{"type": "comp"}]})");
    // Read before the insertion, so that a rebuild caused by it shows as a higher number.
    const int rebuildsBefore = view->rebuilds;
    ASSERT_TRUE (view->insertDeviceEntries ("eq", { juce::JSON::parse (R"({"type": "eq"})") }, false, nullptr, 0));
    EXPECT_EQ (types(), "eq comp");
    EXPECT_EQ (host.count ("post"), 0);
    EXPECT_EQ (host.count ("commit"), 1);
    // The rebuild is posted and not done within the call, so the message loop has to run before it
    // can be seen.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return view->rebuilds > rebuildsBefore; }, 3000));
}

TEST_F (DawChainViewStructure, TypesByFamilySortWithinAFamilyAndKeepTheirIds)
{
    juce::PopupMenu menu;
    DeviceChainView::addDeviceTypesByFamily (menu, { "utility", "comp", "gain" }, 1);
    // An id is the first id plus the place in the given list, not the place in the menu: comp is
    // second in the list and keeps id 2 although it is shown first. A type without a family of its
    // own goes under OTHER, at the end.
    EXPECT_EQ (structureMenuLines (menu).joinIntoString ("|"),
               "#DYNAMICS|2:Compressor|#UTILITY|1:" + deviceLabel ("utility") + "|#OTHER|3:" + deviceLabel ("gain"));

    juce::PopupMenu sorted;
    DeviceChainView::addDeviceTypesByFamily (sorted, { "ott", "comp", "limiter" }, 10);
    const auto lines = structureMenuLines (sorted);
    // One header and three items, which shows that the three types share one family.
    ASSERT_EQ (lines.size(), 4);
    juce::StringArray labels { deviceLabel ("ott"), deviceLabel ("comp"), deviceLabel ("limiter") };
    // Sorted without regard to case, by the labels as shown and not by the type names.
    labels.sort (true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (lines[i + 1].endsWith (":" + labels[i])) << lines.joinIntoString ("|");

    juce::PopupMenu none;
    // No types means no headers either, so the menu stays empty.
    DeviceChainView::addDeviceTypesByFamily (none, {}, 1);
    EXPECT_EQ (none.getNumItems(), 0);
}

TEST_F (DawChainViewStructure, TheAddMenuOffersInstrumentsWhereTheChainMayHoldThem)
{
    // The node, whether its chain belongs to an audio track, whether an instrument already stands
    // on it, and which of the two sections must then appear.
    struct Case { const char* node; bool audio; bool instrument; bool midiFx; bool instruments; };
    const Case cases[] = {
        { "master", false, false, false, false },
        { "bus:1", false, false, false, false },
        { "return:1", false, false, false, false },
        { "Keys", false, true, true, false },
        { "Keys", false, false, true, true },
        { "Vox", true, false, false, false },
        { "rack:Glue#3", false, false, true, true },
    };

    for (const auto& c : cases)
    {
        view->nodeId = c.node;
        // The flag is copied into the callback, so it does not refer to the loop's variable once
        // the round is over.
        view->isAudioTrackChain = [audio = c.audio] { return audio; };
        // The plug-ins are put straight into the view's list, because no sync runs here that would
        // fetch them.
        view->pluginItems.clear();

        if (c.instrument)
            view->pluginItems.add (juce::JSON::parse (R"({"index": 0, "name": "Synth", "kind": "instrument"})"));

        juce::StringArray types;
        const auto menu = view->buildAddMenu (types);
        const auto headers = structureMenuHeaders (menu);
        // The filled list is what turns an id back into a type later: id 1 is its first type, so
        // it has to match the node's addable types in order.
        EXPECT_EQ (types, DeviceChainView::addableTypesFor (c.node)) << c.node;
        EXPECT_EQ (headers.contains ("MIDI FX"), c.midiFx) << c.node;
        EXPECT_EQ (headers.contains ("INSTRUMENTS"), c.instruments) << c.node << " " << headers.joinIntoString ("|");

        // Any other header has to come from the family table, so a misspelt or unknown section
        // fails here.
        for (const auto& h : headers)
            if (h != "MIDI FX" && h != "INSTRUMENTS" && h != "OTHER")
                EXPECT_TRUE (std::any_of (deviceFamilies().begin(), deviceFamilies().end(),
                                          [&h] (const DeviceFamily& f) { return f.header == h; }))
                    << h;

        if (c.instruments)
        {
            // The extra items are numbered on from the types: with n types the arpeggiator is n +
            // 1, followed by synth, sampler and drum kit up to n + 4.
            const int n = types.size();
            const auto lines = structureMenuLines (menu);
            EXPECT_TRUE (lines.contains (juce::String (n + 1) + ":" + deviceLabel ("arp")));
            EXPECT_TRUE (lines.contains (juce::String (n + 2) + ":Synth (4OSC)"));
            EXPECT_TRUE (lines.contains (juce::String (n + 3) + ":Sampler"));
            EXPECT_TRUE (lines.contains (juce::String (n + 4) + ":Drum Kit"));
        }
    }
}

TEST_F (DawChainViewStructure, TheAddMenusAnswerAddsPicksAndIgnoresAGoneView)
{
    view->nodeId = "Keys";
    host.setChainJson (R"({"entries": []})");
    juce::StringArray types;
    (void) view->buildAddMenu (types);
    const int n = types.size();
    // The answer is kept apart from the menu and called by hand, as if the user had picked an
    // item. It is made with the same list of types the menu was built from.
    auto answer = view->addMenuAnswer (types);

    // Ids start at 1, because 0 means that the menu was dismissed.
    answer (types.indexOf ("comp") + 1);
    // The local list hides the fixture's method of the same name, hence the explicit this.
    EXPECT_EQ (this->types(), "comp");
    answer (n + 1);
    EXPECT_EQ (arps.joinIntoString ("|"), "arp");
    answer (n + 2);
    answer (n + 3);
    answer (n + 4);
    EXPECT_EQ (instruments.joinIntoString ("|"), "synth|sampler|drums");
    answer (0);
    // n + 4 is the last extra item, so n + 5 belongs to nothing and is ignored.
    answer (n + 5);
    EXPECT_EQ (this->types(), "comp") << "a dismissed menu or a stray id adds nothing";

    host.calls.clear();
    // A menu can still be open when its view goes away. The answer has to notice this itself, for
    // a device as well as for an instrument.
    view.reset();
    answer (types.indexOf ("gate") + 1);
    answer (n + 2);
    EXPECT_TRUE (host.calls.empty());
    EXPECT_EQ (instruments.size(), 3);
}

TEST_F (DawChainViewStructure, TheAddMenuOffersHostedEffectsOnTracksBusesAndReturns)
{
    // This hides the fixture's list of added devices: in this test, "added" holds the plug-in
    // names the view asked for.
    std::vector<juce::String> added;
    view->onAddPlugin = [&] (const juce::String& name) { added.push_back (name); };
    view->addablePlugins = [] { return juce::StringArray { "Alpha EQ", "Zeta Verb" }; };
    host.setChainJson (R"({"entries": []})");

    struct Case { const char* node; bool offered; };
    for (auto c : { Case { "Vox", true }, Case { "bus:b1", true }, Case { "return:r1", true },
                    Case { "master", false }, Case { "rack:Kit#7", false } })
    {
        view->nodeId = c.node;
        juce::StringArray types;
        const auto lines = structureMenuLines (view->buildAddMenu (types));
        // The place of the section's header, or -1 when there is none; the lines below count from
        // it.
        const auto at = lines.indexOf ("#PLUG-INS");
        EXPECT_EQ (at >= 0, c.offered) << c.node << ": " << lines.joinIntoString ("|");

        if (! c.offered)
        {
            EXPECT_FALSE (lines.contains (juce::String (DeviceChainView::pluginItemBase) + ":Alpha EQ")) << c.node;
            continue;
        }

        // After the built-in devices, in the order given.
        EXPECT_EQ (lines[at + 1], juce::String (DeviceChainView::pluginItemBase) + ":Alpha EQ") << c.node;
        EXPECT_EQ (lines[at + 2], juce::String (DeviceChainView::pluginItemBase + 1) + ":Zeta Verb") << c.node;
        EXPECT_TRUE (lines.indexOf (juce::String (types.indexOf ("comp") + 1) + ":" + deviceLabel ("comp")) < at) << c.node;

        added.clear();
        auto answer = view->addMenuAnswer (types);
        answer (DeviceChainView::pluginItemBase + 1);
        // Two names are offered, with offsets 0 and 1, so offset 2 is past the list and must be
        // ignored.
        answer (DeviceChainView::pluginItemBase + 2);
        ASSERT_EQ (added.size(), 1u) << c.node << ": a stray id adds nothing";
        EXPECT_EQ (added[0], "Zeta Verb") << c.node;
    }

    // Without any scanned plug-in there is no section.
    view->nodeId = "Vox";
    // The callback is still set but gives no names, and then the header is left out too.
    view->addablePlugins = [] { return juce::StringArray(); };
    juce::StringArray types;
    EXPECT_FALSE (structureMenuLines (view->buildAddMenu (types)).contains ("#PLUG-INS"));
}
