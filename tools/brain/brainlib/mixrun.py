"""Mix runs and advice: the model works on the mix with a brief.

A run measures the mix, lets the model change it through the window's commands (an agent
turn of the chat), measures again, and goes round again up to its passes while the model
still changes something. Advice is an ask-mode turn whose one tool collects proposals; the
project changes only when the user approves them (the window then sends an agent chat)."""

import json

from . import automix, schemacheck, service, turns

NEEDS_KEY = "A mix run needs the language model, and no Anthropic API key is set here."
ADVICE_NEEDS_KEY = "Advice needs the language model, and no Anthropic API key is set here."
MAX_PASSES = 3
ADVICE_ROUNDS = 8

RUN_TEXT = """This is a mix run. The brief: {brief}
Work on the mix with the command tools to meet the brief: measure (mix.measure, with parts for \
tracks alone) before you change levels or devices, change only what the brief needs, then stop \
and say in a sentence what you changed. {measured}"""

ADVISE_TEXT = """This turn asks for advice only: nothing in the project changes now. For each change \
you recommend, call propose_move once (one parameter move of one track: its stem, the device type, \
the parameters and why); then answer with a short summary of the advice. The user approves the \
proposals before anything is done."""

PROPOSE_TOOL = {
    "name": "propose_move",
    "description": "Records one proposed change of the mix for the user to approve (nothing changes now).",
    "input_schema": {
        "type": "object",
        "properties": {
            "stem": {"type": "string", "description": "the track's name, or master"},
            "type": {"type": "string", "description": "the device or control: gain, eq, comp, limiter, pan, width..."},
            "params": {"type": "object", "description": "the parameters, e.g. {\"delta_db\": -2}"},
            "rationale": {"type": "string", "description": "why, in one sentence"},
        },
        "required": ["stem", "type", "params", "rationale"],
    },
}


def turn_params(params, message, session):
    out = {"message": message, "mode": "agent", "session_id": session}
    for name in ("effort", "model", "fast"):
        if name in params:
            out[name] = params[name]
    return out


def run(conn, control, params, snapshot):
    """The run's passes: measure, the model's agent turn with the brief, measure again; a
    further pass while the model still changed something, up to the passes asked for."""
    engineer = conn.shared.engineer
    if not engineer.keys.current()[0]:
        return {"event": "run_done", "chat": NEEDS_KEY + turns.KEY_HINT}
    brief = str(params.get("brief", "") or "").strip() or "balance the mix"
    try:
        passes_wanted = max(1, min(MAX_PASSES, int(params.get("max_passes") or MAX_PASSES)))
    except (TypeError, ValueError):
        passes_wanted = MAX_PASSES
    ask = automix.asker(conn, control)
    try:
        measure = automix.whole_measure(ask)
        before = automix.heard(measure, snapshot, before=True)
        cost, passes, stop, said = 0.0, 0, "targets met", []
        for number in range(1, passes_wanted + 1):
            measured = ("The mix measures %.1f LUFS before its master limiter." % float(measure["pre_limiter_lufs_i"])
                        if measure is not None else "")
            message = RUN_TEXT.format(brief=brief, measured=measured)
            landed = len(conn.moves())
            end = engineer.chat(conn, control, turn_params(params, message, "mix-run-%s" % control.run_id),
                                conn.snapshot or snapshot, conn.project)
            if end is None:
                return None
            passes = number
            cost += float(end.get("cost_usd", 0) or 0)
            if end.get("event") == "run_failed":
                if not conn.moves():
                    return end
                stop, said = "error", [str(end.get("error", "error"))] + said
                break
            if end.get("reply"):
                said.append(str(end["reply"]))
            made = conn.moves()[landed:]
            heard_change = [m for m in made if audible(m)]
            if made:
                measure = automix.whole_measure(ask)
            conn.send({"event": "run_progress", "run_id": control.run_id, "moves": made,
                       "pass_number": number, "max_passes": passes_wanted, "cost_usd": round(cost, 6)})
            conn.send({"event": "chat_progress", "type": "chat_notice", "run_id": control.run_id,
                       "turn_id": str(control.run_id), "text": pass_line(number, passes_wanted, made, measure, snapshot,
                                                                        len(heard_change))})
            stop = str(end.get("stop_reason") or "targets met")
            # A pass whose moves change nothing one can hear (a level moved by under 0.1 dB)
            # ends the run as a pass without moves does.
            if not heard_change:
                break
    except automix.Cancelled:
        return None
    done = {"event": "run_done", "moves": conn.moves(), "passes": passes, "stop_reason": stop,
            "cost_usd": round(cost, 6), "notes": said, "refused": conn.refusals()}
    if before is not None:
        done["lufs_before"] = before
    after = automix.heard(measure, snapshot)
    if after is not None:
        done["readout"] = {"lufs_i": after}
    return done


# A level move smaller than this changes nothing one hears.
LEAST_AUDIBLE_DB = 0.1


def audible(move):
    """Whether a move changes what is heard: a level moved by at least LEAST_AUDIBLE_DB, or
    any other change."""
    params = move.get("params") if isinstance(move.get("params"), dict) else {}
    delta = params.get("delta_db")
    if isinstance(delta, (int, float)) and not isinstance(delta, bool):
        return abs(delta) >= LEAST_AUDIBLE_DB
    return True


def pass_line(number, passes, made, measure, snapshot, heard_moves=None):
    """The feed's line for a pass: its number, what it changed and the mix's loudness."""
    line = "pass %d of %d: " % (number, passes)
    if made and heard_moves == 0:
        line += "nothing audible changed"
    else:
        line += ("%d move%s" % (len(made), "" if len(made) == 1 else "s")) if made else "nothing more to change"
    loudness = automix.heard(measure, snapshot)
    if loudness is not None:
        line += " \u00b7 the mix at %.1f LUFS" % loudness
    return line


def advise(conn, control, params, snapshot):
    engineer = conn.shared.engineer
    key = engineer.keys.current()[0]
    if not key:
        return {"event": "run_done", "advice": ADVICE_NEEDS_KEY + turns.KEY_HINT, "moves": []}
    brief = str(params.get("brief", "") or "").strip() or "how can the mix be better?"
    body, _, model, _ = engineer.request_body(turn_params(params, brief, ""), snapshot, False,
                                              ADVISE_TEXT, conn.project)
    body["tools"] = [dict(PROPOSE_TOOL, cache_control={"type": "ephemeral"})]
    fast = "speed" in body
    moves, said, cost = [], [], 0.0
    for _ in range(ADVICE_ROUNDS):
        try:
            answer = engineer.stream_once(conn, control, key, body, control.run_id, lambda text: None)
        except service.Cancelled:
            return None
        except service.ServiceError as e:
            engineer.note_refused_key(e)
            return {"event": "run_failed", "error": e.text, "retryable": e.retryable}
        cost += service.cost_of(model, answer.get("usage"), fast)
        text = turns.answer_text(answer)
        if text:
            said.append(text)
        calls = [b for b in answer.get("content") or [] if b.get("type") == "tool_use"]
        if answer.get("stop_reason") != "tool_use" or not calls:
            break
        results = []
        for call in calls:
            given = call.get("input") if isinstance(call.get("input"), dict) else None
            faults = ["not a JSON object"] if given is None else schemacheck.problems(given, PROPOSE_TOOL["input_schema"])
            if call.get("name") != "propose_move":
                faults = ["no tool is named %s; propose_move is the only one" % call.get("name")]
            if faults or str(call.get("id")) in (answer.get("bad_inputs") or {}):
                results.append({"type": "tool_result", "tool_use_id": call.get("id"), "is_error": True,
                                "content": "Not recorded: %s." % "; ".join(faults or ["the input did not parse"])})
                continue
            moves.append({"stem": str(given["stem"]), "type": str(given["type"]), "params": dict(given["params"]),
                          "rationale": str(given["rationale"])})
            results.append({"type": "tool_result", "tool_use_id": call.get("id"), "content": "recorded"})
        kept = [b for b in answer.get("content") or [] if not (b.get("type") == "text" and not b.get("text"))]
        body["messages"] = body["messages"] + [{"role": "assistant", "content": kept},
                                               {"role": "user", "content": results}]
    advice = "\n\n".join(said)
    # The advice is a turn of the chat session: a later "do it" reaches the model with the
    # proposals it approves.
    session = str(params.get("session_id", "") or "")
    if session:
        engineer.remember(session, brief, advice_record(advice, moves))
    return {"event": "run_done", "advice": advice, "moves": moves, "cost_usd": round(cost, 6)}


def advice_record(advice, moves):
    """The advice turn as the session's history keeps it: the advice and each proposal."""
    lines = [advice or "(no advice)"]
    if moves:
        lines.append("Proposed, for the user to approve (nothing has changed yet):")
        for m in moves:
            lines.append("- %s %s %s: %s" % (m["stem"], m["type"], json.dumps(m["params"], sort_keys=True), m["rationale"]))
    return "\n".join(lines)
