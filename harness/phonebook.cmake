# The test phone book as Windows libraries: krnh_phonebook_dlls(<layout> <dir>) builds
# rasapi32.dll and rnaph.dll from the phone book's block into <dir> ([suffix] tells the targets
# of a second folder of the same layout apart), exporting the names
# of that layout (full, rnaph, neither, suffixed; see harness/phonebook.h). A process
# loads one rasapi32.dll, so each layout needs a folder of its own.
set(KRNH_PHONEBOOK_SOURCES ${CMAKE_CURRENT_LIST_DIR}/phonebook_block.cpp ${CMAKE_CURRENT_LIST_DIR}/phonebook_block_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/phonebook_dll_win32.cpp CACHE INTERNAL "")
set(KRNH_PHONEBOOK_ENTRIES
  RasGetEntryProperties@24 RasSetEntryProperties@24 RasValidateEntryName@8 RasRenameEntry@12
  RasDeleteEntry@8 RasGetCountryInfo@8 RasEnumDevices@12 CACHE INTERNAL "")

function(krnh_phonebook_dlls layout dir)
  set(suffix "${ARGV2}")
  set(ids full 1 rnaph 2 neither 3 suffixed 4)
  list(FIND ids ${layout} at)
  if(at LESS 0)
    message(FATAL_ERROR "unknown phone-book layout ${layout}")
  endif()
  math(EXPR at "${at} + 1")
  list(GET ids ${at} layout_id)
  set(index 0)
  foreach(dll rasapi32 rnaph)
    set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
    foreach(entry ${KRNH_PHONEBOOK_ENTRIES})
      string(REGEX REPLACE "@.*" "" name ${entry})
      if(dll STREQUAL "rasapi32" AND layout STREQUAL "suffixed")
        string(APPEND def "  ${name}A=Pb_${entry}\n  ${name}W=Pb_${entry}\n")
      elseif(name STREQUAL "RasGetEntryProperties" AND
             (layout STREQUAL "neither" OR (dll STREQUAL "rasapi32" AND layout STREQUAL "rnaph")))
        # no probe here
      else()
        string(APPEND def "  ${name}=Pb_${entry}\n")
      endif()
    endforeach()
    if(dll STREQUAL "rasapi32")
      # The module's load-time import: every rasapi32.dll must have it.
      string(APPEND def "  RasSetEntryDialParamsA=Pb_RasSetEntryDialParamsA@12\n")
    endif()
    string(APPEND def "  TestPhoneBook_Layout\n")
    set(def_file ${CMAKE_BINARY_DIR}/phonebook/${layout}${suffix}/${dll}.def)
    file(CONFIGURE OUTPUT ${def_file} CONTENT "${def}")
    set(target phonebook_${layout}_${dll}${suffix})
    add_library(${target} MODULE ${KRNH_PHONEBOOK_SOURCES} ${def_file})
    target_compile_definitions(${target} PRIVATE KRNH_PHONEBOOK_DLL=${index} KRNH_PHONEBOOK_LAYOUT=${layout_id})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${dll} SUFFIX ".dll"
      LIBRARY_OUTPUT_DIRECTORY ${dir} RUNTIME_OUTPUT_DIRECTORY ${dir})
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

