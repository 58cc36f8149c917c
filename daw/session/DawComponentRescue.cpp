#include "daw/window/DawComponent.h"

#include "daw/app/CrashReporter.h"
#include "daw/app/RescueSave.h"

#include <algorithm>
#include <tuple>

//==============================================================================
DawComponent::TreeVersion::~TreeVersion()
{
    watched.removeListener (this);
}

void DawComponent::TreeVersion::watch (const juce::ValueTree& tree)
{
    watched.removeListener (this);
    watched = tree;
    watched.addListener (this);
}

void DawComponent::TreeVersion::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The playhead moves all the time during playback; that is no change to the edit.
    static const juce::Identifier transport ("TRANSPORT"), position ("position");

    if (! (tree.hasType (transport) && property == position))
        ++count;
}

//==============================================================================
void DawComponent::registerForRescue()
{
    const bool known = std::any_of (rescuesave::g_targets.begin(), rescuesave::g_targets.end(),
                                    [this] (const rescuesave::Target& t) { return t.owner == this; });
    if (known)
        return;

    std::tie (volumeUuid, folderPathOnVolume) = rescuesave::whereOnItsVolume (projectFolder);

    // The rescue thread may call this while the message thread is held in a signal
    // handler; the window outlives its target (the destructor removes it first).
    rescuesave::add (this, [this] (bool onMessageThread, rescuesave::Copy& copy)
    {
        return rescueCopy (onMessageThread, copy);
    });
}

juce::int64 DawComponent::editVersion()
{
    if (edit == nullptr)
        return 0;

    if (! treeVersion.watches (edit->state))
    {
        treeVersion.watch (edit->state);
        treeVersion.bump();
    }

    return treeVersion.get();
}

bool DawComponent::rescueCopy (bool onMessageThread, rescuesave::Copy& copy)
{
    if (edit == nullptr || editFile == juce::File())
        return false;

    // An export renders from the live edit on its own thread: only the standing copy may be used.
    if (exportRunning.load())
    {
        if (! standingCopy.tree.isValid() || standingCopy.version <= versionOnDisk->load())
            return false;

        copy = standingCopy;
        return true;
    }

    if (! edit->hasChangedSinceSaved())
        return false;

    // Off the message thread the counter may not be watching this edit yet (nothing has
    // asked for the version since it loaded); then it proves nothing and the edit is copied.
    const bool counted = onMessageThread || treeVersion.watches (edit->state);
    const auto version = onMessageThread ? editVersion() : treeVersion.get();

    if (counted && version == versionOnDisk->load())
        return false;

    fillRescueCopy (copy, onMessageThread);
    return true;
}

void DawComponent::fillRescueCopy (rescuesave::Copy& copy, bool bumpVersion)
{
    copy.version = bumpVersion ? editVersion() : treeVersion.get();
    copy.tree = edit->state.createCopy();
    copy.inPlace = tracktion::engine::EditFileOperations::getTempVersionOfEditFile (editFile);
    copy.project = projectFolder;
    copy.editName = editFile.getFileName();
    copy.writtenVersion = versionOnDisk;
    copy.volumeUuid = volumeUuid;
    copy.pathOnVolume = folderPathOnVolume;
}

void DawComponent::dropStandingCopy()
{
    if (! standingCopy.tree.isValid())
        return;

    standingCopy = {};
    rescuesave::clearStanding (this);
}
