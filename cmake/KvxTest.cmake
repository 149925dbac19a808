# Where the tests keep their HOME and temporary files. The suite writes and
# syncs documents by the thousand; on a RAM disk those syncs cost nothing, so
# the suite measures the program rather than the disk. Each build tree has a
# folder of its own there; KVX_TEST_SCRATCH puts them elsewhere.
if(IS_DIRECTORY /dev/shm)
  string(MD5 kvx_build_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${kvx_build_hash}" 0 12 kvx_build_hash)
  set(kvx_default_scratch "/dev/shm/kvx-tests-${kvx_build_hash}")
else()
  set(kvx_default_scratch "${CMAKE_BINARY_DIR}/testhome")
endif()
set(KVX_TEST_SCRATCH "${kvx_default_scratch}" CACHE PATH
  "Folder of the tests' HOME and temporary folders")

# kvx_test_home(<test> <home name>)
# Runs the test on the offscreen platform with HOME, the XDG folders and TMPDIR
# in a folder of that name under KVX_TEST_SCRATCH. A RAM disk is empty after a
# restart, so the folders are made again before the tests that need them
# (kvx_add_test_scratch_setup).
function(kvx_test_home test homename)
  set(home "${KVX_TEST_SCRATCH}/${homename}")
  set(folders "${home}/config" "${home}/data" "${home}/cache" "${home}/runtime" "${home}/tmp")
  file(MAKE_DIRECTORY ${folders})
  set_property(GLOBAL APPEND PROPERTY KVX_TEST_FOLDERS ${folders})
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED kvx_test_scratch)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen" "HOME=${home}" "XDG_CONFIG_HOME=${home}/config"
    "XDG_DATA_HOME=${home}/data" "XDG_CACHE_HOME=${home}/cache"
    "XDG_RUNTIME_DIR=${home}/runtime" "TMPDIR=${home}/tmp")
endfunction()

# kvx_add_test_scratch_setup()
# Called once after every test is added: the test that makes the folders of
# kvx_test_home, run by ctest before any test that needs them.
function(kvx_add_test_scratch_setup)
  get_property(folders GLOBAL PROPERTY KVX_TEST_FOLDERS)
  list(REMOVE_DUPLICATES folders)
  set(script "${CMAKE_BINARY_DIR}/kvx_test_scratch.cmake")
  set(content "")
  foreach(folder ${folders})
    string(APPEND content "file(MAKE_DIRECTORY \"${folder}\")\n")
  endforeach()
  file(WRITE "${script}" "${content}")
  add_test(NAME test_scratch COMMAND ${CMAKE_COMMAND} -P "${script}")
  set_tests_properties(test_scratch PROPERTIES FIXTURES_SETUP kvx_test_scratch)
endfunction()

# A test that took longer than this in the measured times is "slow".
set(KVX_SLOW_SECONDS 15)

# kvx_read_test_times(<file>)
# Sets KVX_SLOW_TESTS to every test that <file> gives more than
# KVX_SLOW_SECONDS: lines "<test> <seconds>" measured in full runs of the
# plain build and written by scripts/test-times, which says how to refresh
# them. A test the file does not name yet is not slow. The file is a
# configure dependency, so a refreshed one relabels at the next build.
function(kvx_read_test_times file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  set(slow "")
  if(NOT EXISTS "${file}")
    message(WARNING "${file} is missing: no test is labelled slow (scripts/test-times writes it)")
    set(KVX_SLOW_TESTS "" PARENT_SCOPE)
    return()
  endif()
  file(STRINGS "${file}" lines REGEX "^[^#]")
  foreach(line ${lines})
    if(NOT line MATCHES "^([^ ]+) +([0-9]+(\\.[0-9]+)?)$")
      message(FATAL_ERROR "${file}: \"${line}\" is not \"<test> <seconds>\"")
    endif()
    if(CMAKE_MATCH_2 GREATER KVX_SLOW_SECONDS)
      list(APPEND slow ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(KVX_SLOW_TESTS ${slow} PARENT_SCOPE)
endfunction()

# kvx_label_test(<name> <floor>)
# Labels a test with its floor, and with "slow" when it is named in
# KVX_SLOW_TESTS (kvx_read_test_times), so that `ctest -LE slow` is the
# quick loop. Call it after the folder's own TIMEOUT for the test, if any:
# a slow test gets 900 s.
function(kvx_label_test name floor)
  set(labels ${floor})
  if(name IN_LIST KVX_SLOW_TESTS)
    list(APPEND labels slow)
    # The sanitizer build stretches these past the common five minutes.
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=900000")
  endif()
  set_property(TEST ${name} APPEND PROPERTY LABELS ${labels})
endfunction()

# kvx_links(<result> <wanted target> <libraries>...)
# Sets <result> TRUE where the libraries, or what they link in turn, include
# the wanted target: the floors' link lists followed down to their ends.
function(kvx_links result wanted)
  set(pending ${ARGN})
  set(seen "")
  while(pending)
    list(POP_FRONT pending library)
    if(library STREQUAL wanted)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    if(library IN_LIST seen OR NOT TARGET ${library})
      continue()
    endif()
    list(APPEND seen ${library})
    get_target_property(imported ${library} IMPORTED)
    get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
    if(NOT imported AND links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# kvx_add_test(<name> <source> [LIBS ...] [LABELS ...])
# One QtTest executable per source file. It links the library of its floor,
# taken from the test's folder (tests/core -> kvx_core, tests/mainwindow ->
# kvx_mainwindow, ...), or KVX_TEST_FLOOR_LIBS where the folder sets it, plus
# KVX_TEST_EXTRA_LIBS_<name> for what its fixture needs from above; LIBS
# replaces all of that. Every test that links core/, by any of these ways, is
# linked with the objects of tests/common/faultsfatal.cpp, compiled once
# (kvx_test_faultsfatal, tests/CMakeLists.txt), and with the shared helpers
# of tests/common/, compiled once too (kvx_test_common). Each test runs on the offscreen
# platform with its own HOME, XDG and temporary folders (kvx_test_home), so no
# test reads or writes a real user's settings.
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
  # A fault the program only logs stops every test that sees core/, whatever
  # its folder: the one that links it for a fixture too.
  kvx_links(links_core kvx_core ${T_LIBS})
  if(links_core)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:kvx_test_faultsfatal>)
  endif()
  # The shared helpers of tests/common/, for every QtTest program of the
  # floors (the update checker's tests link nothing of the program).
  kvx_links(links_qttest Qt5::Test ${T_LIBS})
  if(links_qttest AND NOT floor STREQUAL "updater")
    target_link_libraries(${name} PRIVATE kvx_test_common)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  kvx_register_test(${name} ${name} ${floor})
  if(T_LABELS)
    set_property(TEST ${name} APPEND PROPERTY LABELS ${T_LABELS})
  endif()
endfunction()

# kvx_register_test(<test> <program> <floor>)
# Registers a run of a test program of kvx_add_test under a test name: its
# own HOME, the source and build folders in its environment, the common
# time-out and its labels.
function(kvx_register_test name program floor)
  add_test(NAME ${name} COMMAND ${program})
  kvx_test_home(${name} ${name})
  # The list's semicolons would split the environment entry: commas here.
  string(REPLACE ";" "," source_folders "${KVX_SOURCE_FOLDERS}")
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
    "KVX_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "KVX_BUILD_DIR=${CMAKE_BINARY_DIR}"
    "KVX_SOURCE_FOLDERS=${source_folders}")
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  kvx_label_test(${name} ${floor})
endfunction()

# kvx_add_quick_run(<test>)
# A slow test that is the only guard of a rule keeps a guard in the quick
# loop: a second run of the same program, <test>_quick, with KVX_TEST_QUICK=1
# in its environment, where the program walks a smaller table of cases
# (KvxTest::quickRun(), tests/common/quickrun.h). The whole walk stays in
# <test>, labelled slow by its measured time; the quick run has a line of its
# own in tests/timings.txt. Call it after the folder's kvx_add_tests().
function(kvx_add_quick_run test)
  get_filename_component(floor "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  kvx_register_test(${test}_quick ${test} ${floor})
  set_property(TEST ${test}_quick APPEND PROPERTY ENVIRONMENT "KVX_TEST_QUICK=1")
endfunction()

# kvx_add_command_test(<name> <command> [<argument>...])
# A test that runs a command (the harness, a script) instead of a QtTest
# program, labelled with its folder as kvx_add_test does and with a HOME, XDG
# and temporary folders of its own, named after the test.
function(kvx_add_command_test name)
  get_filename_component(floor "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  add_test(NAME ${name} COMMAND ${ARGN})
  kvx_test_home(${name} ${name})
  kvx_label_test(${name} ${floor})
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
