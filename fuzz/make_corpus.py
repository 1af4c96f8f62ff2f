#!/usr/bin/env python3
"""Writes the seed corpora into fuzz/corpus/<kind>/, one folder per kind of input: signup
(the reader and run targets), bookmarks, index, make and plugin (call sequences), from the example sign-up files and
the cases the test suites use. Run again after adding a seed."""
import glob
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

def read(path):
    with open(path, "rb") as f:
        return f.read()

examples = {os.path.basename(p)[:-4]: read(p) for p in sorted(glob.glob(os.path.join(ROOT, "examples", "**", "*.acf"), recursive=True))}

ACCOUNT = (b"LOGIN=jsmith\nPASSWORD=pw\nPRIMARY=10.0.0.1\nSECONDARY=10.0.0.2\n"
           b"HOME=http://www.kestrune.net/\nDOMAIN=kestrune.net\nSMTP=smtp.kestrune.net\nNNTP=news.kestrune.net\n")
cases = {
    "cancel-with-bookmarks": b"MODE=Cancel\nFOLDER=Kestrune\nBOOK=http://www.kestrune.net/, Kestrune Home\nBOOKEND=\n",
    "add-user-pop3": b"MODE=Add User\n" + ACCOUNT + b"POP3=pop.kestrune.net\n",
    "configuration-no-pop3": b"MODE=Configuration\n" + ACCOUNT,
    "empty-pop3": b"MODE=Configuration\n" + ACCOUNT + b"POP3=\n",
    "crlf": b"MODE=Configuration\r\nPASSWORD=secret\r\nHOME=http://www.kestrune.example/\r\nFOLDER=Kes/trune\r\n"
            b"BOOK=http://www.kestrune.example/, Kestrune Home\r\nBOOK=http://help.kestrune.example/, Help\r\nBOOKEND=\r\n",
    "key-order": b"PASSWORD=abcMODE=Cancel\nUSERNAME=alice\nLOGIN=zzNAME=yy\nHOME=http://x.net/?NAME=bob\nSMTP=sPOP3=p\n",
    "repeats": b"FOLDER=F\nBOOK=http://a, A\nBOOK=http://a, A\nBOOKEND=\n\nBOOKEND=\nBOOKEND=\n",
    "two-folders": b"FOLDER=First\nBOOK=http://a, A\nBOOKEND=\nFOLDER=Second\nBOOK=http://b, B\nBOOKEND=\n",
    "hostile-names": b"FOLDER=..\\..\\..\\evil\nBOOK=http://a.example/, ..\\..\\..\\evil\nBOOK=http://b.example/, CON\n"
                     b"BOOK=http://c.example/, C:\\evil\nFOLDER=\nBOOK=http://d.example/, Fine\nBOOKEND=\n",
    "nul-and-cr": b"MODE=Can\0cel\nNNTP=n\nMODE=A\rB\nPRIMARY=1.2.3.4\rX=1\n",
    "nul-lines": b"MODE=Cancel\0junk\nLOGIN=kept\nLOGIN=jd\0oe\nBOOKEND=\nBOOKEND=\0x\nBOOKEND=\n",
    # Files in which no line is applied.
    "utf16": b"\xff\xfe" + b"".join(bytes([c, 0]) for c in b"MODE=Configuration\r\n" + ACCOUNT),
    "all-ff": b"\xff" * 512,
    "cr-only": (b"MODE=Configuration\n" + ACCOUNT).replace(b"\n", b"\r"),
    "trailing-dot-folders": b"FOLDER=Kestrune Inc.\nBOOK=http://a/, A\nBOOKEND=\nFOLDER=Sp \nBOOK=http://b/, B\n"
                            b"BOOKEND=\nFOLDER=. .\nBOOK=http://c/, C\n",
    "ctrl-z": b"MODE=Configuration\nPOP3=pop\n\x1aMODE=Cancel\n",
    "no-final-newline": b"MODE=Cancel\nFOLDER=F\nBOOK=http://a/, A",
    # Lines across the line reader's 256-byte pieces and past the record's fields.
    "long-lines": b"MODE=Add User\nLOGIN=" + b"l" * 300 + b"\nPASSWORD=" + b"p" * 90 + b"\nHOME=http://" + b"h" * 700 +
                  b"\nPOP3=" + b"q" * 130 + b"\nFOLDER=" + b"f" * 270 + b"\nBOOK=http://" + b"u" * 300 + b", " + b"n" * 260 +
                  b"\nBOOKEND=\n",
}

# Lines of 1, 5 and 20 KB: values far past their fields, a key after a long run of text,
# bookmark names and URLs past the 260-character path, folders too long to make.
def filler(n, seed):
    return bytes(b"abcdefghijklmnopqrstuvwxyz0123456789-._/"[(i * 7 + seed) % 40] for i in range(n))

KB = 1024
long_lines = {
    "lines-1k": b"".join(key.encode() + filler(KB, i) + b"\n" for i, key in enumerate(
        ["MODE=", "NAME=", "LOGIN=", "PASSWORD=", "PRIMARY=", "SECONDARY=", "HOME=", "DOMAIN=", "SMTP=", "POP3=",
         "NNTP=", "NextURL="])) + b"FOLDER=" + filler(KB, 12) + b"\nBOOK=http://" + filler(KB, 13) + b", " +
        filler(KB, 14) + b"\nBOOKEND=\n",
    "lines-5k": b"MODE=Add User\nLOGIN=" + filler(5 * KB, 1) + b"\nFOLDER=Kestrune\nBOOK=http://www.kestrune.net/" +
        filler(5 * KB, 2) + b", Kestrune " + filler(5 * KB, 3) + b"\nBOOKEND=\n",
    "lines-20k": filler(20 * KB, 4) + b"MODE=Configuration\nHOME=http://www.kestrune.net/" + filler(20 * KB, 5) +
        b"\nPOP3=pop.kestrune.net\n",
}
cases.update(long_lines)

signups = dict(examples)
signups.update(cases)

BOOKMARKS = (b"<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<TITLE>Bookmarks</TITLE>\r\n<H1>Bookmarks</H1>\r\n<DL><p>\r\n"
             b"    <DT><A HREF=\"http://home.netscape.com/\">Netscape</A>\r\n</DL><p>\r\n")
AFTER_FIRST_RUN = BOOKMARKS + (b"<DL><p>\r\n<DT><H3>KestruneNetwork</H3><DL><P>\r\n"
                               b"    <DT><A HREF=\"http://www.kestrune.net/\">Kestrune Home</A>\r\n"
                               b"    <DT><A HREF=\"http://support.kestrune.net/\">Kestrune Support</A>\r\n"
                               b"  </DL><P>\r\n<DL><p>\r\n")
bookmark_files = {
    "sample": BOOKMARKS,
    "after-first-run": AFTER_FIRST_RUN,
    "empty": b"",
    "ctrl-z-end": BOOKMARKS + b"\x1a",
    "no-final-newline": b"<DL><p>\n    <DT><A HREF=\"http://a/\">A</A>",
    # The sample folder's joined name in a title, and a NUL inside a line.
    # A saved file's headers, with attributes, and a folder name only in a title.
    "saved-headers": BOOKMARKS + b"<DT><H3 ADD_DATE=\"915148800\">KestruneNetwork</H3>\r\n<DL><p>\r\n"
                     b"    <DT><A HREF=\"http://k/\">Kestrune Home</A>\r\n</DL><p>\r\n",
    "joined-name-in-title": BOOKMARKS + b"    <DT><A HREF=\"http://k/\">KestruneNetwork Home</A>\r\n",
    "nul-in-line": BOOKMARKS + b"    <DT><A HREF=\"http://k/\">Kestrune Home</A>\0Kestrune Support\r\n",
    # The sample folder's name at the end of long lines, one of them unfinished.
    "long-lines": BOOKMARKS + b"".join(b"    <DT><A HREF=\"http://" + filler(n, n) + b"/\">" + filler(n // 4, 1) +
                                       b" KestruneNetwork</A>\r\n" for n in (KB, 5 * KB)) +
                  b"<DT><H3>" + filler(20 * KB, 6) + b"Kestrune Home",
}
SEP = b"\n--acf--\n"

def write(kind, name, data):
    folder = os.path.join(HERE, "corpus", kind)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)

for name, data in signups.items():
    write("signup", name, data)
for name, data in bookmark_files.items():
    write("bookmarks", name, data)
for bname, bdata in (("sample", BOOKMARKS), ("after-first-run", AFTER_FIRST_RUN)):
    for sname in ("signup", "repeats", "two-folders", "hostile-names", "crlf", "cancel-with-bookmarks", "long-lines"):
        write("bookmarks", f"{bname}+{sname}", bdata + SEP + signups[sname])
write("bookmarks", "long-lines+lines-5k", bookmark_files["long-lines"] + SEP + signups["lines-5k"])

# The index against the plain search: lines, 0xFF, names separated by 0x01; a 0x01 among
# the lines ends one without its newline.
N = b"\x01"
index_seeds = {
    "sample-names": AFTER_FIRST_RUN.replace(b"\r\n", b"\n") + b"\xff" +
                    N.join([b"Kestrune Home", b"KestruneNetwork", b"Kestrune/Network", b"Netscape", b"Help Desk", b""]),
    "joins": b"ab\ncd\nab" + N + b"cd\n\n" + N + b"x\xff" + N.join([b"bc", b"b\nc", b"b\n", b"d\n\nx", b"abcd", b"\n"]),
    "long-line": b"x" * 600 + b"Kestrune" + b"y" * 600 + b"\n" + b"z" * 497 + b"tail\n\xff" +
                 N.join([b"xKestruney", b"ztail", b"Kestrune" + b"y" * 600 + b"\n"]),
    "repeats-and-cr": b"same\nsame\nsa\rme\r\n\xff" + N.join([b"same", b"a\rm", b"me\r", b"sane"]),
    "high-bytes": b"Caf\xe9 \xfe\xfd\n\xff" + N.join([b"\xe9 \xfe", b"\xe9 \xfd"]),
    "near-misses": b"site 1000\nsite 0001\nsite 10\n\xff" + N.join([b"site 10001", b"site 100", b"site 1001"]),
    # Folder headers as the run writes them and as the browser saves them; names searched
    # as headers too, so these find some and miss others.
    "headers": b"<DT><H3>Kestrune</H3><DL><P>\n<DT><H3 ADD_DATE=\"915148800\">KestLinks</H3>\n"
               b"<DT><H3>Old Home</H3>\n    <DT><A HREF=\"http://h/\">Home</A>\n<DT><H3></H3>\n\xff" +
               N.join([b"Kestrune", b"KestLinks", b"Home", b"Old Home", b"Links", b""]),
    "lines-1k-5k-20k": b"\n".join(filler(n, n) for n in (KB, 5 * KB, 20 * KB)) + N + filler(300, 9) + b"\xff" +
                       N.join([filler(KB, KB)[-40:] + filler(5 * KB, 5 * KB)[:40], filler(20 * KB, 20 * KB)[9000:9400]]),
}
for name, data in index_seeds.items():
    write("index", name, data)

# krnh make's records: entries separated by 0x1E, a member name, 0x1F and its value.
def record(*entries):
    return b"\x1e".join(b"\x1f".join(e) for e in entries)

FULL = [(b"configMode", b"Configuration"), (b"loginName", b"jsample"), (b"password", b"Tr1al-only"),
        (b"primaryDns", b"192.0.2.53"), (b"secondaryDns", b"192.0.2.54"), (b"homePage", b"http://www.kestrune.net/"),
        (b"mailDomain", b"kestrune.net"), (b"smtpServer", b"mail.kestrune.net"), (b"pop3Server", b"pop.kestrune.net"),
        (b"nntpServer", b"news.kestrune.net"), (b"nextUrl", b"http://signup.kestrune.net/done.html")]
make_seeds = {
    "full": record(*FULL, (b"folder", b"Kestrune"), (b"link", b"http://www.kestrune.net/", b"Kestrune Home"),
                   (b"link", b"http://support.kestrune.net/", b"Help"), (b"folder", b"Second"),
                   (b"link", b"http://b/", b"B")),
    "keys-in-values": record((b"configMode", b"Add User"), (b"loginName", b"jd MODE=x"),
                             (b"homePage", b"http://x/?POP3=1&NAME=2"), (b"password", b"abcPASSWORD=def")),
    "commas": record((b"configMode", b"Cancel"), (b"folder", b"F"), (b"link", b"http://x/a,b", b"A"),
                     (b"link", b"http://x/", b"A, B")),
    "password-79": record((b"configMode", b"Configuration"), (b"password", b"Tr1al-only" + b"x" * 69)),
    "non-ascii": record((b"configMode", b"Configuration"), (b"loginName", "Jürgen".encode()),
                        (b"folder", "€uro".encode()), (b"link", b"http://x/", "Ωmega".encode())),
    "empty-fields": record((b"configMode", b"Configuration"), (b"loginName", b""), (b"pop3Server", b""),
                           (b"folder", b"")),
    "line-breaks": record((b"configMode", b"Configuration"), (b"loginName", b"jd\roe"), (b"nntpServer", b"n\x00x"),
                          (b"homePage", b"http://x/\x1a"), (b"password", b"a\nb")),
    "names": record((b"configMode", b"Configuration"), (b"folder", b"A/B"), (b"folder", b"CON"),
                    (b"link", b"http://x/", b"Home"), (b"link", b"http://y/", b"HOME"),
                    (b"folder", b"Dots."), (b"link", b"http://x/", b"n" * 240)),
    "dns": record((b"configMode", b"Configuration"), (b"primaryDns", b"10.0.0.256"), (b"secondaryDns", b"dns.x"),
                  (b"smtpServer", b" mail.x")),
}
for name, data in make_seeds.items():
    write("make", name, data)


# The plug-in target reads a first byte (0 mod 4: the module is not started), then steps:
# an operation byte and an instance byte, then the operation's own bytes (plugin_fuzzer.cpp).
def new(i, mode=0): return [0, i, mode]
def destroy(i): return [1, i]
def set_window(i, w): return [2, i, w]
def new_stream(i, s, u, t, url="", mime=""):
    b = [3, i, s, u]
    if u >= 6:
        b += [len(url)] + list(url.encode())
    b += [t]
    if t == 4:
        b += [len(mime)] + list(mime.encode())
    return b + [1]  # with its URL
def write_bytes(i, s): return [4, i, s]
def as_file(i, s, path=2): return [5, i, s, path]
def destroy_stream(i, s): return [6, i, s]
SHUTDOWN, INITIALIZE, FAIL_ALLOCATION = [7, 0], [8, 0], [10, 0]
plugin_seeds = {
    "signup": [1] + new(0) + set_window(0, 0) + new_stream(0, 0, 0, 0) + write_bytes(0, 0) + as_file(0, 0) +
              destroy_stream(0, 0) + destroy(0),
    "two-streams": [1] + new(0) + new_stream(0, 0, 0, 0) + new_stream(0, 1, 2, 0) + as_file(0, 1) + as_file(0, 0) +
                   destroy_stream(0, 0) + destroy_stream(0, 1) + destroy(0),
    "wrong-type": [1] + new(0) + new_stream(0, 0, 0, 2) + as_file(0, 0) + as_file(0, 0) + destroy_stream(0, 0) +
                  destroy(0),
    "typed-url": [1] + new(1) + new_stream(1, 2, 6, 4, "https://signup.kestrune.net:443/a?b",
                                           "application/x-krn-autoconfigure;q=1") + as_file(1, 2) + destroy(1),
    "box-loop": [1] + new(0) + new_stream(0, 0, 1, 0) + as_file(0, 0) + [4] + new_stream(0, 1, 0, 0) + as_file(0, 1) +
                destroy_stream(0, 1) + as_file(0, 1) + destroy(0),
    "shutdown-live": [1] + new(0) + set_window(0, 1) + new_stream(0, 0, 0, 0) + SHUTDOWN + destroy(0) +
                     as_file(0, 0) + INITIALIZE + new(2) + [9, 0, 1, 1] + destroy(2),
    "before-init": [0] + new(0) + new_stream(0, 0, 0, 0) + as_file(0, 0) + INITIALIZE + new(0) + FAIL_ALLOCATION +
                   new_stream(0, 0, 0, 0) + as_file(0, 0) + FAIL_ALLOCATION + new(1) + destroy(0),
    "reused-record": [1] + new(0) + new_stream(0, 0, 1, 0) + new_stream(0, 0, 0, 0) + [11, 0, 0, 1, 1] +
                     as_file(0, 1) + as_file(0, 0) + [12, 0, 0] + [13, 0] + destroy(0),
}
for name, data in plugin_seeds.items():
    write("plugin", name, bytes(data))
