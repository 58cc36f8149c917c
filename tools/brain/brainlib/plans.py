"""Plans: steps the Engineer proposes and the user approves before anything runs.

In agent mode the model may answer a large request with a plan instead of acting: it calls
the propose_plan tool with the commands it would run. The turn then ends with the plan (and
a "chat_plan" line of its steps in the feed); nothing has changed in the project.

A plan is {"steps": [...], "tracks": [...], "advised": digest}: each step
{"kind": "command", "payload": {"command": key, "args": {...}}, "why": text}; "tracks" are the
project's tracks and returns when the plan was made and "advised" a digest of the mix then.
Applying a plan (the "apply_plan" turn) runs each command step through the window, in order.
A step whose track is gone since the plan was made (deleted or renamed by the user) is
stale: it is skipped, never run on whatever took its place. Tracks are known by name: a
track the user has given that name since counts as the step's track."""

import hashlib
import json

from . import condense
from . import placing
from . import schemacheck

TARGET_ARGS = ("track", "stem", "source", "id")     # the argument naming what a command acts on
MIX_FIELDS = ("name", "gain_db", "volume_db", "pan", "muted", "solo", "output", "sends", "width")
DEVICE_FIELDS = ("type", "occ", "enabled", "params")    # a device's settings; its meters are left out
NOT_COMMAND = "only command steps can be applied; ask the Engineer to do this one in the chat"
ONE_PLAN = "Nothing was proposed: one answer proposes one plan; this one was not looked at."
MAX_STEPS = 64

PLAN_TOOL_NAME = "propose_plan"
PROPOSE = object()              # the tool key of propose_plan (no command runs it)
PLAN_TOOL = {
    "name": PLAN_TOOL_NAME,
    "description": ("Propose a fixed list of changes for the user to look over and approve before anything "
                    "changes (e.g. level and device moves across the mix). Nothing runs now and this turn ends; "
                    "when the user approves, Quorvel runs the steps as given and you get each step's result in "
                    "the next message. Never for making a song or for work whose steps depend on earlier "
                    "answers: do that yourself, step by step. Each step is a command key (e.g. "
                    "\"track.set_gain\") with the arguments that command takes."),
    "input_schema": {"type": "object", "properties": {
        "summary": {"type": "string", "description": "One or two sentences for the user: what the plan does."},
        "steps": {"type": "array", "minItems": 1, "maxItems": MAX_STEPS, "items": {
            "type": "object", "properties": {
                "command": {"type": "string", "description": "The command's key, e.g. \"track.set_pan\"."},
                "args": {"type": "object", "description": "The command's arguments."},
                "why": {"type": "string", "description": "Why this step, in a few words."}},
            "required": ["command"], "additionalProperties": False}}},
        "required": ["steps"], "additionalProperties": False},
}


def _text(value):
    return value if isinstance(value, str) else ("" if value is None else str(value))


def track_names(snapshot):
    """The names a plan's steps may act on: the tracks (buses among them) and the returns."""
    names = []
    for field in ("tracks", "returns"):
        rows = snapshot.get(field) if isinstance(snapshot, dict) else None
        names += [_text(t.get("name")) for t in rows if isinstance(t, dict) and _text(t.get("name"))] \
            if isinstance(rows, list) else []
    return names


def _device(device):
    return {k: device.get(k) for k in DEVICE_FIELDS if k in device} if isinstance(device, dict) else device


def mix_digest(snapshot):
    """A digest of what a plan was advised on: the tracks' names, mix settings and devices
    (their settings, not their meters, which move whenever the song plays)."""
    rows = []
    for field in ("tracks", "returns"):
        records = snapshot.get(field) if isinstance(snapshot, dict) else None
        for t in records if isinstance(records, list) else []:
            if isinstance(t, dict):
                row = {k: t.get(k) for k in MIX_FIELDS if k in t}
                if isinstance(t.get("devices"), list):
                    row["devices"] = [_device(d) for d in t["devices"]]
                rows.append(row)
    return hashlib.sha256(json.dumps(rows, sort_keys=True, default=str).encode("utf-8")).hexdigest()[:16]


def make_plan(steps, snapshot):
    """The plan a turn proposes: its command steps, with the project as it stands now."""
    return {"steps": [s for s in steps if isinstance(s, dict)], "tracks": track_names(snapshot),
            "advised": mix_digest(snapshot)}


def step_target(args):
    for name in TARGET_ARGS:
        value = _text(args.get(name)).strip()
        if value:
            return value
    return ""


def step_text(key, args, why=""):
    """A plan step in a line of the feed."""
    target = step_target(args)
    words = key + (" " + target if target else "")
    return words + (" \u2014 " + why.strip() if why.strip() else "")


def proposal(call, tool_keys, snapshot, bad_inputs):
    """The plan a propose_plan call describes: (plan, summary) or (None, why not, for the model).
    Each step must be one of the commands the turn offers, with arguments its schema takes."""
    if str(call.get("id")) in bad_inputs:
        return None, "Nothing was proposed: %s. Call %s again with a JSON object as its input." % (
            bad_inputs[str(call.get("id"))], PLAN_TOOL_NAME)
    given = call.get("input")
    faults = schemacheck.problems(given, PLAN_TOOL["input_schema"])
    if faults:
        return None, "Nothing was proposed: the input does not match %s's arguments: %s." % (
            PLAN_TOOL_NAME, "; ".join(faults[:6]))
    return plan_from_call(given, tool_keys, snapshot)


def plan_from_call(given, tool_keys, snapshot):
    commands = {}
    for key, (_, schema, _) in getattr(tool_keys, "catalogue", {}).items():
        commands[key] = (key, schema)
    for name, (key, schema) in tool_keys.items():
        if isinstance(key, str) and key:
            commands[key] = (key, schema)
            commands[name] = (key, schema)
    steps, faults = [], []
    for number, step in enumerate(given.get("steps") or [], 1):
        wanted = _text(step.get("command")).strip()
        args = step.get("args") if isinstance(step.get("args"), dict) else {}
        if wanted not in commands:
            faults.append("step %d: no command %s among the commands you may run (find_commands finds them by words)" % (number, wanted or "(none)"))
            continue
        key, schema = commands[wanted]
        args, why = placing.placed(args, schema, snapshot)
        if why:
            faults.append("step %d (%s): %s" % (number, key, why))
            continue
        wrong = schemacheck.problems(args, schema)
        if wrong:
            faults.append("step %d (%s): %s" % (number, key, "; ".join(wrong[:4])))
            continue
        steps.append({"kind": "command", "payload": {"command": key, "args": args}, "why": _text(step.get("why")).strip()})
    if faults:
        return None, "Nothing was proposed: " + "; ".join(faults[:8]) + ". Call propose_plan again with those steps mended."
    if not steps:
        return None, "Nothing was proposed: a plan needs at least one step."
    return make_plan(steps, snapshot), _text(given.get("summary")).strip()


def plan_event(run_id, plan, current=0, done=()):
    """The "chat_plan" line of the feed: the steps, the one under way and those done."""
    texts = [step_text(_text(s["payload"].get("command")), s["payload"].get("args") or {}, _text(s.get("why")))
             if s.get("kind") == "command" and isinstance(s.get("payload"), dict) else _text(s.get("kind"))
             for s in plan["steps"]]
    return {"event": "chat_progress", "type": "chat_plan", "run_id": run_id, "turn_id": str(run_id),
            "steps": texts, "current": current, "done": list(done)}


STEP_ANSWER_CHARS = 400


def waiting_mark(plan_id):
    return "(proposed the plan %s" % plan_id


def waiting_line(run_id, plan):
    """The line the model's history holds while a proposed plan waits for the user."""
    return waiting_mark(plan.get("id") or "plan-%d" % run_id) + " of %d steps, waiting for the user's approval: %s)" % (
        len(plan["steps"]), "; ".join(plan_event(run_id, plan)["steps"]))


def replace_waiting(said, plan_id, outcome):
    """The history's text with the plan's waiting line (one line) replaced by its outcome."""
    start = said.find(waiting_mark(plan_id))
    if start < 0:
        return said + "\n" + outcome
    end = said.find("\n", start)
    return said[:start] + outcome + (said[end:] if end >= 0 else "")


def outcome_text(steps, results, answers):
    """The applied plan as the model reads it next: each step with its answer or refusal."""
    lines = []
    for number, (step, entry) in enumerate(zip(steps, results), 1):
        payload = step.get("payload") if isinstance(step.get("payload"), dict) else {}
        key = _text(payload.get("command")) or _text(step.get("kind"))
        target = step_target(payload.get("args") if isinstance(payload.get("args"), dict) else {})
        head = "%d. %s%s" % (number, key, " " + target if target else "")
        if entry.get("stale"):
            lines.append("%s: skipped, %s" % (head, entry.get("error", "")))
        elif not entry.get("ok"):
            lines.append("%s: refused, %s" % (head, entry.get("error", "") or "no reason given"))
        else:
            answer = condense.compact(condense.rounded(answers.get(number - 1, {"ok": True})))
            if len(answer) > STEP_ANSWER_CHARS:
                answer = answer[:STEP_ANSWER_CHARS] + "\u2026"
            lines.append("%s: done, %s" % (head, answer))
    ran = sum(1 for e in results if e.get("ok"))
    return ("(the user approved the plan; %d of %d steps ran, all of them one undo step:\n" % (ran, len(steps))
            + "\n".join(lines) + ")")


def _made_by(key, args, result):
    """The track a step made or renamed (as the window's reply names it), so later steps of the
    plan may act on it."""
    if not (key.startswith("track.add") or key == "track.rename"):
        return ""
    answer = result if isinstance(result, dict) else {}
    return _text(answer.get("track") or answer.get("name") or args.get("name")).strip()


def _stale(target, now, advised):
    """Whether a step's target was in the project the plan was made on and is gone now."""
    if not target or target.lower() == "master" or target in now:
        return False
    return advised is not None and target in advised


def apply_plan(conn, control, params, snapshot):
    """The "apply_plan" turn: each command step through the window; the end event tells which
    ran, failed or were stale, and whether the mix changed since the plan was advised."""
    from . import turns                 # the turns module offers the plan tool: imported late
    plan = params.get("plan") if isinstance(params.get("plan"), dict) else {}
    steps = [s if isinstance(s, dict) else {} for s in plan.get("steps", [])] \
        if isinstance(plan.get("steps"), list) else []
    advised = {t for t in plan.get("tracks", []) if isinstance(t, str)} \
        if isinstance(plan.get("tracks"), list) else None
    changed = bool(plan.get("advised")) and plan.get("advised") != mix_digest(conn.snapshot or snapshot)
    run_id = control.run_id
    results, moves, made, done, answers = [], [], set(), [], {}
    failed = stale = 0
    for number, step in enumerate(steps):
        conn.send(plan_event(run_id, {"steps": steps}, number, done))
        payload = step.get("payload") if isinstance(step.get("payload"), dict) else {}
        key = _text(payload.get("command")).strip() if step.get("kind") == "command" else ""
        args = payload.get("args") if isinstance(payload.get("args"), dict) else {}
        if not key:
            results.append({"ok": False, "stale": False, "error": NOT_COMMAND})
            failed += 1
            continue
        target = step_target(args)
        if _stale(target, set(track_names(conn.snapshot or snapshot)) | made, advised):
            results.append({"ok": False, "stale": True, "error": "%s is not in the project any more" % target})
            failed += 1
            stale += 1
            continue
        call = "plan-%d-%d" % (run_id, number + 1)
        conn.send({"event": "chat_progress", "type": "chat_tool", "run_id": run_id, "name": "daw_command",
                   "args": condense.compact({"command": key, "args": args}), "key": key, "call": call})
        result = conn.ask_daw(control, key, args, run_id, run_id)
        if result is None:
            return None                     # cancelled
        ok, error = turns.result_ok(result)
        conn.send({"event": "chat_progress", "type": "chat_tool_done", "run_id": run_id, "call": call,
                   "ok": ok, "error": error})
        entry = {"ok": ok, "stale": False}
        if not ok:
            entry["error"] = error
            if isinstance(result, dict) and isinstance(result.get("detail"), dict):
                entry["detail"] = result["detail"]
            failed += 1
        else:
            done.append(number)
            answers[number] = result
            moves.append({"stem": target or "master", "type": key, "params": args,
                          "rationale": _text(step.get("why") or payload.get("why"))})
            if _made_by(key, args, result):
                made.add(_made_by(key, args, result))
        results.append(entry)
    if steps:
        conn.send(plan_event(run_id, {"steps": steps}, len(steps), done))
    ran = len(steps) - failed
    engineer = getattr(getattr(conn, "shared", None), "engineer", None)
    if engineer is not None and steps:
        engineer.plan_outcome(plan, outcome_text(steps, results, answers))
        engineer.note_turn(run_id, "the plan you proposed", [m["type"] for m in moves])
    reply = "applied %d of %d step%s" % (ran, len(steps), "" if len(steps) == 1 else "s")
    if stale:
        reply += " (%d stale)" % stale
    return {"event": "chat_done", "reply": reply, "results": results, "failed": failed, "stale": stale,
            "moves": moves, "changed_since_advised": changed, "plan": {"steps": []}, "turn_delta": None,
            "gesture": str(run_id) if moves else None}


# method -> handler(connection, params) -> result
METHODS = {}

# turn -> handler(connection, control, params, snapshot) -> end event
TURNS = {"apply_plan": apply_plan}
