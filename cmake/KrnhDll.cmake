# krnh_small_dll(<target>): a Win32 DLL linked without the mingw start-up objects, with
# the module's own entry point (platform/dll_main_win32.cpp), for a browser that loads
# it as a GUI-subsystem image for Windows 4.0. Test programs keep the normal runtime.
# The linker's own script with the export directory and the read-only data in one
# section: each section takes whole 512-byte steps of the file, and the export directory
# alone would take a step for about 125 bytes. The linker finds the export directory by
# the section's name, so the section is called .edata; the directory comes first in it.
# Made from `ld --verbose` at configure time; with a linker whose script reads otherwise
# the DLL is linked as before.
function(krnh_merged_rdata_script out)
  find_program(KRNH_LD NAMES i686-w64-mingw32-ld REQUIRED)
  execute_process(COMMAND ${KRNH_LD} --verbose OUTPUT_VARIABLE verbose RESULT_VARIABLE rc)
  set(${out} "" PARENT_SCOPE)
  string(FIND "${verbose}" "==================================================" from)
  string(FIND "${verbose}" "==================================================" to REVERSE)
  if(NOT rc EQUAL 0 OR from EQUAL to)
    message(WARNING "no default linker script from ${KRNH_LD}: the DLL keeps its .edata section")
    return()
  endif()
  math(EXPR from "${from} + 50")
  math(EXPR length "${to} - ${from}")
  string(SUBSTRING "${verbose}" ${from} ${length} script)
  set(rdata "  .rdata BLOCK(__section_alignment__) :\n  {\n    *(.rdata)\n")
  set(edata "  .edata BLOCK(__section_alignment__) :\n  {\n    *(.edata)\n  }\n")
  string(FIND "${script}" "${rdata}" at_rdata)
  string(FIND "${script}" "${edata}" at_edata)
  if(at_rdata LESS 0 OR at_edata LESS 0)
    message(WARNING "the linker's script has no plain .rdata and .edata: the DLL keeps its .edata section")
    return()
  endif()
  string(REPLACE "${edata}" "" script "${script}")
  string(REPLACE "${rdata}" "  .edata BLOCK(__section_alignment__) :\n  {\n    *(.edata)\n    *(.rdata)\n" script "${script}")
  # The import tables too, read-only like the rest: the loader makes the address table
  # writable while it binds it (the import address table directory says where it is).
  string(REGEX MATCH "  \\.idata BLOCK\\(__section_alignment__\\) :\n  {\n([^}]*)  }\n" idata "${script}")
  set(idata_body "${CMAKE_MATCH_1}")
  set(psrelocs_end "    __rt_psrelocs_end = .;\n  }\n")
  string(FIND "${script}" "${psrelocs_end}" at_end)
  if(idata AND at_end GREATER_EQUAL 0)
    string(REPLACE "${idata}" "" script "${script}")
    # The linker finds the import directories by these names where no .idata section says.
    foreach(part 2 4 5 6)
      set(keep "KEEP (SORT(*)(.idata$${part}))")
      string(REPLACE "${keep}" "\".idata$${part}\" = ABSOLUTE(. - __image_base__);\n    ${keep}" idata_body "${idata_body}")
    endforeach()
    string(REPLACE "${psrelocs_end}" "    __rt_psrelocs_end = .;\n${idata_body}  }\n" script "${script}")
  endif()
  set(path ${CMAKE_BINARY_DIR}/npkrnh.x)
  file(WRITE ${path} "${script}")
  set(${out} ${path} PARENT_SCOPE)
endfunction()

function(krnh_small_dll target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/dll_main_win32.cpp)
  target_compile_options(${target} PRIVATE ${KRNH_MODULE_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE
    -nostartfiles -Wl,--entry,_KrnhDllEntry@12
    # A data import reached without dllimport would need a pseudo-relocation, which only
    # the start-up objects apply: the link fails instead.
    -Wl,--disable-auto-import
    -Wl,--subsystem,windows:4.0 -Wl,--major-os-version,4 -Wl,--minor-os-version,0
    -Wl,--kill-at -Wl,--gc-sections -s)
  krnh_merged_rdata_script(script)
  if(script)
    target_link_options(${target} PRIVATE -Wl,-T,${script})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
  # The headers in one 512-byte step of the file instead of two (scripts/pe-headers.py);
  # the linker's own image stays beside it as <file>.ld, for the packing's tests.
  find_program(KRNH_PYTHON3 python3 REQUIRED)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.ld
    COMMAND ${KRNH_PYTHON3} ${CMAKE_SOURCE_DIR}/scripts/pe-headers.py $<TARGET_FILE:${target}> VERBATIM)
endfunction()
