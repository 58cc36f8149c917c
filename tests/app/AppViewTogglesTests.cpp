// The session window's view toggles clicked with synthetic mouse events: the side panel kept
// when the window is narrow, the launcher and mixer toggles against what the layout shows,
// and the arrangement toggles without an arrangement view.
#include "tests/app/AppNoteEditorWindowFixture.h"

#include "daw/noteeditors/PianoRollView.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/ViewToggle.h"
#include "daw/window/WorkspaceFit.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace view_toggles_test
{
    /** A left click in the middle of a button, as the mouse gives it. */
    void clickToggle (juce::Button& b)
    {
        const auto at = b.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        auto event = [&] (juce::ModifierKeys mods)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &b, &b, now, at, now, 1, false);
        };
        auto& target = static_cast<juce::Component&> (b);
        target.mouseDown (event (juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier)));
        target.mouseUp (event ({}));
    }

    class AppViewToggles : public AppNoteEditorWindowTest
    {
    protected:
        std::vector<juce::String> sent;

        void SetUp() override
        {
            AppNoteEditorWindowTest::SetUp();
            ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 5000));
            ASSERT_NE (w->engineerPanel, nullptr);
            ASSERT_NE (w->browser, nullptr);
            w->onCommandSeen = [this] (const juce::String& key, const juce::var&) { sent.push_back (key); };
        }

        int sentOf (const char* key) const   { return (int) std::count (sent.begin(), sent.end(), juce::String (key)); }
    };
}

using namespace view_toggles_test;

TEST_F (AppViewToggles, ASidePanelSwitchedOnWhileSqueezedOutIsTheOneKept)
{
    using K = dawui::FitKeep;
    struct Case
    {
        const char* what;
        ViewToggle DawComponent::* toggle;
        bool DawComponent::* shown;
        bool DawComponent::* hidden;
        bool DawComponent::* otherHidden;
        K keep, otherKeep;
    };
    const Case cases[] = {
        { "browser", &DawComponent::browserToggle, &DawComponent::browserShown, &DawComponent::browserHiddenForSpace,
          &DawComponent::chatHiddenForSpace, K::browser, K::chat },
        { "chat", &DawComponent::chatToggle, &DawComponent::chatShown, &DawComponent::chatHiddenForSpace,
          &DawComponent::browserHiddenForSpace, K::chat, K::browser },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& d = *w;
        d.launcherShown = false;   // the two side panels share the width alone
        d.browserShown = d.chatShown = true;

        // Narrow, keeping the other panel: this one is squeezed out, its switch unlit.
        d.fitKeep = c.otherKeep;
        d.setSize (1000, 880);
        d.updateView();
        ASSERT_TRUE (d.*c.hidden);
        ASSERT_FALSE (d.*c.otherHidden);
        ASSERT_FALSE ((d.*c.toggle).getToggleState());

        clickToggle (d.*c.toggle);
        EXPECT_TRUE (d.*c.shown);
        EXPECT_EQ (d.fitKeep, c.keep);
        EXPECT_FALSE (d.*c.hidden) << "the kept panel shows";
        EXPECT_TRUE (d.*c.otherHidden) << "the other one goes first now";

        // Wide: a click off, then on again, marks it kept; a switch-on of a panel already on
        // screen leaves the choice alone.
        d.setSize (1700, 880);
        d.fitKeep = c.otherKeep;
        d.updateView();
        ASSERT_FALSE (d.*c.hidden);
        ASSERT_TRUE ((d.*c.toggle).getToggleState());
        (d.*c.toggle).onClick();
        EXPECT_EQ (d.fitKeep, c.otherKeep) << "on and visible already";

        clickToggle (d.*c.toggle);
        EXPECT_FALSE (d.*c.shown);
        EXPECT_EQ (d.fitKeep, c.otherKeep) << "switching off keeps the choice";
        clickToggle (d.*c.toggle);
        EXPECT_TRUE (d.*c.shown);
        EXPECT_EQ (d.fitKeep, c.keep) << "it was off";
    }
    EXPECT_EQ (sent.size(), 0u) << "the side panels run no command";
}

TEST_F (AppViewToggles, TheLauncherToggleSendsOnlyWhenTheClickDisagreesWithTheScreen)
{
    struct Case { const char* what; bool shown, squeezed, buttonBefore; int sends; bool shownAfter, squeezedAfter; };
    const Case cases[] = {
        // The click turns the unlit button on: it differs from what is on screen.
        { "wanted but squeezed out", true, true, false, 1, true, false },
        { "shown, clicked off", true, false, true, 1, false, false },
        { "hidden, clicked on", false, false, false, 1, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        sent.clear();
        w->launcherShown = c.shown;
        w->launcherHiddenForSpace = c.squeezed;
        w->launcherToggle.setToggleState (c.buttonBefore, juce::dontSendNotification);

        // The command's own case is not this window's to test: it leaves these flags.
        w->onCommandAnswer = [this, c] (const juce::String& key, const juce::var&) -> std::optional<juce::var>
        {
            if (key != "view.toggle_launcher")
                return std::nullopt;
            w->launcherShown = c.shownAfter;
            w->launcherHiddenForSpace = c.squeezedAfter;
            auto* o = new juce::DynamicObject();
            o->setProperty ("ok", true);
            return juce::var (o);
        };

        clickToggle (w->launcherToggle);
        EXPECT_EQ (sentOf ("view.toggle_launcher"), c.sends);
        EXPECT_EQ (w->launcherToggle.getToggleState(), c.shownAfter && ! c.squeezedAfter) << "the flags as the command left them";
    }

    // A handler run with the button agreeing with the screen sends nothing and shows the flags.
    sent.clear();
    w->onCommandAnswer = nullptr;
    w->launcherShown = true;
    w->launcherHiddenForSpace = true;
    w->launcherToggle.setToggleState (false, juce::dontSendNotification);
    w->launcherToggle.onClick();
    EXPECT_EQ (sentOf ("view.toggle_launcher"), 0);
    EXPECT_FALSE (w->launcherToggle.getToggleState());
}

TEST_F (AppViewToggles, TheMixerToggleClosesTheOverlayAndIsLitOnlyWhenTheMixerHasTheBand)
{
    // The command answers as its case does: the mixer toggled against the overlays.
    w->onCommandAnswer = [this] (const juce::String& key, const juce::var&) -> std::optional<juce::var>
    {
        if (key != "view.toggle_mixer")
            return std::nullopt;
        w->setMixerShown ({}, nullptr);
        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        return juce::var (o);
    };

    auto* clip = insertOnKeys();
    ASSERT_NE (clip, nullptr);
    if (w->pianoRoll == nullptr)
        w->openPianoRoll (*clip);
    ASSERT_NE (w->pianoRoll, nullptr);
    w->mixerShown = true;
    w->updateView();
    sent.clear();

    struct Step { const char* what; bool pianoRollAfter, mixerAfter, lit; };
    const Step steps[] = {
        { "the piano roll covers the band: it closes and the mixer shows", false, true, true },
        { "the mixer alone: it hides", false, false, false },
        { "hidden: it shows", false, true, true },
    };

    int clicks = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        clickToggle (w->mixerToggle);
        EXPECT_EQ (sentOf ("view.toggle_mixer"), ++clicks);
        EXPECT_EQ (w->pianoRoll != nullptr, s.pianoRollAfter);
        EXPECT_EQ (w->mixerShown, s.mixerAfter);
        EXPECT_EQ (w->mixerToggle.getToggleState(), w->mixerStripsShown());
        EXPECT_EQ (w->mixerToggle.getToggleState(), s.lit);
    }
    EXPECT_EQ (w->pianoRollClip, nullptr) << "the closed roll let its clip go";

    // A refused command leaves the roll over the mixer: the button stays unlit.
    w->openPianoRoll (*clip);
    w->mixerShown = true;
    w->onCommandAnswer = [] (const juce::String&, const juce::var&) -> std::optional<juce::var>
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", false);
        o->setProperty ("error", "not now");
        return juce::var (o);
    };
    clickToggle (w->mixerToggle);
    EXPECT_NE (w->pianoRoll, nullptr);
    EXPECT_FALSE (w->mixerToggle.getToggleState()) << "the mixer is wanted but the roll has the band";
}

TEST_F (AppViewToggles, FollowAndTempoLaneActOnTheArrangementViewOnly)
{
    ASSERT_NE (w->arrangeView, nullptr);
    auto& view = *w->arrangeView;
    std::vector<juce::String> calls;
    view.onLanesChanged = [&calls] { calls.push_back ("lanes"); };
    view.onViewStateChanged = [&calls] { calls.push_back ("view state"); };

    const bool follow = view.followPlayhead, lane = view.tempoLaneShown;
    view.followSuspended = true;
    clickToggle (w->followToggle);
    EXPECT_NE (view.followPlayhead, follow);
    EXPECT_FALSE (view.followSuspended);
    clickToggle (w->tempoLaneToggle);
    EXPECT_NE (view.tempoLaneShown, lane);
    EXPECT_EQ (calls, (std::vector<juce::String> { "lanes", "view state" }));

    // Without the view (held aside here) the same clicks change nothing.
    auto held = std::move (w->arrangeView);
    calls.clear();
    view.followSuspended = true;
    clickToggle (w->followToggle);
    clickToggle (w->tempoLaneToggle);
    EXPECT_EQ (view.followPlayhead, ! follow);
    EXPECT_TRUE (view.followSuspended);
    EXPECT_EQ (view.tempoLaneShown, ! lane);
    EXPECT_TRUE (calls.empty());
    w->arrangeView = std::move (held);
    EXPECT_TRUE (sent.empty());
}

TEST_F (AppViewToggles, TheReenableButtonWithNoChainNodesOnlyPrunesAndRepaints)
{
    w->trackedNodes.clear();
    w->statusText = "before";
    clickToggle (w->reenableAutomationButton);
    EXPECT_TRUE (w->trackedNodes.empty());
    EXPECT_EQ (w->statusText, "before") << "no status text";
    EXPECT_TRUE (sent.empty());
}
