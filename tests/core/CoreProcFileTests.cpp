// A /proc file read whole by the brain's process search: a read that fails (the process ended
// while its file was read) names nothing instead of throwing out of the search.
#include "daw/agent/BrainProcess.h"

#include "tests/support/GtestFixtures.h"

#include <unistd.h>

class CoreProcFile : public qtest::TempHomeTest {};

TEST_F (CoreProcFile, AFileReadWholeAndAReadThatFailsIsEmpty)
{
    // This process's own status, which /proc reports with a size of 0.
    const auto own = dawsession::readProcFile (juce::File ("/proc/self/stat"));
    EXPECT_EQ (juce::String (own).upToFirstOccurrenceOf (" ", false, false).getIntValue(), (int) ::getpid());

    // A folder opens but its read fails, as the file of a process that ended does.
    std::string read = "unread";
    EXPECT_NO_THROW (read = dawsession::readProcFile (home()));
    EXPECT_TRUE (read.empty());
    EXPECT_TRUE (dawsession::readProcFile (home().getChildFile ("missing")).empty());
}
