"""A brain a window started ends with the window: when its connections have closed or its
heartbeat stopped, taking the heartbeat file with it; its test line recorder keeps no key."""

import hashlib
import os
import stat
import tempfile
import time
import unittest

from brainproc import Brain


def wait_for_exit(proc, limit_s):
    deadline = time.monotonic() + limit_s
    while proc.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    return proc.poll()


class WithItsWindow(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="brain-life-")
        self.heartbeat = os.path.join(self.folder.name, "temp_x.pelvaron-brain.hb")
        with open(self.heartbeat, "w"):
            pass

    def tearDown(self):
        self.folder.cleanup()

    def test_the_brain_ends_when_its_windows_connection_closes_and_removes_the_heartbeat(self):
        brain = Brain(env={"PELVARON_DAW_HEARTBEAT": self.heartbeat})
        try:
            brain.request("hello", {"project": brain.project})
            brain.sock.close()
            self.assertEqual(wait_for_exit(brain.proc, 30), 0)
            self.assertFalse(os.path.exists(self.heartbeat))
        finally:
            brain.close()

    def test_a_reconnect_within_the_grace_keeps_the_brain(self):
        brain = Brain(env={"PELVARON_DAW_HEARTBEAT": self.heartbeat})
        try:
            brain.sock.close()
            brain.connect()
            self.assertIsNone(wait_for_exit(brain.proc, 8))
            self.assertIn("api_key", brain.request("hello", {"project": brain.project}))
        finally:
            brain.close()

    def test_the_brain_ends_when_the_heartbeat_file_goes(self):
        brain = Brain(env={"PELVARON_DAW_HEARTBEAT": self.heartbeat})
        try:
            brain.request("hello", {"project": brain.project})
            time.sleep(1.5)             # the brain has seen the file once
            os.unlink(self.heartbeat)
            self.assertEqual(wait_for_exit(brain.proc, 30), 0)
        finally:
            brain.close()

    def test_without_a_window_the_brain_stays_after_its_connection_closes(self):
        brain = Brain()
        try:
            brain.sock.close()
            self.assertIsNone(wait_for_exit(brain.proc, 7))
        finally:
            brain.close()


class TheLineRecorder(unittest.TestCase):
    def test_it_is_private_and_never_holds_the_key(self):
        with tempfile.TemporaryDirectory() as where:
            record = os.path.join(where, "lines.jsonl")
            with Brain(env={"PELVARON_STANDIN_RECORD": record}) as brain:
                brain.request("set_api_key", {"key": "sk-ant-secret-Zq7"})
                brain.request("hello", {"project": brain.project})
                with open(record, "r", encoding="utf-8") as f:
                    text = f.read()
                self.assertNotIn("sk-ant-secret-Zq7", text)
                self.assertIn("sha256:" + hashlib.sha256(b"sk-ant-secret-Zq7").hexdigest(), text)
                self.assertEqual(stat.S_IMODE(os.stat(record).st_mode), 0o600)


if __name__ == "__main__":
    unittest.main()
