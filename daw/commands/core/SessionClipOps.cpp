// The clip operations as the commands run them on a session: on its edit, with the host's
// status line and the host told of what changed.
#include "daw/commands/core/SessionClipOps.h"
#include "daw/core/SelectionEdits.h"
#include "daw/core/Session.h"

namespace clipargs
{
std::optional<dawcore::ClipOps> opsOf (dawcore::Session& session, dawcore::SessionHost&)
{
    return dawcore::selectionedits::clipOps (session);
}

void showChange (dawcore::Session& session, const dawcore::ClipChange& change)
{
    dawcore::selectionedits::showChange (session, change);
}
}
