// The clip operations as the commands run them: on the window's edit, with the host's status
// line and the window's arrangement view (when there is one) told of what changed.
#include "daw/commands/interpreter/ClipCommandArgs.h"

#include "daw/timeline/ArrangeView.h"

namespace clipargs
{
std::optional<dawcore::ClipOps> opsOf (DawComponent& window, dawcore::SessionHost& host)
{
    auto* edit = window.getEdit();

    if (edit == nullptr)
        return std::nullopt;

    std::optional<dawcore::ClipOps> ops (std::in_place, *edit);
    ops->onStatus = [&host] (const juce::String& text) { host.statusNow (text); };
    ops->onChange = [&window] (const dawcore::ClipChange& change)
    {
        if (auto* view = window.arrangeView.get())
            view->showClipChange (change);
    };

    return ops;
}

std::optional<dawcore::ClipOps> opsOf (DawComponent& window)
{
    return opsOf (window, window);
}
}
