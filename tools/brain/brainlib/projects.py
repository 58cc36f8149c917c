"""Other projects on disk: what one holds (project_peek), one of its stems copied into this
project (project_import), and the device chain one of its tracks carries
(project_import_chain).

Another project is read from its folder's edit file and from the brain's own state of it
(its stem registry and routing plan). Every file named stays inside the folder it belongs
to: a stem whose file lies elsewhere (or is reached through a link that leads elsewhere) is
not offered, and a copy is made only into this project's own "Imported/" folder.

A track's devices are the entries of its chain (the chain plug-in's stored "pelChain") and
the plug-ins hosted beside it. The chain travels with an imported track: the answer carries
it under "chains", and the brain keeps it for the window's next "get_chains", which the
window asks before it sets chains. Hosted plug-ins, instruments and side-chain keys that
name a track this project does not have cannot travel and are named as dropped."""

import json
import os
import threading
import xml.etree.ElementTree as ElementTree

from . import routing
from . import stems as stemstore

EDIT_FILE = "session.tracktionedit"
MAX_EDIT_BYTES = 256 * 1024 * 1024      # far above any real edit; a larger file is not read
UNREADABLE = "could not read that project"
CHAIN_PLUGIN = "pelvaronChain"

# The plug-ins every track carries of its own; they are not devices the user put there.
FIXED_PLUGINS = {"volume", "level", CHAIN_PLUGIN, "pelvaronChainTail", "pelvaronClick", "auxsend", "auxreturn",
                 "vca"}
HOSTED = ("vst", "vst3", "lv2", "ladspa", "external")
KEY_FIELDS = ("key_stem_id",)           # chain entry fields that name another track of the project

# Chains of imported stems the window has not fetched yet: project folder -> {stem -> chain}.
_PENDING = {}
_PENDING_LOCK = threading.Lock()


def _text(value):
    return value if isinstance(value, str) else ("" if value is None else str(value))


def _inside(root, path):
    """The real path of `path` when it lies inside the folder `root`, else empty."""
    real = os.path.realpath(path)
    return real if real.startswith(os.path.realpath(root) + os.sep) else ""


def colour_text(value):
    """A colour as the window writes it (eight hexadecimal digits: alpha, red, green, blue);
    "#RRGGBB" is taken as opaque; anything else is no colour."""
    text = _text(value).strip().lower()
    digits = text[1:] if text.startswith("#") else text
    if len(digits) not in (6, 8) or any(c not in "0123456789abcdef" for c in digits):
        return ""
    return ("ff" + digits) if len(digits) == 6 else digits


def project_folder(value):
    """The real folder a request names, or None when it is not an absolute folder holding an edit."""
    folder = _text(value)
    if not folder or not os.path.isabs(folder):
        return None
    real = os.path.realpath(folder)
    return real if os.path.isfile(os.path.join(real, EDIT_FILE)) else None


def _plugin_name(plugin):
    """What a plug-in beside the chain is called: a hosted one by its name, else its type."""
    kind = _text(plugin.get("type"))
    name = _text(plugin.get("name")).strip()
    return name if name and kind in HOSTED else kind


def _chain_entries(track):
    """The entries of a track's stored chain ([] when it has none or it does not parse)."""
    for plugin in track.findall("PLUGIN"):
        if plugin.get("type") == CHAIN_PLUGIN:
            try:
                chain = json.loads(plugin.get("pelChain") or "{}")
            except ValueError:
                return []
            entries = chain.get("entries") if isinstance(chain, dict) else None
            return [e for e in entries if isinstance(e, dict) and _text(e.get("type"))] \
                if isinstance(entries, list) else []
    return []


def _return_buses(root):
    """Aux bus number -> return id, from the return tracks of an edit."""
    buses = {}
    for track in root.iter("TRACK"):
        name = _text(track.get("name"))
        if name.startswith("return:"):
            for plugin in track.findall("PLUGIN"):
                if plugin.get("type") == "auxreturn":
                    buses[_text(plugin.get("busNumber"))] = name[7:]
    return buses


def read_project(folder):
    """What a project folder holds: {"name", "dir", "tracks": [...], "bus_colours"}, each track
    {"stem_id", "file" (real path inside the folder, or ""), "wav", "bus", "colour", "ordinal",
    "chain" (its chain's entries), "hosted" (the plug-ins beside the chain), "devices" (both, by
    name), "sends" (return id -> level)}; None when its edit cannot be read."""
    edit_path = os.path.join(folder, EDIT_FILE)
    try:
        if os.path.getsize(edit_path) > MAX_EDIT_BYTES:
            return None
        root = ElementTree.parse(edit_path).getroot()
    except (OSError, ElementTree.ParseError):
        return None
    if root.tag != "EDIT":
        return None
    registry = stemstore.read_state(stemstore.registry_file(folder)).get("stems", {})
    registry = registry if isinstance(registry, dict) else {}
    plan = routing.Plan(stemstore.read_state(routing.plan_file(folder)).get("plan"))
    bus_colours = {b["name"]: colour_text(b["colour"]) for b in plan.buses if colour_text(b["colour"])}
    bus_names = {b["id"]: b["name"] for b in plan.buses}
    for track in root.iter("TRACK"):        # the buses' own colours, where the plan has none
        name = _text(track.get("name"))
        if name.startswith("bus:") and colour_text(track.get("colour")):
            bus_colours.setdefault(name[4:], colour_text(track.get("colour")))
    returns = _return_buses(root)
    tracks = []
    for track in root.iter("TRACK"):
        name = _text(track.get("name")).strip()
        if not name or ":" in name or track.get("qorTrackKind", "audio") != "audio":
            continue
        file = ""
        for clip in track.iter("AUDIOCLIP"):
            source = _text(clip.get("source"))
            if source:
                file = _inside(folder, os.path.join(folder, source))
                break
        record = registry.get(name)
        if not file and isinstance(record, dict) and _text(record.get("path")):
            file = _inside(folder, _text(record["path"]))
        if not file or not os.path.isfile(file):
            continue
        bus = plan.member_of.get(name, "")
        if not bus:
            target = _text(track.get("qorOutputTarget"))
            bus = target[4:] if target.startswith("bus:") else ""
        try:
            ordinal = int(track.get("qorColourSlot", -1))
        except ValueError:
            ordinal = -1
        chain = _chain_entries(track)
        hosted = [_plugin_name(p) for p in track.findall("PLUGIN") if _text(p.get("type")) not in FIXED_PLUGINS]
        sends = dict(plan.sends.get(name, {}))
        for plugin in track.findall("PLUGIN"):
            rid = returns.get(_text(plugin.get("busNumber"))) if plugin.get("type") == "auxsend" else None
            if rid and rid not in sends:
                sends[rid] = None
        tracks.append({"stem_id": name, "file": file, "wav": os.path.relpath(file, folder),
                       "bus": bus_names.get(bus, bus), "colour": colour_text(track.get("colour")), "ordinal": ordinal,
                       "chain": chain, "hosted": [h for h in hosted if h],
                       "devices": [_text(e["type"]) for e in chain] + [h for h in hosted if h], "sends": sends})
    return {"name": os.path.basename(folder), "dir": folder, "tracks": tracks, "bus_colours": bus_colours}


def _refused(error):
    return {"ok": False, "error": error}


def _other_project(params):
    folder = project_folder(params.get("dir"))
    if folder is None:
        return None, _refused("that folder holds no project: " + (_text(params.get("dir")) or "(none)"))
    project = read_project(folder)
    if project is None:
        return None, _refused(UNREADABLE)
    return project, None


def _track(project, params, key="track"):
    name = _text(params.get(key))
    return next((t for t in project["tracks"] if t["stem_id"] == name), None)


def project_peek(connection, params):
    project, refusal = _other_project(params)
    if refusal:
        return refusal
    tracks = [{k: t[k] for k in ("stem_id", "wav", "bus", "colour", "ordinal", "devices")} for t in project["tracks"]]
    return {"ok": True, "name": project["name"], "dir": project["dir"], "tracks": tracks,
            "bus_colours": project["bus_colours"]}


def _here(connection):
    return getattr(connection, "project", "") or ""


def _tracks_here(connection):
    """The names of this project's tracks, as the last snapshot and the brain's plan know them."""
    snapshot = getattr(connection, "snapshot", None)
    rows = snapshot.get("tracks") if isinstance(snapshot, dict) else None
    names = {_text(t.get("name")) for t in rows if isinstance(t, dict)} if isinstance(rows, list) else set()
    return names | set(routing.PLANS.plan(_here(connection)).tracks)


def _free_stem(connection, wanted):
    """A stem name this project does not use yet, as the window names a new track: the wanted
    one, else "Name 2", "Name 3" …"""
    wanted = wanted.replace(":", "-").replace("/", "-").strip().lstrip(".") or "Audio"
    taken = {t.lower() for t in _tracks_here(connection)} \
        | {s.lower() for s in connection.shared.stems.names(_here(connection))}
    for n in range(1, 1000):
        candidate = wanted if n == 1 else "%s %d" % (wanted, n)
        if candidate.lower() not in taken:
            return candidate
    return wanted


def _carried_chain(track, here_tracks):
    """(the chain that travels with a track, the names of what stays behind)."""
    kept, dropped = [], list(track["hosted"])
    for entry in track["chain"]:
        keys = [_text(entry.get(k)) for k in KEY_FIELDS if _text(entry.get(k))]
        if any(k not in here_tracks for k in keys):
            dropped.append("%s (keyed by %s)" % (_text(entry["type"]), ", ".join(keys)))
        else:
            kept.append(json.loads(json.dumps(entry)))
    return {"entries": kept}, dropped


def _hold_chain(connection, stem, chain):
    with _PENDING_LOCK:
        _PENDING.setdefault(os.path.realpath(_here(connection)), {})[stem] = chain


def get_chains(connection, params):
    """The chains the brain holds, with those of stems just imported (handed over once)."""
    chains = routing.get_chains(connection, params)
    with _PENDING_LOCK:
        chains.update(_PENDING.pop(os.path.realpath(_here(connection)), {}))
    return chains


def project_import(connection, params):
    here = _here(connection)
    if not here or not os.path.isdir(here):
        return _refused("this project has no folder yet: save it first")
    project, refusal = _other_project(params)
    if refusal:
        return refusal
    if os.path.realpath(here) == project["dir"]:
        return _refused("that is this project")
    track = _track(project, params)
    if track is None:
        return _refused("%s has no track %s with audio" % (project["name"], _text(params.get("track")) or "(none)"))
    stem = _free_stem(connection, track["stem_id"])
    # The copy is named after the stem: the window names the new track after its file.
    wav = stemstore.project_copy(here, track["file"], stem)
    registered = connection.shared.stems.register(here, {"path": os.path.join(os.path.realpath(here), wav),
                                                         "stem_id": stem, "replace": True}) if wav else {}
    if not registered.get("ok"):
        return _refused("could not copy %s into this project" % os.path.basename(track["file"]))
    chain, dropped = _carried_chain(track, _tracks_here(connection))
    answer = {"ok": True, "stem_id": stem, "wav": wav, "source_project": project["name"],
              "source_track": track["stem_id"], "sends_dropped": sorted(track["sends"]),
              "devices_dropped": dropped}
    if chain["entries"]:
        _hold_chain(connection, stem, chain)
        answer["chains"] = {stem: chain}
    return answer


def project_import_chain(connection, params):
    project, refusal = _other_project(params)
    if refusal:
        return refusal
    track = _track(project, params)
    if track is None:
        return _refused("%s has no track %s" % (project["name"], _text(params.get("track")) or "(none)"))
    onto = _text(params.get("onto"))
    if not onto or onto.startswith("bus:") or onto.startswith("return:") or onto not in _tracks_here(connection):
        return _refused("this project has no track %s to take the chain" % (onto or "(none)"))
    chain, dropped = _carried_chain(track, _tracks_here(connection))
    if not chain["entries"]:
        return _refused("%s (%s) has no devices of its own to take" % (track["stem_id"], project["name"])
                        + (": %s cannot come across" % ", ".join(dropped) if dropped else ""))
    _hold_chain(connection, onto, chain)
    return {"ok": True, "source_track": track["stem_id"], "source_project": project["name"], "stem_id": onto,
            "chains": {onto: chain}, "devices_dropped": dropped}


# method -> handler(connection, params) -> result
METHODS = {"project_peek": project_peek, "project_import": project_import,
           "project_import_chain": project_import_chain, "get_chains": get_chains}
