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
STANDIN = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(HERE))), "tests", "support",
                       "model_service_standin.py")
KEY = "sk-ant-test-brain-key"


class Service:
    """The tests' stand-in of the model service on 127.0.0.1, with its script; `bodies()`
    are the message requests it received, `records()` every line it wrote."""

    def __init__(self, answers, keys=(KEY,), cycle=False):
        self.folder = tempfile.TemporaryDirectory(prefix="service-test-")
        self.script = os.path.join(self.folder.name, "script.json")
        self.record = os.path.join(self.folder.name, "record.jsonl")
        with open(self.script, "w", encoding="utf-8") as f:
            json.dump({"keys": list(keys), "answers": answers, "cycle": cycle}, f)
        self.proc = subprocess.Popen([sys.executable, STANDIN, self.script, self.record], stdout=subprocess.PIPE)
        first = self.proc.stdout.readline().decode("utf-8", "replace").split()
        if len(first) != 2 or first[0] != "PORT":
            self.close()
            raise RuntimeError("the stand-in did not start: %r" % first)
        self.url = "http://127.0.0.1:" + first[1]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()
        self.folder.cleanup()

    def records(self):
        try:
            with open(self.record, "r", encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except OSError:
            return []

    def messages(self):
        """The message requests, in order: each {body, refused, usage}."""
        return [r for r in self.records() if r.get("path") == "/v1/messages"]

    def bodies(self):
        return [r["body"] for r in self.messages()]


class Brain:
    """One brain process with a home of its own and one authenticated connection.

    Use as a context manager; `request` sends a request and answers its reply, reading past
    events (kept in `events`)."""

    def __init__(self, project=None, env=None, script=None, service=None, settings=None, key=KEY):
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
        if service is not None:
            environment["ANTHROPIC_BASE_URL"] = service.url
            if key:
                environment["ANTHROPIC_API_KEY"] = key
        if settings is not None:
            folder = os.path.join(self.home.name, "config", "Quorvel", "brain")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "settings.json"), "w", encoding="utf-8") as f:
                json.dump(settings, f)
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
        self.port, self.token = int(fields["port"]), fields["token"]
        self.sock = socket.create_connection(("127.0.0.1", self.port), timeout=60)
        self.buffer = b""
        self.next_id = 1
        self.events = []
        self.connect()

    def connect(self):
        """(Re)opens the connection and authenticates it."""
        if self.buffer or self.sock.fileno() < 0:
            self.sock = socket.create_connection(("127.0.0.1", self.port), timeout=60)
            self.buffer = b""
        auth = self.request("auth", {"token": self.token})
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

    def turn(self, method, params, answer=None, timeout=60):
        """Starts a turn and reads until its end event: (end event, every event meanwhile,
        the daw_requests it made). `answer(request)` gives each daw_request's result
        (default {"ok": true})."""
        ack = self.request(method, params, timeout)
        seen, asked = [], []
        while True:
            msg = self.events.pop(0) if self.events else self.read(timeout)
            if "daw_request" in msg:
                asked.append(msg)
                result = answer(msg) if answer else {"ok": True}
                self.send({"daw_reply": msg["daw_request"], "result": result})
                continue
            seen.append(msg)
            if msg.get("run_id") == ack["run_id"] and msg.get("event") in ("chat_done", "run_failed", "mcp_done", "run_done"):
                return msg, seen, asked

    def chat(self, message, snapshot=None, answer=None, **params):
        """A chat turn in agent mode on the given snapshot (sent first as edit_state)."""
        if snapshot is not None:
            self.notify("edit_state", snapshot)
        full = {"message": message, "mode": "agent", "effort": "medium", "model": "claude-sonnet-5-5",
                "session_id": "s1"}
        full.update(params)
        return self.turn("chat", full, answer)
