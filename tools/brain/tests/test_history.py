"""The conversation survives a reopen: the first turn of a session after a start carries
the earlier turns rebuilt from the transcript the window saved, within a budget."""

import json
import os
import sys
import unittest

from brainproc import Brain, Service
from test_requests import CATALOGUE

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from brainlib import history  # noqa: E402


def write_transcript(folder, session, entries):
    os.makedirs(os.path.join(folder, "chats"), exist_ok=True)
    with open(os.path.join(folder, "chats", session + ".json"), "w", encoding="utf-8") as f:
        f.write("[" + ",\n".join(json.dumps(e) for e in entries) + "]\n")


SAVED = [
    {"k": "user", "t": "Make the drums punchier"},
    {"k": "tool", "verb": "set", "target": "Drums", "was": "0 dB", "now": "+3 dB", "key": "track.set_gain",
     "failed": False, "detail": ""},
    {"k": "prose", "t": "I raised the drums by 3 dB."},
    {"k": "status", "t": "ready"},
    {"k": "user", "t": "And call the bass Sub"},
    {"k": "prose", "t": "Renamed Bass to Sub."},
]


class Rebuilt(unittest.TestCase):
    def test_a_saved_session_gives_alternating_turns_with_the_commands_it_ran(self):
        with Brain() as brain:
            write_transcript(brain.project, "s17", SAVED)
            messages = history.rebuilt(brain.project, "s17", "next", 10000)
        self.assertEqual([m["role"] for m in messages], ["user", "assistant"] * 2)
        self.assertEqual(messages[0]["content"], "Make the drums punchier")
        self.assertIn("track.set_gain", messages[1]["content"])
        self.assertIn("I raised the drums by 3 dB.", messages[1]["content"])
        self.assertEqual(messages[3]["content"], "Renamed Bass to Sub.")

    def test_a_turn_the_brain_answered_without_a_key_is_not_the_models(self):
        from brainlib import turns
        saved = [{"k": "user", "t": "Hello?"}, {"k": "prose", "t": turns.NO_MODEL + turns.KEY_HINT}] + SAVED
        with Brain() as brain:
            write_transcript(brain.project, "s18", saved)
            messages = history.rebuilt(brain.project, "s18", "next", 10000)
        self.assertEqual(messages[0]["content"], "Make the drums punchier")
        self.assertNotIn(turns.NO_MODEL, json.dumps(messages))
        self.assertEqual(len(messages), 4)

    def test_the_budget_condenses_the_oldest_turns_first_then_leaves_them_out(self):
        long_turns = []
        for i in range(30):
            long_turns += [{"k": "user", "t": ("request %d " % i) + "x" * 2000}, {"k": "prose", "t": "y" * 2000}]
        for budget, whole_last in ((100000, True), (3000, True), (800, False)):
            with self.subTest(budget=budget):
                messages = history.messages_for(history.turns_from(long_turns), budget)
                size = sum(len(m["content"]) for m in messages) // history.CHARS_PER_TOKEN
                self.assertLessEqual(size, budget)
                self.assertTrue(messages, "something of the conversation is kept")
                self.assertIn("request 29", messages[-2]["content"])
                self.assertEqual(len(messages[-2]["content"]) > 2000, whole_last)
                if budget == 3000:
                    self.assertTrue(messages[0]["content"].endswith("..."), "the oldest kept turn is condensed")
                    self.assertLess(len(messages), 60, "the oldest turns are left out")

    def test_ids_that_are_not_session_ids_read_nothing(self):
        for session in ("", "../etc", "s12/../../x", "S1", "s"):
            self.assertEqual(history.transcript_path("/tmp", session), "")


class AfterAReopen(unittest.TestCase):
    def test_the_next_request_after_a_start_carries_the_earlier_turns_once(self):
        with Service([{"text": "Sure."}]) as service, Brain(service=service) as brain:
            write_transcript(brain.project, "s42", SAVED + [{"k": "user", "t": "What did we do?"}])
            brain.request("hello", {"project": brain.project})
            end, _, _ = brain.chat("What did we do?", CATALOGUE, session_id="s42")
            self.assertEqual(end["event"], "chat_done", end)
            end, _, _ = brain.chat("Thanks", CATALOGUE, session_id="s42")
            first, second = service.messages()
            self.assertEqual((first["refused"], second["refused"]), ("", ""))
            sent = first["body"]["messages"]
            self.assertEqual(len(sent), 5)
            self.assertEqual(sent[0]["content"][0]["text"], "Make the drums punchier")
            self.assertEqual(sent[-1]["content"][-1]["text"], "What did we do?")
            again = second["body"]["messages"]
            self.assertEqual(len(again), 7, "the transcript is read once; the brain keeps the turns after")
            self.assertEqual(again[-3]["content"][0]["text"], "What did we do?")
            self.assertEqual(again[-2]["content"][0]["text"], "Sure.")


if __name__ == "__main__":
    unittest.main()
