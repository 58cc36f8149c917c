// The process-wide track clipboard and its least copy and paste: deep copies of tracks'
// states, pasted back as new tracks with fresh ids.
#include "daw/session/DawTrackClipboard.h"

#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditItemID.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Identifiers.h"

TrackClipboard& TrackClipboard::instance()
{
    static TrackClipboard clipboard;
    return clipboard;
}

void TrackClipboard::clear()
{
    sourceProject = {};
    entries.clear();
}

juce::StringArray TrackClipboard::ids() const
{
    juce::StringArray out;

    for (auto& entry : entries)
        out.add (entry.id);

    return out;
}

namespace dawsession
{
int copyTracksToClipboard (tracktion::engine::Edit& edit, const juce::StringArray& names, const juce::String& projectPath)
{
    std::vector<TrackClipboard::Entry> copied;

    for (auto& name : names)
    {
        if (name.equalsIgnoreCase ("master"))
            continue;

        for (auto* track : tracktion::engine::getAudioTracks (edit))
        {
            if (track->getName() != name || isAgentTrack (track) || isSinkTrack (track))
                continue;

            copied.push_back ({ name, track->state.createCopy(), {} });
            break;
        }
    }

    if (copied.empty())
        return 0;

    auto& clipboard = TrackClipboard::instance();
    clipboard.sourceProject = projectPath;
    clipboard.entries = std::move (copied);
    return (int) clipboard.entries.size();
}

juce::StringArray pasteTracksFromClipboard (tracktion::engine::Edit& edit)
{
    juce::StringArray names;

    for (auto& entry : TrackClipboard::instance().entries)
    {
        juce::StringArray taken;

        for (auto* track : tracktion::engine::getAudioTracks (edit))
            taken.add (track->getName());

        const auto base = entry.snapshot[tracktion::engine::IDs::name].toString();
        auto name = base;

        for (int n = 2; taken.contains (name); ++n)
            name = fitTrackName (base, " " + juce::String (n));

        auto state = entry.snapshot.createCopy();
        tracktion::engine::EditItemID::remapIDs (state, nullptr, edit);
        state.setProperty (tracktion::engine::IDs::name, name, nullptr);

        if (edit.insertTrack (tracktion::engine::TrackInsertPoint::getEndOfTracks (edit), state, nullptr) != nullptr)
            names.add (name);
    }

    return names;
}
}
