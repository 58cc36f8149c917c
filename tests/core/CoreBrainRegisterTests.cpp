// The register errand on a headless session against the stand-in brain: each queued line
// reaches the brain with its fields, a refused file says in the feed how to retry and the
// track forgets it as a source, a duplication's device copy takes its after-map once, each
// file says how many are still to come, a line the brain went away from goes back first, and
// a drop, a duplicate, a relink and a chosen take register their stems with no window.

#include "tests/support/CoreBrainFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/StandInRecord.h"

#include "daw/app/StoredIds.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/core/brain/StemRegistry.h"
#include "daw/core/ProjectOps.h"
#include "daw/core/TakeCheck.h"
#include "tests/support/RelinkFiles.h"

namespace core_brain_register_tests
{
    // The texts hold ellipses, dashes and a warning sign as UTF-8 bytes, which juce::String must
    // be told to decode; its plain constructor expects ASCII.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    class CoreBrainRegister : public qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>
    {
    protected:
        void SetUp() override
        {
            // The base set-up has to come first, since the tracks are made in the session it
            // prepares. The two new names are the stem names that the tests' lines use.
            qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>::SetUp();
            setTrackCount (2);
            trackNamed ("Audio 1")->setName ("Vox");
            trackNamed ("Audio 2")->setName ("Lead");
        }

        /** Runs the register errand on these lines alone, up to its end and what it posted. */
        void registerOnly (const juce::StringArray& lines)
        {
            // The assignment replaces whatever was queued, so only these lines run. The inner
            // braces give registerLock back before the errand starts; holding it while waiting for
            // the errand's end would keep the errand from its queue.
            auto& queues = session->errandQueues();
            {
                const juce::ScopedLock sl (queues.registerLock);
                queues.registerQueue = lines;
            }

            runErrandToEnd ("register");
        }

        /** Waits until the errands that ended are `count` register errands and no errand runs. */
        bool registersEnded (int count)
        {
            // The whole list of ended errands is compared, so count is the total since the test
            // began, not the number since the last call. With 2 it must read register, register; a
            // third one or an errand of another kind makes the wait run out and return false.
            juce::StringArray registers;

            for (int i = 0; i < count; ++i)
                registers.add ("register");

            return qtest::pumpUntil ([this, registers]
            {
                const juce::ScopedLock sl (host.lock);
                return ! session->errands().isRunning() && host.endedErrands == registers;
            }, 30000);
        }

        juce::String lastLine() const
        {
            const juce::ScopedLock sl (host.lock);
            return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
        }

        juce::StringArray feedTexts() const
        {
            juce::StringArray texts;

            for (const auto& e : host.feedEvents)
                texts.add (e.toString());

            return texts;
        }
    };
}

using core_brain_register_tests::CoreBrainRegister;
using core_brain_register_tests::utf8;
namespace te = tracktion::engine;

TEST_F (CoreBrainRegister, ALineSendsItsFieldsAndAFailureSaysHowToRetry)
{
    // The refusal gives no reason, which is what brings out the "brain error" wording checked
    // below.
    useScript (R"({"methods": {"import": {"result": {"ok": false}}}})");
    const auto inside = folder.getChildFile ("Vox.wav");
    const auto outside = home().getChildFile ("elsewhere").getChildFile ("Kick.wav");
    ASSERT_TRUE (outside.getParentDirectory().createDirectory());
    ASSERT_TRUE (qtest::audio::write (outside, qtest::audio::sine (60.0, 0.5f, 0.5, 44100.0), 44100.0, 24));
    // The track starts out with the outside file as its source, so that the failure of the second
    // line, whose stem is "Vox", has something to forget.
    trackNamed ("Vox")->state.setProperty (storedids::brainSource, outside.getFullPathName(), nullptr);

    // The first line carries nothing but its path. The second also fills in the stem, the bus, the
    // replace flag and the start, so between them they show which fields are sent and which are
    // left out.
    registerOnly ({ dawcore::stems::registerLine (inside.getFullPathName(), {}, {}, {}, false, 0, false, 0.0),
                    dawcore::stems::registerLine (outside.getFullPathName(), "Vox", "bus:Drums", {}, false, 0, true, 2.5) });

    const auto imports = qtest::standInRequests (recordFile, "import");
    ASSERT_EQ (imports.size(), 2);
    // The whole request is compared, not single fields: a line with only a path must send no empty
    // stem_id, bus or start_s beside it. The path goes through JSON::toString so that backslashes
    // in it are escaped.
    EXPECT_EQ (juce::JSON::toString (imports[0], true),
               juce::JSON::toString (juce::JSON::parse ("{\"path\": " + juce::JSON::toString (inside.getFullPathName()) + "}"), true));
    const auto& second = imports.getReference (1);
    EXPECT_EQ (second["path"].toString(), outside.getFullPathName());
    EXPECT_EQ (second["stem_id"].toString(), "Vox");
    EXPECT_EQ (second["bus"].toString(), "bus:Drums");
    EXPECT_TRUE ((bool) second["replace"]);
    EXPECT_DOUBLE_EQ ((double) second["start_s"], 2.5);

    // The brain is caught up first, and each line is said as it goes.
    EXPECT_EQ (qtest::standInRequests (recordFile, "hello").size(), 1);
    // The number counts the lines still waiting behind this one. With two lines the first says +1,
    // and the last says no number at all.
    EXPECT_TRUE (host.saw (utf8 ("registering Vox.wav (+1 more)\xe2\x80\xa6"))) << host.statusText();
    EXPECT_TRUE (host.saw (utf8 ("registering Kick.wav\xe2\x80\xa6"))) << host.statusText();

    // Each refused file says where to retry from; the brain's missing reason reads "brain error".
    const auto lines = feedTexts();
    // Both messages share this opening and middle and differ in the advice: Vox.wav, in the
    // project folder, is to be bounced or imported again, while Kick.wav, outside it, is to be
    // dropped again.
    const auto lead = utf8 ("\xe2\x9a\xa0 couldn't register ");
    const auto plays = utf8 (" \xe2\x80\x94 it plays, but the agent can't mix it; ");
    EXPECT_TRUE (lines.contains (lead + "Vox.wav" + plays + "bounce or import it again to retry (brain error)")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains (lead + "Kick.wav" + plays + "re-drop the file to retry (brain error)")) << lines.joinIntoString ("\n");
    EXPECT_EQ (trackNamed ("Vox")->state.getProperty (storedids::brainSource).toString(), "") << "the track forgets the source";
    // After a failure the status line stays on the file that failed and does not go back to
    // "idle". It holds the short form; the advice is in the feed alone.
    EXPECT_EQ (lastLine(), lead + "Kick.wav");
    EXPECT_EQ (host.endedErrands.joinIntoString (","), "register");
}

TEST_F (CoreBrainRegister, ACopyTakesTheDuplicationsAfterMapOnceAndASkippedCopyEndsIdle)
{
    useScript (R"({"methods": {"import": {"result": {"ok": true}},
                               "copy_stem_state": {"result": {"ok": true, "skipped": true}}}})");
    auto& afterMaps = session->errandQueues().pendingAfterMaps;
    // Two maps wait, one for the copy's destination and one for its source. Only the destination's
    // may be sent and removed, so Lead's entry must still be there at the end.
    afterMaps["Vox"] = juce::JSON::parse (R"({"comp": "comp#1"})");
    afterMaps["Lead"] = juce::JSON::parse (R"({"eq": "eq"})");

    // The second field names the stem that receives the device state and the fourth the one it is
    // copied from, so this line asks for a copy from Lead to Vox after the import.
    registerOnly ({ dawcore::stems::registerLine (folder.getChildFile ("Vox.wav").getFullPathName(), "Vox", {}, "Lead", true, 0, false, 0.0) });

    const auto copies = qtest::standInRequests (recordFile, "copy_stem_state");
    ASSERT_EQ (copies.size(), 1);
    EXPECT_EQ (copies[0]["src"].toString(), "Lead");
    EXPECT_EQ (copies[0]["dest"].toString(), "Vox");
    EXPECT_TRUE ((bool) copies[0]["optional"]);
    EXPECT_TRUE (copies[0]["keep"].isObject());
    // The map is sent as it was stored under Vox, with no trace of Lead's entry.
    EXPECT_EQ (juce::JSON::toString (copies[0]["after_map"], true), R"({"comp": "comp#1"})");
    EXPECT_EQ (afterMaps.count ("Vox"), 0u) << "an after-map is used once";
    EXPECT_EQ (afterMaps.count ("Lead"), 1u);
    EXPECT_TRUE (session->brainLink().brainStemNames.contains ("Vox"));
    EXPECT_EQ (session->brainLink().registeredStems.count ("Vox"), 1u);
    EXPECT_EQ (lastLine(), "idle") << "a skipped copy leaves nothing to apply";
}

TEST_F (CoreBrainRegister, AQueuedStemCountsAsRegisteredAndIsRegisteredAtOnceOrOnceTheRunningErrandEnds)
{
    const auto vox = folder.getChildFile ("Vox.wav");
    const auto lead = folder.getChildFile ("Lead.wav");
    ASSERT_TRUE (qtest::audio::write (vox, qtest::audio::sine (220.0, 0.5f, 0.5, 44100.0), 44100.0, 24));
    ASSERT_TRUE (qtest::audio::write (lead, qtest::audio::sine (330.0, 0.5f, 0.5, 44100.0), 44100.0, 24));
    // Checks the names of all errands ended so far, in order, together with the thread being idle.
    // The order matters here because errands of two kinds take part.
    const auto ended = [this] (const juce::String& errands)
    {
        return qtest::pumpUntil ([this, errands]
        {
            const juce::ScopedLock sl (host.lock);
            return ! session->errands().isRunning() && host.endedErrands.joinIntoString (",") == errands;
        }, 30000);
    };

    // While another errand runs the line waits in the queue, counted as registered.
    ASSERT_TRUE (link().ensure());
    // This errand stays on the thread until parkEvent is signalled below, which gives the test a
    // steady moment in which the register line can do nothing but wait.
    ASSERT_TRUE (session->startErrand ("console_park"));
    dawcore::stems::enqueueRegister (*session, lead.getFullPathName(), "Lead", "bus:Keys", {}, false, false, 1.0);
    EXPECT_EQ (session->errands().current, "console_park");
    // The registration is made from the file and its start, so it is noted with both while the
    // line is still in the queue and before the brain has heard of it. That is what lets a waiting
    // stem count as registered.
    EXPECT_EQ (session->brainLink().registeredStems["Lead"], dawcore::stems::registration (lead.getFullPathName(), 1.0));
    {
        // The lock is held for this look at the queue only. The braces end before the park is
        // released, because the register errand then needs the queue itself.
        const juce::ScopedLock sl (session->errandQueues().registerLock);
        ASSERT_EQ (session->errandQueues().registerQueue.size(), 1);
        EXPECT_EQ (session->errandQueues().registerQueue[0],
                   dawcore::stems::registerLine (lead.getFullPathName(), "Lead", "bus:Keys", {}, false, 0, false, 1.0));
    }

    // Once it ends, the register errand takes the line (the brain is up).
    session->errandQueues().parkEvent.signal();
    ASSERT_TRUE (ended ("console_park,register")) << host.endedErrands.joinIntoString (",");
    auto imports = qtest::standInRequests (recordFile, "import");
    ASSERT_EQ (imports.size(), 1);
    EXPECT_EQ (imports[0]["stem_id"].toString(), "Lead");
    EXPECT_EQ (imports[0]["bus"].toString(), "bus:Keys");

    // With the thread idle it starts at once.
    dawcore::stems::enqueueRegister (*session, vox.getFullPathName(), "Vox", {}, {}, false, true, 0.5);
    // Read without running the message loop first: with no errand in the way, enqueueRegister has
    // started one by the time it returns.
    EXPECT_EQ (session->errands().current, "register");
    ASSERT_TRUE (ended ("console_park,register,register")) << host.endedErrands.joinIntoString (",");
    imports = qtest::standInRequests (recordFile, "import");
    ASSERT_EQ (imports.size(), 2);
    EXPECT_EQ (imports[1]["stem_id"].toString(), "Vox");
    // The last flag given to enqueueRegister arrives as replace; the line for Lead above had it
    // off.
    EXPECT_TRUE ((bool) imports[1]["replace"]);
    EXPECT_EQ (session->brainLink().registeredStems["Vox"], dawcore::stems::registration (vox.getFullPathName(), 0.5));
}

TEST_F (CoreBrainRegister, AHeadlessDropAndDuplicateRegisterTheirStemsWithTheBrain)
{
    useScript (R"({"methods": {"import": {"result": {"ok": true}}, "copy_stem_state": {"result": {"ok": true}}}})");
    const auto kick = folder.getChildFile ("Kick.wav");
    ASSERT_TRUE (qtest::audio::write (kick, qtest::audio::sine (110.0, 0.5f, 0.5, 44100.0), 44100.0, 24));
    ASSERT_TRUE (link().ensure());
    // A drop onto a new lane registers the file as the lane's stem.
    const auto added = ok ("track.add", "{\"path\": " + juce::JSON::toString (kick.getFullPathName()) + "}");
    const auto name = added["track"].toString();
    ASSERT_EQ (name, "Kick");
    // Checked before waiting for the errand, since the stem is noted as registered when its line
    // is queued and not when the brain answers.
    EXPECT_EQ (session->brainLink().registeredStems.count (name), 1u);
    ASSERT_TRUE (registersEnded (1)) << host.endedErrands.joinIntoString (",");
    auto imports = qtest::standInRequests (recordFile, "import");
    ASSERT_EQ (imports.size(), 1);
    EXPECT_EQ (imports[0]["stem_id"].toString(), name);

    // A duplicate registers its copy from the same file and copies the source's device state.
    const auto copy = ok ("track.duplicate", R"({"track": "Kick"})")["track"].toString();
    ASSERT_EQ (copy, "Kick 2");
    EXPECT_EQ (session->brainLink().registeredStems.count (copy), 1u);
    ASSERT_TRUE (registersEnded (2)) << host.endedErrands.joinIntoString (",");
    // The record still holds the drop's import, so the duplicate's own request is the second.
    imports = qtest::standInRequests (recordFile, "import");
    ASSERT_EQ (imports.size(), 2);
    EXPECT_EQ (imports[1]["stem_id"].toString(), copy);
    const auto copies = qtest::standInRequests (recordFile, "copy_stem_state");
    // One request after both steps means that the plain drop asked for no copy of device state.
    ASSERT_EQ (copies.size(), 1);
    EXPECT_EQ (copies[0]["src"].toString(), name);
    EXPECT_EQ (copies[0]["dest"].toString(), copy);
}

TEST_F (CoreBrainRegister, AHeadlessRelinkAndTakeChoiceRegisterTheirStemsWithTheBrainOnce)
{
    useScript (R"({"methods": {"import": {"result": {"ok": true}}}})");
    ASSERT_TRUE (link().ensure());

    // Two clips of one file, relinked to a folder outside the project: the lane now plays
    // audio from there, and the brain is asked to take its stem from it, once.
    auto& loop = *trackNamed ("Vox");
    loop.setName ("Loop");
    // Both clips name the same file on one lane, at 0 and 1 s, so the relink has two clips to mend
    // but one stem to register.
    qtest::relinkfiles::missingClip (loop, home().getChildFile ("Elsewhere"), "loop.wav", 0.0);
    qtest::relinkfiles::missingClip (loop, home().getChildFile ("Elsewhere"), "loop.wav", 1.0);
    const auto chosen = folderInHome ("Library");
    ASSERT_TRUE (chosen.getChildFile ("deep").createDirectory().wasOk());
    // The file lies a folder below the chosen one, so the relink has to search subfolders to find
    // it.
    const auto target = render_graph_test::writeSource (chosen.getChildFile ("deep"), "loop", render_graph_test::dc (0.25f, 4800));

    int ambiguous = 0;
    // The return value counts clips, hence 2, while the errands and the imports below count stems,
    // hence 1.
    EXPECT_EQ (dawcore::projectops::relinkMissing (*session, chosen, &ambiguous), 2);
    ASSERT_TRUE (registersEnded (1)) << host.endedErrands.joinIntoString (",");
    auto imports = qtest::standInRequests (recordFile, "import");
    ASSERT_EQ (imports.size(), 1);
    EXPECT_EQ (imports[0]["path"].toString(), target.getFullPathName());
    EXPECT_EQ (imports[0]["stem_id"].toString(), "Loop");

    // A take chosen on a lane whose source no clip plays any more: the take's file replaces
    // the lane's stem from where its clip starts in it.
    const auto take = folder.getChildFile ("recordings/second.wav");
    ASSERT_TRUE (take.getParentDirectory().createDirectory());
    ASSERT_TRUE (qtest::audio::write (take, qtest::audio::sine (330.0, 0.5f, 2.0, 44100.0), 44100.0, 24));
    auto& lead = *trackNamed ("Lead");
    // The clip plays from 2.0 to 3.0 s and begins 0.5 s into its file. The file's own beginning
    // would therefore fall at 2.0 - 0.5 = 1.5 s of the song, and that is the start_s expected
    // below.
    const te::ClipPosition where { { te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (3.0) }, te::TimeDuration::fromSeconds (0.5) };
    ASSERT_NE (lead.insertWaveClip ("second", take, where, te::DeleteExistingClips::no), nullptr);
    // The lane's noted source is first.wav, but its clip plays second.wav. This mismatch is what
    // followChoice has to notice; if the source already named the take, there would be nothing to
    // replace.
    lead.state.setProperty (storedids::brainSource, folder.getChildFile ("recordings/first.wav").getFullPathName(), nullptr);

    dawcore::takecheck::followChoice (*session, "Lead");
    ASSERT_TRUE (registersEnded (2)) << host.endedErrands.joinIntoString (",");
    imports = qtest::standInRequests (recordFile, "import");
    ASSERT_EQ (imports.size(), 2);
    EXPECT_EQ (imports[1]["path"].toString(), take.getFullPathName());
    EXPECT_EQ (imports[1]["stem_id"].toString(), "Lead");
    // The lane has a stem already, so the take must come in as its replacement under the same
    // name.
    EXPECT_TRUE ((bool) imports[1]["replace"]);
    EXPECT_DOUBLE_EQ ((double) imports[1]["start_s"], 1.5);
}

// This needs no session, as registerLine only puts text together.
TEST (CoreBrainRegisterLines, RegisterLinesCarryRetriesAndStartInTheirFields)
{
    // The names count from one: sixth is fields[5], the retries, and eighth is fields[7], the
    // start. Zero retries and a start at zero are written as empty fields, and other starts with
    // six decimals, so 12.25 becomes 12.250000.
    struct Case { int retries; double startS; const char* sixth; const char* eighth; };
    const Case cases[] = {
        { 0, 0.0,      "",  "" },
        { 2, 0.0,      "2", "" },
        { 0, 0.00005,  "",  "" },            // at or below 0.0001 s counts as the start
        { 1, 12.25,    "1", "12.250000" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray fields;
        // Splitting at newlines keeps the empty fields, so a line always gives eight and each
        // field stays at its index even when those before it are empty. The empty third argument
        // means that quote marks in a path have no special meaning.
        fields.addTokens (dawcore::stems::registerLine ("/a/kick.wav", "kick", "drums", "", true, c.retries, true, c.startS), "\n", {});
        ASSERT_EQ (fields.size(), 8);
        EXPECT_EQ (fields[0], "/a/kick.wav");
        EXPECT_EQ (fields[4], "1");
        EXPECT_EQ (fields[5], c.sixth);
        EXPECT_EQ (fields[6], "1");
        EXPECT_EQ (fields[7], c.eighth);
    }
}

TEST_F (CoreBrainRegister, EachOfThreeFilesSaysHowManyAreStillToComeAndTheLastLineIsIdle)
{
    // Each import takes a while, so every status line is said in its turn.
    useScript (R"({"methods": {"import": {"delay_ms": 200, "result": {"ok": true}}}})");
    juce::StringArray lines;

    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        lines.add (dawcore::stems::registerLine (home().getChildFile (name).getFullPathName(), {}, {}, {}, false, 0, false, 0.0));

    registerOnly (lines);

    const juce::StringArray expected { utf8 ("registering a.wav (+2 more)\xe2\x80\xa6"), utf8 ("registering b.wav (+1 more)\xe2\x80\xa6"),
                                       utf8 ("registering c.wav\xe2\x80\xa6"), "idle" };
    // Each search starts just after the previous hit, so the texts must come in this order, though
    // other lines may stand between them.
    int at = -1;

    for (const auto& text : expected)
    {
        const juce::ScopedLock sl (host.lock);
        const int found = host.lines.indexOf (text, false, at + 1);
        EXPECT_GT (found, at) << text << " in " << host.statusText();
        // A text that is missing gives -1. Keeping the larger value stops that from sending the
        // next search back to the beginning, so one missing line does not blur the checks after
        // it.
        at = std::max (at, found);
    }

    EXPECT_EQ (lastLine(), "idle");
    EXPECT_EQ (qtest::standInRequests (recordFile, "import").getLast()["path"].toString(), home().getChildFile ("c.wav").getFullPathName());
}

TEST_F (CoreBrainRegister, ABrainThatGoesAwayWithoutAnswerGetsTheLineAgainFirst)
{
    // The next brain never answers an import; it goes away while one waits.
    useScript (R"({"methods": {"import": {"silent": true}}})");
    const auto vox = folder.getChildFile ("Vox.wav");
    ASSERT_TRUE (qtest::audio::write (vox, qtest::audio::sine (220.0, 0.5f, 0.5, 44100.0), 44100.0, 24));
    const auto next = dawcore::stems::registerLine (home().getChildFile ("next.wav").getFullPathName(), {}, {}, {}, false, 0, false, 0.0);
    auto& queues = session->errandQueues();

    struct Case { int retries; bool putBack; };

    // A line at 0 retries comes back with 1 and one at 2 comes back with 3, the last value that is
    // still put back. A line that already carries 3 is given up and reported in the feed.
    for (const auto& c : { Case { 0, true }, Case { 2, true }, Case { 3, false } })
    {
        SCOPED_TRACE (c.retries);
        // Each round drops the client and the brain of the round before, which was thrown away in
        // the middle of a request, so that the errand begins with a new one.
        session->brain().client().stop();
        SharedBrain::instance().discard();
        {
            const juce::ScopedLock sl (queues.registerLock);
            // The bus appears in this line and not in the other, so the last case can search what
            // is left for "bus:Drums". The second line is queued only where the first goes back,
            // to show that a retried line goes ahead of those waiting and not behind them.
            queues.registerQueue = { dawcore::stems::registerLine (vox.getFullPathName(), "Vox", "bus:Drums", {}, false, c.retries, true, 1.5) };

            if (c.putBack)
                queues.registerQueue.add (next);
        }

        // Emptied for each round, so that a feed message found later belongs to this one.
        host.feedEvents.clear();
        // The record file goes on growing from one brain to the next, so the test waits for more
        // imports than there were before and not for a fixed number.
        const int importsBefore = qtest::standInRequests (recordFile, "import").size();
        testing::internal::CaptureStderr();
        // Started without waiting for its end, unlike in the other tests, because the brain has to
        // be taken away while the errand is waiting for its answer.
        ASSERT_TRUE (session->startErrand ("register"));
        // The brain may go only after the import has reached it. Any earlier and the errand would
        // meet a missing brain at the start, not one that left without answering. The outcome is
        // kept in a bool and asserted once the captured output has been fetched.
        const bool asked = qtest::pumpUntil ([&] { return qtest::standInRequests (recordFile, "import").size() > importsBefore; }, 30000);
        SharedBrain::instance().discard();
        // This blocks the message thread without running its loop, so whatever the errand posted
        // is still waiting when the queue is emptied below. The pumps further down deliver it.
        const bool ended = session->errands().thread().waitForThreadToExit (30000);
        const auto err = juce::String (testing::internal::GetCapturedStderr());
        ASSERT_TRUE (asked && ended);

        // Taken out before the message loop runs, so that nothing starts an errand on what is left.
        juce::StringArray left;
        {
            const juce::ScopedLock sl (queues.registerLock);
            // The swap takes the lines and empties the queue in one step under the lock.
            left.swapWith (queues.registerQueue);
        }

        if (c.putBack)
        {
            ASSERT_GE (left.size(), 2);
            // Only the retry count has changed. Stem, bus, replace flag and start must survive the
            // trip back, or the second try would register something else.
            EXPECT_EQ (left[0], dawcore::stems::registerLine (vox.getFullPathName(), "Vox", "bus:Drums", {}, false, c.retries + 1, true, 1.5));
            EXPECT_EQ (left[1], next);
            EXPECT_TRUE (err.contains ("[daw] register got no reply for " + vox.getFullPathName())) << err;
            // The errand posts this text to the message loop, which has not run since the errand
            // started waiting, so it has to be pumped for.
            EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw (utf8 ("the brain went away \xe2\x80\x94 retrying Vox.wav")); }, 5000))
                << host.statusText();
        }
        else
        {
            // Three tries are all a line gets.
            EXPECT_FALSE (left.joinIntoString ("\n").contains ("bus:Drums")) << left.joinIntoString ("|");
            // Giving up is logged in other words than a retry, so the two outcomes can be told
            // apart in the error output as well as in the feed.
            EXPECT_TRUE (err.contains ("[daw] background register failed for " + vox.getFullPathName())) << err;
            EXPECT_TRUE (qtest::pumpUntil ([&] { return feedTexts().joinIntoString ("\n").contains (utf8 ("couldn't register Vox.wav")); }, 5000))
                << feedTexts().joinIntoString ("\n");
        }
    }
}
