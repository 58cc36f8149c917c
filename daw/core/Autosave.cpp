// The autosave of a session's edit: its temporary version written once a period off the
// message thread, its answer, and the warning when the copy cannot reach the disk.
#include "daw/core/Autosave.h"

#include "daw/app/Prefs.h"
#include "daw/core/Session.h"
#include "daw/core/export/ExportRun.h"

#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"

namespace te = tracktion::engine;

namespace dawcore::autosave
{
int periodSeconds()
{
    const int seconds = dawprefs::live().autosaveSeconds;
    return seconds <= 0 ? 0 : juce::jlimit (5, 3600, seconds);
}

void tick (Session& session, const juce::File& editFile, int tickSpan)
{
    const int seconds = periodSeconds();

    if (seconds < 1)
        return;

    auto& state = session.autosave();

    if (state.ticks + tickSpan >= seconds * 30)
    {
        state.ticks = 0;
        writeTempVersion (session, editFile);
    }
    else
    {
        state.ticks += tickSpan;
    }
}

void writeTempVersion (Session& session, const juce::File& editFile)
{
    auto* edit = session.edit();
    auto& host = session.host();

    // Only an edit with unsaved changes is written, and never while the host holds it (an
    // export that borrowed its mutes, routing and master chain) or a render runs, the
    // session's own or one the host holds. An errand may run: errands change the edit on this
    // thread too, so the copy taken here is whole, and it is written off it.
    if (edit == nullptr || (session.isScratch() && ! session.loadSettled()) || session.rendering()
         || ! edit->hasChangedSinceSaved())
        return;

    // The session's own export run holds it too while it renders, its thread runs or its
    // borrow is out (the put-back writes the save owed meanwhile).
    if (auto& run = session.exportRun(); run.inProgress() || run.borrow.held)
        return;

    // The temporary version needs a project folder to live in.
    session.becomeProject ("the edit changed");

    auto& state = session.autosave();
    const auto file = te::EditFileOperations::getTempVersionOfEditFile (editFile);

    if (state.tempCopyWritten.load() && (! file.existsAsFile() || file.getSize() == 0))
        notWritten (session, "the last one did not reach the disk - it may be full");

    edit->flushState();
    const bool writable = AutosaveState::tempVersionWritable != nullptr
                            ? AutosaveState::tempVersionWritable (file)
                            : ! file.isDirectory() && (file.exists() ? file.hasWriteAccess() : file.getParentDirectory().hasWriteAccess());
    using Outcome = dawsession::TempVersionWriter::Outcome;

    if (state.saveTempVersionForTest != nullptr)
    {
        // The seam writes on this thread from start to end.
        const bool wrote = state.saveTempVersionForTest();

        // Only a write that answered success and left a file with content counts as a copy.
        const bool reached = wrote && file.existsAsFile() && file.getSize() > 0;

        if (writable)
            landed (session, recovery::editVersion (session), state.generation, reached ? Outcome::written : Outcome::failed);
    }
    else if (writable)
    {
        if (state.writer == nullptr)
            state.writer = std::make_unique<dawsession::TempVersionWriter> (
                [alive = std::weak_ptr<int> (state.alive), &session] (const dawsession::TempVersionWriter::Job& job, Outcome outcome)
                {
                    juce::MessageManager::callAsync ([alive, &session, version = job.version, generation = job.generation, outcome]
                    {
                        if (alive.lock() != nullptr)
                            landed (session, version, generation, outcome);
                    });
                });

        // The version now counts the state the flush put into the tree: the copy holds it.
        state.writer->post ({ edit->state.createCopy(), file, editFile, recovery::editVersion (session), state.generation });
    }

    if (! writable)
    {
        state.tempCopyWritten = false;
        notWritten (session, "its folder cannot be written to - it is read-only, or it has moved");
    }
}

bool settle (Session& session, int timeoutMs, bool dropWaiting)
{
    auto& writer = session.autosave().writer;
    return writer == nullptr || writer->settle (timeoutMs, dropWaiting);
}

void forgetWrites (Session& session)
{
    settle (session, 10000, true);
    auto& state = session.autosave();
    ++state.generation;
    state.tempCopyWritten = false;
}

void landed (Session& session, juce::int64 version, int generation, dawsession::TempVersionWriter::Outcome outcome)
{
    using Outcome = dawsession::TempVersionWriter::Outcome;
    auto& state = session.autosave();

    // A save or an edit switch came between: the copy speaks of a state that is gone.
    if (generation != state.generation)
        return;

    if (outcome == Outcome::failed)
    {
        state.tempCopyWritten = false;
        notWritten (session, "the last one did not reach the disk - it may be full");
        return;
    }

    // Written, or equal to the saved file: either way this version is on disk.
    session.recovery().versionOnDisk->store (version);
    state.tempCopyWritten = outcome == Outcome::written;
    state.warned = false;
    recovery::noteUnsavedEditsBit (session);
}

void notWritten (Session& session, const juce::String& why)
{
    auto& state = session.autosave();

    if (state.warned)
        return;

    state.warned = true;
    const auto text = notWrittenText (why);
    session.host().statusNow (text);
    session.host().feed (text);
}

juce::String notWrittenText (const juce::String& why)
{
    return juce::String::fromUTF8 ("\xe2\x9a\xa0 the crash-recovery copy of this project cannot be written (") + why
         + juce::String::fromUTF8 (") \xe2\x80\x94 unsaved work is not protected until a save succeeds");
}
}
