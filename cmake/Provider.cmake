# Provider settings: build settings, not literals in the code.
set(KRNH_PROVIDER_MAIL_DOMAIN "kestrune.net" CACHE STRING "The provider's mail domain (no @)")
set(KRNH_PROVIDER_POP3_HOST "pop.kestrune.net" CACHE STRING "Host name of the provider's POP3 server")
# 20 bytes shared with the host software, which reads the scrambled password back with them.
set(KRNH_SCRAMBLE_TABLE "0x4B,0x72,0x1D,0x6E,0x37,0x5A,0x0C,0x29,0x63,0x15,0x7E,0x44,0x2F,0x58,0x0B,0x71,0x3A,0x66,0x19,0x52"
    CACHE STRING "The 20-byte password scramble table, as C byte literals separated by commas")
string(REPLACE "," ";" _krnh_table "${KRNH_SCRAMBLE_TABLE}")
list(LENGTH _krnh_table _krnh_table_len)
if(NOT _krnh_table_len EQUAL 20)
  message(FATAL_ERROR "KRNH_SCRAMBLE_TABLE must hold exactly 20 bytes, it holds ${_krnh_table_len}")
endif()
set(KRNH_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/config/provider_settings.h.in ${KRNH_GENERATED_DIR}/config/provider_settings.h @ONLY)
