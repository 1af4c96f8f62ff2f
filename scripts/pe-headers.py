#!/usr/bin/env python3
"""Packs a linked PE image's headers into the first 512-byte step of the file.

ld always writes a 128-byte DOS header and stub, so five section headers take the
headers to 552 bytes and a second file-alignment step. The loaders read only the DOS
header's signature and e_lfanew, so the PE headers move up to follow the 64-byte DOS
header, and every section's data moves up with them; addresses in memory (RVAs) do not
change. Under DOS the file still ends at once: a five-byte exit in the DOS header's
reserved words takes the place of the stub.

Usage: pe-headers.py IMAGE   (rewrites IMAGE in place; an image it cannot pack, or one
already packed, is left as it is)
"""
import struct
import sys

DOS_HEADER = 0x40
# mov ax, 4C01h; int 21h: exit with code 1, at e_res2 (offset 0x28 of the DOS header)
DOS_EXIT = bytes([0xB8, 0x01, 0x4C, 0xCD, 0x21])
DOS_EXIT_AT = 0x28


def checksum(image, field):
    """The PE image checksum: 16-bit one's-complement sum of the file, the checksum
    field itself taken as zero, plus the file's length."""
    data = image[:field] + b"\0\0\0\0" + image[field + 4:]
    if len(data) % 2:
        data += b"\0"
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16)) + len(image)


def pack(image):
    """Returns the packed image, or None when it cannot or need not be packed."""
    if image[:2] != b"MZ":
        return None
    lfanew = struct.unpack_from("<I", image, 0x3C)[0]
    if lfanew <= DOS_HEADER or image[lfanew:lfanew + 4] != b"PE\0\0":
        return None
    sections, optional_size = struct.unpack_from("<H12xH", image, lfanew + 6)
    optional = lfanew + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x10B:  # PE32 only
        return None
    file_alignment, = struct.unpack_from("<I", image, optional + 36)
    size_of_headers, = struct.unpack_from("<I", image, optional + 60)
    headers_end = optional + optional_size + 40 * sections
    packed_end = headers_end - lfanew + DOS_HEADER
    packed_size = -(-packed_end // file_alignment) * file_alignment
    if packed_size >= size_of_headers or any(image[headers_end:size_of_headers]):
        return None
    shift = size_of_headers - packed_size
    table = headers_end - 40 * sections
    for i in range(sections):
        raw_size, raw_at = struct.unpack_from("<II", image, table + 40 * i + 16)
        if raw_size and raw_at < size_of_headers:
            return None
    if struct.unpack_from("<I", image, lfanew + 12)[0]:  # a COFF symbol table
        return None
    if struct.unpack_from("<I", image, optional + 96 + 8 * 4 + 4)[0]:  # a certificate table
        return None

    dos = bytearray(image[:DOS_HEADER])
    struct.pack_into("<H", dos, 0x08, 0)  # e_cparhdr: the DOS load module starts at 0
    struct.pack_into("<HH", dos, 0x14, DOS_EXIT_AT, 0)  # e_ip, e_cs
    struct.pack_into("<H", dos, 0x18, DOS_HEADER)  # e_lfarlc: no DOS relocations
    dos[DOS_EXIT_AT:DOS_EXIT_AT + len(DOS_EXIT)] = DOS_EXIT
    struct.pack_into("<I", dos, 0x3C, DOS_HEADER)
    packed = bytearray(dos) + image[lfanew:headers_end]
    packed += bytes(packed_size - len(packed)) + image[size_of_headers:]

    moved = DOS_HEADER - lfanew
    struct.pack_into("<I", packed, optional + moved + 60, packed_size)
    for i in range(sections):
        entry = table + moved + 40 * i
        raw_size, raw_at = struct.unpack_from("<II", packed, entry + 16)
        if raw_size:
            struct.pack_into("<I", packed, entry + 20, raw_at - shift)
    field = optional + moved + 64
    struct.pack_into("<I", packed, field, checksum(bytes(packed), field))
    return bytes(packed)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: pe-headers.py IMAGE\n")
        return 2
    with open(argv[1], "rb") as f:
        image = f.read()
    packed = pack(image)
    if packed is not None:
        with open(argv[1], "wb") as f:
            f.write(packed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
