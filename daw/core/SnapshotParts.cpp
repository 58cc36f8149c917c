// The session's parts of the edit snapshot: the build's stamp, the mix sum, the deck's wait and
// the chat sessions.
#include "daw/core/SnapshotParts.h"

#include "daw/agent/ChatSessions.h"
#include "daw/core/Session.h"
#include "daw/session/DawUndoSteps.h"
#include "daw/snapshot/EditSnapshot.h"

namespace dawcore
{
namespace snapshotparts
{
void stamp (Session& session, juce::var& snapshot, int& seq)
{
    if (auto* obj = snapshot.getDynamicObject())
    {
        obj->setProperty ("seq", ++seq);
        obj->setProperty ("undo_steps", dawsession::undoStepsTaken().load());

        if (const auto& undos = session.turns().engineerUndos; ! undos.isEmpty())
            obj->setProperty ("engineer_undos", juce::var (undos));
    }
}

void appendMixSum (Session& session, juce::var& snapshot)
{
    const auto& sum = session.mixSum();

    if (! snapshot.isObject() || ! sum.valid)
        return;

    if (auto* master = snapshot["master"].getDynamicObject())
    {
        master->setProperty ("tracks_sum_db", editsnapshot::roundAway (sum.db, 1));

        if (sum.loss)
            master->setProperty ("tracks_cancel", true);
    }
}

void appendDeckWait (Session& session, juce::var& snapshot)
{
    if (! snapshot.isObject() || ! session.deck().pending)
        return;

    if (auto* transport = snapshot["transport"].getDynamicObject())
        transport->setProperty ("arrangement_plays_until_launch", true);
}

juce::var chatSessions (const juce::Array<chatsessions::Meta, juce::DummyCriticalSection, 0>& metas, const juce::String& activeId)
{
    constexpr int listed = 12;
    auto* result = new juce::DynamicObject();
    result->setProperty ("active_id", activeId);

    if (metas.size() > listed)
        result->setProperty ("total", metas.size());

    const auto now = juce::Time::currentTimeMillis();
    juce::Array<juce::var> list;

    for (int i = 0; i < juce::jmin (listed, metas.size()); ++i)
    {
        const auto& m = metas.getReference (i);
        auto* s = new juce::DynamicObject();
        s->setProperty ("id", m.id);
        s->setProperty ("title", m.title);
        s->setProperty ("turns", m.count);
        s->setProperty ("age_min", static_cast<int> ((now - m.updated) / 60000));

        if (m.editName.isNotEmpty())
            s->setProperty ("edit", m.editName);

        list.add (juce::var (s));
    }

    result->setProperty ("list", list);
    return juce::var (result);
}
}
}
