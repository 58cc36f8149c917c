// A track's rename carried into what the session keeps of it by name beside the edit: the
// stems the brain holds, the registrations, renames and co-edits that wait for it, the errands
// queued with the lane in their arguments, the deck's and the launcher capture's records and
// the engine facts.
#include "daw/core/RenameCarry.h"

#include "daw/core/Session.h"
#include "daw/core/brain/ErrandQueues.h"
#include "daw/session/DawTrackVerbs.h"

namespace rename_carry_detail
{
    /** In "a&stem=X&b" and "...stem=X" the escaped name X becomes the new one; longer names
        that merely start with X are left alone. */
    juce::String coeditRenamed (juce::String url, const juce::String& key, const juce::String& oldEscaped,
                                const juce::String& newEscaped)
    {
        url = url.replace (key + oldEscaped + "&", key + newEscaped + "&");

        if (url.endsWith (key + oldEscaped))
            url = url.dropLastCharacters (oldEscaped.length()) + newEscaped;

        return url;
    }
}

namespace dawcore::renamecarry
{
void inCoedits (Session& session, const juce::String& oldName, const juce::String& newName)
{
    const auto oldEscaped = juce::URL::addEscapeChars (oldName, true);
    const auto newEscaped = juce::URL::addEscapeChars (newName, true);
    auto& link = session.brain();
    const juce::ScopedLock sl (link.coeditLock);

    for (auto& url : link.coeditQueue)
        for (auto* key : { "stem=", "source=" })
            url = rename_carry_detail::coeditRenamed (url, key, oldEscaped, newEscaped);
}

void laneState (Session& session, const juce::String& oldName, const juce::String& newName)
{
    // Jobs still waiting for the errand worker name the lane in their arguments.
    auto retarget = [&oldName, &newName] (juce::var& args)
    {
        auto* object = args.getDynamicObject();

        if (object == nullptr)
            return;

        for (auto* key : { "stem", "track", "source" })
            if (const auto& value = object->getProperty (key); value.isString() && value.toString() == oldName)
                object->setProperty (key, newName);

        if (auto* stems = object->getProperty ("stems").getArray())
            for (auto& stem : *stems)
                if (stem.isString() && stem.toString() == oldName)
                    stem = newName;
    };

    auto& queues = session.errandQueues();

    {
        const juce::ScopedLock sl (queues.routingLock);

        for (auto& job : queues.routingJobs)
            retarget (job.args);
    }

    for (auto& job : queues.afterTurnJobs)
        retarget (job.args);

    auto& deck = session.deck();
    dawsession::moveNamedEntry (deck.playedSources, oldName, newName);

    // A copy renamed before its registration went keeps its plug-in id map.
    dawsession::moveNamedEntry (queues.pendingAfterMaps, oldName, newName);

    // The launcher capture's runs, open (keyed by lane and slot) and finished.
    if (! deck.captureRuns.empty())
    {
        std::map<std::pair<juce::String, int>, dawsession::CaptureEvent> runs;

        for (auto& [key, run] : deck.captureRuns)
        {
            auto moved = run;

            if (moved.track == oldName)
                moved.track = newName;

            runs[{ key.first == oldName ? newName : key.first, key.second }] = std::move (moved);
        }

        deck.captureRuns = std::move (runs);
    }

    for (auto& run : deck.captureEvents)
        if (run.track == oldName)
            run.track = newName;

    dawsession::moveNamedEntry (session.mixResults().brainFacts, oldName, newName);
}

void owed (Session& session, const juce::String& oldName, const juce::String& newName)
{
    auto& queues = session.errandQueues();
    const juce::ScopedLock sl (queues.renameLock);
    queues.pendingRenames.add (oldName + "\n" + newName);
}

void outsideEdit (Session& session, const juce::String& oldName, const juce::String& newName)
{
    auto& stems = session.brainLink().brainStemNames;

    if (const int held = stems.indexOf (oldName); held >= 0)
        stems.set (held, newName);

    auto& queues = session.errandQueues();

    {
        const juce::ScopedLock sl (queues.registerLock);

        for (auto& job : queues.registerQueue)
        {
            auto lines = juce::StringArray::fromLines (job);

            if (lines.size() >= 2 && lines[1] == oldName)
                lines.set (1, newName);

            if (lines.size() >= 4 && lines[3] == oldName)
                lines.set (3, newName);

            job = lines.joinIntoString ("\n");
        }
    }

    owed (session, oldName, newName);
    inCoedits (session, oldName, newName);
    laneState (session, oldName, newName);
}
}
