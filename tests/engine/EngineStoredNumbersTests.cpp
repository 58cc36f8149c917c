// Numbers a stored edit holds, read back by the model: a double past the range of int (a
// binary edit keeps doubles as doubles), an infinity or NaN gives a value within the getter's
// range, never the undefined conversion that lands on the most negative int; the same through
// the framework's CachedValue, which the plug-ins, clips and the edit keep their numbers in.
#include "engine/model/clips/LoopInfo.h"
#include "engine/model/midi/MidiControllerEvent.h"
#include "engine/model/midi/MidiIdentifiers.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/EngineConstants.h"
#include "engine/io/CheckedNumbers.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>
#include <functional>
#include <limits>

namespace te = tracktion::engine;

namespace stored_numbers_tests
{
    // Finite, yet past the range of int, int64 and float, whose largest value is about 3.4e38.
    constexpr double huge = 1.0e300;
    // Every ordered comparison with NaN is false, so a plain check against two limits can let it
    // through; it needs its own rows.
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr int intMax = std::numeric_limits<int>::max();
    constexpr int intMin = std::numeric_limits<int>::min();
}

using namespace stored_numbers_tests;

// Each row stores one value in an otherwise empty tree, reads it through one getter and compares
// the result with the nearest value that getter may give.
TEST (EngineStoredNumbers, OutOfRangeDoublesReadWithinTheGettersRange)
{
    struct Case
    {
        const char* what;
        juce::Identifier type, property;
        juce::var stored;
        // Takes the tree rather than a model object, so that each read builds a new object from
        // what is stored, with nothing kept from an earlier row.
        std::function<int (const juce::ValueTree&)> read;
        int expected;
    };

    const auto pitch = [] (const juce::ValueTree& v) { return te::MidiNote (v).getNoteNumber(); };
    const auto velocity = [] (const juce::ValueTree& v) { return te::MidiNote (v).getVelocity(); };
    const auto release = [] (const juce::ValueTree& v) { return te::MidiNote (v).getReleaseVelocity(); };
    const auto colour = [] (const juce::ValueTree& v) { return te::MidiNote (v).getColour(); };
    const auto controller = [] (const juce::ValueTree& v) { return te::MidiControllerEvent (v).getControllerValue(); };
    const auto controllerType = [] (const juce::ValueTree& v) { return te::MidiControllerEvent (v).getType(); };
    // The undo manager can be null because the tree is only read.
    const auto numerator = [] (const juce::ValueTree& v) { return te::LoopInfo (v, nullptr).getNumerator(); };
    const auto rootNote = [] (const juce::ValueTree& v) { return te::LoopInfo (v, nullptr).getRootNote(); };
    namespace m = te::modelids;

    // Two kinds of limit appear: pitch, velocities and controller value stop at their own bounds,
    // such as 0 and 127, while colour, controller type, numerator and root note stop at those of
    // int. A fraction is cut off, not rounded, so 64.7 reads as 64, and NaN reads as 0.
    const Case cases[] = {
        { "a pitch far above",              m::NOTE, m::pitch, huge, pitch, 127 },
        { "a pitch far below",              m::NOTE, m::pitch, -huge, pitch, 0 },
        { "a pitch in range",               m::NOTE, m::pitch, 64.7, pitch, 64 },
        { "an infinite velocity",           m::NOTE, m::velocity, infinity, velocity, 127 },
        { "a NaN velocity",                 m::NOTE, m::velocity, notANumber, velocity, 0 },
        { "a release velocity far above",   m::NOTE, m::releaseVelocity, huge, release, 127 },
        { "a colour far above",             m::NOTE, m::colour, huge, colour, intMax },
        { "a controller value far above",   m::CONTROL, m::value, huge, controller, te::constants::maxControllerValue },
        { "a controller type far below",    m::CONTROL, m::type, -huge, controllerType, intMin },
        { "a loop numerator far above",     "LOOPINFO", te::IDs::numerator, huge, numerator, intMax },
        { "a loop root note of NaN",        "LOOPINFO", te::IDs::rootNote, notANumber, rootNote, 0 },
        { "a loop root note far below",     "LOOPINFO", te::IDs::rootNote, -huge, rootNote, intMin },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree v (c.type);
        // The var goes in as it is, so the getter meets a real double and not its text.
        v.setProperty (c.property, c.stored, nullptr);
        EXPECT_EQ (c.read (v), c.expected);
    }
}

// Reads each stored value through three cached types at once, since a value can fit one and not
// another.
TEST (EngineStoredNumbers, CachedValuesReadStoredDoublesWithinTheirTypesRange)
{
    constexpr float floatMax = std::numeric_limits<float>::max();
    constexpr juce::int64 int64Max = std::numeric_limits<juce::int64>::max();
    const juce::Identifier key ("n");

    struct Case { const char* what; juce::var stored; int asInt; juce::int64 asInt64; float asFloat; };
    // The int64 row shows why the columns differ: 2 to the power 40 is 1099511627776, which is cut
    // to the largest int, fits int64, and is exact as a float because it is a power of two. -12.75
    // loses its fraction towards zero and gives -12, not -13.
    const Case cases[] = {
        { "a double far above",  huge,        intMax, int64Max, floatMax },
        { "a double far below",  -huge,       intMin, std::numeric_limits<juce::int64>::min(), -floatMax },
        { "an infinity",         infinity,    intMax, int64Max, floatMax },
        { "NaN",                 notANumber,  0, 0, 0.0f },
        { "a double in range",   -12.75,      -12, -12, -12.75f },
        { "an int64 past int",   juce::var ((juce::int64) 1 << 40), intMax, (juce::int64) 1 << 40, 1099511627776.0f },
        { "a text",              "37",        37, 37, 37.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree v ("PLUGIN");
        v.setProperty (key, c.stored, nullptr);

        // The default of -5 is no row's expected value, so falling back to it, as for a missing
        // property, would fail.
        juce::CachedValue<int> asInt (v, key, nullptr, -5);
        juce::CachedValue<juce::int64> asInt64 (v, key, nullptr, -5);
        juce::CachedValue<float> asFloat (v, key, nullptr, -5.0f);
        EXPECT_EQ (asInt.get(), c.asInt);
        EXPECT_EQ (asInt64.get(), c.asInt64);
        // Exact equality is right here: the expected floats, -12.75 and the power of two among
        // them, have no rounding.
        EXPECT_EQ (asFloat.get(), c.asFloat);

        // A later change of the stored value is read the same way.
        v.setProperty (key, huge, nullptr);
        // The cached values listen to the tree, so no refresh is called. In the first row the
        // value set is the one already stored, and the expected results are the same.
        EXPECT_EQ (asInt.get(), intMax);
        EXPECT_EQ (asFloat.get(), floatMax);
    }
}
