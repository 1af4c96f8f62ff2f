# Reads and checks a provider file (KRNH_PROVIDER_FILE) and prepares what the generated
# files need from it. Included by Provider.cmake; also runs alone, which is how its
# checks are tested:  cmake -DKRNH_PROVIDER_FILE=PATH -P cmake/ProviderFile.cmake
get_filename_component(_krnh_top "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
# The default provider file, named here only; an empty KRNH_PROVIDER_FILE means it.
if(NOT KRNH_PROVIDER_FILE)
  set(KRNH_PROVIDER_FILE "${_krnh_top}/provider/kestrune.cmake")
endif()
get_filename_component(_krnh_provider_file "${KRNH_PROVIDER_FILE}" ABSOLUTE BASE_DIR "${_krnh_top}")
if(NOT EXISTS "${_krnh_provider_file}" OR IS_DIRECTORY "${_krnh_provider_file}")
  message(FATAL_ERROR "KRNH_PROVIDER_FILE: no provider file ${_krnh_provider_file}")
endif()

# The texts of a provider file, in the order krnh --version lists them.
set(KRNH_PROVIDER_TEXTS
  KRNH_PROVIDER_NAME KRNH_PROVIDER_MAIL_DOMAIN KRNH_PROVIDER_POP3_HOST KRNH_DIALUP_ENTRY
  KRNH_HOST_SOFTWARE_SECTION KRNH_SENDER_ORGANIZATION KRNH_MIME_TYPE KRNH_FILE_EXTENSION
  KRNH_FILE_OPEN_NAME KRNH_FILE_DESCRIPTION KRNH_PRODUCT_NAME KRNH_COMPANY_NAME KRNH_LEGAL_COPYRIGHT
  KRNH_IE_VIEWING_SECURITY)
set(_krnh_provider_all ${KRNH_PROVIDER_TEXTS} KRNH_SCRAMBLE_TABLE KRNH_SIGNUP_ORIGINS)
# Values a provider file may leave out, and what they then are.
set(_krnh_provider_defaults "KRNH_IE_VIEWING_SECURITY=Low")

# These used to be cache variables; a -D for one of them would now be silently shadowed.
foreach(_v IN LISTS _krnh_provider_all)
  if(DEFINED CACHE{${_v}})
    message(WARNING "${_v} is set in the provider file, not in the cache; the cache entry is dropped")
    unset(${_v} CACHE)
  endif()
  unset(${_v})
endforeach()

include("${_krnh_provider_file}")
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_krnh_provider_file}")
endif()
message(STATUS "Provider file: ${_krnh_provider_file}")

foreach(_d IN LISTS _krnh_provider_defaults)
  string(REGEX MATCH "^[^=]+" _v "${_d}")
  if(NOT DEFINED ${_v})
    string(REGEX REPLACE "^[^=]+=" "" ${_v} "${_d}")
  endif()
endforeach()
foreach(_v IN LISTS _krnh_provider_all)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "${_krnh_provider_file} does not set ${_v}")
  endif()
endforeach()
# They go into C and resource-script literals as they stand, and the module's texts are ANSI.
foreach(_v IN LISTS KRNH_PROVIDER_TEXTS)
  if("${${_v}}" STREQUAL "")
    message(FATAL_ERROR "${_v} is empty in ${_krnh_provider_file}")
  endif()
  if(NOT "${${_v}}" MATCHES "^[] !#-[^-~]+$")
    message(FATAL_ERROR "${_v} in ${_krnh_provider_file}: printable ASCII only, no '\"' or '\\'")
  endif()
endforeach()

# The scramble table: exactly 20 bytes, as C byte literals separated by commas.
string(REPLACE "," ";" _krnh_table "${KRNH_SCRAMBLE_TABLE}")
list(LENGTH _krnh_table _krnh_table_len)
if(NOT _krnh_table_len EQUAL 20)
  message(FATAL_ERROR "KRNH_SCRAMBLE_TABLE must hold exactly 20 bytes, it holds ${_krnh_table_len}")
endif()
set(KRNH_SCRAMBLE_BYTES "")
set(_krnh_table_hex "")
set(_krnh_index 0)
foreach(_b IN LISTS _krnh_table)
  string(STRIP "${_b}" _b)
  if(NOT _b MATCHES "^(0[xX][0-9A-Fa-f]+|[0-9]+)$")
    message(FATAL_ERROR "KRNH_SCRAMBLE_TABLE byte ${_krnh_index} is \"${_b}\", not a number")
  endif()
  math(EXPR _n "${_b}")
  if(_n GREATER 255)
    message(FATAL_ERROR "KRNH_SCRAMBLE_TABLE byte ${_krnh_index} is ${_b}, more than a byte")
  endif()
  if(_n EQUAL 0)
    message(WARNING "KRNH_SCRAMBLE_TABLE byte ${_krnh_index} is 0x00: "
                    "the password characters it meets are stored in clear")
  endif()
  math(EXPR _h "${_n}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" _h "${_h}")
  string(LENGTH "${_h}" _l)
  if(_l EQUAL 1)
    set(_h "0${_h}")
  endif()
  string(TOLOWER "${_h}" _h)
  string(APPEND _krnh_table_hex "${_h}")
  list(APPEND KRNH_SCRAMBLE_BYTES "0x${_h}")
  math(EXPR _krnh_index "${_krnh_index} + 1")
endforeach()
string(REPLACE ";" ", " KRNH_SCRAMBLE_BYTES "${KRNH_SCRAMBLE_BYTES}")
# Shown instead of the table: the first 16 hex digits of the SHA-256 of its 40 hex digits.
string(SHA256 _krnh_table_sha "${_krnh_table_hex}")
string(SUBSTRING "${_krnh_table_sha}" 0 16 KRNH_SCRAMBLE_FINGERPRINT)

# The sign-up origins. The module parses them again with its own parser, which a test
# runs over this list; here only what is plainly not an origin stops the build.
set(KRNH_SIGNUP_ORIGIN_LIST "")
set(_krnh_origins_shown "")
foreach(_o IN LISTS KRNH_SIGNUP_ORIGINS)
  if(NOT _o MATCHES "^[Hh][Tt][Tt][Pp][Ss]?://[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "KRNH_SIGNUP_ORIGINS: \"${_o}\" is not scheme://host[:port] with http or https")
  endif()
  string(APPEND KRNH_SIGNUP_ORIGIN_LIST "\"${_o}\", ")
  # Plain http still works, but nothing proves where such a file came from.
  if(_o MATCHES "^[Hh][Tt][Tt][Pp]:")
    message(WARNING "KRNH_SIGNUP_ORIGINS: \"${_o}\" is plain http: anyone on the network path can then "
                    "configure subscribers' machines. List https origins only.")
    list(APPEND _krnh_origins_shown "${_o} (plain http: anyone on the network path can configure subscribers' machines)")
  else()
    list(APPEND _krnh_origins_shown "${_o}")
  endif()
endforeach()
if(KRNH_SIGNUP_ORIGIN_LIST STREQUAL "")
  message(WARNING "KRNH_SIGNUP_ORIGINS is empty: the module applies sign-up files from any origin")
endif()

# What krnh --version lists: every provider value, the table as its fingerprint.
set(KRNH_PROVIDER_LISTING "")
foreach(_v IN LISTS KRNH_PROVIDER_TEXTS)
  string(APPEND KRNH_PROVIDER_LISTING "    {\"${_v}\", \"${${_v}}\"},\n")
endforeach()
string(REPLACE ";" " " _krnh_origins_shown "${_krnh_origins_shown}")
string(APPEND KRNH_PROVIDER_LISTING "    {\"KRNH_SIGNUP_ORIGINS\", \"${_krnh_origins_shown}\"},\n")
string(APPEND KRNH_PROVIDER_LISTING "    {\"KRNH_SCRAMBLE_TABLE\", \"fingerprint ${KRNH_SCRAMBLE_FINGERPRINT}\"},\n")
# Named relative to the source tree (a file outside it by its name): the builder's folders
# stay out of the binaries.
file(RELATIVE_PATH KRNH_PROVIDER_FILE_PATH "${_krnh_top}" "${_krnh_provider_file}")
if(KRNH_PROVIDER_FILE_PATH MATCHES "^\\.\\./")
  get_filename_component(KRNH_PROVIDER_FILE_PATH "${_krnh_provider_file}" NAME)
endif()
string(REPLACE "\\" "\\\\" KRNH_PROVIDER_FILE_PATH "${KRNH_PROVIDER_FILE_PATH}")
string(REPLACE "\"" "\\\"" KRNH_PROVIDER_FILE_PATH "${KRNH_PROVIDER_FILE_PATH}")

