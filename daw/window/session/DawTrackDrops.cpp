// The window's drops of audio (the session's: daw/core/project/AudioDrop.cpp), its "Add Track"
// file chooser, and a launcher lane that takes its first file's name.
#include "daw/window/DawComponent.h"

#include "daw/core/project/AudioDrop.h"
#include "daw/session/DawTrackVerbs.h"

#include "engine/model/AudioTrack.h"

// Passes audio files to the core drop functions together with this window's session or project
// folder. The file chooser runs asynchronously, and its result takes the same dropAudioClip path
// as a direct drop.
void DawComponent::dropAudioClip (const juce::File& file, const juce::String& target, double timeS, bool skipRegistration,
                                  bool factsOnly, juce::var* reply)
{
    const auto answer = dawcore::drops::dropAudio (*session, file, { target, timeS, skipRegistration, factsOnly });

    // The caller's reply stays untouched unless the answer is an object.
    if (reply != nullptr && answer.isObject())
        *reply = answer;
}

juce::File DawComponent::copyIntoProject (const juce::File& file)
{
    return dawcore::drops::copyIntoProject (projectFolder, file);
}

void DawComponent::chooseAddTrack()
{
    if (noDialogs)
    {
        ++dialogsSkipped;
        return;
    }

    // Held in a member because launchAsync returns at once and the chooser must outlive this call.
    chooserSlot = std::make_unique<juce::FileChooser> ("Add an audio track", projectFolder, "*.wav;*.aiff;*.aif;*.flac;*.mp3;*.ogg", true);
    juce::Component::SafePointer<DawComponent> self (this);

    chooserSlot->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser)
                              {
                                  if (self == nullptr)
                                      return;

                                  // Cancelling yields an empty File, which fails existsAsFile, so
                                  // nothing is dropped. A real choice goes in with no target name,
                                  // at 0 seconds.
                                  if (const auto chosen = chooser.getResult(); chosen.existsAsFile())
                                      self->dropAudioClip (chosen, {}, 0.0, false, false, nullptr);
                              });
}

