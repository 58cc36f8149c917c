"""Each fault of the service ends a turn cleanly and says what happened: a cut answer, a
busy service asked again, a refused key, a refusal, tool input that does not parse or does
not fit its command, the round limit."""

import json
import time
import unittest

from brainproc import Brain, Service
from test_requests import CATALOGUE

TEMPO = {"name": "tempo__set", "input": {"bpm": 98}}


def notices(events):
    return [e.get("text", "") for e in events if e.get("type") == "chat_notice"]


class CutAnswers(unittest.TestCase):
    def test_an_answer_cut_short_ends_as_a_retryable_failure_that_says_so_and_runs_nothing(self):
        cases = [
            ("cut in the text", {"text": "Setting the tempo to", "cut": "text"}),
            ("cut in a tool call", {"text": "Setting.", "tools": [TEMPO], "cut": "tool"}),
            ("cut inside a chunk", {"text": "Setting.", "tools": [TEMPO], "cut_chunk": True}),
            ("cut before any block", {"cut": "start"}),
            ("silent past the limit", {"text": "Setting.", "stall_ms": 4000}),
        ]
        for name, answer in cases:
            with self.subTest(name), Service([answer]) as service, \
                    Brain(service=service, settings={"silence_s": 1}) as brain:
                started = time.monotonic()
                end, events, asked = brain.chat("tempo 98", CATALOGUE)
                self.assertEqual(end["event"], "run_failed", end)
                self.assertIn("cut off", end["error"])
                self.assertNotIn("couldn't reach", end["error"])
                self.assertTrue(end["retryable"])
                self.assertEqual(asked, [], "a cut answer runs none of its tool calls")
                self.assertLess(time.monotonic() - started, 30)

    def test_a_cut_after_commands_ran_keeps_them_and_lists_them(self):
        with Service([{"text": "Setting.", "tools": [TEMPO]}, {"text": "And now", "cut": "text"}]) as service, \
                Brain(service=service) as brain:
            end, _, asked = brain.chat("tempo 98", CATALOGUE)
            self.assertEqual(end["event"], "run_failed", end)
            self.assertEqual([a["command"] for a in asked], ["tempo.set"])
            self.assertIn("tempo.set", end["error"])
            self.assertEqual(end["commands_run"], 1)

    def test_the_message_sent_again_after_a_cut_tells_the_model_what_the_cut_attempt_ran(self):
        add = {"name": "track__add_midi", "input": {"name": "Bass Synth"}}
        answers = [{"text": "Adding.", "tools": [add]}, {"text": "And now", "cut": "text"}, {"text": "Bass Synth is in."}]
        with Service(answers) as service, Brain(service=service) as brain:
            first, _, asked = brain.chat("add a bass synth", CATALOGUE)
            self.assertEqual(first["event"], "run_failed", first)
            self.assertEqual([a["command"] for a in asked], ["track.add_midi"])
            again, _, asked_again = brain.chat("add a bass synth", CATALOGUE)
            self.assertEqual(again["event"], "chat_done", again)
            self.assertEqual(asked_again, [])
            sent = service.bodies()[-1]["messages"][-1]["content"]
            text = " ".join(b.get("text", "") for b in sent if b.get("type") == "text")
            self.assertIn("add a bass synth", text)
            self.assertIn('cut off after it had already run these commands', text)
            self.assertIn('track.add_midi {"name":"Bass Synth"}', text)
            # Told once: a further message goes as it is.
            brain.chat("add a bass synth", CATALOGUE)
            self.assertNotIn("cut off", json.dumps(service.bodies()[-1]["messages"][-1]))

    def test_an_error_event_mid_stream_says_the_service_was_overloaded(self):
        with Service([{"text": "Hm", "stream_error": {"type": "overloaded_error", "message": "Overloaded"}}]) as service, \
                Brain(service=service) as brain:
            end, _, _ = brain.chat("tempo 98", CATALOGUE)
            self.assertEqual(end["event"], "run_failed")
            self.assertIn("overloaded", end["error"])


class ToolInput(unittest.TestCase):
    def test_input_that_does_not_parse_or_fit_runs_nothing_and_goes_back_as_an_error(self):
        cases = [
            ("not JSON", {"tools": [TEMPO], "bad_tool_json": True}, "not JSON"),
            ("a missing argument", {"tools": [{"name": "tempo__set", "input": {}}]}, "needs \"bpm\""),
            ("out of range", {"tools": [{"name": "tempo__set", "input": {"bpm": 5000}}]}, "at most 999"),
            ("the wrong type", {"tools": [{"name": "tempo__set", "input": {"bpm": "fast"}}]}, "must be a number"),
            ("an unknown argument", {"tools": [{"name": "track__add_midi", "input": {"nmae": "Keys"}}]}, "no argument \"nmae\""),
        ]
        for name, answer, why in cases:
            with self.subTest(name), Service([dict(answer, text="Trying."), {"text": "Sorry."}]) as service, \
                    Brain(service=service) as brain:
                end, events, asked = brain.chat("do it", CATALOGUE)
                self.assertEqual(end["event"], "chat_done", end)
                self.assertEqual(asked, [])
                # The feed has a line for the refused call.
                self.assertTrue(any("was refused: Nothing ran" in n for n in notices(events)), notices(events))
                second = service.messages()[1]
                self.assertEqual(second["refused"], "")
                result = second["body"]["messages"][-1]["content"][0]
                self.assertEqual(result["type"], "tool_result")
                self.assertTrue(result["is_error"])
                self.assertIn(why, result["content"])
                self.assertIn("Nothing ran", result["content"])


class BusyService(unittest.TestCase):
    def test_a_busy_service_is_asked_again_after_the_wait_it_names_and_the_feed_says_so(self):
        busy = {"status": 429, "retry_after": 1, "error": {"type": "rate_limit_error", "message": "Rate limited"}}
        with Service([busy, busy, {"text": "Done."}]) as service, Brain(service=service) as brain:
            started = time.monotonic()
            end, events, _ = brain.chat("hello", CATALOGUE)
            self.assertEqual(end["event"], "chat_done", end)
            self.assertEqual(end["reply"], "Done.")
            self.assertGreaterEqual(time.monotonic() - started, 2.0, "each retry waits the retry-after")
            said = notices(events)
            self.assertEqual(len(said), 2, said)
            self.assertTrue(all("retrying in 1 s" in s for s in said), said)

    def test_an_answer_asked_again_after_an_error_mid_stream_shows_its_words_once(self):
        broken = {"text": "The tempo is now", "stream_error": {"type": "overloaded_error", "message": "Overloaded"}}
        with Service([broken, {"text": "The tempo is now 98 BPM."}]) as service, Brain(service=service) as brain:
            end, events, _ = brain.chat("hello", CATALOGUE)
        self.assertEqual(end["event"], "chat_done", end)
        streamed = "".join(e["text"] for e in events if e.get("type") == "chat_delta")
        self.assertEqual(streamed, "The tempo is now 98 BPM.")

    def test_an_overloaded_service_is_asked_three_times_more_then_the_turn_fails_retryable(self):
        with Service([{"status": 529, "retry_after": 0, "error": {"type": "overloaded_error",
                                                                  "message": "Overloaded"}}]) as service, \
                Brain(service=service) as brain:
            end, events, _ = brain.chat("hello", CATALOGUE)
            self.assertEqual(end["event"], "run_failed")
            self.assertIn("overloaded", end["error"])
            self.assertTrue(end["retryable"])
            self.assertEqual(len(service.messages()), 4)
            self.assertEqual(len(notices(events)), 3)

    def test_a_refused_request_is_not_asked_again(self):
        with Service([{"status": 400, "error": {"type": "invalid_request_error", "message": "bad"}}]) as service, \
                Brain(service=service) as brain:
            end, _, _ = brain.chat("hello", CATALOGUE)
            self.assertEqual(end["event"], "run_failed")
            self.assertFalse(end["retryable"])
            self.assertEqual(len(service.messages()), 1)


class TheWindow(unittest.TestCase):
    def test_a_command_the_window_never_answers_ends_its_wait_within_the_limit(self):
        with Service([{"text": "Setting.", "tools": [TEMPO]}, {"text": "It did not answer."}]) as service, \
                Brain(service=service, settings={"command_wait_s": 1}) as brain:
            brain.notify("edit_state", CATALOGUE)
            ack = brain.request("chat", {"message": "tempo", "mode": "agent", "session_id": "s1"})
            while True:
                msg = brain.events.pop(0) if brain.events else brain.read(30)
                if msg.get("event") in ("chat_done", "run_failed") and msg.get("run_id") == ack["run_id"]:
                    break
            self.assertEqual(msg["event"], "chat_done", msg)
            result = service.messages()[1]["body"]["messages"][-1]["content"][0]
            self.assertTrue(result["is_error"])
            self.assertIn("no answer to tempo.set within 1 s", result["content"])


class KeyAndRefusal(unittest.TestCase):
    def test_a_key_the_service_refuses_in_a_turn_reads_as_refused_until_another_is_set(self):
        with Service([{"text": "hi"}], keys=("sk-ant-other",)) as service, Brain(service=service) as brain:
            self.assertFalse(brain.request("hello", {"project": brain.project})["api_key"]["refused"])
            end, _, _ = brain.chat("hello", CATALOGUE)
            self.assertEqual(end["event"], "run_failed")
            self.assertIn("refused the key", end["error"])
            self.assertTrue(end["api_key"]["refused"])
            self.assertEqual(len(service.messages()), 1, "a refused key is not tried again")
            self.assertTrue(brain.request("hello", {"project": brain.project})["api_key"]["refused"])
            saved = brain.request("set_api_key", {"key": "sk-ant-other"})
            self.assertTrue(saved["ok"])
            self.assertFalse(saved["refused"])

    def test_a_refusal_says_the_model_declined(self):
        with Service([{"text": "", "stop_reason": "refusal"}]) as service, Brain(service=service) as brain:
            end, _, _ = brain.chat("hello", CATALOGUE)
            self.assertEqual(end["event"], "chat_done")
            self.assertIn("declined", end["reply"])

    def test_the_round_limit_says_so_and_lets_the_model_answer_once_more_without_tools(self):
        with Service([{"text": "Again.", "tools": [TEMPO]}, {"text": "Again.", "tools": [TEMPO]},
                      {"text": "I set the tempo twice."}]) as service, \
                Brain(service=service, settings={"max_tool_rounds": 2}) as brain:
            end, _, asked = brain.chat("tempo", CATALOGUE)
            self.assertEqual(end["event"], "chat_done", end)
            self.assertEqual(len(asked), 2)
            self.assertEqual(end["stop_reason"], "round limit")
            self.assertIn("2 rounds", end["reply"])
            self.assertIn("I set the tempo twice.", end["reply"])
            last = service.messages()[-1]
            self.assertEqual(last["refused"], "")
            self.assertEqual(last["body"]["tool_choice"], {"type": "none"})
            self.assertEqual(len(service.messages()), 3)


if __name__ == "__main__":
    unittest.main()
