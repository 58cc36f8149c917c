#pragma once

// The window tests' name for the drum racks of tests/support/DrumRacks.h.
#include "tests/support/DrumRacks.h"

namespace app_drum_pads
{
    using qtest::drums::addDrumRack;
}
