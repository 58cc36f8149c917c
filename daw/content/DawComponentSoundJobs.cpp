// The window's side of a sound render or a pack job that ends later: the session runs them
// in the background and answers them (daw/core/BackgroundSounds.h); the window forwards to
// it and plays a rendered sound through the browser's preview.
#include "daw/content/FileBrowserPanel.h"
#include "daw/core/BackgroundSounds.h"
#include "daw/window/DawComponent.h"

// This one asks the session's sound tickets for the factory, whereas the forwarding methods below
// go to its background sounds.
soundfactory::Factory& DawComponent::soundFactoryForRenders()
{
    return getSession().soundTickets().factoryForRenders();
}

soundfactory::Factory* DawComponent::renderFactory (int& ticket)
{
    return getSession().backgroundSounds().factoryFor (ticket);
}

std::function<void (const juce::var&)> DawComponent::soundRenderCompletion (int ticket, bool play)
{
    return getSession().backgroundSounds().completion (ticket, play);
}

void DawComponent::renderSounds (dawcore::SoundJob& job)
{
    getSession().backgroundSounds().render (job);
}

void DawComponent::soundRenderFinished (int ticket, const juce::var& reply, bool play)
{
    getSession().backgroundSounds().renderFinished (ticket, reply, play);
}

// Answers an empty text on success and otherwise a sentence for the user, which
// renderedSoundPlayer hands to sayStatus.
juce::String DawComponent::playRenderedSound (const juce::String& path)
{
    // The absolute test comes first, because juce::File expects a full path and a relative one
    // must not reach its constructor.
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return "that render is no longer kept - render the sound again";

    if (browser == nullptr)
        return "nothing to play it on";

    const juce::File file (path);

    // Playing the file that is already being auditioned stops it, so a second call with the same
    // path works as a toggle. Stopping also counts as success.
    if (browser->auditioningFile() == file)
        browser->stopPreview();
    else
        browser->preview (file, true, 0.0, 1.0f, -1.0);

    return {};
}

void DawComponent::packJobFinished (int ticket, const juce::var& reply, const juce::String& mergeError)
{
    getSession().backgroundSounds().packJobFinished (ticket, reply, mergeError);
}

void DawComponent::writePackArchive (int ticket, const juce::File& packFolder, juce::var reply)
{
    getSession().backgroundSounds().writeArchive (ticket, packFolder, std::move (reply));
}

std::function<void (const juce::String&)> DawComponent::renderedSoundPlayer()
{
    // The function may be kept longer than the window lives, so it holds a weak reference. Once
    // the window is gone, a call does nothing.
    return [weak = juce::WeakReference<DawComponent> (this)] (const juce::String& path)
    {
        if (auto* w = weak.get())
            if (const auto why = w->playRenderedSound (path); why.isNotEmpty())
                w->sayStatus (why);
    };
}
