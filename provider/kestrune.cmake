# The provider file: every value the module and its tools take from the provider.
# Plain set()s, read by cmake/Provider.cmake for every preset; pick another file with
# -DKRNH_PROVIDER_FILE=PATH (make build|test|demo PROVIDER=PATH). Texts are printable
# ASCII without '"' or '\'. The module's version is not here: it is project(VERSION).

# Short name, for file names of what is built for this provider.
set(KRNH_PROVIDER_NAME "kestrune")

# Mail: Navigator's address is LOGIN@domain; the account goes below the POP3 host's key.
set(KRNH_PROVIDER_MAIL_DOMAIN "kestrune.net")
set(KRNH_PROVIDER_POP3_HOST "pop.kestrune.net")

# 20 bytes shared with the host software, which reads the scrambled password back with
# them. A 0x00 leaves that character of a password in clear.
set(KRNH_SCRAMBLE_TABLE
    "0x4B,0x72,0x1D,0x6E,0x37,0x5A,0x0C,0x29,0x63,0x15,0x7E,0x44,0x2F,0x58,0x0B,0x71,0x3A,0x66,0x19,0x52")

# The only origins (scheme://host[:port], http or https) whose files the module applies.
# Empty: files from anywhere, for a provider who delivers them some other way. An http
# origin works but warns: anyone on the network path could then serve the file.
set(KRNH_SIGNUP_ORIGINS "https://signup.kestrune.net")

# Signed sign-up files: the path (relative to this file) of the provider's RSA public key,
# PEM, 2048 to 4096 bits. Set, the module applies only files whose last line is the
# provider's signature ("SIGNATURE=", docs/signup-file.md); empty: files are not checked.
set(KRNH_SIGNUP_PUBLIC_KEY "")

# The dial-up networking entry the module makes and names as the autodial profile.
set(KRNH_DIALUP_ENTRY "Kestrune Network")
# The win.ini section in which the host software names its directory ("KRNHostDir").
set(KRNH_HOST_SOFTWARE_SECTION "Kestrune Network")
# Internet Mail and News' "Sender Organization".
set(KRNH_SENDER_ORGANIZATION "Kestrune")
# Internet Explorer's "Viewing_Security" level, written with the home page by the account
# steps. "Low" when a provider file leaves it out.
set(KRNH_IE_VIEWING_SECURITY "Low")

# The version resource: the browser registers the module from the first three.
set(KRNH_MIME_TYPE "application/x-krn-autoconfigure")
set(KRNH_FILE_EXTENSION "acf")
set(KRNH_FILE_OPEN_NAME "Kestrune Download File (*.acf)")
set(KRNH_FILE_DESCRIPTION "Kestrune Host Plugin DLL")
set(KRNH_PRODUCT_NAME "Kestrune Host Plugin Library")
set(KRNH_COMPANY_NAME "Kestrune")
set(KRNH_LEGAL_COPYRIGHT "Copyright (C) Kestrune. All rights reserved.")
