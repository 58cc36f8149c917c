#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The brain's measures of the song against something else: a reference track's profile
        ("reference") and the song transposed to another tonic ("transpose"). Both run on the
        session's errand thread, the brain up; what they show goes through the host. */
    namespace referenceerrands
    {
        /** "reference": the reference file (TurnInputs::referencePath) profiled by the brain
            against the mix as it plays (rendered through every device unless a render the
            host holds runs); the answer is taken on the message thread (takeMatch). */
        void runReference (Session&);

        /** The brain's profile of the reference at `path` (void: it failed with `error`): the
            match (naming the file also when the brain left it out) goes to the host with the
            status bar's words; a reference that loaded is kept in the edit, one that failed is
            taken out of it, so it is not tried again at every opening. Message thread. */
        void takeMatch (Session&, const juce::var& reply, const juce::String& error, const juce::String& path);

        /** The reference the project keeps (TurnInputs::referencePath, read from the edit at
            opening: `owed`), loaded again once the project has `settled`, when no errand,
            export or render the host holds runs and the brain may start by itself (no
            PELVARON_DAW_NO_AUTOBRAIN): a file still there starts "reference" (the host shows it
            loading, SessionHost::referenceLoading), one gone is said on the status line with
            where it was (the home folder written "~"). Either way it is owed no more. True when
            the errand started. Message thread. */
        bool loadOwed (Session&, bool& owed, bool settled);
        /** The words for a reference no longer at `file`: its name and where it was. */
        juce::String goneWords (const juce::File& file);

        /** Keeps the reference's path in the edit (relative inside the project folder) when it
            changed, marking the edit changed. */
        void rememberReference (Session&, const juce::String& path);
        /** Takes the reference's path out of the edit when it names that file. */
        void forgetReference (Session&, const juce::String& path);

        /** "transpose": the brain transposes the song to TurnInputs::transposeTonic; its answer
            is taken as a mix result (its "message" the summary), a failure said on the status
            line. */
        void runTranspose (Session&);
    }
}
