// A render of the edit under way, held on the session: the label the command gates refuse edits
// with, the agent-turn flag the render's own steps leave off, and the host's hold inside them.
#include "daw/core/RenderMark.h"

#include "daw/core/Session.h"

namespace dawcore::rendermark
{
Mark::Mark (Session& s, const char* reason) : session (&s), outermost (s.renderLabel() == nullptr)
{
    if (! outermost)
        return;

    s.renderLabel() = reason;
    agentTurnBefore = s.turns().active().exchange (false);
}

Mark::~Mark()
{
    if (! outermost || session == nullptr)
        return;

    session->renderLabel() = nullptr;
    session->turns().active().store (agentTurnBefore);
}

namespace
{
    /** The session's mark of the render around the host's hold of it. */
    class MarkedHold : public RenderHold
    {
    public:
        MarkedHold (Session& session, SessionHost& host, const juce::String& name, const char* reason, const char* captionPrefix)
            : mark (session, reason), shown (host.holdForRender (name, reason, captionPrefix))
        {
        }

        void showProgress (float progress) override
        {
            if (shown != nullptr)
                shown->showProgress (progress);
        }

        bool wasCancelled() const override { return shown != nullptr && shown->wasCancelled(); }

    private:
        // Destroyed in reverse: what shows the render lets go first, then the session's mark.
        Mark mark;
        std::shared_ptr<RenderHold> shown;
        JUCE_DECLARE_NON_COPYABLE (MarkedHold)
    };
}

std::shared_ptr<RenderHold> hold (Session& session, SessionHost& host, const juce::String& name, const char* reason,
                                  const char* captionPrefix)
{
    return std::make_shared<MarkedHold> (session, host, name, reason, captionPrefix);
}
}
