# Run by CPack on the staged package before it is zipped. With SIGN_CERT and SIGN_KEY in
# the environment (a certificate and its private key, PEM or DER), NPKRNH.DLL and krnh.exe
# get an Authenticode signature (SHA-256) from osslsigncode; then SHA256SUMS lists every
# file of the package as `sha256sum -c` reads it.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")

# A package is released with its changelog entry.
file(STRINGS "${CPACK_KRNH_CHANGELOG}" _entry REGEX "^## \\[?${CPACK_KRNH_VERSION}\\]?( |$)")
if(NOT _entry)
  message(FATAL_ERROR "CHANGELOG.md has no entry \"## ${CPACK_KRNH_VERSION}\" for this version")
endif()

set(cert "$ENV{SIGN_CERT}")
set(key "$ENV{SIGN_KEY}")
if(cert OR key)
  foreach(_f cert key)
    if(NOT ${_f})
      message(FATAL_ERROR "signing needs both SIGN_CERT and SIGN_KEY")
    endif()
    if(NOT EXISTS "${${_f}}" OR IS_DIRECTORY "${${_f}}")
      message(FATAL_ERROR "SIGN_${_f}: no file ${${_f}}")
    endif()
  endforeach()
  find_program(OSSLSIGNCODE osslsigncode REQUIRED)
  # The same key gives the same signed files: signed at the time the package is dated.
  set(signing_time "")
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(signing_time -time "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  foreach(name IN LISTS CPACK_KRNH_SIGNED_FILES)
    set(file "${stage}/${name}")
    execute_process(
      COMMAND ${OSSLSIGNCODE} sign -certs "${cert}" -key "${key}" -h sha256 -n "${CPACK_KRNH_DESCRIPTION}"
              ${signing_time} -in "${file}" -out "${file}.signed"
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      file(REMOVE "${file}.signed")
      message(FATAL_ERROR "osslsigncode could not sign ${name}:\n${out}")
    endif()
    file(RENAME "${file}.signed" "${file}")
    message(STATUS "signed ${name}")
  endforeach()
endif()

file(GLOB_RECURSE files RELATIVE "${stage}" "${stage}/*")
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
set(sums "")
foreach(name IN LISTS files)
  file(SHA256 "${stage}/${name}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${stage}/SHA256SUMS" "${sums}")
