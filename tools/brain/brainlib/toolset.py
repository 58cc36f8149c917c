"""The tools an agent turn offers the model: the commands a song needs by name, with precise
schemas, and every other command of the catalogue through two tools, find_commands (finds
commands by words and gives their arguments) and run_command (runs any command by key).

The list is made from the catalogue alone (never from the project's present state), so its
bytes stay the same from turn to turn and the service's prompt cache holds."""

import json
import re

from . import placing
from . import schemacheck

# The commands a song is made and mixed with, offered by name (in this order).
SONG_COMMANDS = (
    "tempo.set", "tempo.set_time_sig", "key.set", "chord.set",
    "track.add_midi", "track.add_drum_kit", "track.add_blank", "track.set_instrument", "track.rename",
    "track.delete", "track.duplicate", "track.set_gain", "track.set_pan", "track.set_mute", "track.set_output",
    "midi.add_clip", "midi.add_notes", "midi.remove_note", "midi.quantize", "midi.set_velocity",
    "clip.move", "clip.duplicate", "clip.delete", "clip.loop", "clip.set_groove", "groove.list", "groove.create",
    "instrument.set_param", "instrument.set_patch", "sampler.set_sound",
    "device.add", "device.set", "device.remove",
    "return.add", "send.set", "return.set_level", "group.create",
    "automation.write", "marker.add", "section.add", "mix.measure", "view.snapshot", "edit.undo", "edit.redo")

# Commands that start a run of the Engineer's own: the window refuses them from inside a
# turn, so the model is not offered them (it does their work with the commands themselves).
OWN_RUNS = ("agent.run", "agent.auto_mix")
FREE_ARGS = {"type": "object", "additionalProperties": True}
MOST_FOUND = 8

# Types of arguments the catalogue leaves open, by name: what the commands read them as.
TYPED = {
    "track": {"type": "string", "description": "The track's name (\"master\", a return or a bus as the snapshot names it)."},
    "clip": {"type": "integer", "minimum": 0, "description": "The clip's index in the track's clips."},
    "pitch": {"type": "integer", "minimum": 0, "maximum": 127, "description": "MIDI note number (60 = C4)."},
    "velocity": {"type": "integer", "minimum": 1, "maximum": 127},
    "start_beat": {"type": "number", "minimum": 0, "description": "Beats from the clip's source start."},
    "length_beats": {"type": "number", "exclusiveMinimum": 0, "description": "Length in beats."},
    "note": {"type": "integer", "minimum": 0},
    "index": {"type": "integer", "minimum": 0},
    "name": {"type": "string"},
    "return": {"type": "string", "description": "The return's name or id."},
    "source": {"type": "string"},
}

FIND_TOOL_NAME = "find_commands"
RUN_TOOL_NAME = "run_command"
FIND = object()         # the tool key of find_commands
RUN = object()          # the tool key of run_command
FIND_TOOL = {
    "name": FIND_TOOL_NAME,
    "description": ("Find Quorvel commands by words (what you want to do: \"metronome sound\", \"sidechain duck\", "
                    "\"warp audio clip\"): the best matches, each with its key, what its arguments mean and their "
                    "JSON Schema. Every command not offered as a tool of its own is reached this way; run it "
                    "with run_command."),
    "input_schema": {"type": "object", "properties": {
        "words": {"type": "string", "minLength": 1, "description": "A few words, or a command key or family (\"rack.\")."}},
        "required": ["words"], "additionalProperties": False},
}
RUN_TOOL = {
    "name": RUN_TOOL_NAME,
    "description": ("Run any Quorvel command by its key (as find_commands gives it) with its arguments; the "
                    "arguments are checked against the command's schema first. The answer is the command's own."),
    "input_schema": {"type": "object", "properties": {
        "command": {"type": "string", "description": "The command's key, e.g. \"metronome.set_sound\"."},
        "args": {"type": "object", "description": "The command's arguments."}},
        "required": ["command"], "additionalProperties": False},
}


class ToolKeys(dict):
    """Tool name -> (command key, schema), with the whole catalogue beside it: command key ->
    (key, schema, row) of every command the model may run."""

    def __init__(self):
        super().__init__()
        self.catalogue = {}


def tool_name_for(key):
    return re.sub(r"[^A-Za-z0-9_-]", "_", key.replace(".", "__"))[:64]


def row_schema(row):
    schema = row.get("schema")
    if not isinstance(schema, dict) or schema.get("type") != "object" or schemacheck.schema_faults(schema):
        return FREE_ARGS
    return schema


def typed(schema):
    """The schema with the arguments it leaves open typed by their names, at any depth."""
    if not isinstance(schema, dict):
        return schema
    out = dict(schema)
    if isinstance(out.get("properties"), dict):
        props = {}
        for name, inner in out["properties"].items():
            if isinstance(inner, dict) and not inner and name in TYPED:
                inner = dict(TYPED[name])
            props[name] = typed(inner)
        out["properties"] = props
    if isinstance(out.get("items"), dict):
        out["items"] = typed(out["items"])
    return out


def runnable_rows(snapshot):
    """The catalogue rows the model may run, in catalogue order."""
    rows = snapshot.get("commands") if isinstance(snapshot, dict) else None
    out = []
    for row in rows if isinstance(rows, list) else []:
        if isinstance(row, dict) and not row.get("user_only") and row.get("key") and row["key"] not in OWN_RUNS:
            out.append(row)
    return out


def describe(row):
    key = str(row.get("key", ""))
    text = "%s (%s)." % (row.get("name", key), key)
    if row.get("args"):
        text += " Arguments: " + str(row["args"])
    if row.get("needs_confirm"):
        text += " The user is asked to confirm before it runs."
    return text


def command_tools(snapshot, extra=()):
    """(tools, ToolKeys): the song's commands as tools with precise schemas (times also in
    bars and beats), find_commands and run_command, then the extra tools given; the last tool
    carries a cache breakpoint."""
    keys = ToolKeys()
    by_key = {}
    for row in runnable_rows(snapshot):
        key = str(row["key"])
        if key not in keys.catalogue:
            keys.catalogue[key] = (key, row_schema(row), row)
            by_key[key] = row
    tools = []
    for key in SONG_COMMANDS:
        row = by_key.get(key)
        if row is None:
            continue
        schema = keys.catalogue[key][1]
        name = tool_name_for(key)
        keys[name] = (key, schema)
        tools.append({"name": name, "description": describe(row),
                      "input_schema": placing.offered_schema(typed(schema))})
    keys[FIND_TOOL_NAME] = (FIND, FIND_TOOL["input_schema"])
    keys[RUN_TOOL_NAME] = (RUN, RUN_TOOL["input_schema"])
    tools += [dict(FIND_TOOL), dict(RUN_TOOL)]
    for tool, key in extra:
        keys[tool["name"]] = (key, tool["input_schema"])
        tools.append(dict(tool))
    tools[-1] = dict(tools[-1], cache_control={"type": "ephemeral"})
    return tools, keys


def _words(text):
    return [w for w in re.split(r"[^a-z0-9]+", str(text).lower()) if w]


def found_commands(keys, words):
    """The answer of find_commands: the best matching commands with their arguments."""
    wanted = _words(words)
    family = str(words).strip().lower()
    scored = []
    for order, (key, (_, schema, row)) in enumerate(keys.catalogue.items()):
        key_words, name_words = _words(key), _words(row.get("name", ""))
        arg_words = set(_words(row.get("args", "")))
        score = 0.0
        if family and (key.lower().startswith(family.rstrip(".") + ".") or family == key.lower()):
            score += 10
        for w in wanted:
            if w in key_words:
                score += 4
            elif any(k.startswith(w) for k in key_words):
                score += 3
            if w in name_words:
                score += 3
            elif any(n.startswith(w) for n in name_words):
                score += 2
            if w in arg_words:
                score += 1
        if score > 0:
            scored.append((-score, order, key, schema, row))
    scored.sort()
    offered = {k for k, _ in keys.values() if isinstance(k, str)}
    found = []
    for _, _, key, schema, row in scored[:MOST_FOUND]:
        entry = {"key": key, "name": row.get("name", key), "arguments": row.get("args", ""), "schema": schema}
        if row.get("needs_confirm"):
            entry["confirm"] = "the user is asked before it runs"
        if key in offered:
            entry["tool"] = tool_name_for(key)
        found.append(entry)
    if not found:
        return json.dumps({"commands": [], "note": "no command matches %r; try other words or a family such as "
                           "\"clip.\"" % str(words)}, ensure_ascii=False), False
    return json.dumps({"commands": found, "note": "run one with run_command {\"command\": key, \"args\": {...}}"},
                      ensure_ascii=False, separators=(",", ":")), True
