#pragma once

#include "daw/content/SoundFactory.h"
#include "daw/content/SoundPlans.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace samplepacks { struct AddJob; struct MultiJob; }

namespace dawcore
{
    /** A sound command's renders, planned and ready for a sound factory: sound.render's
        sounds, or the sounds and zones pack.add and pack.multisample render into a pack. The
        host that renders in the background answers it later under its ticket
        (SessionHost::renderSounds); a session nothing shows renders it at once
        (`soundjobs::renderNow`). */
    struct SoundJob
    {
        /** The number the deferred reply is answered under. */
        int ticket = 0;
        std::vector<soundfactory::Plan> plans;
        /** Builds the reply from the renders on the factory's thread (a pack job's finishing);
            none: the factory's own reply, with the rendered files kept. */
        soundfactory::Factory::ReplyBuilder buildReply;
        /** A pack job's entry of what it rendered into the pack's manifest, run on the message
            thread once the reply is built; the error when it could not be entered. None for
            sound.render. */
        std::function<juce::String()> merge;
        /** The user's own sound, played once rendered. */
        bool play = false;
    };

    /** What the sound commands share between the session and the window that answers them
        later (daw/core/SoundJobs.cpp). Message thread. */
    namespace soundjobs
    {
        /** The canonical word of the sound kind a text names; empty when it names none. */
        std::function<juce::String (const juce::String&)> kindNamer();

        /** The reply builder of a pack.add job: finishes the renders into the job's sounds in
            the pack (samplepacks::finishAdd), holding the job until it ends. */
        soundfactory::Factory::ReplyBuilder addFinisher (std::shared_ptr<samplepacks::AddJob> job);
        /** The reply builder of a pack.multisample job: finishes the renders into the job's
            instrument (samplepacks::finishMultisample), holding the job until it ends. */
        soundfactory::Factory::ReplyBuilder multisampleFinisher (std::shared_ptr<samplepacks::MultiJob> job);

        /** A pack job's reply with its manifest's error: a non-empty error makes it a failure
            with that error (sounds the manifest does not list are no success). */
        void withMergeError (const juce::var& reply, const juce::String& mergeError);

        /** The status line of a finished sound.render: "rendered <name> (<length> s)" for one
            sound, "rendered <n> sounds" for more; the warning with the error for a failure. */
        juce::String renderedLine (const juce::var& reply);

        /** Renders the job on the factory at once, the message loop running meanwhile (the
            factory builds its scratch edits there), and answers the job's reply (a pack job's
            merged into its manifest); a failure when the render gave none. */
        juce::var renderNow (soundfactory::Factory& factory, SoundJob& job);

        /** The answer of a pack's finish once its archive was written: the finish's reply with
            the archive beside the pack's folder ("zip"), or, when it could not be written
            (`error`), the command's failure "<key>: <error>" (the manifest and README.txt stay
            written). */
        juce::var archiveAnswer (const juce::String& key, const juce::File& packFolder, juce::var reply, const juce::String& error);
    }
}
