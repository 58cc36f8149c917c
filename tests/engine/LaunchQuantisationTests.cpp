// The launcher's timing: launch-quantisation types (bar fractions, names, the next grid
// position through time-signature changes), follow-action names and the launch handle's
// play/stop state machine.
#include "engine/model/Edit.h"
#include "engine/model/launcher/FollowActions.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/LaunchQuantisation.h"
#include "engine/model/EditFileOperations.h"
#include "tests/engine/LauncherTestEdit.h"

#include <set>

namespace te = tracktion::engine;

namespace launch_q_tests
{
    // The tables below hold plain doubles in beats and these two helpers wrap them. MonotonicBeat
    // keeps its position in the member v, which the launch handle test reads back through
    // splitAt->v.
    inline te::BeatPosition beat (double b)     { return te::BeatPosition::fromBeats (b); }
    inline te::MonotonicBeat mono (double b)    { return { beat (b) }; }

    // Tests built on this expect the edit to start with one 4/4 signature at beat 0, so adding one
    // signature brings the count to two.
    class SignatureFixture : public launcher_test::EditFixture
    {
    protected:
        /** Adds a time signature at a beat. */
        void addTimeSig (double atBeat, int numerator, int denominator)
        {
            // A failing ASSERT_NE returns from this helper only, not from the test that called it.
            // The callers' own ASSERT_EQ on getNumTimeSigs is what stops the test when the
            // insertion failed.
            auto sig = edit->tempoSequence.insertTimeSig (beat (atBeat));
            ASSERT_NE (sig, nullptr);
            sig->setNumerator (numerator);
            sig->setDenominator (denominator);
        }
    };

    // One row of a table: a launch of this type asked for at beat from must land on beat expected.
    // Both count from the start of the edit, not from the bar they fall in.
    struct NextCase
    {
        te::LaunchQType type;
        double from, expected;
    };

    // Uses EXPECT so that one wrong row does not hide the rows after it. The tolerance is there
    // because triplet positions such as 4/3 have no exact double; where names the signature layout
    // in the failure text.
    void expectNext (const te::TempoSequence& ts, const std::vector<NextCase>& cases, const char* where)
    {
        for (auto& c : cases)
            EXPECT_NEAR (te::getNext (c.type, ts, beat (c.from)).inBeats(), c.expected, 1.0e-9)
                << where << ": " << te::getName (c.type) << " from beat " << c.from;
    }

//==============================================================================
class EngineLaunchQuantisation : public SignatureFixture {};

// The expected list has to be in the order of the LaunchQType enum, because the checking loop
// casts its index straight to the type. A type inserted into the enum needs its entry at the same
// place here.
TEST_F (EngineLaunchQuantisation, BarFractionsAndNamesFollowTheNoteValues)
{
    // Built from the note values rather than listed: a note 1/d spans 1/d of a 4/4 bar, its
    // triplet two thirds of that and its dotted form one and a half times.
    std::vector<std::pair<double, juce::String>> expected {
        { 0.0, "None" }, { 8.0, "8 Bars" }, { 4.0, "4 Bars" }, { 2.0, "2 Bars" }, { 1.0, "1 Bar" } };

    // d takes the six values 2, 4, 8, 16, 32 and 64 and adds three entries for each, so with the
    // five listed above the table has 23. Within a note value the order is triplet, plain, dotted,
    // which is ascending: for d = 4 the fractions are 1/6, 1/4 and 3/8.
    for (int d = 2; d <= 64; d *= 2)
    {
        auto note = "1/" + juce::String (d);
        expected.push_back ({ 2.0 / (3.0 * d), note + " T" });
        expected.push_back ({ 1.0 / d, note });
        expected.push_back ({ 1.5 / d, note + " D" });
    }

    // This has to be an ASSERT: the loop below indexes expected up to numLaunchQTypes, and a
    // shorter table would be read past its end.
    ASSERT_EQ ((int) expected.size(), te::numLaunchQTypes);
    EXPECT_EQ (te::getLaunchQTypeNames().size(), te::numLaunchQTypes);

    for (int i = 0; i < te::numLaunchQTypes; ++i)
    {
        auto type = (te::LaunchQType) i;
        // EXPECT_DOUBLE_EQ accepts a few units in the last place, so the division here and the one
        // in the engine need not round alike.
        EXPECT_DOUBLE_EQ (te::toBarFraction (type), expected[(size_t) i].first) << i;
        EXPECT_EQ (te::getName (type), expected[(size_t) i].second) << i;
        EXPECT_EQ (te::getLaunchQTypeNames()[i], expected[(size_t) i].second);

        // Round trips: the fraction, the fraction as text (how a file stores it), the name.
        EXPECT_EQ (te::fromBarFraction (te::toBarFraction (type)), type) << i;
        // Text may drop the last digits of a fraction such as 1/3, so the match back to a type
        // must tolerate a small error. The parsed number and the text itself go through two
        // different functions that have to agree on the type.
        auto asText = juce::String (te::toBarFraction (type));
        EXPECT_EQ (te::fromBarFraction (asText.getDoubleValue()), type) << asText;
        EXPECT_EQ (te::launchQTypeFromStoredFraction (asText), type) << asText;
        // The lookup returns an optional, and an empty one compares unequal to any type, so a name
        // that is not found fails here without a separate check.
        EXPECT_EQ (te::launchQTypeFromName (te::getName (type)), type);
    }

    // The types after 1 Bar are finer than a bar, the ones before it coarser.
    EXPECT_EQ (te::LaunchQType::bar, (te::LaunchQType) 4);
}

// A fraction is matched to a type within a small tolerance and is not rounded to the nearest one.
TEST_F (EngineLaunchQuantisation, FractionsMatchingNoTypeGiveOneBar)
{
    // 3.0 lies between the 2 and 4 bar types, and 0.2 between 0.1875 (1/8 D) and 0.25 (1/4);
    // neither snaps to a neighbour. 1.0e-3 is below the finest type, 1/96 of a bar, and must not
    // be taken for the 0 of None either. NaN compares false with everything, so it has to reach
    // the fallback too.
    for (double f : { 3.0, 0.3, 0.2, 16.0, 1.01, -1.0, -0.5, 1.0e-3,
                      std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
        EXPECT_EQ (te::fromBarFraction (f), te::LaunchQType::bar) << f;

    // Close to a type (as text rounding leaves it) still matches it.
    EXPECT_EQ (te::fromBarFraction (0.3333333), te::LaunchQType::halfT);
    // Zero is a real type and not a failed match: a stored 0 means no quantisation, while an
    // unusable value means one bar.
    EXPECT_EQ (te::fromBarFraction (0.0), te::LaunchQType::none);

    // A plain numeric parse turns "abc" or an empty text into 0, which would read as None and
    // launch without waiting. Text that holds no number must therefore be told apart from a real
    // 0. The display spelling "1/2" is not the stored form and gives one bar, not a half.
    for (auto* text : { "abc", "", "  ", "1/2" })
        EXPECT_EQ (te::launchQTypeFromStoredFraction (juce::var (text)), te::LaunchQType::bar) << text;

    // Padding around a number is accepted here, unlike in names.
    EXPECT_EQ (te::launchQTypeFromStoredFraction (juce::var (" 0.5 ")), te::LaunchQType::half);
    // The property may hold a number instead of text: an integer 2 is two bars.
    EXPECT_EQ (te::launchQTypeFromStoredFraction (juce::var (2)), te::LaunchQType::twoBars);
    // A void var is what a ValueTree returns for a property it does not have, so this is the case
    // of an edit that never stored a type.
    EXPECT_EQ (te::launchQTypeFromStoredFraction (juce::var()), te::LaunchQType::bar);
    // Looking up a name has no fallback: an unknown one gives an empty optional, where an unknown
    // fraction gives one bar. The caller has to handle the miss.
    EXPECT_FALSE (te::launchQTypeFromName ("1/3").has_value());
    EXPECT_FALSE (te::launchQTypeFromName ("none").has_value()) << "names are matched exactly";
}

// The rows cover a start between steps, a start already on the grid, which stays where it is, and
// a start after the last step of a bar. A dotted half from 7.2 shows the last: the bar starts at
// 4, its steps are 4 and 7, the next would be 10, so the answer is the bar line at 8. From 5.0 the
// same type gives 7, as steps restart at each bar. Types coarser than a bar count bars from the
// start of the edit: eight bars from beat 33 gives bar 16, beat 64.
TEST_F (EngineLaunchQuantisation, NextGridPositionOfEveryTypeInFourFour)
{
    using Q = te::LaunchQType;
    // 4/4: a bar is 4 beats; a type finer than a bar steps by its fraction × 4 beats from
    // each bar line, and a step that would pass the bar line gives the bar line.
    expectNext (edit->tempoSequence, {
        { Q::none, 2.7, 2.7 },
        { Q::eightBars, 0.0, 0.0 },  { Q::eightBars, 1.0, 32.0 },  { Q::eightBars, 33.0, 64.0 },
        { Q::fourBars, 1.0, 16.0 },  { Q::fourBars, 16.0, 16.0 },  { Q::fourBars, 17.0, 32.0 },
        { Q::twoBars, 1.0, 8.0 },    { Q::twoBars, 8.0, 8.0 },     { Q::twoBars, 9.0, 16.0 },
        { Q::bar, 0.0, 0.0 },        { Q::bar, 0.001, 4.0 },       { Q::bar, 3.99, 4.0 },      { Q::bar, 5.0, 8.0 },
        // halves: 2 beats; triplet 4/3; dotted 3 (then the bar line at 4)
        { Q::half, 0.5, 2.0 },       { Q::half, 2.0, 2.0 },        { Q::half, 3.1, 4.0 },
        { Q::halfT, 0.1, 4.0 / 3.0 }, { Q::halfT, 1.5, 8.0 / 3.0 }, { Q::halfT, 2.7, 4.0 },
        { Q::halfD, 0.5, 3.0 },      { Q::halfD, 3.5, 4.0 },       { Q::halfD, 7.2, 8.0 },     { Q::halfD, 5.0, 7.0 },
        // quarters: 1; triplet 2/3; dotted 1.5
        { Q::quarter, 2.7, 3.0 },    { Q::quarter, 3.0, 3.0 },
        { Q::quarterT, 0.7, 4.0 / 3.0 }, { Q::quarterT, 3.5, 4.0 },
        { Q::quarterD, 1.6, 3.0 },   { Q::quarterD, 3.2, 4.0 },    { Q::quarterD, 4.2, 5.5 },
        // eighths: 0.5; triplet 1/3; dotted 0.75
        { Q::eighth, 0.7, 1.0 },     { Q::eighthT, 0.4, 2.0 / 3.0 }, { Q::eighthD, 0.8, 1.5 },  { Q::eighthD, 3.8, 4.0 },
        // sixteenths: 0.25; triplet 1/6; dotted 0.375
        { Q::sixteenth, 0.3, 0.5 },  { Q::sixteenthT, 0.2, 1.0 / 3.0 }, { Q::sixteenthD, 0.4, 0.75 },
        // thirty-seconds: 0.125; triplet 1/12; dotted 0.1875
        { Q::thirtySecond, 0.13, 0.25 }, { Q::thirtySecondT, 0.1, 1.0 / 6.0 }, { Q::thirtySecondD, 0.2, 0.375 },
        // sixty-fourths: 0.0625; triplet 1/24; dotted 0.09375
        { Q::sixtyFourth, 0.07, 0.125 }, { Q::sixtyFourthT, 0.05, 1.0 / 12.0 }, { Q::sixtyFourthD, 0.1, 0.1875 },
    }, "4/4");
}

// Coarse types count whole bars across the change, whatever their length, while finer types take
// their step from the length of the bar they are in.
TEST_F (EngineLaunchQuantisation, NextGridPositionFollowsTimeSignatureChanges)
{
    using Q = te::LaunchQType;
    // 4/4 for bars 0 and 1 (beats 0..8), then 3/4: bar 2 = 8..11, bar 3 = 11..14, bar 4 =
    // 14..17, bar 8 = 8 + 6 × 3 = 26. Finer types step by fraction × 3 beats inside a 3/4 bar.
    addTimeSig (8.0, 3, 4);
    // The signature at beat 0 plus the added one. With any other count the bar positions worked
    // out above would not hold.
    ASSERT_EQ (edit->tempoSequence.getNumTimeSigs(), 2);

    // In 3/4 the step of Q::quarter is 0.25 × 3 = 0.75 beats, not one beat, so 8.1 goes to 8.75.
    // Q::halfD steps by 2.25: from 10.3 the step at 10.25 has passed and 12.5 lies beyond the bar,
    // so the bar line at 11 wins. Q::twoBars from 9.0 skips bar 3, because only even bars are on
    // its grid, and gives bar 4 at 14.
    expectNext (edit->tempoSequence, {
        { Q::bar, 8.5, 11.0 },      { Q::bar, 11.0, 11.0 },      { Q::bar, 12.0, 14.0 },     { Q::bar, 6.0, 8.0 },
        { Q::twoBars, 5.0, 8.0 },   { Q::twoBars, 9.0, 14.0 },
        { Q::fourBars, 1.0, 14.0 }, { Q::eightBars, 1.0, 26.0 },
        { Q::quarter, 8.1, 8.75 },  { Q::quarter, 10.6, 11.0 },  { Q::quarter, 6.5, 7.0 },
        { Q::half, 9.0, 9.5 },      { Q::half, 9.6, 11.0 },
        { Q::halfD, 8.5, 10.25 },   { Q::halfD, 10.3, 11.0 },
        { Q::quarterT, 8.1, 8.5 },  { Q::eighthD, 8.2, 8.5625 },
    }, "4/4 then 3/4");

    // A signature that starts inside a bar cuts that bar short: with only 7/8 from beat 6,
    // bar 1 ends at 6 and the 7/8 bars last 7 beats (6..13, 13..20, 20..27).
    auto& ts = edit->tempoSequence;
    // Index 0 is the signature at the start of the edit; index 1 is the 3/4 added above. It goes
    // first so that the 7/8 is the only change left.
    ts.removeTimeSig (1);
    // Beats follow the denominator: one beat here is an eighth note, which is why a 7/8 bar lasts
    // 7 beats and not 3.5.
    addTimeSig (6.0, 7, 8);
    ASSERT_EQ (ts.getNumTimeSigs(), 2);
    // Bars count from 0 and the cut one counts as a full bar: bar 0 is 0..4, bar 1 is 4..6, so
    // beat 6 opens bar 2. The grid of Q::twoBars depends on this count.
    ASSERT_EQ (ts.toBarsAndBeats (beat (6.0)).bars, 2);

    // Inside the cut bar the steps still come from the full 4/4 length: a quarter from 4.5 gives 5
    // and a half gives 6, which is also where the bar ends. In 7/8 a half is 3.5 beats, so 6.5
    // gives 9.5. Q::twoBars from 6.5 passes bar 3 at 13 and lands on bar 4 at 20.
    expectNext (ts, {
        { Q::bar, 4.5, 6.0 },       { Q::half, 4.5, 6.0 },       { Q::quarter, 4.5, 5.0 },
        { Q::bar, 6.5, 13.0 },      { Q::half, 6.5, 9.5 },       { Q::twoBars, 6.5, 20.0 },
    }, "cut bar then 7/8");
}

// Follows one value through the places it lives in: the cached type, the property in the edit's
// tree and the saved file.
TEST_F (EngineLaunchQuantisation, EditTypeIsStoredAsABarFractionThroughUndoAndFile)
{
    // The edit hands out the same object on each call, so the reference stays good until the edit
    // is destroyed further down.
    auto& lq = edit->getLaunchQuantisation();
    EXPECT_EQ (&lq, &edit->getLaunchQuantisation());
    EXPECT_EQ (lq.type.get(), te::LaunchQType::bar) << "an edit without the property launches on bars";
    EXPECT_DOUBLE_EQ (lq.getNext (beat (1.0)).inBeats(), 4.0);

    // Opens a transaction of its own, so the undo below takes back the type and nothing that was
    // done to the edit before.
    edit->getUndoManager().beginNewTransaction ("quantise");
    lq.type = te::LaunchQType::quarterT;
    // The tree holds the fraction, not the name or the enum value: a quarter triplet is 2 / (3 ×
    // 4) = 1/6 of a bar. In 4/4 that is 2/3 of a beat, the position checked next.
    EXPECT_NEAR ((double) edit->state[te::IDs::launchQuantisation], 1.0 / 6.0, 1.0e-12);
    EXPECT_NEAR (lq.getNext (beat (0.1)).inBeats(), 2.0 / 3.0, 1.0e-9);

    edit->undo();
    EXPECT_EQ (lq.type.get(), te::LaunchQType::bar);
    // Undo takes the property away again instead of writing 1.0, and the cached type falls back to
    // its default. A missing property and the default are therefore the same state.
    EXPECT_FALSE (edit->state.hasProperty (te::IDs::launchQuantisation));
    edit->redo();
    EXPECT_EQ (lq.type.get(), te::LaunchQType::quarterT);

    auto file = home().getChildFile ("songs/quantised.tracktionedit");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (te::EditFileOperations (*edit).saveAs (file, false));
    // The id is needed to load the file and has to be read while the edit still exists.
    auto id = edit->getProjectItemID();
    // Destroys the edit so that the type found below can only come from the file. lq refers to
    // part of this edit and must not be used from here on.
    edit.reset();

    auto loaded = te::Edit::createEdit ({ *engine, te::loadEditFromFile (*engine, file, id), id });
    EXPECT_EQ (loaded->getLaunchQuantisation().type.get(), te::LaunchQType::quarterT);
}

//==============================================================================
TEST (EngineFollowActionNames, EveryNameParsesAndPrintsBack)
{
    // This list is kept by hand: a new follow action needs its name added here, or the count check
    // below fails.
    const juce::StringArray names {
        "none", "globalStop", "globalReturnToArrangement", "globalPlayAgain",
        "trackPrevious", "trackNext", "trackFirst", "trackLast", "trackAny", "trackOther", "trackRoundRobin",
        "currentGroupPrevious", "currentGroupNext", "currentGroupFirst", "currentGroupLast", "currentGroupAny",
        "currentGroupOther", "currentGroupRoundRobin",
        "previousGroupFirst", "previousGroupLast", "previousGroupAny",
        "nextGroupFirst", "nextGroupLast", "nextGroupAny",
        "otherGroupFirst", "otherGroupLast", "otherGroupAny" };

    ASSERT_EQ (names.size(), te::numFollowActions);
    // Collects the parsed actions. Reaching numFollowActions distinct ones out of as many names
    // shows that no two names share an action.
    std::set<te::FollowAction> seen;

    for (auto& name : names)
    {
        auto action = te::followActionFromString (name);
        // ASSERT, because the next lines dereference the optional.
        ASSERT_TRUE (action.has_value()) << name;
        EXPECT_EQ (te::toString (*action), name);
        seen.insert (*action);
    }

    EXPECT_EQ ((int) seen.size(), te::numFollowActions) << "every name is its own action";
    // The round trip alone would still pass if two names were swapped in both directions. These
    // two lines tie a name to a particular enum value.
    EXPECT_EQ (te::followActionFromString ("none"), te::FollowAction::none);
    EXPECT_EQ (te::followActionFromString ("trackNext"), te::FollowAction::trackNext);

    // Only the exact spelling: short names, other cases and padding belong to callers.
    for (auto* text : { "next", "TrackNext", "tracknext", " trackNext", "trackNext ", "", "stop", "None" })
        EXPECT_FALSE (te::followActionFromString (text).has_value()) << text;

    EXPECT_EQ (te::toString (te::FollowActionDurationType::beats), "beats");
    EXPECT_EQ (te::toString (te::FollowActionDurationType::loops), "loops");
}

//==============================================================================
    using Split = te::LaunchHandle::SplitStatus;
    using Queue = te::LaunchHandle::QueueState;

    /** One step of a scenario: a play or stop (at a monotonic beat, or at once), or one
        block of playback from a monotonic beat to another, starting at an edit beat, with
        what the handle must report for it. */
    struct Step
    {
        // The kind decides how the other fields are read. For play and stop only at matters, and
        // an empty one means at once. For a block at is its first monotonic beat and must be set,
        // since the runner dereferences it.
        enum Kind { play, stop, block } kind;
        std::optional<double> at = std::nullopt;
        // monoEnd is a monotonic beat and editStart an edit beat. The edit end is not stored, as
        // it follows from the block's length.
        double monoEnd = 0, editStart = 0;
        Split expect = Split::notPlaying;
        // The monotonic beat at which the state changes; empty when the block is reported as a
        // whole, playing or not.
        std::optional<double> splitAt = std::nullopt;
    };

    // The fields left out keep their defaults, which the runner does not read for a play or stop.
    Step playAt (std::optional<double> b)  { return { Step::play, b }; }
    Step stopAt (std::optional<double> b)  { return { Step::stop, b }; }
    Step block (double from, double to, double editFrom, Split s, std::optional<double> split = std::nullopt)
    {
        return { Step::block, from, to, editFrom, s, split };
    }

    // A list of steps for one handle and the state it must be in after the last of them. Each
    // scenario gets its own handle, so their order in the table does not matter.
    struct Scenario
    {
        const char* name;
        std::vector<Step> steps;
        te::LaunchHandle::PlayState finalState;
        // Empty means nothing is queued any more. The runner then also expects no queued position.
        std::optional<Queue> finalQueue;
        // Start and end in beats. The two are set together or left empty together; the runner's
        // last checks rely on that.
        std::optional<std::pair<double, double>> playedEdit, playedMono;
    };

// Blocks are half open: a play at 4 is not part of block 0..4. A start inside a block maps to the
// edit by its distance from the block's start: 5.5 in block 4..8 at edit beat 12 gives 13.5.
// Overdue events differ by kind: a play at 24 met by block 30..32 is reported at 24, before the
// block, while a stop at 3 met by block 6..8 happens at 6. After a loop jump the edit range grows
// by monotonic beats: 14 plus 6 gives 20.
TEST (EngineLaunchHandle, PlayStopAndQueueTransitionsThroughBlocks)
{
    using PS = te::LaunchHandle::PlayState;
    // Monotonic beats run on; the edit beats of a block start where the step says (a loop
    // jump shows as a block starting at an earlier edit beat).
    const std::vector<Scenario> scenarios {
        { "queued play waits for its beat, then starts inside the block",
          { playAt (4.0), block (0, 2, 0, Split::notPlaying), block (2, 4, 2, Split::notPlaying),
            block (4, 6, 4, Split::stoppedThenPlaying, 4.0), block (6, 8, 6, Split::playing) },
          PS::playing, std::nullopt, std::pair { 4.0, 8.0 }, std::pair { 4.0, 8.0 } },
        { "play inside a block starts at its beat; the edit beat there starts the range",
          { playAt (5.5), block (4, 8, 12, Split::stoppedThenPlaying, 5.5) },
          PS::playing, std::nullopt, std::pair { 13.5, 16.0 }, std::pair { 5.5, 8.0 } },
        { "play at once plays before any block and starts at the next block's start",
          { playAt (std::nullopt), block (10, 11, 3, Split::stoppedThenPlaying, 10.0) },
          PS::playing, std::nullopt, std::pair { 3.0, 4.0 }, std::pair { 10.0, 11.0 } },
        { "queued stop ends playing inside its block and clears the played range",
          { playAt (std::nullopt), block (0, 4, 0, Split::stoppedThenPlaying, 0.0), stopAt (6.0),
            block (4, 8, 4, Split::playingThenStopped, 6.0), block (8, 12, 8, Split::notPlaying) },
          PS::stopped, std::nullopt, std::nullopt, std::nullopt },
        { "play queued while playing restarts at its beat",
          { playAt (0.0), block (0, 4, 0, Split::stoppedThenPlaying, 0.0), playAt (5.0),
            block (4, 8, 4, Split::playingThenRestarted, 5.0) },
          PS::playing, std::nullopt, std::pair { 5.0, 8.0 }, std::pair { 5.0, 8.0 } },
        { "stop before a queued play sounds cancels it",
          { playAt (8.0), block (0, 4, 0, Split::notPlaying), stopAt (8.0), block (4, 12, 4, Split::notPlaying) },
          PS::stopped, std::nullopt, std::nullopt, std::nullopt },
        { "an overdue play keeps its beat: the launch and the played range start there",
          { playAt (24.0), block (30, 32, 30, Split::stoppedThenPlaying, 24.0) },
          PS::playing, std::nullopt, std::pair { 24.0, 32.0 }, std::pair { 24.0, 32.0 } },
        { "an overdue restart keeps its beat too",
          { playAt (std::nullopt), block (0, 4, 0, Split::stoppedThenPlaying, 0.0), playAt (3.0),
            block (6, 8, 6, Split::playingThenRestarted, 3.0) },
          PS::playing, std::nullopt, std::pair { 3.0, 8.0 }, std::pair { 3.0, 8.0 } },
        { "an overdue stop happens at the start of the next block",
          { playAt (std::nullopt), block (0, 4, 0, Split::stoppedThenPlaying, 0.0), stopAt (3.0),
            block (6, 8, 6, Split::playingThenStopped, 6.0) },
          PS::stopped, std::nullopt, std::nullopt, std::nullopt },
        { "an event at a block's end waits for the next block",
          { playAt (4.0), block (0, 4, 0, Split::notPlaying) },
          PS::stopped, Queue::playQueued, std::nullopt, std::nullopt },
        { "the played range counts monotonic beats across a loop jump",
          { playAt (0.0), block (0, 4, 14, Split::stoppedThenPlaying, 0.0), block (4, 6, 2, Split::playing) },
          PS::playing, std::nullopt, std::pair { 14.0, 20.0 }, std::pair { 0.0, 6.0 } },
        { "stop at once while a stop is queued stops and forgets the queue",
          { playAt (std::nullopt), block (0, 1, 0, Split::stoppedThenPlaying, 0.0), stopAt (8.0), stopAt (std::nullopt),
            block (1, 10, 1, Split::notPlaying) },
          PS::stopped, std::nullopt, std::nullopt, std::nullopt },
        { "stopping a clip that does not play changes nothing",
          { stopAt (2.0), block (0, 4, 0, Split::notPlaying) },
          PS::stopped, std::nullopt, std::nullopt, std::nullopt },
    };

    for (auto& sc : scenarios)
    {
        te::LaunchHandle handle;

        for (size_t i = 0; i < sc.steps.size(); ++i)
        {
            auto& st = sc.steps[i];
            // Keeps the difference between a given beat and none, which the handle takes as at
            // once.
            auto at = st.at ? std::optional (mono (*st.at)) : std::nullopt;

            if (st.kind == Step::play || st.kind == Step::stop)
            {
                st.kind == Step::play ? handle.play (at) : handle.stop (at);
                // A play or stop reports nothing itself; its effect shows in the next block or in
                // the final state.
                continue;
            }

            // Pairs each monotonic beat with its edit beat. Both sides run for the same number of
            // beats, so a block 4..8 starting at edit beat 12 ends at 12 + 8 - 4 = 16.
            te::SyncRange range { { mono (*st.at), beat (st.editStart) },
                                  { mono (st.monoEnd), beat (st.editStart + st.monoEnd - *st.at) } };
            // The handle carries its state from one call to the next, so the steps must run in the
            // order given.
            auto result = handle.advance (range);
            EXPECT_EQ (result.status, st.expect) << sc.name << ", step " << i;
            EXPECT_EQ (result.splitAt.has_value(), st.splitAt.has_value()) << sc.name << ", step " << i;

            // Compares only when both sides have a beat. The line above has already reported a
            // mismatch, and an empty optional must not be dereferenced.
            if (result.splitAt && st.splitAt)
                EXPECT_DOUBLE_EQ (result.splitAt->v.inBeats(), *st.splitAt) << sc.name << ", step " << i;
        }

        EXPECT_EQ (handle.getPlayingStatus(), sc.finalState) << sc.name;
        EXPECT_EQ (handle.getQueuedStatus(), sc.finalQueue) << sc.name;
        // A queued state and its position exist together or not at all.
        EXPECT_EQ (handle.getQueuedEventPosition().has_value(), sc.finalQueue.has_value()) << sc.name;

        auto played = handle.getPlayedRange();
        auto playedMono = handle.getPlayedMonotonicRange();
        // ASSERT, because the values are dereferenced below; a failure here ends the whole test
        // and the scenarios after it do not run.
        ASSERT_EQ (played.has_value(), sc.playedEdit.has_value()) << sc.name;
        ASSERT_EQ (playedMono.has_value(), sc.playedMono.has_value()) << sc.name;

        // Testing played is enough for playedMono too, as both match the table and the table sets
        // its two ranges together.
        if (played)
        {
            EXPECT_DOUBLE_EQ (played->getStart().inBeats(), sc.playedEdit->first) << sc.name;
            EXPECT_DOUBLE_EQ (played->getEnd().inBeats(), sc.playedEdit->second) << sc.name;
            EXPECT_DOUBLE_EQ (playedMono->getStart().inBeats(), sc.playedMono->first) << sc.name;
            EXPECT_DOUBLE_EQ (playedMono->getEnd().inBeats(), sc.playedMono->second) << sc.name;
        }
    }
}

// No block is advanced here, so this shows what play and stop change on their own, as a caller
// sees it between blocks.
TEST (EngineLaunchHandle, QueuedStatusAndPositionAreReadableBeforePlayback)
{
    te::LaunchHandle handle;
    EXPECT_EQ (handle.getPlayingStatus(), te::LaunchHandle::PlayState::stopped);
    EXPECT_FALSE (handle.getQueuedStatus().has_value());

    handle.play (mono (16.0));
    EXPECT_EQ (handle.getQueuedStatus(), Queue::playQueued);
    EXPECT_EQ (handle.getQueuedEventPosition(), mono (16.0));
    EXPECT_EQ (handle.getPlayingStatus(), te::LaunchHandle::PlayState::stopped) << "not until its beat";

    handle.play (std::nullopt);
    EXPECT_FALSE (handle.getQueuedStatus().has_value()) << "a play at once replaces the queued one";
    EXPECT_EQ (handle.getPlayingStatus(), te::LaunchHandle::PlayState::playing);
    // The handle already says playing, but the range needs a block to give it a start, so readers
    // must expect it to be empty in this state.
    EXPECT_FALSE (handle.getPlayedRange().has_value()) << "nothing played yet";

    // A queued stop leaves the handle playing until a block reaches beat 20; both states are
    // readable meanwhile.
    handle.stop (mono (20.0));
    EXPECT_EQ (handle.getQueuedStatus(), Queue::stopQueued);
    EXPECT_EQ (handle.getQueuedEventPosition(), mono (20.0));
    EXPECT_EQ (handle.getPlayingStatus(), te::LaunchHandle::PlayState::playing);
}

} // namespace launch_q_tests
