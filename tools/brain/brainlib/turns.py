"""The Engineer's turns: a chat turn that talks to the language model and acts through the
workstation's commands, and the tools the brain offers chat applications over MCP.

A turn runs on a thread of its own. What it needs of the connection: `send(obj)`, to write
an event; `ask_daw(control, command, args, turn, run_id)`, to run a command in the window
and wait for its answer (None once the turn was cancelled); and the latest edit snapshot."""

import base64
import json
import os
import re
import threading

from . import guide
from . import keystore
from . import service

NO_MODEL = "No language model is configured here, so I can't answer that."
KEY_HINT = (" Add your Anthropic API key in Preferences \u25b8 Agent and the Engineer can answer "
            "and work on the project.")

# Members of the edit snapshot a model does not need to read the project.
HEAVY_MEMBERS = (
    "commands", "available_plugins", "available_plugins_total", "library", "synth_presets", "rack_presets",
    "sample_packs", "control_surfaces", "midi_inputs", "midi_outputs", "midi_sync", "midi_mappings",
    "audio_device", "audio_outputs", "audio_inputs", "audio_in_channels", "chat_sessions", "edits", "projects",
    "plugin_guard", "osc", "tooltips", "meter_style", "mixer_width", "spectrogram_under", "spectrogram_picture",
    "folded_devices", "arrange_view", "seq")

EFFORT_TOKENS = {"low": (2048, 0), "medium": (4096, 0), "high": (8192, 4096), "xhigh": (16384, 10000),
                 "max": (32000, 24000)}
PICTURE_TYPES = {".png": "image/png", ".jpg": "image/jpeg", ".jpeg": "image/jpeg", ".gif": "image/gif",
                 ".webp": "image/webp"}
MOST_PICTURE_BYTES = 5 * 1024 * 1024
HISTORY_MESSAGES = 12
DEFAULT_MODEL = "claude-sonnet-5-5"

def mcp_tool_definition(name, title, description, properties=None, required=(), read_only=True):
    """An MCP tool as the list gives it: its input schema and what it may change."""
    schema = {"type": "object", "properties": properties or {}}
    if required:
        schema["required"] = list(required)
    return {"name": name, "title": title, "description": description, "inputSchema": schema,
            "annotations": {"readOnlyHint": read_only, "destructiveHint": not read_only, "openWorldHint": False}}


DAW_COMMAND_TOOL = mcp_tool_definition(
    "daw_command", "Run a Quorvel command",
    "Run one Quorvel command from list_commands with its arguments, as the menus and keys run it; the answer is "
    "the command's own result (a refusal says why). Read the project with get_project before and after. Every "
    "change can be undone in Quorvel.",
    {"command": {"type": "string", "description": "The command's key, e.g. \"tempo.set\"."},
     "args": {"type": "object", "description": "The command's arguments, as list_commands gives them."}},
    ["command"], read_only=False)

ENGINEER_GUIDE_TOOL = mcp_tool_definition(
    "engineer_guide", "How to work with Quorvel",
    "Read this first: how a chat model works with Quorvel - read the project, measure before and after, the "
    "command families, and what is refused remotely.")

ANALYZE_SESSION_TOOL = mcp_tool_definition(
    "analyze_session", "Measure the mix",
    "Render the whole mix and read its loudness (integrated LUFS before the limiter, peak and the other figures "
    "Quorvel's mix.measure gives). The answer comes when the render has finished.")

ANALYZE_STEM_TOOL = mcp_tool_definition(
    "analyze_stem", "Measure one track alone",
    "Render one track ALONE and read its loudness, as mix.measure with one part does. The answer comes when the "
    "render has finished.",
    {"track": {"type": "string", "description": "The track's name, as get_project gives it."}}, ["track"])


def mcp_tool_list():
    return [DAW_COMMAND_TOOL, ENGINEER_GUIDE_TOOL, ANALYZE_SESSION_TOOL, ANALYZE_STEM_TOOL]


def measure_command(name, args):
    """The workstation command an analysis tool runs: (key, args), or (None, why not)."""
    if name == "analyze_session":
        return "mix.measure", {}
    track = str(args.get("track", "") or args.get("stem", "") or "").strip()
    if not track:
        return None, "analyze_stem needs a \"track\" (a name get_project gives)"
    return "mix.measure", {"parts": [{"name": track, "tracks": [track]}]}


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def condensed_snapshot(snapshot, limit):
    """The snapshot as compact JSON text of at most about `limit` characters: the heavy
    members go first, then the largest of the others, each named as left out."""
    if not isinstance(snapshot, dict):
        return "(no snapshot of the project has arrived yet)"
    kept = {k: v for k, v in snapshot.items() if k not in HEAVY_MEMBERS}
    text = compact(kept)
    if len(text) <= limit:
        return text
    sizes = sorted(((len(compact(v)), k) for k, v in kept.items()), reverse=True)
    for size, key in sizes:
        kept[key] = "(left out: %d characters)" % size
        text = compact(kept)
        if len(text) <= limit:
            return text
    return text[:limit]


def tool_name_for(key):
    return re.sub(r"[^A-Za-z0-9_-]", "_", key.replace(".", "__"))[:64]


def command_tools(snapshot):
    """The catalogue's commands as tools, and the map from tool name to command key."""
    rows = snapshot.get("commands") if isinstance(snapshot, dict) else None
    tools, keys = [], {}
    for row in rows if isinstance(rows, list) else []:
        if not isinstance(row, dict) or row.get("user_only"):
            continue
        key = str(row.get("key", ""))
        if not key:
            continue
        name = tool_name_for(key)
        if name in keys:
            continue
        text = "%s (%s)." % (row.get("name", key), key)
        if row.get("args"):
            text += " Arguments: " + str(row["args"])
        if row.get("needs_confirm"):
            text += " The user is asked to confirm before it runs."
        if row.get("enabled") is False:
            text += " Not available in the project's present state."
        keys[name] = key
        tools.append({"name": name, "description": text,
                      "input_schema": {"type": "object", "additionalProperties": True}})
    if not tools:
        keys["daw_command"] = None
        tools.append({"name": "daw_command", "description": DAW_COMMAND_TOOL["description"],
                      "input_schema": DAW_COMMAND_TOOL["inputSchema"]})
    tools[-1]["cache_control"] = {"type": "ephemeral"}
    return tools, keys


def picture_blocks(paths):
    blocks = []
    for path in paths if isinstance(paths, list) else []:
        path = str(path)
        media = PICTURE_TYPES.get(os.path.splitext(path)[1].lower())
        if not media or not os.path.isabs(path):
            continue
        try:
            if os.path.getsize(path) > MOST_PICTURE_BYTES:
                continue
            with open(path, "rb") as f:
                data = base64.b64encode(f.read()).decode("ascii")
        except OSError:
            continue
        blocks.append({"type": "image", "source": {"type": "base64", "media_type": media, "data": data}})
    return blocks


class TurnControl:
    """A running turn: cancelled at once by the workstation's cancel."""

    def __init__(self, run_id):
        self.run_id = run_id
        self.cancelled = threading.Event()
        self.stream = None
        self.waiters = []
        self.coedits = []       # changes the window reported since the last tool result
        self.lock = threading.Lock()

    def take_coedits(self):
        with self.lock:
            taken, self.coedits = self.coedits, []
        return taken

    def cancel(self):
        self.cancelled.set()
        with self.lock:
            stream = self.stream
            waiters = list(self.waiters)
        if stream is not None:
            stream.cancel()
        for waiter in waiters:
            waiter.set()


class Engineer:
    """What every connection shares: the key, the settings, the chosen model and each chat
    session's recent messages."""

    def __init__(self, keys, settings):
        self.keys = keys
        self.settings = settings
        self.lock = threading.Lock()
        self.histories = {}
        self.model = ""
        self.effort = ""

    def base_url(self):
        return keystore.service_base_url(self.settings)

    def setting(self, name, default):
        """A whole-number setting; the default when it is missing or not a positive number."""
        try:
            value = int(self.settings.get(name, default))
        except (TypeError, ValueError):
            return default
        return value if value > 0 else default

    def set_llm(self, params):
        with self.lock:
            self.model = str(params.get("model", "") or self.model)
            self.effort = str(params.get("reasoning", "") or self.effort)

    # --- the key

    def set_key(self, params):
        key = str(params.get("key", "") or "").strip()
        if not key:
            return dict(self.keys.state(), ok=False, error="no key was given")
        if any(c.isspace() for c in key) or len(key) > 512:
            return dict(self.keys.state(), ok=False, error="that is not an Anthropic API key")
        refusal = service.check_key(self.base_url(), key)
        if refusal is not None:
            return dict(self.keys.state(), ok=False, error=refusal.text)
        try:
            self.keys.save(key)
        except OSError as e:
            return dict(self.keys.state(), ok=False, error="the key could not be saved: %s" % e.strerror)
        return dict(self.keys.state(), ok=True)

    def clear_key(self):
        try:
            self.keys.clear()
        except OSError as e:
            return dict(self.keys.state(), ok=False, error="the key could not be removed: %s" % e.strerror)
        return dict(self.keys.state(), ok=True)

    # --- a chat turn

    def history(self, session):
        with self.lock:
            return list(self.histories.get(session, []))

    def remember(self, session, message, reply):
        with self.lock:
            kept = self.histories.setdefault(session, [])
            kept.append({"role": "user", "content": message or "(pictures)"})
            kept.append({"role": "assistant", "content": reply or "(no reply)"})
            del kept[:-HISTORY_MESSAGES]

    def request_body(self, params, snapshot, agent, mode_text):
        """The first request of a turn: (body, tool name -> command key, model)."""
        model = str(params.get("model") or self.model or self.settings.get("model") or DEFAULT_MODEL)
        effort = str(params.get("effort") or self.effort or "medium")
        most_tokens, thinking = EFFORT_TOKENS.get(effort, EFFORT_TOKENS["medium"])
        message = str(params.get("message", "") or "")
        limit = self.setting("snapshot_chars", 60000)
        system = [{"type": "text", "text": guide.SYSTEM_TEXT},
                  {"type": "text", "text": mode_text, "cache_control": {"type": "ephemeral"}}]
        content = [{"type": "text", "text": "<project_snapshot>\n" + condensed_snapshot(snapshot, limit)
                    + "\n</project_snapshot>"}]
        content += picture_blocks(params.get("images"))
        content.append({"type": "text", "text": message or "(the user sent pictures without words)"})
        messages = self.history(str(params.get("session_id", "") or "")) + [{"role": "user", "content": content}]
        body = {"model": model, "max_tokens": most_tokens, "system": system, "messages": messages}
        if thinking:
            body["thinking"] = {"type": "enabled", "budget_tokens": thinking}
        tool_keys = {}
        if agent:
            body["tools"], tool_keys = command_tools(snapshot)
        return body, tool_keys, model

    def chat_aside(self, params, snapshot):
        """Answers a message sent while a turn runs (no commands): (ok, text, cost)."""
        key, _ = self.keys.current()
        if not key:
            return False, NO_MODEL + KEY_HINT, 0.0
        body, _, model = self.request_body(params, snapshot, False, guide.ASIDE_TEXT)
        try:
            answer = None
            for kind, value in service.Stream(self.base_url(), key, body).events():
                if kind == "done":
                    answer = value
        except service.ServiceError as e:
            return False, e.text, 0.0
        reply = "".join(b.get("text", "") for b in answer.get("content") or [] if b.get("type") == "text").strip()
        self.remember(str(params.get("session_id", "") or ""), str(params.get("message", "") or ""), reply)
        return True, reply or "(no reply)", service.cost_of(model, answer.get("usage"))

    def chat(self, conn, control, params, snapshot):
        """Runs one chat turn; answers its end event (without the run id)."""
        key, _ = self.keys.current()
        if not key:
            return {"event": "chat_done", "reply": NO_MODEL + KEY_HINT, "plan": {"steps": []}, "moves": [],
                    "turn_delta": None, "gesture": None}
        run_id = control.run_id
        agent = params.get("mode", "agent") != "ask"
        session = str(params.get("session_id", "") or "")
        message = str(params.get("message", "") or "")
        rounds = self.setting("max_tool_rounds", 40)
        body, tool_keys, model = self.request_body(params, snapshot, agent,
                                                   guide.AGENT_TEXT if agent else guide.ASK_TEXT)

        said, cost, ran, stop = [], 0.0, 0, None
        for _ in range(rounds):
            stream = service.Stream(self.base_url(), key, body)
            with control.lock:
                control.stream = stream
            if control.cancelled.is_set():
                stream.cancel()
            try:
                answer = None
                for kind, value in stream.events():
                    if kind == "text" and value:
                        conn.send({"event": "chat_progress", "type": "chat_delta", "run_id": run_id,
                                   "turn_id": str(run_id), "text": value})
                    elif kind == "done":
                        answer = value
            except service.Cancelled:
                return None
            except service.ServiceError as e:
                return {"event": "run_failed", "error": e.text, "retryable": e.retryable, "cost_usd": round(cost, 6)}
            finally:
                with control.lock:
                    control.stream = None
            cost += service.cost_of(model, answer.get("usage"))
            stop = answer.get("stop_reason")
            blocks = answer.get("content") or []
            text = "".join(b.get("text", "") for b in blocks if b.get("type") == "text").strip()
            if text:
                said.append(text)
            calls = [b for b in blocks if b.get("type") == "tool_use"]
            if stop != "tool_use" or not calls:
                break
            results = []
            for call in calls:
                outcome = self.run_tool(conn, control, call, tool_keys, agent)
                if outcome is None:
                    return None
                ran += outcome[1]
                results.append(outcome[0])
            body["messages"] = body["messages"] + [{"role": "assistant", "content": blocks},
                                                   {"role": "user", "content": results}]
        reply = "\n\n".join(said)
        if stop == "max_tokens":
            reply += ("\n\n" if reply else "") + "(the answer reached its length limit)"
        self.remember(session, message, reply)
        end = {"event": "chat_done", "reply": reply, "plan": {"steps": []}, "moves": [], "turn_delta": None,
               "gesture": None, "cost_usd": round(cost, 6), "commands_run": ran}
        if ran:
            end["stop_reason"] = "targets met" if stop in ("end_turn", "stop_sequence", "tool_use") else str(stop)
        return end

    def run_tool(self, conn, control, call, tool_keys, agent):
        """Runs one tool call in the window: (its tool_result block, 1 when a command ran),
        or None once the turn was cancelled."""
        name = str(call.get("name", ""))
        given = call.get("input") if isinstance(call.get("input"), dict) else {}
        if name in tool_keys and tool_keys[name] is None:
            key = str(given.get("command", ""))
            args = given.get("args") if isinstance(given.get("args"), dict) else {}
        else:
            key, args = tool_keys.get(name), given
        if not agent or not key:
            text = "ask mode: no command runs in this turn" if not agent else "no command is named " + name
            return {"type": "tool_result", "tool_use_id": call.get("id"), "content": text, "is_error": True}, 0
        conn.send({"event": "chat_progress", "type": "chat_tool", "run_id": control.run_id, "name": "daw_command",
                   "args": compact({"command": key, "args": args}), "key": key, "call": str(call.get("id", ""))})
        result = conn.ask_daw(control, key, args, control.run_id, control.run_id)
        if result is None:
            return None
        ok, error = result_ok(result)
        conn.send({"event": "chat_progress", "type": "chat_tool_done", "run_id": control.run_id,
                   "call": str(call.get("id", "")), "ok": ok, "error": error})
        text = compact(result)
        changes = control.take_coedits()
        if changes:
            text += ("\n(Changes the project reported meanwhile, the user's own edits among them: " + "; ".join(changes[:20])
                     + ("; and %d more" % (len(changes) - 20) if len(changes) > 20 else "") + ")")
        block = {"type": "tool_result", "tool_use_id": call.get("id"), "content": text}
        if not ok:
            block["is_error"] = True
        return block, 1 if ok else 0

    # --- the MCP tools

    def mcp_tool(self, conn, control, params):
        name = str(params.get("name", ""))
        args = params.get("args") if isinstance(params.get("args"), dict) else {}
        if name == "engineer_guide":
            return {"event": "mcp_done", "text": guide.GUIDE, "error": False, "moves": []}
        if name in ("analyze_session", "analyze_stem"):
            key, given = measure_command(name, args)
            if key is None:
                return {"event": "mcp_done", "text": given, "error": True, "moves": []}
            return self.run_remote_command(conn, control, key, given)
        if name == "daw_command":
            key = str(args.get("command", "") or "").strip()
            given = args.get("args", {})
            if isinstance(given, str):
                try:
                    given = json.loads(given)
                except ValueError:
                    given = None
            if not key:
                return {"event": "mcp_done", "text": "daw_command needs a \"command\" (a key from list_commands)",
                        "error": True, "moves": []}
            if not isinstance(given, dict):
                return {"event": "mcp_done", "text": "the command's \"args\" must be an object", "error": True,
                        "moves": []}
            return self.run_remote_command(conn, control, key, given)
        known = ", ".join(t["name"] for t in mcp_tool_list())
        text = "%s is not one of the engineer's tools (%s)" % (name or "(no name)", known)
        if not self.keys.current()[0]:
            text += "; no language model is configured here for anything else"
        return {"event": "mcp_done", "text": text, "error": True, "moves": []}

    def run_remote_command(self, conn, control, key, args):
        """One command for a chat application: its result as the tool's text, or its refusal."""
        result = conn.ask_daw(control, key, args, control.run_id, control.run_id)
        if result is None:
            return None
        ok, error = result_ok(result)
        return {"event": "mcp_done", "text": error if not ok and error else compact(result), "error": not ok,
                "moves": []}


def result_ok(result):
    """Whether a command's answer says it ran, and its refusal text when not."""
    if isinstance(result, dict):
        ok = result.get("ok", True) is not False and not result.get("refused")
        error = result.get("error") or result.get("refused") or result.get("reason") or ""
        return bool(ok), ("" if ok else str(error))
    return result is not None, ("" if result is not None else "the window gave no answer")
