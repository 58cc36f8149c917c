// The register errand: the stems the tracks play handed to the brain, and the device state
// of a duplicated or pasted stem copied from its source.
#include "daw/core/brain/RegisterErrand.h"

#include "daw/agent/BrainParams.h"
#include "daw/app/StoredIds.h"
#include "daw/agent/StemRegistryWaits.h"
#include "daw/core/Session.h"
#include "daw/core/brain/BrainResync.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/StemRegistry.h"
#include "engine/model/AudioTrack.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace dawcore::stems
{
namespace
{
    /** How often a line is put back after the brain went away without answering. */
    constexpr int mostRegisterRetries = 3;

    // Spelled as UTF-8 bytes and read with fromUTF8, because the plain juce::String constructor
    // takes ASCII text only.
    const juce::String registryEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::String registryDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    const juce::String registryWarning = juce::String::fromUTF8 ("\xe2\x9a\xa0");

    /** One register line split into its eight fields. */
    struct RegisterLine
    {
        juce::String path, stemId, bus, copySource;
        bool optional = false, replace = false;
        int retries = 0;
        // Kept as text so that an empty field (no start worth sending) stays distinct from a
        // number; registryImportParams then leaves start_s out.
        juce::String startS;
        juce::String name() const    { return juce::File (path).getFileName(); }
    };

    RegisterLine splitRegisterLine (const juce::String& line)
    {
        // The empty quote set makes a quotation mark in a path an ordinary character. Empty tokens
        // are kept, so a blank field in the middle does not shift the ones after it.
        juce::StringArray f;
        f.addTokens (line, "\n", {});

        // A line with fewer fields reads as if the last ones were blank.
        while (f.size() < 8)
            f.add ({});

        // The members are not in the line's order: replace comes from field 6 and retries from
        // field 5. A blank retries field reads as 0.
        return { f[0], f[1], f[2], f[3], f[4] == "1", f[6] == "1", f[5].getIntValue(), f[7] };
    }

    juce::var registryImportParams (const RegisterLine& line)
    {
        auto params = dawagent::brainParams ({ { "path", line.path } });
        auto* o = params.getDynamicObject();

        // A blank field is left out of the request instead of being sent as an empty string.
        if (line.stemId.isNotEmpty())    o->setProperty ("stem_id", line.stemId);
        if (line.bus.isNotEmpty())       o->setProperty ("bus", line.bus);
        if (line.replace)                o->setProperty ("replace", true);
        if (line.startS.isNotEmpty())    o->setProperty ("start_s", line.startS.getDoubleValue());

        return params;
    }

    /** Runs the call on the message thread while the session lives. */
    void postToSession (Session& session, std::function<void (Session&)> call)
    {
        // The call runs later, while the errand goes on with its next line, so what it captures
        // must be held by value.
        juce::MessageManager::callAsync ([weak = juce::WeakReference<Session> (&session), call = std::move (call)]
        {
            if (auto* s = weak.get())
                call (*s);
        });
    }

    /** Has the brain copy the source stem's device state onto the stem: its answer is kept in
        `lastCopy` and said in `summary`; a failure is added to `failures`. A copy the brain
        skipped, or one that failed, has the stem's devices replayed from the edit instead. */
    void copyStemState (Session& session, const juce::String& source, const juce::String& stem, bool optional,
                        juce::var& lastCopy, juce::String& summary, juce::String& failures)
    {
        auto params = dawagent::brainParams ({ { "src", source }, { "dest", stem } });
        auto* o = params.getDynamicObject();

        if (optional)
            o->setProperty ("optional", true);

        // The stem's live strip and the devices a duplication renamed, read on the message
        // thread when it can be had; otherwise the brain goes by what it holds.
        {
            // Given the errand thread, the lock gives up when that thread is asked to stop, so a
            // message thread waiting for the errand to end does not deadlock with it. The block
            // ends before the request, so the message thread is not held up while the brain
            // answers.
            const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

            if (lock.lockWasGained())
            {
                o->setProperty ("keep", brainsync::liveStrip (session, stem));
                auto& afterMaps = session.errandQueues().pendingAfterMaps;

                // The map is used once: it leaves the pending list as it goes into the request, so
                // a later copy onto the same stem does not send it again.
                if (const auto found = afterMaps.find (stem); found != afterMaps.end())
                {
                    o->setProperty ("after_map", found->second);
                    afterMaps.erase (found);
                }
            }
        }

        const auto reply = session.brain().client().request ("copy_stem_state", params, dawagent::copyStemStateWaitMs);

        if (reply.isObject() && (bool) reply.getProperty ("ok", false))
        {
            // A skipped copy is still an "ok" answer, but it leaves lastCopy and the summary as an
            // earlier stem set them.
            if ((bool) reply.getProperty ("skipped", false))
            {
                brainsync::replayLaneDevices (session, stem);
                return;
            }

            // A later copy overwrites this one, so runRegister hands over just the last answer
            // with its own summary.
            lastCopy = reply;
            summary = "copied " + source + juce::String::fromUTF8 (" \xe2\x86\x92 ") + stem;

            if (const auto& dropped = reply["devices_dropped"]; dropped.isArray() && dropped.size() > 0)
                summary << juce::String::fromUTF8 (" \xc2\xb7 ") << dropped.size() << " device(s) dropped";

            return;
        }

        std::cerr << "[daw] copy_stem_state failed for " << stem << std::endl;

        if (failures.isNotEmpty())
            failures << "; ";

        // Several failures build up into one text, such as "k1: brain error; k2: no brain reply".
        failures << stem << ": " << (reply.isObject() ? reply.getProperty ("error", "brain error").toString() : juce::String ("no brain reply"));
        brainsync::replayLaneDevices (session, stem);
    }
}

//==============================================================================
juce::String registerLine (const juce::String& path, const juce::String& stemId, const juce::String& bus,
                           const juce::String& copySource, bool optional, int retries, bool replace, double startS)
{
    // The order must match the indexes in splitRegisterLine. Stem "k1" on bus "drums" with no copy
    // source, optional, no retries, not replacing, from 2.5 s, gives after the path: k1, drums,
    // blank, 1, blank, blank, 2.500000. A start of 0.0001 s or less is left blank.
    juce::StringArray fields { path, stemId, bus, copySource,
                               optional ? "1" : "",
                               retries > 0 ? juce::String (retries) : juce::String(),
                               replace ? "1" : "",
                               startS > 0.0001 ? juce::String (startS, 6) : juce::String() };
    return fields.joinIntoString ("\n");
}

void enqueueRegister (Session& session, const juce::String& path, const juce::String& stemId, const juce::String& bus,
                      const juce::String& copySource, bool optional, bool replace, double startS)
{
    // The map is written without a lock, so this is done on the message thread alone.
    if (stemId.isNotEmpty() && juce::MessageManager::existsAndIsCurrentThread())
        session.brainLink().registeredStems[stemId] = registration (path, startS);

    auto& queues = session.errandQueues();
    {
        // The lock covers just the add and is released before the errand starts, since runRegister
        // takes the same lock on its own thread.
        const juce::ScopedLock sl (queues.registerLock);
        queues.registerQueue.add (registerLine (path, stemId, bus, copySource, optional, 0, replace, startS));
    }

    // While an errand runs, the session timer starts the register errand later. A session no
    // window holds starts it only on a brain that is up; else the line waits for the next
    // errand on a brain that is (Errands::startNextAnalysis).
    if (! session.errands().isRunning() && (session.isHeldByWindow() || session.brain().isUp()))
        session.startErrand ("register");
}

void registerPlayedFile (Session& session, const juce::File& file, const juce::String& stemId, const juce::String& bus,
                         double startS, tracktion::engine::AudioTrack* sourceOf)
{
    // Set without an undo manager, so undo does not take the source back. It is written before the
    // line is queued, so the lane already names the file when the errand runs.
    if (sourceOf != nullptr)
        sourceOf->state.setProperty (storedids::brainSource, file.getFullPathName(), nullptr);

    enqueueRegister (session, file.getFullPathName(), stemId, bus, {}, false, sourceOf != nullptr, startS);
}

bool startWaiting (Session& session)
{
    if (session.errands().isRunning())
        return false;

    auto& queues = session.errandQueues();
    bool registerOwed = false, restoreOwed = false;
    {
        // The two locks are taken one after the other, not nested, so no lock order has to be
        // kept. The answer may be out of date once they are released; runRegister copes with a
        // queue it finds empty.
        const juce::ScopedLock sl (queues.registerLock);
        registerOwed = ! queues.registerQueue.isEmpty();
        restoreOwed = ! queues.restoreStems.isEmpty();
    }
    {
        const juce::ScopedLock sl (queues.renameLock);
        registerOwed = registerOwed || ! queues.pendingRenames.isEmpty();
    }

    // Registrations go first. A pasted stem waiting as well is left for a later call, when no
    // errand runs.
    if (registerOwed)
        return session.startErrand ("register");

    return restoreOwed && session.startErrand ("restore_stem");
}

void runRegister (Session& session)
{
    auto& queues = session.errandQueues();
    auto& brain = session.brain().client();
    auto& host = session.host();
    auto& thread = session.errands().thread();

    host.status ("registering" + registryEllipsis);

    juce::var lastCopy;
    juce::String summary, copyFailures;

    // The queue is read afresh on each pass, so lines added while an import runs are taken by this
    // same errand. The lock is held just to take one line, so enqueueRegister does not wait for
    // the brain.
    for (;;)
    {
        juce::String text;
        int stillQueued = 0;
        {
            const juce::ScopedLock sl (queues.registerLock);

            if (queues.registerQueue.isEmpty())
                break;

            text = queues.registerQueue[0];
            // The line leaves the queue before it is sent, so one that gets no answer has to be
            // put back explicitly below.
            queues.registerQueue.remove (0);
            stillQueued = queues.registerQueue.size();
        }

        const auto line = splitRegisterLine (text);
        const auto name = line.name();
        host.status ("registering " + name + (stillQueued >= 1 ? " (+" + juce::String (stillQueued) + " more)" : juce::String())
                     + registryEllipsis);

        // A large file may take the brain a while: wait on while it stays connected.
        auto reply = brain.request ("import", registryImportParams (line), importReplyWaitMs);

        // The first wait is already spent, so the count starts at one slice. With 120000 ms slices
        // and a limit of 1800000 ms, up to 14 more follow, 30 minutes in all. A lost connection,
        // an error reply or a stop request ends the wait sooner.
        for (int waited = importReplyWaitMs;
             ! reply.isObject() && brain.lastWasLost && brain.connected.load() && ! brain.closed.load()
                 && ! thread.threadShouldExit() && waited < longestImportWaitMs;
             waited += importReplyWaitMs)
        {
            host.status ("still registering " + name + registryEllipsis);
            reply = brain.resumeRequest (importReplyWaitMs);
        }

        if (reply.isObject() && (bool) reply.getProperty ("ok", false))
        {
            // A line without a stem id ends with the import: there is no strip to send, nothing to
            // record and no copy to make.
            if (line.stemId.isNotEmpty())
            {
                brainsync::stripToBrain (session, line.stemId, line.copySource.isEmpty(), (bool) reply.getProperty ("reset", false));
                const auto wav = reply.getProperty ("wav", juce::String()).toString();
                // A brain that says the stem is as it held it already heard nothing new.
                const bool changed = (bool) reply.getProperty ("changed", true);
                postToSession (session, [stem = line.stemId, path = line.path, wav, changed,
                                         startS = line.startS.getDoubleValue()] (Session& s)
                {
                    registered (s, stem, path, wav, changed, startS);
                });
            }

            // The copy waits for the import to succeed, so the brain has taken in the stem that
            // the state is copied onto.
            if (line.copySource.isNotEmpty() && line.stemId.isNotEmpty())
                copyStemState (session, line.copySource, line.stemId, line.optional, lastCopy, summary, copyFailures);

            continue;
        }

        // Four cases are told apart: an answer without "ok", an error reply, silence on a
        // connection still open, and a connection that is gone. The last has no reason text and is
        // the one that may be retried.
        const bool answered = reply.isObject();
        const bool brainError = ! answered && brain.lastWasErrorReply;
        const bool notAnswered = ! answered && ! brainError && brain.lastWasLost && brain.connected.load() && ! brain.closed.load();
        const auto reason = answered      ? reply.getProperty ("error", "brain error").toString()
                          : brainError    ? brain.lastError
                          : notAnswered   ? juce::String ("the engineer has not answered")
                                          : juce::String();

        // The brain went away without an answer: the line goes back first, for the next errand.
        if (! answered && ! brainError && ! notAnswered && line.retries < mostRegisterRetries && juce::File (line.path).existsAsFile())
        {
            // A line starts at 0 and goes back as 1, 2 and 3. When the import with 3 gets no
            // answer either, the line falls through to the refusal below, after four tries in all.
            // A file that no longer exists is not put back.
            const int retries = line.retries + 1;
            {
                const juce::ScopedLock sl (queues.registerLock);
                queues.registerQueue.insert (0, registerLine (line.path, line.stemId, line.bus, line.copySource, line.optional, retries,
                                                              line.replace, line.startS.getDoubleValue()));
            }

            std::cerr << "[daw] register got no reply for " << line.path << juce::String::fromUTF8 (" \xe2\x80\x94 requeued (")
                      << retries << " of " << mostRegisterRetries << ")" << std::endl;
            // The summary shows it as the errand's last word.
            summary = juce::String::fromUTF8 ("the brain went away \xe2\x80\x94 retrying ") + name;
            // Going on here would take the same line again at once and use up its retries while
            // the brain is away.
            break;
        }

        // Reached by a refusal, a wait that ran out or a line out of retries. The loop then goes
        // on, so one bad file does not stop the others.
        std::cerr << "[daw] background register failed for " << line.path << std::endl;
        summary = registryWarning + " couldn't register " + name;
        // A file inside the session folder gets the advice to bounce or import again, one from
        // elsewhere to drop it again.
        const bool inside = juce::File (line.path).isAChildOf (session.folder());
        const auto note = summary + registryDash + "it plays, but the agent can't mix it; "
                        + (inside ? "bounce or import it again to retry" : "re-drop the file to retry")
                        + (reason.isNotEmpty() ? " (" + reason + ")" : juce::String());

        postToSession (session, [note, stem = line.stemId, path = line.path] (Session& s)
        {
            refused (s, stem, path, note);
        });
    }

    // Copy failures replace whatever summary the loop left, even that of a copy that succeeded.
    if (copyFailures.isNotEmpty())
        summary = registryWarning + " effects copy failed" + registryDash + copyFailures;

    // Both ways out of the loop come here, so the "registering" status is always followed by a
    // result. When imports succeed and no copy was asked for, the summary is empty and the status
    // goes to "idle".
    if (lastCopy.isObject())
        mixapply::take (session, lastCopy, summary, false, false, 0, {});
    else
        host.status (summary.isNotEmpty() ? summary : juce::String ("idle"));
}
}
