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
    old file in place and raises OSError."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temp = path + ".tmp"
    try:
        with open(temp, "w", encoding="utf-8") as f:
            json.dump(obj, f)
        os.replace(temp, path)
    except OSError:
        try:
            os.unlink(temp)
        except OSError:
            pass
        raise


class StateSaver:
    """Writes the brain's state files, and keeps what it could not write (a full disk, a
    removed or unwritable folder) to write again with the next write. The first failure is
    reported once to every listener (the window's connections) as a "brain_state" event, and
    the recovery likewise once everything owed is written."""

    def __init__(self):
        self.lock = threading.Lock()
        self.owed = {}              # path -> the object still to be written there
        self.error = ""             # why the last write failed, while anything is owed
        self.reported = False       # the failure was reported to the listeners
        self.listeners = []         # callables taking one event object

    def write(self, path, obj):
        with self.lock:
            self.owed[path] = obj
            return self._flush()

    def retry(self):
        """Writes what is owed (nothing happens when nothing is)."""
        with self.lock:
            return self._flush() if self.owed else True

    def _flush(self):
        error = ""
        for path, obj in list(self.owed.items()):
            try:
                write_state(path, obj)
                del self.owed[path]
            except OSError as e:
                error = error or "%s (%s)" % (e.strerror or type(e).__name__, path)
        if error:
            self.error = error
            if not self.reported:
                self.reported = True
                self._tell({"event": "brain_state", "saved": False,
                            "error": "the brain could not save its state: " + error})
            return False
        if self.reported:
            self.reported = False
            self._tell({"event": "brain_state", "saved": True})
        self.error = ""
        return True

    def _tell(self, event):
        for listener in list(self.listeners):
            try:
                listener(dict(event))
            except OSError:
                pass                # a connection that went: the others still hear it

    def listen(self, listener):
        """Adds a listener; one that comes while a failure stands hears of it at once."""
        with self.lock:
            self.listeners.append(listener)
            if self.reported:
                self._tell_one(listener)

    def _tell_one(self, listener):
        try:
            listener({"event": "brain_state", "saved": False, "error": "the brain could not save its state: " + self.error})
        except OSError:
            pass

    def forget(self, listener):
        with self.lock:
            if listener in self.listeners:
                self.listeners.remove(listener)


SAVER = StateSaver()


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


def project_copy(project, path, name=""):
    """The stem's file relative to the project folder: the file itself when it lies inside,
    else the project's own copy of it in "Imported/" (named as the window names its copies:
    the file's name, or `name` with the file's extension, then " 2", " 3" … for other
    content; made here when missing); empty when there is no project folder or the copy
    cannot be made inside it."""
    root = os.path.realpath(project or "")
    source = os.path.realpath(path)
    if not project or not os.path.isdir(root):
        return ""
    if source.startswith(root + os.sep):
        return os.path.relpath(source, root)
    stem, extension = os.path.splitext(os.path.basename(source))
    stem = name or stem
    folder = os.path.join(root, COPIES)
    try:
        os.makedirs(folder, exist_ok=True)
        if os.path.realpath(folder) != folder:
            return ""               # "Imported" leads out of the project: nothing is written there
        for n in range(1, 1000):
            target = os.path.join(folder, stem + extension if n == 1 else "%s %d%s" % (stem, n, extension))
            if os.path.lexists(target):
                if not os.path.islink(target) and os.path.isfile(target) and same_content(source, target):
                    return os.path.relpath(target, root)
                continue
            temp = os.path.join(folder, ".%s.part" % os.path.basename(target))
            if os.path.lexists(temp):
                os.unlink(temp)     # never written through: a link there would lead elsewhere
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
        SAVER.write(registry_file(project), {"project": project, "stems": self.projects.get(project, {})})

    def register(self, project, params):
        """Answers the "import" errand: the file must be audio the brain can read."""
        path = str(params.get("path", ""))
        if not path or not os.path.isabs(path):
            return {"ok": False, "reset": False, "error": "no file was given"}
        if not os.path.isfile(path):
            return {"ok": False, "reset": False, "error": "the file is not there any more"}
        stem = str(params.get("stem_id", "") or "")
        changed = True
        with self.lock:
            stems = self._stems(project)
            if stem:
                known = stems.get(stem)
                info = os.stat(path)
                record = {"path": path, "bus": str(params.get("bus", "") or ""),
                          "start_s": float(params.get("start_s", 0) or 0), "registered": time.time(),
                          "excluded": False, "file_stamp": [info.st_size, info.st_mtime_ns]}
                # The same file, unchanged, at the same place: nothing the brain hears moved.
                changed = not (isinstance(known, dict) and not known.get("excluded")
                               and all(known.get(k) == record[k] for k in ("path", "bus", "start_s", "file_stamp")))
                if known and not params.get("replace"):
                    record.update({k: v for k, v in known.items() if k not in record})
                if changed:
                    stems[stem] = record
                    self._store(project)
            else:
                stems.setdefault("", {})
        return {"ok": True, "reset": False, "changed": changed, "wav": project_copy(project, path) if stem else ""}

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
