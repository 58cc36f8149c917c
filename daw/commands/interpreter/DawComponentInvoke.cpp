// The frame every command runs in: lookup, breadcrumb, scratch folder, edit follow, the
// generic argument checks and the gates, then the command's case, then the scope record.
#include "daw/window/DawComponent.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/app/CrashReporter.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/FrozenGate.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTakeHold.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>

/** Finished when the call returns by any path: a command that changed the edit within a
    second of its opening keeps the edit marked as changed. */
struct DawComponent::ResetWindowWatch
{
    DawComponent* window = nullptr;
    tracktion::engine::Edit* edit = nullptr;
    bool looksOnly = true;
    juce::int64 editVersion = 0;

    ~ResetWindowWatch()
    {
        if (edit == nullptr || looksOnly || window->getEdit() != edit || window->editOpenedAt == 0)
            return;

        const auto now = (juce::int64) juce::Time::getMillisecondCounter();

        if (std::abs (now - (juce::int64) window->editOpenedAt) > 1000)
            return;

        if (window->editVersion() != editVersion)
        {
            window->keepEditChanged = true;
            window->keepChangedTicks = 0;
        }
    }
};

namespace dawcomponent_invoke_detail
{
    /** The first command id of the catalogue and how many ids follow it. */
    constexpr int firstId = 10752, caseCount = 356;
    /** Ids inside the table that no command holds any more. */
    constexpr int retiredIds[] = { 10820, 10915 };
    constexpr int masterLimiterId = 11056;

    bool isOneOf (int id, std::initializer_list<int> ids)
    {
        for (int i : ids)
            if (i == id)
                return true;

        return false;
    }

    bool movesPlayhead (int id)
    {
        return isOneOf (id, { 10754, 10755, 10810, 10923, 10924, 10925, 10926, 10963, 10964, 11104 });
    }

    bool startsPlayback (int id)
    {
        return isOneOf (id, { 10752, 10816, 10818, 10866, 10951, 10962, 10997, 11018, 11022 });
    }

    /** What the frame asks of a command's key, worked out once per catalogue row. */
    struct KeyFacts
    {
        std::string breadcrumb;
        bool looksOnly = false, editsFrozenContent = false, isView = false, timeEdit = false, isSave = false,
             viewOperation = false;
    };

    KeyFacts factsOf (const dawcmd::Spec& row)
    {
        const juce::String key (row.key);
        KeyFacts f;
        f.breadcrumb = ("command: " + key).toStdString();
        f.looksOnly = dawcmd::looksOnly (key);
        f.editsFrozenContent = dawcmd::editsFrozenContent (key);
        f.isView = juce::String (row.category) == "View";
        f.viewOperation = dawcmd::isViewCommand (row.id);
        f.isSave = key == "session.save";
        f.timeEdit = dawcore::isTimeEdit (key);
        return f;
    }

    /** The facts of the catalogue row of that id (every row is in the table). */
    const KeyFacts& factsFor (const dawcmd::Spec& row)
    {
        struct Table
        {
            int lowest = 0;
            std::vector<KeyFacts> facts;
        };

        static const Table table = []
        {
            Table t;
            const auto& rows = dawcmd::specs();
            auto [low, high] = std::minmax_element (rows.begin(), rows.end(), [] (auto& a, auto& b) { return a.id < b.id; });
            t.lowest = low->id;
            t.facts.resize ((size_t) (high->id - t.lowest + 1));

            for (int id = t.lowest; id <= high->id; ++id)
                if (auto* spec = dawcmd::specForId (id))
                    t.facts[(size_t) (id - t.lowest)] = factsOf (*spec);

            return t;
        }();

        return table.facts[(size_t) (row.id - table.lowest)];
    }

    /** What a freeze refusal says the command would have changed. */
    juce::String frozenWhat()
    {
        return "an edit of its clips or devices";
    }
}

//==============================================================================
juce::var DawComponent::invokeCommand (int commandId, const juce::var& args)
{
    using namespace dawcomponent_invoke_detail;

    // Whatever a command changes, the session's ticks follow it at their full rate.
    wakeSession();

    if (onCommandSeen != nullptr)
        onCommandSeen (dawcmd::keyForId (commandId), args);

    if (onCommandAnswer != nullptr)
        if (auto answer = onCommandAnswer (dawcmd::keyForId (commandId), args))
            return *answer;

    // 1-4: the row, the breadcrumb, the scratch folder, looks-only.
    const auto* row = dawcmd::specForId (commandId);
    const auto* facts = row != nullptr ? &factsFor (*row) : nullptr;

    if (facts != nullptr)
        crashreport::copyBounded (crashreport::g_breadcrumb, facts->breadcrumb.c_str());

    const bool looksOnly = facts == nullptr || facts->looksOnly;

    if (row != nullptr && ! looksOnly && isScratch())
        becomeProject ("the command " + dawcmd::keyForId (commandId));

    // 5: follow the edit, then the scope record.
    ResetWindowWatch watch;
    watch.window = this;
    watch.edit = edit.get();
    watch.looksOnly = looksOnly;
    watch.editVersion = editVersion();

    if (auto refusal = commandGateRefusal (commandId, args, row); refusal.isNotEmpty())
        return dawcmd::failReply (refusal);

    // 14: dispatch.
    const auto index = commandId - firstId;

    if (index < 0 || index >= caseCount || isOneOf (commandId, { retiredIds[0], retiredIds[1] }))
        return dawcmd::failReply ("unknown command");

    if (commandId == masterLimiterId)
        return dawcmd::failReply ("master.limiter is gone - add a limiter to the master with device.add "
                                  "{track: \"master\", type: \"limiter\"}");

    if (row == nullptr)
        return dawcmd::failReply ("unknown command");

    // A view command is the window's own view operation.
    if (facts->viewOperation)
        return viewCommand (commandId, args);

    // Every other command is the session's case, with the window as its host.
    auto sessionCase = dawcmd::sessionCaseFor (commandId);

    if (sessionCase == nullptr)
        return dawcmd::failReply (dawcmd::keyForId (commandId) + " is not available yet");

    dawcmd::Call call (*session, *this, commandId, args, row, session->turns().isActive());
    return sessionCase (call);
}

juce::String DawComponent::commandGateRefusal (int commandId, const juce::var& args, const dawcmd::Spec* row)
{
    using namespace dawcomponent_invoke_detail;
    const auto* facts = row != nullptr ? &factsFor (*row) : nullptr;

    // 6: the generic argument checks; no status line.
    juce::String text;

    if (dawcmd::badPathArg (args, text) || dawcmd::badNumericArg (args, text, false) || dawcmd::badScalarArg (args, text))
        return text;

    // 7: recording.
    if (takeInProgress())
    {
        if (movesPlayhead (commandId) && ! playheadKeySteersDeck (commandId))
            return sayRefusal (dawsession::TakeHold::playheadRefusal());

        if (commandId == 10806)
            return sayRefusal (dawsession::TakeHold::loopRefusal());
    }

    // 8: a freeze render lets only "View" commands and saves through: the render changes
    // nothing of the edit until it has finished, so a save meanwhile keeps what there is.
    if (freezeRendering && (facts == nullptr || ! (facts->isView || facts->isSave)))
        return juce::String (freezeRenderLabel)
             + juce::String::fromUTF8 (" is rendering \xe2\x80\x94 try again when it has finished (a few seconds)");

    // 9-12: only with an open edit.
    if (edit != nullptr)
    {
        if (facts != nullptr && facts->editsFrozenContent)
            if (auto refusal = frozenContentRefusal (dawcmd::keyForId (row->id), args); refusal.isNotEmpty())
                return sayRefusal (refusal);

        if (facts != nullptr && facts->timeEdit)
            if (auto refusal = dawcore::frozenTimeEditRefusal (*edit); refusal.isNotEmpty())
                return sayRefusal (refusal);

        if (edit->isRendering() && startsPlayback (commandId) && ! edit->getTransport().isPlaying())
            return juce::String::fromUTF8 ("an export is rendering this project \xe2\x80\x94 playback and recording come back "
                                           "when it finishes");
    }

    // 13: a clip command must name its clip.
    return dawcmd::clipAddressRefusal (commandId, args);
}

juce::String DawComponent::frozenContentRefusal (const juce::String& key, const juce::var& args)
{
    bool named = false;

    if (auto refusal = dawcore::frozenContentRefusalOfNamed (getSession().tracks(), args, named); refusal.isNotEmpty() || named)
        return refusal;

    // Nothing named: the selection decides. A clip command asks the arrangement's clip
    // selection, then the focused track when nothing is selected there; pads and racks go
    // by the focused track.
    if (key.startsWith ("clip.") && arrangeView != nullptr)
    {
        if (auto refusal = arrangeView->frozenRefusalInSelection ("an edit of its clips"); refusal.isNotEmpty())
            return refusal;

        if (! arrangeView->hasClipOrTimeSelection() && focusedNode.isNotEmpty())
            return frozenRefusalFor (focusedNode, dawcomponent_invoke_detail::frozenWhat());
    }
    else if (focusedNode.isNotEmpty() && (key.startsWith ("pad.") || key.startsWith ("drum_rack.") || key.startsWith ("rack.")))
    {
        return frozenRefusalFor (focusedNode, dawcomponent_invoke_detail::frozenWhat());
    }

    return {};
}

juce::String DawComponent::sayRefusal (const juce::String& text)
{
    sayStatus (text);
    repaint();
    return text;
}

juce::var DawComponent::invokeChecked (int commandId, const juce::var& args)
{
    auto reply = invokeCommand (commandId, args);

    if (auto* object = reply.getDynamicObject(); object != nullptr && ! (bool) object->getProperty ("ok"))
    {
        const auto error = object->getProperty ("error");
        setStatus (error.isVoid() ? juce::String ("that didn't apply") : error.toString(), false, false);
    }

    return reply;
}
