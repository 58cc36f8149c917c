"""The project snapshot as a model reads it: compact JSON under a size cap that always keeps
every track (its name, kind, output, devices and clip boxes with their spans), and the
details the cap left out, read in full one track or one clip at a time."""

import hashlib
import json

# Members of the edit snapshot a model does not need to read the project.
HEAVY_MEMBERS = (
    "commands", "available_plugins", "available_plugins_total", "library", "synth_presets", "rack_presets",
    "sample_packs", "control_surfaces", "midi_inputs", "midi_outputs", "midi_sync", "midi_mappings",
    "audio_device", "audio_outputs", "audio_inputs", "audio_in_channels", "chat_sessions", "edits", "projects",
    "plugin_guard", "osc", "tooltips", "meter_style", "mixer_width", "spectrogram_under", "spectrogram_picture",
    "folded_devices", "arrange_view", "seq", "undo_steps", "engineer_undos")

# What a track keeps when nothing else fits: who it is, where it goes, what it holds.
TRACK_CORE = ("index", "name", "kind", "track_kind", "output", "muted", "solo", "armed", "frozen", "colour")
CLIP_CORE = ("index", "name", "kind", "start_s", "length_s", "muted", "note_count", "loop")
PARAM_LISTS = ("params", "instrument_params", "parameters")
FIRST_PARAMS = 4
READ_HINT = ("Parts of this snapshot were condensed to fit; read_track gives one track, or one of its clips, "
             "in full.")


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


# Numbers rounded to what they mean, by the ending of their name: 0.01 dB and LU, 0.1 ms, 0.001 of a
# beat, a millisecond of seconds, 0.1 Hz; any other to four places (no float noise).
ROUNDING = (("_db", 2), ("_lufs", 2), ("lufs_i", 2), ("_lu", 2), ("_dbtp", 2), ("_dbfs", 2), ("_ms", 1), ("beat", 3),
            ("beats", 3), ("_s", 3), ("_hz", 1), ("_pct", 1))
NOTE_FIELDS = ("pitch", "start_beat", "length_beats", "velocity")


def rounded(value, name=""):
    """The value with every float rounded as its name says, at any depth."""
    if isinstance(value, float):
        places = next((p for end, p in ROUNDING if name.endswith(end)), 4)
        tidy = round(value, places)
        return 0.0 if tidy == 0 else tidy
    if isinstance(value, dict):
        return {k: rounded(v, str(k)) for k, v in value.items()}
    if isinstance(value, list):
        return [rounded(v, name) for v in value]
    return value


def note_rows(clip):
    """A clip's notes as rows (a note's index is its row), in the order "note_fields" names."""
    notes = clip.get("notes")
    if not isinstance(notes, list) or not all(isinstance(n, dict) for n in notes):
        return clip
    fields = list(NOTE_FIELDS)
    for note in notes:
        fields += [k for k in note if k not in fields and k != "index"]
    out = dict(clip, note_fields=fields)
    out["notes"] = [[n.get(f) for f in fields] for n in notes]
    return out


def note_dicts(clip):
    """The notes of a clip in rows back as objects with their indexes."""
    fields = clip.get("note_fields")
    notes = clip.get("notes")
    if not isinstance(fields, list) or not isinstance(notes, list):
        return notes
    return [dict({"index": i}, **{f: v for f, v in zip(fields, row) if v is not None}) for i, row in enumerate(notes)]


def keyed_params(rows):
    """An instrument's parameter list as {id: [value, min, max, ...]} in "fields" order."""
    if not isinstance(rows, list) or not rows or not all(isinstance(r, dict) and r.get("id") for r in rows):
        return None, None
    fields = ["value", "min", "max"]
    for row in rows:
        fields += [k for k in row if k not in fields and k not in ("id", "name")]
    return {str(r["id"]): [r.get(f) for f in fields] for r in rows}, fields


def readable_track(track):
    """A track in the form a model reads fastest: notes as rows, the instrument's parameters
    by id, the modulation matrix without display names, numbers rounded."""
    if not isinstance(track, dict):
        return track
    out = dict(track)
    if isinstance(out.get("clips"), list):
        out["clips"] = [note_rows(c) if isinstance(c, dict) else c for c in out["clips"]]
    params, fields = keyed_params(out.get("instrument_params"))
    if params is not None:
        out["instrument_params"] = params
        out["instrument_param_fields"] = fields
        if isinstance(out.get("mod_targets"), list) and all(t in params for t in out["mod_targets"]):
            out["mod_targets"] = "(every instrument_params id)"
    if isinstance(out.get("mod_matrix"), list):
        out["mod_matrix"] = [{k: v for k, v in m.items() if not k.endswith("_name")} if isinstance(m, dict) else m
                             for m in out["mod_matrix"]]
    return rounded(out)


def readable(snapshot):
    out = rounded(dict(snapshot))
    for field in ("tracks", "returns", "buses"):
        if isinstance(out.get(field), list):
            out[field] = [readable_track(t) for t in out[field]]
    if isinstance(out.get("master"), dict):
        out["master"] = readable_track(out["master"])
    return out


def note_digest(notes):
    """A clip's notes in a few figures: how many, the pitch range and a digest that changes
    whenever any note does (the notes as objects, or as rows with the pitch first)."""
    notes = notes if isinstance(notes, list) else []
    pitches = [n.get("pitch") if isinstance(n, dict) else n[0] if isinstance(n, list) and n else None for n in notes]
    pitches = [p for p in pitches if isinstance(p, (int, float)) and not isinstance(p, bool)]
    summary = {"notes": len(notes), "digest": hashlib.sha1(compact(notes).encode("utf-8")).hexdigest()[:10]}
    if pitches:
        summary["pitch_range"] = [min(pitches), max(pitches)]
    return summary


def condensed_clip(clip):
    """A clip with its bulky lists as counts: the notes as a digest, other lists by length."""
    if not isinstance(clip, dict):
        return clip
    out = {}
    for key, value in clip.items():
        if key == "notes" and isinstance(value, list):
            out["notes"] = note_digest(value)
        elif key == "note_fields":
            continue
        elif isinstance(value, list) and len(compact(value)) > 160:
            out[key] = "(%d entries)" % len(value)
        else:
            out[key] = value
    return out


def trimmed_params(value):
    """Device parameter lists cut to their first few rows, at any depth."""
    if isinstance(value, dict):
        out = {}
        for key, inner in value.items():
            if key in PARAM_LISTS and isinstance(inner, dict) and len(inner) > FIRST_PARAMS:
                first = list(inner.items())[:FIRST_PARAMS]
                out[key] = dict(first, more="(%d more)" % (len(inner) - FIRST_PARAMS))
            elif key in PARAM_LISTS and isinstance(inner, list) and len(inner) > FIRST_PARAMS:
                out[key] = [trimmed_params(v) for v in inner[:FIRST_PARAMS]] + [
                    "(%d more)" % (len(inner) - FIRST_PARAMS)]
            else:
                out[key] = trimmed_params(inner)
        return out
    if isinstance(value, list):
        return [trimmed_params(v) for v in value]
    return value


def device_names(track):
    """The names of a track's devices, in chain order, from whichever lists it carries."""
    names = []
    for key in ("plugins", "devices", "chain"):
        rows = track.get(key)
        for row in rows if isinstance(rows, list) else []:
            if isinstance(row, dict) and row.get("name"):
                names.append(str(row["name"]))
            elif isinstance(row, str):
                names.append(row)
        if names:
            break
    if track.get("instrument") and isinstance(track["instrument"], (str, dict)):
        name = track["instrument"] if isinstance(track["instrument"], str) else track["instrument"].get("name")
        if name and name not in names:
            names.insert(0, str(name))
    return names


def core_track(track):
    """The smallest form of a track that still says what it is and what it holds."""
    if not isinstance(track, dict):
        return track
    out = {k: track[k] for k in TRACK_CORE if k in track}
    devices = device_names(track)
    if devices:
        out["devices"] = devices
    clips = track.get("clips")
    if isinstance(clips, list):
        out["clips"] = [{k: c[k] for k in CLIP_CORE if k in c} if isinstance(c, dict) else c for c in clips]
    return out


def boxes_only(track):
    """The core form with each clip as [start_s, length_s] alone (for very large projects)."""
    out = core_track(track)
    if isinstance(out, dict) and isinstance(out.get("clips"), list):
        out["clips"] = [[round(float(c.get("start_s", 0) or 0), 3), round(float(c.get("length_s", 0) or 0), 3)]
                        if isinstance(c, dict) else c for c in out["clips"]]
    return out


STAGES = (
    lambda t: dict(t, clips=[condensed_clip(c) for c in t["clips"]]) if isinstance(t.get("clips"), list) else t,
    trimmed_params,
    core_track,
    boxes_only,
)


def condensed_snapshot(snapshot, limit):
    """The snapshot as compact JSON text of about `limit` characters at most. The heavy
    members go first; then the tracks are condensed stage by stage (notes as digests,
    parameter lists cut, tracks to their core, clips to their boxes), then the largest
    other members are named as left out. The track list itself is never cut."""
    if not isinstance(snapshot, dict):
        return "(no snapshot of the project has arrived yet)"
    kept = readable({k: v for k, v in snapshot.items() if k not in HEAVY_MEMBERS})
    text = compact(kept)
    if len(text) <= limit:
        return text
    tracks = kept.get("tracks") if isinstance(kept.get("tracks"), list) else None
    if tracks is not None:
        kept["note"] = READ_HINT
        for stage in STAGES:
            tracks = [stage(t) if isinstance(t, dict) else t for t in tracks]
            kept["tracks"] = tracks
            text = compact(kept)
            if len(text) <= limit:
                return text
    sizes = sorted(((len(compact(v)), k) for k, v in kept.items() if k not in ("tracks", "note")), reverse=True)
    for size, key in sizes:
        kept[key] = "(left out: %d characters)" % size
        text = compact(kept)
        if len(text) <= limit:
            break
    return text


READ_TRACK_TOOL = {
    "name": "read_track",
    "description": ("Read one track, return, bus or the master (\"master\") of the project in full, as the snapshot would show it uncondensed: its "
                    "devices with every parameter, its sends and automation and its clips; with \"clip\" "
                    "(the clip's index) just that clip, with every note. Reads the project as it is now."),
    "input_schema": {"type": "object", "properties": {
        "track": {"type": "string", "description": "The track's name, as the snapshot gives it (or its index)."},
        "clip": {"type": "integer", "minimum": 0, "description": "The clip's index on the track (optional)."}},
        "required": ["track"], "additionalProperties": False},
}


def channels(snapshot):
    """Every channel read_track reads: the tracks (buses among them), the returns, the master."""
    found = []
    for field in ("tracks", "returns", "buses"):
        rows = snapshot.get(field) if isinstance(snapshot, dict) else None
        found += [t for t in rows if isinstance(t, dict)] if isinstance(rows, list) else []
    if isinstance(snapshot, dict) and isinstance(snapshot.get("master"), dict):
        found.append(dict({"name": "master"}, **snapshot["master"]))
    return found


def find_track(snapshot, wanted):
    tracks = channels(snapshot)
    wanted = str(wanted).strip()
    for track in tracks:
        if isinstance(track, dict) and str(track.get("name", "")) == wanted:
            return track
    for track in tracks:
        if isinstance(track, dict) and str(track.get("name", "")).lower() == wanted.lower():
            return track
    if wanted.isdigit():
        for track in tracks:
            if isinstance(track, dict) and str(track.get("index", "")) == wanted:
                return track
    return None


def read_track(snapshot, args):
    """(text, ok): one track's record, or one clip's, from the snapshot in full."""
    if not isinstance(snapshot, dict):
        return "no snapshot of the project has arrived yet", False
    track = find_track(snapshot, args.get("track", ""))
    if track is None:
        names = [str(t.get("name", "")) for t in channels(snapshot)]
        return "there is no track named %s; the tracks are: %s" % (compact(args.get("track", "")),
                                                                   ", ".join(names) or "(none)"), False
    track = readable_track(track)
    if "clip" not in args:
        return compact(track), True
    clips = track.get("clips") if isinstance(track.get("clips"), list) else []
    for clip in clips:
        if isinstance(clip, dict) and clip.get("index") == args["clip"]:
            return compact(clip), True
    if isinstance(args["clip"], int) and 0 <= args["clip"] < len(clips):
        return compact(clips[args["clip"]]), True
    return "%s has no clip %s (it has %d)" % (track.get("name", "the track"), args["clip"], len(clips)), False
