// The Rizu Vuva's spoken zones read from the layer with the zones forced on: the master
// keys, the pad zone of each visible channel cut to the channel area, the slot pills, and a
// press that does what a left click does.
#include "tests/support/LauncherPanelFixture.h"

#include "daw/look/SpokenZones.h"
#include "daw/session/DawLauncherModel.h"

namespace launcher_panel_zones_tests
{
    using namespace launcher_panel_fixture;

    // A copy of what one zone showed, so a test can keep comparing after a later sync has changed
    // or dropped the zones on the panel.
    struct ZoneSeen
    {
        juce::Rectangle<int> bounds;
        juce::String name, help;
    };

    class AppLauncherPanelZones : public PanelTest
    {
    protected:
        // The flag is reached through a reference and outlives the fixture, so it is cleared here.
        // Left on, it would break the next test that expects no zones before it forces them.
        void TearDown() override
        {
            dawui::spokenZonesForced() = false;
            PanelTest::TearDown();
        }

        // Syncs before reading, so each call shows the zones for the panel's state at that moment;
        // a changed flag or scroll would otherwise go unseen. The panel's own order is kept, which
        // lets a test find the master keys at indices 0 to 3.
        std::vector<ZoneSeen> zones()
        {
            panel->syncSpokenZones();
            std::vector<ZoneSeen> out;

            for (int i = 0; i < panel->spokenZones.size(); ++i)
            {
                auto* z = panel->spokenZones.zoneAt (i);
                out.push_back ({ z->getBounds(), z->getTitle(), z->getHelpText() });
            }

            return out;
        }

        // The result points into the vector passed in, so that vector must outlive it. The first
        // match wins when two zones share a name, and nullptr means there is none.
        const ZoneSeen* named (const std::vector<ZoneSeen>& all, const juce::String& name)
        {
            for (const auto& z : all)
                if (z.name == name)
                    return &z;

            return nullptr;
        }

        // Searches the live zones instead of the copies, since a press needs the component's
        // accessibility handler. It does not sync, so the zones are those of the last zones()
        // call. A name that is not found fails the test.
        void pressZone (const juce::String& name)
        {
            for (int i = 0; i < panel->spokenZones.size(); ++i)
                if (auto* z = panel->spokenZones.zoneAt (i); z->getTitle() == name)
                {
                    auto* handler = z->getAccessibilityHandler();
                    ASSERT_NE (handler, nullptr);
                    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
                    return;
                }

            ADD_FAILURE() << "no zone " << name;
        }
    };
}

using namespace launcher_panel_zones_tests;

TEST_F (AppLauncherPanelZones, MasterKeysAndPadsAreNamedOnlyWhenWanted)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 0).setName ("Groove");
    channel ("Empty");
    make (520);
    // The callback holds this local by reference, so flipping it later changes the panel's answer
    // without setting the callback again.
    bool capturing = false;
    panel->isCapturing = [&capturing] { return capturing; };

    EXPECT_FALSE (dawui::voiceOverOn());
    EXPECT_TRUE (zones().empty()) << "no screen reader, no zones";

    dawui::spokenZonesForced() = true;
    auto all = zones();
    // Stops the test here if zones are lacking, because the loop below indexes the first four
    // directly.
    ASSERT_GE (all.size(), 6u);
    const int x0 = panel->masterKeysX();
    const char* names[] = { "Play all", "Stop all", "Snapshot", "Capture to arrangement" };

    for (int j = 0; j < 4; ++j)
    {
        EXPECT_EQ (all[(size_t) j].name, names[j]);
        EXPECT_EQ (all[(size_t) j].help, "Rizu Vuva");
        // Keys 30 wide stand 33 apart: for x0 = 10 they would start at 10, 43, 76 and 109.
        EXPECT_EQ (all[(size_t) j].bounds, juce::Rectangle<int> (x0 + 33 * j, 4, 30, 22));
    }

    const auto* pad = named (all, "Bass: Groove");
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (pad->help, "Rizu Vuva pad. Press to launch or stop.");
    const auto row = panel->chanRowRect ("Bass");
    // The pad starts 6 below the row's top and is 88 high, so it ends at 94. Its width is 520 less
    // 16 of margins and 140 for the knobs, which is 364.
    EXPECT_EQ (pad->bounds, juce::Rectangle<int> (8, row.getY() + 6, 520 - 16 - 140, 88)) << "the knob column is left out";
    EXPECT_NE (named (all, "Empty: empty pad"), nullptr);
    // Four master keys and one pad for each of the two channels make six.
    EXPECT_EQ (all.size(), 6u) << "a channel with one filled slot has no pill zones";

    capturing = true;
    EXPECT_EQ (zones()[3].name, "Capturing, press to print");

    dawui::spokenZonesForced() = false;
    EXPECT_EQ (zones().size(), 0u) << "the forced flag gone, the zones go";
}

TEST_F (AppLauncherPanelZones, PadZonesAreCutToTheChannelAreaAndFollowTheWidth)
{
    for (int i = 0; i < 8; ++i)
        audioPad (channel ("Ch" + juce::String (i)), 0).setName ("Loop " + juce::String (i));

    dawui::spokenZonesForced() = true;

    // 360 and 361 lie on either side of the width at which the knob column appears: the pad is 344
    // wide at 360, only 205 at 361, and 364 at 520.
    for (const int width : { 360, 361, 520 })
    {
        SCOPED_TRACE (width);
        make (width, 400);
        panel->vScroll = 40;
        panel->clampVScroll();
        // Had the clamp lowered the scroll, the first channel might not be cut and the checks
        // below would prove nothing.
        ASSERT_EQ (panel->vScroll, 40);
        const auto all = zones();
        const int top = panel->channelsTop(), bottom = panel->loopsBottom();
        const int padW = width - 16 - (width > 360 ? 140 : 0);

        for (int i = 0; i < 8; ++i)
        {
            const auto name = "Ch" + juce::String (i);
            const auto row = panel->chanRowRect (name);
            // The pad's rectangle cut to the channel area. For a row wholly outside, the bottom
            // comes out at or above the top, so the height is zero or negative and no zone is
            // expected.
            const auto expected = juce::Rectangle<int>::leftTopRightBottom (8, juce::jmax (top, row.getY() + 6), 8 + padW,
                                                                              juce::jmin (bottom, row.getY() + 94));
            const auto* zone = named (all, name + ": Loop " + juce::String (i));

            if (expected.getHeight() <= 0 || expected.getWidth() <= 0)
            {
                EXPECT_EQ (zone, nullptr) << name << " lies outside";
                continue;
            }

            ASSERT_NE (zone, nullptr) << name;
            EXPECT_EQ (zone->bounds, expected) << name;
        }

        const auto* first = named (all, "Ch0: Loop 0");
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first->bounds.getY(), top) << "the first channel is scrolled partly out and cut";
        EXPECT_LT (first->bounds.getHeight(), 88);
        EXPECT_EQ (named (all, "Ch7: Loop 7"), nullptr) << "the last lies wholly below the area";
    }
}

TEST_F (AppLauncherPanelZones, PillsNameTheirLoopAndPressesClick)
{
    // Slot 1 stays empty, which shows that loops are numbered by filled slots: slots 0, 2 and 3
    // are spoken as loops 1, 2 and 3.
    auto& bass = channel ("Bass");
    audioPad (bass, 0).setName ("Groove");
    audioPad (bass, 2).setName ("Groove");
    audioPad (bass, 3).setName ("");
    make (520);
    dawui::spokenZonesForced() = true;
    dawsession::setDeckAlt (bass, 2);
    ASSERT_EQ (dawsession::activeAltSlot (bass), 2);

    const auto all = zones();
    const auto row = panel->chanRowRect ("Bass");
    const auto* second = named (all, "Bass, loop 2: Groove (on the pad)");
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->help, "One of this channel's loops. Press to put it on the pad.");
    // Pills 108 wide stand 113 apart, so the second starts at 8 + 113 = 121.
    EXPECT_EQ (second->bounds, juce::Rectangle<int> (8 + 113, row.getY() + 98, 108, 26));
    EXPECT_NE (named (all, "Bass, loop 1: Groove"), nullptr);
    EXPECT_NE (named (all, "Bass, loop 3: loop"), nullptr) << "a clip without a name";
    EXPECT_NE (named (all, "Bass: Groove"), nullptr);

    // A spoken press sends what a left click at the zone's centre sends (a zone answers a
    // screen reader once its panel is on the desktop).
    panel->addToDesktop (0);
    const auto* pad = named (all, "Bass: Groove");
    ASSERT_NE (pad, nullptr);
    // The click is recorded first as the reference. The sent list is then cleared, so the keys and
    // arguments compared below come from the spoken press alone.
    click (pad->bounds.getCentre());
    ASSERT_FALSE (sent.empty());
    const auto clicked = sentKeys();
    const auto clickedArgs = lastArgs();
    sent.clear();
    pressZone ("Bass: Groove");
    EXPECT_EQ (sentKeys(), clicked);
    EXPECT_EQ (lastArgs(), clickedArgs);
    EXPECT_TRUE (clicked.contains ("slot.launch")) << clicked;

    sent.clear();
    pressZone ("Bass, loop 1: Groove");
    EXPECT_EQ (sentKeys(), "slot.launch");
    // The command carries the slot index counted from 0, while the spoken name counts loops from
    // 1.
    EXPECT_EQ ((int) sent.back().args["scene"], 0);
    panel->removeFromDesktop();
}
