# The update server, set in one place for both programs: the address of its
# version list, which verprobe downloads, and one update-page host per
# language edition, which "Auf Updates prüfen" asks and verprobe's
# "Update..." button opens. A host left empty is the host of the address;
# that is worked out at every configure, so a build folder configured again
# with another address follows it, while a host set on purpose stays.
#
# Both programs read the values from one generated header, so they cannot
# disagree; it is rewritten only when a value changes.

set(KVX_UPDATE_LIST_ADDRESS "" CACHE STRING
  "Address of the update version list (host/path or host:port/path); empty: no update check")
set(KVX_UPDATE_HOST_DE "" CACHE STRING
  "Host (host or host:port) of the German edition's update page; empty: the host of KVX_UPDATE_LIST_ADDRESS")
set(KVX_UPDATE_HOST_EN "" CACHE STRING
  "Host (host or host:port) of the English edition's update page; empty: the host of KVX_UPDATE_LIST_ADDRESS")
set(KVX_UPDATE_HOST_ES "" CACHE STRING
  "Host (host or host:port) of the Spanish edition's update page; empty: the host of KVX_UPDATE_LIST_ADDRESS")

include("${CMAKE_CURRENT_LIST_DIR}/KvxUsableHost.cmake")

string(REGEX REPLACE "/.*$" "" kvx_update_address_host "${KVX_UPDATE_LIST_ADDRESS}")
foreach(edition DE EN ES)
  if(NOT "${KVX_UPDATE_HOST_${edition}}" STREQUAL "")
    set(KVX_UPDATE_HOST_${edition}_IN_USE "${KVX_UPDATE_HOST_${edition}}")
  else()
    set(KVX_UPDATE_HOST_${edition}_IN_USE "${kvx_update_address_host}")
  endif()
  kvx_usable_update_host(kvx_usable_${edition} "${KVX_UPDATE_HOST_${edition}_IN_USE}")
  if(KVX_UPDATE_LIST_ADDRESS
     AND NOT kvx_usable_${edition})
    message(WARNING "KVX_UPDATE_HOST_${edition} (\"${KVX_UPDATE_HOST_${edition}_IN_USE}\") is no "
      "host or host:port: this build has no usable update server for that edition, and "
      "\"Auf Updates prüfen\" says so.")
  endif()
endforeach()

# As C string literals.
function(kvx_c_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()
kvx_c_string(KVX_UPDATE_LIST_ADDRESS_LITERAL "${KVX_UPDATE_LIST_ADDRESS}")
foreach(edition DE EN ES)
  kvx_c_string(KVX_UPDATE_HOST_${edition}_LITERAL "${KVX_UPDATE_HOST_${edition}_IN_USE}")
endforeach()

set(KVX_UPDATE_SERVER_INCLUDE_DIR "${CMAKE_BINARY_DIR}/updateserver")
configure_file("${CMAKE_CURRENT_LIST_DIR}/kvxupdateserver.h.in"
  "${KVX_UPDATE_SERVER_INCLUDE_DIR}/kvxupdateserver.h" @ONLY NEWLINE_STYLE UNIX)
