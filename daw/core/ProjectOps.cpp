// The project's own operations on a session: the media its edit misses and relinking them.
#include "daw/core/ProjectOps.h"

#include "daw/core/Session.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/export/DawMissingMedia.h"
#include "daw/session/DawRelink.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace te = tracktion::engine;

namespace dawcore::projectops
{
bool writeEdit (te::Edit& edit, te::EditFileOperations& files, const juce::File& projectFolder, juce::String& failure)
{
    edit.flushState();

    if (files.save (false, true, false))
        return true;

    // The cause comes first ("the disk is full - ..."); the last good file and the edit in
    // memory stay, and autosave goes on writing the temporary version.
    const auto cause = files.getLastError();
    failure = "save failed: " + (cause.isNotEmpty() ? cause : "can't write " + projectFolder.getFullPathName())
            + juce::String::fromUTF8 (" \xe2\x80\x94 free up disk space or fix the folder's permissions, then Ctrl+S again");
    return false;
}

juce::StringArray missingMediaNames (const Session& session)
{
    juce::StringArray names;

    if (auto* edit = session.edit())
        for (const auto& record : dawsession::findMissingMedia (*edit))
            names.addIfNotAlreadyThere (record.name.isNotEmpty() ? record.name : record.where);

    return names;
}

int relinkMissing (Session& session, const juce::File& chosenFolder, int* ambiguous)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return 0;

    const auto projectFolder = session.folder();
    const int relinked = dawsession::relinkMissingMedia (*edit, chosenFolder, projectFolder, ambiguous);

    if (relinked <= 0)
        return relinked;

    auto& host = session.host();
    host.tracksChanged();

    // A track whose audio now lies outside the project takes its stem from there (once).
    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();

        if (name.startsWith ("bus:") || name.startsWith ("return:") || projectFolder.getChildFile (name + ".wav").existsAsFile())
            continue;

        for (auto* clip : track->getClips())
        {
            auto* wave = dynamic_cast<te::WaveAudioClip*> (clip);
            const auto file = wave != nullptr ? wave->getOriginalFile() : juce::File();

            if (file.existsAsFile() && ! file.isAChildOf (projectFolder))
            {
                stems::registerPlayedFile (session, file, name, {}, 0.0);
                break;
            }
        }
    }

    return relinked;
}
}
