// Names with control characters in the Engineer panel: the chat transcript holding them
// parses as JSON (the edit's names are held headless: tests/core/CoreNameControlsTests.cpp).
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/window/DawComponent.h"
#include "tests/app/AppProjectFolders.h"
#include "tests/support/ControlTexts.h"

namespace te = tracktion::engine;

namespace name_controls_tests
{
    using qtest::controls::everyControl;
    using qtest::controls::pythonRefuses;
}

using namespace name_controls_tests;

class AppNameControls : public app_project_folders::EngineHomeTest {};

TEST_F (AppNameControls, TheChatTranscriptHoldingControlCharactersIsJson)
{
    EngineerPanel panel;
    EngineerPanel::FeedView::Block said;
    said.kind = EngineerPanel::FeedView::user;
    said.text = everyControl() + " and \a bell";
    panel.feed.blocks.push_back (std::move (said));

    juce::MemoryOutputStream written;
    panel.writeHistoryJson (written);
    const auto transcript = home().getChildFile ("s1.json");
    ASSERT_TRUE (transcript.replaceWithData (written.getData(), written.getDataSize()));
    EXPECT_FALSE (written.toString().contains ("\\a")) << "\\a is no JSON escape";
    EXPECT_EQ (pythonRefuses (transcript, "json"), "");
}
