"""Test signals made on the spot: click-and-chord loops, chord progressions, sung-like notes,
drum loops, noise; and writing them as WAV files."""

import numpy as np
from scipy.io import wavfile

RATE = 44100
NAMES = ("C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B")


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def tone(hz, seconds, rate=RATE, harmonics=(1.0, 0.5, 0.25), decay=0.0):
    t = np.arange(int(seconds * rate)) / rate
    out = sum(a * np.sin(2 * np.pi * hz * (k + 1) * t) for k, a in enumerate(harmonics))
    envelope = np.minimum(1.0, t / 0.01) * np.minimum(1.0, (seconds - t) / 0.02)
    if decay:
        envelope = envelope * np.exp(-t * decay)
    return out * envelope


def click(rate=RATE, accent=1.0):
    t = np.arange(int(0.03 * rate)) / rate
    rng = np.random.default_rng(7)
    return accent * (np.sin(2 * np.pi * 1800 * t) * 0.6 + rng.standard_normal(len(t)) * 0.4) * np.exp(-t * 180)


def triad(root, minor=False):
    return [root, root + (3 if minor else 4), root + 7]


def progression(tonic, minor, bars=4, bpm=120.0, beats=4):
    """The chords of i-iv-V-i (minor, harmonic V) or I-IV-V-I, a bar each, with the root in the bass."""
    base = 48 + tonic
    chords = ([triad(base, True), triad(base + 5, True), triad(base + 7), triad(base, True)] if minor
              else [triad(base), triad(base + 5), triad(base + 7), triad(base)])
    return [chords[i % 4] for i in range(bars)], beats * 60.0 / bpm


def render_progression(tonic, minor, bars=8, bpm=120.0, rate=RATE):
    chords, bar_s = progression(tonic, minor, bars, bpm)
    out = np.zeros(int(bars * bar_s * rate) + rate)
    for i, chord in enumerate(chords):
        start = int(i * bar_s * rate)
        for note in chord + [chord[0] - 12]:
            piece = tone(midi_hz(note + 12), bar_s, rate) * 0.15
            out[start:start + len(piece)] += piece
    return out


def click_chord_loop(bpm, bars=8, tonic=0, minor=False, rate=RATE):
    """Clicks on every beat (the bar's first louder) over a chord each bar."""
    out = render_progression(tonic, minor, bars, bpm, rate) * 0.7
    beat = 60.0 / bpm
    for b in range(bars * 4):
        c = click(rate, 1.0 if b % 4 == 0 else 0.6)
        start = int(round(b * beat * rate))
        out[start:start + len(c)] += c * 0.5
    return out


def notes_with_cents(cents, note=57, seconds=0.6, gap=0.2, rate=RATE):
    """One held note per entry, each off its semitone by those cents; answers (signal, starts)."""
    out, starts, at = [], [], gap
    out.append(np.zeros(int(gap * rate)))
    for c in cents:
        starts.append(at)
        out.append(tone(midi_hz(note + c / 100.0), seconds, rate, harmonics=(1.0, 0.4, 0.2)) * 0.3)
        out.append(np.zeros(int(gap * rate)))
        at += seconds + gap
    return np.concatenate(out), starts


def sixteenths(bpm, bars=4, swing=0.0, rate=RATE):
    """A hit on every sixteenth; the second and fourth of each beat late by `swing` half-steps."""
    step = 60.0 / bpm / 4
    out = np.zeros(int((bars * 16 + 2) * step * rate))
    for k in range(bars * 16):
        at = k * step + (swing * step / 2.0 if k % 2 else 0.0)
        hit = click(rate, 1.0 if k % 4 == 0 else 0.7)
        start = int(round(at * rate))
        out[start:start + len(hit)] += hit * 0.5
    return out


def shelf_up(x, rate=RATE, corner=4000.0, gain_db=6.0):
    """The signal with everything above the corner raised by the gain (done in the spectrum)."""
    spectrum = np.fft.rfft(x, axis=0)
    freqs = np.fft.rfftfreq(len(x), 1.0 / rate)
    gain = np.where(freqs >= corner, 10 ** (gain_db / 20.0), 1.0)
    shape = (-1,) + (1,) * (x.ndim - 1)
    return np.fft.irfft(spectrum * gain.reshape(shape), n=len(x), axis=0)


def pinkish(seconds, rate=RATE, seed=3):
    rng = np.random.default_rng(seed)
    white = rng.standard_normal(int(seconds * rate))
    spectrum = np.fft.rfft(white)
    freqs = np.fft.rfftfreq(len(white), 1.0 / rate)
    spectrum[1:] /= np.sqrt(freqs[1:])
    spectrum[0] = 0
    out = np.fft.irfft(spectrum, n=len(white))
    return out / np.max(np.abs(out)) * 0.3


def write(path, x, rate=RATE, bits=16):
    x = np.asarray(x, dtype=np.float64)
    if bits == 16:
        wavfile.write(path, rate, (np.clip(x, -1, 1) * 32767).astype(np.int16))
    else:
        wavfile.write(path, rate, x.astype(np.float32))
    return path


def kick(rate=RATE):
    t = np.arange(int(0.25 * rate)) / rate
    return np.sin(2 * np.pi * (50 + 90 * np.exp(-t * 40)) * t) * np.exp(-t * 14)


def snare(rate=RATE, seed=11):
    t = np.arange(int(0.15 * rate)) / rate
    rng = np.random.default_rng(seed)
    return (rng.standard_normal(len(t)) * 0.7 + np.sin(2 * np.pi * 190 * t) * 0.5) * np.exp(-t * 30)


def drum_beat(bpm, bars=8, swing=0.0, half_time=False, rate=RATE):
    """A kick, snare and eighth-note hat beat: the kick on 1 and 3 and the snare on 2 and 4, or
    in a half-time feel the kick on 1 and the snare on 3 only; the off-beat hats late by
    `swing` of half an eighth."""
    beat = 60.0 / bpm
    out = np.zeros(int((bars * 4 + 1) * beat * rate))

    def put(sound, at, level):
        start = int(round(at * rate))
        piece = sound[:max(0, len(out) - start)]
        out[start:start + len(piece)] += piece * level

    for b in range(bars * 4):
        at, place = b * beat, b % 4
        if place == 0 or (place == 2 and not half_time):
            put(kick(rate), at, 0.8)
        if (place in (1, 3) and not half_time) or (place == 2 and half_time):
            put(snare(rate), at, 0.5)
        put(click(rate, 0.5), at, 0.3)
        put(click(rate, 0.35), at + beat / 2 * (1 + swing / 2.0), 0.3)
    return out


def render_chords(chords, bars=8, bpm=120.0, rate=RATE, bass=True):
    """A bar of each chord in turn, ((root pitch class, minor) …), voiced from C3, with the
    root an octave below in the bass."""
    bar_s = 4 * 60.0 / bpm
    out = np.zeros(int(bars * bar_s * rate) + rate)
    for i in range(bars):
        root, minor = chords[i % len(chords)]
        notes = triad(48 + root % 12, minor) + ([36 + root % 12] if bass else [])
        start = int(i * bar_s * rate)
        for note in notes:
            piece = tone(midi_hz(note + 12), bar_s, rate) * (0.25 if note < 48 else 0.15)
            out[start:start + len(piece)] += piece
    return out
