"""The brain stays bounded however much it is asked: the readout holds the mix and one stem at a
time, analyses queue for a few workers, and the table of file digests keeps a fixed number."""

import os
import sys
import tempfile
import threading
import tracemalloc
import unittest

import numpy as np
from scipy.io import wavfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from brainlib import analysis, listening  # noqa: E402

RATE = 48000


class Bounded(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def stem(self, name, seconds, frequency, channels=2, rate=RATE):
        t = np.arange(int(seconds * rate), dtype=np.float32) / rate
        tone = (0.1 * np.sin(2 * np.pi * frequency * t)).astype(np.float32)
        data = np.repeat(tone[:, None], channels, axis=1)
        path = os.path.join(self.folder.name, name + ".wav")
        wavfile.write(path, rate, data)
        return path, data

    def test_the_readout_sums_stems_one_at_a_time_into_the_same_mix(self):
        count, seconds = 16, 6.0
        stems, expected_length = [], 0
        parts = []
        for i in range(count):
            path, data = self.stem("s%d" % i, seconds, 110.0 * (i + 1), channels=1 if i % 2 else 2)
            start = 0.25 * i
            stems.append(("s%d" % i, path, start))
            parts.append((data, int(round(start * RATE))))
            expected_length = max(expected_length, int(round(start * RATE)) + len(data))

        expected = np.zeros((expected_length, 2), np.float32)
        for data, at in parts:
            expected[at:at + len(data)] += data[:, :2]

        tracemalloc.start()
        try:
            mix, rate, loud = listening.mix_of(stems)
            _, peak = tracemalloc.get_traced_memory()
        finally:
            tracemalloc.stop()

        self.assertEqual(rate, RATE)
        self.assertEqual(loud, {})
        np.testing.assert_allclose(mix, expected, atol=1e-6)
        one_stem = int(seconds * RATE) * 2 * 4
        # The mix (grown as stems reach further) and about one stem and its reading at a time:
        # all sixteen stems held together would be several times that.
        self.assertLess(peak, mix.nbytes * 2 + one_stem * 3, "peak %d bytes" % peak)

    def test_a_stem_at_a_higher_rate_sets_the_mix_rate_and_a_loud_stem_keeps_only_its_peak(self):
        low, _ = self.stem("low", 1.0, 220.0, rate=44100)
        path = os.path.join(self.folder.name, "loud.wav")
        wavfile.write(path, RATE, np.full((RATE, 2), 0.9, np.float32))
        mix, rate, loud = listening.mix_of([("low", low, 0.0), ("loud", path, 0.0)])
        self.assertEqual(rate, RATE)
        self.assertEqual(len(mix), RATE)
        self.assertEqual(set(loud), {"loud"})
        self.assertIsInstance(loud["loud"], float)

    def test_analyses_queue_for_a_few_workers(self):
        release = threading.Event()
        running = []
        lock = threading.Lock()
        done = threading.Semaphore(0)
        most = [0]

        def job():
            with lock:
                running.append(1)
                most[0] = max(most[0], len(running))
            release.wait(30)
            with lock:
                running.pop()
            done.release()

        workers = analysis._Workers(3)
        for _ in range(12):
            workers.submit(job)
        deadline = threading.Event()
        for _ in range(300):           # until the three are busy (each waits on the release)
            with lock:
                if len(running) == 3:
                    break
            deadline.wait(0.01)
        self.assertEqual(workers.started, 3)
        release.set()
        for _ in range(12):
            self.assertTrue(done.acquire(timeout=30))
        self.assertEqual(most[0], 3)

    def test_the_digest_table_keeps_the_most_recent(self):
        digests = analysis.FileDigests(size=3)
        paths = [self.stem("d%d" % i, 0.01, 100.0 + i)[0] for i in range(5)]
        values = [digests.digest(p) for p in paths]
        self.assertEqual(len(set(values)), 5)
        self.assertEqual(len(digests.known), 3)
        self.assertEqual(digests.digest(paths[-1]), values[-1])


if __name__ == "__main__":
    unittest.main()
