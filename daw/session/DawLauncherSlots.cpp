/*
 * Fills, clears, moves and duplicates the clips in a track's launcher pads and places them in the
 * arrangement. The operations check the request first, find or grow the pad, stop what plays, and
 * only then change the clip tree; those that empty a pad finish with
 * releaseOverrideIfLauncherEmpty. The predeck functions keep a record of a clip's timing and loop
 * properties as XML on the clip itself: take gathers it, stamp stores it, and restore puts it back
 * when slotClipToArrangement moves the clip out of its pad.
 */
#include "daw/session/DawLauncherSlots.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawArrangementParts.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherLoops.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawSlotLoopInfo.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/TrackItem.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/io/SafeParse.h"
#include "engine/io/XmlWriter.h"

namespace te = tracktion::engine;

namespace launcher_slots_detail
{
    // The highest pad index, so 512 rows at most. grownPad creates every row up to the index it is
    // given, and this bound keeps a huge index from creating as many scenes.
    constexpr int lastScene = 511;

    bool isPadIndex (int slot)    { return slot >= 0 && slot <= lastScene; }

    // Answers null alike for a negative index, a missing pad and an empty pad, so callers need a
    // single test.
    te::Clip* clipAt (te::AudioTrack& track, int slot)
    {
        auto* pad = slot >= 0 ? track.getClipSlotList().getSlot (slot) : nullptr;
        return pad != nullptr ? pad->getClip() : nullptr;
    }

    /** The pad, made with its scene when missing. */
    te::ClipSlot* grownPad (te::Edit& edit, te::AudioTrack& track, int slot)
    {
        // Pad 7 needs 8 scenes. The track's own slot list is grown separately below, since it may
        // be shorter than the scene list. Callers check the index with isPadIndex before coming
        // here.
        if (edit.getSceneList().getNumScenes() <= slot)
            edit.getSceneList().ensureNumberOfScenes (slot + 1);

        track.getClipSlotList().ensureNumberOfSlots (slot + 1);
        return track.getClipSlotList().getSlot (slot);
    }

    // Accepts null, so callers can pass a pad's clip without testing it. The empty optional names
    // no beat to wait for.
    void stopAtOnce (te::Clip* clip)
    {
        if (clip != nullptr)
            if (auto handle = clip->getLaunchHandle())
                handle->stop (std::nullopt);
    }

    /** The header of an absolute path to an existing audio file of an accepted kind that
        holds sound; a null file for any other source. */
    te::AudioFile slotAudioSource (const juce::String& path)
    {
        // Tested before the File is built, because juce::File would resolve a relative path
        // against the working directory.
        if (! juce::File::isAbsolutePath (path))
            return {};

        const juce::File file (path);

        if (! file.hasFileExtension ("wav;aif;aiff;flac;mp3;ogg") || ! file.existsAsFile())
            return {};

        te::AudioFile audio (file);
        return audio.getLength() > 0.0 ? audio : te::AudioFile();
    }

    te::Clip* newMidiPadClip (te::Edit& edit, te::ClipSlot& pad, double lengthBeats)
    {
        // A request for 0 beats gives 1, and one for 5000 gives 4096.
        const double beats = juce::jlimit (1.0, 4096.0, lengthBeats);
        // The clip starts at time 0, so the time of its last beat is also its length: 4
        // quarter-note beats at a steady 120 bpm give 2 s.
        const auto end = edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beats));

        juce::ValueTree v (te::TrackItem::clipTypeToXMLType (te::TrackItem::Type::midi));
        v.setProperty (te::IDs::name, "Clip", nullptr);
        v.setProperty (te::IDs::start, 0.0, nullptr);
        v.setProperty (te::IDs::length, end.inSeconds(), nullptr);
        v.setProperty (te::IDs::offset, 0.0, nullptr);

        auto* clip = pad.insertClipWithState (v);

        if (auto* midi = dynamic_cast<te::MidiClip*> (clip))
        {
            midi->setUsesProxy (false);
            // The loop first spans the whole clip; the deck's loop-bars setting is then applied on
            // top of it.
            midi->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (beats) });
            dawsession::applyLoopBarsToClip (edit, *midi, dawsession::deckLoopBars (edit), true, -1.0);
        }

        return clip;
    }

    te::Clip* newAudioPadClip (te::Edit& edit, te::ClipSlot& pad, const te::AudioFile& audio)
    {
        const auto& file = audio.getFile();
        juce::ValueTree v (te::TrackItem::clipTypeToXMLType (te::TrackItem::Type::wave));
        v.setProperty (te::IDs::source, file.getFullPathName(), nullptr);
        v.setProperty (te::IDs::name, file.getFileNameWithoutExtension(), nullptr);
        v.setProperty (te::IDs::start, 0.0, nullptr);
        // Even a very short sound gets a clip of at least 0.1 s.
        v.setProperty (te::IDs::length, std::max (0.1, audio.getLength()), nullptr);
        v.setProperty (te::IDs::offset, 0.0, nullptr);

        auto* clip = dynamic_cast<te::AudioClipBase*> (pad.insertClipWithState (v));

        // Covers both a failed insert and a clip of another type.
        if (clip == nullptr)
            return nullptr;

        // The header was read to check the file: the clip need not read it again.
        clip->adoptSourceHeader (audio);
        clip->setUsesProxy (false);
        dawsession::seedSlotLoopInfo (edit, *clip);
        clip->setAutoTempo (true);

        // The loop info must be seeded before this line reads its beats. With 8 beats the clip is
        // set to end at beat 8 of the edit's tempo and loops from 0 to 8; with none it skips this
        // and keeps the file's length in seconds.
        if (const double beats = clip->getLoopInfo().getNumBeats(); beats > 0.0)
        {
            clip->setEnd (edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beats)), false);
            clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (beats) });
        }

        dawsession::applyLoopBarsToClip (edit, *clip, dawsession::deckLoopBars (edit), true, -1.0);
        return clip;
    }

    /** Whether a clip may go to a track: MIDI only where MIDI clips go, audio never to a
        MIDI track. */
    bool trackTakesKindOf (te::Clip& clip, te::AudioTrack& to)
    {
        if (dynamic_cast<te::MidiClip*> (&clip) != nullptr)
            return dawsession::trackTakesMidiClips (to);

        return ! dawsession::isMidiTrack (to);
    }
}

using namespace launcher_slots_detail;

//==============================================================================
te::Clip* dawsession::setSlotClip (te::Edit& edit, te::AudioTrack& track, int slot, const juce::String& source,
                                   double lengthBeats, juce::UndoManager*)
{
    if (! isPadIndex (slot))
        return nullptr;

    // An empty source, or "midi" in any case, asks for a new MIDI clip; other text is taken as a
    // file path, and lengthBeats is then ignored.
    const bool midi = source.isEmpty() || source.equalsIgnoreCase ("midi");
    const auto audio = midi ? te::AudioFile() : slotAudioSource (source);

    // A bad source is refused before the pad is grown or its clip removed, so the old clip goes on
    // playing.
    if (! midi && audio.isNull())
        return nullptr;

    auto* pad = grownPad (edit, track, slot);

    if (pad == nullptr)
        return nullptr;

    if (auto* old = pad->getClip())
    {
        // The handle is reached through the clip, so the stop has to come before the pad lets go
        // of it.
        stopAtOnce (old);
        pad->setClip (nullptr);
    }

    return midi ? newMidiPadClip (edit, *pad, lengthBeats) : newAudioPadClip (edit, *pad, audio);
}

bool dawsession::clearSlotClip (te::AudioTrack& track, int slot)
{
    auto* pad = slot >= 0 ? track.getClipSlotList().getSlot (slot) : nullptr;

    if (pad == nullptr || pad->getClip() == nullptr)
        return false;

    stopAtOnce (pad->getClip());
    pad->setClip (nullptr);
    // Runs after the pad is emptied, so the cleared clip no longer counts as launcher content.
    releaseOverrideIfLauncherEmpty (track);
    return true;
}

te::Clip* dawsession::slotClipToArrangement (te::AudioTrack& track, int slot, double startSeconds, bool copy)
{
    auto* clip = clipAt (track, slot);

    if (clip == nullptr)
        return nullptr;

    const auto start = te::TimePosition::fromSeconds (std::max (0.0, startSeconds));
    te::Clip* placed = nullptr;

    if (copy)
    {
        // Only the copy path tests for a freeze itself; the move below goes by the answer of
        // moveTo.
        if (track.isFrozen (te::FreezeType::anyFreeze))
            return nullptr;

        placed = cloneClipInto (track, *clip);

        if (placed == nullptr)
            return nullptr;

        // The copy never passes through predeck::restore, so the record would otherwise stay on an
        // arrangement clip.
        if (placed->state.hasProperty (storedids::preDeck))
            placed->state.removeProperty (storedids::preDeck, placed->getUndoManager());
    }
    else
    {
        stopAtOnce (clip);
        const auto id = clip->itemID;
        // The move takes the clip out of its pad, which may drop the last other reference, so held
        // keeps the object alive meanwhile. The id then finds the clip in the track without
        // relying on the old pointer.
        te::Clip::Ptr held (clip);

        if (! clip->moveTo (track))
            return nullptr;

        placed = track.findClipForID (id);

        if (placed == nullptr)
            return nullptr;

        releaseOverrideIfLauncherEmpty (track);
        // This may put back an earlier length and offset, so it comes before the clip is
        // positioned and its overlaps are cleared.
        predeck::restore (*placed);
    }

    // The clip moves as a whole, length and offset kept; only then is its final range known for
    // clearing what lies beneath.
    placed->setStart (start, false, true);
    clearClipOverlaps (track, placed);
    return placed;
}

te::Clip* dawsession::moveSlotClip (te::Edit& edit, te::AudioTrack& from, int fromSlot, te::AudioTrack& to, int toSlot, bool copy)
{
    auto* clip = clipAt (from, fromSlot);

    if (! isPadIndex (toSlot) || clip == nullptr)
        return nullptr;

    // Comes before any stop, so dropping a pad on itself does not interrupt playback, and with
    // copy set it makes no second clip.
    if (&from == &to && fromSlot == toSlot)
        return clip;

    // Within one track the clip's kind already fits, so only a change of track is tested.
    if (&from != &to && ! trackTakesKindOf (*clip, to))
        return nullptr;

    auto* pad = grownPad (edit, to, toSlot);

    if (pad == nullptr)
        return nullptr;

    stopAtOnce (pad->getClip());

    if (copy)
        return cloneClipInto (*pad, *clip);

    stopAtOnce (clip);
    const auto id = clip->itemID;
    // detachClipForSlot removes the tree from its parent, which may release the clip; this
    // reference carries it until the new pad has taken it.
    te::Clip::Ptr held (clip);
    // A ValueTree can have only one parent, so the clip's tree must leave the old slot before the
    // new one takes it.
    detachClipForSlot (*clip);
    pad->setClip (clip);
    releaseOverrideIfLauncherEmpty (from);

    auto* landed = pad->getClip();

    // The move counts only if the target holds a clip with the same item id. Otherwise the
    // snapshots stay where they were.
    if (landed == nullptr || landed->itemID != id)
        return nullptr;

    moveLauncherSnapshotEntry (edit, from, fromSlot, to, toSlot);
    return landed;
}

te::Clip* dawsession::duplicateSlotClip (te::Edit& edit, te::AudioTrack& track, int slot)
{
    auto* clip = clipAt (track, slot);

    if (clip == nullptr)
        return nullptr;

    const auto& slots = track.getClipSlotList();
    int target = slot + 1;

    // Looks for the next empty pad after the source. With pads 2, 3 and 4 filled, duplicating pad
    // 2 lands in 5; if the list ends at 4, grownPad adds row 5. A run filled up to 511 gives 512,
    // which is refused.
    while (target < slots.getNumSlots() && clipAt (track, target) != nullptr)
        ++target;

    if (! isPadIndex (target))
        return nullptr;

    auto* pad = grownPad (edit, track, target);

    if (pad == nullptr)
        return nullptr;

    stopAtOnce (pad->getClip());
    return cloneClipInto (*pad, *clip);
}

// Undoable, and does nothing for a clip without a parent. The caller must hold its own reference
// to the clip across the call.
void dawsession::detachClipForSlot (te::Clip& clip)
{
    if (auto parent = clip.state.getParent(); parent.isValid())
        parent.removeChild (clip.state, clip.getUndoManager());
}

void dawsession::slotClipPlaysDirect (te::Clip& clip)
{
    if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip))
        audio->setUsesProxy (false);
    else if (auto* midi = dynamic_cast<te::MidiClip*> (&clip))
        midi->setUsesProxy (false);

    clip.getFollowActions();
}

//==============================================================================
const juce::Identifier* dawsession::predeck::kept (int& count)
{
    // Shared by take and restore, so a name added here is both recorded and put back. The names
    // are joined with commas in the absent list and so must not contain one. Being static, the
    // array outlives the call that returns its pointer.
    static const juce::Identifier names[] = { "autoTempo", "sync", "speed", "elastiqueMode", "loopStart", "loopLength",
                                              "loopStartBeats", "loopLengthBeats", "proxyAllowed", storedids::loopStartBeats,
                                              storedids::loopLenBeats, "length", "offset" };
    count = (int) std::size (names);
    return names;
}

juce::ValueTree dawsession::predeck::take (const te::Clip& clip)
{
    juce::ValueTree record (storedids::preDeckType);
    juce::StringArray absent;
    int count = 0;
    const auto* names = kept (count);

    for (int i = 0; i < count; ++i)
    {
        if (clip.state.hasProperty (names[i]))
            record.setProperty (names[i], clip.state.getProperty (names[i]), nullptr);
        else
            absent.add (names[i].toString());
    }

    record.setProperty (storedids::preDeckAbsent, absent.joinIntoString (","), nullptr);

    // The record needs its own copy, because the original child already belongs to the clip's
    // tree.
    if (auto loopInfo = clip.state.getChildWithName (te::IDs::LOOPINFO); loopInfo.isValid())
        record.appendChild (loopInfo.createCopy(), nullptr);

    return record;
}

// Both sides of the comparison in restore come from this one conversion, so an unchanged region
// gives the same text. Missing values read as 0.
juce::String dawsession::predeck::regionOf (const te::Clip& clip)
{
    return juce::String ((double) clip.state.getProperty (storedids::loopStartBeats, 0.0)) + "/"
         + juce::String ((double) clip.state.getProperty (storedids::loopLenBeats, 0.0));
}

// Fixes the pad region as it is at this moment. Call it after the pad's own region is written: any
// later change makes restore leave the clip's properties alone.
void dawsession::predeck::stamp (te::Clip& clip, juce::ValueTree record)
{
    record.setProperty (storedids::preDeckPadRegion, regionOf (clip), nullptr);

    if (auto xml = record.createXml())
        clip.state.setProperty (storedids::preDeck, tracktion::engine::xml::toString (*xml, juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                                clip.getUndoManager());
}

bool dawsession::predeck::restore (te::Clip& clip)
{
    const auto text = clip.state.getProperty (storedids::preDeck).toString();

    if (text.isEmpty())
        return false;

    auto* um = clip.getUndoManager();
    // Removed before the checks below, so a record is tried once at most, even when restore then
    // answers false.
    clip.state.removeProperty (storedids::preDeck, um);

    const auto xml = tracktion::engine::safeParseXml (text);
    const auto record = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    auto* audio = dynamic_cast<te::AudioClipBase*> (&clip);

    // The old values return only to an audio clip that still loops in auto tempo with the region
    // it was stamped with; otherwise its present settings stand. Text that doesn't parse yields an
    // empty tree and fails the type test.
    if (! record.hasType (storedids::preDeckType) || audio == nullptr || ! clip.isLooping() || ! audio->autoTempo.get()
         || regionOf (clip) != record.getProperty (storedids::preDeckPadRegion).toString())
        return false;

    juce::StringArray absent;
    absent.addTokens (record.getProperty (storedids::preDeckAbsent).toString(), ",", {});
    int count = 0;
    const auto* names = kept (count);

    for (int i = 0; i < count; ++i)
    {
        // A name found in neither the record nor the absent list leaves the clip's property as it
        // is.
        if (record.hasProperty (names[i]))
            clip.state.setProperty (names[i], record.getProperty (names[i]), um);
        else if (absent.contains (names[i].toString()))
            clip.state.removeProperty (names[i], um);
    }

    auto keptLoopInfo = record.getChildWithName (te::IDs::LOOPINFO);
    auto loopInfo = clip.state.getChildWithName (te::IDs::LOOPINFO);

    // Recorded values overwrite the present ones one by one. Loop-info properties added since then
    // stay, and a clip without loop info gets none.
    if (keptLoopInfo.isValid() && loopInfo.isValid())
        for (int i = 0; i < keptLoopInfo.getNumProperties(); ++i)
        {
            const auto name = keptLoopInfo.getPropertyName (i);
            loopInfo.setProperty (name, keptLoopInfo.getProperty (name), um);
        }

    return true;
}
