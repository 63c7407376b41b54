#!/usr/bin/python3
"""Writes the hostile archives of bench/hostile/run.sh into OUT_DIR: small
files whose headers claim a lot (the same shapes as tests/sfx/core/OnDiskTest)."""
import lzma, struct, sys, zlib, os

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

def num(v):  # 7z NUMBER in its 9-byte form
    return b'\xff' + struct.pack('<Q', v)

def lzma_raw(data):
    props = struct.pack('<BI', 0x5D, 1 << 20)
    body = lzma.compress(data, format=lzma.FORMAT_RAW,
                         filters=[{'id': lzma.FILTER_LZMA1, 'dict_size': 1 << 20, 'preset': 1}])
    return props, body

def archive(packed, header):  # signature header, packed data, next header
    tail = struct.pack('<QQI', len(packed), len(header), zlib.crc32(header))
    return b'7z\xbc\xaf\x27\x1c\x00\x04' + struct.pack('<I', zlib.crc32(tail)) + tail + packed + header

def encoded(header, declared=None):
    props, body = lzma_raw(header)
    h = (b'\x17\x06' + num(0) + num(1) + b'\x09' + num(len(body)) + b'\x00' + b'\x07\x0b' + num(1) + b'\x00' +
         num(1) + b'\x23\x03\x01\x01' + num(5) + props + b'\x0c' + num(declared or len(header)) + b'\x00\x00')
    return archive(body, h)

def names(items):
    return b'\x00' + b''.join(n.encode('utf-16-le') + b'\x00\x00' for n in items)

def files_header(names_blob, count, empty_bits=None):
    h = b'\x01\x05' + num(count)
    if empty_bits is not None:
        h += b'\x0e' + num(len(empty_bits)) + empty_bits
    return h + b'\x11' + num(len(names_blob)) + names_blob + b'\x00\x00'

def write(name, data):
    open(os.path.join(out, name), 'wb').write(data)

write('billion-files.7z', encoded(b'\x01\x05' + num(10**9) + b'\x00\x00'))
pad = 13 << 20
write('padded-files.7z', encoded(b'\x01\x05' + num(3 * 10**6) + b'\x19' + num(pad) + bytes(pad) + b'\x00\x00'))
write('header-claim.7z', encoded(b'\x01\x05' + num(1) + b'\x00\x00', 200 << 20))
write('deep-40000.7z', encoded(files_header(names(['a/' * 40000 + 'f']), 1, b'\x80')))
# Every prefix of a 7000-level path as its own folder entry: 49 M name characters.
levels = 7000
chain = ['/'.join(['a'] * i) for i in range(1, levels + 1)]
write('prefix-chain.7z', encoded(files_header(names(chain), levels, b'\xff' * ((levels + 7) // 8))))
# A 4 GiB dictionary claimed for a folder of 20 KB.
text = b''.join(b'%d little\n' % i for i in range(2000))
props, body = lzma_raw(text)
props = props[:1] + b'\xff\xff\xff\xff'
h = (b'\x01\x04\x06' + num(0) + num(1) + b'\x09' + num(len(body)) + b'\x00' + b'\x07\x0b' + num(1) + b'\x00' +
     num(1) + b'\x23\x03\x01\x01' + num(5) + props + b'\x0c' + num(len(text)) + b'\x00' + b'\x00' +
     b'\x05' + num(1) + b'\x11' + num(len(names(['small.txt']))) + names(['small.txt']) + b'\x00\x00')
write('huge-dictionary.7z', archive(body, h))
