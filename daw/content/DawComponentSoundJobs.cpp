// The window's side of a sound render that ends later: the deferred command's ticket leaves
// its tables, an agent request waiting for it gets the reply, and otherwise the status line
// says what was rendered and the user's own sound plays.
#include "daw/content/FileBrowserPanel.h"
#include "daw/window/DawComponent.h"

namespace sound_jobs_detail
{
    const juce::String soundWarning = juce::String::fromUTF8 ("\xe2\x9a\xa0 ");
}

void DawComponent::soundRenderFinished (int ticket, const juce::var& reply, bool play)
{
    using namespace sound_jobs_detail;
    soundJobs.erase (ticket);

    for (auto it = soundRequests.begin(); it != soundRequests.end();)
        it = it->second == ticket ? soundRequests.erase (it) : std::next (it);

    if (const auto waiter = soundWaiters.find (ticket); waiter != soundWaiters.end())
    {
        auto answer = std::move (waiter->second);
        soundWaiters.erase (waiter);

        if (answer != nullptr)
            answer (reply);

        return;
    }

    if (! (bool) reply.getProperty ("ok", false))
    {
        setStatus (soundWarning + reply.getProperty ("error", "the sound did not render").toString());
        return;
    }

    const int rendered = reply.getProperty ("rendered", 0);
    const auto& sounds = reply["sounds"];
    const auto first = sounds.isArray() && sounds.size() > 0 ? sounds[0] : juce::var();
    const auto file = first.getProperty ("file", juce::String()).toString();

    if (rendered == 1)
        sayStatus ("rendered " + first.getProperty ("name", juce::String()).toString() + " ("
                   + juce::String ((double) first.getProperty ("length_s", 0.0), 2) + " s)");
    else
        sayStatus ("rendered " + juce::String (rendered) + " sounds");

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
