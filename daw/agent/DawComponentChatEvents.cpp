// The brain's event lines in the chat: answers of asynchronous chats, streamed text, tool
// lines, questions, plans, stage reports, run progress, the ends of turns and the spend a
// turn reports. The session hears them on the thread that reads the brain
// (dawcore::chatsend::heard) and hands what the chat shows here on the message thread.

#include "daw/window/DawComponent.h"
#include "daw/core/brain/ChatSend.h"
#include "engine/io/SafeParse.h"
#include "engine/io/CheckedNumbers.h"

namespace chat_events_detail
{
    // A missing field and a non-object event both give an empty string, so callers test
    // isNotEmpty() and need no null check. A number comes back as its digits.
    juce::String text (const juce::var& event, const char* key)  { return event.getProperty (key, {}).toString(); }

    // Tells an absent field from one that is zero or empty, which text() cannot: a pass_number of
    // 0 still counts as present.
    bool hasField (const juce::var& event, const char* key)
    {
        auto* o = event.getDynamicObject();
        return o != nullptr && o->hasProperty (key);
    }

    // Anything but an array gives an empty list; order and duplicates are kept.
    juce::StringArray texts (const juce::var& list)
    {
        juce::StringArray out;

        if (auto* items = list.getArray())
            for (const auto& item : *items)
                out.add (item.toString());

        return out;
    }
}

using namespace chat_events_detail;

//==============================================================================
void DawComponent::handleChatEvent (const juce::var& event)
{
    // The session hears it (the asides' answers, the spend, the stage lines, the edit the
    // brain would not open yet) and hands what the chat shows back through brainEventShown.
    dawcore::chatsend::heard (*session, event);
}

// Sorts events by name. A chat_progress event is first copied into a flat object with fixed
// fields, so showChatProgress can read it without checking what the brain left out; the other
// names go straight to their handlers, and unknown ones are ignored.
void DawComponent::brainEventShown (const juce::var& event)
{
    const auto name = text (event, "event");

    if (name == "chat_progress")
    {
        const auto type = text (event, "type");

        // A new progress type has to be added here as well as in showChatProgress, or it is
        // dropped at this point.
        if (! juce::StringArray { "chat_delta", "chat_tool", "chat_tool_done", "chat_question", "chat_plan", "chat_measured",
                                  "chat_notice" }.contains (type))
            return;

        // The raw pointer has no owner until juce::var (f) takes it at the end of this branch, so
        // a return added in between would leak it.
        auto* f = new juce::DynamicObject();

        // All ten are copied whatever the type, with absent ones empty. The args stay text here;
        // showChatTool and finishChatTool parse them as JSON.
        for (const auto* key : { "turn_id", "text", "name", "args", "key", "call", "error", "question", "was", "now" })
            f->setProperty (key, text (event, key));

        f->setProperty ("type", type);
        // A missing ok counts as success, so a failure has to be stated explicitly.
        f->setProperty ("ok", (bool) event.getProperty ("ok", true));
        // One field serves two types: a plan's steps or a question's options.
        f->setProperty ("list", texts (event[type == "chat_plan" ? "steps" : "options"]));
        f->setProperty ("current", tracktion::engine::checked::toInt (event.getProperty ("current", 0)));
        // Stored as an array even when the event has none, because showChatProgress loops over it
        // without testing for null.
        juce::Array<juce::var> done;

        if (auto* items = event["done"].getArray())
            for (const auto& item : *items)
                done.add ((int) item);

        f->setProperty ("done", done);
        showChatProgress (juce::var (f));
    }
    else if (name == "turn_delta")
    {
        if (engineerPanel != nullptr)
            engineerPanel->deltaLine (text (event, "was"), text (event, "now"));
    }
    else if (name == "chat_done" || name == "run_done" || name == "run_failed")
    {
        // A failed run labels its rows "interrupted"; chat_done and run_done both use "no result".
        settleChatToolRows (name == "run_failed" ? "interrupted" : "no result");
    }
    else if (name == "run_progress")
    {
        showRunProgress (event);
    }
}

//==============================================================================
void DawComponent::showChatProgress (const juce::var& f)
{
    if (engineerPanel == nullptr)
        return;

    auto& p = *engineerPanel;
    const auto type = f["type"].toString();

    if (type == "chat_delta")
        p.streamDelta (f["turn_id"].toString(), f["text"].toString());
    else if (type == "chat_measured")
        p.deltaLine (f["was"].toString(), f["now"].toString());
    else if (type == "chat_notice")
    {
        if (const auto notice = f["text"].toString(); notice.isNotEmpty())
            p.midTurnStatus (notice);
    }
    else if (type == "chat_question")
        p.question (f["turn_id"].toString(), f["question"].toString(), texts (f["list"]));
    else if (type == "chat_plan")
    {
        juce::Array<int> done;

        for (const auto& step : *f["done"].getArray())
            done.add ((int) step);

        p.plan (f["turn_id"].toString(), texts (f["list"]), tracktion::engine::checked::toInt (f["current"]), done);
    }
    else if (type == "chat_tool")
        showChatTool (f["name"].toString(), f["args"].toString(), f["key"].toString(), f["call"].toString());
    else if (type == "chat_tool_done")
        finishChatTool (f["call"].toString(), (bool) f["ok"], f["error"].toString());
}

juce::String DawComponent::chatToolVerb (const juce::String& toolName)
{
    // Names must match exactly: "render" shows as "measure", while a tool not in this table falls
    // through to "read".
    static const std::pair<const char*, const char*> verbs[] = {
        { "propose", "propose" }, { "start_run", "run" }, { "auto_mix", "auto mix" }, { "undo_proposal", "undo" },
        { "import_sample", "import" }, { "render", "measure" }, { "save_note", "note" }, { "set_plan", "plan" },
        { "ask_user", "ask" }, { "ask_preference", "ask" }
    };

    for (const auto& [tool, verb] : verbs)
        if (toolName == tool)
            return verb;

    return "read";
}

void DawComponent::showChatTool (const juce::String& name, const juce::String& args, const juce::String& key,
                                 const juce::String& call)
{
    // A catalogue command shows its line when its request arrives; here it is only noted.
    if (name == "daw_command")
    {
        // The value of commandsRun is kept with the call so that finishChatTool can compare: noted
        // at 4 and still 4 when a failure arrives means no command was counted in between, and the
        // refusal gets its own line. Without a call id nothing could look the entry up, so none is
        // stored.
        if (call.isNotEmpty())
            announcedCommands[call] = { args, key, commandsRun };

        return;
    }

    if (engineerPanel == nullptr)
        return;

    juce::StringArray detail;

    if (args.isNotEmpty())
        detail.add (args);

    EngineerPanel::ToolFold fold;
    // The key depends on the tool name alone, so calls of the same tool share it, such as
    // "tool|save_note", whose head reads "save note".
    fold.key = "tool|" + name;
    fold.head = name == "propose" ? juce::String ("a mix move") : name.replace ("_", " ");

    // Only the first argument can become the item, and only if it is a string:
    // {"path":"kick.wav","gain":2} gives "kick.wav", while {"gain":2,"path":"kick.wav"} leaves it
    // empty.
    if (const auto parsed = tracktion::engine::safeParseJson (args); parsed.getDynamicObject() != nullptr
                                                     && ! parsed.getDynamicObject()->getProperties().isEmpty())
        if (const auto& first = parsed.getDynamicObject()->getProperties().getValueAt (0); first.isString())
            fold.item = first.toString();

    const int n = engineerPanel->toolCall (name, chatToolVerb (name), fold.head, {}, {}, detail, fold);

    // A row with a call id stays open until finishChatTool finds it by that id. Without one no
    // later event could reach it, so it is closed as successful at once.
    if (call.isNotEmpty())
        openToolRows[call] = n;
    else
        engineerPanel->toolDone (n, true, {}, {}, {});
}

void DawComponent::finishChatTool (const juce::String& call, bool ok, const juce::String& error)
{
    if (const auto announced = announcedCommands.find (call); announced != announcedCommands.end())
    {
        // Copied before the erase, which would leave a reference into the map dangling.
        const auto command = announced->second;
        announcedCommands.erase (announced);

        // Refused by the brain before the window ever received it.
        if (! ok && commandsRun == command.commandsRunAtCall)
        {
            const auto parsed = tracktion::engine::safeParseJson (command.args);
            // The announced key wins unless it is empty or just the generic "daw_command"; then
            // the name is read from the arguments.
            const auto name = command.key.isNotEmpty() && command.key != "daw_command" ? command.key
                                                                                        : parsed["command"].toString();
            juce::String verb, target;
            juce::StringArray detail;
            describeCommand (name, parsed["args"], verb, target, detail);

            if (engineerPanel != nullptr)
            {
                const int n = engineerPanel->toolCall (name.isNotEmpty() ? name : juce::String ("daw_command"), verb, target,
                                                       {}, {}, detail, {});
                engineerPanel->toolDone (n, false, {}, "refused", error);
            }

            ++commandsRun;
        }

        return;
    }

    // The row is forgotten even when the panel is gone, so a second end for the same call finds
    // nothing and does nothing.
    if (const auto row = openToolRows.find (call); row != openToolRows.end())
    {
        if (engineerPanel != nullptr)
            engineerPanel->toolDone (row->second, ok, {}, ok ? "done" : "failed", error);

        openToolRows.erase (row);
    }
}

void DawComponent::showRunProgress (const juce::var& event)
{
    if (engineerPanel == nullptr)
        return;

    auto& p = *engineerPanel;

    if (const auto note = text (event, "guardrail_note"); note.isNotEmpty())
        p.midRunLine (note, false);

    if (hasField (event, "pass_number"))
    {
        // fromUTF8 is needed because the literal holds non-ASCII bytes.
        const juce::String passMark = juce::String::fromUTF8 (" \xc2\xb7 pass");
        // statusText may already carry a pass mark from the previous event, so the text is cut at
        // the mark first. "mixing" with pass 2 of 5 then becomes pass 3 of 5 instead of collecting
        // both.
        auto base = workingPhase.isNotEmpty() ? workingPhase : statusText;

        if (const int at = base.indexOf (passMark); at >= 0)
            base = base.substring (0, at);

        statusText = base + passMark + " " + event["pass_number"].toString()
                   + (hasField (event, "max_passes") ? "/" + event["max_passes"].toString() : juce::String());
        repaint (0, 0, getWidth(), 38);
    }

    if (hasField (event, "cost_usd"))
    {
        const double cost = (double) event["cost_usd"];

        // The comparison is with the last stored cost, so small steps add up: from 0.1200, a
        // report of 0.1203 is skipped and not stored, and 0.1206 then passes.
        if (std::abs (cost - p.runCostUsd) >= 0.0005)
        {
            p.runCostUsd = cost;

            if (p.isLive())
                p.feed.repaint();
        }
    }

    if (auto* moves = event["moves"].getArray())
        for (const auto& move : *moves)
            p.liveMove (moveFromVar (move));
}

void DawComponent::bookChatSpend (double costUsd)
{
    dawcore::chatsend::bookSpend (*session, costUsd);
}

void DawComponent::chatAsideAnswered (const juce::String& line)
{
    if (engineerPanel != nullptr)
        engineerPanel->midRunLine (line, false);
}

void DawComponent::chatSpendBooked()
{
    pushSessions();
}
