#pragma once

// A headless session whose brain is the stand-in brain, recording what it received and
// answering from its script. Needs no window and no display.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"

namespace qtest
{
    /** A SessionTest with the stand-in brain as its brain: what it receives goes to
        `recordFile`, it answers from `scriptFile` (read once, when the brain starts); the
        running errand stops and the link closes before the brain is let go. */
    using StandInSessionTest = WithStandInBrain<SessionTest>;
}
