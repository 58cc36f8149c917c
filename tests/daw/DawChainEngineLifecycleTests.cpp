/*
 * Checks how DeviceChain takes on, replaces and drops its state: through prepare, through
 * applyDeviceChain with a JSON description, and through fetchChain and fetchDuckKey over HTTP from
 * a local stub server. An application puts a new state in the place of the live one, and the tests
 * look at the outcome through live(), which they touch only between tryEnterStateLockForBlock and
 * exitStateLock. One test measures how long that exchange keeps the lock while a second thread
 * keeps trying for it. That test counts context switches per thread with RUSAGE_THREAD, which ties
 * the file to Linux.
 */
#include "daw/devices/DeviceChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include <sys/resource.h>

namespace
{
    /** A loopback HTTP server that answers every GET with the body its handler gives for the
        path, and records the paths. Bounded waits throughout. */
    class ChainSideChannelStub : private juce::Thread
    {
    public:
        using Handler = std::function<juce::String (const juce::String& path)>;

        // Port 0 lets the system pick a free port, which port() then reports, so tests running
        // side by side do not collide. The thread starts last, when the socket is listening and
        // the members that run() uses exist.
        explicit ChainSideChannelStub (Handler h) : juce::Thread ("chain-stub"), handler (std::move (h))
        {
            listening = socket.createListener (0, "127.0.0.1");
            startThread();
        }

        ~ChainSideChannelStub() override
        {
            // The order matters: the flag ends the loop, closing the socket ends a wait for
            // connections, and stopThread then waits for run() to return before the members it
            // uses are destroyed. The 3 s allowed are longer than the 2 s that reading one request
            // may take.
            signalThreadShouldExit();
            socket.close();
            stopThread (3000);
        }

        bool ok() const { return listening && socket.getBoundPort() > 0; }
        int port() const { return socket.getBoundPort(); }

        juce::StringArray paths() const
        {
            // The server thread appends to the list while a test reads it, so the caller gets a
            // copy made under the mutex.
            const std::lock_guard<std::mutex> lock (pathsMutex);
            return seen;
        }

    private:
        void run() override
        {
            while (! threadShouldExit())
            {
                // The wait ends after 100 ms at the latest, so the exit flag is looked at
                // regularly even when nobody connects.
                if (socket.waitUntilReady (true, 100) != 1)
                    continue;

                std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());

                if (client == nullptr)
                    continue;

                juce::String request;
                char buffer[1024];
                const auto deadline = juce::Time::getMillisecondCounter() + 2000;

                // A request may arrive in pieces, so reading goes on until the blank line that
                // ends the headers. After 2 s the loop gives up and goes on with whatever has come
                // in.
                while (! request.contains ("\r\n\r\n") && juce::Time::getMillisecondCounter() < deadline)
                {
                    if (client->waitUntilReady (true, 100) != 1)
                        continue;

                    // With false the read returns what is there instead of waiting for the full
                    // 1024 bytes, which a short request would never fill.
                    const int n = client->read (buffer, (int) sizeof (buffer), false);

                    if (n <= 0)
                        break;

                    request += juce::String::fromUTF8 (buffer, n);
                }

                // Cuts the target out of the request line: "GET /api/audition?stem=Lead%20Vox
                // HTTP/1.1" becomes "/api/audition?stem=Lead%20Vox". The percent escapes stay, so
                // tests can check the encoding.
                const auto path = request.upToFirstOccurrenceOf ("\r\n", false, false)
                                         .fromFirstOccurrenceOf ("GET ", false, false)
                                         .upToLastOccurrenceOf (" HTTP/", false, false);
                {
                    // The path is recorded before the reply goes out, so a test whose fetch has
                    // returned finds it in paths(). The inner block frees the mutex before the
                    // handler runs.
                    const std::lock_guard<std::mutex> lock (pathsMutex);
                    seen.add (path);
                }

                const auto body = handler (path);
                // Content-Length counts UTF-8 bytes, not characters; the two differ as soon as a
                // body holds non-ASCII text. One connection serves one request.
                const auto reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                   + juce::String ((int) body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + body;
                client->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
                client->close();
            }
        }

        Handler handler;
        juce::StreamingSocket socket;
        bool listening = false;
        mutable std::mutex pathsMutex;
        juce::StringArray seen;
    };

    juce::var lifecycleChain (const juce::String& json) { return juce::JSON::parse (json); }

    // Reads the number of live steps under the state lock. If the lock is taken it returns -1,
    // which no expected count can match.
    int liveStepCount (DeviceChain& engine)
    {
        if (! engine.tryEnterStateLockForBlock())
            return -1;

        const int n = engine.live().stepCount;
        engine.exitStateLock();
        return n;
    }
}

TEST (DawChainEngineLifecycle, PrepareTakesSafeValuesForMissingOnes)
{
    DeviceChain engine;
    // Zero for rate, channels and block size is replaced by 44100, 1 and 1. The lengths that
    // follow are times at that rate, rounded: 3 ms is 132, 12 ms is 529, 6 ms is 264.6 and so 265,
    // and 100 ms is 4410.
    engine.prepare (0.0, 0, 0, false);
    EXPECT_EQ (engine.sampleRate, 44100.0);
    EXPECT_EQ (engine.numChannels, 1);
    EXPECT_EQ (engine.maxBlockSize, 1);
    EXPECT_EQ (engine.limLatency, 132);
    EXPECT_EQ (engine.deessDelay, 529);
    EXPECT_EQ (engine.duckGlide, 265);
    EXPECT_EQ (engine.loudnessBlock, 4410);
    EXPECT_FALSE (engine.isThreadRunning());

    engine.prepare (48000.0, 2, 256, false);
    EXPECT_EQ (engine.numChannels, 2);
    EXPECT_EQ (engine.maxBlockSize, 256);
    EXPECT_EQ (engine.loudnessBlock, 4800);
    EXPECT_EQ (engine.dryScratch.getNumSamples(), 256);
    EXPECT_EQ (engine.deessMem[0].lines[0].size(), 1024u);   // 576 + 144 + 4 rounded up
}

TEST (DawChainEngineLifecycle, PrepareEmptiesTheLiveStateButKeepsTheDescription)
{
    DeviceChain engine;
    engine.prepare (48000.0, 2, 64, false);
    const auto chain = lifecycleChain (R"({"entries": [{"type": "gate"}, {"type": "transient"}, {"type": "limiter"}]})");
    engine.applyDeviceChain (chain, true);
    EXPECT_EQ (liveStepCount (engine), 3);
    EXPECT_EQ (engine.chainApplyCount.load(), 1);

    // Preparing again at the same rate clears the steps, yet the description must survive. It is
    // compared as JSON text, so the contents decide and not the identity of the objects.
    engine.prepare (48000.0, 2, 64, false);
    EXPECT_EQ (liveStepCount (engine), 0);
    EXPECT_EQ (juce::JSON::toString (engine.getChain()), juce::JSON::toString (chain));
    // The pools hold spares for the chain in force before the call.
    EXPECT_EQ (engine.gatePool.adopted.load(), 1);
    EXPECT_EQ (engine.limPool.adopted.load(), 1);

    // The call before has already emptied the live state, so no chain is in force now and the
    // pools must end up with nothing adopted or owned.
    engine.prepare (44100.0, 2, 64, false);
    EXPECT_EQ (engine.gatePool.adopted.load(), 0);
    EXPECT_EQ (engine.transPool.owned() + engine.limPool.owned() + engine.gatePool.owned(), 0);
    EXPECT_FALSE (engine.isThreadRunning());
}

TEST (DawChainEngineLifecycle, StemNamesChangeOnlyByTheirLegalTrimmedForm)
{
    DeviceChain engine;
    engine.setStemName ("Lead Vox");
    EXPECT_EQ (engine.getStemName(), "Lead Vox");

    struct Case { const char* name; bool resets; };

    // The first four names turn into "Lead Vox" once outer spaces and the characters ? : * and \"
    // are removed, so they count as no change. They have to come before the two that really change
    // the name, since each case starts from the name left by the one before.
    for (const auto& c : { Case { "  Lead Vox ", false }, Case { "Lead Vox?", false }, Case { "Lead: Vox", false },
                           Case { "Lead Vox*\"", false }, Case { "Lead Vox 2", true }, Case { "Bass", true } })
    {
        SCOPED_TRACE (c.name);
        // 12 stands for some revision already applied. A real change of name must put it back to
        // -1, so that the next fetch applies the new stem's chain whatever its revision.
        engine.appliedRev.store (12);
        engine.setStemName (c.name);
        EXPECT_EQ (engine.appliedRev.load(), c.resets ? -1 : 12);
    }
}

TEST (DawChainEngineLifecycle, TheSideChannelAppliesNewRevisionsOnly)
{
    // Atomic because the test changes it while the handler reads it on the stub's thread.
    std::atomic<int> revision { 4 };
    ChainSideChannelStub stub ([&revision] (const juce::String& path) -> juce::String
    {
        // One handler serves both endpoints: paths under /api/duck_key get the envelope, and any
        // other path gets the audition reply with the current revision.
        if (path.startsWith ("/api/duck_key"))
            return R"({"env_db": [-6, -12, -3.5], "block_s": 0.01, "capture_start_s": 1.5})";

        return juce::String (R"({"mode": "processed", "per_stem": true, "chain_rev": )") + juce::String (revision.load())
               + R"(, "monitor_chain": {"entries": [{"type": "gate"}, {"type": "comp"}]}})";
    });
    ASSERT_TRUE (stub.ok());

    DeviceChain engine;
    engine.prepare (48000.0, 2, 64, false);
    engine.setStemName ("Lead Vox");

    ASSERT_TRUE (engine.fetchChain (stub.port()));
    EXPECT_EQ (engine.appliedRev.load(), 4);
    EXPECT_EQ (engine.chainApplyCount.load(), 1);
    EXPECT_EQ (liveStepCount (engine), 2);
    EXPECT_TRUE (engine.perStem.load());
    EXPECT_FALSE (engine.stemExists.load());

    // The same revision applies nothing.
    ASSERT_TRUE (engine.fetchChain (stub.port()));
    // The fetch itself succeeds, but with revision 4 already applied the count stays at 1.
    EXPECT_EQ (engine.chainApplyCount.load(), 1);

    // A new revision without a duck entry drops a held duck key.
    engine.duckKeyStemId = "drums";
    // The held key is written straight into the members, so the next fetch has something to drop.
    engine.duckKeyEnvDb = { -1.0f, -2.0f };
    engine.duckKeyBlockS = 0.02;
    revision = 5;
    ASSERT_TRUE (engine.fetchChain (stub.port()));
    EXPECT_EQ (engine.chainApplyCount.load(), 2);
    EXPECT_TRUE (engine.duckKeyEnvDb.empty());
    // The block length goes back to 0.005 instead of keeping the 0.02 of the dropped key.
    EXPECT_EQ (engine.duckKeyBlockS, 0.005);
    EXPECT_TRUE (engine.duckKeyStemId.isEmpty());
    EXPECT_EQ (engine.duckKeyRev, 5);

    // The id holds an ampersand and a space on purpose: sent unescaped, the ampersand would end
    // the stem parameter early.
    ASSERT_TRUE (engine.fetchDuckKey (stub.port(), "kick&snare 2"));
    EXPECT_EQ (engine.duckKeyEnvDb, (std::vector<float> { -6.0f, -12.0f, -3.5f }));
    EXPECT_EQ (engine.duckKeyBlockS, 0.01);
    EXPECT_EQ (engine.duckKeyStartS, 1.5);

    const auto paths = stub.paths();
    // Three chain fetches and one duck key fetch have been made, so the duck key request is at
    // index 3. The fetch that applied nothing still made its request.
    ASSERT_EQ (paths.size(), 4);
    EXPECT_EQ (paths[0], "/api/audition?stem=Lead%20Vox");
    EXPECT_EQ (paths[3], "/api/duck_key?stem=kick%26snare%202");

    // With an empty name the stem parameter is left out of the request altogether.
    engine.setStemName ({});
    ASSERT_TRUE (engine.fetchChain (stub.port()));
    EXPECT_EQ (stub.paths()[4], "/api/audition");

    // No server: no stream, nothing changes.
    const int port = stub.port();
    DeviceChain other;
    // Picks port 1, or 2 should the stub itself have port 1, so the request cannot reach the stub.
    // A failed fetch must leave appliedRev at -1.
    EXPECT_FALSE (other.fetchChain (port == 1 ? 2 : 1));
    EXPECT_EQ (other.appliedRev.load(), -1);
}

TEST (DawChainEngineLifecycle, TheHandOverHoldsTheLockForPointerMovesOnly)
{
    DeviceChain engine;
    engine.prepare (48000.0, 2, 64, false);

    // The list is left open on purpose: each application below appends one gain entry and closes
    // it, so the 300 descriptions differ only in that gain.
    juce::String json ("{\"entries\": [");
    const char* types[] = { "gate", "comp", "transient", "limiter", "duck", "saturation", "width", "imager", "utility", "ott" };
    // Goes through the ten types twice, with uids 1 to 20, so each type occurs in two instances.
    for (int i = 0; i < 20; ++i)
        json << (i > 0 ? "," : "") << "{\"type\": \"" << types[i % 10] << "\", \"uid\": " << (i + 1) << "}";

    // The time of one bytewise copy of the plain state, the best of several.
    auto from = std::make_unique<monitorchain::ChainStatePlain>();
    auto to = std::make_unique<monitorchain::ChainStatePlain>();
    double copySeconds = 1.0;
    for (int i = 0; i < 20; ++i)
    {
        // The source changes before each copy and the last value is checked after the loop, so the
        // copies have a visible result. The best of the 20 times is the one least disturbed by
        // other work.
        from->stepCount = i;
        const auto t0 = juce::Time::getHighResolutionTicks();
        *to = *from;
        copySeconds = std::min (copySeconds, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0));
    }
    ASSERT_EQ (to->stepCount, 19);

    // A try that fails because the system took a core from the thread holding the lock, or
    // from the trying thread while it waited, says nothing of how long the hand-over holds
    // it: each thread counts the times it was made to give up its core (a busy machine with
    // fewer cores than running threads does so), and a miss over such a time is the system's.
    auto timesSwitchedOut = []
    {
        // RUSAGE_THREAD counts for the calling thread alone, and ru_nivcsw holds the involuntary
        // switches. The lambda therefore has to be called on the thread it is meant to measure.
        rusage use {};
        ::getrusage (RUSAGE_THREAD, &use);
        return use.ru_nivcsw;
    };

    struct Span { juce::int64 from, to; };
    // Each list belongs to one thread while both run: missTimes to the audio thread,
    // switchedApplies to the test's thread. They are brought together only after the join, so they
    // need no lock.
    std::vector<Span> missTimes, switchedApplies;

    std::atomic<bool> stop { false };
    std::atomic<int> attempts { 0 }, misses { 0 }, systemMisses { 0 };
    std::thread audio ([&]
    {
        while (! stop.load())
        {
            // Both readings are taken before the try, so a switch during the try shows up as a
            // changed count and the recorded span covers the whole try.
            const auto before = timesSwitchedOut();
            const auto from = juce::Time::getHighResolutionTicks();

            if (engine.tryEnterStateLockForBlock())
            {
                engine.reseatState();
                engine.exitStateLock();
            }
            else
            {
                ++misses;

                // A miss during which this thread lost its core is put down to the system at once.
                // The others are kept with their times, to be compared later with the applications
                // that were interrupted.
                if (timesSwitchedOut() != before)
                    ++systemMisses;
                else
                    missTimes.push_back ({ from, juce::Time::getHighResolutionTicks() });
            }

            ++attempts;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    std::vector<double> holds;
    for (int i = 0; i < 300; ++i)
    {
        // Parsed before the clock starts, so the recorded span covers the application alone. The
        // gain runs from 0 down to -29.9 dB, which the end of the test looks for.
        const auto description = juce::JSON::parse (json + ",{\"type\": \"gain\", \"gain_db\": " + juce::String (-i * 0.1) + "}]}");
        const auto before = timesSwitchedOut();
        const auto from = juce::Time::getHighResolutionTicks();
        engine.applyDeviceChain (description, false);
        const auto to = juce::Time::getHighResolutionTicks();

        // The count cannot tell at which point of the application the core was lost, so the whole
        // application is kept as a span that may excuse a miss.
        if (timesSwitchedOut() != before)
            switchedApplies.push_back ({ from, to });

        holds.push_back (engine.lastHandOverHoldSeconds());
    }

    // The join has to come before missTimes is read, as the audio thread may append to it until it
    // ends.
    stop = true;
    audio.join();

    for (auto& miss : missTimes)
        if (std::any_of (switchedApplies.begin(), switchedApplies.end(), [&miss] (const Span& a) { return a.from <= miss.to && miss.from <= a.to; }))
            ++systemMisses;

    std::sort (holds.begin(), holds.end());
    // With 300 holds this is the sorted value at index 150. A few holds stretched by the system do
    // not move a median, as they would a mean or a maximum.
    const double median = holds[holds.size() / 2];
    RecordProperty ("hold_median_us", juce::String (median * 1e6, 2).toStdString());
    RecordProperty ("copy_us", juce::String (copySeconds * 1e6, 2).toStdString());
    RecordProperty ("state_bytes", (int) sizeof (monitorchain::ChainStatePlain));
    RecordProperty ("misses", misses.load());
    RecordProperty ("misses_while_switched_out", systemMisses.load());
    RecordProperty ("attempts", attempts.load());

    // The hold must stay below a quarter of the time of one plain copy, so copying the state under
    // the lock would fail here. The limit is relative and so holds on slow and fast machines
    // alike.
    EXPECT_LT (median, copySeconds * 0.25) << "median hold " << median * 1e6 << " us, plain copy " << copySeconds * 1e6 << " us";
    EXPECT_GT (attempts.load(), 0);
    // One try in a hundred may miss without an excuse from the system: 1500 tries allow 15. The
    // division is in whole numbers, so fewer than 100 tries allow none.
    EXPECT_LE (misses.load() - systemMisses.load(), attempts.load() / 100)
        << misses.load() << " misses in " << attempts.load() << ", " << systemMisses.load() << " of them while the system had taken a core from either thread";

    ASSERT_TRUE (engine.tryEnterStateLockForBlock());
    // The last description had i = 299, so -29.9 dB, a factor of about 0.032. The gain entry goes
    // into chainGain and takes no step, which is why 21 entries leave 20 steps.
    EXPECT_NEAR (engine.live().chainGain, std::pow (10.0, -29.9 / 20.0), 1e-6);
    EXPECT_EQ (engine.live().stepCount, 20);
    engine.exitStateLock();
}

TEST (DawChainEngineLifecycle, EntrySlotsAndTheProcessedFlagSurviveTheHandOver)
{
    DeviceChain engine;
    engine.prepare (48000.0, 2, 64, false);
    // Set before the application, so the flag has to be carried into the state that replaces the
    // live one.
    engine.setProcessed (true);
    engine.applyDeviceChain (lifecycleChain (R"({"entries": [{"type": "gain"}, {"type": "eq"}, {"type": "eq"},
        {"type": "spectrogram"}, {"type": "limiter", "enabled": false}, {"type": "utility"}]})"), false);

    // Slots count steps from 1, and 0 marks an entry without a step. The gain, the spectrogram and
    // the disabled limiter get 0, the two neighbouring eq entries share step 1, and the utility
    // follows as step 2.
    EXPECT_EQ (engine.entrySlot[0].load(), 0);
    EXPECT_EQ (engine.entrySlot[1].load(), 1);
    EXPECT_EQ (engine.entrySlot[2].load(), 1);
    EXPECT_EQ (engine.entrySlot[3].load(), 0);
    EXPECT_EQ (engine.entrySlot[4].load(), 0);
    EXPECT_EQ (engine.entrySlot[5].load(), 2);

    ASSERT_TRUE (engine.tryEnterStateLockForBlock());
    EXPECT_TRUE (engine.live().processed);
    engine.exitStateLock();
}

TEST (DawChainEngineLifecycle, ARemovedUtilityKeepsFadingAtItsPlace)
{
    DeviceChain engine;
    engine.prepare (48000.0, 2, 64, false);
    engine.applyDeviceChain (lifecycleChain (R"({"entries": [{"type": "gate"}, {"type": "utility", "uid": 4, "gain_db": -20},
        {"type": "limiter"}]})"), false);
    // Marked as live by hand, since no audio block runs in this test.
    engine.utilityLive[0].store (true);

    engine.applyDeviceChain (lifecycleChain (R"({"entries": [{"type": "gate"}, {"type": "limiter"}]})"), false);

    ASSERT_TRUE (engine.tryEnterStateLockForBlock());
    const auto& live = engine.live();
    // The new description has two entries, but the removed utility keeps its step between gate and
    // limiter. It is inactive and still holds its -20 dB, so the fade has a level to start from.
    ASSERT_EQ (live.stepCount, 3);
    EXPECT_EQ (live.stepKind[1], monitorchain::LinStep::Utility);
    EXPECT_EQ (live.utilCount, 1);
    EXPECT_FALSE (live.utilParams[0].active);
    EXPECT_EQ (live.utilParams[0].gainDb, -20.0f);
    EXPECT_EQ (live.stepOfEntry[1], 3);   // the limiter moved up by one step
    engine.exitStateLock();

    // A fresh application keeps no fade.
    engine.applyDeviceChain (lifecycleChain (R"({"entries": [{"type": "gate"}, {"type": "utility", "uid": 4}]})"), false);
    // With true as the second argument the application is a fresh one, so the utility missing from
    // the new description leaves no step behind.
    engine.applyDeviceChain (lifecycleChain (R"({"entries": [{"type": "gate"}]})"), true);
    EXPECT_EQ (liveStepCount (engine), 1);
}

TEST (DawChainEngineLifecycle, TheHandOverMovesDesignCachesAndReleasesDuckHitsAfterTheLock)
{
    DeviceChain engine;
    engine.prepare (48000.0, 2, 64, false);
    const auto withDynEq = lifecycleChain (R"({"entries": [{"type": "dynamic_eq"}, {"type": "duck"}]})");
    engine.applyDeviceChain (withDynEq, false);

    // A weak pointer sees when the hits are destroyed without keeping them alive. The local shared
    // pointer ends with the block below, which leaves the live state as owner.
    std::weak_ptr<const monitorchain::DuckHits> watched;
    monitorchain::DynEqCache* cache = nullptr;
    {
        ASSERT_TRUE (engine.tryEnterStateLockForBlock());
        auto hits = std::make_shared<monitorchain::DuckHits>();
        hits->times = { 1.0, 2.0 };
        hits->generation = monitorchain::DuckHits::nextGeneration();
        engine.live().duckHits[0] = hits;
        watched = hits;
        cache = engine.live().dynEqCache[0].get();
        // A mark that a newly made cache would not carry, so finding it again shows that the old
        // contents were kept.
        cache->built[3] = true;
        engine.exitStateLock();
    }

    // The same instance again: its filled gain steps move with it instead of being copied.
    engine.applyDeviceChain (withDynEq, false);
    {
        ASSERT_TRUE (engine.tryEnterStateLockForBlock());
        // The same address together with the mark means the cache object itself went over to the
        // new state. The duck hits must not follow it, so their place is empty.
        EXPECT_EQ (engine.live().dynEqCache[0].get(), cache);
        EXPECT_TRUE (engine.live().dynEqCache[0]->built[3]);
        EXPECT_EQ (engine.live().duckHits[0], nullptr);
        engine.exitStateLock();
    }

    // The hits of the state that stopped being live are gone once the application returns.
    EXPECT_TRUE (watched.expired());

    // The empty chain in between ends the instance, so the dynamic eq applied after it must start
    // with a cache in which nothing is built.
    engine.applyDeviceChain (lifecycleChain (R"({"entries": []})"), false);
    engine.applyDeviceChain (withDynEq, false);
    ASSERT_TRUE (engine.tryEnterStateLockForBlock());
    EXPECT_FALSE (engine.live().dynEqCache[0]->built[3]);
    engine.exitStateLock();
}
