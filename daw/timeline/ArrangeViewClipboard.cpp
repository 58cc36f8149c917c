// The clip clipboard: one list of copied clips for the whole process, shared by the views
// of every session window, so clips copied in one project paste into another. A pasted clip
// whose audio lies outside the target project is copied into its "Imported" folder.
#include "daw/timeline/ArrangeView.h"

#include "daw/session/DawClipOrder.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditItemID.h"
#include "engine/model/clips/WaveAudioClip.h"

#include <juce_cryptography/juce_cryptography.h>

#include <set>

namespace te = tracktion::engine;

namespace arrange_clipboard_detail
{
    bool isMidiEntry (const ArrangeView::ClipboardEntry& entry)
    {
        return entry.state.hasType ("MIDICLIP") || entry.state.hasType ("STEPCLIP");
    }

    /** Two files hold the same bytes (their sizes first, then their SHA-256). */
    bool sameContent (const juce::File& a, const juce::File& b)
    {
        if (a.getSize() != b.getSize())
            return false;

        juce::FileInputStream ia (a), ib (b);

        if (! ia.openedOk() || ! ib.openedOk())
            return false;

        return juce::SHA256 (ia).getRawData() == juce::SHA256 (ib).getRawData();
    }
}

std::vector<ArrangeView::ClipboardEntry>& ArrangeView::sharedClipClipboard()
{
    static std::vector<ClipboardEntry> clipboard;
    return clipboard;
}

namespace arrange_clipboard_detail
{
    ArrangeView::ClipboardEntry entryOf (te::Clip& clip, int lane, const juce::String& trackName, const juce::String& editKey)
    {
        juce::String source;

        if (auto* wave = dynamic_cast<te::WaveAudioClip*> (&clip))
            source = wave->getOriginalFile().getFullPathName();

        return { clip.state.createCopy(), lane, clip.getPosition().getStart().inSeconds(), source, trackName, editKey };
    }
}

bool ArrangeView::copyClipAt (const juce::String& trackText, int index)
{
    // The clip a command names, found as the commands find it (a cut deletes the same one).
    auto* clip = dawcore::ClipOps (edit).clip (trackText, index);

    if (clip == nullptr)
        return false;

    auto& clipboard = sharedClipClipboard();
    clipboard.clear();
    clipboard.push_back (arrange_clipboard_detail::entryOf (*clip, laneIndexOf (trackText), trackText, editKey()));
    return true;
}

void ArrangeView::copySelectedClip()
{
    auto& clipboard = sharedClipClipboard();
    clipboard.clear();
    const auto key = editKey();
    auto nameOf = [this] (int lane) { return lane >= 0 && lane < laneNames.size() ? laneNames[lane] : juce::String(); };

    if (selectedTracks.size() >= 2)
    {
        for (int lane = 0; lane < laneTracks.size(); ++lane)
            if (laneTracks[lane] != nullptr && selectedTracks.contains (laneNames[lane]))
                for (auto* clip : laneTracks[lane]->getClips())
                    clipboard.push_back (arrange_clipboard_detail::entryOf (*clip, lane, laneNames[lane], key));

        return;
    }

    if (selectedBox != nullptr && selectedBox->clip != nullptr)
    {
        clipboard.push_back (arrange_clipboard_detail::entryOf (*selectedBox->clip, selectedBox->lane, nameOf (selectedBox->lane), key));
        return;
    }

    if (const int lane = laneOfMidiOrStep (selectedNoteClip); lane >= 0)
        clipboard.push_back (arrange_clipboard_detail::entryOf (*selectedNoteClip, lane, nameOf (lane), key));
}

int ArrangeView::cutSelectedClip()
{
    const bool clipSelected = (selectedBox != nullptr && selectedBox->clip != nullptr) || laneOfMidiOrStep (selectedNoteClip) >= 0;

    if (selectedTracks.size() >= 2 && ! clipSelected)
    {
        say (juce::String::fromUTF8 ("several tracks are selected and no clip is \xe2\x80\x94 click a clip to cut the selected tracks' clips"));
        return 0;
    }

    copySelectedClip();
    const int count = (int) sharedClipClipboard().size();

    if (count == 0)
        return 0;

    openStep ("cut clips");

    if (selectedTracks.size() < 2)
    {
        if (selectedBox != nullptr && selectedBox->clip != nullptr)
        {
            selectedBox->clip->removeFromParent();
            selectedBox = nullptr;
        }
        else if (selectedNoteClip != nullptr)
        {
            selectedNoteClip->removeFromParent();
            selectedNoteClip = nullptr;
        }
    }
    else
    {
        for (int lane = laneTracks.size(); --lane >= 0;)
        {
            if (laneTracks[lane] == nullptr || ! selectedTracks.contains (laneNames[lane]))
                continue;

            const auto clips = laneTracks[lane]->getClips();

            for (auto* clip : clips)
                clip->removeFromParent();
        }

        selectedBox = nullptr;
        selectedNoteClip = nullptr;
    }

    rebuildClips();
    return count;
}

int ArrangeView::clipboardTrackCount()
{
    std::set<juce::String> keys;

    for (auto& entry : sharedClipClipboard())
        keys.insert (entry.editKey + (entry.trackName.isEmpty() ? "#" + juce::String (entry.lane) : "/" + entry.trackName));

    return (int) keys.size();
}

juce::StringArray ArrangeView::pasteClipsAt (double seconds, bool preferFocusedLane, te::AudioTrack* target)
{
    const auto entries = sharedClipClipboard();   // a copy: the paste leaves the clipboard as it is

    if (entries.empty() || laneTracks.isEmpty())
        return {};

    openStep ("paste clips");
    double firstStart = entries.front().start;

    for (auto& entry : entries)
        firstStart = std::min (firstStart, entry.start);

    const bool single = entries.size() == 1 && preferFocusedLane;
    const auto key = editKey();

    auto accepts = [] (te::AudioTrack* track, bool midi)
    {
        if (track == nullptr || dawsession::isAgentTrack (track) || dawsession::isSinkTrack (track))
            return false;

        if (dawsession::freezeOwner (*track) != nullptr)
            return false;

        return dawsession::isMidiTrack (*track) == midi;
    };

    auto usableLane = [this] (int lane)
    {
        return lane >= 0 && lane < laneTracks.size() && lane < laneTracks.size() - returnLaneCount
               && ! ((size_t) lane < laneIsGroupHead.size() && laneIsGroupHead[(size_t) lane]) && frozenLaneLock (lane).isEmpty();
    };

    std::vector<std::pair<te::Clip*, te::AudioTrack*>> pasted;
    int leftOut = 0;

    for (auto& entry : entries)
    {
        const bool midi = arrange_clipboard_detail::isMidiEntry (entry);
        te::AudioTrack* destination = nullptr;
        te::AudioTrack* named = nullptr;

        if (target != nullptr)
        {
            destination = accepts (target, midi) ? target : nullptr;
        }
        else
        {
            if (single && usableLane (selectedLane) && accepts (laneTracks[selectedLane], midi))
                destination = laneTracks[selectedLane];

            if (destination == nullptr && entry.trackName.isNotEmpty())
            {
                named = commandTrack (entry.trackName);
                destination = accepts (named, midi) ? named : nullptr;
            }

            // A clip of another edit finds its lane's place when its track is not here.
            if (destination == nullptr && entry.editKey != key)
            {
                const int lane = juce::jlimit (0, laneTracks.size() - 1, entry.lane);

                if (usableLane (lane) && accepts (laneTracks[lane], midi))
                    destination = laneTracks[lane];
            }
        }

        if (destination == nullptr)
        {
            if (target == nullptr && entry.editKey == key && entry.trackName.isNotEmpty() && named == nullptr)
                ++leftOut;
            else
                say (midi ? juce::String::fromUTF8 ("a MIDI clip pastes onto a MIDI track with an instrument \xe2\x80\x94 select one first")
                          : juce::String::fromUTF8 ("an audio clip pastes onto an audio track \xe2\x80\x94 select one first"));

            continue;
        }

        auto copy = entry.state.createCopy();
        te::EditItemID::remapIDs (copy, nullptr, edit);

        if (auto* clip = destination->insertClipWithState (copy))
        {
            materializeForeignSource (*clip, entry.sourceFile);
            clip->setStart (te::TimePosition::fromSeconds (seconds + (entry.start - firstStart)), false, true);
            dawsession::clearClipOverlaps (*destination, clip);
            pasted.push_back ({ clip, destination });
        }
    }

    juce::StringArray names;
    te::Clip* last = nullptr;

    for (auto& [clip, track] : pasted)
        if (track->getClips().contains (clip))
        {
            names.add (track->getName());
            last = clip;
        }

    if (leftOut > 0)
        say (juce::String (leftOut) + (leftOut == 1 ? " clip was" : " clips were") + " left out: the track "
             + (leftOut == 1 ? "it was" : "they were") + " copied from is gone");

    rebuildClips();
    reselect (last);
    return names;
}

void ArrangeView::materializeForeignSource (te::Clip& clip, const juce::String& sourcePath)
{
    auto* wave = dynamic_cast<te::WaveAudioClip*> (&clip);

    if (wave == nullptr || sourcePath.isEmpty())
        return;

    const auto project = edit.getEditFile().getParentDirectory();

    if (edit.getEditFile() == juce::File() || ! project.isDirectory())
        return;

    const juce::File source (sourcePath);

    if (source.isAChildOf (project))
        return;

    if (! source.existsAsFile())
    {
        say ("pasted, but its audio is missing: " + source.getFileName());
        return;
    }

    const auto imported = project.getChildFile ("Imported");
    imported.createDirectory();
    auto destination = imported.getChildFile (source.getFileName());

    // A file of that name is reused only when it holds the same bytes; a different file
    // (even of equal size) makes the copy take the next free number.
    for (int n = 2; destination.exists() && ! arrange_clipboard_detail::sameContent (destination, source); ++n)
        destination = imported.getChildFile (source.getFileNameWithoutExtension() + " " + juce::String (n) + source.getFileExtension());

    if (destination.existsAsFile() || source.copyFileTo (destination))
        wave->getSourceFileReference().setToDirectFileReference (destination, false);
}
