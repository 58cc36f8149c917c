// The track clipboard of the session window: lanes copied with their shown colour and the
// bus the brain had them on; pasted in the same project as copies of lanes that still exist
// or as rebuilt lanes that were cut (a cut stem coming back to the brain under its own
// name), and handed to the brain's project import when pasted into another project.
#include "daw/window/DawComponent.h"

#include "daw/session/DawTrackClipboard.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"

namespace te = tracktion::engine;

namespace track_paste_detail
{
    juce::var failure (const juce::String& text)
    {
        auto* reply = new juce::DynamicObject();
        reply->setProperty ("ok", false);
        reply->setProperty ("error", text);
        return juce::var (reply);
    }

    /** "<what> " and the name for one, else the count and " tracks". */
    juce::String countLine (const juce::String& what, const juce::StringArray& names)
    {
        return names.size() == 1 ? what + " track " + names[0] : what + " " + juce::String (names.size()) + " tracks";
    }
}

int DawComponent::copyTracks (const juce::StringArray& names)
{
    if (edit == nullptr)
        return 0;

    std::vector<TrackClipboard::Entry> copied;
    juce::StringArray taken;

    for (const auto& name : names)
    {
        if (name.isEmpty() || name == "master" || name.startsWith ("bus:") || name.startsWith ("return:")
            || name.startsWith ("vca:") || taken.contains (name))
            continue;

        auto* lane = trackById (name);

        if (lane == nullptr)
            continue;

        taken.add (name);
        auto snapshot = dawsession::snapshotTrack (*lane);
        snapshot.colour = effectiveTrackColour (name);
        copied.push_back ({ name, std::move (snapshot), busOfTrack (name), lane->itemID.toString() });
    }

    if (copied.empty())
    {
        setStatus ("copy: select a regular track");
        return 0;
    }

    auto& clipboard = TrackClipboard::instance();
    clipboard.sourceFolder = projectFolder.getFullPathName();
    clipboard.sourceEdit = edit->getProjectItemID().toString();
    clipboard.entries = std::move (copied);
    ArrangeView::sharedClipClipboard().clear();

    setStatus (track_paste_detail::countLine ("copied", taken));
    return (int) clipboard.entries.size();
}

int DawComponent::copySelectedTracksCount()
{
    return copyTracks (selectedTrackNames.isEmpty() ? juce::StringArray (focusedNode) : selectedTrackNames);
}

juce::String DawComponent::restoreCutTrack (const TrackClipboard::Entry& entry)
{
    if (edit == nullptr || entry.name.isEmpty())
        return {};

    auto name = entry.name;

    for (int n = 2; trackByExactName (name) != nullptr; ++n)
        name = entry.name + " " + juce::String (n);

    te::DeviceChainPlugin* chain = nullptr;
    auto* lane = dawsession::restoreTrack (*edit, entry.snapshot, name, nullptr, &chain, nullptr);

    if (lane == nullptr)
        return {};

    if (chain != nullptr)
        trackedNodes[name] = chain;

    trackNames.addIfNotAlreadyThere (name);
    chainNodeCount = (int) trackedNodes.size();
    buildTrackUI();
    updateView();
    selectedTrackNames = juce::StringArray (name);
    selectionAnchor = name;
    selectNode (name);
    editChangedMark = true;

    const auto source = dawsession::trackStemSource (*lane);
    const auto& file = source.file;

    // The lane comes back under its own name: the brain takes its stem back as it was.
    if (file.existsAsFile() && name == entry.name)
    {
        queueCoedit ("/api/set_stem?stem=" + juce::URL::addEscapeChars (name, true) + "&excluded=false", true);

        {
            const juce::ScopedLock sl (registerLock);
            restoreStems.addIfNotAlreadyThere (name);
        }

        takenOutStems.removeString (name);
        return name;
    }

    if (file.existsAsFile())
        enqueueRegister (file.getFullPathName(), name, entry.bus, entry.name, true, false, source.startS);

    return name;
}

juce::var DawComponent::pasteTracksFromClipboard()
{
    auto& clipboard = TrackClipboard::instance();

    if (clipboard.isEmpty())
        return track_paste_detail::failure ("track clipboard is empty");

    if (edit == nullptr)
        return track_paste_detail::failure ("no edit");

    const bool busy = runThread.isThreadRunning();

    if (clipboard.sourceFolder != projectFolder.getFullPathName())
    {
        if (busy)
            return track_paste_detail::failure (juce::String::fromUTF8 ("busy \xe2\x80\x94 try again in a moment"));

        // The brain carries the lanes' mix state across projects: its import adds them.
        importDir = clipboard.sourceFolder;
        importTracks.clear();
        importColours.clear();

        for (auto& entry : clipboard.entries)
        {
            importTracks.add (entry.name);

            if (entry.snapshot.colour.getAlpha() != 0)
                importColours[entry.name] = entry.snapshot.colour.toString();
        }

        startAction ("project_import");
        auto* reply = new juce::DynamicObject();
        reply->setProperty ("ok", true);
        reply->setProperty ("started", true);
        return juce::var (reply);
    }

    dawsession::openUserEditStep (edit->getUndoManager(), clipboard.entries.size() > 1 ? "paste tracks" : "paste track");
    juce::StringArray made;

    // A copy of the entries: the paste's own steps leave the clipboard as it is.
    const auto entries = clipboard.entries;

    const bool sameEdit = clipboard.sourceEdit == edit->getProjectItemID().toString();

    for (const auto& entry : entries)
    {
        // The copied lane itself is still there: a copy below it. A lane that was cut (or
        // a new lane that took its name since) gets the copied lane rebuilt.
        auto* lane = trackById (entry.name);
        const bool copiedLane = lane != nullptr && sameEdit && lane->itemID.toString() == entry.laneId;
        const auto name = copiedLane ? dawsession::duplicateTrackById (*this, entry.name, false, false, nullptr)
                                     : restoreCutTrack (entry);

        if (name.isNotEmpty())
            made.add (name);
    }

    if (made.isEmpty())
        return track_paste_detail::failure ("paste: could not rebuild the copied tracks");

    setStatus (track_paste_detail::countLine ("pasted", made));

    bool restoresWait = false;
    {
        const juce::ScopedLock sl (registerLock);
        restoresWait = ! restoreStems.isEmpty();
    }

    if (restoresWait)
    {
        if (busy)
            setStatus (juce::String::fromUTF8 ("pasted \xe2\x80\x94 devices restore when the current action finishes"));
        else
            startAction ("restore_stem");
    }

    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);
    reply->setProperty ("track", made[0]);
    juce::Array<juce::var> names;

    for (const auto& name : made)
        names.add (name);

    reply->setProperty ("tracks", names);
    return juce::var (reply);
}

void DawComponent::clearClipAndTrackClipboards()
{
    TrackClipboard::instance().clear();
    ArrangeView::sharedClipClipboard().clear();
}
