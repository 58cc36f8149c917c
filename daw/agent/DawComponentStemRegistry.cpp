// The brain mixes only audio it knows: every file a track plays as a stem is registered
// with it (import), a duplicated or pasted stem gets its source's device state copied
// (copy_stem_state), and stems cut and pasted back get theirs restored (restore_stem). Each
// errand takes everything queued and ends with one summary; the session takes each answer
// (daw/core/brain/StemRegistry.cpp), moving clips that played a file from outside the project
// onto the project's copy of it once the brain made one.

#include "daw/agent/BrainParams.h"
#include "daw/agent/StemRegistryWaits.h"
#include "daw/core/brain/StemRegistry.h"
#include "daw/window/DawComponent.h"

#include <iostream>

namespace stem_registry_detail
{
    namespace te = tracktion::engine;

    /** How often a line is put back after the brain went away without answering. */
    constexpr int mostRegisterRetries = 3;
    /** The longest wait for one import: the first wait and the resumed ones. */
    constexpr int longestImportWaitMs = 1800000;

    const juce::String registryEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::String registryDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    const juce::String registryWarning = juce::String::fromUTF8 ("\xe2\x9a\xa0");

    /** One register line split into its eight fields. */
    struct RegisterLine
    {
        juce::String path, stemId, bus, copySource;
        bool optional = false, replace = false;
        int retries = 0;
        juce::String startS;
        juce::String name() const    { return juce::File (path).getFileName(); }
    };

    RegisterLine splitRegisterLine (const juce::String& line)
    {
        juce::StringArray f;
        f.addTokens (line, "\n", {});

        while (f.size() < 8)
            f.add ({});

        return { f[0], f[1], f[2], f[3], f[4] == "1", f[6] == "1", f[5].getIntValue(), f[7] };
    }

    juce::var registryImportParams (const RegisterLine& line)
    {
        auto params = dawagent::brainParams ({ { "path", line.path } });
        auto* o = params.getDynamicObject();

        if (line.stemId.isNotEmpty())    o->setProperty ("stem_id", line.stemId);
        if (line.bus.isNotEmpty())       o->setProperty ("bus", line.bus);
        if (line.replace)                o->setProperty ("replace", true);
        if (line.startS.isNotEmpty())    o->setProperty ("start_s", line.startS.getDoubleValue());

        return params;
    }

    void postRegistryCall (DawComponent& window, std::function<void (DawComponent&)> call)
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (&window), call = std::move (call)]
        {
            if (auto* w = weak.get())
                call (*w);
        });
    }
}

using namespace stem_registry_detail;

//==============================================================================
void DawComponent::runRegisterErrand()
{
    setStatus ("registering" + registryEllipsis);

    juce::var lastCopy;
    juce::String summary, copyFailures;

    for (;;)
    {
        juce::String text;
        int stillQueued = 0;
        {
            const juce::ScopedLock sl (registerLock);

            if (registerQueue.isEmpty())
                break;

            text = registerQueue[0];
            registerQueue.remove (0);
            stillQueued = registerQueue.size();
        }

        const auto line = splitRegisterLine (text);
        const auto name = line.name();
        setStatus ("registering " + name + (stillQueued >= 1 ? " (+" + juce::String (stillQueued) + " more)" : juce::String()) + registryEllipsis);

        // A large file may take the brain a while: wait on while it stays connected.
        auto reply = brain.request ("import", registryImportParams (line), importReplyWaitMs);

        for (int waited = importReplyWaitMs;
             ! reply.isObject() && brain.lastWasLost && brain.connected.load() && ! brain.closed.load()
                 && ! runThread.threadShouldExit() && waited < longestImportWaitMs;
             waited += importReplyWaitMs)
        {
            setStatus ("still registering " + name + registryEllipsis);
            reply = brain.resumeRequest (importReplyWaitMs);
        }

        if (reply.isObject() && (bool) reply.getProperty ("ok", false))
        {
            if (line.stemId.isNotEmpty())
            {
                resyncStripStateToBrain (line.stemId, line.copySource.isEmpty(), (bool) reply.getProperty ("reset", false));
                const auto wav = reply.getProperty ("wav", juce::String()).toString();
                // A brain that says the stem is as it held it already heard nothing new.
                const bool changed = (bool) reply.getProperty ("changed", true);
                postRegistryCall (*this, [stem = line.stemId, path = line.path, wav, changed,
                                          startS = line.startS.getDoubleValue()] (DawComponent& w)
                {
                    dawcore::stems::registered (w.getSession(), stem, path, wav, changed, startS);
                });
            }

            if (line.copySource.isNotEmpty() && line.stemId.isNotEmpty())
                copyStemState (line.copySource, line.stemId, line.optional, lastCopy, summary, copyFailures);

            continue;
        }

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
            const int retries = line.retries + 1;
            {
                const juce::ScopedLock sl (registerLock);
                registerQueue.insert (0, registerLine (line.path, line.stemId, line.bus, line.copySource, line.optional, retries,
                                                       line.replace, line.startS.getDoubleValue()));
            }

            std::cerr << "[daw] register got no reply for " << line.path << juce::String::fromUTF8 (" \xe2\x80\x94 requeued (")
                      << retries << " of " << mostRegisterRetries << ")" << std::endl;
            // The summary shows it as the errand's last word.
            summary = juce::String::fromUTF8 ("the brain went away \xe2\x80\x94 retrying ") + name;
            break;
        }

        std::cerr << "[daw] background register failed for " << line.path << std::endl;
        summary = registryWarning + " couldn't register " + name;
        const bool inside = juce::File (line.path).isAChildOf (projectFolder);
        const auto note = summary + registryDash + "it plays, but the agent can't mix it; "
                        + (inside ? "bounce or import it again to retry" : "re-drop the file to retry")
                        + (reason.isNotEmpty() ? " (" + reason + ")" : juce::String());

        postRegistryCall (*this, [note, stem = line.stemId, path = line.path] (DawComponent& w)
        {
            dawcore::stems::refused (w.getSession(), stem, path, note);
        });
    }

    if (copyFailures.isNotEmpty())
        summary = registryWarning + " effects copy failed" + registryDash + copyFailures;

    if (lastCopy.isObject())
        applyChainsAndReadout (lastCopy, summary, false, false, 0, {});
    else
        setStatus (summary.isNotEmpty() ? summary : juce::String ("idle"));
}

void DawComponent::copyStemState (const juce::String& source, const juce::String& stem, bool optional, juce::var& lastCopy,
                                  juce::String& summary, juce::String& failures)
{
    auto params = dawagent::brainParams ({ { "src", source }, { "dest", stem } });
    auto* o = params.getDynamicObject();

    if (optional)
        o->setProperty ("optional", true);

    // The stem's live strip and the devices a duplication renamed, read on the message
    // thread when it can be had; otherwise the brain goes by what it holds.
    {
        const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

        if (lock.lockWasGained())
        {
            o->setProperty ("keep", liveStripVar (stem));

            if (const auto found = pendingAfterMaps.find (stem); found != pendingAfterMaps.end())
            {
                o->setProperty ("after_map", found->second);
                pendingAfterMaps.erase (found);
            }
        }
    }

    const auto reply = brain.request ("copy_stem_state", params, dawagent::copyStemStateWaitMs);

    if (reply.isObject() && (bool) reply.getProperty ("ok", false))
    {
        if ((bool) reply.getProperty ("skipped", false))
        {
            replayLaneDevicesToBrain (stem);
            return;
        }

        lastCopy = reply;
        summary = "copied " + source + juce::String::fromUTF8 (" \xe2\x86\x92 ") + stem;

        if (const auto& dropped = reply["devices_dropped"]; dropped.isArray() && dropped.size() > 0)
            summary << juce::String::fromUTF8 (" \xc2\xb7 ") << dropped.size() << " device(s) dropped";

        return;
    }

    std::cerr << "[daw] copy_stem_state failed for " << stem << std::endl;

    if (failures.isNotEmpty())
        failures << "; ";

    failures << stem << ": " << (reply.isObject() ? reply.getProperty ("error", "brain error").toString() : juce::String ("no brain reply"));
    replayLaneDevicesToBrain (stem);
}

//==============================================================================
bool DawComponent::repointRegisteredClips (const juce::String& trackId, const juce::File& oldFile, const juce::String& wav)
{
    return dawcore::stems::repointRegisteredClips (*session, trackId, oldFile, wav);
}
