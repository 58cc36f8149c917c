// The arrangement's clip selection by edit ids: a clip that leaves the edit leaves it.
#include "daw/core/ClipSelection.h"

#include "engine/model/clips/Clip.h"
#include "engine/model/Edit.h"

#include <algorithm>

namespace te = tracktion::engine;

namespace dawcore
{
void ClipSelection::clear() noexcept
{
    clips.clear();
    // The copies remembered in lastGroupCopies are kept.
    all = false;
}

void ClipSelection::select (const te::Clip* clip)
{
    // The old ids go even when the new clip is null, while the all flag keeps its value.
    clips.clear();

    if (clip != nullptr)
        clips.push_back (clip->itemID);
}

bool ClipSelection::contains (const te::Clip& clip) const
{
    return all || std::find (clips.begin(), clips.end(), clip.itemID) != clips.end();
}

te::Clip* ClipSelection::first (te::Edit& edit) const
{
    // Ids the edit can't find are skipped, not removed, so this works on a selection that hasn't
    // been pruned.
    for (const auto& id : clips)
        if (auto* clip = edit.findClipForID (id))
            return clip;

    return nullptr;
}

std::vector<te::Clip*> ClipSelection::held (te::Edit& edit) const
{
    std::vector<te::Clip*> found;

    for (const auto& id : clips)
        if (auto* clip = edit.findClipForID (id))
            found.push_back (clip);

    return found;
}

// Drops ids only; the all flag and lastGroupCopies stay. Erasing can only shrink the list, so
// comparing sizes is enough to tell whether a clip went.
bool ClipSelection::prune (te::Edit& edit)
{
    const auto before = clips.size();
    std::erase_if (clips, [&edit] (const te::EditItemID& id) { return edit.findClipForID (id) == nullptr; });
    return clips.size() != before;
}
}
