"""What each of the Engineer's turns changed, kept so the turn can be taken back.

Every turn that ran commands in the window (a chat, a mix run, an Auto Mix) is one entry
named by its gesture, the turn's run id as text. The window groups a turn's edits into one
undo step under the turn's id; the brain keeps which commands landed and which moves they
were, to say what an undo took back and to answer the moves of a turn cut off midway
(the window lost its connection during the turn) once the window is back."""

import threading

KEEP = 64           # the newest runs kept per project


class Run:
    def __init__(self, run_id, kind, lost):
        self.run_id = run_id
        self.gesture = str(run_id)
        self.kind = kind
        self.commands = []      # [(key, args)] that the window ran and that changed the project
        self.moves = []         # the moves they were
        self.before = {}        # setting -> its value before the run first set it (None: unknown)
        self.after = {}         # setting -> the value the run left it at
        self.measured = False   # a whole-mix measure ran (it leaves the master's make-up behind)
        self.lost = lost            # () -> whether the window's connection of the turn went
        self.recovered = False      # its moves were handed to a window since
        self.undone = False


class Ledger:
    def __init__(self):
        self.lock = threading.Lock()
        self.runs = {}          # project folder -> [Run], oldest first

    def start(self, project, run_id, kind, lost=lambda: False):
        run = Run(run_id, kind, lost)
        with self.lock:
            runs = self.runs.setdefault(project or "", [])
            runs.append(run)
            del runs[:-KEEP]
        return run

    def landed(self, run, key, args, move, before=None):
        """Notes a command the window ran: its move when it changed something, or that the
        whole mix was measured. `before` is the snapshot the command was sent on: the
        settings it changed keep their value from it the first time the run sets them."""
        with self.lock:
            if move is not None:
                run.commands.append((key, args))
                run.moves.append(move)
                for setting, value in settings_of(key, args):
                    if setting not in run.before:
                        run.before[setting] = value_in(before, setting)
                    run.after[setting] = value
            elif key == "mix.measure" and not (isinstance(args, dict) and args.get("parts")):
                run.measured = True

    def find(self, project, gesture):
        """The run of that gesture; without one, the newest run with changes not taken back."""
        with self.lock:
            runs = list(self.runs.get(project or "", []))
        if gesture:
            return next((r for r in reversed(runs) if r.gesture == str(gesture)), None)
        return next((r for r in reversed(runs) if r.commands and not r.undone), None)

    def inflight(self, project):
        """The moves that landed in the turns the window was lost during, each turn told once."""
        with self.lock:
            cut = [r for r in self.runs.get(project or "", [])
                   if r.moves and not r.recovered and not r.undone and r.lost()]
            for run in cut:
                run.recovered = True
            return [m for r in cut for m in r.moves]


LEDGER = Ledger()

# Commands that are no move of the mix: measures and reads, the views and the transport,
# saving, and undo and redo (they take moves back rather than make them).
NOT_MOVES = ("mix.measure", "edit.undo", "edit.redo", "session.save", "project.peek")


def move_of(key, args, snapshot_gain=None, rationale=""):
    """The move a command is: {stem, type, params, rationale}; None for commands that change
    no mix parameter (the window's measures and reads)."""
    if not isinstance(args, dict) or key in NOT_MOVES or key.startswith(("view.", "transport.")) \
            or key.endswith((".list", ".get", ".info", ".peek")):
        return None
    stem = str(args.get("track") or args.get("stem") or args.get("source") or "master")
    move = {"stem": stem, "rationale": rationale}
    if key == "track.set_gain" and isinstance(args.get("gain_db"), (int, float)):
        was = snapshot_gain if isinstance(snapshot_gain, (int, float)) else 0.0
        move.update(type="gain", params={"delta_db": round(float(args["gain_db"]) - was, 1),
                                         "gain_db": float(args["gain_db"])})
    elif key == "track.set_pan" and "pan" in args:
        move.update(type="pan", params={"pan": args["pan"]})
    elif key == "device.set":
        target = str(args.get("target", "") or "")
        params = args.get("params") if isinstance(args.get("params"), dict) else {}
        if target:
            params = {target: args.get("value")}
        types = [k.split(".", 1)[0].split("#", 1)[0] for k in params]
        fields = {k.split(".", 1)[1] if "." in k else k: v for k, v in params.items()}
        move.update(type=types[0] if types else "device", params=fields)
    elif key == "device.add" and args.get("type"):
        given = args.get("params") if isinstance(args.get("params"), dict) else {}
        move.update(type=str(args["type"]), params=dict(given, added=True))
    else:
        move.update(type=key, params=dict(args))
    return move


# --- the settings a command sets, so a run can be put back by commands when the window's
# undo cannot take it (the user edited something on top of it)

def settings_of(key, args):
    """[(setting, value)] for the plain settings the command sets; a setting is a tuple
    naming it: ("gain", track), ("mute", track), ("pan", track), ("device", track,
    "<type>[#n].<field>"), ("tempo",). Empty for commands that are no plain setting."""
    if not isinstance(args, dict):
        return []
    track = str(args.get("track", "") or "")
    if key == "track.set_gain" and track and is_number(args.get("gain_db")):
        return [(("gain", track), float(args["gain_db"]))]
    if key == "track.set_mute" and track and isinstance(args.get("muted"), bool):
        return [(("mute", track), args["muted"])]
    if key == "track.set_pan" and track and is_number(args.get("pan")):
        return [(("pan", track), float(args["pan"]))]
    if key == "tempo.set" and is_number(args.get("bpm")) and "in_force_at_s" not in args:
        return [(("tempo",), float(args["bpm"]))]
    if key == "device.set" and track:
        params = dict(args["params"]) if isinstance(args.get("params"), dict) else {}
        if args.get("target"):
            params = {str(args["target"]): args.get("value")}
        return [(("device", track, str(k)), v) for k, v in params.items() if "." in str(k)]
    return []


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def record_of(snapshot, track):
    snapshot = snapshot if isinstance(snapshot, dict) else {}
    if track == "master" and isinstance(snapshot.get("master"), dict):
        return snapshot["master"]
    for record in snapshot.get("tracks") or []:
        if isinstance(record, dict) and str(record.get("name", "")) == track:
            return record
    return None


def value_in(snapshot, setting):
    """The setting's value in the snapshot; None when the snapshot does not show it."""
    if not isinstance(snapshot, dict):
        return None
    if setting[0] == "tempo":
        tempo = snapshot.get("tempo")
        return float(tempo["bpm"]) if isinstance(tempo, dict) and is_number(tempo.get("bpm")) else None
    record = record_of(snapshot, setting[1])
    if record is None:
        return None
    if setting[0] == "gain":
        return float(record["gain_db"]) if is_number(record.get("gain_db")) else 0.0
    if setting[0] == "mute":
        return bool(record.get("muted", False))
    if setting[0] == "pan":
        return float(record["pan"]) if is_number(record.get("pan")) else 0.0
    kind, field = setting[2].split(".", 1)
    kind, _, nth = kind.partition("#")
    try:
        nth = max(1, int(nth)) if nth else 1
    except ValueError:
        return None
    found = [d for d in record.get("devices") or [] if isinstance(d, dict) and d.get("type") == kind]
    if len(found) < nth or not isinstance(found[nth - 1].get("params"), dict):
        return None
    return found[nth - 1]["params"].get(field)


def same_value(a, b):
    if is_number(a) and is_number(b):
        return abs(float(a) - float(b)) <= max(0.051, 0.005 * abs(float(b)))
    return a == b


def put_back(setting, value):
    """The command that gives the setting its value again: (key, args)."""
    if setting[0] == "gain":
        return "track.set_gain", {"track": setting[1], "gain_db": value}
    if setting[0] == "mute":
        return "track.set_mute", {"track": setting[1], "muted": value}
    if setting[0] == "pan":
        return "track.set_pan", {"track": setting[1], "pan": value}
    if setting[0] == "tempo":
        return "tempo.set", {"bpm": value}
    return "device.set", {"track": setting[1], "params": {setting[2]: value}}
