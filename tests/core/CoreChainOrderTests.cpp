// The device order the brain is told of a chain, as a query: every device but the fader, each
// with its placement.
#include "daw/devices/ChainOrder.h"

#include <gtest/gtest.h>

TEST (CoreChainOrder, TheOrderQueryNamesEveryDeviceButTheFaderWithItsPlacement)
{
    struct Case { juce::Array<juce::var> entries; const char* expected; };

    auto e = [] (const char* type, const char* after = "")
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("type", type);

        if (*after != 0)
            o->setProperty ("after", after);

        return juce::var (o);
    };

    const Case cases[] = {
        { {}, "order=&after=" },
        { { e ("gain"), e ("") }, "order=&after=" },
        { { e ("gain"), e ("comp", "Reverb (2)"), e ("comp"), e ("eq", "a&b") }, "order=comp#0,comp#1,eq#0&after=Reverb%20(2),-,a%26b" },
    };

    for (const auto& c : cases)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("entries", c.entries);
        EXPECT_EQ (didudad::orderQuery (juce::var (o)), c.expected);
    }

    EXPECT_EQ (didudad::orderQuery (juce::var()), "order=&after=");
}
