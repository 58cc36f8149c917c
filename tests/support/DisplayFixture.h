#pragma once

#include "ChildRun.h"
#include "GtestFixtures.h"
#include "X11.h"

#include <memory>

namespace qtest
{
/** A temporary home and a virtual display of the test's own, for tests that run the
    built program from outside. */
class DisplayHomeTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        display = std::make_unique<x11::VirtualDisplay>();
        ASSERT_TRUE (display->isRunning()) << "Xvfb did not start";
        x11::useDisplay (display->getName());
    }

    void TearDown() override
    {
        display.reset();
        TempHomeTest::TearDown();
    }

    /** The temporary home's variables and this test's display, for the program. */
    ChildRun::Environment environment() const
    {
        ChildRun::Environment env;
        for (auto& [k, v] : tempHome->variables())
            env[k] = v;
        env["DISPLAY"] = display->getName().toStdString();
        return env;
    }

    std::unique_ptr<x11::VirtualDisplay> display;
};
} // namespace qtest
