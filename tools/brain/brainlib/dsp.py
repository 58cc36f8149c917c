"""The brain's ears: reading audio files and measuring them (loudness, true peak, tilt, the
eight bands, tempo, key, pitch, onsets). Pure functions of sample arrays; the callers cache."""

import ctypes
import ctypes.util
import os

MISSING = []                # the signal packages this computer lacks, by their Debian names
try:
    import numpy as np
except ImportError:         # pragma: no cover - the set-up installs it
    np = None
    MISSING.append("python3-numpy")
try:
    from scipy import signal as sps
    from scipy.io import wavfile
except ImportError:         # pragma: no cover
    sps = wavfile = None
    MISSING.append("python3-scipy")
try:
    import aubio
except ImportError:         # pragma: no cover
    aubio = None
    MISSING.append("python3-aubio")


def _load_ebur128():
    for name in ("libebur128.so.1", ctypes.util.find_library("ebur128") or ""):
        if not name:
            continue
        try:
            lib = ctypes.CDLL(name)
        except OSError:
            continue
        lib.ebur128_init.restype = ctypes.c_void_p
        lib.ebur128_init.argtypes = [ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.ebur128_add_frames_float.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
        lib.ebur128_loudness_global.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
        lib.ebur128_true_peak.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(ctypes.c_double)]
        lib.ebur128_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
        return lib
    return None


EBUR128 = _load_ebur128()
if EBUR128 is None:
    MISSING.append("libebur128-1")

MODE_I_TRUE_PEAK = (1 << 2) | (1 << 5) | (1 << 4) | 1

TONICS = ("C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B")
FLATS = {"DB": 1, "EB": 3, "FB": 4, "GB": 6, "AB": 8, "BB": 10, "CB": 11, "E#": 5, "B#": 0}

# The eight bands the reference card and the EQ views name, edges in Hz.
BANDS = (("sub", 20.0, 60.0), ("bass", 60.0, 150.0), ("low_mid", 150.0, 400.0), ("mid", 400.0, 1000.0),
         ("high_mid", 1000.0, 2000.0), ("presence", 2000.0, 4000.0), ("brilliance", 4000.0, 8000.0),
         ("air", 8000.0, 20000.0))

# Major and minor key profiles (probe-tone ratings), tonic first.
MAJOR_PROFILE = (6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88)
MINOR_PROFILE = (6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17)

SILENT_RMS = 1.0e-5         # below about -100 dBFS the mix counts as silence


def missing_sentence():
    """What this brain cannot listen with, in one sentence; empty when nothing is missing."""
    if not MISSING:
        return ""
    return ("this brain cannot listen: %s %s missing on this computer (tools/setup.sh installs %s)"
            % (", ".join(MISSING), "is" if len(MISSING) == 1 else "are", "it" if len(MISSING) == 1 else "them"))


def tonic_pitch(name):
    """The pitch class of a tonic name ("C", "F#", "Bb"); None for anything else."""
    text = str(name or "").strip()
    if not text:
        return None
    head = text[0].upper() + text[1:].lower().replace("♯", "#").replace("♭", "b")
    if head[:1] in "ABCDEFG" and len(head) <= 2:
        if len(head) == 1:
            return TONICS.index(head)
        if head[1] == "#":
            return (TONICS.index(head[0]) + 1) % 12 if head not in FLATS else FLATS[head]
        if head[1] == "b":
            return FLATS.get(head.upper(), (TONICS.index(head[0]) - 1) % 12)
    return None


def mode_of(text):
    """"maj" or "min" from a mode or scale text (major when unclear)."""
    lower = str(text or "").strip().lower()
    return "min" if lower.startswith("min") or lower == "aeolian" or lower == "m" else "maj"


def shortest_shift(semitones):
    """The shift in -6..+5 that reaches the same pitch class."""
    return int((int(round(semitones)) + 6) % 12) - 6


# --- reading ---------------------------------------------------------------------------

def read_audio(path):
    """(samples, rate): float32 frames x channels, read from a WAV file or, for other formats,
    through the decoder the signal packages bring."""
    try:
        rate, data = wavfile.read(path, mmap=False)
    except (ValueError, TypeError, OSError, EOFError):
        if aubio is None or not os.path.isfile(path):
            raise
        return _read_decoded(path)
    if data.dtype == np.int16:
        samples = data.astype(np.float32) / 32768.0
    elif data.dtype == np.int32:
        samples = data.astype(np.float32) / 2147483648.0
    elif data.dtype == np.uint8:
        samples = (data.astype(np.float32) - 128.0) / 128.0
    else:
        samples = data.astype(np.float32, copy=False)
    if samples.ndim == 1:
        samples = samples[:, None]
    return np.ascontiguousarray(samples), int(rate)


DEFAULT_RATE = 48000


def audio_rate(path):
    """The sample rate of an audio file, read from its header alone (the samples stay on disk)."""
    try:
        rate, _ = wavfile.read(path, mmap=True)
        return int(rate)
    except (ValueError, TypeError, OSError, EOFError):
        if aubio is None or not os.path.isfile(path):
            raise
    source = aubio.source(path, 0, 4096)
    try:
        return int(source.samplerate)
    finally:
        source.close()


def _read_decoded(path):
    source = aubio.source(path, 0, 4096)
    blocks = []
    try:
        while True:
            block, read = source.do_multi()
            if read:
                blocks.append(np.array(block[:, :read], dtype=np.float32))
            if read < source.hop_size:
                break
        rate = int(source.samplerate)
    finally:
        source.close()
    if not blocks:
        return np.zeros((0, 1), dtype=np.float32), rate
    return np.ascontiguousarray(np.concatenate(blocks, axis=1).T), rate


def resample(samples, rate, target):
    if rate == target or len(samples) == 0:
        return samples
    from math import gcd
    g = gcd(int(rate), int(target))
    return sps.resample_poly(samples, target // g, rate // g, axis=0).astype(np.float32)


def mono(samples):
    return samples.mean(axis=1) if samples.ndim == 2 else samples


def as_stereo(samples):
    if samples.shape[1] == 2:
        return samples
    if samples.shape[1] == 1:
        return np.repeat(samples, 2, axis=1)
    return samples[:, :2]


def is_silent(samples):
    return len(samples) == 0 or float(np.sqrt(np.mean(np.square(samples, dtype=np.float64)))) < SILENT_RMS


# --- loudness --------------------------------------------------------------------------

def loudness(samples, rate):
    """(integrated loudness in LUFS or None, true peak in dBTP or None), as libebur128 measures."""
    if EBUR128 is None or len(samples) == 0:
        return None, None
    frames = np.ascontiguousarray(samples, dtype=np.float32)
    channels = frames.shape[1]
    state = EBUR128.ebur128_init(channels, int(rate), MODE_I_TRUE_PEAK)
    if not state:
        return None, None
    handle = ctypes.c_void_p(state)
    try:
        EBUR128.ebur128_add_frames_float(handle, frames.ctypes.data, len(frames))
        value = ctypes.c_double()
        EBUR128.ebur128_loudness_global(handle, ctypes.byref(value))
        lufs = value.value if np.isfinite(value.value) else None
        peak = 0.0
        for channel in range(channels):
            EBUR128.ebur128_true_peak(handle, channel, ctypes.byref(value))
            peak = max(peak, value.value)
        return lufs, (20.0 * np.log10(peak) if peak > 0 else None)
    finally:
        EBUR128.ebur128_destroy(ctypes.byref(handle))


# --- spectrum --------------------------------------------------------------------------

def band_levels(samples, rate):
    """The eight bands' levels in dB per octave of their width (pink noise reads level)."""
    x = mono(samples).astype(np.float64)
    if len(x) < 256:
        return [-120.0] * len(BANDS)
    n = 1 << min(14, max(8, int(np.log2(len(x))) - 1))
    freqs, power = sps.welch(x, fs=rate, nperseg=n, noverlap=n // 2, scaling="spectrum")
    levels = []
    for _, lo, hi in BANDS:
        pick = (freqs >= lo) & (freqs < min(hi, rate / 2.0))
        energy = float(power[pick].sum()) if pick.any() else 0.0
        width = np.log2(min(hi, rate / 2.0) / lo) if hi > lo else 1.0
        levels.append(10.0 * np.log10(energy / max(width, 1e-3)) if energy > 1e-20 else -120.0)
    return levels


def tilt_of_levels(levels):
    """The slope of the band levels over their centres, in dB per octave (None below three
    bands with sound)."""
    points = [(np.log2(np.sqrt(lo * hi)), level) for (_, lo, hi), level in zip(BANDS, levels) if level > -99.5]
    if len(points) < 3:
        return None
    x = np.array([p[0] for p in points])
    y = np.array([p[1] for p in points])
    spread = float(np.sum((x - x.mean()) ** 2))
    return float(np.sum((x - x.mean()) * (y - y.mean())) / spread) if spread > 0 else 0.0


# --- tempo -----------------------------------------------------------------------------

ENV_RATE = 12000            # the onset envelope is taken at this rate
ENV_FFT, ENV_HOP = 512, 64


def onset_envelope(samples, rate):
    """(envelope, frames per second): the positive spectral flux of the log magnitude."""
    x = resample(mono(samples).astype(np.float32)[:, None], rate, ENV_RATE)[:, 0]
    if len(x) < ENV_FFT:
        return np.zeros(0), ENV_RATE / ENV_HOP
    frames = 1 + (len(x) - ENV_FFT) // ENV_HOP
    window = np.hanning(ENV_FFT).astype(np.float32)
    flux = np.zeros(frames, dtype=np.float64)
    previous = None
    step = 2048
    for begin in range(0, frames, step):
        count = min(step, frames - begin)
        index = (begin + np.arange(count))[:, None] * ENV_HOP + np.arange(ENV_FFT)[None, :]
        spectrum = np.log1p(1000.0 * np.abs(np.fft.rfft(x[index] * window, axis=1)))
        if previous is not None:
            spectrum_all = np.vstack([previous[None, :], spectrum])
        else:
            spectrum_all = np.vstack([spectrum[:1], spectrum])
        diff = np.maximum(np.diff(spectrum_all, axis=0), 0.0)
        flux[begin:begin + count] = diff.sum(axis=1)
        previous = spectrum[-1]
    return flux, ENV_RATE / ENV_HOP


def _prior(bpm):
    return np.exp(-0.5 * (np.log2(bpm / 120.0) / 1.2) ** 2)


def tempo(samples, rate, low=55.0, high=215.0):
    """(bpm or None, confidence 0..1) of the beat."""
    env, fps = onset_envelope(samples, rate)
    if len(env) < fps * 2 or not np.any(env > 0):
        return None, 0.0
    env = env - sps.convolve(env, np.ones(int(fps)) / int(fps), mode="same")   # the local mean taken out
    env = np.maximum(env, 0.0)
    env = sps.convolve(env, sps.windows.gaussian(9, 1.5), mode="same")
    centred = env - env.mean()
    n = len(centred)
    spectrum = np.fft.rfft(centred, 2 * n)
    acf = np.fft.irfft(spectrum * np.conj(spectrum))[:n]
    if acf[0] <= 0:
        return None, 0.0
    acf = acf / (acf[0] * (n - np.arange(n)) / n)        # unbiased, 1 at lag 0
    lags = np.arange(int(fps * 60.0 / high), min(n - 1, int(fps * 60.0 / low) + 1))
    if len(lags) < 3:
        return None, 0.0

    def at(lag):
        lag = float(lag)
        i = int(lag)
        if i + 1 >= n:
            return 0.0
        f = lag - i
        return acf[i] * (1 - f) + acf[i + 1] * f

    score = np.array([at(l) + 0.5 * at(2 * l) for l in lags]) * _prior(fps * 60.0 / lags)
    lag = float(lags[int(np.argmax(score))])
    while fps * 60.0 / (lag / 2.0) <= high and at(lag / 2.0) >= 0.5 * at(lag):
        lag /= 2.0
    period = _refine_period(env, fps, lag / fps)
    bpm = 60.0 / period
    confidence = float(np.clip(at(period * fps), 0.0, 1.0)) * _octave_sureness(env, fps, bpm, low, high)
    return round(bpm, 2), round(confidence, 3)


def _grid_strength(env, fps, bpm):
    """(mean, strengths): the envelope's peak near each beat of a grid at that tempo, at the
    phase where the beats are strongest."""
    period = 60.0 * fps / bpm
    reach = 3
    best = (-1.0, np.zeros(0))
    for phase in np.linspace(0.0, period, 64, endpoint=False):
        at = np.arange(phase, len(env) - reach, period).astype(int)
        if len(at) < 4:
            break
        peaks = np.array([env[max(0, i - reach):i + reach + 1].max() for i in at])
        if peaks.mean() > best[0]:
            best = (float(peaks.mean()), peaks)
    return best


def _octave_sureness(env, fps, bpm, low, high):
    """How sure the onsets leave the reading against its octave and fifth neighbours (0..1):
    beats that alternate strong and weak could as well be counted at half the tempo (a
    half-time feel, eighth-note hats), and a grid half as fast again that stacks the onsets as
    well as the reading's own means the beat is counted in threes against twos."""
    mean, beats = _grid_strength(env, fps, bpm)
    if mean <= 0 or len(beats) < 8:
        return 1.0
    sure = 1.0
    if bpm / 2.0 >= low:
        even, odd = float(np.median(beats[0::2])), float(np.median(beats[1::2]))
        alternation = min(even, odd) / max(even, odd) if max(even, odd) > 0 else 1.0
        sure = min(sure, float(np.clip((alternation - ALTERNATION_UNSURE) / ALTERNATION_SPAN, 0.0, 1.0)))
    if bpm * 1.5 <= high:
        faster = _grid_strength(env, fps, bpm * 1.5)[0] / mean
        sure = min(sure, float(np.clip((FIFTH_UNSURE - faster) / FIFTH_SPAN, 0.0, 1.0)))
    return sure


# Beats weaker and stronger in turn by more than this share leave the octave open; above it
# by the span the reading is sure of its octave.
ALTERNATION_UNSURE, ALTERNATION_SPAN = 0.93, 0.04
# A grid 1.5 times as fast stacking the onsets this well (against the reading's) leaves the
# reading open; below it by the span the reading is sure.
FIFTH_UNSURE, FIFTH_SPAN = 0.9, 0.2


def _refine_period(env, fps, period):
    """The period near the given one that stacks the envelope's beats most sharply."""
    times = np.arange(len(env)) / fps
    weights = env / (env.sum() or 1.0)
    bins = 64

    def peak(p):
        phase = ((times % p) / p * bins).astype(int) % bins
        folded = np.bincount(phase, weights=weights, minlength=bins)
        folded = folded + np.roll(folded, 1)                # a beat straddling two bins
        return float(folded.max())

    best, best_score = period, -1.0
    for span, steps in ((0.03, 121), (0.0015, 61)):
        candidates = np.linspace(best * (1 - span), best * (1 + span), steps)
        scores = np.array([peak(p) for p in candidates])
        i = int(np.argmax(scores))
        if scores[i] > best_score:
            best, best_score = float(candidates[i]), float(scores[i])
        if 0 < i < steps - 1:
            a, b, c = scores[i - 1], scores[i], scores[i + 1]
            bend = a - 2 * b + c
            if bend < 0:
                best = float(candidates[i] + 0.5 * (a - c) / bend * (candidates[1] - candidates[0]))
    return best


# --- key -------------------------------------------------------------------------------

def chroma(samples, rate, low=65.0, high=2000.0, seconds=None):
    """The twelve pitch classes' share of the sound between `low` and `high` Hz (of the first
    `seconds` only, when given)."""
    x = resample(mono(samples).astype(np.float32)[:, None], rate, ENV_RATE)[:, 0].astype(np.float64)
    if seconds:
        x = x[:int(seconds * ENV_RATE)]
    n = 8192
    if len(x) < n:
        x = np.pad(x, (0, n - len(x)))
    freqs, power = sps.welch(x, fs=ENV_RATE, nperseg=n, noverlap=n // 2, scaling="spectrum")
    pick = (freqs >= low) & (freqs <= high)
    magnitude = np.sqrt(power[pick])
    midi = 69.0 + 12.0 * np.log2(freqs[pick] / 440.0)
    classes = np.round(midi).astype(int) % 12
    near = np.abs(midi - np.round(midi)) < 0.35           # bins between two semitones say little
    values = np.bincount(classes[near], weights=magnitude[near] ** 0.5, minlength=12)
    total = values.sum()
    return values / total if total > 0 else values


def key_of_chroma(values, tonic_weight=None):
    """{"tonic", "mode", "confidence"}: the best-fitting key profile of the pitch classes.
    Keys that fit nearly as well with another tonic on the same notes (the relative major or
    minor, the keys a fifth away) are told apart by `tonic_weight`, the weight of each pitch
    class as the song's home note (its bass); the reading is as sure as that weight tells."""
    if not np.any(values > 0):
        return {"tonic": None, "mode": None, "confidence": 0}
    fits = []
    for mode, profile in (("maj", MAJOR_PROFILE), ("min", MINOR_PROFILE)):
        p = np.array(profile)
        for tonic in range(12):
            fits.append((float(np.corrcoef(values, np.roll(p, tonic))[0, 1]), tonic, mode))
    fits.sort(reverse=True)
    best, second = fits[0], fits[1]
    gap = best[0] - second[0]
    confidence = float(np.clip(best[0], 0.0, 1.0) * np.clip(0.4 + gap * 6.0, 0.0, 1.0))
    if tonic_weight is not None and np.any(np.asarray(tonic_weight) > 0):
        near = [f for f in fits if f[0] >= best[0] - KEY_NEAR_FIT and _kin(f, best)]
        if len(near) > 1:
            weight = np.asarray(tonic_weight, dtype=np.float64)
            near.sort(key=lambda f: (weight[f[1]], f[0]), reverse=True)
            first, runner = weight[near[0][1]], weight[near[1][1]]
            best = near[0]
            if near[1][1] != best[1]:
                clarity = (first - runner) / (first + runner) if first + runner > 0 else 0.0
                confidence *= float(np.clip(clarity / TONIC_CLEAR, 0.0, 1.0))
            else:
                confidence *= 0.5       # the same home note, the mode is open
    return {"tonic": TONICS[best[1]], "mode": best[2], "confidence": round(confidence, 3)}


# Keys whose profile fits within this of the best are weighed by their tonics; a home note
# that outweighs the other by this share (of the two together) makes the reading sure.
KEY_NEAR_FIT = 0.2
TONIC_CLEAR = 0.3


def _kin(fit, best):
    """The fit's key shares most of its notes with the best one's: the same key, its relative,
    or a key a fifth either way (of either mode)."""
    home = best[1] if best[2] == "maj" else (best[1] + 3) % 12
    other = fit[1] if fit[2] == "maj" else (fit[1] + 3) % 12
    return (other - home) % 12 in (0, 5, 7)


def home_weight(samples, rate):
    """Each pitch class's weight as the home note: its share of the bass (40 to 260 Hz) over
    the whole sound and again over its first bars, where a song or loop states its home."""
    whole = chroma(samples, rate, 40.0, 260.0)
    start = chroma(samples, rate, 40.0, 260.0, seconds=HOME_SECONDS)
    return whole + start


HOME_SECONDS = 2.5


def key(samples, rate):
    return key_of_chroma(chroma(samples, rate), home_weight(samples, rate))


# --- pitch and notes -------------------------------------------------------------------

def pitch_track(x, rate, hop=256, size=2048):
    """(times in s, MIDI pitch, confidence, level dB) per hop, by YIN."""
    x = np.ascontiguousarray(x, dtype=np.float32)
    tracker = aubio.pitch("yinfast", size, hop, int(rate))
    tracker.set_unit("midi")
    tracker.set_tolerance(0.15)
    count = len(x) // hop
    pitches = np.zeros(count)
    confidences = np.zeros(count)
    padded = np.concatenate([x, np.zeros(hop, dtype=np.float32)])
    for i in range(count):
        pitches[i] = tracker(padded[i * hop:(i + 1) * hop])[0]
        confidences[i] = tracker.get_confidence()
    frames = x[:count * hop].reshape(count, hop) if count else np.zeros((0, hop))
    level = 10.0 * np.log10(np.mean(frames.astype(np.float64) ** 2, axis=1) + 1e-12)
    delay = (size - hop) / rate / 2.0                      # the tracker answers for its window's middle
    times = np.arange(count) * hop / rate - delay
    return times, pitches, confidences, level


def notes_of_pitch(times, pitches, confidences, level, shortest=0.08):
    """[(start s, end s, MIDI pitch)]: runs of steady, confident, audible pitch."""
    good = (confidences > 0.85) & (level > -50.0) & (pitches > 30.0) & (pitches < 100.0)
    notes = []
    i, n = 0, len(pitches)
    while i < n:
        if not good[i]:
            i += 1
            continue
        j = i + 1
        while j < n and good[j] and abs(pitches[j] - np.median(pitches[i:j])) < 0.5:
            j += 1
        if times[j - 1] - times[i] >= shortest:
            run = pitches[i:j]
            inner = run[len(run) // 5: len(run) - len(run) // 5] if len(run) >= 5 else run
            hop = times[1] - times[0] if n > 1 else 0.0
            notes.append((max(0.0, float(times[i])), float(times[j - 1] + hop), float(np.median(inner))))
        i = j
    return notes


# --- onsets ----------------------------------------------------------------------------

def onsets(samples, rate, threshold=0.3, silence_db=-60.0):
    """Onset times in seconds (the detector's own delay left in: callers take the common
    latency out)."""
    x = np.ascontiguousarray(mono(samples), dtype=np.float32)
    hop, size = 256, 1024
    detector = aubio.onset("hfc", size, hop, int(rate))
    detector.set_threshold(threshold)
    detector.set_silence(silence_db)
    detector.set_minioi_ms(40)
    found = []
    padded = np.concatenate([x, np.zeros(hop - len(x) % hop, dtype=np.float32)])
    for i in range(len(padded) // hop):
        if detector(padded[i * hop:(i + 1) * hop])[0]:
            found.append(float(detector.get_last_s()))
    return found
