#pragma once

#include "daw/core/SoundJobs.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace samplepacks { class ArchiveJobs; }

namespace dawcore
{
    class Session;

    /** The sound commands' work that ends later, for a host that renders in the background
        (daw/core/BackgroundSounds.cpp): sound.render's and the pack jobs' renders on the
        session's sound factory, and pack.finish's archive on a writer thread of its own. Each
        is answered under its ticket (SoundTickets): the agent request waiting for it gets the
        reply; otherwise the host's status line says what was rendered, added or written, and
        the user's own render plays (SessionHost::playRenderedSound). Nothing is answered once
        the session has gone. A session whose host renders nothing in the background renders
        at once instead (soundjobs::renderNow). Message thread. */
    class BackgroundSounds
    {
    public:
        explicit BackgroundSounds (Session&);
        ~BackgroundSounds();

        /** The session's sound factory, with a new ticket in `ticket`. */
        soundfactory::Factory* factoryFor (int& ticket);

        /** Submits the job to the session's factory under its ticket: its end comes to
            renderFinished, or for a pack job to packJobFinished with the manifest's error. */
        void render (SoundJob& job);

        /** What the factory calls when a sound.render job ends: renderFinished with the
            ticket and the play flag, or nothing once the session has gone. */
        std::function<void (const juce::var&)> completion (int ticket, bool play);

        /** The end of a sound.render job: the ticket leaves the tables; a waiting agent
            request gets the reply, else the status line says what rendered (or why not) and,
            with play, the first rendered sound plays. */
        void renderFinished (int ticket, const juce::var& reply, bool play);

        /** The end of a pack.add or pack.multisample job after its merge into the pack: a
            merge error turns the reply into a failure; the snapshot is owed; the ticket leaves
            the tables; a waiting agent request gets the reply, else the status line says what
            was added (or why not). */
        void packJobFinished (int ticket, const juce::var& reply, const juce::String& mergeError);

        /** pack.finish's archive written on the writer thread under a new ticket (answered);
            see writeArchive. */
        int archive (const juce::File& packFolder, const juce::var& reply);

        /** Writes the pack's archive under the ticket: the status line follows its files, and
            its end answers as a pack job's does (the reply with "zip", or the command's
            failure). */
        void writeArchive (int ticket, const juce::File& packFolder, juce::var reply);

        /** Archives queued or being written. */
        int archivesPending() const noexcept;

        /** The archive writer stops (what runs is cancelled, what waits is dropped): nothing
            it was writing is answered. */
        void stopArchives();

    private:
        Session& session;
        std::unique_ptr<samplepacks::ArchiveJobs> archives;

        JUCE_DECLARE_WEAK_REFERENCEABLE (BackgroundSounds)
        JUCE_DECLARE_NON_COPYABLE (BackgroundSounds)
    };
}
