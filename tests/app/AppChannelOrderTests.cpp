// The window's track-list operations without views: exclusive solo, the project tempo, the
// ride mode and a command's key chord (dragging a lane in the track order is held headless:
// tests/core/CoreTrackOrderTests.cpp).
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/tempo/TempoSequence.h"

#include "tests/support/GroupedTrackOrder.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    namespace te = tracktion::engine;

    class AppChannelOrder : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            qtest::makeGroupedTrackOrder (edit());
        }

        void TearDown() override
        {
            dawsession::agentTurnActiveFlag() = false;
            w.reset();
            TempHomeTest::TearDown();
        }

        te::Edit& edit()   { return *w->getEdit(); }

        te::AudioTrack* track (const juce::String& name)
        {
            for (auto* t : te::getAudioTracks (edit()))
                if (t->getName() == name)
                    return t;
            return nullptr;
        }
    };
}

TEST_F (AppChannelOrder, ExclusiveSoloKeepsTheKeptTracksAndCountsTheRest)
{
    for (auto* name : { "Kick", "Bass", "Gtr" })
        track (name)->setSolo (true);

    EXPECT_EQ (w->clearSolosExcept ({ track ("Kick") }), 2);
    EXPECT_TRUE (track ("Kick")->isSolo (false));
    EXPECT_FALSE (track ("Bass")->isSolo (false));
    EXPECT_FALSE (track ("Gtr")->isSolo (false));
}

TEST_F (AppChannelOrder, TheGlobalTempoIsClampedAndMarkedAsTheUsers)
{
    auto& tempos = edit().tempoSequence;
    tempos.insertTempo (te::TimePosition::fromSeconds (10.0));
    ASSERT_EQ (tempos.getNumTempos(), 2);

    w->applyGlobalTempo (500, -1);
    EXPECT_DOUBLE_EQ (tempos.getTempo (0)->getBpm(), 300.0);
    EXPECT_TRUE ((bool) edit().state["pelvaronUserTempo"]);
    EXPECT_TRUE (w->userTempo);

    w->applyGlobalTempo (10, 12.5);
    EXPECT_DOUBLE_EQ (tempos.getTempoAt (te::TimePosition::fromSeconds (12.5)).getBpm(), 20.0);
    EXPECT_DOUBLE_EQ (tempos.getTempo (0)->getBpm(), 300.0);

    // tempo.set goes through the same rule.
    const auto set = [this] (const char* args) { return w->invokeCommand (dawcmd::idForKey ("tempo.set"), juce::JSON::parse (args)); };
    EXPECT_TRUE ((bool) set (R"({"bpm": 90})")["ok"]);
    EXPECT_DOUBLE_EQ (tempos.getTempo (0)->getBpm(), 90.0);
    EXPECT_TRUE ((bool) set (R"({"bpm": 140, "in_force_at_s": 100})")["ok"]);
    EXPECT_DOUBLE_EQ (tempos.getTempo (1)->getBpm(), 140.0);
    EXPECT_DOUBLE_EQ (tempos.getTempo (0)->getBpm(), 90.0);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "set tempo");
}

TEST_F (AppChannelOrder, RidesFollowTheLaneOrThePreferencesWhileAnythingWrites)
{
    EXPECT_FALSE (w->automationArmed());
    EXPECT_EQ (w->rideModeFor ("master"), (int) te::AutomationMode::read);

    track ("Kick")->setAutomationMode (te::AutomationMode::touch);
    EXPECT_TRUE (w->automationArmed());
    EXPECT_EQ (w->rideModeFor ("Kick"), (int) te::AutomationMode::touch);
    EXPECT_EQ (w->rideModeFor ("Bass"), (int) te::AutomationMode::read);
    EXPECT_EQ (w->rideModeFor ("master"), w->prefAutomationMode());
    EXPECT_EQ (w->prefAutomationMode(), (int) te::AutomationMode::latch);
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
