// The render scope: the window's rendering state, the veil and the refusals while it lives.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    // Checks what a FreezeRenderScope does to a window while it lives: a tempo edit is refused, a
    // view command is not held back, and a showing window gets one modal veil. The tests that look
    // at the state afterwards build their scopes inside a block, so the checks after its closing
    // brace see what the scope's end restored. Nesting, a hidden window and the veil's own
    // painting are tried on their own.
    class AppSessionRenderScope : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> open()
        {
            auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
            EXPECT_TRUE (qtest::pumpUntil ([&] { return w->armed; }, 10000)) << "the posted load settled";
            return w;
        }

        static int veilsOn (DawComponent& w)
        {
            int count = 0;

            for (auto* child : w.getChildren())
                count += dynamic_cast<DawComponent::FreezeVeil*> (child) != nullptr ? 1 : 0;

            return count;
        }
    };
}

TEST_F (AppSessionRenderScope, EditsAreRefusedWhileViewCommandsRun)
{
    auto w = open();
    const int viewId = dawcmd::idForKey ("view.toggle_browser");
    const int editId = dawcmd::idForKey ("tempo.set");
    // Without valid ids the two replies below would say nothing about rendering, so the test stops
    // here.
    ASSERT_GT (viewId, 0);
    ASSERT_GT (editId, 0);

    // Raised before the scope is built, so that restoring can be told from clearing: the flag must
    // read true, then false inside the scope, then true again.
    dawsession::agentTurnActiveFlag() = true;
    {
        DawComponent::FreezeRenderScope scope (*w, "Bass", "a track freeze", "Freezing ");
        EXPECT_TRUE (w->getSession().rendering());
        EXPECT_FALSE (dawsession::agentTurnActiveFlag().load()) << "the render's steps are not the agent's";

        // A view command is not held back by the render (whatever its own answer is).
        const auto viewReply = w->invokeCommand (viewId, {});
        EXPECT_FALSE (viewReply["error"].toString().contains ("is rendering")) << juce::JSON::toString (viewReply, true);

        juce::DynamicObject::Ptr args = new juce::DynamicObject();
        args->setProperty ("bpm", 100);
        EXPECT_EQ (w->invokeCommand (editId, juce::var (args.get()))["error"].toString(),
                   juce::String::fromUTF8 ("a track freeze is rendering \xe2\x80\x94 try again when it has finished (a few seconds)"));
    }

    EXPECT_FALSE (w->getSession().rendering());
    EXPECT_TRUE (dawsession::agentTurnActiveFlag().load()) << "the turn's flag is back as the scope found it";
    // The flag belongs to no window and would outlive this one, so it is lowered for the tests
    // that run later in the process.
    dawsession::agentTurnActiveFlag() = false;
}

TEST_F (AppSessionRenderScope, OnlyTheOutermostScopeOfAShownWindowVeilsIt)
{
    auto w = open();
    w->setVisible (true);
    // isShowing needs a native window behind the component; setVisible alone leaves it false and
    // no veil would be due.
    w->addToDesktop (0);
    ASSERT_TRUE (w->isShowing());

    {
        DawComponent::FreezeRenderScope outer (*w, "Bass", "a track freeze", "Freezing ");
        ASSERT_NE (outer.getVeil(), nullptr);
        EXPECT_EQ (outer.getVeil()->getCaption(), juce::String::fromUTF8 ("Freezing Bass\xe2\x80\xa6"));
        EXPECT_EQ (outer.getVeil()->getBounds(), w->getLocalBounds());
        EXPECT_TRUE (outer.getVeil()->isCurrentlyModal());

        {
            // The inner scope must not add a second veil and, when it ends, must not take away the
            // rendering state or the label of the outer one.
            DawComponent::FreezeRenderScope inner (*w, "Keys", "a bounce", "Bouncing ");
            EXPECT_EQ (inner.getVeil(), nullptr);
            EXPECT_EQ (veilsOn (*w), 1);
        }

        EXPECT_TRUE (w->getSession().rendering()) << "a nested scope's end leaves the window rendering";
        EXPECT_STREQ (w->getSession().renderLabel(), "a track freeze");
    }

    EXPECT_EQ (veilsOn (*w), 0);
    EXPECT_FALSE (w->getSession().rendering());
    w->removeFromDesktop();
}

TEST_F (AppSessionRenderScope, AHiddenWindowRendersWithoutAVeil)
{
    auto w = open();
    ASSERT_FALSE (w->isShowing());

    // Declared after the window, the scope is destroyed before it, while the window it works on
    // still exists.
    DawComponent::FreezeRenderScope scope (*w, "Pad", "a consolidate", "Consolidating ");
    EXPECT_EQ (scope.getVeil(), nullptr);
    EXPECT_EQ (veilsOn (*w), 0);
    EXPECT_TRUE (w->getSession().rendering());
}

TEST_F (AppSessionRenderScope, TheVeilDrawsItsCaptionOverADimmedWindow)
{
    DawComponent::FreezeVeil veil ("Freezing Bass");
    veil.setBounds (0, 0, 200, 40);
    // The snapshot starts out transparent, so a pixel's alpha is what the veil itself painted:
    // 0.35 * 255 = 89.25, rounded to 89.
    auto image = veil.createComponentSnapshot (veil.getLocalBounds(), true, 1.0f);

    // The corners are dimmed black, the middle holds lit text pixels.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), (juce::uint8) juce::roundToInt (0.35f * 255.0f));
    int lit = 0;

    // Dimmed black has a brightness of 0, so only caption pixels pass 0.4; more than 20 of the 100
    // * 20 = 2000 sampled must.
    for (int x = 50; x < 150; ++x)
        for (int y = 10; y < 30; ++y)
            lit += image.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;

    EXPECT_GT (lit, 20);
}
