"""The user's model-service key and the brain's settings.

The key lives in a file of its own in the user's configuration folder, readable by the
user alone; an ANTHROPIC_API_KEY in the environment serves when none was saved. The key is
never written anywhere else: not to the log, not into a line to the workstation."""

import json
import os
import tempfile
import threading

REAL_SERVICE = "https://api.anthropic.com"
KEY_FILE = "anthropic-api-key"
SETTINGS_FILE = "settings.json"


def config_folder():
    """$XDG_CONFIG_HOME/Quorvel/brain, else ~/.config/Quorvel/brain."""
    base = os.environ.get("XDG_CONFIG_HOME", "").strip()
    if not base or not os.path.isabs(base):
        base = os.path.join(os.path.expanduser("~"), ".config")
    return os.path.join(base, "Quorvel", "brain")


def state_folder():
    """$XDG_STATE_HOME/Quorvel/brain, else ~/.local/state/Quorvel/brain."""
    base = os.environ.get("XDG_STATE_HOME", "").strip()
    if not base or not os.path.isabs(base):
        base = os.path.join(os.path.expanduser("~"), ".local", "state")
    return os.path.join(base, "Quorvel", "brain")


def read_settings():
    """The brain's settings file as an object ({} when missing or unreadable)."""
    try:
        with open(os.path.join(config_folder(), SETTINGS_FILE), "r", encoding="utf-8") as f:
            settings = json.load(f)
    except (OSError, ValueError):
        return {}
    return settings if isinstance(settings, dict) else {}


def service_base_url(settings=None):
    """ANTHROPIC_BASE_URL when set, else the settings' "base_url", else the real service."""
    env = os.environ.get("ANTHROPIC_BASE_URL", "").strip()
    if env:
        return env.rstrip("/")
    settings = read_settings() if settings is None else settings
    given = settings.get("base_url")
    if isinstance(given, str) and given.strip():
        return given.strip().rstrip("/")
    return REAL_SERVICE


def write_private(path, text):
    """Writes the file so that only its owner can read it, from its first byte on: a file
    made beside it with mode 600, then moved over it."""
    folder = os.path.dirname(path)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    fd, temp = tempfile.mkstemp(prefix=".key-", dir=folder)   # mkstemp makes it 600
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temp, 0o600)
        os.replace(temp, path)
    except BaseException:
        try:
            os.unlink(temp)
        except OSError:
            pass
        raise


class KeyStore:
    """The key in use and where it came from: "file" (saved here), "env" or "none"."""

    def __init__(self):
        self.lock = threading.Lock()
        self.path = os.path.join(config_folder(), KEY_FILE)
        self.saved = self._read_saved()
        self.refused = ""       # the key the service refused in a turn (until another is set)

    def _read_saved(self):
        try:
            with open(self.path, "r", encoding="utf-8") as f:
                key = f.read().strip()
        except OSError:
            return ""
        return key

    def current(self):
        """(key, source): the saved key first, then the environment's."""
        with self.lock:
            if self.saved:
                return self.saved, "file"
        env = os.environ.get("ANTHROPIC_API_KEY", "").strip()
        if env:
            return env, "env"
        return "", "none"

    def state(self):
        """The key's state as the workstation reads it: {set, needed, source, refused}."""
        key, source = self.current()
        with self.lock:
            refused = bool(key) and key == self.refused
        # the model needs the user's own key
        return {"set": bool(key), "needed": True, "source": source, "refused": refused}

    def mark_refused(self):
        """The service refused the key in use: the preferences say so until a key is set again."""
        key, _ = self.current()
        with self.lock:
            self.refused = key

    def save(self, key):
        write_private(self.path, key + "\n")
        with self.lock:
            self.saved = key
            self.refused = ""

    def clear(self):
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass
        with self.lock:
            self.saved = ""
