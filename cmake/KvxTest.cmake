# kvx_label_test(<name> <floor>)
# Labels a test with its floor, and with "slow" when it is named in
# KVX_SLOW_TESTS (the tests that wait out real deadlines), so that
# `ctest -LE slow` is the fast loop.
function(kvx_label_test name floor)
  set(labels ${floor})
  if(name IN_LIST KVX_SLOW_TESTS)
    list(APPEND labels slow)
  endif()
  set_property(TEST ${name} APPEND PROPERTY LABELS ${labels})
endfunction()

# kvx_add_test(<name> <source> [LIBS ...] [LABELS ...])
# One QtTest executable per source file. It links the library of its floor,
# taken from the test's folder (tests/core -> kvx_core, tests/mainwindow ->
# kvx_mainwindow, ...), or KVX_TEST_FLOOR_LIBS where the folder sets it, plus
# KVX_TEST_EXTRA_LIBS_<name> for what its fixture needs from above; LIBS
# replaces all of that. Each test runs on the offscreen platform with its own
# HOME and XDG folders under the build tree, so no test reads or writes a real
# user's settings.
function(kvx_add_test name source)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  get_filename_component(floor "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  add_executable(${name} ${source})
  if(NOT T_LIBS)
    if(KVX_TEST_FLOOR_LIBS)
      set(T_LIBS ${KVX_TEST_FLOOR_LIBS})
    else()
      set(T_LIBS kvx_${floor})
    endif()
    list(APPEND T_LIBS ${KVX_TEST_EXTRA_LIBS_${name}} Qt5::Test)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_test(NAME ${name} COMMAND ${name})
  set(home "${CMAKE_BINARY_DIR}/testhome/${name}")
  file(MAKE_DIRECTORY "${home}/config" "${home}/data" "${home}/cache" "${home}/runtime")
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/runtime;KVX_SOURCE_DIR=${CMAKE_SOURCE_DIR};KVX_BUILD_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 300)
  kvx_label_test(${name} ${floor})
  if(T_LABELS)
    set_property(TEST ${name} APPEND PROPERTY LABELS ${T_LABELS})
  endif()
endfunction()

# kvx_add_tests()
# One test per tst_*.cpp file of the calling folder, each through
# kvx_add_test; new files are picked up by the glob.
function(kvx_add_tests)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
  foreach(source ${sources})
    get_filename_component(name "${source}" NAME_WE)
    kvx_add_test(${name} "${source}")
  endforeach()
endfunction()
