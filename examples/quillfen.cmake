# A made-up second provider, to show that every provider value comes from one file:
#   make demo PROVIDER=examples/quillfen.cmake
# Same settings as provider/kestrune.cmake, other values.

set(KRNH_PROVIDER_NAME "quillfen")

set(KRNH_PROVIDER_MAIL_DOMAIN "quillfen.example")
set(KRNH_PROVIDER_POP3_HOST "pop3.quillfen.example")

set(KRNH_SCRAMBLE_TABLE
    "0x2E,0x91,0x5C,0x07,0xB3,0x68,0x1F,0xD4,0x3A,0x85,0x62,0x0E,0xA7,0x49,0x13,0xF0,0x6D,0x28,0xC1,0x54")

# One origin only, on a port of its own.
set(KRNH_SIGNUP_ORIGINS "https://join.quillfen.example:8443")

# Signed files only. quillfen-sample.key, the private half, is a published sample for the
# demo and the tests: never sign a real subscriber's file with it (krnh keygen makes a key).
set(KRNH_SIGNUP_PUBLIC_KEY "quillfen-sample.pub")

set(KRNH_DIALUP_ENTRY "Quillfen Dial-Up")
set(KRNH_HOST_SOFTWARE_SECTION "Quillfen Connect")
set(KRNH_SENDER_ORGANIZATION "Quillfen Online Ltd.")

set(KRNH_MIME_TYPE "application/x-quillfen-signup")
set(KRNH_FILE_EXTENSION "qfs")
set(KRNH_FILE_OPEN_NAME "Quillfen Sign-up File (*.qfs)")
set(KRNH_FILE_DESCRIPTION "Quillfen Connect Plug-in")
set(KRNH_PRODUCT_NAME "Quillfen Connect")
set(KRNH_COMPANY_NAME "Quillfen Online Ltd.")
set(KRNH_LEGAL_COPYRIGHT "Copyright (C) 1997 Quillfen Online Ltd.")
