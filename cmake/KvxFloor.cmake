# kvx_add_floor(<target> [USES <floor targets>...] [LIBS <libraries>...]
#               [EXCLUDE <files>...])
# One static library of every source, header and form of the calling folder
# (new files are picked up by the glob). USES is this floor's row of the floor
# table: the floors below that it may call. LIBS are the libraries beyond Qt's
# base that the floor itself uses. Both are linked PUBLIC, so whoever links a
# floor gets everything under it, and a call up a floor or into a library the
# floor does not name finds nothing to link against.
function(kvx_add_floor target)
  cmake_parse_arguments(F "" "" "USES;LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.ui")
  foreach(excluded ${F_EXCLUDE})
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC kvx_common ${F_USES} ${F_LIBS})
  kvx_check_floor(${target})
endfunction()

# kvx_check_floor(<target>)
# A static library hands a program only the objects it asks for, so a file
# that nothing calls yet could reach up a floor unnoticed. The check links the
# whole library against its own link list alone, with no undefined symbol
# allowed: any call up a floor fails here, in the floor that makes it.
function(kvx_check_floor target)
  set(stub "${CMAKE_CURRENT_BINARY_DIR}/${target}_check.cpp")
  if(NOT EXISTS "${stub}")
    file(WRITE "${stub}" "// The whole floor library is this module's content.\n")
  endif()
  add_library(${target}_check MODULE "${stub}")
  target_link_libraries(${target}_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  target_link_options(${target}_check PRIVATE -Wl,--no-undefined -s)
  set_target_properties(${target}_check PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/floorcheck"
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()
