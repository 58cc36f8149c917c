// The track that keys a channel's Duck on a session with no window: the words that clear a
// trigger, the keys that cannot trigger (a loop of triggers however long, a bus or return, the
// Auto Filter's other trigger), and a channel without a Duck getting one (the assistant's at
// 12 dB, its focus kept).
#include "daw/app/StoredIds.h"
#include "daw/session/DawTurnState.h"
#include "tests/core/CoreChannelFixture.h"
#include "tests/support/ChainReadings.h"

namespace core_duck_key_tests
{
    namespace te = tracktion::engine;

    using core_channel::errorOf;
    using core_channel::expectOk;
    using qtest::chains::setDevicesOf;

    juce::String replyText (const juce::var& v)   { return juce::JSON::toString (v, true); }

    /** The channel session with Vox holding the parameter tests' devices (a Duck among them). */
    class CoreDuckKey : public core_channel::ChannelSessionTest
    {
    protected:
        void SetUp() override
        {
            ChannelSessionTest::SetUp();

            if (HasFatalFailure())
                return;

            setDevicesOf (chain ("Vox"), qtest::chains::voxParamDevices);
        }

        te::DeviceChainPlugin& chain (const juce::String& id)   { return chainOf (id); }
        double field (const juce::String& id, const char* type, int occurrence, const char* key)
        {
            return qtest::chains::fieldOf (chain (id), type, occurrence, key);
        }

        juce::UndoManager& undo()   { return edit().getUndoManager(); }
        juce::String lastStatus() const   { return host.lines[host.lines.size() - 1]; }

        /** Every chain's stored text, by channel. */
        std::map<juce::String, juce::String> storedChains()
        {
            std::map<juce::String, juce::String> out;

            for (auto& [id, node] : chains)
                if (node != nullptr)
                    out[id] = node->storedChainJson();

            return out;
        }
    };
}

using namespace core_duck_key_tests;

//==============================================================================
TEST_F (CoreDuckKey, ClearingWordsClearTheTriggerAndKeepTheDuck)
{
    for (const char* clearing : { R"("NONE")", R"(" off ")", R"("master")", R"("")", "null" })
    {
        expectOk (run ("duck.set_key", R"({"stem": "Vox", "key": "Kick"})"));
        EXPECT_EQ (chain ("Vox").getTriggerStemId(), "Kick");
        EXPECT_TRUE (chain ("Vox").hasSidechainSource());
        EXPECT_EQ (lastStatus(), "Vox ducks under Kick");
        EXPECT_EQ (undo().getUndoDescription(), "duck trigger");

        expectOk (run ("duck.set_key", juce::String (R"({"stem": "Vox", "key": )") + clearing + "}"));
        EXPECT_EQ (chain ("Vox").getTriggerStemId(), "") << clearing;
        EXPECT_TRUE (chain ("Vox").hasDevice ("duck")) << clearing;
        EXPECT_FALSE (chain ("Vox").hasSidechainSource()) << clearing;
        EXPECT_EQ (lastStatus(), "Vox: duck trigger cleared");
    }

    EXPECT_EQ (host.coedits.getReference (host.coedits.size() - 1), "/api/set_duck?stem=Vox&key=none");
    EXPECT_TRUE (host.deviceChanges.contains ("Vox"));

    // Undo brings the last trigger back.
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (chain ("Vox").getTriggerStemId(), "Kick");

    // Nothing to clear on a channel without a Duck: no Duck appears.
    setDevicesOf (chain ("Kick"), R"({"entries": [{"type": "gain", "gain_db": 0}]})");
    expectOk (run ("duck.set_key", R"({"stem": "Kick", "key": "none"})"));
    EXPECT_FALSE (chain ("Kick").hasDevice ("duck"));
}

TEST_F (CoreDuckKey, KeysThatCannotTriggerAreRefusedAndChangeNothing)
{
    lane ("Bass");
    lane ("Keys");
    lane ("Pad");
    // Kick listens to Vox, Bass to Kick (so to Vox through it); Keys' Auto Filter listens to
    // Kick; Pad listens to nothing, so it could key Vox.
    setDevicesOf (chain ("Kick"), R"({"entries": [{"type": "duck", "key_stem_id": "Vox", "trigger": 1}]})");
    setDevicesOf (chain ("Bass"), R"({"entries": [{"type": "duck", "key_stem_id": "Kick", "trigger": 1}]})");
    setDevicesOf (chain ("Keys"), R"({"entries": [{"type": "auto_filter", "key_stem_id": "Kick"}, {"type": "duck"}]})");

    const auto nothing = juce::String ("; nothing was changed");
    const std::tuple<const char*, const char*, juce::String> rows[] = {
        { "duck.set_key", R"({"key": "Kick"})", "duck.set_key needs a stem" },
        { "duck.set_key", R"({"stem": "Nobody", "key": "Kick"})", "duck.set_key: no track 'Nobody'" },
        { "duck.set_key", R"({"stem": "Vox", "key": "Vox"})", "duck.set_key: a track cannot trigger its own duck" },
        { "duck.set_key", R"({"stem": "Vox", "key": "Nobody"})", "duck.set_key: no track 'Nobody' to trigger from" },
        { "duck.set_key", R"({"stem": "Vox", "key": "bus:Drums"})", "duck.set_key: the trigger must be a track, not a bus or return" },
        { "duck.set_key", R"({"stem": "Vox", "key": "return:A"})", "duck.set_key: the trigger must be a track, not a bus or return" },
        { "duck.set_key", R"({"stem": "Vox", "key": "Kick"})",
          "duck.set_key: 'Kick' already listens to 'Vox' - two tracks cannot trigger each other; clear that trigger first" },
        { "duck.set_key", R"({"stem": "Vox", "key": "Bass"})",
          "duck.set_key: 'Bass' already listens to 'Vox' - two tracks cannot trigger each other; clear that trigger first" },
        { "duck.set_key", R"({"stem": "Keys", "key": "Vox"})",
          "duck.set_key: 'Keys' already listens to 'Kick' (its Auto Filter) - a track has one trigger: key the Duck from 'Kick' too, "
          "or change the Auto Filter's first" },
        { "duck.set_key", R"({"stem": "Vox", "mix": 1.5})", "duck.set_key: mix is a number from 0 to 1" + nothing },
        { "duck.set_key", R"({"stem": "Vox", "key": "Pad", "mix": true})", "duck.set_key: mix is a number from 0 to 1" + nothing },
        { "duck.set_key", R"({"stem": "Vox", "key": "Pad", "curve": 2.5})", "duck.set_key: curve is a whole number from 1 to 16" + nothing },
        { "duck.set_key", R"({"stem": "Vox", "key": "Pad", "curve": 17})", "duck.set_key: curve is a whole number from 1 to 16" + nothing },
        { "duck.set_key", R"({"stem": "Vox", "key": "Pad", "length": "1/3"})", "duck.set_key: length is one of 1/8, 1/4, 1/2, 1/1" + nothing },
        { "duck.set_key", R"({"stem": "Vox", "key": "Pad", "length": 4})", "duck.set_key: length is one of 1/8, 1/4, 1/2, 1/1" + nothing },
        { "auto_filter.set_key", R"({"key": "Kick"})", "auto_filter.set_key needs a track" },
        { "auto_filter.set_key", R"({"track": "Keys"})",
          "auto_filter.set_key needs key: the track whose level drives the filter, or \"none\" for its own input" },
        { "auto_filter.set_key", R"({"track": "Nobody", "key": "Kick"})", "auto_filter.set_key: no track 'Nobody'" },
        { "auto_filter.set_key", R"({"track": "Vox", "key": "Kick"})",
          "auto_filter.set_key: 'Vox' has no Auto Filter - add one first (device.add {track: \"Vox\", type: \"auto_filter\"})" },
        { "auto_filter.set_key", R"({"track": "Keys", "key": "Keys"})",
          "auto_filter.set_key: a track cannot be its own trigger - \"none\" makes the filter follow its own input" },
        { "auto_filter.set_key", R"({"stem": "Keys", "key": "Nobody"})", "auto_filter.set_key: no track 'Nobody' to trigger from" },
    };

    const auto before = storedChains();
    const int edits = dawsession::userEditCount().load();

    for (const auto& [key, args, error] : rows)
        EXPECT_EQ (errorOf (run (key, args)), error) << key << " " << args;

    EXPECT_EQ (storedChains(), before);
    EXPECT_EQ (dawsession::userEditCount().load(), edits);
}

TEST_F (CoreDuckKey, ALoopOfTriggersElsewhereEndsTheSearch)
{
    lane ("Bass");
    // Kick and Bass listen to each other (as an old file may hold): the walk from Kick never
    // reaches Vox and stops after its steps.
    setDevicesOf (chain ("Kick"), R"({"entries": [{"type": "duck", "key_stem_id": "Bass", "trigger": 1}]})");
    setDevicesOf (chain ("Bass"), R"({"entries": [{"type": "duck", "key_stem_id": "Kick", "trigger": 1}]})");

    expectOk (run ("duck.set_key", R"({"stem": "Vox", "key": "Kick"})"));
    EXPECT_EQ (chain ("Vox").getTriggerStemId(), "Kick");
}

TEST_F (CoreDuckKey, TheTriggerWalkLooksSixtyFourTriggersBack)
{
    // T1 listens to Vox, and each T(k + 1) to T(k): Vox is 64 triggers behind T64, 65 behind T65.
    for (int k = 1; k <= 65; ++k)
    {
        const auto name = "T" + juce::String (k);
        lane (name);
        const auto key = k == 1 ? juce::String ("Vox") : "T" + juce::String (k - 1);
        chain (name).setChainUndoable (juce::JSON::parse (R"({"entries": [{"type": "duck", "trigger": 1, "key_stem_id": ")" + key + "\"}]}"));
    }

    EXPECT_EQ (errorOf (run ("duck.set_key", R"({"stem": "Vox", "key": "T64"})")),
               "duck.set_key: 'T64' already listens to 'Vox' - two tracks cannot trigger each other; clear that trigger first");
    EXPECT_EQ (chain ("Vox").getTriggerStemId(), "");

    expectOk (run ("duck.set_key", R"({"stem": "Vox", "key": "T65"})"));
    EXPECT_EQ (chain ("Vox").getTriggerStemId(), "T65");
}

TEST_F (CoreDuckKey, AKeyOnAChannelWithoutADuckAddsOne)
{
    const char* noDuck = R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "comp", "ratio": 4}]})";

    // The user's Duck keeps its full mix and takes the settings given; the channel is shown.
    setDevicesOf (chain ("Vox"), noDuck);
    host.focus = "Kick";
    expectOk (run ("duck.set_key", R"({"stem": "Vox", "key": "Kick", "curve": 4, "length": "1/2"})"));
    EXPECT_TRUE (chain ("Vox").hasDevice ("duck"));
    EXPECT_EQ (chain ("Vox").getTriggerStemId(), "Kick");
    EXPECT_DOUBLE_EQ (field ("Vox", "duck", 0, "curve"), 4.0);
    EXPECT_DOUBLE_EQ (field ("Vox", "duck", 0, "length"), 2.0);
    EXPECT_DOUBLE_EQ (field ("Vox", "duck", 0, "mix"), 1.0);
    EXPECT_EQ (host.shownChannels.joinIntoString (" "), "Vox");
    EXPECT_TRUE (chain ("Vox").hasSidechainSource());

    // The assistant's Duck ducks by 12 dB, and the focus goes back where it was.
    setDevicesOf (chain ("Vox"), noDuck);
    host.shownChannels.clear();
    host.coedits.clear();
    dawsession::agentTurnActiveFlag() = true;
    const auto reply = run ("duck.set_key", R"({"stem": "Vox", "key": "Kick"})");
    dawsession::agentTurnActiveFlag() = false;

    EXPECT_EQ (replyText (reply), R"({"ok": true})");
    EXPECT_NEAR (field ("Vox", "duck", 0, "mix"), storedids::duckMixDefault, 1.0e-12);
    EXPECT_EQ (chain ("Vox").getTriggerStemId(), "Kick");
    EXPECT_EQ (host.shownChannels.joinIntoString (" "), "Vox Kick");

    // The Duck's arrival, its mix and its key: each told once.
    EXPECT_EQ (qtest::chains::countContaining (host.coedits, "/api/add_device?device_type=duck"), 1) << host.coedits.joinIntoString ("\n");
    EXPECT_EQ (qtest::chains::countContaining (host.coedits, "device_type=duck&occurrence=0&param=mix&value=0.7488"), 1);
    EXPECT_EQ (qtest::chains::countContaining (host.coedits, "/api/set_duck?stem=Vox&key=Kick"), 1);
    EXPECT_EQ (qtest::chains::countContaining (host.coedits, "param=trigger"), 0) << host.coedits.joinIntoString ("\n");
}

TEST_F (CoreDuckKey, ADuckKeyedInTheSavedProjectDucksOnceTheProjectIsOpenedAgain)
{
    // The key a saved Duck names is wired when a session opens the project, as when it was set:
    // the mix renders as it did before the reopen, and unlike the mix with no key.
    const auto apart = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        const int n = std::min (a.getNumSamples(), b.getNumSamples());
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += juce::square ((double) a.getSample (0, i) - (double) b.getSample (0, i));
        return std::sqrt (sum / std::max (1, n));
    };

    expectOk (run ("duck.set_key", R"({"stem": "Vox", "key": "Kick"})"));
    const auto keyed = render();

    reopen();
    ASSERT_NE (session->edit(), nullptr);
    const auto reopened = render();

    expectOk (run ("duck.set_key", R"({"stem": "Vox", "key": "none"})"));
    const auto unkeyed = render();

    const double byTheKey = apart (keyed, unkeyed);
    ASSERT_GT (byTheKey, 1.0e-3) << "the key must change the mix for this test to tell anything";
    EXPECT_LT (apart (reopened, keyed), byTheKey / 100.0) << "the reopened mix is the keyed one";
}
