// The rack surface on a rack built in a session window's edit: the snapshot's description of
// three chains and two mapped macros builds the surface, the commands of a mute click and a
// level drag change the edit through the window's checked command path, and the next
// description refreshes the columns without a rebuild. The test also shows the surface and a
// strip of level meters in their six looks in a window and saves screenshots of it.
#include "tests/app/AppRackCommandsFixture.h"

#include "tests/support/TestPaths.h"
#include "daw/devices/chainview/RackSurface.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PelvaronLookAndFeel.h"
#include "daw/mixer/LevelMeter.h"
#include "daw/mixer/MeterLook.h"
#include "daw/snapshot/SnapshotRacks.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/X11.h"

using namespace app_rack_commands_tests;

namespace
{
    /** The six meter looks side by side at fixed levels. */
    struct MeterStrip : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (PelPalette::bg);
            const auto saved = meterlook::current();
            const char* names[] = { "PHOS", "SOLID", "BLOCK", "DOTS", "SCAN", "MONO" };

            for (int look = 0; look < 6; ++look)
            {
                meterlook::current() = (meterlook::Style) look;
                const int x = 8 + look * 40;
                drawLevelMeter (g, { x + 8, 8, 16, getHeight() - 30 }, -4.0f + (float) look, -14.0f, -12.0f, -22.0f,
                                look % 2 == 0 ? 0.8f : -2.5f, juce::Colours::transparentBlack, -1, 0, 6);
                g.setColour (PelPalette::textFaint);
                g.setFont (8.5f);
                g.drawText (names[look], x, getHeight() - 18, 32, 12, juce::Justification::centred);
            }

            meterlook::current() = saved;
        }
    };

    struct Board : juce::Component, juce::DragAndDropContainer
    {
        PelvaronLookAndFeel look;
        RackSurface surface;
        MeterStrip meters;

        Board()
        {
            setLookAndFeel (&look);
            addAndMakeVisible (surface);
            addAndMakeVisible (meters);
            setBounds (10, 10, 1040, 290);
            addToDesktop (0);
            setVisible (true);
        }

        ~Board() override                         { setLookAndFeel (nullptr); }

        void paint (juce::Graphics& g) override   { g.fillAll (PelPalette::bg); }
        void resized() override
        {
            surface.setBounds (8, 8, 780, 274);
            meters.setBounds (796, 8, 244, 274);
        }
    };

    class AppRackSurfaceWindow : public AppRackCommands
    {
    protected:
        std::vector<std::pair<juce::String, juce::var>> issued;

        void TearDown() override
        {
            RackSurface::macrosOpen = false;
            AppRackCommands::TearDown();
        }

        /** A rack of three chains with QTestGain in each, macros 1 and 2 mapped to the gains
            of chains 0 and 1. */
        te::RackType& buildRack()
        {
            runOk ("rack.create", R"({"track":"Bass","name":"Split","plugins":["QTestGain","QTestGain","QTestGain"]})");
            auto* rack = rackNamed ("Split");
            EXPECT_NE (rack, nullptr);
            auto chains = dawrack::deriveChains (*rack);
            EXPECT_EQ (chains.size(), 3u);
            const int gain = paramIndexNamed (*chains[0].plugins[0], "Gain");
            EXPECT_GE (gain, 0);

            for (int m = 0; m < 2; ++m)
                runOk ("rack.macro_map", R"({"rack":"Split","macro":)" + juce::String (m) + R"(,"chain":)" + juce::String (m)
                                             + R"(,"slot":0,"param":)" + juce::String (gain) + "}");
            return *rack;
        }

        /** Runs what the surface issued as the window does: the rack's name added, through the
            checked command path. */
        void runIssued (const juce::String& rackName)
        {
            for (auto& [key, args] : issued)
            {
                if (auto* o = args.getDynamicObject())
                    o->setProperty ("rack", rackName);
                const auto reply = w->invokeChecked (dawcmd::idForKey (key), args);
                EXPECT_TRUE ((bool) reply["ok"]) << key << " " << juce::JSON::toString (args, true) << " -> "
                                                 << juce::JSON::toString (reply, true);
            }
            issued.clear();
        }

        static juce::File screenshots()
        {
            return qtest::buildDir()
                       .getChildFile ("screenshots");
        }

        /** Paints the board on the display and saves what the display shows. */
        static void saveScreenshot (Board& board, const juce::String& fileName)
        {
            board.repaint();
            if (auto* peer = board.getPeer())
                peer->performAnyPendingRepaintsNow();
            const auto id = (unsigned long) (juce::pointer_sized_int) board.getWindowHandle();
            const auto file = screenshots().getChildFile (fileName);

            const auto shown = qtest::x11::waitUntilShown (board);
            ASSERT_TRUE (shown) << "the board never showed on the display";
            ASSERT_TRUE (qtest::x11::saveWindowPng (id, file)) << file.getFullPathName();
            EXPECT_GT (file.getSize(), 1000) << file.getFullPathName();
        }
    };
}

TEST_F (AppRackSurfaceWindow, TheSnapshotsDescriptionDrivesTheSurfaceAndItsCommandsChangeTheEdit)
{
    auto& rack = buildRack();
    const auto description = editsnapshot::rackVar (rack, nullptr);

    Board board;
    qtest::PeerMouse mouse { board };
    auto& surface = board.surface;
    surface.onCommand = [this] (const juce::String& key, const juce::var& args) { issued.push_back ({ key, args }); };
    surface.setRack (description);

    ASSERT_EQ (surface.columns.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (surface.columns[i]->nameLabel.getText(), description["chains"][i]["name"].toString());
    EXPECT_EQ (surface.columns[0]->rows.size(), 1);
    EXPECT_EQ (surface.chainCountText(), juce::String::fromUTF8 ("CHAINS \xc2\xb7 3"));

    for (int m = 0; m < 2; ++m)
    {
        const auto target = description["macros"][m]["targets"][0]["param_name"].toString();
        EXPECT_TRUE (target.isNotEmpty()) << m;
        EXPECT_EQ (surface.macroLabels[m]->targetName, target);
        EXPECT_EQ (surface.macroLabels[m]->targetChain, m);
    }
    EXPECT_FALSE (surface.macroLabels[2]->mapped());

    // A mute click and a level drag, run as the window runs them.
    juce::Component::SafePointer<juce::Component> firstColumn (surface.columns[0]);
    auto& cell = surface.columns[1]->volumeCell;
    mouse.click (surface.columns[0]->muteButton, { 4, 4 });
    mouse.dragFromTo (cell, { 10, 9 }, { 10, 1 }, 4);
    ASSERT_GE (issued.size(), 2u);
    EXPECT_EQ (issued.front().first, "rack.chain_set");
    EXPECT_TRUE ((bool) issued.front().second["mute"]);
    EXPECT_DOUBLE_EQ ((double) issued.back().second["volume_db"], 2.0);
    runIssued ("Split");

    const auto after = editsnapshot::rackVar (rack, nullptr);
    EXPECT_TRUE ((bool) after["chains"][0]["mute"]);
    EXPECT_NEAR ((double) after["chains"][1]["volume_db"], 2.0, 0.05);
    EXPECT_EQ (RackSurface::structureSig (after), RackSurface::structureSig (description));

    surface.setRack (after);
    EXPECT_NE (firstColumn, nullptr) << "values only: no rebuild";
    EXPECT_EQ (surface.columns[0]->muteButton.findColour (juce::TextButton::buttonColourId), PelPalette::accent.withAlpha (0.55f));
    EXPECT_NEAR (surface.columns[1]->fader.getValue(), 2.0, 0.05);
    EXPECT_TRUE (issued.empty()) << "the refresh issues nothing";

    // The screenshots: the bank open, then folded.
    RackSurface::macrosOpen = true;
    surface.rebuild();
    saveScreenshot (board, "rack-surface-open.png");
    RackSurface::macrosOpen = false;
    surface.rebuild();
    saveScreenshot (board, "rack-surface-folded.png");
}
