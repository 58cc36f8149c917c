// A reference track and a transposition on a headless session against the stand-in brain:
// the reference profiled against the mix and its match handed to the host, kept in the edit
// when it loaded and taken out when it failed; the song transposed to the tonic asked for,
// also when the transpose waited behind a turn, and a failed one said on the status line.

#include "tests/support/CoreBrainFixture.h"
#include "tests/support/StandInRecord.h"

#include "daw/app/StoredIds.h"
#include "daw/core/brain/ReferenceErrands.h"

namespace core_brain_reference_tests
{
    /** An errand host that keeps the reference matches it was handed. */
    struct ReferenceHost : qtest::ErrandHost
    {
        void referenceMatched (const juce::var& match, const juce::String& line) override
        {
            // Match and line are added under the host's one lock, so entry n of both arrays comes
            // from the same call and the tests can read them by a shared index.
            const juce::ScopedLock sl (lock);
            matches.add (match);
            matchLines.add (line);
        }

        juce::Array<juce::var> matches;
        juce::StringArray matchLines;
    };

    class CoreBrainReference : public qtest::StandInBrainTest<qtest::SessionTestWith<ReferenceHost>>
    {
    protected:
        juce::String lastLine() const
        {
            const juce::ScopedLock sl (host.lock);
            return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
        }

        // A property that is not set reads as an empty string, so "" in the tests means that the
        // edit keeps no reference.
        juce::String storedReference() const { return edit().state[storedids::referencePath].toString(); }
    };
}

using core_brain_reference_tests::CoreBrainReference;

TEST_F (CoreBrainReference, AReferenceThatLoadsIsKeptInTheEditAndOneThatFailsIsTakenOut)
{
    // The results are used up one per request, in order: the loop's three cases take the first
    // three, and the errand after the loop takes the fourth, which loads again.
    useScript (R"({"methods": {"reference": {"results": [{"ok": true, "name": "Album"}, {"ok": true},
                                                          {"ok": false, "error": "too short"}, {"ok": true}]}}})");
    const auto inside = folder.getChildFile ("refs").getChildFile ("Album.wav");
    const auto outside = home().getChildFile ("Other.wav");
    struct Case { juce::File file; const char* line; juce::String stored; };
    // The order of the cases matters. The third fails on the very path the second one stored, so
    // the edit has something to take out. A file inside the project folder is stored relative to
    // it, one outside by its full path.
    const Case cases[] = {
        { inside, "reference loaded", "refs/Album.wav" },
        { outside, "reference loaded", outside.getFullPathName() },
        { outside, "reference failed: too short", "" },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        session->turnInputs().referencePath = c.file.getFullPathName();
        runErrandToEnd ("reference");

        EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("profiling reference\xe2\x80\xa6"))) << host.statusText();
        const auto sent = qtest::standInRequests (recordFile, "reference");
        // The record keeps the requests of earlier rounds, so round n must find n + 1 of them,
        // with its own at index n.
        ASSERT_EQ (sent.size(), n + 1);
        EXPECT_EQ (sent[n]["path"].toString(), c.file.getFullPathName());

        ASSERT_EQ (host.matches.size(), n + 1);
        EXPECT_EQ (host.matchLines[n], c.line);
        // The scripted results carry no path, so this one was added on the way from the reply to
        // the host. It is the full path even where the edit stores a relative one.
        EXPECT_EQ (host.matches[n]["path"].toString(), c.file.getFullPathName()) << "the match names the file analysed";
        EXPECT_EQ (storedReference(), c.stored);
        ++n;
    }

    // A failed reference that is not the one the edit keeps leaves the edit's alone.
    session->turnInputs().referencePath = inside.getFullPathName();
    runErrandToEnd ("reference");
    ASSERT_EQ (storedReference(), "refs/Album.wav");
    // takeMatch is called directly with an empty reply and the path of Other.wav while the edit
    // holds refs/Album.wav. The third case above failed on the stored path and cleared it; here
    // the paths differ, so the stored one has to stay.
    dawcore::referenceerrands::takeMatch (*session, {}, "no brain reply", outside.getFullPathName());
    EXPECT_EQ (storedReference(), "refs/Album.wav");
    EXPECT_EQ (host.matchLines[host.matchLines.size() - 1], "reference failed: no brain reply");
}

TEST_F (CoreBrainReference, TheSongIsTransposedToTheTonicAskedForAlsoBehindATurn)
{
    useScript (R"({"methods": {"transpose": {"results": [{"ok": true, "message": "transposed to D", "chains": {}},
                                                          {"ok": true, "message": "transposed to E", "chains": {}}]}}})");
    session->turnInputs().transposeTonic = "D";
    // Read before the errand starts, because the check below is for a rise over this count. It
    // waits for that rise, as the reply may be applied after the errand itself has ended.
    const int applied = session->mixResults().mixResultsApplied;
    runErrandToEnd ("transpose");

    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("transposing\xe2\x80\xa6"))) << host.statusText();
    auto sent = qtest::standInRequests (recordFile, "transpose");
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (sent[0]["tonic"].toString(), "D");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return session->mixResults().mixResultsApplied > applied; }, 5000));
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw ("transposed to D"); }, 5000)) << host.statusText();
    EXPECT_EQ (host.endedErrands.joinIntoString (","), "transpose");

    // Queued behind a turn, it runs as the routing queue's job with its own tonic.
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.routingLock);
        // The job brings its own tonic, E, while the turn inputs still hold D from the first half.
        // Sending E therefore proves that the job's arguments were used.
        queues.routingJobs.push_back ({ "transpose", juce::JSON::parse (R"({"tonic": "E"})") });
    }
    runErrandToEnd ("routing_job");
    sent = qtest::standInRequests (recordFile, "transpose");
    ASSERT_EQ (sent.size(), 2);
    EXPECT_EQ (sent[1]["tonic"].toString(), "E");
    // Running the job leaves its mark on the session: its tonic replaces D in the turn inputs, and
    // the errand started as "routing_job" goes by "transpose" from then on.
    EXPECT_EQ (session->turnInputs().transposeTonic, "E");
    EXPECT_EQ (session->errands().current, "transpose");
    EXPECT_TRUE (session->errandQueues().routingJobs.empty());
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw ("transposed to E"); }, 5000)) << host.statusText();
}

TEST_F (CoreBrainReference, ATransposeTheBrainRefusesSaysWhy)
{
    // Here the method itself answers with an error, not with a result whose ok is false, and the
    // reason must still reach the status line.
    useScript (R"({"methods": {"transpose": {"error": "no key found", "retryable": false}}})");
    session->turnInputs().transposeTonic = "D";
    runErrandToEnd ("transpose");
    EXPECT_TRUE (lastLine().startsWith ("transpose failed: ")) << host.statusText();
    EXPECT_TRUE (lastLine().contains ("no key found")) << lastLine();
    // A refused transpose applies nothing, so the counter stays at zero.
    EXPECT_EQ (session->mixResults().mixResultsApplied, 0);
}

TEST_F (CoreBrainReference, AReferenceTheBrainRefusesSaysWhyAndALoadedOneHandsOverItsBands)
{
    useScript (R"({"methods": {"reference": {"error": "no such file", "retryable": false}}})");
    const auto file = folder.getChildFile ("Vox.wav");
    session->turnInputs().referencePath = file.getFullPathName();
    runErrandToEnd ("reference");
    // The host is called for a refusal too, so this failure takes index 0 and the reference that
    // loads below is found at index 1.
    ASSERT_EQ (host.matchLines.size(), 1);
    EXPECT_TRUE (host.matchLines[0].startsWith ("reference failed: ")) << host.matchLines[0];
    EXPECT_TRUE (host.matchLines[0].contains ("no such file")) << host.matchLines[0];
    EXPECT_EQ (storedReference(), "");

    // A brain of its own for the next script.
    session->brain().client().stop();
    SharedBrain::instance().discard();
    useScript (R"({"methods": {"reference": {"result": {"ok": true, "name": "Ref", "bands": [{"band": "air", "delta_db": -2.5}]}}}})");
    // The turn inputs still name Vox.wav, so the second errand asks for the same file and only the
    // brain's answer differs.
    runErrandToEnd ("reference");
    ASSERT_EQ (host.matchLines.size(), 2);
    EXPECT_EQ (host.matchLines[1], "reference loaded");
    EXPECT_EQ (storedReference(), "Vox.wav") << "inside the project: relative";
    EXPECT_EQ (host.matches[1]["name"].toString(), "Ref");
    ASSERT_EQ (host.matches[1]["bands"].size(), 1);
    EXPECT_DOUBLE_EQ ((double) host.matches[1]["bands"][0]["delta_db"], -2.5);
}
