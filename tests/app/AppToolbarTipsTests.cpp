// The tooltips of the top bar's controls in the real main window: the pointer moved along the
// toolbar's view switches and the transport buttons, control after control, each time waits
// for the window's tooltip to show, and it shows that control's own tip, never the one before.
#include "tests/app/AppShownWindowFixture.h"
#include "daw/app/Prefs.h"
#include "daw/look/PelvaronLookAndFeel.h"
#include "daw/window/TipWindow.h"
#include "tests/support/GtestFixtures.h"


namespace
{
    /** The window's look, noting every tip the tooltip window draws. */
    struct ToolbarTipsLook : public PelvaronLookAndFeel
    {
        void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override
        {
            drawn.add (text);
            PelvaronLookAndFeel::drawTooltip (g, text, width, height);
        }

        juce::StringArray drawn;
    };

    class AppToolbarTips : public AppShownWindowFixture
    {
    protected:
        ToolbarTipsLook look;

        void SetUp() override
        {
            AppShownWindowFixture::SetUp();
            w->tipWindow.setLookAndFeel (&look);
        }

        void TearDown() override
        {
            w->tipWindow.setLookAndFeel (nullptr);
            AppShownWindowFixture::TearDown();
        }

        /** The tip the tooltip window shows now: what it draws (empty while it is hidden). */
        juce::String shownTip()
        {
            if (! w->tipWindow.isVisible() || w->tipWindow.getWidth() <= 0)
                return {};

            look.drawn.clear();
            w->tipWindow.createComponentSnapshot (w->tipWindow.getLocalBounds(), false, 1.0f);
            return look.drawn.isEmpty() ? juce::String() : look.drawn[look.drawn.size() - 1];
        }
    };
}

// It moves the display's own pointer and needs the keyboard focus: tools/test.sh runs it
// alone, never beside tests that share the display.
TEST_F (AppToolbarTips, EachControlAlongTheToolbarShowsItsOwnTip)
{
    ASSERT_TRUE (dawprefs::live().tooltips) << "tooltips are on by default";

    // Tips show only in the application in front: the display gives the window the keyboard.
    auto& peer = *w->getTopLevelComponent()->getPeer();
    peer.grabFocus();
    ASSERT_TRUE (qtest::pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 10000));

    auto& b = *w->transportBar;
    std::vector<juce::Button*> controls;

    for (juce::Button* c : { (juce::Button*) &w->followToggle, (juce::Button*) &w->tempoLaneToggle, (juce::Button*) &w->automationModeToggle,
                             (juce::Button*) &w->drawModeToggle, (juce::Button*) &w->tooltipsToggle, (juce::Button*) &w->browserToggle,
                             (juce::Button*) &w->dockToggle, (juce::Button*) &w->chatToggle, (juce::Button*) &w->mixerToggle,
                             (juce::Button*) &w->launcherToggle, (juce::Button*) &b.returnButton, (juce::Button*) &b.playButton,
                             (juce::Button*) &b.stopButton, (juce::Button*) &b.recordButton, (juce::Button*) &b.loopButton,
                             (juce::Button*) &b.punchButton, (juce::Button*) &b.metronomeButton })
        if (c->isShowing() && c->getTooltip().isNotEmpty())
            controls.push_back (c);

    ASSERT_GE (controls.size(), 8u) << "the toolbar's controls are on screen";

    // Left to right along the toolbar, then back, in small steps through the gaps between.
    std::vector<juce::Button*> path (controls.begin(), controls.end());
    path.insert (path.end(), controls.rbegin() + 1, controls.rend());

    // The pointer itself is moved (the display's pointer, which the tooltip window also reads),
    // and the window hears it as it hears a user's.
    const auto moveTo = [] (juce::Point<int> screen)
    {
        juce::Desktop::setMousePosition (screen);
        return qtest::pumpUntil ([screen] { return juce::Desktop::getMousePosition() == screen; }, 5000);
    };
    juce::Component* previous = nullptr;

    for (auto* control : path)
    {
        const auto target = control->getScreenBounds().getCentre();

        if (previous != nullptr)
        {
            const auto from = previous->getScreenBounds().getCentre();

            for (int step = 1; step < 4; ++step)
                ASSERT_TRUE (moveTo (from + (target - from) * step / 4));
        }

        ASSERT_TRUE (moveTo (target));
        ASSERT_TRUE (qtest::pumpUntil ([control] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == control; },
                                       5000))
            << "the window heard the pointer over " << control->getTooltip();
        const auto own = control->getTooltip();
        const auto before = previous != nullptr ? dynamic_cast<juce::Button*> (previous)->getTooltip() : juce::String();
        juce::StringArray seen;

        const bool showsItsOwn = qtest::pumpUntil ([&]
        {
            const auto tip = shownTip();

            if (tip.isNotEmpty() && ! seen.contains (tip))
                seen.add (tip);

            return tip == own;
        }, 10000);

        EXPECT_TRUE (showsItsOwn) << "over \"" << own << "\" the tips shown were: " << seen.joinIntoString (" | ");

        if (! showsItsOwn)
            break;

        // Before its own, at most the tip of the control just left (until the tooltip's next
        // look at the pointer), never another's.
        for (const auto& tip : seen)
            EXPECT_TRUE (tip == own || tip == before) << "over \"" << own << "\" the tip \"" << tip << "\" showed";

        previous = control;
    }
}

namespace
{
    /** A tip window that counts its looks at the pointer. */
    struct CountingTips : public dawtips::TipWindow
    {
        explicit CountingTips (juce::Component* parent) : dawtips::TipWindow (parent, 50) {}

        juce::String getTipFor (juce::Component& c) override
        {
            ++looks;
            return dawtips::TipWindow::getTipFor (c);
        }

        std::atomic<int> looks { 0 };
    };

    /** A window with a tip window and a button, holding a panel with a tip window of its own
        and a button (as the session window holds the sampler's editor). */
    struct NestedTipsHost : public juce::Component
    {
        struct Panel : public juce::Component
        {
            Panel()   { addAndMakeVisible (button); button.setBounds (10, 10, 90, 24); button.setTooltip ("Tip B"); }
            CountingTips tips { this };
            juce::TextButton button { "B" };
        };

        NestedTipsHost()
        {
            addAndMakeVisible (button);
            button.setBounds (10, 10, 90, 24);
            button.setTooltip ("Tip A");
            addAndMakeVisible (panel);
            panel.setBounds (0, 60, 420, 200);
            setBounds (200, 200, 420, 260);
            addToDesktop (0);
            setVisible (true);
        }

        CountingTips tips { this };
        juce::TextButton button { "A" };
        Panel panel;
    };

    class AppNestedTips : public qtest::TempHomeTest {};
}

TEST_F (AppNestedTips, ATipShowsOnceInTheTipWindowNearestItsControl)
{
    NestedTipsHost host;
    host.toFront (true);
    ASSERT_TRUE (qtest::pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 10000));

    // What each tip window would show over each button: the nearest shows its tip, the other
    // nothing (before, both showed it, the panel's clamped inside the panel on its own clock).
    struct Case { juce::Button* over; CountingTips* shows; CountingTips* silent; };
    const Case cases[] = { { &host.button, &host.tips, &host.panel.tips }, { &host.panel.button, &host.panel.tips, &host.tips } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.shows->getTipFor (*c.over), c.over->getTooltip());
        EXPECT_EQ (c.silent->getTipFor (*c.over), juce::String()) << "a second tip window would show " << c.over->getTooltip();
    }

    // A tip window of the desktop (no parent) still answers for everything.
    dawtips::TipWindow desktopTips (nullptr, 500);
    EXPECT_EQ (desktopTips.getTipFor (host.panel.button), juce::String ("Tip B"));
}
