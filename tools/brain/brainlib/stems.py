"""The stems the brain knows for each project: every file the workstation registers
("import"), the stems copied from another ("copy_stem_state") and the ones cut and pasted
back ("restore_stem"). Kept in the brain's own state folder, one file per project folder,
never inside the project."""

import hashlib
import json
import os
import re
import shutil
import threading
import time

from . import keystore


def registry_file(project):
    digest = hashlib.sha256(os.path.realpath(project or "").encode("utf-8")).hexdigest()[:24]
    return os.path.join(keystore.state_folder(), "stems", digest + ".json")


COPIES = "stems"            # the project's own copies of stems that came from elsewhere


def same_content(a, b):
    if os.path.getsize(a) != os.path.getsize(b):
        return False
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def project_copy(project, path, stem):
    """The stem's file relative to the project folder: the file itself when it lies inside,
    else the project's own copy of it in "stems/" (made here when missing, a WAV file of the
    same audio); empty when there is no project folder to hold one or the copy failed."""
    root = os.path.realpath(project or "")
    source = os.path.realpath(path)
    if not project or not os.path.isdir(root):
        return ""
    if source.startswith(root + os.sep):
        return os.path.relpath(source, root)
    base = re.sub(r"[^\w .+-]", "_", stem).strip(" .") or "stem"     # the stem id names no folder
    folder = os.path.join(root, COPIES)
    try:
        os.makedirs(folder, exist_ok=True)
        for n in range(1, 100):
            name = "%s.wav" % base if n == 1 else "%s %d.wav" % (base, n)
            target = os.path.join(folder, name)
            if os.path.exists(target):
                if is_wav(source) and same_content(source, target):
                    return os.path.relpath(target, root)
                continue
            temp = target + ".part"
            if is_wav(source):
                shutil.copyfile(source, temp)
            elif not write_wav(source, temp):
                return ""
            os.replace(temp, target)
            return os.path.relpath(target, root)
    except OSError:
        return ""
    return ""


def is_wav(path):
    try:
        with open(path, "rb") as f:
            head = f.read(12)
    except OSError:
        return False
    return head[:4] in (b"RIFF", b"RF64") and head[8:12] == b"WAVE"


def write_wav(source, target):
    """Writes the decoded audio of another format as a 32-bit float WAV file."""
    from . import dsp
    if dsp.MISSING:
        return False
    try:
        samples, rate = dsp.read_audio(source)
        dsp.wavfile.write(target, rate, samples)
    except (OSError, ValueError, RuntimeError):
        return False
    return True


class StemRegistry:
    def __init__(self):
        self.lock = threading.Lock()
        self.projects = {}          # project folder -> {stem id -> record}

    def _stems(self, project):
        project = os.path.realpath(project or "")
        if project not in self.projects:
            try:
                with open(registry_file(project), "r", encoding="utf-8") as f:
                    stored = json.load(f)
                stems = stored.get("stems", {}) if isinstance(stored, dict) else {}
            except (OSError, ValueError):
                stems = {}
            self.projects[project] = stems if isinstance(stems, dict) else {}
        return self.projects[project]

    def _store(self, project):
        project = os.path.realpath(project or "")
        path = registry_file(project)
        try:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            temp = path + ".tmp"
            with open(temp, "w", encoding="utf-8") as f:
                json.dump({"project": project, "stems": self.projects.get(project, {})}, f)
            os.replace(temp, path)
        except OSError:
            pass                    # the registry still holds for this run

    def register(self, project, params):
        """Answers the "import" errand: the file must be audio the brain can read."""
        path = str(params.get("path", ""))
        if not path or not os.path.isabs(path):
            return {"ok": False, "reset": False, "error": "no file was given"}
        if not os.path.isfile(path):
            return {"ok": False, "reset": False, "error": "the file is not there any more"}
        stem = str(params.get("stem_id", "") or "")
        with self.lock:
            stems = self._stems(project)
            if stem:
                known = stems.get(stem)
                record = {"path": path, "bus": str(params.get("bus", "") or ""),
                          "start_s": float(params.get("start_s", 0) or 0), "registered": time.time(),
                          "excluded": False}
                if known and not params.get("replace"):
                    record.update({k: v for k, v in known.items() if k not in record})
                stems[stem] = record
                self._store(project)
            else:
                stems.setdefault("", {})
        return {"ok": True, "reset": False, "wav": project_copy(project, path, stem) if stem else ""}

    def copy_state(self, project, params):
        source = str(params.get("src", "") or "")
        dest = str(params.get("dest", "") or "")
        with self.lock:
            stems = self._stems(project)
            if source not in stems or not dest:
                if params.get("optional"):
                    return {"ok": True, "skipped": True, "devices_dropped": []}
                return {"ok": False, "skipped": False, "devices_dropped": [],
                        "error": "the stem %s is not registered in this project" % (source or "(none)")}
            record = dict(stems[source])
            record.update(stems.get(dest, {}))
            record["copied_from"] = source
            stems[dest] = record
            self._store(project)
        # The devices themselves live in the workstation: the brain has nothing to add.
        return {"ok": True, "skipped": True, "devices_dropped": []}

    def restore(self, project, params):
        stem = str(params.get("stem", "") or "")
        with self.lock:
            stems = self._stems(project)
            if stem not in stems:
                return {"ok": False, "error": "the stem %s is not registered in this project" % (stem or "(none)")}
            stems[stem]["excluded"] = False
            self._store(project)
        return {"ok": True, "stem": stem}

    def rename(self, project, params):
        old, new = str(params.get("old", "") or ""), str(params.get("new", "") or "")
        with self.lock:
            stems = self._stems(project)
            if old in stems and new:
                stems[new] = stems.pop(old)
                self._store(project)
        return {"ok": True}

    def names(self, project):
        with self.lock:
            return sorted(s for s in self._stems(project) if s)
