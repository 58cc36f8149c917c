#pragma once

#include "tests/support/EditFixture.h"

namespace launcher_test
{
    namespace te = tracktion::engine;

    using EditFixture = qtest::EditTest;
}
