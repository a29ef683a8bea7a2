# ws_add_exported_library(<target> OUTPUT_NAME <name> DEF <file.def> SOURCES ... [LIBRARIES ...])
#
# A deliverable DLL: a thin shared library that exports only the names listed in its .def file.
# On win32 the .def file keeps the stdcall names undecorated in the export table; on Linux the same list becomes
# a linker version script, so nothing else leaks into the dynamic symbol table.  The file carries
# no "lib" prefix on either target, so a host loads it by the same base name everywhere.
include(${CMAKE_CURRENT_LIST_DIR}/DefFile.cmake)

function(ws_add_exported_library target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;DEF" "SOURCES;LIBRARIES" ${ARGN})
  get_filename_component(def "${ARG_DEF}" ABSOLUTE)

  add_library(${target} SHARED ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME} PREFIX "")
  target_link_libraries(${target} PRIVATE ws_options ${ARG_LIBRARIES})

  if(WIN32)
    target_sources(${target} PRIVATE ${def})
    # The .def lists plain names; the fix-up binds them to the decorated stdcall symbols, and the
    # import library is made again so that programs linking against it find the decorated ones.
    target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
    find_program(WS_DLLTOOL NAMES i686-w64-mingw32-dlltool dlltool REQUIRED)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:${target}> -DDEF=${def}
              -DIMPLIB=$<TARGET_LINKER_FILE:${target}> -DNM=${CMAKE_NM} -DDLLTOOL=${WS_DLLTOOL}
              -P ${PROJECT_SOURCE_DIR}/cmake/StdcallImportLibrary.cmake
      VERBATIM)
  else()
    ws_read_def_exports(${def} exported)
    set(names "")
    foreach(name IN LISTS exported)
      string(APPEND names "    ${name};\n")
    endforeach()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    file(WRITE ${script} "{\n  global:\n${names}  local: *;\n};\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    target_link_options(${target} PRIVATE -Wl,--version-script=${script} -Wl,--no-undefined)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
endfunction()
