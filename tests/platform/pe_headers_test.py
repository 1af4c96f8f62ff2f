#!/usr/bin/env python3
"""The DLL's packed headers (scripts/pe-headers.py), against the linker's own image.

Usage: pe_headers_test.py LINKED PACKED
  LINKED  the image as the linker wrote it (NPKRNH.DLL.ld)
  PACKED  the DLL the build made from it (NPKRNH.DLL)
"""
import importlib.util
import os
import struct
import sys
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
spec = importlib.util.spec_from_file_location("pe_headers", os.path.join(TOP, "scripts", "pe-headers.py"))
packer = importlib.util.module_from_spec(spec)
spec.loader.exec_module(packer)

LINKED = PACKED = b""


def u16(image, at):
    return struct.unpack_from("<H", image, at)[0]


def u32(image, at):
    return struct.unpack_from("<I", image, at)[0]


def layout(image):
    lfanew = u32(image, 0x3C)
    count, optional_size = struct.unpack_from("<H12xH", image, lfanew + 6)
    optional = lfanew + 24
    table = optional + optional_size
    sections = []
    for i in range(count):
        at = table + 40 * i
        name = image[at:at + 8].rstrip(b"\0").decode()
        vsize, va, raw_size, raw_at = struct.unpack_from("<IIII", image, at + 8)
        sections.append((name, vsize, va, raw_size, raw_at, at))
    return {"lfanew": lfanew, "optional": optional, "end": table + 40 * count, "sections": sections,
            "size_of_headers": u32(image, optional + 60), "checksum_at": optional + 64}


def nt_headers_without_moved_fields(image):
    """The PE headers with the fields the packing may change set to zero."""
    l = layout(image)
    nt = bytearray(image[l["lfanew"]:l["end"]])
    base = l["lfanew"]
    for at in (l["optional"] + 60, l["checksum_at"]):
        struct.pack_into("<I", nt, at - base, 0)
    for s in l["sections"]:
        struct.pack_into("<I", nt, s[5] + 20 - base, 0)
    return bytes(nt)


class PackedHeaders(unittest.TestCase):
    def test_the_headers_take_the_first_512_bytes(self):
        linked, packed = layout(LINKED), layout(PACKED)
        self.assertEqual(packed["lfanew"], 0x40)
        self.assertEqual(packed["size_of_headers"], 512)
        self.assertLessEqual(packed["end"], 512)
        self.assertEqual(min(s[4] for s in packed["sections"] if s[3]), 512)
        self.assertEqual(len(PACKED), len(LINKED) - (linked["size_of_headers"] - 512))

    def test_every_section_holds_the_linkers_bytes_at_the_same_address(self):
        linked, packed = layout(LINKED), layout(PACKED)
        self.assertEqual([s[:4] for s in packed["sections"]], [s[:4] for s in linked["sections"]])
        for a, b in zip(linked["sections"], packed["sections"]):
            with self.subTest(section=a[0]):
                self.assertEqual(PACKED[b[4]:b[4] + b[3]], LINKED[a[4]:a[4] + a[3]])

    def test_the_pe_headers_are_the_linkers_but_for_the_moved_fields(self):
        self.assertEqual(nt_headers_without_moved_fields(PACKED), nt_headers_without_moved_fields(LINKED))

    def test_the_checksum_is_the_one_the_linker_computes(self):
        # The linker's own checksum of its image is the oracle for the algorithm.
        linked = layout(LINKED)
        self.assertEqual(packer.checksum(LINKED, linked["checksum_at"]), u32(LINKED, linked["checksum_at"]))
        packed = layout(PACKED)
        self.assertEqual(packer.checksum(PACKED, packed["checksum_at"]), u32(PACKED, packed["checksum_at"]))

    def test_the_build_packed_the_linkers_image_once(self):
        self.assertEqual(packer.pack(LINKED), PACKED)
        self.assertIsNone(packer.pack(PACKED))

    def test_under_dos_the_file_exits_at_once(self):
        # The load module starts e_cparhdr paragraphs in; CS:IP is relative to it.
        start = 16 * u16(PACKED, 0x08) + 16 * u16(PACKED, 0x16) + u16(PACKED, 0x14)
        self.assertEqual(PACKED[start:start + 5], bytes([0xB8, 0x01, 0x4C, 0xCD, 0x21]))  # mov ax,4C01h; int 21h
        self.assertLess(start + 5, 0x3C)  # inside the DOS header, before e_lfanew

    def test_images_it_cannot_pack_are_left_as_they_are(self):
        l = layout(LINKED)

        def changed(at, fmt, value):
            image = bytearray(LINKED)
            struct.pack_into(fmt, image, at, value)
            return bytes(image)

        count = len(l["sections"])
        cases = {
            "not an MZ file": changed(0, "<H", 0x4D4E),
            "no PE signature": changed(l["lfanew"], "<I", 0),
            "a PE32+ image": changed(l["optional"], "<H", 0x20B),
            # The zero section headers after the last one: nine of them cannot fit 512 bytes.
            "nine section headers": changed(l["lfanew"] + 6, "<H", count + 4),
            "bytes after the headers": changed(l["size_of_headers"] - 4, "<I", 1),
            "a section inside the headers": changed(l["sections"][0][5] + 20, "<I", 0x200),
            "a COFF symbol table": changed(l["lfanew"] + 12, "<I", 0x1000),
            "an Authenticode signature": changed(l["optional"] + 96 + 8 * 4 + 4, "<I", 0x100),
        }
        for name, image in cases.items():
            with self.subTest(name):
                self.assertIsNone(packer.pack(image))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        LINKED = f.read()
    with open(sys.argv[2], "rb") as f:
        PACKED = f.read()
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
