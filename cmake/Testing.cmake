# GoogleTest from the sources the distribution ships, built with this configuration's flags (so the
# same framework runs natively with the sanitizers and cross-compiled under wine).
if(NOT WS_BUILD_TESTS)
  return()
endif()

enable_testing()
set(WS_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${WS_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

if(CMAKE_CROSSCOMPILING AND WIN32)
  # Tests run under wine in a prefix of the build's own; it is made once, by a fixture every test needs.
  find_program(WS_WINE wine REQUIRED)
  set(WS_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(WS_WINE_DRIVE_D ${CMAKE_BINARY_DIR}/drive_d)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
  add_test(NAME wine_prefix COMMAND ${CMAKE_BINARY_DIR}/wine-run --init)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
endif()

# ws_add_test(<name> SOURCES ... [LIBRARIES ...] [DEPENDS ...])
# Natively each test case is its own CTest test; under wine the whole executable is one CTest
# test, so wine starts once per executable rather than once per case.
function(ws_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ws_options GTest::gmock GTest::gtest_main ${ARG_LIBRARIES})
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
