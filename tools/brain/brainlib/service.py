"""The language-model service: Anthropic's Messages interface over HTTPS, urllib only.

A message is streamed on a thread of its own, so the turn that waits for it can be ended
at once by a cancel whatever the service is doing; the stream's socket is then shut."""

import json
import queue
import socket
import threading
import urllib.error
import urllib.parse
import urllib.request

API_VERSION = "2023-06-01"
CONNECT_TIMEOUT_S = 60.0

# Dollars per million tokens (input, output) by model family; the spend is an estimate.
PRICES = {"opus": (5.0, 25.0), "sonnet": (3.0, 15.0), "haiku": (1.0, 5.0)}


class ServiceError(Exception):
    """The service's refusal or an unreachable service: its text and whether a retry may help."""

    def __init__(self, text, retryable, status=0, kind=""):
        super().__init__(text)
        self.text = text
        self.retryable = retryable
        self.status = status
        self.kind = kind


class Cancelled(Exception):
    pass


def headers(key):
    return {"x-api-key": key, "anthropic-version": API_VERSION, "content-type": "application/json",
            "accept": "application/json"}


def retryable_status(status):
    return status in (408, 409, 429) or status >= 500


def error_from_http(e):
    """A ServiceError from an HTTP error answer, worded with the service's own message."""
    kind, message = "", ""
    try:
        body = json.loads(e.read().decode("utf-8", errors="replace"))
        err = body.get("error", {}) if isinstance(body, dict) else {}
        if isinstance(err, dict):
            kind = str(err.get("type", ""))
            message = str(err.get("message", ""))
    except (ValueError, OSError, AttributeError):
        pass
    if not message:
        message = "the service answered HTTP %d" % e.code
    if e.code == 401 or kind == "authentication_error":
        text = "Anthropic refused the key: " + message
    elif e.code == 529 or kind == "overloaded_error":
        text = "Anthropic is overloaded right now: " + message
    else:
        text = "Anthropic: " + message
    return ServiceError(text, retryable_status(e.code) or kind in ("overloaded_error", "api_error"), e.code, kind)


def error_from_event(data):
    err = data.get("error", {}) if isinstance(data, dict) else {}
    kind = str(err.get("type", "")) if isinstance(err, dict) else ""
    message = str(err.get("message", "")) if isinstance(err, dict) else ""
    text = ("Anthropic is overloaded right now: " if kind == "overloaded_error" else "Anthropic: ") + (message or kind or "error")
    return ServiceError(text, kind in ("overloaded_error", "api_error", "rate_limit_error"), 0, kind)


def unreachable(base, reason):
    return ServiceError("couldn't reach Anthropic at %s: %s" % (base, reason), True)


def open_url(request, timeout):
    """Opens the request; an address on this computer is reached directly, never through a
    proxy the environment names."""
    host = urllib.parse.urlsplit(request.full_url).hostname or ""
    if host in ("127.0.0.1", "localhost", "::1"):
        return urllib.request.build_opener(urllib.request.ProxyHandler({})).open(request, timeout=timeout)
    return urllib.request.urlopen(request, timeout=timeout)


def check_key(base, key, timeout=30.0):
    """Asks the service for one model with the key: None when it is accepted, else the
    ServiceError saying why not."""
    request = urllib.request.Request(base + "/v1/models?limit=1", headers=headers(key), method="GET")
    try:
        with open_url(request, timeout) as answer:
            answer.read()
        return None
    except urllib.error.HTTPError as e:
        return error_from_http(e)
    except (urllib.error.URLError, OSError, ValueError) as e:
        return unreachable(base, getattr(e, "reason", e))


def cost_of(model, usage):
    """The estimated dollars a message's usage cost."""
    if not isinstance(usage, dict):
        return 0.0
    family = next((f for f in PRICES if f in str(model)), "sonnet")
    price_in, price_out = PRICES[family]
    plain = float(usage.get("input_tokens") or 0)
    written = float(usage.get("cache_creation_input_tokens") or 0)
    read = float(usage.get("cache_read_input_tokens") or 0)
    out = float(usage.get("output_tokens") or 0)
    return (plain * price_in + written * price_in * 1.25 + read * price_in * 0.1 + out * price_out) / 1e6


class Stream:
    """One streamed message. `events()` yields ("text", str) while text arrives and ends
    with ("done", message) or raises ServiceError / Cancelled."""

    def __init__(self, base, key, body):
        self.base = base
        self.key = key
        self.body = dict(body, stream=True)
        self.queue = queue.Queue()
        self.cancelled = threading.Event()
        self.answer = None
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def cancel(self):
        self.cancelled.set()
        self.queue.put(("cancelled", None))
        answer = self.answer
        sock = getattr(getattr(getattr(answer, "fp", None), "raw", None), "_sock", None)
        if sock is not None:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def events(self):
        while True:
            kind, value = self.queue.get()
            if kind == "cancelled" or self.cancelled.is_set():
                raise Cancelled()
            if kind == "error":
                raise value
            yield kind, value
            if kind == "done":
                return

    # --- the reading thread

    def _run(self):
        data = json.dumps(self.body, separators=(",", ":")).encode("utf-8")
        request = urllib.request.Request(self.base + "/v1/messages", data=data, headers=headers(self.key), method="POST")
        try:
            self.answer = open_url(request, CONNECT_TIMEOUT_S)
            if self.cancelled.is_set():
                return
            self._read(self.answer)
        except urllib.error.HTTPError as e:
            self.queue.put(("error", error_from_http(e)))
        except ServiceError as e:
            self.queue.put(("error", e))
        except (urllib.error.URLError, OSError, ValueError) as e:
            if not self.cancelled.is_set():
                self.queue.put(("error", unreachable(self.base, getattr(e, "reason", e))))
        finally:
            if self.answer is not None:
                try:
                    self.answer.close()
                except OSError:
                    pass

    def _read(self, answer):
        message = {"content": [], "stop_reason": None, "usage": {}}
        blocks = {}
        partial_json = {}
        event_name, data_lines = "", []
        for raw in answer:
            if self.cancelled.is_set():
                return
            line = raw.decode("utf-8", errors="replace").rstrip("\r\n")
            if line.startswith(":"):
                continue
            if line.startswith("event:"):
                event_name = line[6:].strip()
                continue
            if line.startswith("data:"):
                data_lines.append(line[5:].lstrip())
                continue
            if line or not data_lines:
                continue
            try:
                data = json.loads("\n".join(data_lines))
            except ValueError:
                data = {}
            data_lines = []
            kind = data.get("type", event_name) if isinstance(data, dict) else event_name
            if kind == "error":
                raise error_from_event(data)
            if kind == "message_start":
                start = data.get("message", {})
                message["id"] = start.get("id")
                message["model"] = start.get("model")
                message["usage"] = dict(start.get("usage") or {})
            elif kind == "content_block_start":
                index = data.get("index", len(blocks))
                blocks[index] = dict(data.get("content_block") or {})
                if blocks[index].get("type") == "tool_use":
                    partial_json[index] = ""
            elif kind == "content_block_delta":
                index = data.get("index", 0)
                delta = data.get("delta") or {}
                block = blocks.setdefault(index, {"type": "text", "text": ""})
                dtype = delta.get("type")
                if dtype == "text_delta":
                    block["text"] = block.get("text", "") + delta.get("text", "")
                    self.queue.put(("text", delta.get("text", "")))
                elif dtype == "input_json_delta":
                    partial_json[index] = partial_json.get(index, "") + delta.get("partial_json", "")
                elif dtype == "thinking_delta":
                    block["thinking"] = block.get("thinking", "") + delta.get("thinking", "")
                elif dtype == "signature_delta":
                    block["signature"] = block.get("signature", "") + delta.get("signature", "")
            elif kind == "content_block_stop":
                index = data.get("index", 0)
                if index in partial_json:
                    text = partial_json.pop(index)
                    try:
                        blocks[index]["input"] = json.loads(text) if text.strip() else {}
                    except ValueError:
                        blocks[index]["input"] = {}
            elif kind == "message_delta":
                delta = data.get("delta") or {}
                if "stop_reason" in delta:
                    message["stop_reason"] = delta.get("stop_reason")
                usage = data.get("usage") or {}
                message["usage"].update({k: v for k, v in usage.items() if v is not None})
            elif kind == "message_stop":
                break
        for index in sorted(partial_json):
            blocks[index]["input"] = {}
        message["content"] = [blocks[i] for i in sorted(blocks)]
        if message["stop_reason"] is None and not message["content"]:
            raise ServiceError("Anthropic ended the answer before it began", True)
        self.queue.put(("done", message))
