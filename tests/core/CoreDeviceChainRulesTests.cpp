// What a chain may take, by the rules the chain views and the commands share: the capacity
// refusals and the device types each kind of chain may add; and the rides that follow their
// devices when occurrences shift.
#include "daw/devices/ChainInsert.h"
#include "daw/session/DawRackRides.h"
#include "tests/core/CoreDeviceFixture.h"

namespace core_device_chain_rules_tests
{
    namespace te = tracktion::engine;

    // Malformed text does not throw here: juce::JSON::parse gives back a void var, so a typo in a
    // case's JSON shows up as an absent value further on.
    juce::var viewChainJson (const juce::String& text)   { return juce::JSON::parse (text); }

    /** A chain of `n` entries of one type. */
    juce::var viewChainOf (const juce::String& type, int n)
    {
        juce::Array<juce::var> entries;

        for (int i = 0; i < n; ++i)
        {
            // Each entry needs its own object. A var shares a DynamicObject by reference count, so
            // one object added n times would be one entry seen n times.
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("type", type);
            entries.add (juce::var (entry));
        }

        auto* chain = new juce::DynamicObject();
        // The array is copied into the var at this point, so it has to be filled first.
        chain->setProperty ("entries", entries);
        return juce::var (chain);
    }

    /** The device session's Bass, whose chain the rides' case plays on. */
    class CoreDeviceChainRules : public core_device_tests::CoreDeviceSession
    {
    protected:
        te::DeviceChainPlugin& node()  { return chain ("Bass"); }

        // The lanes' parameter names on one line, sorted so that a comparison does not depend on
        // the order the node keeps them in. '#' sorts ahead of '.', which is why "comp#1.ratio"
        // comes before "comp.threshold_db" in the expectations.
        juce::String laneParams()
        {
            juce::StringArray out;

            for (auto& lane : node().getLanes())
                out.add (lane.param);

            out.sort (false);
            return out.joinIntoString (" ");
        }
    };
}

using namespace core_device_chain_rules_tests;

TEST_F (CoreDeviceChainRules, CapacityRefusalTable)
{
    // Joins runs of several types into one chain, in the order given: { gain 1, comp 127 } becomes
    // 128 entries.
    auto chainWith = [] (std::initializer_list<std::pair<const char*, int>> counts)
    {
        juce::Array<juce::var> entries;

        for (auto& [type, n] : counts)
        {
            // Held by name because the loop below walks an array this var owns; a temporary in the
            // loop's header would be gone before the first entry was read.
            const auto part = viewChainOf (type, n);

            for (auto& e : *part["entries"].getArray())
                entries.add (e);
        }

        auto* chain = new juce::DynamicObject();
        chain->setProperty ("entries", entries);
        return juce::var (chain);
    };

    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    // An empty refusal means the add is allowed.
    struct Case { juce::var chain; const char* type; int adding; juce::String refusal; };
    // The rows sit on both sides of each limit. The three space devices share one count, so 2
    // reverbs and 1 delay refuse a convolution. De-essers at 3 refuse 2 more (5 of 4), and the
    // text names the 3 held. A tilt takes two places in the EQ bank: 30 + 2 = 32 fits, 31 + 2 = 33
    // does not, while 31 + 1 eq does.
    const Case cases[] = {
        { juce::var(), "comp", 1, {} },
        { chainWith ({ { "gain", 1 }, { "comp", 127 } }), "eq", 1, "T already holds 128 devices" + dash + "a chain holds 128; remove one first" },
        { chainWith ({ { "comp", 127 } }), "eq", 1, {} },
        { chainWith ({ { "width", 1 } }), "width", 1, "T already has an Imager" + dash + "one per chain" },
        { chainWith ({}), "width", 1, {} },
        { chainWith ({ { "return_reverb", 2 }, { "return_delay", 1 } }), "return_convolution", 1,
          "T already holds 3 of the 3 space devices (reverb / delay / IR reverb) a chain can run" + dash + "remove one first" },
        { chainWith ({ { "return_reverb", 2 } }), "return_convolution", 1, {} },
        { chainWith ({ { "deess", 3 } }), "deess", 2, "T already holds 3 of the 4 De-essers a chain can run" + dash + "remove one first" },
        { chainWith ({ { "dynamic_eq", 6 } }), "dynamic_eq", 1, "T already holds 6 of the 6 Dynamic EQ bands a chain can run" + dash + "remove one first" },
        { chainWith ({ { "tilt", 4 } }), "tilt", 1, "T already holds 4 of the 4 Tilt EQs a chain can run" + dash + "remove one first" },
        { chainWith ({ { "spectrogram", 4 } }), "spectrogram", 1, "T already holds 4 of the 4 Spectrograms a chain can run" + dash + "remove one first" },
        { chainWith ({ { "eq", 31 } }), "eq", 1, {} },
        { chainWith ({ { "eq", 31 } }), "tilt", 1, "T's EQ bank is full (31 of 32 bands)" + dash + "remove a band first" },
        { chainWith ({ { "eq", 30 } }), "tilt", 1, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (chaininsert::capacityRefusal (c.chain, c.type, c.adding, "T"), c.refusal) << c.type << " +" << c.adding;
}

TEST_F (CoreDeviceChainRules, AddableTypesByKindOfChain)
{
    struct Case { const char* key; int count; bool duck; bool width; };
    // A track or rack chain offers 23 types. Master and bus lose duck (22), a return loses duck
    // and width (21), and a VCA offers none.
    const Case cases[] = {
        { "vca:1", 0, false, false }, { "master", 22, false, true }, { "return:r1", 21, false, false },
        { "Bass", 23, true, true },   { "bus:b1", 22, false, true },  { "rack:2/0", 23, true, true },
    };

    for (const auto& c : cases)
    {
        const auto types = chaininsert::addableTypes (c.key);
        EXPECT_EQ (types.size(), c.count) << c.key;
        EXPECT_EQ (types.contains ("duck"), c.duck) << c.key;
        EXPECT_EQ (types.contains ("width"), c.width) << c.key;

        for (auto* never : { "gain", "match_eq", "imager", "band_width", "mb_sat", "arp" })
            EXPECT_FALSE (types.contains (never)) << c.key << " " << never;
    }

    EXPECT_EQ (chaininsert::addableTypes ("return:r1")[0], "return_reverb");
}

TEST_F (CoreDeviceChainRules, RidesFollowTheirDevicesWhenOccurrencesShift)
{
    node().setChainStep (viewChainOf ("comp", 3));
    node().setLanes ({ { "comp.threshold_db", { { 0.0, -10.0f, 0.0f } } },
                       { "comp#1.threshold_db", { { 0.0, -20.0f, 0.0f } } },
                       { "comp#2.ratio", { { 0.0, 4.0f, 0.0f } } } });
    node().addModifier (viewChainJson (R"({"target": "comp#2.threshold_db", "depth": 1, "center": -30})"));

    // comp#1 leaves: its lane goes, comp#2's lane and modulator move to #1.
    auto chain = node().getChainVar();
    // With nothing but comps in the chain, entry index 1 is also occurrence 1.
    chain["entries"].getArray()->remove (1);
    node().setChainStep (chain);
    // The chain is already one comp shorter when the rides are re-keyed. The 3 is one lane
    // dropped, one lane moved and one modulator moved; the first comp's lane keeps its name and is
    // not counted.
    EXPECT_EQ (dawsession::rekeyNativeRidesAfterRemoval (node(), "comp", 1), 3);
    EXPECT_EQ (laneParams(), "comp#1.ratio comp.threshold_db");
    ASSERT_EQ (node().getModifiers().size(), 1u);
    EXPECT_EQ (node().getModifiers()[0].target, "comp#1.threshold_db");

    // A record taken at one occurrence and applied at another is re-keyed there.
    const auto rides = dawsession::collectNativeRides (node(), "comp", 0);
    EXPECT_EQ (dawsession::applyNativeRides (node(), rides, 1), 1);
    // Applying the record adds a lane at #1 and leaves the one at the first comp in place.
    EXPECT_EQ (laneParams(), "comp#1.ratio comp#1.threshold_db comp.threshold_db");
    // -10 is the first comp's value; the -20 lane once named comp#1.threshold_db went with its
    // device.
    EXPECT_FLOAT_EQ (node().lanePoints ("comp#1.threshold_db").front().value, -10.0f);
}
