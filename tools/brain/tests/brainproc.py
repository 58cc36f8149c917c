"""Starts the brain as the workstation does and talks its line protocol, for the brain's tests."""

import json
import os
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.realpath(__file__))
BRAIN = os.path.join(os.path.dirname(HERE), "pelvaron_daw_brain")


class Brain:
    """One brain process with a home of its own and one authenticated connection.

    Use as a context manager; `request` sends a request and answers its reply, reading past
    events (kept in `events`)."""

    def __init__(self, project=None, env=None, script=None):
        self.home = tempfile.TemporaryDirectory(prefix="brain-test-")
        self.project = project or os.path.join(self.home.name, "project")
        os.makedirs(self.project, exist_ok=True)
        environment = dict(os.environ)
        for name in ("ANTHROPIC_API_KEY", "PELVARON_STANDIN_SCRIPT", "PELVARON_STANDIN_RECORD",
                     "PELVARON_DAW_HEARTBEAT"):
            environment.pop(name, None)
        environment.update({
            "HOME": self.home.name,
            "XDG_CONFIG_HOME": os.path.join(self.home.name, "config"),
            "XDG_STATE_HOME": os.path.join(self.home.name, "state"),
            "XDG_CACHE_HOME": os.path.join(self.home.name, "cache"),
            "ANTHROPIC_BASE_URL": "http://127.0.0.1:9",   # a closed port: nothing leaves this computer
        })
        if script is not None:
            path = os.path.join(self.home.name, "script.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(script, f)
            environment["PELVARON_STANDIN_SCRIPT"] = path
        environment.update(env or {})
        self.environment = environment
        self.start()

    def start(self):
        """Starts the brain process and opens its authenticated connection."""
        python = os.environ.get("PELVARON_DAW_PYTHON", sys.executable)
        self.proc = subprocess.Popen([python, BRAIN, self.project], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=self.environment)
        first = self.proc.stdout.readline().decode("utf-8", "replace").strip()
        if not first.startswith("PELVARON_LISTENING"):
            self.close()
            raise RuntimeError("the brain did not start: %r %s" % (first, self.proc.stderr.read()[:2000]))
        fields = dict(part.split("=", 1) for part in first.split()[1:])
        self.sock = socket.create_connection(("127.0.0.1", int(fields["port"])), timeout=60)
        self.buffer = b""
        self.next_id = 1
        self.events = []
        auth = self.request("auth", {"token": fields["token"]})
        if auth != {"ok": True}:
            raise RuntimeError("auth failed: %r" % auth)

    def restart(self):
        """Ends the brain process and starts a new one with the same home and project."""
        self.stop()
        self.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def stop(self):
        try:
            self.sock.close()
        except (AttributeError, OSError):
            pass
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        for stream in (self.proc.stdout, self.proc.stderr):
            stream.close()

    def close(self):
        self.stop()
        self.home.cleanup()

    def send(self, obj):
        self.sock.sendall((json.dumps(obj) + "\n").encode("utf-8"))

    def read(self, timeout=60):
        """The next line from the brain, parsed."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            self.sock.settimeout(max(0.01, deadline - time.monotonic()))
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("the brain closed the connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def request_full(self, method, params=None, timeout=60, window=None):
        """Sends a request and answers its whole reply ({"id", "result"} or {"id", "error"}).

        `window(command, args)`, when given, answers the brain's command requests meanwhile
        (as the window does); without it they are kept in `events` unanswered."""
        rid = self.next_id
        self.next_id += 1
        self.send({"id": rid, "method": method, "params": params or {}})
        while True:
            msg = self.read(timeout)
            if msg.get("id") == rid and "daw_request" not in msg:
                return msg
            if window is not None and "daw_request" in msg:
                self.send({"daw_reply": msg["daw_request"], "result": window(msg.get("command"), msg.get("args", {}))})
            self.events.append(msg)

    def request(self, method, params=None, timeout=60, window=None):
        """Sends a request and answers its result (raises on an error reply)."""
        msg = self.request_full(method, params, timeout, window)
        if "error" in msg:
            raise RuntimeError("%s: %s" % (method, msg["error"]))
        return msg["result"]

    def notify(self, method, params):
        self.send({"method": method, "params": params})

    def register(self, stem, path, start_s=0.0):
        """Registers an audio file as a stem of the project, as the window's import does."""
        return self.request("import", {"path": path, "stem_id": stem, "start_s": start_s})
