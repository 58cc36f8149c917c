// The clip operations as the commands run them on a session: on its edit, with the host's
// status line and the host told of what changed.
#include "daw/commands/core/SessionClipOps.h"
#include "daw/core/Session.h"

#include "engine/model/AudioTrack.h"

namespace clipargs
{
std::optional<dawcore::ClipOps> opsOf (dawcore::Session& session, dawcore::SessionHost& host)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return std::nullopt;

    std::optional<dawcore::ClipOps> ops (std::in_place, *edit);
    ops->onStatus = [&host] (const juce::String& text) { host.statusNow (text); };
    ops->onChange = [&host] (const dawcore::ClipChange& change) { host.clipsChanged (change); };
    return ops;
}

}
