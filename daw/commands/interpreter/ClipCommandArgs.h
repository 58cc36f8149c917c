#pragma once

#include "daw/commands/core/LauncherArgs.h"
#include "daw/commands/core/SessionClipOps.h"
#include "daw/commands/interpreter/CommandCall.h"

#include <optional>

/** What the clip commands read alike: the clip operations a named form ({ track, clip })
    runs, the arrangement view a bare form acts on the selection of, the track a named form
    gives and the clip's index in the track's list. */
namespace clipargs
{
    using Call = DawComponent::CommandCall;

    inline ArrangeView* viewOf (Call& call)            { return call.window.arrangeView.get(); }
    /** The clip operations on the window's edit with the window as their host: what they
        say goes to its status line, and the arrangement view, when there is one, shows what
        they changed. None without an edit. */
    std::optional<dawcore::ClipOps> opsOf (DawComponent& window);
}
