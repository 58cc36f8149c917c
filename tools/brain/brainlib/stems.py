"""The stems the brain knows for each project: every file the workstation registers
("import"), the stems copied from another ("copy_stem_state") and the ones cut and pasted
back ("restore_stem"). Kept in the brain's own state folder, one file per project folder,
never inside the project."""

import hashlib
import json
import os
import shutil
import threading
import time

from . import keystore


def project_state_file(kind, project):
    """The file of the brain's own state of one kind ("stems", "routing") for a project folder."""
    digest = hashlib.sha256(os.path.realpath(project or "").encode("utf-8")).hexdigest()[:24]
    return os.path.join(keystore.state_folder(), kind, digest + ".json")


def registry_file(project):
    return project_state_file("stems", project)


def read_state(path):
    """The object a state file holds ({} when missing, unreadable or not an object)."""
    try:
        with open(path, "r", encoding="utf-8") as f:
            stored = json.load(f)
    except (OSError, ValueError):
        return {}
    return stored if isinstance(stored, dict) else {}


def write_state(path, obj):
    """Writes a state file whole (a file beside it moved over it); a failed write leaves the
    old file and the brain goes on with what it holds."""
    try:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        temp = path + ".tmp"
        with open(temp, "w", encoding="utf-8") as f:
            json.dump(obj, f)
        os.replace(temp, path)
    except OSError:
        pass


COPIES = "Imported"          # where the project keeps its own copies of files from elsewhere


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


def project_copy(project, path):
    """The stem's file relative to the project folder: the file itself when it lies inside,
    else the project's own copy of it in "Imported/" (named as the window names its copies:
    the file's name, then " 2", " 3" … for other content; made here when missing); empty when
    there is no project folder or the copy cannot be made."""
    root = os.path.realpath(project or "")
    source = os.path.realpath(path)
    if not project or not os.path.isdir(root):
        return ""
    if source.startswith(root + os.sep):
        return os.path.relpath(source, root)
    stem, extension = os.path.splitext(os.path.basename(source))
    folder = os.path.join(root, COPIES)
    try:
        os.makedirs(folder, exist_ok=True)
        for n in range(1, 1000):
            target = os.path.join(folder, stem + extension if n == 1 else "%s %d%s" % (stem, n, extension))
            if os.path.exists(target):
                if os.path.isfile(target) and same_content(source, target):
                    return os.path.relpath(target, root)
                continue
            temp = os.path.join(folder, ".%s.part" % os.path.basename(target))
            shutil.copyfile(source, temp)
            os.replace(temp, target)
            return os.path.relpath(target, root)
    except OSError:
        pass
    return ""


class StemRegistry:
    def __init__(self):
        self.lock = threading.Lock()
        self.projects = {}          # project folder -> {stem id -> record}

    def _stems(self, project):
        project = os.path.realpath(project or "")
        if project not in self.projects:
            stems = read_state(registry_file(project)).get("stems", {})
            self.projects[project] = stems if isinstance(stems, dict) else {}
        return self.projects[project]

    def _store(self, project):
        project = os.path.realpath(project or "")
        write_state(registry_file(project), {"project": project, "stems": self.projects.get(project, {})})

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
        return {"ok": True, "reset": False, "wav": project_copy(project, path) if stem else ""}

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
