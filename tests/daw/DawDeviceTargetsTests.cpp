// Device targets split and joined, their ranges and the range cache; the parser of the
// assistant's parameter writes; a rack's chains derived from its wiring; and the rides of a
// built-in device deleted, counted and carried with moved entries.
#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceParamClamps.h"
#include "daw/devices/DeviceParamWrites.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChains.h"
#include "daw/session/DawDeviceTargets.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawNativeRides.h"

#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/support/EditFixture.h"

#include <gtest/gtest.h>

namespace
{
    namespace te = tracktion::engine;

    // The expected parts are given for failing rows too, because a target that has a dot but lacks
    // its device or field still fills the outputs.
    struct SplitRow
    {
        const char* text;
        bool ok;
        const char* type;
        int occurrence;
        bool isExplicit;
        const char* field;
    };
}

TEST (DawDeviceTargets, SplitAtTheLastDotAndTheFirstHash)
{
    // In "a#1#2.b.c" the last dot leaves "c" as the field, the first hash ends the type "a", and
    // "1#2.b" is read as a number up to its first other character, giving 1. "#x" reads as 0 but
    // still counts as explicit.
    const SplitRow rows[] = {
        { "comp.threshold_db", true, "comp", 0, false, "threshold_db" },
        { "comp#2.ratio", true, "comp", 2, true, "ratio" },
        { "eq#0.freq_hz", true, "eq", 0, true, "freq_hz" },
        { "a#1#2.b.c", true, "a", 1, true, "c" },
        { "comp#x.ratio", true, "comp", 0, true, "ratio" },
        { ".gain_db", false, "", 0, false, "gain_db" },
        { "comp.", false, "comp", 0, false, "" },
        { "send#1.send_db", true, "send", 1, true, "send_db" },
    };

    for (auto& row : rows)
    {
        // The start values differ from what the rows expect, and isExplicit starts as the
        // opposite, so an output that was not written fails the row.
        juce::String type ("?"), field ("?");
        int occurrence = -7;
        bool isExplicit = ! row.isExplicit;
        EXPECT_EQ (dawsession::splitDeviceTarget (row.text, type, occurrence, isExplicit, field), row.ok) << row.text;
        EXPECT_EQ (type, row.type) << row.text;
        EXPECT_EQ (occurrence, row.occurrence) << row.text;
        EXPECT_EQ (isExplicit, row.isExplicit) << row.text;
        EXPECT_EQ (field, row.field) << row.text;

        // These two rows lose text when split and cannot join back to it: they would give "a#1.c"
        // and "comp#0.ratio".
        if (row.ok && juce::String (row.text) != "a#1#2.b.c" && juce::String (row.text) != "comp#x.ratio")
            EXPECT_EQ (dawsession::joinDeviceTarget (type, occurrence, isExplicit, field), row.text) << "joins back";
    }

    // No "." at all: nothing is written.
    juce::String type ("kept"), field ("kept");
    int occurrence = 9;
    bool isExplicit = true;
    EXPECT_FALSE (dawsession::splitDeviceTarget ("gain_db", type, occurrence, isExplicit, field));
    EXPECT_EQ (type + field + juce::String (occurrence) + (isExplicit ? "e" : "-"), "keptkept9e");

    // An occurrence above 0 is written even when it is not marked explicit, since "comp.ratio"
    // would be read as the first compressor. For 0 the flag decides between "comp#0" and "comp",
    // which keeps the user's spelling.
    EXPECT_EQ (dawsession::joinDeviceTarget ("comp", 1, false, "ratio"), "comp#1.ratio");
    EXPECT_EQ (dawsession::joinDeviceTarget ("comp", 0, false, "threshold_db"), "comp.threshold_db");
}

TEST (DawDeviceTargets, RangesComeFromTheTableElseTheFallbackByField)
{
    struct Row { const char* target; float lo, hi; };
    // The fallback looks at the field alone, so an unknown device's ratio gets 1 to 20 where the
    // compressor's own row gives 1 to 10. An unknown field gets -24 to 12, and so does a text
    // without a dot, even one that spells a known field such as gain_db.
    const Row rows[] = {
        { "gain.gain_db", -60.0f, 6.0f },  { "eq#3.q", 0.1f, 40.0f },          { "send#0.send_db", -60.0f, 0.0f },
        { "nothing.send_db", -60.0f, 6.0f }, { "nothing.foo", -24.0f, 12.0f }, { "gain_db", -24.0f, 12.0f },
        { "comp#1.ratio", 1.0f, 10.0f },   { "nothing.ratio", 1.0f, 20.0f },   { "limiter.ceiling_dbtp", -6.0f, -1.0f },
    };

    for (auto& row : rows)
    {
        const auto r = dawsession::deviceTargetRangeUncached (row.target);
        EXPECT_FLOAT_EQ (r.getStart(), row.lo) << row.target;
        EXPECT_FLOAT_EQ (r.getEnd(), row.hi) << row.target;
        // The cached lookup must agree with the computed one, both when it fills the cache and
        // when it answers from it.
        EXPECT_EQ (dawsession::deviceTargetRange (row.target), r) << row.target;
    }

    // Every table row answers its own range, whatever the occurrence.
    for (int i = 0; i < kDeviceParamClampCount; ++i)
    {
        // This also keeps the table free of two rows with the same type and parameter but
        // different ranges: one of them could not answer with its own.
        const auto& row = kDeviceParamClamps[i];
        const auto target = juce::String (row.type) + "#2." + row.param;
        EXPECT_EQ (dawsession::deviceTargetRange (target), juce::Range<float> (row.lo, row.hi)) << target;
    }
}

TEST (DawDeviceTargets, TheRangeCacheHoldsOneEntryPerText)
{
    // The cache outlives a single test, so sizes are compared as differences. The probe text must
    // be one that nothing else asks for, or the first request would find it there and add no
    // entry.
    const auto before = dawsession::deviceTargetRangeCacheSize();
    const auto ratio = dawsession::deviceTargetRange ("cacheprobe.ratio");
    EXPECT_EQ (dawsession::deviceTargetRangeCacheSize(), before + 1);
    EXPECT_EQ (dawsession::deviceTargetRange ("cacheprobe.ratio"), ratio);
    EXPECT_EQ (dawsession::deviceTargetRangeCacheSize(), before + 1) << "asked twice, computed once";

    const auto a = dawsession::deviceTargetRange ("mb_comp.release_ms");
    // The size is taken after the first request because an earlier test may already have cached
    // that text. The key is the whole text, so the same parameter under another occurrence takes
    // an entry of its own despite the equal range.
    const auto grown = dawsession::deviceTargetRangeCacheSize();
    const auto b = dawsession::deviceTargetRange ("mb_comp#1.release_ms");
    EXPECT_EQ (a, b);
    EXPECT_EQ (dawsession::deviceTargetRangeCacheSize(), grown + 1) << "two texts, two entries";
}

TEST (DawDeviceTargets, WritesParseTheirTargetAndValue)
{
    struct Row { const char* target; juce::var value; const char* parsed; const char* error; };
    // Parsed rows read type|occurrence|field|value|word. The split here is at the first dot, so
    // "comp.a.b" has the field "a.b", whereas splitDeviceTarget cuts at the last one. A word field
    // refuses a number, even one that could be an index, and a refusal quotes the target with its
    // spaces.
    const Row rows[] = {
        { "comp#1.threshold_db", -20, "comp|1|threshold_db|-20|", nullptr },
        { " comp.ratio ", 4, "comp|0|ratio|4|", nullptr },
        { "comp.ratio", "2.5", "comp|0|ratio|2.5|", nullptr },
        { "comp.mix", "off", "comp|0|mix|0|", nullptr },
        { "eq.shape", " Peak ", "eq|0|shape|0|peak", nullptr },
        { "eq#2.channel", "SIDE", "eq|2|channel|0|side", nullptr },
        { "comp.a.b", 1, "comp|0|a.b|1|", nullptr },
        { "eq.shape", 3, nullptr, "\"eq.shape\" is one of peak|low_shelf|high_shelf|hpf|lpf|notch|bandpass|tilt_shelf" },
        { "comp.channel", "left", nullptr, "\"comp.channel\" is one of stereo|mid|side" },
        { "comp", 1, nullptr, "target \"comp\" needs a <device>.<field>" },
        { ".ratio", 1, nullptr, "target \".ratio\" needs a <device>.<field>" },
        { " comp ", 1, nullptr, "target \" comp \" needs a <device>.<field>" },
        { "comp.", 1, nullptr, "target \"comp.\" needs a <device>.<field>" },
    };

    for (auto& row : rows)
    {
        std::vector<DeviceParamWrite> writes;
        juce::String error;
        const bool ok = parseDeviceParamWrite (row.target, row.value, writes, error);
        EXPECT_EQ (ok, row.parsed != nullptr) << row.target;

        if (row.parsed != nullptr)
        {
            ASSERT_EQ (writes.size(), 1u) << row.target;
            const auto& w = writes.front();
            EXPECT_EQ (w.target, juce::String (row.target).trim());
            EXPECT_EQ (w.type + "|" + juce::String (w.occurrence) + "|" + w.field + "|" + juce::String (w.value) + "|" + w.word, row.parsed);
            EXPECT_EQ (w.isWord(), w.word.isNotEmpty());
        }
        else
        {
            // A refused write adds nothing to the list, so no half-filled entry is left behind for
            // the caller.
            EXPECT_TRUE (writes.empty());
            EXPECT_EQ (error, row.error);
        }
    }
}

TEST (DawDeviceTargets, OneBadWriteRefusesTheWholeRequest)
{
    juce::String error;
    // gate.ratio is accepted although no chain is given: parsing checks the form of a target, and
    // whether such a device exists is settled later, when the writes are resolved.
    auto writes = deviceParamWrites (juce::JSON::parse (R"({"params": {"comp.ratio": 4, "eq.freq_hz": 1000}, "target": "gate.ratio", "value": 2})"), error);
    ASSERT_EQ (writes.size(), 3u);
    EXPECT_EQ (writes[0].target + " " + writes[1].target + " " + writes[2].target, "comp.ratio eq.freq_hz gate.ratio");
    EXPECT_TRUE (error.isEmpty());

    // comp.ratio is valid and comes before the bad shape, yet it is dropped too. Returning it
    // would let a caller apply half of the request.
    writes = deviceParamWrites (juce::JSON::parse (R"({"params": {"comp.ratio": 4, "eq.shape": 1}, "target": "gate.ratio", "value": 2})"), error);
    EXPECT_TRUE (writes.empty());
    EXPECT_TRUE (error.startsWith ("\"eq.shape\" is one of")) << error;
}

//==============================================================================
namespace
{
    // Builds racks by hand and reads their derived chains back as short text. The ride and entry
    // tests use the same fixture for its edit and its registered device types.
    class DawDeviceTargetRacks : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            qtest::EditTest::SetUp();
            // The tests below create a DeviceChainPlugin by its type name, so the registration
            // happens before any of them runs.
            dawsession::registerNativeNodes (*engine);
            rack = edit->getRackList().addNewRackType();
        }

        // A volume plug-in stands in for any device. What makes it a tail is the chainTail
        // property on its state, not its type or its wiring.
        te::Plugin* add (bool tail = false)
        {
            auto p = edit->getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {});
            if (tail)
                p->state.setProperty (storedids::chainTail, true, nullptr);
            EXPECT_TRUE (rack->addPlugin (p, {}, false));
            return p.get();
        }

        // Null stands for the rack itself, as an empty item ID: as the source it is the rack's
        // input, as the destination its output. One connection on pin 0 is enough to link two
        // plug-ins here.
        void wire (te::Plugin* from, te::Plugin* to)
        {
            rack->addConnection (from != nullptr ? from->itemID : te::EditItemID(), 0, to != nullptr ? to->itemID : te::EditItemID(), 0);
        }

        /** The chains as "[A B|T]" with one letter per plug-in in list order. */
        juce::String chains()
        {
            // The letter comes from the plug-in's place in the rack, so it follows the order of
            // the add() calls and not the wiring. A tail added third is C, wherever its chain
            // comes out.
            const auto plugins = rack->getPlugins();
            auto letter = [&plugins] (te::Plugin* p) { return juce::String::charToString ((juce::juce_wchar) ('A' + plugins.indexOf (p))); };
            juce::String out;

            for (auto& chain : dawrack::deriveChains (*rack))
            {
                juce::StringArray names;
                for (auto* p : chain.plugins)
                    names.add (letter (p));
                out << "[" << names.joinIntoString (" ") << (chain.tail != nullptr ? "|" + letter (chain.tail) : juce::String()) << "]";
            }

            return out;
        }

        te::RackType::Ptr rack;
    };
}

TEST_F (DawDeviceTargetRacks, ASerialRunEndsInItsTail)
{
    auto* a = add();
    auto* b = add();
    auto* t = add (true);
    wire (nullptr, a);
    wire (a, b);
    wire (b, t);
    wire (t, nullptr);
    EXPECT_EQ (chains(), "[A B|C]");
}

TEST_F (DawDeviceTargetRacks, ATailAloneIsAChainWithoutPlugIns)
{
    auto* t = add (true);
    wire (nullptr, t);
    wire (t, nullptr);
    // This connection has the empty ID at both ends. Taken for the start of a chain, it would add
    // an empty "[]" beside the tail's own.
    wire (nullptr, nullptr);
    EXPECT_EQ (chains(), "[|A]") << "input straight to output is no head";
}

TEST_F (DawDeviceTargetRacks, ASplitEndsTheWalk)
{
    auto* a = add();
    auto* b = add();
    auto* c = add();
    auto* d = add();
    wire (nullptr, a);
    wire (a, b);
    wire (a, c);
    wire (b, d);
    // A feeds two plug-ins, so its chain stops at A. B and D still come out apart although B feeds
    // nothing but D: a link behind a split is not joined into a chain.
    EXPECT_EQ (chains(), "[A][B][C][D]");
}

TEST_F (DawDeviceTargetRacks, ChainsFollowTheirTailsPlaces)
{
    // A → F (a tail at 5) and E → C (a tail at 2): the chain whose tail sits at 2 comes
    // first, whatever the places of the first plug-ins; B and D stand alone at 1 and 3.
    auto* a = add();
    add();
    auto* t1 = add (true);
    add();
    auto* e = add();
    auto* t2 = add (true);
    wire (nullptr, a);
    wire (a, t2);
    wire (nullptr, e);
    wire (e, t1);
    // The places compared are B at 1, the tail C at 2, D at 3 and the tail F at 5. Sorting by
    // first plug-ins would put A, at 0, in front.
    EXPECT_EQ (chains(), "[B][E|C][D][A|F]");
}

TEST_F (DawDeviceTargetRacks, AnUnwiredRackIsOneChainPerPlugIn)
{
    add();
    // A tail without wires still fills the tail's side of its chain and leaves the plug-in side
    // empty, hence "[|B]".
    add (true);
    add();
    EXPECT_EQ (chains(), "[A][|B][C]");
}

TEST_F (DawDeviceTargetRacks, RidesAreCountedAndDeletedByTheirRecords)
{
    // The record names more than the chain below will hold: no threshold lane is written and
    // knee_db is not mapped. Clearing has to pass over such names without harm.
    const auto rides = juce::JSON::parse (R"({"type": "comp", "occ": 0,
        "lanes": [{"param": "comp.ratio", "points": []}, {"param": "comp.threshold_db", "points": []}],
        "modifiers": [{"target": "comp.ratio"}],
        "controllers": [{"param": "comp.knee_db", "controller": 65543, "channel": 1}]})");
    // Two lanes, one modifier and one controller make 4. In the next line "lanes" is a number
    // instead of a list and counts as nothing, which leaves the one modifier.
    EXPECT_EQ (dawsession::countNativeRides (rides), 4);
    EXPECT_EQ (dawsession::countNativeRides (juce::JSON::parse (R"({"lanes": 3, "modifiers": [{}]})")), 1);
    EXPECT_EQ (dawsession::countNativeRides ({}), 0);

    auto node = edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
    // Casting to a reference throws if the cache made another type, so the test stops here and not
    // at a later use of the chain.
    auto& chain = dynamic_cast<te::DeviceChainPlugin&> (*node);
    te::getAudioTracks (*edit)[0]->pluginList.insertPlugin (node, 0);

    const auto points = juce::JSON::parse (R"([{"t_s": 0, "value": 2}])");
    ASSERT_TRUE (chain.writeAutomation ("comp.ratio", points, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    ASSERT_TRUE (chain.writeAutomation ("eq#0.q", points, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    ASSERT_TRUE (chain.addModifier (juce::JSON::parse (R"({"target": "comp.ratio", "depth": 1})")));

    // Another parameter is mapped; the record's one is not.
    auto other = chain.scalarParamFor ("eq#0.q");
    ASSERT_NE (other, nullptr);
    // The mapping sits on a parameter that the record does not name. Its stored XML is kept as
    // text and compared after the clearing, so a deletion that reached beyond the record's own
    // parameters would show.
    dawsession::mapMidiControllerId (*edit, *other, 65536 + 9, 1);
    const auto stored = edit->state.getChildWithName ("CONTROLLERMAPPINGS").toXmlString();

    dawsession::clearNativeRides (chain, rides);
    EXPECT_TRUE (chain.lanePoints ("comp.ratio").empty());
    EXPECT_EQ (chain.lanePoints ("eq#0.q").size(), 1u) << "a lane the record does not name stays";
    EXPECT_TRUE (chain.getModifiers().empty());
    EXPECT_EQ (edit->state.getChildWithName ("CONTROLLERMAPPINGS").toXmlString(), stored);
}

TEST_F (DawDeviceTargetRacks, MovedEntriesAreAppendedAsOneStep)
{
    auto node = edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
    auto& chain = dynamic_cast<te::DeviceChainPlugin&> (*node);
    te::getAudioTracks (*edit)[0]->pluginList.insertPlugin (node, 0);
    chain.setChainUndoable (juce::JSON::parse (R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "comp"}, {"type": "eq"}]})"));

    auto entryTypes = [&chain]
    {
        juce::StringArray out;
        // The description is held in a local because getArray() returns a pointer into it; taken
        // from a temporary, the list would be gone before the loop ran.
        const auto description = chain.getChainVar();
        if (auto* list = description["entries"].getArray())
            for (auto& e : *list)
                out.add (e["type"].toString());
        return out.joinIntoString (" ");
    };

    ASSERT_EQ (entryTypes(), "gain comp eq");
    // The new transaction separates the append from the undoable setup above. Without it, the
    // single undo below could take back the first three entries as well.
    edit->getUndoManager().beginNewTransaction ("move");
    juce::Array<juce::var> moved { juce::JSON::parse (R"({"type": "limiter"})"), juce::JSON::parse (R"({"type": "gate"})") };
    // The result is the index of the first appended entry, which equals the number of entries
    // before: 3. One undo then has to remove both new entries together.
    EXPECT_EQ (dawsession::appendNativeEntries (chain, moved), 3);
    EXPECT_EQ (entryTypes(), "gain comp eq limiter gate");

    ASSERT_TRUE (edit->getUndoManager().undo());
    EXPECT_EQ (entryTypes(), "gain comp eq");
}

TEST_F (DawDeviceTargetRacks, AChainNeverGivenADescriptionAppendsToTheEnginesOwn)
{
    auto node = edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
    auto& chain = dynamic_cast<te::DeviceChainPlugin&> (*node);
    te::getAudioTracks (*edit)[0]->pluginList.insertPlugin (node, 0);

    const auto base = chain.getChainVar();
    // The count is read from the chain instead of being assumed, and a description without an
    // entries list counts as 0. The test therefore holds whatever the engine starts with.
    const int held = base["entries"].isArray() ? base["entries"].getArray()->size() : 0;
    EXPECT_EQ (dawsession::appendNativeEntries (chain, { juce::JSON::parse (R"({"type": "comp"})") }), held);

    const auto after = chain.getChainVar();
    ASSERT_TRUE (after["entries"].isArray());
    EXPECT_EQ (after["entries"].getArray()->size(), held + 1);
    // The former count is also the new entry's index, so this shows that the compressor went to
    // the end and that the returned place can be used to find it.
    EXPECT_EQ (after["entries"][held]["type"].toString(), "comp");
}
