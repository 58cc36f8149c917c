"""A chat session's earlier turns as model messages, rebuilt from the transcript the window
saves (chats/<session id>.json in the edit's brain folder: a JSON array of feed entries,
each with its kind under "k"), within a token budget, the oldest turns condensed first."""

import json
import os
import re

SESSION_ID = re.compile(r"^s[0-9]{1,23}$")
CHARS_PER_TOKEN = 4
SHORT_USER = 240
SHORT_REPLY = 400


def transcript_path(brain_folder, session):
    if not brain_folder or not SESSION_ID.match(session or ""):
        return ""
    return os.path.join(brain_folder, "chats", session + ".json")


def read_entries(path):
    try:
        with open(path, "r", encoding="utf-8") as f:
            entries = json.load(f)
    except (OSError, ValueError):
        return []
    return [e for e in entries if isinstance(e, dict)] if isinstance(entries, list) else []


def tool_line(entry):
    key = str(entry.get("key", "") or entry.get("verb", "") or "a command")
    parts = [key]
    target = str(entry.get("target", "") or "")
    if target:
        parts.append(target)
    was, now = str(entry.get("was", "") or ""), str(entry.get("now", "") or "")
    if was and now:
        parts.append("%s -> %s" % (was, now))
    elif was or now:
        parts.append("(%s)" % (now or was))
    if entry.get("failed"):
        parts.append("(failed)")
    return "ran " + " ".join(parts)


def turns_from(entries):
    """[(user text, [reply parts], [tool lines])] in order; entries before the first user
    message are left out."""
    turns = []
    for entry in entries:
        kind = entry.get("k")
        text = str(entry.get("t", "") or "")
        if kind == "user":
            pictures = entry.get("img") if isinstance(entry.get("img"), list) else []
            if pictures:
                text += ("\n" if text else "") + "(%d picture%s attached)" % (len(pictures), "" if len(pictures) == 1 else "s")
            turns.append((text or "(pictures)", [], []))
        elif not turns:
            continue
        elif kind == "prose" and text:
            turns[-1][1].append(text)
        elif kind == "tool":
            turns[-1][2].append(tool_line(entry))
        elif kind == "move":
            turns[-1][2].append("moved %s %s to %s" % (entry.get("stem", "") or entry.get("track", ""),
                                                       entry.get("type", ""), entry.get("val", "")))
        elif kind == "delta" and (entry.get("was") or entry.get("now")):
            turns[-1][2].append("measured %s -> %s" % (entry.get("was", ""), entry.get("now", "")))
    return turns


def reply_text(parts, tools, short):
    said = "\n\n".join(parts)
    if short and len(said) > SHORT_REPLY:
        said = said[:SHORT_REPLY].rstrip() + " ..."
    if tools:
        if short and len(tools) > 3:
            done = "(%s; and %d more commands)" % ("; ".join(tools[:3]), len(tools) - 3)
        else:
            done = "(%s)" % "; ".join(tools)
        said = done + ("\n" + said if said else "")
    return said or "(no reply)"


def messages_for(turns, budget_tokens):
    """The turns as alternating user / assistant messages within the budget: the oldest
    are shortened first, then left out (the newest turn is kept whole when it fits)."""
    def build(i, short):
        user, parts, tools = turns[i]
        if short and len(user) > SHORT_USER:
            user = user[:SHORT_USER].rstrip() + " ..."
        return [{"role": "user", "content": user}, {"role": "assistant", "content": reply_text(parts, tools, short)}]

    def size(messages):
        return sum(len(m["content"]) for m in messages) // CHARS_PER_TOKEN

    if not turns:
        return []
    chosen = [build(i, False) for i in range(len(turns))]
    for i in range(len(turns) - 1):
        if sum(size(m) for m in chosen) <= budget_tokens:
            break
        chosen[i] = build(i, True)
    while len(chosen) > 1 and sum(size(m) for m in chosen) > budget_tokens:
        chosen.pop(0)
    if size(chosen[0]) > budget_tokens:
        chosen[0] = build(len(turns) - 1, True)
        if size(chosen[0]) > budget_tokens:
            chosen = []
    return [m for pair in chosen for m in pair]


def rebuilt(brain_folder, session, current_message, budget_tokens):
    """The session's messages from its transcript (none when there is none). A last user
    message that is the one now being sent, still without an answer, is not repeated."""
    from .turns import NO_MODEL
    path = transcript_path(brain_folder, session)
    turns = turns_from(read_entries(path)) if path else []
    # A turn answered by the brain alone, without a key, is no turn of the model's.
    turns = [t for t in turns if not (t[1] and not t[2] and all(p.startswith(NO_MODEL) for p in t[1]))]
    if turns and not turns[-1][1] and not turns[-1][2] and turns[-1][0].strip() == (current_message or "").strip():
        turns.pop()
    return messages_for(turns, budget_tokens)


def within_budget(messages, budget_tokens):
    """In-memory history cut from its oldest end (whole user / assistant pairs) to the budget."""
    def tokens(m):
        content = m.get("content")
        return len(content if isinstance(content, str) else json.dumps(content)) // CHARS_PER_TOKEN

    kept = list(messages)
    while len(kept) >= 2 and sum(tokens(m) for m in kept) > budget_tokens:
        kept = kept[2:]
    return kept
