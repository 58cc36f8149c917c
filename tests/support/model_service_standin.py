#!/usr/bin/env python3
"""A stand-in of the language-model service for the brain's tests, on 127.0.0.1 only.

Usage: model_service_standin.py SCRIPT RECORD

Speaks the service's messages interface: GET /v1/models checks the key, POST /v1/messages
answers (streamed as server-sent events when the request asks for it) with the script's
answers in turn. Every request is appended to RECORD as one JSON line: the path, the
version header, a digest of the key (never the key itself) and the body. Prints
"PORT <n>" once it listens. After each message answer it records {"answered": n, "ms": the
time it spent on the request}.

The script (JSON):
{
  "keys": ["sk-good"],              accepted keys; any other is refused with 401
  "cycle": false,                   the answers start again after the last (else the last repeats)
  "answers": [                      one per message request, in order (the last repeats)
    { "text": "streamed reply", "chunks": 3, "tools": [{"name": "tempo__set", "input": {"bpm": 98}}],
      "stop_reason": "tool_use", "delay_ms": 0, "chunk_delay_ms": 0, "hold_until_file": "/path",
      "status": 529, "error": {"type": "overloaded_error", "message": "Overloaded"},
      "usage": {"input_tokens": 1000, "output_tokens": 50} }
  ]
}
"""

import hashlib
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SCRIPT = {}
RECORD = ""
LOCK = threading.Lock()
COUNT = {"messages": 0}


def record(entry):
    with LOCK, open(RECORD, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


def key_digest(key):
    return hashlib.sha256(key.encode("utf-8")).hexdigest() if key else ""


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def key_refusal(self):
        key = self.headers.get("x-api-key", "")
        if key in SCRIPT.get("keys", []):
            return False
        self.answer_json(401, {"type": "error", "error": {"type": "authentication_error",
                                                           "message": "invalid x-api-key"}})
        return True

    def answer_json(self, status, body):
        data = json.dumps(body).encode("utf-8")
        self.send_response(status)
        self.send_header("content-type", "application/json")
        self.send_header("content-length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def note(self, body):
        record({"path": self.path, "method": self.command, "version": self.headers.get("anthropic-version", ""),
                "key_sha256": key_digest(self.headers.get("x-api-key", "")), "body": body})

    def do_GET(self):
        self.note(None)
        if not self.path.startswith("/v1/models"):
            self.answer_json(404, {"type": "error", "error": {"type": "not_found_error", "message": "no such path"}})
        elif not self.key_refusal():
            self.answer_json(200, {"data": [{"id": "claude-sonnet-5-5", "type": "model"}], "has_more": False})

    def do_POST(self):
        started = time.monotonic()
        length = int(self.headers.get("content-length", "0") or 0)
        try:
            body = json.loads(self.rfile.read(length).decode("utf-8"))
        except ValueError:
            body = None
        self.note(body)
        if self.path != "/v1/messages":
            self.answer_json(404, {"type": "error", "error": {"type": "not_found_error", "message": "no such path"}})
            return
        if self.key_refusal():
            return
        answers = SCRIPT.get("answers") or [{"text": "done"}]
        with LOCK:
            n = COUNT["messages"]
            COUNT["messages"] += 1
        plan = answers[n % len(answers) if SCRIPT.get("cycle") else min(n, len(answers) - 1)]
        if plan.get("delay_ms"):
            time.sleep(plan["delay_ms"] / 1000.0)
        if plan.get("hold_until_file"):
            deadline = time.time() + 120
            while not os.path.exists(plan["hold_until_file"]) and time.time() < deadline:
                time.sleep(0.01)
        if plan.get("status"):
            self.answer_json(plan["status"], {"type": "error", "error": plan.get("error", {"type": "api_error",
                                                                                          "message": "error"})})
            return
        try:
            if isinstance(body, dict) and body.get("stream"):
                self.stream(plan, body)
            else:
                self.answer_json(200, self.whole(plan, body))
        except OSError:
            pass                            # the brain hung up (a cancel)
        record({"answered": n, "ms": (time.monotonic() - started) * 1000.0})

    def blocks(self, plan):
        made = []
        if plan.get("text"):
            made.append({"type": "text", "text": plan["text"]})
        for i, tool in enumerate(plan.get("tools", [])):
            made.append({"type": "tool_use", "id": "toolu_%d_%d" % (COUNT["messages"], i), "name": tool["name"],
                         "input": tool.get("input", {})})
        return made

    def stop_reason(self, plan):
        return plan.get("stop_reason", "tool_use" if plan.get("tools") else "end_turn")

    def whole(self, plan, body):
        return {"id": "msg_standin", "type": "message", "role": "assistant", "model": (body or {}).get("model"),
                "content": self.blocks(plan), "stop_reason": self.stop_reason(plan),
                "usage": plan.get("usage", {"input_tokens": 100, "output_tokens": 10})}

    def event(self, name, data, pause=0.0):
        self.wfile.write(("event: %s\ndata: %s\n\n" % (name, json.dumps(data))).encode("utf-8"))
        self.wfile.flush()
        if pause:
            time.sleep(pause)

    def stream(self, plan, body):
        self.send_response(200)
        self.send_header("content-type", "text/event-stream")
        self.send_header("connection", "close")
        self.end_headers()
        self.close_connection = True
        pause = plan.get("chunk_delay_ms", 0) / 1000.0
        usage = plan.get("usage", {"input_tokens": 100, "output_tokens": 10})
        self.event("message_start", {"type": "message_start", "message": {
            "id": "msg_standin", "type": "message", "role": "assistant", "model": body.get("model"), "content": [],
            "stop_reason": None, "usage": {"input_tokens": usage.get("input_tokens", 0), "output_tokens": 1}}})
        self.wfile.write(b": ping\n\n")
        for index, block in enumerate(self.blocks(plan)):
            if block["type"] == "text":
                self.event("content_block_start", {"type": "content_block_start", "index": index,
                                                   "content_block": {"type": "text", "text": ""}})
                text, pieces = block["text"], max(1, int(plan.get("chunks", 3)))
                size = max(1, -(-len(text) // pieces))
                for at in range(0, len(text), size):
                    self.event("content_block_delta", {"type": "content_block_delta", "index": index,
                                                       "delta": {"type": "text_delta", "text": text[at:at + size]}}, pause)
            else:
                self.event("content_block_start", {"type": "content_block_start", "index": index, "content_block": {
                    "type": "tool_use", "id": block["id"], "name": block["name"], "input": {}}})
                whole = json.dumps(block["input"])
                half = len(whole) // 2
                for part in (whole[:half], whole[half:]):
                    self.event("content_block_delta", {"type": "content_block_delta", "index": index,
                                                       "delta": {"type": "input_json_delta", "partial_json": part}}, pause)
            self.event("content_block_stop", {"type": "content_block_stop", "index": index})
        if plan.get("stream_error"):
            self.event("error", {"type": "error", "error": plan["stream_error"]})
            return
        self.event("message_delta", {"type": "message_delta", "delta": {"stop_reason": self.stop_reason(plan)},
                                     "usage": {"output_tokens": usage.get("output_tokens", 0)}})
        self.event("message_stop", {"type": "message_stop"})


def main(argv):
    global SCRIPT, RECORD
    with open(argv[1], "r", encoding="utf-8") as f:
        SCRIPT = json.load(f)
    RECORD = argv[2]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main(sys.argv)
