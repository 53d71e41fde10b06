#!/usr/bin/env python3
"""Writes the hostile and damaged image files of the image reading tests into
this folder: each a small file of the kind that once crashed, aborted, hung,
showed heap contents or took gigabytes. Run it again after changing one."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
# The image fuzzer's seeds: each file behind the byte that picks its extension.
CORPUS = os.path.join(HERE, '..', '..', '..', 'fuzz', 'corpus', 'image')


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


def seed(name, data):
    with open(os.path.join(CORPUS, 'hostile-' + name.replace('.', '-')), 'wb') as f:
        f.write(b'\0' + data)


def gif(width, height, pixels, screen=None, extensions=b''):
    """A GIF of grey levels 0..255 (one colour per level), LZW with 9-bit codes
    and a clear code before every 254 pixels, so that the code size never grows;
    the extension blocks come before its picture."""
    sw, sh = screen or (width, height)
    out = b'GIF89a' + struct.pack('<HHBBB', sw, sh, 0xf7, 0, 0)
    out += b''.join(bytes([i, i, i]) for i in range(256))
    out += extensions
    out += b'\x2c' + struct.pack('<HHHHB', 0, 0, width, height, 0) + b'\x08'
    codes = []
    for i, p in enumerate(pixels):
        if i % 254 == 0:
            codes.append(256)
        codes.append(p)
    codes.append(257)
    bits, nbits, raw = 0, 0, bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += 9
        while nbits >= 8:
            raw.append(bits & 255)
            bits >>= 8
            nbits -= 8
    if nbits:
        raw.append(bits & 255)
    for i in range(0, len(raw), 255):
        chunk = raw[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    return out + b'\x00\x3b'


def tga(width, height, bits=24, rle=False, pixels=b''):
    kind = 10 if rle else 2
    return struct.pack('<BBBHHBHHHHBB', 0, 0, kind, 0, 0, 0, 0, 0, width, height, bits, 0) + pixels


def pic(width, height, data, channel=0xe0, kind=0):
    head = struct.pack('>I', 0x5380f634) + b'\0' * 84 + b'PICT' + struct.pack('>HH', width, height)
    head += b'\0' * 8
    return head + bytes([0, 8, kind, channel]) + data


def psd(width, height, channels, data, compression=0, depth=8, mode=3):
    head = b'8BPS' + struct.pack('>H', 1) + b'\0' * 6 + struct.pack('>HIIHH', channels, height, width, depth, mode)
    return head + struct.pack('>III', 0, 0, 0) + struct.pack('>H', compression) + data


HDR_HEAD = b'#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n'

# Headers that claim no pixels.
write('zero.ppm', b'P6\n0 0\n255\n')
write('two-bytes.ppm', b'P6')
write('zero.gif', (b'GIF89a' + struct.pack('<HHBBB', 0, 0, 0, 0, 0) + b'\x2c' + b'\0' * 9 + b'\x3b')[:21])
write('zero.psd', psd(0, 0, 3, b'')[:27])
write('zero.hdr', HDR_HEAD + b'-Y 0 +X 0\n')
write('zero-height.bmp', b'BM' + struct.pack('<IHHI', 54, 0, 0, 54) +
      struct.pack('<IiiHHIIiiII', 40, 5, 0, 1, 24, 0, 0, 0, 0, 0, 0))
write('zero.pic', pic(0, 0, b''))

# Files cut short.
write('short.pic', pic(4, 4, bytes(range(48)))[:110])
write('short-rle.hdr', (HDR_HEAD + b'-Y 2 +X 8\n' + b'\x02\x02\x00\x08' + b'\x88\x10')[:49])
write('short.tga', tga(1000, 1000, pixels=b'\x7f'))
write('half.tga', tga(100, 100, pixels=bytes(100 * 100 * 3 // 2)))
write('short-rle.tga', tga(100, 100, rle=True, pixels=(b'\x7f' + bytes(range(128)) * 3) * 79)[:15000])
write('short.psd', psd(64, 64, 3, bytes(64 * 64 * 3 // 2)))
write('short.gif', gif(32, 32, [(x * 7) & 255 for x in range(32 * 32)])[:1400])

# Headers that claim far more than their few kilobytes can hold.
write('huge-rle.tga', tga(16384, 16384, rle=True, pixels=b'\xff\x00\x00\x00' * 1019))
write('huge.psd', psd(16384, 16384, 3, bytes(4096 - 40), compression=1))
write('huge.pic', pic(16384, 16384, b'\x80\x40\x00\x10\x20\x30' * 665, kind=2))
# A channel packet of no channel: 150 million pixels of no bytes each, from 127 bytes.
write('no-channel.pic', pic(8365, 17922, bytes(range(1, 20)), channel=0x00))
frame = b'\xff\xc0' + struct.pack('>HBHHB', 11, 8, 32760, 32760, 1) + b'\x01\x11\x00'
write('huge-claim.jpg', b'\xff\xd8' + frame + b'\xff\xda' + struct.pack('>HB', 8, 1) + b'\x01\x00\x00\x3f\x00' +
      b'\x00' * 700 + b'\xff\xd9')
frame = b'\xff\xc0' + struct.pack('>HBHHB', 11, 8, 12000, 12000, 1) + b'\x01\x11\x00'
write('dense-claim.jpg', b'\xff\xd8' + frame + b'\xff\xda' + struct.pack('>HB', 8, 1) + b'\x01\x00\x00\x3f\x00' +
      b'\x00' * 700 + b'\xff\xd9')

# A Huffman table of 272 codes where 256 at most fit (stb_image wrote past its
# arrays on such a table); libjpeg refuses the file.
frame = b'\xff\xc0' + struct.pack('>HBHHB', 11, 8, 8, 8, 1) + b'\x01\x11\x00'
table = b'\xff\xc4' + struct.pack('>HB', 3 + 16 + 272, 0x00) + bytes([0] * 8 + [255, 17] + [0] * 6) + bytes(272)
write('bad-huffman.jpg', b'\xff\xd8' + table + frame + b'\xff\xda' + struct.pack('>HB', 8, 1) + b'\x01\x00\x00\x3f\x00' +
      b'\x00' * 16 + b'\xff\xd9')


def dicom(photometric, samples, rows=4, columns=4, pixel_bytes=None, jpeg=None):
    def el(g, e, vr, val):
        if vr in ('OB', 'OW'):
            return struct.pack('<HH', g, e) + vr.encode() + b'\0\0' + struct.pack('<I', len(val)) + val
        return struct.pack('<HH', g, e) + vr.encode() + struct.pack('<H', len(val)) + val

    def ui(s):
        b = s.encode()
        return b + b'\0' if len(b) % 2 else b

    syntax = '1.2.840.10008.1.2.4.50' if jpeg else '1.2.840.10008.1.2.1'
    body = (el(2, 1, 'OB', b'\0\1') + el(2, 2, 'UI', ui('1.2.840.10008.5.1.4.1.1.7')) +
            el(2, 3, 'UI', ui('1.2.3.4')) + el(2, 0x10, 'UI', ui(syntax)))
    meta = b'\0' * 128 + b'DICM' + el(2, 0, 'UL', struct.pack('<I', len(body))) + body
    us = lambda v: struct.pack('<H', v)
    data = (el(0x28, 2, 'US', us(samples)) + el(0x28, 4, 'CS', ui(photometric)) + el(0x28, 0x10, 'US', us(rows)) +
            el(0x28, 0x11, 'US', us(columns)) + el(0x28, 0x100, 'US', us(8)) + el(0x28, 0x101, 'US', us(8)) +
            el(0x28, 0x102, 'US', us(7)) + el(0x28, 0x103, 'US', us(0)))
    if jpeg:
        # Encapsulated: an empty offset table, the frame as one fragment, the delimiter.
        item = lambda value: struct.pack('<HHI', 0xfffe, 0xe000, len(value)) + value
        return (meta + data + struct.pack('<HH', 0x7fe0, 0x10) + b'OB\0\0' + struct.pack('<I', 0xffffffff) +
                item(b'') + item(jpeg + b'\0' * (len(jpeg) & 1)) + struct.pack('<HHI', 0xfffe, 0xe0dd, 0))
    pixels = rows * columns * samples if pixel_bytes is None else pixel_bytes
    return meta + data + el(0x7fe0, 0x10, 'OB', bytes(i & 255 for i in range(pixels)))


# DICOM files on whose pixel description GDCM's assertions abort the process.
write('palette-without-palette.dcm', dicom('PALETTE COLOR', 1))
write('five-samples.dcm', dicom('MONOCHROME2', 5))
# A sound one beside them.
write('grey.dcm', dicom('MONOCHROME2', 1))

# A GIF whose blocks are whole but whose codes end early: 40 of its 64 pixels.
write('few-codes.gif', gif(8, 8, [200] * 40))
# A PSD with alpha whose colours lie below the white it was merged onto
# (stb_image's division overflowed a byte on it).
write('dark-under-alpha.psd', psd(2, 2, 4, bytes([0, 10, 20, 30] + [0, 0, 0, 0] + [5, 5, 5, 5] + [128, 64, 1, 254])))


def sub_blocks(data):
    return b''.join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b'\0'


def comment(size):
    """A GIF comment extension of about `size` bytes."""
    return b'\x21\xfe' + sub_blocks(b'#' * (size * 255 // 256))


def padded(data, size):
    return data + bytes(size - len(data))


# Bytes that carry no pixels, counted as if they did: a 1 by 1 picture on a
# screen of 3336 by 3336 behind a comment (stb_image took 107 MB for the
# screen); a 12000 by 12000 picture of three bytes behind 64 KiB of comment.
write('screen.gif', gif(1, 1, [128], screen=(3336, 3336), extensions=comment(3300)))
write('comment-64k.gif', gif(12000, 12000, [7], extensions=comment(64 * 1024)))
# 35 and 19 bytes that claim 16384 by 16384 pixels.
write('tiny-claim.gif', b'GIF89a' + struct.pack('<HHBBB', 16384, 16384, 0x80, 0, 0) + b'\0\0\0\xff\xff\xff' +
      b'\x2c' + struct.pack('<HHHHB', 0, 0, 16384, 16384, 0) + b'\x02\x02\x44\x01\x00\x3b')
write('tiny-claim.tga', tga(16384, 16384, pixels=b'\x7f'))
# A graphic control block of 5 bytes, where it has 4: stb_image loses its way
# in the blocks after it and says nothing of why.
write('graphic-control.gif', gif(1, 1, [0], extensions=b'\x21\xf9\x05' + bytes(5) + b'\0'))

# A lossless WebP header of 8192 by 4096 pixels over 1300 bytes, padded with
# zeros to 4 KiB after its RIFF data.
vp8l = b'\x2f' + struct.pack('<I', (8192 - 1) | (4096 - 1) << 14) + bytes(range(256)) * 5 + bytes(15)
webp = b'WEBP' + b'VP8L' + struct.pack('<I', len(vp8l)) + vp8l
write('padded.webp', padded(b'RIFF' + struct.pack('<I', len(webp)) + webp, 4096))

# A JPEG 2000 codestream of 8192 by 4000 pixels whose 4 KiB are a comment and
# 100 bytes of one tile-part.
siz = struct.pack('>HHHIIIIIIIIH', 0xff51, 41, 0, 8192, 4000, 0, 0, 8192, 4000, 0, 0, 1) + b'\x07\x01\x01'
cod = struct.pack('>HHBBHBBBBBB', 0xff52, 12, 0, 0, 1, 0, 5, 4, 4, 0, 1)
qcd = struct.pack('>HHB', 0xff5c, 19, 0x40) + bytes(16)
com = struct.pack('>HHH', 0xff64, 4 + 3900, 1) + b'#' * 3900
tile = bytes(range(100))
sot = struct.pack('>HHHIBB', 0xff90, 10, 0, 12 + 2 + len(tile), 0, 1)
write('comment.jp2', b'\xff\x4f' + siz + cod + qcd + com + sot + b'\xff\x93' + tile + b'\xff\xd9')


def tiff(entries, data=b''):
    """A little-endian TIFF of one directory; entries are (tag, type, count,
    value or bytes placed after the directory), data follows everything."""
    count = len(entries)
    after = 8 + 2 + 12 * count + 4
    directory, extra = b'', b''
    for tag, kind, n, value in entries:
        if isinstance(value, bytes):
            directory += struct.pack('<HHII', tag, kind, n, after + len(extra))
            extra += value
        else:
            directory += struct.pack('<HHI', tag, kind, n) + struct.pack('<I', value)
    return b'II*\0' + struct.pack('<IH', 8, count) + directory + b'\0\0\0\0' + extra + data


# 1024 deflated strips of a 16384 by 16384 grey picture that all point at the
# same 8 KiB.
strips = 1024
arrays = 8 + 2 + 12 * 9 + 4 + 2 * 4 * strips
write('shared-strips.tif', tiff([(256, 4, 1, 16384), (257, 4, 1, 16384), (258, 3, 1, 8), (259, 3, 1, 8),
                                 (262, 3, 1, 1), (273, 4, strips, struct.pack('<I', arrays) * strips),
                                 (277, 3, 1, 1), (278, 4, 1, 16384 // strips),
                                 (279, 4, strips, struct.pack('<I', 8192) * strips)], bytes(8192)))
# A directory that gives the width twice.
write('two-widths.tif', tiff([(256, 4, 1, 2), (256, 4, 1, 4), (257, 4, 1, 2), (258, 3, 1, 8), (262, 3, 1, 1),
                              (273, 4, 1, 8 + 2 + 12 * 7 + 4), (279, 4, 1, 8)], bytes(8)))

# A progressive JPEG frame of 8192 by 8192 pixels and 1000 scans of a byte
# each: every scan is a pass over the whole picture.
frame = b'\xff\xc2' + struct.pack('>HBHHB', 11, 8, 8192, 8192, 1) + b'\x01\x11\x00'
scan = b'\xff\xda' + struct.pack('>HB', 8, 1) + b'\x01\x00\x01\x3f\x00' + b'\x00'
write('many-scans.jpg', b'\xff\xd8' + frame + scan * 1000 + b'\xff\xd9')

# The same scans as the pixel data of a DICOM picture, which GDCM's JPEG decoder reads.
frame = b'\xff\xc2' + struct.pack('>HBHHB', 11, 8, 64, 64, 1) + b'\x01\x11\x00'
write('many-scans.dcm', dicom('MONOCHROME2', 1, rows=64, columns=64, jpeg=b'\xff\xd8' + frame + scan * 1000 + b'\xff\xd9'))

# A PNG whose image data chunk claims 100000 bytes and holds 50.
ihdr = b'IHDR' + struct.pack('>IIBBBBB', 64, 64, 8, 0, 0, 0, 0)
write('chunk-past-end.png', b'\x89PNG\r\n\x1a\n' + struct.pack('>I', 13) + ihdr + bytes(4) +
      struct.pack('>I', 100000) + b'IDAT' + bytes(50))

# A DICOM picture of 64 by 64 whose pixel data holds 100 bytes.
write('short-pixels.dcm', dicom('MONOCHROME2', 1, rows=64, columns=64, pixel_bytes=100))
# A grey PackBits PSD of 4 by 1 whose row unpacks to 3 samples.
write('narrow-row.psd', psd(4, 1, 1, struct.pack('>H', 4) + b'\x02\x01\x02\x03', compression=1, mode=1))

# A picture of 2000 by 50 pixels: far wider than high, as a plane of its own.
rows = b''.join(b'\0' + bytes((x * 255 // 1999) for x in range(2000)) for _ in range(50))
png = b'\x89PNG\r\n\x1a\n'
for kind, body in ((b'IHDR', struct.pack('>IIBBBBB', 2000, 50, 8, 0, 0, 0, 0)), (b'IDAT', zlib.compress(rows, 9)),
                   (b'IEND', b'')):
    png += struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
write('wide.png', png)

# Every file above is a seed of the image fuzzer, and so are two Softimage PIC
# files that are what they claim: 4 and 64 KiB of runs of 16384 pixels, a row
# each, that make a picture of 38 MB and of 1 GB.
for name in sorted(os.listdir(HERE)):
    if name not in ('make.py', 'README.md'):
        with open(os.path.join(HERE, name), 'rb') as f:
            seed(name, f.read())
for size, name in ((4096, 'runs-4k.pic'), (65536, 'runs-64k.pic')):
    rows = (size - 104) // 4
    seed(name, pic(16384, rows, b'\x80\x40\x00\xff' * rows, channel=0x10, kind=2))
