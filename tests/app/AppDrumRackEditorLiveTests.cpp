// The drum kit's pad editor in the session window: it opens from the kit (a kit held in the
// engine's sampler promoted first) or says why not. (The live pad write a cell drag makes is
// tests/core/CoreDrumCommandsTests.cpp.)
#include "tests/app/AppNoteEditorWindowFixture.h"
#include "tests/support/AudioGen.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/instruments/SamplerOperations.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"

namespace te = tracktion::engine;

class AppDrumRackEditorLive : public AppNoteEditorWindowTest
{
protected:
    void SetUp() override
    {
        AppNoteEditorWindowTest::SetUp();
        const auto snare = home().getChildFile ("snare.wav");
        ASSERT_TRUE (qtest::audio::write (snare, qtest::audio::sine (330.0, 0.5f, 0.3, 48000.0, 2), 48000.0, 24));
        ASSERT_TRUE ((bool) run ("track.set_instrument", R"({"track": "Keys", "instrument": "drums", "kit": "empty"})")["ok"]);
        const auto reply = w->invokeCommand (dawcmd::idForKey ("sampler.add_sound"),
                                             juce::JSON::parse (R"({"track": "Keys", "note": 38, "path": ")" + snare.getFullPathName() + R"("})"));
        ASSERT_TRUE ((bool) reply["ok"]) << errorOf (reply);
    }
};

TEST_F (AppDrumRackEditorLive, APadsEditorOpensFromTheKitOrSaysWhyNot)
{
    std::vector<juce::String> statuses;
    w->statusShownForTest = [&statuses] (const juce::String& text) { statuses.push_back (text); };

    w->openPadEditor (*keys, 90);
    ASSERT_TRUE (qtest::pumpUntil ([&statuses] { return ! statuses.empty(); }, 3000));
    EXPECT_EQ (statuses.back(), "can't edit that pad: no pad at note 90");
    EXPECT_EQ (w->samplerEditor, nullptr);

    // A kit held in the engine's sampler becomes a drum rack, as one step, and the pad's editor opens.
    w->openPadEditor (*keys, 38);
    ASSERT_NE (w->samplerEditor, nullptr);
    EXPECT_EQ (w->samplerEditorPadNote, 38);
    EXPECT_EQ (w->samplerEditor->getSampler(), dawsession::padSimpler (*keys, 38));
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "promote drum kit");
}
