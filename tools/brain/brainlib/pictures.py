"""Pictures for the model: the media type read from the bytes, the service's 5 MB limit
applied to the base64 text that is sent, and a PNG past it scaled down and written again."""

import base64
import os
import struct
import zlib

MOST_ENCODED_BYTES = 5 * 1024 * 1024
MOST_SCALED_PIXELS = 12 * 1000 * 1000     # larger pictures are named as too large, not scaled here


def media_type(data):
    if data.startswith(b"\x89PNG\r\n\x1a\n"):
        return "image/png"
    if data.startswith(b"\xff\xd8\xff"):
        return "image/jpeg"
    if data[:6] in (b"GIF87a", b"GIF89a"):
        return "image/gif"
    if data[:4] == b"RIFF" and data[8:12] == b"WEBP":
        return "image/webp"
    return ""


def encoded_size(n):
    return 4 * ((n + 2) // 3)


def _chunks(data):
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def decode_png(data):
    """(width, height, channels, rows as bytearrays) of an 8-bit, non-interlaced PNG, or None."""
    header, idat = None, []
    for kind, body in _chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body[:13])
        elif kind == b"IDAT":
            idat.append(body)
    if header is None:
        return None
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace or width * height > MOST_SCALED_PIXELS:
        return None
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    at = 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def encode_png(width, height, channels, rows):
    colour = {1: 0, 2: 4, 3: 2, 4: 6}[channels]

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)

    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def halve_png(data):
    """The PNG at half its width and height (each pixel the mean of four), or None."""
    decoded = decode_png(data)
    if decoded is None:
        return None
    width, height, channels, rows = decoded
    if width < 2 or height < 2:
        return None
    w, h = width // 2, height // 2
    out = []
    for y in range(h):
        a, b = rows[2 * y], rows[2 * y + 1]
        line = bytearray(w * channels)
        for x in range(w):
            for c in range(channels):
                i = 2 * x * channels + c
                line[x * channels + c] = (a[i] + a[i + channels] + b[i] + b[i + channels] + 2) >> 2
        out.append(line)
    return encode_png(w, h, channels, out)


def picture_block(path):
    """(image block, None) or (None, why the picture cannot be sent)."""
    name = os.path.basename(str(path))
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        return None, "the picture %s could not be read (%s)" % (name, e.strerror or e)
    media = media_type(data)
    if not media:
        return None, "%s is not a PNG, JPEG, GIF or WebP picture" % name
    scaled = False
    while encoded_size(len(data)) > MOST_ENCODED_BYTES:
        smaller = halve_png(data) if media == "image/png" else None
        if smaller is None:
            return None, ("the picture %s is too large to send (%.1f MB once encoded; the limit is 5 MB)"
                          % (name, encoded_size(len(data)) / 1048576.0))
        data, scaled = smaller, True
    block = {"type": "image", "source": {"type": "base64", "media_type": media,
                                         "data": base64.b64encode(data).decode("ascii")}}
    return block, ("the picture %s was scaled down to fit the 5 MB limit" % name if scaled else None)
