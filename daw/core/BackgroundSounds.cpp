// The sound commands' renders and a pack's archive for a host that lets them run in the
// background: submitted under their tickets and answered once they end, to the agent request
// waiting for them or on the host's status line.
#include "daw/core/BackgroundSounds.h"

#include "daw/content/PackArchiveJobs.h"
#include "daw/content/SamplePackFinish.h"
#include "daw/core/Session.h"

namespace dawcore
{
namespace background_sounds_detail
{
    const juce::String warning = juce::String::fromUTF8 ("\xe2\x9a\xa0 ");
}

BackgroundSounds::BackgroundSounds (Session& s) : session (s) {}

// Defaulted here and not in the header, where ArchiveJobs is only declared: destroying the
// unique_ptr needs the complete type.
BackgroundSounds::~BackgroundSounds() = default;

soundfactory::Factory* BackgroundSounds::factoryFor (int& ticket)
{
    // The ticket is drawn before anything is submitted, so the caller can put it into the job that
    // render later files under it.
    ticket = session.soundTickets().next();
    return &session.soundTickets().factoryForRenders();
}

// The callback holds the ticket and the play flag by value and this object only weakly, so a
// render that outlasts it ends without touching the session.
std::function<void (const juce::var&)> BackgroundSounds::completion (int ticket, bool play)
{
    return [weak = juce::WeakReference<BackgroundSounds> (this), ticket, play] (const juce::var& result)
    {
        if (auto* sounds = weak.get())
            sounds->renderFinished (ticket, result, play);
    };
}

// Moves the plans and the reply builder out of the job, so the job is spent afterwards. The merge
// function is copied into the callback instead, as it runs only when the renders have ended; a job
// with a merge ignores its play flag.
void BackgroundSounds::render (SoundJob& job)
{
    const int ticket = job.ticket;
    soundfactory::Factory::Completion done;

    // A pack job's renders go into the pack's manifest before the reply is handed on.
    if (job.merge != nullptr)
        done = [weak = juce::WeakReference<BackgroundSounds> (this), ticket, merge = job.merge] (const juce::var& reply)
        {
            // merge() runs while the arguments are evaluated, so the manifest is already updated,
            // or its error known, when packJobFinished begins. With this object gone the merge
            // does not run either.
            if (auto* sounds = weak.get())
                sounds->packJobFinished (ticket, reply, merge());
        };
    else
        done = completion (ticket, job.play);

    auto& tickets = session.soundTickets();
    tickets.jobs[ticket] = tickets.factoryForRenders().submit (std::move (job.plans), std::move (done), std::move (job.buildReply));
}

void BackgroundSounds::renderFinished (int ticket, const juce::var& reply, bool play)
{
    // A waiting request takes the reply whole, success or failure; the status line and playback
    // below are only for a render nobody waits for.
    if (auto answer = session.soundTickets().take (ticket))
    {
        answer (reply);
        return;
    }

    auto& host = session.host();

    // A reply without "ok" counts as a failure.
    if (! (bool) reply.getProperty ("ok", false))
    {
        host.status (soundjobs::renderedLine (reply));
        return;
    }

    // A missing or empty "sounds" list leaves `first` void, its file name then reads as empty, and
    // nothing is played. Of several rendered sounds only the first is considered.
    const auto& sounds = reply["sounds"];
    const auto first = sounds.isArray() && sounds.size() > 0 ? sounds[0] : juce::var();
    const auto file = first.getProperty ("file", juce::String()).toString();
    host.statusNow (soundjobs::renderedLine (reply));

    if (play && file.isNotEmpty())
        host.playRenderedSound (file);
}

// The merge error is written into the reply before anything reads it, so the waiting request and
// the status line both see the same outcome.
void BackgroundSounds::packJobFinished (int ticket, const juce::var& reply, const juce::String& mergeError)
{
    using namespace background_sounds_detail;

    // Sounds that could not be entered in the pack's manifest are no success.
    soundjobs::withMergeError (reply, mergeError);

    auto& host = session.host();
    // Owed before the answer goes out and whatever the outcome, since the early return below would
    // otherwise skip it.
    host.snapshotOwed (true);

    if (auto answer = session.soundTickets().take (ticket))
    {
        answer (reply);
        return;
    }

    if ((bool) reply.getProperty ("ok", false))
        host.statusNow ("added to the sample pack " + reply.getProperty ("pack", juce::String()).toString());
    else
        host.status (warning + reply.getProperty ("error", "the pack was not changed").toString());
}

// Returns as soon as the archive is queued; the ticket is what the caller can wait on for the end.
int BackgroundSounds::archive (const juce::File& packFolder, const juce::var& reply)
{
    const int ticket = session.soundTickets().next();
    writeArchive (ticket, packFolder, reply);
    return ticket;
}

void BackgroundSounds::writeArchive (int ticket, const juce::File& packFolder, juce::var reply)
{
    using namespace background_sounds_detail;

    // Made at the first archive, and made anew if one is asked for after stopArchives.
    if (archives == nullptr)
        archives = std::make_unique<samplepacks::ArchiveJobs>();

    const auto name = packFolder.getFileName();
    session.host().statusNow ("writing the archive of the sample pack " + name + juce::String::fromUTF8 ("\xe2\x80\xa6"));

    // The writer calls neither once it is destroyed, which goes before the session does.
    archives->write (packFolder,
        [this, name] (int done, int total)
        {
            session.host().statusNow ("writing the archive of the sample pack " + name + ": " + juce::String (done) + " of "
                                      + juce::String (total) + " files");
        },
        [this, ticket, packFolder, reply] (const juce::String& error)
        {
            // The command's reply was captured by value when the archive was queued; the final
            // answer is built from it and the error, where an empty error means success.
            const auto answered = soundjobs::archiveAnswer ("pack.finish", packFolder, reply, error);
            auto& host = session.host();
            host.snapshotOwed (true);

            if (auto answer = session.soundTickets().take (ticket))
            {
                answer (answered);
                return;
            }

            if (error.isEmpty())
                host.statusNow ("finished the sample pack " + packFolder.getFileName() + ": "
                                + samplepacks::archiveOf (packFolder).getFileName() + " is beside it");
            else
                host.status (warning + error);
        });
}

int BackgroundSounds::archivesPending() const noexcept
{
    return archives != nullptr ? archives->pending() : 0;
}

void BackgroundSounds::stopArchives()
{
    // Destroying the writer is what guarantees that the callbacks, which hold a plain `this`, are
    // not called any more. It has to happen while the session and its host still exist.
    archives.reset();
}
}

dawcore::BackgroundSounds& dawcore::Session::backgroundSounds()
{
    // Made at first use; later calls return the same object, which the weak references in pending
    // callbacks point to.
    if (backgroundSoundState == nullptr)
        backgroundSoundState = std::make_unique<BackgroundSounds> (*this);

    return *backgroundSoundState;
}
