// Window-side refusals and replies the command cases share: the inputs the window holds, the
// side panels and the freeze render's scope (the render door and the inputs' refusal, with
// the session's own, are the core's tests: tests/core/CoreCommandRefusalsTests.cpp).
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;

// Each test opens a real window on a project in a temporary home and sets its fields directly, so
// a state such as recording is reached without any audio device work.
class AppCommandRefusals : public qtest::TempHomeTest
{
protected:
    /** A project window with tracks of these names, in order. */
    std::unique_ptr<DawComponent> openWith (const juce::StringArray& names)
    {
        auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
        // The tracks have to exist before the loop below, which names them by position. With an
        // empty list the loop does nothing.
        w->getEdit()->ensureNumberOfAudioTracks (names.size());

        for (int i = 0; i < names.size(); ++i)
            te::getAudioTracks (*w->getEdit())[i]->setName (names[i]);

        return w;
    }

    static juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }
};

TEST_F (AppCommandRefusals, WhileRecordingTheWindowLeavesTheInputsAloneAndCountsHeldRequests)
{
    auto w = openWith ({ "A" });

    // While recording the inputs are left alone.
    w->takeFlag = true;
    EXPECT_FALSE (w->ensureInputs());
    EXPECT_FALSE (w->inputsOpened);
    // Cleared first, so that the refusals below can come only from holdInputs.
    w->takeFlag = false;

    w->holdInputs = true;
    EXPECT_FALSE (w->ensureInputs());
    EXPECT_FALSE (w->ensureInputs());
    // Three calls were refused in all, but the one made while takeFlag was set is not counted.
    EXPECT_EQ (w->heldInputRequests, 2) << "held requests are counted";
}

TEST_F (AppCommandRefusals, ShortStandardReplies)
{
    auto w = openWith ({});
    EXPECT_EQ (juce::JSON::toString (w->editorReply (false), true), "{\"ok\": true, \"open\": false}");

    w->chatShown = true;
    // Shown and hidden for space at once means the panel is wanted but pushed out, and the reply
    // reports that as not open.
    w->chatHiddenForSpace = true;
    const auto pushedOut = w->sidePanelReply (false, true);
    EXPECT_FALSE ((bool) pushedOut["open"]);
    EXPECT_TRUE (pushedOut["note"].toString().startsWith ("the window is too narrow"));
    // The first argument picks the panel, false for the chat and true for the browser. The second
    // says whether opening was asked for, and only then is the note added.
    EXPECT_FALSE (w->sidePanelReply (false, false).hasProperty ("note")) << "no note when it was not asked for";

    w->browserShown = true;
    w->browserHiddenForSpace = false;
    EXPECT_EQ (juce::JSON::toString (w->sidePanelReply (true, true), true), "{\"ok\": true, \"open\": true}");

    ASSERT_NE (w->launcherPanel, nullptr);
    w->launcherPanel->keySelChannel = "Drums";
    w->launcherPanel->keySelSlot = 3;
    const auto deck = w->deckSelectionVar();
    EXPECT_EQ (deck["track"], juce::var ("Drums"));
    EXPECT_EQ (deck["scene"], juce::var (3));
}

TEST_F (AppCommandRefusals, AFreezeRenderScopeHoldsTheFlagAndItsLabel)
{
    auto w = openWith ({ "A" });
    const auto id = 10755; // transport.seek: outside "View"

    {
        DawComponent::FreezeRenderScope outer (*w, "Bass", "Bass", "Freezing ");
        EXPECT_TRUE (w->getSession().rendering());
        EXPECT_EQ (w->invokeCommand (id, {})["error"].toString(),
                   u8 ("Bass is rendering \xe2\x80\x94 try again when it has finished (a few seconds)"));

        {
            // Opened while the outer scope already holds the flag, and destroyed at the closing
            // brace, before the next check.
            DawComponent::FreezeRenderScope inner (*w, "Keys", "Keys", "Freezing ");
        }

        EXPECT_TRUE (w->getSession().rendering()) << "a scope that did not take the flag does not clear it";
    }

    EXPECT_FALSE (w->getSession().rendering());
    // An empty refusal means the command that was turned away inside the scope may run again.
    EXPECT_EQ (w->commandGateRefusal (id, {}, dawcmd::specForId (id)), "");
}
