// The clip operations as the window's own gestures and menus run them: on the window's session,
// with the window as the host.
#include "daw/commands/interpreter/ClipCommandArgs.h"

namespace clipargs
{
std::optional<dawcore::ClipOps> opsOf (DawComponent& window)
{
    return opsOf (window.getSession(), window);
}
}
