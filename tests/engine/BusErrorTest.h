#pragma once

#include "tests/support/GtestFixtures.h"

#include <signal.h>

namespace engine_tests
{
    /** A test in a temporary home that puts the process's SIGBUS action back as it found
        it, for tests that install bus-error handlers. */
    class BusErrorTest : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            sigaction (SIGBUS, nullptr, &savedBusAction);
        }

        void TearDown() override
        {
            sigaction (SIGBUS, &savedBusAction, nullptr);
            TempHomeTest::TearDown();
        }

        struct sigaction savedBusAction {};
    };
}
