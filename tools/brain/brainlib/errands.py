"""The Engineer's own errands: Auto Mix, mix runs, advice and the undo of its turns.

Turns (run, auto_mix, advise) run on a thread of their own, as a chat does; every command a
turn has the window run is written in the ledger under the turn's gesture, so `undo` can take
the turn back through the window's own edit.undo and say what it took back."""

import json
import time

from . import automix, ledger, mixrun, turns

UNDO_WAIT_S = 120.0


def project_of(connection):
    return str(connection.project or "")


class Tracked:
    """The connection as a turn sees it: every command that lands is noted in the turn's run."""

    def __init__(self, connection, run, snapshot):
        self._connection = connection
        self._run = run
        self._snapshot = snapshot
        self._gains = gains_of(snapshot)
        self._refused = []

    def __getattr__(self, name):
        return getattr(self._connection, name)

    def ask_daw(self, control, command, args, turn, run_id):
        sent_on = self._connection.snapshot or self._snapshot
        result = self._connection.ask_daw(control, command, args, turn, run_id)
        if result is None or not isinstance(args, dict):
            return result
        ok, error = turns.result_ok(result)
        track = str(args.get("track", "") or "")
        move = ledger.move_of(command, args, self._gains.get(track))
        if ok:
            ledger.LEDGER.landed(self._run, command, args, move, sent_on)
            if command == "track.set_gain" and isinstance(args.get("gain_db"), (int, float)):
                self._gains[track] = float(args["gain_db"])
        elif move is not None:
            self._refused.append("%s%s: %s" % (track + " " if track else "", command, error or "refused"))
        return result

    def moves(self):
        """The moves that landed so far in this turn."""
        return list(self._run.moves)

    def refusals(self):
        """The changes the window refused so far in this turn."""
        return list(self._refused)


def gains_of(snapshot):
    gains = {}
    snapshot = snapshot if isinstance(snapshot, dict) else {}
    for record in (snapshot.get("tracks") or []) + [snapshot.get("master")]:
        if isinstance(record, dict) and isinstance(record.get("gain_db"), (int, float)):
            gains[str(record.get("name", ""))] = float(record["gain_db"])
    return gains


def tracked(connection, control, snapshot, kind, work):
    """Runs a turn's work with its commands noted; its end carries the turn's gesture once a
    command landed."""
    run = ledger.LEDGER.start(project_of(connection), control.run_id, kind, lambda: connection.lost)
    end = work(Tracked(connection, run, snapshot))
    if isinstance(end, dict) and end.get("event") != "run_failed" and run.commands:
        end["gesture"] = run.gesture
    return end


def run_chat(connection, control, params, snapshot, brain_folder):
    return tracked(connection, control, snapshot, "chat",
                   lambda c: connection.shared.engineer.chat(c, control, params, snapshot, brain_folder))


TURNS = {
    "auto_mix": lambda c, control, p, s: tracked(c, control, s, "auto_mix",
                                                 lambda t: automix.auto_mix(t, control, p, s)),
    "run": lambda c, control, p, s: tracked(c, control, s, "run", lambda t: mixrun.run(t, control, p, s)),
    "advise": lambda c, control, p, s: mixrun.advise(c, control, p, s),
}


# --- plain requests

def ask_inline(connection, command, args, wait_s=UNDO_WAIT_S):
    """Runs a command in the window from a plain request (the reading thread waits itself):
    the command's result, or None when the window did not answer."""
    with connection.state_lock:
        request = connection.next_request
        connection.next_request += 1
    connection.send({"daw_request": request, "command": command, "args": args, "turn": 0})
    deadline = time.monotonic() + wait_s
    held = []
    try:
        while time.monotonic() < deadline:
            line = connection.read_line(deadline - time.monotonic())
            if line is None:
                raise OSError("peer closed")
            if not line:
                continue
            try:
                msg = json.loads(line)
            except ValueError:
                continue
            if isinstance(msg, dict) and msg.get("daw_reply") == request:
                return msg.get("result")
            if isinstance(msg, dict) and msg.get("method") == "edit_state" and "id" not in msg:
                connection.handle(line)         # the project as the command left it
                continue
            if isinstance(msg, dict) and "daw_reply" in msg and "method" not in msg:
                connection.deliver_reply(msg)       # a running turn's command
                continue
            if isinstance(msg, dict) and "daw_ack" in msg:
                continue
            held.append(line)
        return None
    finally:
        connection.pending = held + connection.pending


def undo(connection, params):
    gesture = str(params.get("gesture", "") or "")
    run = ledger.LEDGER.find(project_of(connection), gesture)
    answer = {"moves": [], "notes": [], "cost_usd": 0, "daw_ops_undone": 0, "daw_ops_pending": 0}
    if run is None:
        return dict(answer, refused="nothing to undo" if not gesture else "no run of the Engineer is named " + gesture)
    if run.undone:
        return dict(answer, refused="that run was already taken back")
    if not run.commands:
        return dict(answer, refused="that run changed nothing, so there is nothing to undo")
    result = ask_inline(connection, "edit.undo", {"expect_agent": True, "turn": run.run_id})
    if not isinstance(result, dict):
        return dict(answer, refused="the window did not answer the undo", daw_ops_pending=len(run.commands))
    refused = result.get("ok", True) is False or bool(result.get("refused"))
    if refused:
        # Something was edited on top of the run's timeline edit: the run's settings go back
        # one by one where they still hold what the run left, and the user's own edits stay.
        refusal = str(result.get("error") or result.get("refused") or "the window refused the undo")
    elif result.get("timeline") == "none":
        refusal = "everything that run changed was changed again since, so it was left as it is"
    else:
        refusal = ""
    # The faders are no step of the edit's undo history, so after the window's undo too the
    # settings it did not take back go back by commands.
    done = put_back_by_commands(connection, run)
    if refusal and not done:
        return dict(answer, refused=refusal, daw_ops_pending=len(run.commands))
    run.undone = True
    remeasure(connection, run)
    if not refusal and result.get("timeline") != "none":
        levels = sum(1 for m in run.moves if m.get("type") == "gain")
        return dict(answer, undone={"gesture": run.gesture, "proposals": len(run.moves) - levels, "levels": levels,
                                    "scope": "run"}, daw_ops_undone=len(run.commands))
    undone = pending = 0
    for key, args in run.commands:
        settings = [s for s, _ in ledger.settings_of(key, args)]
        if settings and all(s in done for s in settings):
            undone += 1
        else:
            pending += 1
    levels = sum(1 for s in done if s[0] == "gain")
    return dict(answer, undone={"gesture": run.gesture, "proposals": len(done) - levels, "levels": levels,
                                "scope": "run"}, daw_ops_undone=undone, daw_ops_pending=pending)


def remeasure(connection, run):
    if run.measured:
        # The whole-mix measures of the run set the master's make-up for the mix they heard;
        # measuring the mix as it is again puts the make-up back in line with it.
        ask_inline(connection, "mix.measure", {})


def put_back_by_commands(connection, run):
    """Puts each setting the run changed back to its value before the run, unless it holds
    something else now (the window's undo took it back, or the user changed it since):
    the settings put back."""
    now = connection.snapshot
    done = set()
    for setting, left in run.after.items():
        before = run.before.get(setting)
        if before is None or not ledger.same_value(ledger.value_in(now, setting), left):
            continue
        key, args = ledger.put_back(setting, before)
        if turns.result_ok(ask_inline(connection, key, args))[0]:
            done.add(setting)
    return done


def recover_inflight(connection, params):
    return {"moves": ledger.LEDGER.inflight(project_of(connection))}


# method -> handler(connection, params) -> result
METHODS = {"undo": undo, "recover_inflight": recover_inflight}


def on_edit_state(connection, snapshot):
    """Called with every project snapshot the window sends."""
