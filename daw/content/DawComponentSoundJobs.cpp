// The window's side of a sound render or a pack job that ends later: the deferred command's
// ticket leaves the session's tables, an agent request waiting for it gets the reply, and
// otherwise the status line says what was rendered or added and the user's own sound plays.
#include "daw/content/FileBrowserPanel.h"
#include "daw/content/SamplePackFinish.h"
#include "daw/content/SoundFactory.h"
#include "daw/core/SoundJobs.h"
#include "daw/window/DawComponent.h"

namespace sound_jobs_detail
{
    const juce::String soundWarning = juce::String::fromUTF8 ("\xe2\x9a\xa0 ");
}

soundfactory::Factory& DawComponent::soundFactoryForRenders()
{
    return getSession().soundTickets().factoryForRenders();
}

soundfactory::Factory* DawComponent::renderFactory (int& ticket)
{
    ticket = getSession().soundTickets().next();
    return &soundFactoryForRenders();
}

std::function<void (const juce::var&)> DawComponent::soundRenderCompletion (int ticket, bool play)
{
    return [weak = juce::WeakReference<DawComponent> (this), ticket, play] (const juce::var& result)
    {
        if (auto* w = weak.get())
            w->soundRenderFinished (ticket, result, play);
    };
}

void DawComponent::renderSounds (dawcore::SoundJob& job)
{
    const int ticket = job.ticket;
    soundfactory::Factory::Completion done;

    // A pack job's renders go into the pack's manifest before the window hands the reply on.
    if (job.merge != nullptr)
        done = [weak = juce::WeakReference<DawComponent> (this), ticket, merge = job.merge] (const juce::var& reply)
        {
            if (auto* w = weak.get())
                w->packJobFinished (ticket, reply, merge());
        };
    else
        done = soundRenderCompletion (ticket, job.play);

    soundJobs[ticket] = soundFactoryForRenders().submit (std::move (job.plans), std::move (done), std::move (job.buildReply));
}

void DawComponent::soundRenderFinished (int ticket, const juce::var& reply, bool play)
{
    using namespace sound_jobs_detail;

    if (auto answer = getSession().soundTickets().take (ticket))
    {
        answer (reply);
        return;
    }

    if (! (bool) reply.getProperty ("ok", false))
    {
        setStatus (dawcore::soundjobs::renderedLine (reply));
        return;
    }

    const auto& sounds = reply["sounds"];
    const auto first = sounds.isArray() && sounds.size() > 0 ? sounds[0] : juce::var();
    const auto file = first.getProperty ("file", juce::String()).toString();
    sayStatus (dawcore::soundjobs::renderedLine (reply));

    if (play && file.isNotEmpty())
        playRenderedSound (file);
}

juce::String DawComponent::playRenderedSound (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return "that render is no longer kept - render the sound again";

    if (browser == nullptr)
        return "nothing to play it on";

    const juce::File file (path);

    if (browser->auditioningFile() == file)
        browser->stopPreview();
    else
        browser->preview (file, true, 0.0, 1.0f, -1.0);

    return {};
}

void DawComponent::packJobFinished (int ticket, const juce::var& reply, const juce::String& mergeError)
{
    using namespace sound_jobs_detail;

    // Sounds that could not be entered in the pack's manifest are no success.
    dawcore::soundjobs::withMergeError (reply, mergeError);

    markSnapshotOwed (true);

    if (auto answer = getSession().soundTickets().take (ticket))
    {
        answer (reply);
        return;
    }

    if ((bool) reply.getProperty ("ok", false))
        sayStatus ("added to the sample pack " + reply.getProperty ("pack", juce::String()).toString());
    else
        setStatus (soundWarning + reply.getProperty ("error", "the pack was not changed").toString());
}

void DawComponent::writePackArchive (int ticket, const juce::File& packFolder, juce::var reply)
{
    using namespace sound_jobs_detail;

    if (packArchives == nullptr)
        packArchives = std::make_unique<samplepacks::ArchiveJobs>();

    const auto name = packFolder.getFileName();
    sayStatus (juce::String::fromUTF8 ("writing the archive of the sample pack ") + name + juce::String::fromUTF8 ("\xe2\x80\xa6"));

    packArchives->write (packFolder,
        [this, name] (int done, int total)
        {
            sayStatus ("writing the archive of the sample pack " + name + ": " + juce::String (done) + " of " + juce::String (total)
                       + " files");
        },
        [this, ticket, packFolder, reply] (const juce::String& error)
        {
            const auto answered = dawcore::soundjobs::archiveAnswer ("pack.finish", packFolder, reply, error);
            markSnapshotOwed (true);

            if (auto answer = getSession().soundTickets().take (ticket))
            {
                answer (answered);
                return;
            }

            if (error.isEmpty())
                sayStatus ("finished the sample pack " + packFolder.getFileName() + ": " + samplepacks::archiveOf (packFolder).getFileName()
                           + " is beside it");
            else
                setStatus (soundWarning + error);
        });
}

std::function<void (const juce::String&)> DawComponent::renderedSoundPlayer()
{
    return [weak = juce::WeakReference<DawComponent> (this)] (const juce::String& path)
    {
        if (auto* w = weak.get())
            if (const auto why = w->playRenderedSound (path); why.isNotEmpty())
                w->sayStatus (why);
    };
}
