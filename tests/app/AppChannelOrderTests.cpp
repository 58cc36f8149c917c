// The window's key chord of a command (dragging a lane in the track order, exclusive solo, the
// project tempo and the ride mode are held headless: tests/core/CoreTrackOrderTests.cpp).
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    class AppChannelOrder : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
        }

        void TearDown() override
        {
            dawsession::agentTurnActiveFlag() = false;
            w.reset();
            TempHomeTest::TearDown();
        }
    };
}

TEST_F (AppChannelOrder, AChordIsTheLastKeyAssignedToTheCommand)
{
    const auto id = dawcmd::idForKey ("vca.create");
    auto* mappings = w->commandManager.getKeyMappings();
    ASSERT_NE (mappings, nullptr);
    EXPECT_EQ (w->chordFor (id), "");

    mappings->addKeyPress (id, juce::KeyPress ('j', juce::ModifierKeys::commandModifier, 0));
    mappings->addKeyPress (id, juce::KeyPress ('k', juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (w->chordFor (id), juce::String ("Shift+K"));
}
