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

    /** Starts the built program on the folder with no brain to reach (the brain's path names
        nothing), with these extra variables, and waits for its window. */
    void startWithoutBrain (ChildRun& app, const juce::File& folder, const ChildRun::Environment& extra = {})
    {
        auto env = environment();
        for (auto& [k, v] : extra)
            env[k] = v;
        env["PELVARON_DAW_BRAIN"] = home().getChildFile ("no-brain-here").getFullPathName().toStdString();
        ASSERT_TRUE (app.start (appPath(), { folder.getFullPathName().toStdString() }, env));
        ASSERT_NE (x11::waitForWindow (folder.getFileName(), 30000), 0) << app.outputSoFar();
    }

    std::unique_ptr<x11::VirtualDisplay> display;
};
} // namespace qtest
