// The track clipboard on a session: tracks copied with the colour the host shows and the bus
// the brain had them on; pasted in the same project as copies of tracks that still exist or as
// rebuilt tracks that were cut, and handed to the brain's project import in another project.
#include "daw/core/TrackPaste.h"
#include "daw/core/ClipClipboard.h"
#include "daw/core/Session.h"
#include "daw/core/TrackCopyOps.h"
#include "daw/core/TrackSelection.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/brain/RegisterErrand.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawTrackSnapshot.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

namespace te = tracktion::engine;

namespace track_paste_core_detail
{
    juce::var failure (const juce::String& text)
    {
        auto* reply = new juce::DynamicObject();
        reply->setProperty ("ok", false);
        reply->setProperty ("error", text);
        return juce::var (reply);
    }

    /** "<what> track <name>" for one, else "<what> N tracks". */
    juce::String countLine (const juce::String& what, const juce::StringArray& names)
    {
        return names.size() == 1 ? what + " track " + names[0] : what + " " + juce::String (names.size()) + " tracks";
    }

    bool copyable (const juce::String& name)
    {
        return name.isNotEmpty() && name != "master" && ! name.startsWith ("bus:") && ! name.startsWith ("return:")
            && ! name.startsWith ("vca:");
    }
}

namespace dawcore::trackpaste
{
using namespace track_paste_core_detail;

int copy (Session& session, const juce::StringArray& names)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return 0;

    std::vector<TrackClipboard::Entry> copied;
    juce::StringArray taken;

    for (const auto& name : names)
    {
        if (! copyable (name) || taken.contains (name))
            continue;

        auto* lane = session.tracks().trackById (name);

        if (lane == nullptr)
            continue;

        taken.add (name);
        auto snapshot = dawsession::snapshotTrack (*lane);
        // The colour the views show, also for a track with none of its own.
        snapshot.colour = juce::Colour (session.host().shownTrackColour (name, lane->getColour().getARGB()));
        copied.push_back ({ name, std::move (snapshot), dawsession::busOfTrack (*edit, name), lane->itemID.toString() });
    }

    if (copied.empty())
    {
        session.host().status ("copy: select a regular track");
        return 0;
    }

    auto& clipboard = TrackClipboard::instance();
    clipboard.sourceFolder = session.folder().getFullPathName();
    clipboard.sourceEdit = edit->getProjectItemID().toString();
    clipboard.entries = std::move (copied);
    ClipClipboard::shared().clear();

    session.host().status (countLine ("copied", taken));
    return (int) clipboard.entries.size();
}

int copySelected (Session& session)
{
    const auto& selection = session.selection();
    return copy (session, selection.selected.isEmpty() ? juce::StringArray (selection.focused) : selection.selected);
}

juce::String restoreCut (Session& session, const TrackClipboard::Entry& entry)
{
    auto* edit = session.edit();

    if (edit == nullptr || entry.name.isEmpty())
        return {};

    auto name = entry.name;

    for (int n = 2; session.tracks().trackByExactName (name) != nullptr; ++n)
        name = entry.name + " " + juce::String (n);

    te::DeviceChainPlugin* chain = nullptr;
    auto* lane = dawsession::restoreTrack (*edit, entry.snapshot, name, nullptr, &chain, nullptr);

    if (lane == nullptr)
        return {};

    if (chain != nullptr)
    {
        auto& results = session.mixResults();
        results.chainNodes[name] = chain;
        results.chainNodeCount = (int) results.chainNodes.size();
    }

    session.host().trackRestored (*lane);
    auto& selection = session.selection();
    selection.selected = juce::StringArray (name);
    selection.anchor = name;
    selectTrack (session, name);

    const auto source = dawsession::trackStemSource (*lane);
    const auto& file = source.file;

    if (! file.existsAsFile())
        return name;

    // The track comes back under its own name: the brain takes its stem back as it was.
    if (name == entry.name)
    {
        coedits::user (session, "/api/set_stem?stem=" + juce::URL::addEscapeChars (name, true) + "&excluded=false");

        {
            auto& queues = session.errandQueues();
            const juce::ScopedLock sl (queues.registerLock);
            queues.restoreStems.addIfNotAlreadyThere (name);
        }

        session.mixResults().takenOutStems.removeString (name);
        return name;
    }

    stems::enqueueRegister (session, file.getFullPathName(), name, entry.bus, entry.name, true, false, source.startS);
    return name;
}

juce::var paste (Session& session)
{
    auto& clipboard = TrackClipboard::instance();

    if (clipboard.isEmpty())
        return failure ("track clipboard is empty");

    auto* edit = session.edit();

    if (edit == nullptr)
        return failure ("no edit");

    const bool busy = session.errands().isRunning();
    auto& host = session.host();

    if (clipboard.sourceFolder != session.folder().getFullPathName())
    {
        if (busy)
            return failure (juce::String::fromUTF8 ("busy \xe2\x80\x94 try again in a moment"));

        // The brain carries the tracks' mix state across projects: its import adds them.
        auto& imports = session.projectImports();
        imports.importDir = clipboard.sourceFolder;
        imports.importTracks.clear();
        imports.importColours.clear();

        for (auto& entry : clipboard.entries)
        {
            imports.importTracks.add (entry.name);

            if (entry.snapshot.colour.getAlpha() != 0)
                imports.importColours[entry.name] = entry.snapshot.colour.toString();
        }

        session.startErrand ("project_import");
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
        // The copied track itself is still there: a copy below it. A track that was cut (or
        // a new track that took its name since) gets the copied track rebuilt.
        auto* lane = session.tracks().trackById (entry.name);
        const bool copiedLane = lane != nullptr && sameEdit && lane->itemID.toString() == entry.laneId;
        const auto name = copiedLane ? trackcopies::duplicateTrack (session, entry.name, false, false, nullptr)
                                     : restoreCut (session, entry);

        if (name.isNotEmpty())
            made.add (name);
    }

    if (made.isEmpty())
        return failure ("paste: could not rebuild the copied tracks");

    host.status (countLine ("pasted", made));

    bool restoresWait = false;
    {
        auto& queues = session.errandQueues();
        const juce::ScopedLock sl (queues.registerLock);
        restoresWait = ! queues.restoreStems.isEmpty();
    }

    if (restoresWait)
    {
        if (busy)
            host.status (juce::String::fromUTF8 ("pasted \xe2\x80\x94 devices restore when the current action finishes"));
        else
            session.startErrand ("restore_stem");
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

void clearWithClips()
{
    TrackClipboard::instance().clear();
    ClipClipboard::shared().clear();
}
}
