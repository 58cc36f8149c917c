#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The user's "Don't Save" for the session's present changes in the review before a quit
        or an update (Session::declinedSave): set at the edit version it was given at; a save
        and an edit switch clear it. */
    struct DeclinedSave
    {
        bool declined = false;
        juce::int64 atVersion = 0;
    };

    /** What the review before a quit or an update reads of a session, and the texts it shows:
        whether to ask about its unsaved changes, the user's decline, the question and the line
        of the saves that failed. The application shows the questions; the session keeps the
        answers. Message thread. */
    namespace quitreview
    {
        /** Marks the present changes as declined, at the edit version brought up to date. */
        void decline (Session& session);

        /** The decline stands: it is set, there is an edit, and it has not changed since (the
            version brought up to date first). */
        bool declineStands (Session& session);

        /** The review asks about the session: its edit holds changes that are not saved, and
            with `honourDeclines` the user did not decline them since they were last changed. */
        bool asks (Session& session, bool honourDeclines);

        /** "Save changes to "<project>" before <label>?", and with two projects or more to ask
            about, where this one stands among them and that nothing is saved or dropped until
            each is answered. */
        juce::String question (const juce::String& project, const juce::String& label, int position, int count);

        /** The line of the projects whose save failed: nothing was closed, and what to check. */
        juce::String couldNotSave (const juce::StringArray& projects);

        /** An export runs on the session (the review asks whether to cancel it first). */
        bool exporting (Session& session);
        /** The export stops before the review: a running one is cancelled, its worker asked to
            exit and waited for `joinMs`; what it borrowed of the edit goes back once it
            stopped (one that did not stop in time keeps its borrow, and the review goes on).
            True when no export runs any more. */
        bool stopExport (Session& session, int joinMs);
        /** A project answered "Save": its edit written when it changed. False when the save
            failed or only became owed to an export that still holds the edit (nothing reached
            the disk, and it would not before the process ended). */
        bool saveAnswered (Session& session);
    }
}
