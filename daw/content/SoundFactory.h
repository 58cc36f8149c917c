#pragma once

#include "daw/content/SoundFactoryRecords.h"

#include "engine/model/Engine.h"
#include "engine/model/Plugin.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tracktion::engine { class Edit; class FourOscPlugin; }

/** The sound factory: renders short sounds (one-shots, loops, stretches of a track) into WAV
    files for the assistant and the sample-pack commands, on a thread and an engine of its
    own, while the window's engine plays and edits on. */
namespace soundfactory
{
    struct Built;

    /** The settings of the factory's engine: a fresh folder of its own in the system's
        temporary folder ("Quorvel-sound-factory/<ticks in hex>") holding "settings.xml",
        deleted with everything in it when the storage goes. Nothing of it touches the
        window engine's settings. */
    class Storage : public tracktion::engine::PropertyStorage
    {
    public:
        Storage();
        ~Storage() override;

        juce::File getAppCacheFolder() override     { return folder; }
        juce::File getAppPrefsFolder() override     { return folder; }
        juce::PropertiesFile& getPropertiesFile() override;

        const juce::File folder;

    private:
        std::unique_ptr<juce::PropertiesFile> file;

        JUCE_DECLARE_NON_COPYABLE (Storage)
    };

    /** The folder of rendered sounds: QUORVEL_SOUNDS_DIR when it holds an absolute path,
        else "Sounds" in the program's cache folder. Worked out at every call; not created. */
    juce::File rendersDir();

    /** Whether a file name is one the factory gives its renders: the batch stamp
        ("pack-" first for pack jobs), the sound's number of at least two digits, its slug and
        ".wav". */
    bool isRenderName (const juce::String& fileName);

    /** Keeps the folder's renders to the 400 newest and none older than 7 days. Only regular
        files with a render's name are counted and deleted; every other file and folder stays.
        Deletion failures are ignored. */
    void pruneRenders (const juce::File& folder);

    /** One factory per session window: a thread "daw-sound-factory" that runs queued jobs
        one at a time, oldest first, and ends after a while without work; a second engine
        ("Quorvel Sound Factory") that never opens an audio device; and a spare synth on which
        the planner tries patches. Created, driven and destroyed on the message thread. */
    class Factory : public juce::Thread
    {
    public:
        /** The completion of a job: run on the message thread with the job's reply. */
        using Completion = std::function<void (const juce::var&)>;
        /** A job's own reply builder, run on the factory thread; a void answer means no reply. */
        using ReplyBuilder = std::function<juce::var (const std::vector<Plan>&, const std::vector<Rendered>&, int tookMs,
                                                      const std::atomic<bool>& cancel)>;

        struct Job
        {
            int id = 0;
            std::vector<Plan> plans;
            Completion onDone;
            ReplyBuilder buildReply;
        };

        /** The milliseconds the destructor gives the thread to end. */
        static int workerLeaveMs;

        Factory();
        ~Factory() override;

        /** Queues the plans as a job (starting the thread when it is not running) and answers
            the job's id, from 1 upwards. Without a reply builder the reply is replyFor's and
            the files stay; with one, the files are deleted once it has answered. */
        int submit (std::vector<Plan> plans, Completion onDone, ReplyBuilder buildReply = {});

        /** Drops every queued job, discards and aborts the running one and tells the thread
            to end; true when it is not running or ended within the time. */
        bool stop (int timeoutMs);

        /** Forgets a job: removed from the queue, or, while it runs, aborted with its files
            deleted and no completion. A finished or unknown id changes nothing. */
        void forget (int id);

        /** Whether the factory thread runs now. */
        bool isRunning() const      { return isThreadRunning(); }

        /** Factory thread: runs the function on the message thread and waits for it in 20 ms
            steps; false when the thread was told to end meanwhile (the posted call then does
            nothing). True does not promise the function ran: a factory being destroyed answers
            without running it. */
        bool onMessageThread (std::function<void()> function);

        /** Factory thread: renders one plan to its file, building and freeing its scratch
            edit on the message thread. */
        Rendered renderOne (const Plan& plan);

        /** The reply of sound.render for the plans and what their renders gave. */
        static juce::var replyFor (const std::vector<Plan>& plans, const std::vector<Rendered>& rendered, int tookMs);

        tracktion::engine::Engine& getEngine() noexcept     { return engine; }
        /** The synth the planner tries patches on; never on a track. Null when none was made. */
        tracktion::engine::FourOscPlugin* getSpareSynth() const;

        /** How long the idle thread waits for work before it ends (30000 ms; tests shorten it). */
        int idleWaitMs = 30000;
        /** Called on the factory thread right after it has decided to end for want of work
            (a test seam that holds that moment open). */
        std::function<void()> onIdleEnd;
        /** How many hand-overs to the message thread the factory thread waits for now. */
        std::atomic<int> waitingHandOvers { 0 };
        /** The longest time in milliseconds the message thread has spent in one hand-over
            (building or freeing a scratch edit); set back to 0 by whoever measures it. */
        std::atomic<double> longestHandOverMs { 0.0 };

    private:
        void run() override;
        void runJob (Job& job);

        std::shared_ptr<std::atomic<bool>> aliveFlag;
        tracktion::engine::Engine engine;
        std::unique_ptr<tracktion::engine::Edit> spareEdit;
        tracktion::engine::Plugin::Ptr spareSynth;
        /** Scratch edits that could not be handed back to the message thread to be freed. */
        std::vector<std::shared_ptr<Built>> leftovers;

        /** Guards the queue, runningJobId, discardResults and ending. */
        juce::CriticalSection jobLock;
        std::deque<Job> queue;
        /** Message thread only. */
        int lastJobId = 0;
        int runningJobId = 0;
        bool discardResults = false;
        /** Set, under the lock, once the thread has decided to end: a job queued after that
            starts it again. */
        bool ending = false;
        std::atomic<bool> cancelRender { false };

        JUCE_DECLARE_NON_COPYABLE (Factory)
    };
}
