// The Engineer's turns as steps of Edit ▸ Undo, through the real window and the real brain
// against the strict stand-in of the service: an approved plan is one step, heard, and its
// steps' answers reach the model's next request; a turn of fader and pan moves alone is one
// step, heard, the turn before it stays, and the model is told of the undo.
#include "tests/app/AppEngineerBrainKit.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"

namespace
{
    namespace te = tracktion::engine;

    /** The left and right levels (RMS) of a render. */
    struct Levels
    {
        double left = 0.0, right = 0.0;
    };

    class AppEngineerTurnUndo : public AppEngineerBrainTest
    {
    protected:
        juce::var run (const char* key, const juce::String& args)
        {
            return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
        }

        /** Two sounding tracks, Keys and Bass, each playing a sine over its first two seconds. */
        void buildSong()
        {
            for (const auto* name : { "Keys", "Bass" })
            {
                const juce::String n (name);
                ASSERT_TRUE ((bool) run ("track.add_blank", R"({"name": ")" + n + R"("})")["ok"]) << name;
                const auto file = render_graph_test::writeSource (folderInHome ("Sources"), n,
                                                                  qtest::audio::sine (n == "Keys" ? 440.0 : 110.0, 0.25f, 2.0, 48000.0, 2));
                ASSERT_NE (render_graph_test::addClip (*w->trackByExactName (n), file, 0.0, 2.0), nullptr) << name;
            }
        }

        Levels heard()
        {
            const auto out = render_graph_test::render (*w->getEdit(), 48000);
            Levels l;
            l.left = out.getRMSLevel (0, 4800, out.getNumSamples() - 4800);
            l.right = out.getRMSLevel (out.getNumChannels() > 1 ? 1 : 0, 4800, out.getNumSamples() - 4800);
            return l;
        }

        double pan (const juce::String& track)
        {
            if (auto* t = w->trackByExactName (track))
                if (auto* volume = t->getVolumePlugin())
                    return (double) volume->getPan();

            return std::numeric_limits<double>::quiet_NaN();
        }

        /** Edit ▸ Undo as its key runs it. */
        void pressUndo()
        {
            w->commandManager.setFirstCommandTarget (w.get());
            const int id = w->commandManager.getKeyMappings()->findCommandForKeyPress (
                juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
            ASSERT_EQ (id, dawcmd::idForKey ("edit.undo"));
            ASSERT_TRUE (w->commandManager.invokeDirectly (id, false));
            qtest::pumpFor (100);   // the undo runs at once; this lets its posted follow-ups (the graph built again) run before the levels are heard
        }

        static juce::String said (const juce::var& body)
        {
            return juce::JSON::toString (body["messages"], true);
        }

        static void expectSame (const Levels& a, const Levels& b, const char* what)
        {
            EXPECT_NEAR (a.left, b.left, 0.02 * b.left + 1.0e-6) << what;
            EXPECT_NEAR (a.right, b.right, 0.02 * b.right + 1.0e-6) << what;
        }
    };
}

//==============================================================================
TEST_F (AppEngineerTurnUndo, AnApprovedPlanIsOneUndoStepHeardAndTheNextRequestCarriesEachStepsAnswer)
{
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
        {"text": "Here is what I would change.",
         "tools": [{"name": "propose_plan", "input": {"summary": "Keys down, bass left, keys muted.", "steps": [
             {"command": "track.set_gain", "args": {"track": "Keys", "gain_db": -12}},
             {"command": "track.set_pan", "args": {"track": "Bass", "pan": -1}},
             {"command": "track.set_mute", "args": {"track": "Keys", "muted": true}},
             {"command": "track.set_gain", "args": {"track": "Strings", "gain_db": -3}}]}}]},
        {"text": "Glad it sits better."}]})");
    open();
    buildSong();
    const auto before = heard();
    ASSERT_GT (before.left, 1.0e-3) << "the song sounds";

    say ("tidy the mix");
    ASSERT_TRUE (finish()) << feed();
    EXPECT_FALSE (feed().contains ("applied")) << "nothing is applied before the yes\n" << feed();
    int offer = -1;

    for (size_t i = 0; i < w->engineerPanel->feed.blocks.size(); ++i)
        if (w->engineerPanel->feed.blocks[i].offerDoIt)
            offer = (int) i;

    ASSERT_GE (offer, 0) << feed();
    ASSERT_TRUE (w->engineerPanel->pressDoIt ((size_t) offer));
    ASSERT_TRUE (finish()) << feed();
    EXPECT_NEAR (fader ("Keys"), -12.0, 0.01);
    EXPECT_NEAR (pan ("Bass"), -1.0, 0.01);
    EXPECT_TRUE (w->trackByExactName ("Keys")->isMuted (false));
    const auto after = heard();
    EXPECT_LT (after.right, 0.5 * before.right) << "the keys are muted and the bass is hard left";

    // The next request carries each step's answer, the refusal among them.
    say ("thanks");
    ASSERT_TRUE (finish()) << feed();
    const auto bodies = service->messageBodies();
    ASSERT_EQ (bodies.size(), 2);
    const auto history = said (bodies[1]);
    EXPECT_FALSE (history.contains ("waiting for the user's approval")) << history;
    EXPECT_TRUE (history.contains ("3 of 4 steps ran")) << history;
    EXPECT_TRUE (history.contains ("1. track.set_gain Keys: done")) << history;
    EXPECT_TRUE (history.contains ("2. track.set_pan Bass: done")) << history;
    EXPECT_TRUE (history.contains ("4. track.set_gain Strings: refused")) << history;

    // One Edit ▸ Undo takes the whole plan back: heard as before, the song itself stays.
    pressUndo();
    EXPECT_NEAR (fader ("Keys"), 0.0, 0.01);
    EXPECT_NEAR (pan ("Bass"), 0.0, 0.01);
    EXPECT_FALSE (w->trackByExactName ("Keys")->isMuted (false));
    expectSame (heard(), before, "after one undo the plan is gone");
    ASSERT_NE (w->trackByExactName ("Bass"), nullptr);
}

TEST_F (AppEngineerTurnUndo, ATurnOfFaderAndPanMovesIsOneUndoStepHeardTheTurnBeforeStaysAndTheModelIsTold)
{
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
        {"text": "Muting the bass.", "tools": [{"name": "track__set_mute", "input": {"track": "Bass", "muted": true}}]},
        {"text": "The bass is muted."},
        {"text": "Keys down and to the right.",
         "tools": [{"name": "track__set_gain", "input": {"track": "Keys", "gain_db": -12}},
                   {"name": "track__set_pan", "input": {"track": "Keys", "pan": 1}}]},
        {"text": "Done."},
        {"text": "Understood."}]})");
    open();
    buildSong();

    say ("mute the bass");
    ASSERT_TRUE (finish()) << feed();
    ASSERT_TRUE (w->trackByExactName ("Bass")->isMuted (false));
    const auto muted = heard();
    ASSERT_GT (muted.left, 1.0e-3);

    say ("keys down and right");
    ASSERT_TRUE (finish()) << feed();
    ASSERT_NEAR (fader ("Keys"), -12.0, 0.01);
    ASSERT_NEAR (pan ("Keys"), 1.0, 0.01);
    EXPECT_LT (heard().left, 0.2 * muted.left) << "the keys went down and hard right";

    pressUndo();
    EXPECT_NEAR (fader ("Keys"), 0.0, 0.01);
    EXPECT_NEAR (pan ("Keys"), 0.0, 0.01);
    expectSame (heard(), muted, "the faders are back");
    EXPECT_TRUE (w->trackByExactName ("Bass")->isMuted (false)) << "the turn before stays";

    // Redo brings the turn's levels back, and each answer says what it took back or brought.
    const auto redone = w->invokeCommand (dawcmd::idForKey ("edit.redo"), juce::var (new juce::DynamicObject()));
    EXPECT_EQ (redone["redone"].toString(), "Agent: track.set_gain") << juce::JSON::toString (redone, true);
    EXPECT_NEAR (fader ("Keys"), -12.0, 0.01);
    EXPECT_NEAR (pan ("Keys"), 1.0, 0.01);
    const auto undone = w->invokeCommand (dawcmd::idForKey ("edit.undo"), juce::var (new juce::DynamicObject()));
    EXPECT_EQ (undone["undone"].toString(), "Agent: track.set_gain") << juce::JSON::toString (undone, true);
    EXPECT_NEAR (fader ("Keys"), 0.0, 0.01);

    say ("what changed?");
    ASSERT_TRUE (finish()) << feed();
    const auto bodies = service->messageBodies();
    ASSERT_EQ (bodies.size(), 5);
    const auto told = said (bodies[4]);
    EXPECT_TRUE (told.contains ("the user undid your turn")) << told;
    EXPECT_TRUE (told.contains ("track.set_gain")) << told;
}
