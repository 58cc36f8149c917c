"""Readings the window may apply only when sure: a table of made signals (tempos 70 to 174
straight, swung and in a half-time feel; major and minor keys as beds, loops and
progressions) on which no reading an octave, a fifth or a relative key away from the truth is
sure, and the tempo a loop's file name states."""

import os
import sys
import tempfile
import unittest

import numpy as np

import signals as S
from brainproc import Brain

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from brainlib import dsp, listening  # noqa: E402


def mono(x):
    return np.asarray(x, dtype=np.float32)[:, None]


def beats(bpm, kind):
    if kind == "click":
        return S.click_chord_loop(bpm, bars=8)
    return S.drum_beat(bpm, swing=0.5 if kind == "swing" else 0.0, half_time=kind == "half")


def chords(tonic, kind):
    t = tonic
    return {"minor loop": ([(t, True), ((t + 8) % 12, False), ((t + 3) % 12, False), ((t + 10) % 12, False)], "min"),
            "major loop": ([(t, False), ((t + 7) % 12, False), ((t + 9) % 12, True), ((t + 5) % 12, False)], "maj"),
            "minor bed": ([(t, True)], "min"),
            "major bed": ([(t, False)], "maj"),
            "minor fifths": ([(t, True), ((t + 5) % 12, True), ((t + 7) % 12, True), (t, True)], "min")}[kind]


# The signals the thresholds were set on, and held-out ones they were checked against.
TUNED_TEMPOS, HELD_OUT_TEMPOS = (70, 84, 96, 100, 120, 140, 160, 174), (75, 90, 110, 132, 150, 168)
TUNED_TONICS, HELD_OUT_TONICS = (0, 2, 7, 9), (4, 5, 10, 11)
KINDS = ("click", "beat", "swing", "half")
KEY_KINDS = ("minor loop", "major loop", "minor bed", "major bed", "minor fifths")


class Tempo(unittest.TestCase):
    def check(self, tempos):
        sure = 0
        for bpm in tempos:
            for kind in KINDS:
                with self.subTest(bpm=bpm, kind=kind):
                    found, confidence = dsp.tempo(mono(beats(bpm, kind)), S.RATE)
                    right = found is not None and abs(found - bpm) <= 1.0
                    if not right:
                        self.assertLess(confidence, listening.TEMPO_SURE, "%s read as %s" % (bpm, found))
                    sure += right and confidence >= listening.TEMPO_SURE
        return sure

    def test_no_wrong_tempo_is_sure_on_the_tuned_signals(self):
        self.assertGreaterEqual(self.check(TUNED_TEMPOS), 10)

    def test_no_wrong_tempo_is_sure_on_the_held_out_signals(self):
        self.assertGreaterEqual(self.check(HELD_OUT_TEMPOS), 6)


class Key(unittest.TestCase):
    def check(self, tonics):
        sure = 0
        for tonic in tonics:
            for kind in KEY_KINDS:
                with self.subTest(tonic=S.NAMES[tonic], kind=kind):
                    progression, mode = chords(tonic, kind)
                    found = dsp.key(mono(S.render_chords(progression)), S.RATE)
                    right = (found["tonic"], found["mode"]) == (S.NAMES[tonic], mode)
                    if not right:
                        self.assertLess(found["confidence"], listening.KEY_SURE, found)
                    sure += right and found["confidence"] >= listening.KEY_SURE
        return sure

    def test_no_wrong_or_relative_key_is_sure_on_the_tuned_signals(self):
        self.assertGreaterEqual(self.check(TUNED_TONICS), 12)

    def test_no_wrong_or_relative_key_is_sure_on_the_held_out_signals(self):
        self.assertGreaterEqual(self.check(HELD_OUT_TONICS), 12)

    def test_drums_alone_have_no_sure_key(self):
        for bpm in (90, 120, 140):
            for kind in ("beat", "half"):
                with self.subTest(bpm=bpm, kind=kind):
                    self.assertLess(dsp.key(mono(beats(bpm, kind)), S.RATE)["confidence"], listening.KEY_SURE)


class NamedTempo(unittest.TestCase):
    def test_the_tempo_a_file_name_states(self):
        for name, bpm in (("Beat 96bpm.wav", 96.0), ("loop_140_bpm.wav", 140.0), ("120BPM.aif", 120.0),
                          ("Pad 92.5 BPM.wav", 92.5), ("Kick-174-bpm.wav", 174.0), ("Vox 2.wav", None),
                          ("Take 1000bpm.wav", None), ("808 sub.wav", None)):
            with self.subTest(name=name):
                self.assertEqual(listening.named_tempo("/x/" + name), bpm)

    def test_a_loops_named_tempo_is_the_readouts_and_sure(self):
        with tempfile.TemporaryDirectory() as folder, Brain() as brain:
            path = S.write(os.path.join(folder, "Beat 96bpm.wav"), S.drum_beat(96))
            brain.register("Beat", path)
            readout = brain.request("analyze")["readout"]
            self.assertEqual((readout["tempo_bpm"], readout["tempo_source"], readout["tempo_sure"]), (96.0, "file name", True))
            self.assertFalse(readout["key"]["sure"])


if __name__ == "__main__":
    unittest.main()
