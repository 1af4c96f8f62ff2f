# RasSetEntryDialParamsA is imported from rasapi32.dll at load time, through an
# import library made from our own .def.
set(KRNH_RASAPI32_IMPLIB ${CMAKE_BINARY_DIR}/librasapi32_import.a)
# Named relative to the build folder: dlltool makes symbol names of the library's path.
add_custom_command(OUTPUT ${KRNH_RASAPI32_IMPLIB}
  COMMAND ${CMAKE_DLLTOOL} -k -d ${CMAKE_CURRENT_LIST_DIR}/rasapi32.def -l librasapi32_import.a
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/rasapi32.def)
add_custom_target(rasapi32_implib DEPENDS ${KRNH_RASAPI32_IMPLIB})
add_library(rasapi32_import STATIC IMPORTED GLOBAL)
set_target_properties(rasapi32_import PROPERTIES IMPORTED_LOCATION ${KRNH_RASAPI32_IMPLIB})
add_dependencies(rasapi32_import rasapi32_implib)
