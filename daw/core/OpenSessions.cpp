// The sessions open in the process: the session an undo manager or an edit belongs to, and
// the session in front, for code that has no session at hand (a view's gesture, an editor).
#include "daw/core/Session.h"

#include "engine/model/Edit.h"

#include <algorithm>
#include <vector>

namespace open_sessions_detail
{
    /** Oldest first; message thread. */
    std::vector<dawcore::Session*>& all()
    {
        static std::vector<dawcore::Session*> sessions;
        return sessions;
    }
}

namespace dawcore
{
void Session::enlist()
{
    open_sessions_detail::all().push_back (this);
}

void Session::delist()
{
    auto& sessions = open_sessions_detail::all();
    sessions.erase (std::remove (sessions.begin(), sessions.end(), this), sessions.end());
}

Session* Session::holding (const juce::UndoManager& undo)
{
    for (auto* session : open_sessions_detail::all())
        if (auto* e = session->edit(); e != nullptr && &e->getUndoManager() == &undo)
            return session;

    return nullptr;
}

Session* Session::holding (const tracktion::engine::Edit& edit)
{
    for (auto* session : open_sessions_detail::all())
        if (session->edit() == &edit)
            return session;

    return nullptr;
}

Session* Session::front()
{
    const auto& sessions = open_sessions_detail::all();
    Session* newestHeld = nullptr;

    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it)
    {
        if ((*it)->hostRef.inFront())
            return *it;

        if (newestHeld == nullptr && (*it)->isHeldByWindow())
            newestHeld = *it;
    }

    if (newestHeld != nullptr)
        return newestHeld;

    return sessions.empty() ? nullptr : sessions.back();
}
}
