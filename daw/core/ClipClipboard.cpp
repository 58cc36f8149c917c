// The clip clipboard of the process: copied clips as their state, pasted at a time onto the
// tracks they came from or the lanes of their places, with foreign audio copied into the
// target project.
#include "daw/core/ClipClipboard.h"

#include "daw/session/DawClipOrder.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/ArrangeRows.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditItemID.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"

#include <juce_cryptography/juce_cryptography.h>

#include <set>

namespace te = tracktion::engine;

namespace clip_clipboard_detail
{
    // Copies clips as detached state and turns them back into clips in whichever edit is pasted
    // into. An entry remembers its lane, track name and edit key; paste uses these to find a
    // destination, inserts the state under new ids, brings in outside audio, moves the clip into
    // place and clears what it overlaps. The entries live in one process-wide object and paste
    // only reads them, so the same copy can be pasted repeatedly. Lanes must list the returns
    // last, because paste shuts them out by count.
    bool isMidiEntry (const dawcore::ClipClipboard::Entry& entry)
    {
        return entry.state.hasType ("MIDICLIP") || entry.state.hasType ("STEPCLIP");
    }

    /** Two files hold the same bytes (their sizes first, then their SHA-256). */
    bool sameContent (const juce::File& a, const juce::File& b)
    {
        if (a.getSize() != b.getSize())
            return false;

        juce::FileInputStream ia (a), ib (b);

        // A file that can't be opened counts as different, so the caller moves on to a new name
        // instead of reusing something it could not compare.
        if (! ia.openedOk() || ! ib.openedOk())
            return false;

        return juce::SHA256 (ia).getRawData() == juce::SHA256 (ib).getRawData();
    }
}

namespace dawcore
{
ClipClipboard::Lanes ClipClipboard::Lanes::ofEdit (te::Edit& edit, const juce::StringArray& foldedBuses)
{
    Lanes lanes;

    for (const auto& row : dawsession::arrangeRows (edit, foldedBuses))
    {
        if (row.track != nullptr)
        {
            lanes.tracks.add (row.track);
            lanes.groupHeads.push_back (row.isBusHeader);
        }
    }

    // Returns go in after the rows and are counted, so a paste can cut them off the end. Each
    // track added gets its groupHeads entry in the same step, which keeps the two lists index for
    // index.
    for (auto* track : te::getAudioTracks (edit))
    {
        if (track->getName().startsWith ("return:"))
        {
            lanes.tracks.add (track);
            lanes.groupHeads.push_back (false);
            ++lanes.returnCount;
        }
    }

    return lanes;
}

int ClipClipboard::Lanes::indexOf (const juce::String& trackName) const
{
    for (int lane = 0; lane < tracks.size(); ++lane)
        if (tracks[lane] != nullptr && tracks[lane]->getName() == trackName)
            return lane;

    return -1;
}

ClipClipboard& ClipClipboard::shared()
{
    static ClipClipboard clipboard;
    return clipboard;
}

juce::String ClipClipboard::editKeyOf (const te::Edit& edit)
{
    // The object's address tells apart two open Edit objects with the same project item, so a key
    // means something only while that edit object lives.
    return edit.getProjectItemID().toString() + "@" + juce::String::toHexString ((juce::pointer_sized_int) &edit);
}

ClipClipboard::Entry ClipClipboard::entryOf (te::Clip& clip, int lane, const juce::String& trackName, const juce::String& editKey)
{
    juce::String source;

    if (auto* wave = dynamic_cast<te::WaveAudioClip*> (&clip))
        source = wave->getOriginalFile().getFullPathName();

    // The state is a deep copy: later changes to the clip, or its deletion, don't reach the
    // clipboard.
    return { clip.state.createCopy(), lane, clip.getPosition().getStart().inSeconds(), source, trackName, editKey };
}

int ClipClipboard::trackCount() const
{
    std::set<juce::String> keys;

    for (auto& entry : entries)
        keys.insert (entry.editKey + (entry.trackName.isEmpty() ? "#" + juce::String (entry.lane) : "/" + entry.trackName));

    return (int) keys.size();
}

void ClipClipboard::copyClip (te::Clip& clip, int lane, const juce::String& trackName, const juce::String& editKey)
{
    entries.clear();
    entries.push_back (entryOf (clip, lane, trackName, editKey));
}

juce::StringArray ClipClipboard::paste (te::Edit& edit, double seconds, te::AudioTrack* target, const Lanes& lanes,
                                        bool preferSelectedLane,
                                        const std::function<te::AudioTrack* (const juce::String&)>& trackNamed,
                                        const std::function<void (const juce::String&)>& say, te::Clip** last) const
{
    const auto copied = entries;   // a copy: the paste leaves the clipboard as it is

    // Cleared before the early return, so a paste that places nothing leaves null here and not an
    // old pointer.
    if (last != nullptr)
        *last = nullptr;

    if (copied.empty() || lanes.tracks.isEmpty())
        return {};

    double firstStart = copied.front().start;

    for (auto& entry : copied)
        firstStart = std::min (firstStart, entry.start);

    const bool single = copied.size() == 1 && preferSelectedLane;
    const auto key = editKeyOf (edit);
    const auto& laneTracks = lanes.tracks;

    auto accepts = [] (te::AudioTrack* track, bool midi)
    {
        if (track == nullptr || dawsession::isAgentTrack (track) || dawsession::isSinkTrack (track))
            return false;

        if (dawsession::freezeOwner (*track) != nullptr)
            return false;

        return dawsession::isMidiTrack (*track) == midi;
    };

    auto usableLane = [&lanes, &laneTracks] (int lane)
    {
        // With 10 lanes of which 2 are returns, lanes 0 to 7 qualify unless they are group headers
        // or frozen. A null lane passes here and is turned down by `accepts`.
        return lane >= 0 && lane < laneTracks.size() && lane < laneTracks.size() - lanes.returnCount
               && ! ((size_t) lane < lanes.groupHeads.size() && lanes.groupHeads[(size_t) lane])
               && (laneTracks[lane] == nullptr || dawsession::freezeOwner (*laneTracks[lane]) == nullptr);
    };

    std::vector<std::pair<te::Clip*, te::AudioTrack*>> pasted;
    int leftOut = 0;

    for (auto& entry : copied)
    {
        const bool midi = clip_clipboard_detail::isMidiEntry (entry);
        te::AudioTrack* destination = nullptr;
        te::AudioTrack* named = nullptr;

        if (target != nullptr)
        {
            // An explicit target has no fallback: if it refuses the clip, no other track is tried.
            destination = accepts (target, midi) ? target : nullptr;
        }
        else
        {
            if (single && usableLane (lanes.selected) && accepts (laneTracks[lanes.selected], midi))
                destination = laneTracks[lanes.selected];

            if (destination == nullptr && entry.trackName.isNotEmpty())
            {
                // `named` is kept apart from `destination` so that the message below can tell a
                // track that no longer exists from one that exists but refuses the clip.
                named = trackNamed != nullptr ? trackNamed (entry.trackName) : nullptr;
                destination = accepts (named, midi) ? named : nullptr;
            }

            // A clip of another edit finds its lane's place when its track is not here.
            if (destination == nullptr && entry.editKey != key)
            {
                // A lane past the end is clamped to the last one, which usableLane still refuses
                // if it is a return.
                const int lane = juce::jlimit (0, laneTracks.size() - 1, entry.lane);

                if (usableLane (lane) && accepts (laneTracks[lane], midi))
                    destination = laneTracks[lane];
            }
        }

        if (destination == nullptr)
        {
            // Only a clip of this same edit whose named track was not found is counted for the
            // summary at the end; other refusals are told at once, clip by clip.
            if (target == nullptr && entry.editKey == key && entry.trackName.isNotEmpty() && named == nullptr)
                ++leftOut;
            else if (say != nullptr)
                say (midi ? juce::String::fromUTF8 ("a MIDI clip pastes onto a MIDI track with an instrument \xe2\x80\x94 select one first")
                          : juce::String::fromUTF8 ("an audio clip pastes onto an audio track \xe2\x80\x94 select one first"));

            continue;
        }

        auto copy = entry.state.createCopy();
        // The copy needs ids of its own, or it would share them with the original or with an
        // earlier paste in this edit.
        te::EditItemID::remapIDs (copy, nullptr, edit);

        if (auto* clip = destination->insertClipWithState (copy))
        {
            materializeForeignSource (edit, *clip, entry.sourceFile, say);
            // Distances are kept: clips copied at 4 s and 6.5 s and pasted at 10 s start at 10 s
            // and 12.5 s. Overlaps are cleared only afterwards, because they depend on the final
            // position.
            clip->setStart (te::TimePosition::fromSeconds (seconds + (entry.start - firstStart)), false, true);
            dawsession::clearClipOverlaps (*destination, clip);
            pasted.push_back ({ clip, destination });
        }
    }

    juce::StringArray names;

    for (auto& [clip, track] : pasted)
    {
        // Clearing overlaps for a later clip may have taken an earlier one off its track, so only
        // clips still present are reported. A track that kept two clips is named twice.
        if (track->getClips().contains (clip))
        {
            names.add (track->getName());

            if (last != nullptr)
                *last = clip;
        }
    }

    if (leftOut > 0 && say != nullptr)
        say (juce::String (leftOut) + (leftOut == 1 ? " clip was" : " clips were") + " left out: the track "
             + (leftOut == 1 ? "it was" : "they were") + " copied from is gone");

    return names;
}

void ClipClipboard::materializeForeignSource (te::Edit& edit, te::Clip& clip, const juce::String& sourcePath,
                                              const std::function<void (const juce::String&)>& say)
{
    auto* wave = dynamic_cast<te::WaveAudioClip*> (&clip);

    if (wave == nullptr || sourcePath.isEmpty())
        return;

    const auto project = edit.getEditFile().getParentDirectory();

    // An edit without a file or an existing folder has nowhere to copy to, so the clip goes on
    // using its original path.
    if (edit.getEditFile() == juce::File() || ! project.isDirectory())
        return;

    const juce::File source (sourcePath);

    if (source.isAChildOf (project))
        return;

    if (! source.existsAsFile())
    {
        if (say != nullptr)
            say ("pasted, but its audio is missing: " + source.getFileName());

        return;
    }

    const auto imported = project.getChildFile ("Imported");
    imported.createDirectory();
    auto destination = imported.getChildFile (source.getFileName());

    // A file of that name is reused only when it holds the same bytes; a different file
    // (even of equal size) makes the copy take the next free number.
    for (int n = 2; destination.exists() && ! clip_clipboard_detail::sameContent (destination, source); ++n)
        destination = imported.getChildFile (source.getFileNameWithoutExtension() + " " + juce::String (n) + source.getFileExtension());

    // A file existing here has passed the byte comparison and is reused. If "kick.wav" holds other
    // audio, the loop has moved on to "kick 2.wav", then "kick 3.wav". When copying fails, the
    // clip's reference stays as it was.
    if (destination.existsAsFile() || source.copyFileTo (destination))
        wave->getSourceFileReference().setToDirectFileReference (destination, false);
}
}
