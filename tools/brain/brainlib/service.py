"""The language-model service: Anthropic's Messages interface over HTTPS, urllib only.

A message is streamed on a thread of its own, so the turn that waits for it can be ended
at once by a cancel whatever the service is doing; the stream's socket is then shut."""

import http.client
import json
import queue
import socket
import threading
import urllib.error
import urllib.parse
import urllib.request

API_VERSION = "2023-06-01"
CONNECT_TIMEOUT_S = 60.0
SILENCE_LIMIT_S = 90.0          # an answer that stays silent this long (no event, no ping) was cut off

# Dollars per million tokens by model family: input, output, cache read, 5-minute cache write.
# Haiku's prompts past 100 000 input tokens cost more (its second row). Fast output costs twice
# as much. The spend is an estimate.
PRICES = {"opus": (4.0, 20.0, 0.20, 5.0), "sonnet": (2.0, 10.0, 0.20, 2.50), "haiku": (0.10, 0.50, 0.01, 0.125)}
LONG_PROMPT_PRICES = {"haiku": (100000, (0.50, 2.50, 0.05, 0.625))}
FAST_PRICE_FACTOR = 2.0
CUT_OFF = "Anthropic's answer was cut off before it ended"


class ServiceError(Exception):
    """The service's refusal or an unreachable service: its text and whether a retry may help."""

    def __init__(self, text, retryable, status=0, kind="", retry_after=None, partial=None):
        super().__init__(text)
        self.text = text
        self.retryable = retryable
        self.status = status
        self.kind = kind
        self.retry_after = retry_after      # seconds the service asked us to wait, when it said
        self.partial = partial              # what a cut answer had brought (a message) before it ended

    def resendable(self):
        """Whether the same request may simply go again: the service was busy or failed
        before it answered (never a cut answer, a refused key or a refused request)."""
        return self.status in (429, 500, 502, 503, 504, 529) or self.kind in ("overloaded_error", "rate_limit_error",
                                                                              "api_error")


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
    retry_after = None
    try:
        given = e.headers.get("retry-after") if e.headers is not None else None
        retry_after = max(0.0, float(given)) if given not in (None, "") else None
    except (TypeError, ValueError, AttributeError):
        retry_after = None
    return ServiceError(text, retryable_status(e.code) or kind in ("overloaded_error", "api_error"), e.code, kind,
                        retry_after)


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


def cost_of(model, usage, fast=False):
    """The estimated dollars a message's usage cost: plain input, cache reads and writes and
    output each at its own price."""
    if not isinstance(usage, dict):
        return 0.0

    def tokens(name):
        try:
            return max(0.0, float(usage.get(name) or 0))
        except (TypeError, ValueError):
            return 0.0

    family = next((f for f in PRICES if f in str(model)), "sonnet")
    plain, written = tokens("input_tokens"), tokens("cache_creation_input_tokens")
    read, out = tokens("cache_read_input_tokens"), tokens("output_tokens")
    prices = PRICES[family]
    if family in LONG_PROMPT_PRICES and plain + written + read > LONG_PROMPT_PRICES[family][0]:
        prices = LONG_PROMPT_PRICES[family][1]
    price_in, price_out, price_read, price_write = prices
    cost = (plain * price_in + written * price_write + read * price_read + out * price_out) / 1e6
    return cost * (FAST_PRICE_FACTOR if fast and usage.get("speed", "fast") != "standard" else 1.0)


class Stream:
    """One streamed message. `events()` yields ("text", str) while text arrives and ends
    with ("done", message) or raises ServiceError / Cancelled.

    An answer is whole only once `message_stop` arrived: a body that ends before it, breaks
    off inside a chunk or stays silent past `silence_s` ends as a retryable ServiceError
    saying it was cut off, with what had arrived as its `partial`."""

    def __init__(self, base, key, body, silence_s=SILENCE_LIMIT_S):
        self.base = base
        self.key = key
        self.body = dict(body, stream=True)
        self.silence_s = silence_s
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
        self.message = {"content": [], "stop_reason": None, "usage": {}}
        try:
            self.answer = open_url(request, CONNECT_TIMEOUT_S)
        except urllib.error.HTTPError as e:
            self.queue.put(("error", error_from_http(e)))
            return
        except (urllib.error.URLError, OSError, ValueError, http.client.HTTPException) as e:
            if not self.cancelled.is_set():
                self.queue.put(("error", unreachable(self.base, getattr(e, "reason", e))))
            return
        try:
            if self.cancelled.is_set():
                return
            sock = getattr(getattr(getattr(self.answer, "fp", None), "raw", None), "_sock", None)
            if sock is not None:
                sock.settimeout(self.silence_s)
            self._read(self.answer)
        except ServiceError as e:
            self.queue.put(("error", e))
        except (OSError, ValueError, http.client.HTTPException) as e:
            # The service was reached and had begun to answer: whatever broke, the answer is cut.
            if not self.cancelled.is_set():
                why = "it went silent" if isinstance(e, socket.timeout) else "the connection broke"
                self.queue.put(("error", self._cut("%s (%s)" % (CUT_OFF, why))))
        finally:
            try:
                self.answer.close()
            except (OSError, http.client.HTTPException):
                pass

    def _cut(self, text):
        partial = dict(self.message, content=[b for b in self.message.get("content", [])])
        return ServiceError(text, True, 0, "cut", None, partial)

    def _read(self, answer):
        message = self.message
        blocks = {}
        partial_json = {}
        finished = set()            # blocks whose content_block_stop arrived
        bad_inputs = {}
        event_name, data_lines = "", []
        stopped = False

        def keep():
            message["content"] = [blocks[i] for i in sorted(blocks) if i in finished]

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
                keep()
                error = error_from_event(data)
                error.partial = dict(message)
                raise error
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
                finished.add(index)
                if index in partial_json:
                    text = partial_json.pop(index)
                    given, why = parse_tool_input(text)
                    blocks[index]["input"] = given if why is None else {}
                    if why is not None:
                        bad_inputs[str(blocks[index].get("id", ""))] = why
            elif kind == "message_delta":
                delta = data.get("delta") or {}
                if "stop_reason" in delta:
                    message["stop_reason"] = delta.get("stop_reason")
                usage = data.get("usage") or {}
                message["usage"].update({k: v for k, v in usage.items() if v is not None})
            elif kind == "message_stop":
                stopped = True
                break
        keep()
        if not stopped:
            if self.cancelled.is_set():
                return
            raise self._cut(CUT_OFF)
        message["bad_inputs"] = bad_inputs
        self.queue.put(("done", message))


def parse_tool_input(text):
    """The tool input the model streamed: (object, None), or (None, why it is no input)."""
    if not text.strip():
        return {}, None
    try:
        given = json.loads(text)
    except ValueError as e:
        return None, "the input is not JSON (%s)" % e
    if not isinstance(given, dict):
        return None, "the input is not a JSON object"
    return given, None
