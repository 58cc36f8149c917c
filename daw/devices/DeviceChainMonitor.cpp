/*
 * Keeps the device chain in step with a local HTTP service, which it polls from a background
 * thread. Each poll refreshes the per-stem flags and the processed switch, but the chain itself is
 * applied only when the reported revision differs from the last one applied. A ducking entry keyed
 * from another stem also has that stem's level envelope fetched, and the envelope changes hands
 * under duckKeyLock.
 */
#include "DeviceChain.h"
#include "DeviceChainRead.h"
#include "daw/app/SidecarManager.h"
#include "engine/io/OutsideText.h"
#include "engine/io/SafeParse.h"

namespace
{
    // Returns null when no connection is made, which callers must check. The query has to arrive
    // already escaped.
    std::unique_ptr<juce::InputStream> openLoopback (int port, const juce::String& pathAndQuery)
    {
        const juce::URL url ("http://127.0.0.1:" + juce::String (port) + pathAndQuery);
        return url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                          .withConnectionTimeoutMs (3000));
    }
}

// The port is read again on every round, so a changed port is picked up, and one below 1 skips the
// fetch. wait() can be woken early by a notify, but a connection attempt under way may hold up the
// exit for up to 3 seconds.
void DeviceChain::run()
{
    while (! threadShouldExit())
    {
        const int port = SidecarManager::getInstance().port.load();

        if (port >= 1)
            fetchChain (port);

        wait (250);
    }
}

bool DeviceChain::fetchChain (int port)
{
    const auto stem = getStemName();
    const auto path = "/api/audition" + (stem.isNotEmpty() ? "?stem=" + juce::URL::addEscapeChars (stem, true) : juce::String());
    auto stream = openLoopback (port, path);

    if (stream == nullptr)
        return false;

    const auto body = tracktion::engine::safeParseJson (tracktion::engine::outsideStreamText (*stream, tracktion::engine::OutsideTextLimits::settingsFile));
    const auto mode = chainread::text (body, "mode", "dry");
    const int rev = (int) chainread::integer (body, "chain_rev", -1);
    perStem.store (chainread::flag (body, "per_stem", false));
    stemExists.store (chainread::flag (body, "stem_exists", false));

    // Done on every poll, outside the revision check, so switching between dry and processed needs
    // no new chain revision.
    setProcessed (mode == "processed");

    if (appliedRev.load() != rev)
    {
        const auto chain = chainread::has (body, "monitor_chain") ? body["monitor_chain"] : juce::var();
        applyDeviceChain (chain, false);

        juce::String keyStem;

        // A void chain has no entries array, so keyStem stays empty and the key is dropped below.
        // Of several keyed duck entries the first one wins.
        if (auto* entries = chain["entries"].getArray())
            for (auto& entry : *entries)
                if (entry["type"].toString() == "duck" && entry["key_stem_id"].toString().isNotEmpty())
                {
                    keyStem = entry["key_stem_id"].toString();
                    break;
                }

        if (keyStem.isEmpty())
        {
            if (duckKeyStemId.isNotEmpty())
            {
                const juce::SpinLock::ScopedLockType sl (duckKeyLock);
                // clear() keeps the vector's capacity, so no memory is freed while the spin lock
                // is held.
                duckKeyEnvDb.clear();
                duckKeyBlockS = 0.005;
                duckKeyStartS = 0.0;
            }

            duckKeyStemId = {};
            duckKeyRev = rev;
        }
        else if ((keyStem != duckKeyStemId || duckKeyRev != rev) && fetchDuckKey (port, keyStem))
        {
            duckKeyStemId = keyStem;
            duckKeyRev = rev;
        }

        appliedRev.store (rev);
    }

    return true;
}

// On a failed connection or a reply without an env_db array it returns false and leaves the
// current envelope as it was. An empty array is accepted and replaces it.
bool DeviceChain::fetchDuckKey (int port, const juce::String& stemId)
{
    auto stream = openLoopback (port, "/api/duck_key?stem=" + juce::URL::addEscapeChars (stemId, true));

    if (stream == nullptr)
        return false;

    const auto body = tracktion::engine::safeParseJson (tracktion::engine::outsideStreamText (*stream, tracktion::engine::OutsideTextLimits::settingsFile));
    auto* env = body["env_db"].getArray();

    if (env == nullptr)
        return false;

    std::vector<float> values;
    values.reserve ((size_t) env->size());

    for (auto& v : *env)
        values.push_back ((float) chainread::toNumber (v));

    const double block = chainread::plain (body, "block_s", 0.005);
    const double start = chainread::plain (body, "capture_start_s", 0.0);

    // Parsing and conversion are finished by now, so the lock covers only a swap and two
    // assignments, and a reader holding it sees values and timing that match. The lock is declared
    // after `values`, so it is released before the old envelope's memory is freed.
    const juce::SpinLock::ScopedLockType sl (duckKeyLock);
    duckKeyEnvDb.swap (values);
    duckKeyBlockS = block;
    duckKeyStartS = start;
    return true;
}
