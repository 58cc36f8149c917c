/*
 * Groups audio tracks under VCA folders and takes them out again by moving tracks within the edit.
 * Membership is simply the folder a track sits in, so no separate list has to be kept in step.
 * Tracks are looked up by exact name, and routing lanes or tracks already inside a folder are
 * refused. No function here opens an undo step; that is left to the caller.
 */
#include "daw/session/DawVca.h"
#include "daw/snapshot/SnapshotOrganisation.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/FolderTrack.h"
#include "engine/plugins/VCAPlugin.h"

namespace dawvca_detail
{
    namespace te = tracktion::engine;

    // setVcaDb clamps to this range, so a request for 10 dB sets 6.
    constexpr double lowestDb = -60.0, highestDb = 6.0;

    /** Bus and return lanes keep their own level; they never join a VCA. */
    bool isRoutingLane (const juce::String& name)
    {
        return name.startsWith ("bus:") || name.startsWith ("return:");
    }

    // Any parent folder counts, not only a VCA.
    bool insideFolder (const te::Track& track)
    {
        return track.getParentFolderTrack() != nullptr;
    }

    // The first track in edit order wins when two share the name.
    te::AudioTrack* exactAudioTrack (te::Edit& edit, const juce::String& name)
    {
        for (auto* track : te::getAudioTracks (edit))
            if (track->getName() == name)
                return track;

        return nullptr;
    }
}

namespace dawsession
{
namespace te = tracktion::engine;

te::FolderTrack* findVca (te::Edit& edit, const juce::String& name)
{
    for (auto* folder : vcaFolders (edit))
        if (folder->getName() == name)
            return folder;

    return nullptr;
}

// Members are gathered in the edit's order, not in that of the names given. Every refusal before
// the insertion leaves the edit untouched.
te::FolderTrack* createVca (te::Edit& edit, const juce::String& name, const juce::StringArray& names)
{
    using namespace dawvca_detail;

    if (findVca (edit, name) != nullptr)
        return nullptr;

    juce::Array<te::AudioTrack*> members;

    for (auto* track : te::getAudioTracks (edit))
        if (names.contains (track->getName()) && ! isRoutingLane (track->getName()) && ! insideFolder (*track)
             && ! members.contains (track))
            members.add (track);

    if (members.isEmpty())
        return nullptr;

    // The folder stands where its first member stood.
    te::Track* preceding = nullptr;
    const auto topLevel = te::getTopLevelTracks (edit);

    // Among A, B, C with B as first member, k is 1 and the folder goes after A. At k = 0 preceding
    // stays null, which means the head of the list.
    if (const int k = topLevel.indexOf (members.getFirst()); k > 0)
        preceding = topLevel[k - 1];

    auto point = topLevel.contains (members.getFirst())
                     ? te::TrackInsertPoint (nullptr, preceding)
                     : te::TrackInsertPoint::getEndOfTracks (edit);
    auto folder = edit.insertNewFolderTrack (point, nullptr, false);

    if (folder == nullptr)
        return nullptr;

    folder->setName (name);

    // Last member first, each to the folder's head: the members keep their order.
    for (int i = members.size(); --i >= 0;)
        edit.moveTrack (members[i], te::TrackInsertPoint (folder.get(), nullptr));

    return folder.get();
}

void setVcaDb (te::FolderTrack& vca, double gainDb)
{
    if (auto* plugin = vca.getVCAPlugin())
        plugin->setVolumeDb ((float) juce::jlimit (dawvca_detail::lowestDb, dawvca_detail::highestDb, gainDb));
}

bool assignToVca (te::Edit& edit, te::FolderTrack& vca, const juce::String& trackName)
{
    using namespace dawvca_detail;
    auto* track = exactAudioTrack (edit, trackName);

    if (track == nullptr || isRoutingLane (track->getName()) || insideFolder (*track))
        return false;

    // The new member goes after the last one; in an empty folder the null puts it at the head.
    const auto inputs = vca.getInputTracks();
    edit.moveTrack (track, te::TrackInsertPoint (&vca, inputs.isEmpty() ? nullptr : inputs.getLast()));
    return true;
}

bool unassignFromVca (te::Edit& edit, const juce::String& trackName)
{
    auto* track = dawvca_detail::exactAudioTrack (edit, trackName);

    if (track == nullptr)
        return false;

    auto* folder = track->getParentFolderTrack();

    if (folder == nullptr)
        return false;

    // To the top level, right after the outermost folder that holds the track.
    te::Track* outermost = folder;

    // Climbs through nested folders, so the track leaves all of them at once.
    while (outermost->getParentTrack() != nullptr)
        outermost = outermost->getParentTrack();

    edit.moveTrack (track, te::TrackInsertPoint (nullptr, outermost));
    return true;
}

void removeVca (te::Edit& edit, te::FolderTrack& vca)
{
    // The list is taken before the moves, which empty the folder. Members go to the folder's own
    // level, not always to the top as in unassignFromVca.
    const auto members = vca.getInputTracks();
    auto* parent = vca.getParentTrack();

    // Last first, each right after the folder: they keep their order below where it was.
    for (int i = members.size(); --i >= 0;)
        edit.moveTrack (members[i], te::TrackInsertPoint (parent, &vca));

    // Deleted last, once the members are out, so that they do not go with it.
    edit.deleteTrack (&vca);
}
}
