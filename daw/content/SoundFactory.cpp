// The sound factory's thread, engine and job queue: jobs run one at a time, oldest first;
// edit work is handed to the message thread and waited for in 20 ms steps; the renders
// folder is kept to its newest files.
#include "daw/content/SoundFactory.h"
#include "daw/content/ScratchRender.h"

#include "daw/app/LostFileMapGuard.h"
#include "daw/app/SettingsPaths.h"
#include "daw/instruments/SynthInit.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawUIBehaviour.h"

#include "engine/io/SafeParse.h"
#include "engine/model/Edit.h"
#include "engine/plugins/FourOscPlugin.h"

#include <algorithm>
#include <cstdio>
#include <regex>

namespace te = tracktion::engine;

namespace sound_factory_detail
{
    constexpr int mostKept = 400;
    constexpr int handOverStepMs = 20;
    const juce::RelativeTime keptFor = juce::RelativeTime::days (7);

    juce::File freshSettingsFolder()
    {
        // The tick count gives each storage a folder of its own, so factories running side by side
        // do not share a settings file.
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("Quorvel-sound-factory")
            .getChildFile (juce::String::toHexString (juce::Time::getHighResolutionTicks()));
    }

}

//==============================================================================
soundfactory::Storage::Storage()
    : tracktion::engine::PropertyStorage ("Quorvel Sound Factory"), folder (sound_factory_detail::freshSettingsFolder())
{
    folder.createDirectory();

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A negative delay turns off timed saving; the file is then written only when a save is asked
    // for or the object is destroyed.
    options.millisecondsBeforeSaving = -1;
    // JUCE's reader reads the file itself: the project's reader looks at it first.
    tracktion::engine::keepAsideIfRefused (folder.getChildFile ("settings.xml"));
    file = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.xml"), options);
}

soundfactory::Storage::~Storage()
{
    // The path is copied while the object still exists. Clearing the save flag matters because the
    // PropertiesFile destructor writes pending changes, which would put the file back on disk just
    // before it is deleted.
    const auto settings = file->getFile();
    file->setNeedsToBeSaved (false);
    file.reset();
    settings.deleteFile();
    folder.deleteRecursively();
}

juce::PropertiesFile& soundfactory::Storage::getPropertiesFile()
{
    return *file;
}

//==============================================================================
juce::File soundfactory::rendersDir()
{
    return dawpaths::fromEnvironment ("QUORVEL_SOUNDS_DIR", dawpaths::cachesFolder().getChildFile ("Sounds"));
}

bool soundfactory::isRenderName (const juce::String& fileName)
{
    // For example, "pack-12345678-123456-7-01-deep-kick.wav" matches, while a capital letter or a
    // space in the last part does not. That last part is 1 to 40 characters long. The pattern is
    // static because compiling a regex is costly and this runs for each file in the folder.
    static const std::regex pattern ("^(pack-)?[0-9]{8}-[0-9]{6}-[0-9]+-[0-9]{2,}-[a-z0-9][a-z0-9-]{0,39}\\.wav$");
    return std::regex_match (fileName.toStdString(), pattern);
}

void soundfactory::pruneRenders (const juce::File& folder)
{
    using namespace sound_factory_detail;

    struct Entry
    {
        juce::File file;
        juce::Time modified;
    };

    // The files are gathered first and deleted later, so the folder does not change while it is
    // being walked. Subfolders are not entered.
    std::vector<Entry> renders;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.wav", juce::File::findFiles))
    {
        const auto file = entry.getFile();

        // Only what the factory itself wrote: a file of the user's in this folder stays.
        if (file.isSymbolicLink() || ! isRenderName (file.getFileName()))
            continue;

        renders.push_back ({ file, entry.getModificationTime() });
    }

    // Newest first, so that an entry's index is its rank by age in the loop below.
    std::stable_sort (renders.begin(), renders.end(),
                      [] (const Entry& a, const Entry& b) { return a.modified > b.modified; });

    const auto cutoff = juce::Time::getCurrentTime() - keptFor;

    // Either limit is enough: the file at index 400 goes even if it was made a minute ago, and one
    // eight days old goes even if it is the only one.
    for (size_t i = 0; i < renders.size(); ++i)
        if ((int) i >= mostKept || renders[i].modified < cutoff)
            renders[i].file.deleteFile();
}

//==============================================================================
int soundfactory::Factory::workerLeaveMs = 4000;

// Sets up the engine and a spare synth but starts no thread; the first submit does that. The spare
// synth lives in an edit of its own, and without that edit there is none.
soundfactory::Factory::Factory()
    : juce::Thread ("daw-sound-factory"),
      aliveFlag (std::make_shared<std::atomic<bool>> (true)),
      engine (std::make_unique<Storage>(), std::make_unique<dawsession::DawUIBehaviour>(),
              std::make_unique<dawsession::DawEngineBehaviour>())
{
    dawsession::registerNativeNodes (engine);
    spareEdit = emptyEdit (engine);

    if (spareEdit != nullptr)
        spareSynth = dawsession::newSynth (*spareEdit);
}

soundfactory::Factory::~Factory()
{
    // Waiting here on the message thread does not deadlock with a worker that waits for that same
    // thread: onMessageThread looks at the exit request between its short waits and gives up.
    if (! stop (workerLeaveMs))
    {
        // The thread never outlives the engine and the edits it works on: wait it out.
        std::fprintf (stderr, "[daw] the sound factory's thread did not end within %d ms - waiting for it\n", workerLeaveMs);
        std::fflush (stderr);
        waitForThreadToExit (-1);
    }

    // Calls still in the message queue hold their own reference to this flag and look at it before
    // they touch the factory, so they do nothing once it is false.
    aliveFlag->store (false);

    // Only the worker adds to this list, and it has ended by now, so no lock is needed.
    for (auto& built : leftovers)
    {
        built->track = nullptr;
        built->edit.reset();
    }

    leftovers.clear();
    // The plug-in belongs to the spare edit, so its reference is let go first.
    spareSynth = nullptr;
    spareEdit.reset();
}

te::FourOscPlugin* soundfactory::Factory::getSpareSynth() const
{
    // Null when there is no spare synth, so callers must check.
    return dynamic_cast<te::FourOscPlugin*> (spareSynth.get());
}

//==============================================================================
int soundfactory::Factory::submit (std::vector<Plan> plans, Completion onDone, ReplyBuilder buildReply)
{
    const int id = ++lastJobId;
    bool restart = false;

    {
        const juce::ScopedLock sl (jobLock);
        queue.push_back ({ id, std::move (plans), std::move (onDone), std::move (buildReply) });
        // A thread that has decided to end looks at the queue no more: it is started again.
        restart = ending || ! isThreadRunning();
    }

    if (restart)
    {
        // Once it has decided, the thread only returns: this wait is short.
        waitForThreadToExit (-1);

        {
            // The old thread is gone and the new one has not started, so nothing can set the flag
            // again in between.
            const juce::ScopedLock sl (jobLock);
            ending = false;
        }

        startThread();
    }

    // Wakes a thread that is idling. One that has just started finds the job in the queue by
    // itself, so an extra wake does no harm.
    notify();
    return id;
}

// Drops the queued jobs without calling their completions, marks the running one to be discarded
// and cancels its render. False means that the thread is still running after the timeout, so what
// it uses must not be freed yet.
bool soundfactory::Factory::stop (int timeoutMs)
{
    {
        const juce::ScopedLock sl (jobLock);
        queue.clear();
        discardResults = true;
    }

    cancelRender = true;

    if (! isThreadRunning())
        return true;

    signalThreadShouldExit();
    notify();
    return waitForThreadToExit (timeoutMs);
}

void soundfactory::Factory::forget (int id)
{
    // Both places are searched under one lock, so a job cannot slip from the queue into running
    // between the two checks. A queued job simply disappears; a running one is cancelled and its
    // result dropped.
    const juce::ScopedLock sl (jobLock);
    queue.erase (std::remove_if (queue.begin(), queue.end(), [id] (const Job& job) { return job.id == id; }), queue.end());

    // 0 in runningJobId means that no job is running, so an id of 0 must not match it.
    if (runningJobId == id && id != 0)
    {
        discardResults = true;
        cancelRender = true;
    }
}

// Meant for the factory's thread: called on the message thread, it would wait for a call that
// thread cannot reach. False means the wait was given up because the thread should exit, not that
// the function did not run. An empty function just waits until the calls queued earlier have run.
bool soundfactory::Factory::onMessageThread (std::function<void()> function)
{
    // The event and the flag are shared because the queued call may run after this function has
    // returned.
    auto done = std::make_shared<juce::WaitableEvent>();
    auto abandoned = std::make_shared<std::atomic<bool>> (false);

    juce::MessageManager::callAsync ([this, function = std::move (function), done, abandoned, alive = aliveFlag]
    {
        if (alive->load() && ! abandoned->load() && function != nullptr)
        {
            const auto started = juce::Time::getMillisecondCounterHiRes();
            function();
            const auto took = juce::Time::getMillisecondCounterHiRes() - started;

            // The message thread runs these calls one after another, so reading and then storing
            // loses no larger value.
            if (took > longestHandOverMs.load())
                longestHandOverMs.store (took);
        }

        done->signal();
    });

    ++waitingHandOvers;
    bool answered = true;

    while (! done->wait (sound_factory_detail::handOverStepMs))
    {
        if (threadShouldExit())
        {
            // A call that has not begun by now does nothing when its turn comes, apart from
            // signalling the event.
            abandoned->store (true);
            answered = false;
            break;
        }
    }

    --waitingHandOvers;
    return answered;
}

//==============================================================================
void soundfactory::Factory::run()
{
    crashreport::setThreadName (getThreadName());
    bool endedIdle = false;

    while (! threadShouldExit())
    {
        std::optional<Job> job;

        {
            // Taking the job, naming it as running and clearing the flags happen in one locked
            // step. A forget meant for the previous job therefore cannot cancel this one, and one
            // meant for this job finds it either in the queue or running.
            const juce::ScopedLock sl (jobLock);

            if (queue.empty())
            {
                runningJobId = 0;
            }
            else
            {
                job.emplace (std::move (queue.front()));
                queue.pop_front();
                runningJobId = job->id;
                discardResults = false;
                cancelRender = false;
            }
        }

        if (job.has_value())
        {
            // Runs without the lock, since submit and forget need it and would otherwise stall for
            // a whole render. The job's plans and callbacks are released before the lock is taken
            // again.
            runJob (*job);
            job.reset();

            const juce::ScopedLock sl (jobLock);
            runningJobId = 0;
            continue;
        }

        // Idle: wait for work up to the idle time, looking at the exit request every 20 ms;
        // a wake without a job (one left over from a job already taken) waits on.
        const auto idleUntil = juce::Time::getMillisecondCounterHiRes() + idleWaitMs;

        // The deadline is fixed before the loop, so stray wakes do not prolong the idle time.
        while (! threadShouldExit() && juce::Time::getMillisecondCounterHiRes() < idleUntil)
        {
            if (! wait (sound_factory_detail::handOverStepMs))
                continue;

            const juce::ScopedLock sl (jobLock);

            if (! queue.empty())
                break;
        }

        // The decision to end is taken under the lock submit takes, so no job is lost.
        const juce::ScopedLock sl (jobLock);

        if (queue.empty())
        {
            ending = true;
            endedIdle = true;
            break;
        }
    }

    {
        // Reached on an exit request as well, so a later submit knows in either case that it must
        // start the thread again.
        const juce::ScopedLock sl (jobLock);
        runningJobId = 0;
        ending = true;
    }

    // Called on this thread without the lock, and only after running out of work, not after a
    // stop.
    if (endedIdle && onIdleEnd != nullptr)
        onIdleEnd();
}

void soundfactory::Factory::runJob (Job& job)
{
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    // One result per plan from the start, so plans skipped by a cancellation still have a place
    // for their error.
    std::vector<Rendered> rendered (job.plans.size());

    if (! job.plans.empty())
    {
        // The first plan's folder stands for the whole job. Pruning runs before rendering, so the
        // job's own new files are not counted and the folder can exceed the limit until the next
        // job.
        const auto folder = job.plans.front().file.getParentDirectory();
        folder.createDirectory();
        pruneRenders (folder);
    }

    for (size_t i = 0; i < job.plans.size(); ++i)
    {
        if (threadShouldExit() || cancelRender.load())
            rendered[i].error = "cancelled";
        else
            rendered[i] = renderOne (job.plans[i]);
    }

    const auto t1 = juce::Time::getMillisecondCounterHiRes();
    const auto deleteFiles = [&job]
    {
        for (const auto& plan : job.plans)
            plan.file.deleteFile();
    };

    const auto discarded = [this]
    {
        const juce::ScopedLock sl (jobLock);
        return discardResults || threadShouldExit();
    };

    if (discarded())
    {
        deleteFiles();
        return;
    }

    const int tookMs = (int) (t1 - t0);
    juce::var reply;

    if (job.buildReply != nullptr)
    {
        // A job with its own reply builder uses the renders as raw material: they are deleted once
        // it returns, so it must have taken what it needs by then. A void reply means that no
        // completion is called. Without a builder the files stay, because the reply names them.
        reply = job.buildReply (job.plans, rendered, tookMs, cancelRender);
        deleteFiles();

        if (reply.isVoid())
            return;
    }
    else
    {
        reply = replyFor (job.plans, rendered, tookMs);
    }

    // Posted under the lock, so that a forget before this point stops the completion.
    const juce::ScopedLock sl (jobLock);

    // Checked again because the job may have been forgotten while its reply was being made. With a
    // builder, the files are already gone.
    if (discardResults || threadShouldExit())
    {
        if (job.buildReply == nullptr)
            deleteFiles();

        return;
    }

    // The completion and the reply are copied into the call, since the job is destroyed soon after
    // this returns.
    juce::MessageManager::callAsync ([alive = aliveFlag, onDone = job.onDone, reply]
    {
        if (alive->load() && onDone != nullptr)
            onDone (reply);
    });
}
