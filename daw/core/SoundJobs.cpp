// The sound commands' renders between the session and their host: the reply builders of the
// pack jobs, a pack job's manifest error in its reply, the line a finished render shows, and
// a render run to its end on a session that no window shows.
#include "daw/core/SoundJobs.h"

#include "daw/content/SampleMultisample.h"
#include "daw/content/SamplePackAdd.h"
#include "daw/content/SamplePackFinish.h"
#include "daw/content/SamplePacks.h"

#include <juce_events/juce_events.h>

namespace dawcore::soundjobs
{
std::function<juce::String (const juce::String&)> kindNamer()
{
    return [] (const juce::String& text)
    {
        const auto* kind = samplepacks::kindNamed (text);
        return kind != nullptr ? juce::String (kind->word) : juce::String();
    };
}

soundfactory::Factory::ReplyBuilder addFinisher (std::shared_ptr<samplepacks::AddJob> job)
{
    return [job = std::move (job)] (const std::vector<soundfactory::Plan>& plans,
                                    const std::vector<soundfactory::Rendered>& rendered, int renderMs,
                                    const std::atomic<bool>& cancel)
    {
        return samplepacks::finishAdd (job, plans, rendered, renderMs, cancel);
    };
}

soundfactory::Factory::ReplyBuilder multisampleFinisher (std::shared_ptr<samplepacks::MultiJob> job)
{
    return [job = std::move (job)] (const std::vector<soundfactory::Plan>& plans,
                                    const std::vector<soundfactory::Rendered>& rendered, int renderMs,
                                    const std::atomic<bool>& cancel)
    {
        return samplepacks::finishMultisample (job, plans, rendered, renderMs, cancel);
    };
}

void withMergeError (const juce::var& reply, const juce::String& mergeError)
{
    if (mergeError.isNotEmpty())
        if (auto* object = reply.getDynamicObject())
        {
            object->setProperty ("ok", false);
            object->setProperty ("error", mergeError);
        }
}

juce::String renderedLine (const juce::var& reply)
{
    if (! (bool) reply.getProperty ("ok", false))
        return juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + reply.getProperty ("error", "the sound did not render").toString();

    const int rendered = reply.getProperty ("rendered", 0);
    const auto& sounds = reply["sounds"];
    const auto first = sounds.isArray() && sounds.size() > 0 ? sounds[0] : juce::var();

    if (rendered == 1)
        return "rendered " + first.getProperty ("name", juce::String()).toString() + " ("
             + juce::String ((double) first.getProperty ("length_s", 0.0), 2) + " s)";

    return "rendered " + juce::String (rendered) + " sounds";
}

juce::var renderNow (soundfactory::Factory& factory, SoundJob& job)
{
    juce::var reply;
    bool answered = false;

    // The thread ends as soon as the job is done, so that a job that gives no reply ends the wait too.
    factory.idleWaitMs = 0;
    factory.submit (std::move (job.plans), [&reply, &answered] (const juce::var& r) { reply = r; answered = true; },
                    std::move (job.buildReply));

    auto* messages = juce::MessageManager::getInstance();

    while (! answered)
    {
        // What the thread posted before it ended arrives in the round after.
        const bool running = factory.isRunning();

        if (! messages->runDispatchLoopUntil (5) || ! running)
            break;
    }

    if (! answered)
    {
        factory.stop (1000);
        return juce::var();
    }

    if (job.merge != nullptr)
        withMergeError (reply, job.merge());

    return reply;
}

juce::var archiveAnswer (const juce::String& key, const juce::File& packFolder, juce::var reply, const juce::String& error)
{
    if (error.isNotEmpty())
    {
        auto* failure = new juce::DynamicObject();
        failure->setProperty ("ok", false);
        failure->setProperty ("error", key + ": " + error);
        return juce::var (failure);
    }

    samplepacks::archiveWritten (packFolder, reply);
    return reply;
}
}
