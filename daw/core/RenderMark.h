#pragma once

#include "daw/core/SessionHost.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace dawcore
{
    class Session;

    /** A render of the edit under way (a freeze, a bounce, a consolidate), held on the
        session whatever shows it (daw/core/RenderMark.cpp). Message thread. */
    namespace rendermark
    {
        /** Lives while a render runs: the session is rendering (Session::renderLabel is
            `reason`, "a track freeze", and the command gates refuse edits with it), and the
            render's own undo steps are the user's (the agent-turn flag is off, and comes back
            as the mark found it, so the rest of an agent turn still joins the turn). Only the
            outermost mark acts; one inside a render changes nothing. */
        class Mark
        {
        public:
            Mark (Session&, const char* reason);
            ~Mark();

        private:
            juce::WeakReference<Session> session;
            const bool outermost;
            bool agentTurnBefore = false;
            JUCE_DECLARE_NON_COPYABLE (Mark)
        };

        /** Holds the render of `name` until the answer is let go: the session's Mark, and
            around it what the host shows of the render (SessionHost::holdForRender: its
            progress, its Cancel), let go first. */
        std::shared_ptr<RenderHold> hold (Session&, SessionHost&, const juce::String& name, const char* reason,
                                          const char* captionPrefix);
    }
}
