// Numbers from outside turned into the program's integers and doubles: clamped or refused,
// never converted out of range, and exactly what `(int) value` gives within range.
#include "engine/io/CheckedNumbers.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace te = tracktion::engine;

namespace checked_numbers_tests
{
    // NaN compares unequal to itself, so it serves below as an input and not as an expected
    // result.
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr double dblMax = std::numeric_limits<double>::max();
    constexpr int intMin = std::numeric_limits<int>::min();
    constexpr int intMax = std::numeric_limits<int>::max();
    constexpr juce::int64 int64Max = std::numeric_limits<juce::int64>::max();
    constexpr juce::int64 int64Min = std::numeric_limits<juce::int64>::min();
}

using namespace checked_numbers_tests;

// Numbers outside the range end at its nearest bound, while NaN, void, arrays and objects give the
// fallback. Text that holds no number does neither: it gives 0.
TEST (EngineCheckedNumbers, VarsBecomeIntsClampedOrTheFallback)
{
    struct Case { const char* what; juce::var value; int lo, hi, fallback; int expected; };
    // The int64 rows catch narrowing done before the range check: 2^32 + 5 cut to its low 32 bits
    // would be 5, a value in range, where intMax is expected.
    const Case cases[] = {
        { "an int", 42, intMin, intMax, -1, 42 },
        { "a negative double truncates toward zero", -3.99, intMin, intMax, -1, -3 },
        { "a double truncates toward zero", 3.99, intMin, intMax, -1, 3 },
        { "1e300", 1.0e300, intMin, intMax, -1, intMax },
        { "-1e300", -1.0e300, intMin, intMax, -1, intMin },
        { "infinity", infinity, intMin, intMax, -1, intMax },
        { "minus infinity", -infinity, intMin, intMax, -1, intMin },
        { "NaN", notANumber, intMin, intMax, -1, -1 },
        { "2^31 as a double", 2147483648.0, intMin, intMax, -1, intMax },
        { "-2^31 - 1 as a double", -2147483649.0, intMin, intMax, -1, intMin },
        { "2^31 - 0.5", 2147483646.5, intMin, intMax, -1, 2147483646 },
        { "an int64 past int", (juce::int64) 1 << 40, intMin, intMax, -1, intMax },
        { "an int64 that would wrap to 5", ((juce::int64) 1 << 32) + 5, intMin, intMax, -1, intMax },
        { "the smallest int64", int64Min, intMin, intMax, -1, intMin },
        { "within a range", 50, 0, 100, -1, 50 },
        { "below a range", -7, 0, 100, -1, 0 },
        { "above a range", 700.5, 0, 100, -1, 100 },
        { "true", true, intMin, intMax, -1, 1 },
        { "a numeric string", "123", intMin, intMax, -1, 123 },
        { "a string past int", "99999999999", intMin, intMax, -1, intMax },
        { "a string that is no number", "abc", intMin, intMax, -1, 0 },
        { "void", juce::var(), intMin, intMax, -1, -1 },
        { "an array", juce::Array<juce::var> { 1 }, intMin, intMax, -1, -1 },
        { "an object", juce::var (new juce::DynamicObject()), intMin, intMax, -1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (te::checked::toInt (c.value, c.lo, c.hi, c.fallback), c.expected);

        // Within range and for the plain kinds, what `(int) value` gives.
        if (c.lo == intMin && c.hi == intMax && (c.value.isInt() || c.value.isBool()
                                                 || (c.value.isDouble() && std::abs ((double) c.value) < 2.0e9)))
            EXPECT_EQ (te::checked::toInt (c.value), (int) c.value);
    }
}

// intIn answers with an empty result instead of clamping or falling back. A whole value passes
// whether an int, an int64 or a double holds it, but 8.5 is refused rather than truncated. Text
// and bools are refused as well, although toInt turns "123" into 123 and true into 1.
TEST (EngineCheckedNumbers, TheRefusingFormTakesOnlyWholeNumbersInRange)
{
    struct Case { const char* what; juce::var value; int lo, hi; bool accepted; int expected; };
    const Case cases[] = {
        { "an int", 7, 0, 10, true, 7 },
        { "an int64 in range", (juce::int64) 9, 0, 10, true, 9 },
        { "a whole double", 8.0, 0, 10, true, 8 },
        { "a fraction", 8.5, 0, 10, false, 0 },
        { "out of range", 11, 0, 10, false, 0 },
        { "an int64 past int", (juce::int64) 1 << 40, intMin, intMax, false, 0 },
        { "1e300", 1.0e300, intMin, intMax, false, 0 },
        { "NaN", notANumber, intMin, intMax, false, 0 },
        { "infinity", infinity, intMin, intMax, false, 0 },
        { "text", "5", 0, 10, false, 0 },
        { "a bool", true, 0, 10, false, 0 },
        { "void", juce::var(), 0, 10, false, 0 },
        { "the edges", intMin, intMin, intMax, true, intMin },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto got = te::checked::intIn (c.value, c.lo, c.hi);
        EXPECT_EQ (got.has_value(), c.accepted);
        // EXPECT_EQ does not stop the test, so has_value is asked again before got is
        // dereferenced. The 0 in the refused rows is not compared with anything.
        if (c.accepted && got.has_value())
            EXPECT_EQ (*got, c.expected);
    }
}

TEST (EngineCheckedNumbers, DoublesBecomeClampedIntegersAndFiniteDoubles)
{
    EXPECT_EQ (te::checked::toInt (notANumber, 0, 10, 4), 4);
    EXPECT_EQ (te::checked::toInt (-0.9, 0, 10, 4), 0);
    EXPECT_EQ (te::checked::toInt64 (1.0e19), int64Max);
    EXPECT_EQ (te::checked::toInt64 (-1.0e19), int64Min);
    // This is 2^63, one more than int64Max, and casting it directly would be undefined behaviour.
    // int64Max itself rounds to this same double, so a "greater than" test against it would let
    // the value through. The negative, -2^63, is exactly int64Min.
    EXPECT_EQ (te::checked::toInt64 (9223372036854775808.0), int64Max);
    EXPECT_EQ (te::checked::toInt64 (-9223372036854775808.0), int64Min);
    EXPECT_EQ (te::checked::toInt64 (1.0e15), (juce::int64) 1000000000000000);
    EXPECT_EQ (te::checked::toInt64 (notANumber, int64Min, int64Max, 3), 3);
    EXPECT_EQ (te::checked::toInt64 (juce::var (1.0e300)), int64Max);
    EXPECT_EQ (te::checked::toInt64 (juce::var ("-123456789012")), (juce::int64) -123456789012);
    EXPECT_EQ (te::checked::toInt64 (juce::var (50), 0, 10), 10);

    // An infinity becomes the largest double of its sign, NaN becomes the fallback, and a finite
    // value passes unchanged.
    EXPECT_EQ (te::checked::finite (notANumber, 1.5), 1.5);
    EXPECT_EQ (te::checked::finite (infinity), dblMax);
    EXPECT_EQ (te::checked::finite (-infinity), -dblMax);
    EXPECT_EQ (te::checked::finite (-2.5), -2.5);

    struct Text { const char* text; double expected; };
    // A leading number is enough: "3.25 dB" gives 3.25, and "0x10" gives the 0 before the x.
    // Exponents too large for an int still end at the largest double or at 0, while the words nan
    // and inf count as no number and give the fallback of -1.
    const Text texts[] = {
        { "1.5", 1.5 }, { "  -2e3", -2000.0 }, { "+7", 7.0 }, { "1e4002256442544", dblMax }, { "-1e99999999999", -dblMax },
        { "1e-99999999999", 0.0 }, { "nan", -1.0 }, { "inf", -1.0 }, { "", -1.0 }, { "abc", -1.0 }, { "3.25 dB", 3.25 },
        { "0x10", 0.0 },
    };

    for (const auto& t : texts)
    {
        EXPECT_EQ (te::checked::textToDouble (t.text, -1.0), t.expected) << t.text;
        // The same text held in a var must give the same double, fallback included. This differs
        // from toInt, where "abc" gives 0.
        EXPECT_EQ (te::checked::toDouble (juce::var (t.text), -1.0), t.expected) << t.text;
    }

    EXPECT_EQ (te::checked::toDouble (juce::var (infinity)), dblMax);
    EXPECT_EQ (te::checked::toDouble (juce::var (notANumber), 2.0), 2.0);
    EXPECT_EQ (te::checked::toDouble (juce::var(), 2.0), 2.0);
    // Above 2^53 doubles begin to skip integers; 2^53 itself is exact, so equality can be asked
    // for.
    EXPECT_EQ (te::checked::toDouble (juce::var ((juce::int64) 1 << 53)), 9007199254740992.0);
}
