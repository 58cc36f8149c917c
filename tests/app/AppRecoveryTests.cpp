// The session window and recovery: the status line that says where the last save went.
// Recovery on the files alone is the core's tests (tests/core/CoreRecoveryTests.cpp), and so
// are the Engineer's requests that wait while the recovery question is up and are answered
// either way once it is (tests/core/CoreUserHandTests.cpp).
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"

class AppRecovery : public qtest::TempHomeTest
{
protected:
    juce::File project (const juce::String& name = "Song")  { return folderInHome (name); }
};

TEST_F (AppRecovery, TheWindowSaysWhereTheLastSaveWent)
{
    auto folder = project();
    auto w = std::make_unique<DawComponent> (folder);
    w->noteRecovered (folder.getChildFile ("session.before-recovery-20240101-000000.tracktionedit"));
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("recovered the unsaved work \xe2\x80\x94 your last save is kept as "
                                                      "session.before-recovery-20240101-000000.tracktionedit"));
}
