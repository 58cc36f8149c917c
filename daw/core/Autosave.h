#pragma once

#include "daw/session/TempVersionWriter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace dawcore
{
    class Session;

    /** What a session's autosave keeps between the session timer's ticks
        (Session::autosave()): the ticks counted towards the period, whether the last
        temporary version reached the disk, whether the user was told it could not, and the
        writer that writes it off the message thread. */
    struct AutosaveState
    {
        /** The ticks (thirtieths of a second) counted since the last write. */
        int ticks = 0;
        /** The last temporary version was written (not: equal to the saved file, or failed). */
        std::atomic<bool> tempCopyWritten { false };
        /** The user was told the recovery copy cannot be written (cleared by a write that
            reached the disk). */
        bool warned = false;
        /** Writes the temporary version off the message thread (made at the first write);
            the count of saves and edit switches tells an answer that came too late. */
        std::unique_ptr<dawsession::TempVersionWriter> writer;
        int generation = 0;
        /** Lives as long as the session: a write's answer posted to the message thread finds
            the session through it, or finds it gone. */
        std::shared_ptr<int> alive = std::make_shared<int> (0);

        /** Test seams: whether the temporary version may be written (as root every folder is
            writable), and the write itself on the message thread. Empty: the real ones. */
        static inline std::function<bool (const juce::File&)> tempVersionWritable;
        std::function<bool()> saveTempVersionForTest;
    };

    /** The autosave of a session's edit: its temporary version beside the edit file (what
        recovery offers after a crash), written once a period of the preference
        "autosaveSeconds" while the edit holds unsaved changes. Message thread. */
    namespace autosave
    {
        /** The period in seconds the preferences ask for: 0 (off), else 5..3600. */
        int periodSeconds();

        /** One tick of the session timer, `tickSpan` thirtieths of a second long: once a
            period has passed, the temporary version of the edit saved as `editFile` is
            written. Nothing is counted while autosave is off. */
        void tick (Session& session, const juce::File& editFile, int tickSpan);

        /** Writes the temporary version when the edit holds unsaved changes and the host does
            not hold the autosave (a render, the export run, a scratch folder whose load has not
            settled: Session::loadSettled); the host makes its folder a
            project first (SessionHost::projectNeeded). A copy of the edit's state is taken
            here and written off the message thread; nothing is written when it equals the
            saved edit file. A folder that cannot be written is told once
            (`notWritten`). */
        void writeTempVersion (Session& session, const juce::File& editFile);

        /** Drops a write not yet begun (when asked) and waits up to the time for the one
            being written; true when none is left running. */
        bool settle (Session& session, int timeoutMs, bool dropWaiting);

        /** A save or an edit switch begins: the write being made is waited for (one not begun
            is dropped), and an answer still to come speaks of a state that is gone. */
        void forgetWrites (Session& session);

        /** A write finished: its version is on disk (written, or equal to the saved file),
            or the user hears that it did not reach the disk. An answer of an older
            generation is ignored. */
        void landed (Session& session, juce::int64 version, int generation, dawsession::TempVersionWriter::Outcome outcome);

        /** Tells once, until a later write reached the disk, that the crash-recovery copy
            cannot be written and why: the host's status line at once and its feed. */
        void notWritten (Session& session, const juce::String& why);

        /** The warning that the crash-recovery copy cannot be written, and why. */
        juce::String notWrittenText (const juce::String& why);
    }
}
