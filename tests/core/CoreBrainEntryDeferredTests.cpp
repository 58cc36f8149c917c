// The brain's requests whose commands answer later, on a headless session, as the session
// window answers them: a sound rendered in the host's background under its ticket, an export
// once its files are written, and a request the brain stopped waiting for.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/SoundJobs.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/core/export/ExportRun.h"
#include "daw/session/DawTurnState.h"

namespace core_brain_entry_deferred_tests
{
    /** A host that renders the sound commands' jobs in the background, as the session window
        does: it plans them on the session's factory under the session's tickets and keeps
        each job's ticket; the test ends the renders. */
    struct RenderingHost : qtest::KeepingHost
    {
        soundfactory::Factory* renderFactory (int& ticket) override
        {
            ticket = owner->soundTickets().next();
            return &owner->soundTickets().factoryForRenders();
        }
        void renderSounds (dawcore::SoundJob& job) override { rendering.add (job.ticket); }

        dawcore::Session* owner = nullptr;
        juce::Array<int> rendering;
    };

    class CoreBrainEntryDeferred : public qtest::SessionTestWith<RenderingHost>
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTestWith<RenderingHost>::SetUp();
            host.owner = session.get();
        }

        static juce::String text (const juce::var& v) { return juce::JSON::toString (v, true); }
    };
}

using core_brain_entry_deferred_tests::CoreBrainEntryDeferred;

TEST_F (CoreBrainEntryDeferred, ASoundTheHostRendersIsAnsweredOnceRenderedOrForgottenWhenGivenUp)
{
    const struct { int request; bool abandoned; } cases[] = {
        { 41, false },
        { 42, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request);
        host.rendering.clear();
        juce::Array<juce::var> replies;

        dawsession::agentTurnActiveFlag() = true;
        dawcore::brainentry::answer (*session, "sound.render", juce::JSON::parse (R"({"sounds": [{"preset": "SOFT KEYS", "name": "held"}]})"),
                                     1, c.request, [&replies] (const juce::var& r) { replies.add (r); });
        dawsession::agentTurnActiveFlag() = false;

        // Handed to the host: the request waits for its ticket, unanswered.
        ASSERT_EQ (host.rendering.size(), 1);
        const int ticket = host.rendering[0];
        EXPECT_TRUE (replies.isEmpty()) << "answered before the render ended: " << text (replies[0]);
        ASSERT_EQ (session->soundTickets().requests.count (c.request), 1u);
        EXPECT_EQ (session->soundTickets().requests[c.request], ticket);

        if (c.abandoned)
        {
            dawcore::brainentry::abandon (*session, c.request);
            EXPECT_EQ (session->soundTickets().requests.count (c.request), 0u);
            EXPECT_EQ (session->soundTickets().take (ticket), nullptr) << "nothing waits for the render any more";
            EXPECT_TRUE (replies.isEmpty());
            continue;
        }

        // The render ends, as the host's completion takes its ticket: the request gets the
        // render's whole reply, completed as every command's is.
        auto answer = session->soundTickets().take (ticket);
        ASSERT_NE (answer, nullptr);
        answer (juce::JSON::parse (R"({"ok": true, "rendered": 1, "sounds": [{"name": "held"}]})"));
        ASSERT_EQ (replies.size(), 1);
        EXPECT_TRUE ((bool) replies[0]["ok"]) << text (replies[0]);
        EXPECT_EQ ((int) replies[0]["rendered"], 1);
        EXPECT_EQ (replies[0]["sounds"][0]["name"].toString(), "held");
        EXPECT_FALSE (replies[0].hasProperty ("deferred"));
        EXPECT_TRUE (replies[0].hasProperty ("snapshot_seq"));
        EXPECT_TRUE (session->soundTickets().requests.empty());
    }
}

TEST_F (CoreBrainEntryDeferred, ADeferredReplyWaitsForWhatItNamesAndIsForgottenByItsRequest)
{
    const auto cancelled = juce::String::fromUTF8 ("\xe2\x9a\xa0 the agent stopped waiting for its export \xe2\x80\x94 cancelled");
    const struct { const char* reply; bool waits; bool sound; bool exportRun; } cases[] = {
        { R"({"ok": true})", false, false, false },
        { R"({"ok": true, "deferred": false})", false, false, false },
        { R"({"ok": true, "deferred": "sound", "ticket": 5})", true, true, false },
        { R"({"ok": true, "deferred": true})", true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        host.lines.clear();
        session->exportRun().cancel = false;
        juce::Array<juce::var> answered;
        const auto reply = juce::JSON::parse (c.reply);

        EXPECT_EQ (dawcore::brainentry::answerWhenDone (*session, reply, 9, [&answered] (const juce::var& r) { answered.add (r); }), c.waits);
        EXPECT_EQ (answered.size(), c.waits ? 0 : 1);
        EXPECT_EQ (session->soundTickets().requests.count (9), c.sound ? 1u : 0u);
        EXPECT_EQ (session->exportRun().answerWaitingRequest, c.exportRun ? 9 : -1);
        EXPECT_EQ ((bool) session->exportRun().answerWaiting, c.exportRun);

        // Another request's abandon changes nothing; this one's drops what waits.
        EXPECT_FALSE (dawcore::brainentry::forgetDeferred (*session, 8));
        EXPECT_FALSE (session->exportRun().cancel.load());
        dawcore::brainentry::abandon (*session, 9);
        EXPECT_TRUE (session->soundTickets().requests.empty());
        EXPECT_EQ (session->exportRun().answerWaitingRequest, -1);
        EXPECT_FALSE ((bool) session->exportRun().answerWaiting);
        EXPECT_EQ (session->exportRun().cancel.load(), c.exportRun) << "the export it waited for is cancelled";
        EXPECT_EQ (host.lines.contains (cancelled), c.exportRun) << host.lines.joinIntoString (" | ");
        EXPECT_EQ (answered.size(), c.waits ? 0 : 1);
    }

    session->exportRun().cancel = false;
}
