// The scene operations of the Rizu Vuva on the engine's scene list and slot lists.
#include "daw/session/DawLauncherScenes.h"

#include "daw/session/DawClipOrder.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherLoops.h"
#include "daw/session/DawLauncherSlots.h"
#include "daw/session/DawLauncherSnapshots.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"

namespace te = tracktion::engine;

namespace
{
    /** The least overlap, in seconds, that makes a clip part of a section. */
    constexpr double sectionOverlapSeconds = 0.05;

    /** The channel's clip that overlaps the range most (the earlier in clip order on a
        tie); null when none overlaps by more than the least overlap. */
    te::Clip* clipUnderSection (te::AudioTrack& track, te::TimeRange section)
    {
        te::Clip* best = nullptr;
        // Starting from the least overlap makes the first candidate beat it too, so no separate
        // test is needed.
        double bestOverlap = sectionOverlapSeconds;

        for (auto* clip : track.getClips())
        {
            const auto range = clip->getPosition().time;
            // Negative when the two don't touch: a clip at 0 to 4 s against a section at 6 to 8 s
            // gives 4 - 6 = -2.
            const double overlap = (std::min (range.getEnd(), section.getEnd()) - std::max (range.getStart(), section.getStart())).inSeconds();

            // The small margin stops rounding noise from letting a later clip replace an equally
            // long earlier one.
            if (overlap > bestOverlap + 1.0e-9)
            {
                best = clip;
                bestOverlap = overlap;
            }
        }

        return best;
    }
}

int dawsession::duplicateScene (te::Edit& edit, int scene)
{
    auto& scenes = edit.getSceneList();
    auto* source = scenes.getScene (scene);

    if (source == nullptr)
        return -1;

    // The new row goes in after the source, so the source keeps its index and its slots can still
    // be read at scene.
    const int copyIndex = scene + 1;
    auto* copy = scenes.insertScene (copyIndex);

    if (copy == nullptr)
        return -1;

    if (const auto name = source->name.get(); name.isNotEmpty())
        copy->name = name + " copy";

    for (auto* track : te::getAudioTracks (edit))
    {
        auto& slots = track->getClipSlotList();
        auto* from = slots.getSlot (scene);
        auto* to = slots.getSlot (copyIndex);

        if (from != nullptr && to != nullptr)
            if (auto* clip = from->getClip())
                cloneClipInto (*to, *clip);
    }

    // Reached only once the row exists, so the early returns above leave the snapshots alone.
    remapLauncherSnapshotsForSceneInsert (edit, copyIndex);
    return copyIndex;
}

bool dawsession::deleteScene (te::Edit& edit, int scene)
{
    auto& scenes = edit.getSceneList();
    auto* row = scenes.getScene (scene);

    if (row == nullptr)
        return false;

    const int count = scenes.getNumScenes();

    for (auto* track : te::getAudioTracks (edit))
    {
        auto& slots = track->getClipSlotList();

        // A shorter slot list is first filled up to the scene count, so that it has a slot for the
        // row being deleted.
        if (slots.getNumSlots() < count)
            slots.ensureNumberOfSlots (count);

        // The clip must be stopped while the row still exists; afterwards this index no longer
        // leads to it.
        if (auto* slot = slots.getSlot (scene))
            if (auto* clip = slot->getClip())
                if (auto handle = clip->getLaunchHandle())
                    handle->stop (std::nullopt);
    }

    scenes.deleteScene (*row);
    remapLauncherSnapshotsForSceneDelete (edit, scene);
    return true;
}

bool dawsession::renameScene (te::Edit& edit, int scene, const juce::String& name)
{
    auto* row = edit.getSceneList().getScene (scene);

    if (row == nullptr)
        return false;

    // A name of nothing but spaces becomes empty, and duplicateScene then adds no " copy" to it.
    row->name = name.trim();
    return true;
}

int dawsession::scenesFromSections (te::Edit& edit, int* slotsFilled)
{
    int made = 0, filled = 0;

    if (auto* arranger = edit.getArrangerTrack())
    {
        auto& scenes = edit.getSceneList();
        const auto sections = arranger->getClips();

        for (auto* section : sections)
        {
            const auto range = section->getPosition().time;

            if (range.getEnd() <= range.getStart())
                continue;

            // New rows are appended, so existing scenes keep their pads: with 4 scenes, the first
            // usable section gets index 4 and the next 5.
            const int index = scenes.getNumScenes();
            scenes.ensureNumberOfScenes (index + 1);

            auto* scene = scenes.getScene (index);

            if (scene == nullptr)
                break;

            ++made;

            if (const auto name = section->getName(); name.isNotEmpty())
                scene->name = name;

            for (auto* track : te::getAudioTracks (edit))
            {
                if (! isDeckChannel (*track))
                    continue;

                auto* clip = clipUnderSection (*track, range);

                if (clip == nullptr)
                    continue;

                auto& slots = track->getClipSlotList();
                slots.ensureNumberOfSlots (index + 1);
                auto* slot = slots.getSlot (index);
                // The copy starts out in the arrangement, next to its source, because the trimming
                // below works on timeline positions.
                auto* copy = slot != nullptr ? cloneClipInto (*track, *clip) : nullptr;

                if (copy == nullptr)
                    continue;

                // The start moves with the content kept in place and the end left alone. For a
                // clip at 2 to 10 s and a section at 4 to 8 s, this gives 4 to 10 s and the next
                // step 4 to 8 s. A copy shorter than the section is not stretched.
                if (copy->getPosition().getStart() < range.getStart())
                    copy->setStart (range.getStart(), true, false);

                if (copy->getPosition().getEnd() > range.getEnd())
                    copy->setEnd (range.getEnd(), true);

                // The trimmed copy leaves the arrangement for the pad (its tree moves there).
                if (! slot->setClip (copy))
                {
                    // Left in the track, the rejected copy would lie over its source and could be
                    // picked for a later section.
                    copy->removeFromParent();
                    continue;
                }

                if (auto* inPad = slot->getClip())
                {
                    slotClipPlaysDirect (*inPad);
                    seedSlotRegionFromClipWindow (edit, *inPad);
                }

                ++filled;
            }
        }
    }

    if (slotsFilled != nullptr)
        *slotsFilled = filled;

    // Counts a scene even when no channel had a clip for it, so it can exceed the number of
    // sections that filled a pad.
    return made;
}

int dawsession::sceneToArrangement (te::Edit& edit, int scene, double startSeconds, bool copy)
{
    int placed = 0;

    // Tracks are handled independently: an empty pad or a refused move is not counted and does not
    // stop the rest.
    for (auto* track : te::getAudioTracks (edit))
        if (slotClipToArrangement (*track, scene, startSeconds, copy) != nullptr)
            ++placed;

    return placed;
}
