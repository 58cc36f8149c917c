// The sound commands' tickets as the session keeps them: a ticket's end takes it out of every
// table and hands back what answers the request waiting for it; a request that stops waiting
// leaves nothing behind; the kind a sound's text names.
#include "daw/content/SamplePacks.h"
#include "daw/core/SoundJobs.h"
#include "daw/core/SoundTickets.h"

#include "tests/support/CoreSessionFixture.h"

namespace core_sound_tickets_detail
{
    class CoreSoundTickets : public qtest::SessionTest {};
}

using namespace core_sound_tickets_detail;

TEST_F (CoreSoundTickets, ATicketsEndTakesItOutAndAnswersItsWaiter)
{
    auto& tickets = session->soundTickets();
    EXPECT_EQ (tickets.next(), 1);
    EXPECT_EQ (tickets.next(), 2);
    EXPECT_EQ (tickets.last, 2);

    juce::var answered;
    tickets.jobs = { { 3, 9 }, { 4, 10 } };
    tickets.requests = { { 77, 3 }, { 78, 3 }, { 79, 4 } };
    tickets.waiters[3] = [&answered] (const juce::var& reply) { answered = reply; };

    auto answer = tickets.take (3);
    ASSERT_TRUE (answer != nullptr);
    answer (juce::var (5));
    EXPECT_EQ ((int) answered, 5);
    EXPECT_EQ (tickets.jobs.count (3), 0u);
    EXPECT_EQ (tickets.requests, (std::map<int, int> { { 79, 4 } })) << "every request of the ticket goes";
    EXPECT_TRUE (tickets.waiters.empty());

    // No waiter: nothing answers; a waiter stored empty still counts as waiting.
    EXPECT_TRUE (tickets.take (4) == nullptr);
    EXPECT_TRUE (tickets.requests.empty());
    tickets.waiters[5] = nullptr;
    auto silent = tickets.take (5);
    ASSERT_TRUE (silent != nullptr);
    silent (juce::var());
    EXPECT_TRUE (tickets.waiters.empty());
}

TEST_F (CoreSoundTickets, ARequestThatStopsWaitingLeavesNothingBehind)
{
    auto& tickets = session->soundTickets();
    bool called = false;
    tickets.jobs = { { 6, 12 } };
    tickets.requests = { { 90, 6 } };
    tickets.waiters[6] = [&called] (const juce::var&) { called = true; };

    EXPECT_FALSE (tickets.forgetRequest (91)) << "no render waits for that request";
    EXPECT_EQ (tickets.jobs.size(), 1u);

    // The factory forgets the job: made first, so that it is asked.
    tickets.factoryForRenders();
    EXPECT_TRUE (tickets.forgetRequest (90));
    EXPECT_TRUE (tickets.jobs.empty() && tickets.requests.empty() && tickets.waiters.empty());
    EXPECT_FALSE (called) << "its waiter goes uncalled";

    tickets.jobs[1] = 2;
    tickets.clear();
    EXPECT_TRUE (tickets.jobs.empty());
    EXPECT_EQ (tickets.factory, nullptr);
}

TEST (CoreSoundTicketKinds, TheKindNamerAnswersTheTablesWordOrNothing)
{
    const auto kindOf = dawcore::soundjobs::kindNamer();
    struct Case { const char* text; const char* kind; };

    for (const auto& c : { Case { "808", "boom" }, Case { " Kick ", "kick" }, Case { "OPEN_HAT", "open_hat" }, Case { "Kicks", "" },
                           Case { "Hat_Open", "" }, Case { "", "" }, Case { "impact", "impact" } })
        EXPECT_EQ (kindOf (c.text), juce::String (c.kind)) << c.text;

    EXPECT_TRUE (samplepacks::kindList().startsWith ("kick, snare, clap, rim, hat, open_hat"));
    EXPECT_TRUE (samplepacks::kindList().endsWith ("fx, riser, impact"));
    EXPECT_EQ (samplepacks::kinds().size(), 22u);
}
