"""What the brain hears: the song's readout and the analyses of single clips.

Every analysis runs on one of a few worker threads and writes its reply when done, so a long
readout never holds the connection's other requests, and many requests at once queue for the
workers rather than each taking a thread (and its memory) of its own. Results are kept per file
content (a digest of the file's bytes), so the same audio is measured once."""

import collections
import hashlib
import os
import queue
import threading

from . import dsp, listening

# Analyses answered here: method -> handler(connection, params) -> Later.
METHODS = {}

# Answers of other parts that carry a piece of ours: method -> handler(connection, params,
# result) -> the members to add, or None to add nothing (then the answer goes at once).
ADDS = {}


ANALYSIS_WORKERS = 4


class _Workers:
    """A few daemon threads that run queued analyses in turn; started at the first one."""

    def __init__(self, count):
        self.count = count
        self.jobs = queue.SimpleQueue()
        self.lock = threading.Lock()
        self.started = 0

    def submit(self, job):
        with self.lock:
            if self.started < self.count:
                self.started += 1
                threading.Thread(target=self._run, daemon=True, name="analysis").start()
        self.jobs.put(job)

    def _run(self):
        while True:
            job = self.jobs.get()
            job()


WORKERS = _Workers(ANALYSIS_WORKERS)


class Later:
    """An answer worked out on a thread of its own; the reply is written when it is done."""

    def __init__(self, work):
        self.work = work


def answer_later(connection, rid, method, params, reply, plan):
    """Starts the thread that answers the request when the answer is ours to work out (or to add
    to); answers whether it did, so that the dispatcher does not answer it itself."""
    if "result" not in reply:
        return False
    result = reply["result"]
    if isinstance(result, Later):
        work = result.work
    elif method in ADDS and "result" not in plan and not plan.get("results"):
        adding = ADDS[method](connection, params, result)
        if adding is None:
            return False

        def work(base=result, adding=adding):
            answer = dict(base)
            answer.update(adding())
            return answer
    else:
        return False

    def run():
        try:
            answer = {"id": rid, "result": work()}
        except Exception as e:          # a fault of ours still answers the request
            answer = {"id": rid, "error": "the analysis failed: %s: %s" % (type(e).__name__, e), "retryable": False}
        try:
            connection.send_reply(answer, plan)
        except OSError:
            pass

    WORKERS.submit(run)
    return True


def on_edit_state(connection, snapshot):
    """Called with every project snapshot the window sends."""


# --- what the brain keeps ----------------------------------------------------------------

class FileDigests:
    """The digest of each file's content, read again only when its size or time changes; the
    most recently used `size` are kept."""

    def __init__(self, size=4096):
        self.lock = threading.Lock()
        self.known = collections.OrderedDict()
        self.size = size

    def digest(self, path):
        info = os.stat(path)
        stamp = (os.path.realpath(path), info.st_size, info.st_mtime_ns)
        with self.lock:
            if stamp in self.known:
                self.known.move_to_end(stamp)
                return self.known[stamp]
        h = hashlib.blake2b(digest_size=16)
        with open(path, "rb") as f:
            for chunk in iter(lambda: f.read(1 << 20), b""):
                h.update(chunk)
        value = h.hexdigest()
        with self.lock:
            self.known[stamp] = value
            self.known.move_to_end(stamp)
            while len(self.known) > self.size:
                self.known.popitem(last=False)
        return value


class Results:
    """Results by key, worked out once even when asked for twice at the same time."""

    def __init__(self, size=256):
        self.lock = threading.Lock()
        self.values = {}
        self.working = {}
        self.size = size

    def get(self, key, make):
        while True:
            with self.lock:
                if key in self.values:
                    return self.values[key]
                waiting = self.working.get(key)
                if waiting is None:
                    self.working[key] = threading.Event()
                    break
            waiting.wait()
        try:
            value = make()
            with self.lock:
                if len(self.values) >= self.size:
                    self.values.pop(next(iter(self.values)))
                self.values[key] = value
            return value
        finally:
            with self.lock:
                self.working.pop(key).set()


DIGESTS = FileDigests()
RESULTS = Results()
LAST_READOUT = {}           # project folder -> the latest readout worked out for it
LAST_LOCK = threading.Lock()


def digest(path):
    return DIGESTS.digest(path)


def cached(kind, path, make, *extra):
    return RESULTS.get((kind, digest(path)) + tuple(extra), make)


def project_of(connection):
    return getattr(connection, "project", "") or ""


def registered_stems(connection):
    """[(stem id, path, start s)] of the project's stems that play into the mix."""
    registry = connection.shared.stems
    with registry.lock:
        stems = dict(registry._stems(project_of(connection)))
    found = []
    for stem, record in sorted(stems.items()):
        if not stem or not isinstance(record, dict) or record.get("excluded"):
            continue
        path = str(record.get("path", ""))
        if path and os.path.isfile(path):
            found.append((stem, path, float(record.get("start_s", 0) or 0)))
    return found


# --- the readout -------------------------------------------------------------------------

SILENT_READOUT = {"silent": True, "tempo_bpm": None, "tempo_confidence": 0,
                  "key": {"tonic": None, "mode": None, "confidence": 0}, "lufs_i": None,
                  "true_peak_dbtp": None, "spectral_tilt_db_per_oct": None}


def heard_mix_path(params):
    """The render of the mix the workstation sent with the request ("mix_path"), or None."""
    path = str((params or {}).get("mix_path", "") or "") if isinstance(params, dict) else ""
    return path if path and os.path.isabs(path) and os.path.isfile(path) else None


def mix_profile(connection, params=None):
    """The measures of the mix: of the workstation's own render of it when the request
    brings one (what plays, through every device), else of the registered stems summed at
    their start times, each at its level and pan as the latest project snapshot has it, the
    muted ones left out (cached per content and placing)."""
    stems = registered_stems(connection)
    placing = listening.placing_of(getattr(connection, "snapshot", None))
    placing = {stem: placing[stem] for stem, _, _ in stems if stem in placing}
    heard = heard_mix_path(params)
    if heard:
        key = (digest(heard),) + tuple((digest(path), listening.named_tempo(path), placing.get(stem, ()))
                                       for stem, path, _ in stems)
        return RESULTS.get(("heard",) + key, lambda: listening.profile_of_heard_file(heard, stems, placing))
    if not stems:
        return None
    key = tuple((digest(path), round(start, 6), listening.named_tempo(path), placing.get(stem, ()))
                for stem, path, start in stems)
    return RESULTS.get(("mix",) + key, lambda: listening.profile_of_mix(stems, placing))


def readout(connection, params=None):
    if dsp.MISSING:
        return dict(SILENT_READOUT)
    profile = mix_profile(connection, params)
    answer = profile["readout"] if profile else dict(SILENT_READOUT)
    with LAST_LOCK:
        LAST_READOUT[os.path.realpath(project_of(connection))] = answer
    return dict(answer)


def last_readout(connection):
    with LAST_LOCK:
        return LAST_READOUT.get(os.path.realpath(project_of(connection)))


def analyze(connection, params):
    return Later(lambda: {"readout": readout(connection, params)})


def observations(connection, params):
    def work():
        if dsp.MISSING:
            return {"observations": [], "message": dsp.missing_sentence()}
        profile = mix_profile(connection, params)
        return {"observations": listening.observations_of(profile) if profile else []}
    return Later(work)


def with_readout(connection, params, result):
    return lambda: {"readout": readout(connection, params)}


# --- single clips --------------------------------------------------------------------------

def clip_file(params):
    """The clip's file from the request, or the reason it cannot be read."""
    path = str(params.get("path", "") or "")
    if not path or not os.path.isabs(path):
        return None, "no clip file was given"
    if not os.path.isfile(path):
        return None, "the clip's file is not there any more: " + os.path.basename(path)
    return path, ""


def number(params, name, default=0.0):
    try:
        value = float(params.get(name, default))
    except (TypeError, ValueError):
        return default
    return value if value == value and abs(value) != float("inf") else default


def song_key(connection):
    """(pitch class, "maj"/"min") of the song: the project's key, else a confident readout; None."""
    snapshot = getattr(connection, "snapshot", None) or {}
    changes = snapshot.get("key_changes") if isinstance(snapshot, dict) else None
    if isinstance(changes, list) and changes and isinstance(changes[0], dict):
        first = changes[0]
        tonic = first.get("tonic")
        pitch = int(tonic) % 12 if isinstance(tonic, (int, float)) else dsp.tonic_pitch(tonic)
        if pitch is not None:
            return pitch, dsp.mode_of(first.get("scale", "major"))
    seen = last_readout(connection)
    if seen and isinstance(seen.get("key"), dict) and (seen["key"].get("confidence") or 0) >= 0.5:
        pitch = dsp.tonic_pitch(seen["key"].get("tonic"))
        if pitch is not None:
            return pitch, dsp.mode_of(seen["key"].get("mode"))
    return None


def match_clip_key(connection, params):
    def work():
        if dsp.MISSING:
            return {"ok": False, "reason": dsp.missing_sentence(), "semitones": 0}
        path, why = clip_file(params)
        if not path:
            return {"ok": False, "reason": why, "semitones": 0}
        found = cached("key", path, lambda: listening.key_of_file(path))
        target = None
        if str(params.get("target_tonic", "") or "").strip():
            pitch = dsp.tonic_pitch(params.get("target_tonic"))
            if pitch is None:
                return {"ok": False, "reason": "the song's key %r is not a note name" % params.get("target_tonic"),
                        "semitones": 0}
            target = (pitch, dsp.mode_of(params.get("target_mode", "maj")))
        else:
            target = song_key(connection)
        return listening.key_match(found, target)
    return Later(work)


def tune_clip_notes(connection, params):
    def work():
        empty = {"notes": [], "notes_found": 0}
        if dsp.MISSING:
            return dict(empty, ok=False, reason=dsp.missing_sentence())
        path, why = clip_file(params)
        if not path:
            return dict(empty, ok=False, reason=why)
        offset = max(0.0, number(params, "source_offset_s"))
        length = number(params, "length_s")
        least = max(5.0, number(params, "min_cents", 15.0))
        notes = cached("notes", path, lambda: listening.notes_of_file(path))
        return listening.off_notes(notes, offset, length if length > 0 else None, least)
    return Later(work)


GROOVE_FASTEST_BPM = 160.0


def extract_clip_groove(connection, params):
    def work():
        if dsp.MISSING:
            return {"ok": False, "reason": dsp.missing_sentence(), "notes_per_beat": 0, "latenesses": []}
        path, why = clip_file(params)
        if not path:
            return {"ok": False, "reason": why, "notes_per_beat": 0, "latenesses": []}
        offset = max(0.0, number(params, "source_offset_s"))
        length = number(params, "length_s")
        hits = cached("onsets", path, lambda: listening.onsets_of_file(path))
        bpm = number(params, "bpm")
        source = "given"
        if bpm <= 0:
            bpm = cached("tempo", path, lambda: listening.tempo_of_file(path))[0] or 0.0
            source = "clip"
            # A groove is counted in sixteenths of its beat: a faster reading counts eighths.
            while bpm > GROOVE_FASTEST_BPM:
                bpm /= 2.0
        if bpm <= 0:
            return {"ok": False, "reason": "no steady beat in that clip to measure a groove against",
                    "notes_per_beat": 0, "latenesses": []}
        answer = listening.groove_of_hits(hits, bpm, offset, length if length > 0 else None,
                                          max(0.0, number(params, "beat_offset_s")), time_signature(connection))
        answer.update(bpm=round(bpm, 2), tempo_from=source)
        return answer
    return Later(work)


def time_signature(connection):
    snapshot = getattr(connection, "snapshot", None) or {}
    tempo = snapshot.get("tempo") if isinstance(snapshot, dict) else None
    sigs = tempo.get("time_sigs") if isinstance(tempo, dict) else None
    if isinstance(sigs, list) and sigs and isinstance(sigs[0], dict):
        try:
            return max(1, min(32, int(sigs[0].get("numerator", 4))))
        except (TypeError, ValueError):
            pass
    return 4


# --- the reference -----------------------------------------------------------------------------

def reference(connection, params):
    def work():
        if dsp.MISSING:
            return {"ok": False, "error": dsp.missing_sentence()}
        path, why = clip_file(params)
        if not path:
            return {"ok": False, "error": why.replace("clip's file", "reference file").replace("clip file", "reference file")}
        profile = cached("profile", path, lambda: listening.profile_of_file(path))
        return listening.reference_match(path, profile, mix_profile(connection, params))
    return Later(work)


# --- duck hits ------------------------------------------------------------------------------

def duck_hits(connection, params, result):
    wanted = params.get("duck_hits_for")
    if not isinstance(wanted, list) or not wanted or dsp.MISSING:
        result["duck_hits"] = {}
        return None
    snapshot = getattr(connection, "snapshot", None) or {}
    stems = {stem: (path, start) for stem, path, start in registered_stems(connection)}

    def work():
        hits = {}
        for track in wanted:
            key = listening.duck_key(snapshot, str(track))
            if not key or key not in stems:
                continue
            path, start = stems[key]
            times = [start + t for t in cached("onsets", path, lambda p=path: listening.onsets_of_file(p))]
            hits[str(track)] = {"key": key, "hits_s": [round(t, 4) for t in times],
                                "hits_q": [round(q, 4) for q in listening.quarters_at(snapshot, times)]}
        return {"duck_hits": hits}
    return work


# --- transpose -------------------------------------------------------------------------------

def transpose(connection, params):
    def work():
        from . import transposing
        return transposing.transpose(connection, params, song_key(connection))
    return Later(work)


def notices():
    """What the greeting says about this brain's ears."""
    sentence = dsp.missing_sentence()
    return [sentence] if sentence else []


METHODS.update({
    "analyze": analyze,
    "observations": observations,
    "match_clip_key": match_clip_key,
    "tune_clip_notes": tune_clip_notes,
    "extract_clip_groove": extract_clip_groove,
    "reference": reference,
    "transpose": transpose,
})
ADDS.update({"boot_sync": with_readout, "undo": with_readout, "coedit": duck_hits})
