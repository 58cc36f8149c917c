// The transport's tempo changes on a headless session: a live tempo gesture is one undo step
// whose tempo applies where the playhead was when it began, a typed tempo is tempo.set in force
// at the playhead, and a change at the playhead's bar adds a change there, moves the one the
// bar has, or is the song's tempo on the first bar, said on the status line or refused there;
// a tempo the user set is taken up again when the project opens.
// The key menu's choice names the project key or transposes the song from the key it was heard in.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/KeyPick.h"
#include "daw/core/TempoGesture.h"

#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "engine/playback/TransportControl.h"

namespace core_transport_tempo_tests
{
    namespace te = tracktion::engine;

    class CoreTransportTempo : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();
            ok ("tempo.set", R"({"bpm": 120})");
            // Forty seconds of song, so the playhead can stand past bar 9.
            ok ("track.add_midi", R"({"name": "Keys"})");
            ok ("midi.add_clip", R"({"track": "Keys", "start_s": 0, "length_s": 40})");
            edit().getUndoManager().clearUndoHistory();
        }

        te::TempoSequence& sequence()  { return edit().tempoSequence; }
        void playheadAt (double seconds) { edit().getTransport().setPosition (te::TimePosition::fromSeconds (seconds)); }
        juce::String lastLine() const  { return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1]; }
    };
}

using namespace core_transport_tempo_tests;

TEST_F (CoreTransportTempo, ALiveGestureIsOneUndoStepAndItsEndAppliesTheLastTempo)
{
    auto& gesture = session->tempoGesture();
    dawcore::tempoops::live (*session, 125.0);
    EXPECT_TRUE (gesture.open);
    EXPECT_NEAR (sequence().getTempo (0)->getBpm(), 125.0, 1.0e-9);

    dawcore::tempoops::live (*session, 131.0);
    dawcore::tempoops::commit (*session, 140.0);
    EXPECT_FALSE (gesture.open);
    EXPECT_NEAR (sequence().getTempo (0)->getBpm(), 140.0, 1.0e-9);
    ASSERT_EQ (sequence().getNumTempos(), 1);

    auto& undo = edit().getUndoManager();
    EXPECT_EQ (undo.getUndoDescription(), "set tempo");
    ASSERT_TRUE (undo.undo());
    EXPECT_NEAR (sequence().getTempo (0)->getBpm(), 120.0, 1.0e-9) << "one step takes the whole gesture back";
    EXPECT_FALSE (undo.canUndo());

    // A gesture whose control went keeps what it applied; the next end is a typed tempo.
    dawcore::tempoops::live (*session, 100.0);
    dawcore::tempoops::drop (*session);
    EXPECT_FALSE (gesture.open);
    EXPECT_NEAR (sequence().getTempo (0)->getBpm(), 100.0, 1.0e-9);
    dawcore::tempoops::commit (*session, 90.0);
    EXPECT_NEAR (sequence().getTempo (0)->getBpm(), 90.0, 1.0e-9);
}

TEST_F (CoreTransportTempo, AChangeHereAddsMovesOrSetsTheSongsTempoByThePlayheadsBar)
{
    struct Case
    {
        double playheadS, bpm;
        const char* here;
        int tempos;
        double secondStartS, secondBpm, songBpm;     // secondStartS < 0: not checked
        const char* line;
    };

    // 120 BPM in 4/4: bar 9 starts at 16 s.
    const Case cases[] = {
        { 16.0, 90.0, "bar 9", 2, 16.0, 90.0, 120.0, "tempo 90 BPM from bar 9" },         // a change added at the bar
        { 16.2, 100.0, "bar 9", 2, 16.0, 100.0, 120.0, "tempo 100 BPM from bar 9" },      // the bar's change moves
        { 1.5, 110.5, "bar 1", 2, -1.0, 100.0, 110.5, "tempo 110.5 BPM from bar 1" },     // the first bar: the song's tempo
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        playheadAt (c.playheadS);
        EXPECT_EQ (dawcore::tempoops::hereText (*session), c.here);
        const auto reply = dawcore::tempoops::changeHere (*session, c.bpm);
        EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        EXPECT_EQ (lastLine(), c.line);
        ASSERT_EQ (sequence().getNumTempos(), c.tempos);
        EXPECT_NEAR (sequence().getTempo (0)->getBpm(), c.songBpm, 1.0e-9);
        if (c.secondStartS >= 0.0)
            EXPECT_NEAR (sequence().getTempo (1)->getStartTime().inSeconds(), c.secondStartS, 1.0e-6);

        EXPECT_NEAR (sequence().getTempo (1)->getBpm(), c.secondBpm, 1.0e-9);
    }
}

TEST_F (CoreTransportTempo, ARefusedChangeHereShowsItsErrorAndNoChangeLine)
{
    playheadAt (16.0);
    const auto reply = dawcore::tempoops::changeHere (*session, 900.0);
    EXPECT_FALSE ((bool) reply["ok"]);
    EXPECT_EQ (lastLine(), reply["error"].toString());
    EXPECT_FALSE (host.saw ("BPM from bar")) << host.statusText();
    EXPECT_EQ (sequence().getNumTempos(), 1);
}

TEST_F (CoreTransportTempo, ATypedTempoIsInForceAtThePlayhead)
{
    playheadAt (16.0);
    dawcore::tempoops::changeHere (*session, 90.0);
    ASSERT_EQ (sequence().getNumTempos(), 2);

    // Typed past the change: the change in force there takes it, the song's tempo stays.
    playheadAt (20.0);
    dawcore::tempoops::commit (*session, 96.0);
    EXPECT_NEAR (sequence().getTempo (0)->getBpm(), 120.0, 1.0e-9);
    EXPECT_NEAR (sequence().getTempo (1)->getBpm(), 96.0, 1.0e-9);
}

//==============================================================================
TEST_F (CoreTransportTempo, ATempoTheUserSetIsTakenUpAgainWhenTheProjectOpens)
{
    // tempo.set (the fixture's) is the user's tempo: the grid follows no detected one.
    ASSERT_TRUE (session->mixResults().userTempo);
    ASSERT_TRUE (session->save());
    session.reset();

    // Opened again, with or without a window, the session knows the user set it.
    session = dawcore::Session::open (*engine, folder, host);
    ASSERT_NE (session, nullptr);
    EXPECT_TRUE (session->mixResults().userTempo);

    // A project whose tempo nobody set does not.
    qtest::KeepingHost otherHost;
    auto other = dawcore::Session::open (*engine, home().getChildFile ("Other"), otherHost);
    ASSERT_NE (other, nullptr);
    EXPECT_FALSE (other->mixResults().userTempo);
}

namespace core_transport_tempo_tests
{
    /** The key menu's choices: the commands they run are seen, agent.transpose answered. */
    class CoreTransportKeyPick : public CoreTransportTempo
    {
    protected:
        void SetUp() override
        {
            CoreTransportTempo::SetUp();
            session->onCommandSeen = [this] (const juce::String& key, const juce::var& args)
            {
                seen.add (key + " " + args.getProperty ("tonic", {}).toString() + " " + args.getProperty ("scale", {}).toString());
            };
            session->onCommandAnswer = [] (const juce::String& key, const juce::var&) -> std::optional<juce::var>
            {
                if (key == "agent.transpose")
                    return juce::JSON::parse (R"({"ok": true})");

                return std::nullopt;
            };
        }

        void TearDown() override
        {
            session->onCommandSeen = nullptr;
            session->onCommandAnswer = nullptr;
            CoreTransportTempo::TearDown();
        }

        juce::StringArray seen;
    };
}

TEST_F (CoreTransportKeyPick, AChosenKeyNamesTheSongsKeyOrTransposesToItsRelativeInTheSongsMode)
{
    struct Case
    {
        int pitchClass;
        bool major, transposing;
        const char* heard;
        const char* command;     // empty: none runs
        const char* line;
    };

    const Case cases[] = {
        { 1, false, false, "", "key.set C# minor", "project key: C# minor" },
        { 7, true, false, "A min", "key.set G major", "project key: G major" },
        { 0, true, true, "A min", "agent.transpose A ", "" },           // C major for a minor song: A
        { 9, false, true, "C maj", "agent.transpose C ", "" },          // A minor for a major song: C
        { 2, true, true, "E maj", "agent.transpose D ", "" },           // the song's own mode: as chosen
        { 2, true, true, "", "", "the song's key has not been heard yet \xe2\x80\x94 nothing to transpose from" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pitchClass) + (c.major ? " major" : " minor") + (c.transposing ? " transposing" : ""));
        seen.clear();
        host.lines.clear();
        dawcore::keypick::choose (*session, c.pitchClass, c.major, c.transposing, c.heard);
        EXPECT_EQ (seen.joinIntoString ("|"), c.command);
        EXPECT_EQ (lastLine(), juce::String::fromUTF8 (c.line));
    }
}
