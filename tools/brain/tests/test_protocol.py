"""The line protocol every part of the brain is reached by."""

import socket
import unittest

from brainproc import Brain


class LineProtocol(unittest.TestCase):
    def test_an_authenticated_connection_is_answered_and_an_unknown_method_named(self):
        with Brain() as brain:
            self.assertIn("api_key", brain.request("hello", {"project": brain.project}))
            unknown = brain.request_full("no_such_method")
            self.assertEqual(unknown["error"], "unknown method: no_such_method")
            self.assertFalse(unknown["retryable"])

    def test_a_wrong_token_is_refused_and_nothing_else_is_served(self):
        with Brain() as brain:
            other = Brain.__new__(Brain)
            other.sock = socket.create_connection(brain.sock.getpeername(), timeout=30)
            other.buffer, other.next_id, other.events = b"", 1, []
            try:
                self.assertEqual(other.request_full("auth", {"token": "0" * 32})["error"], "wrong token")
                self.assertEqual(other.request_full("hello")["error"], "not authenticated")
            finally:
                other.sock.close()


if __name__ == "__main__":
    unittest.main()
