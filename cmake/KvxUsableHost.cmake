# What both programs accept as an update-page host (kvxUsableUpdateHost in
# kvxupdateserver.h.in): a name or IPv4 address, or an IPv6 address in
# brackets, and an optional port from 1 to 65535.
#
# In script mode it judges one host, so that a test can hold it to the
# programs' rule: cmake -DKVX_CHECK_HOST=<host> -P KvxUsableHost.cmake ends
# with 0 for a usable host and fails for any other.

function(kvx_usable_update_host out host)
  set(usable FALSE)
  if("${host}" MATCHES "^([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])(:([0-9][0-9]?[0-9]?[0-9]?[0-9]?))?$")
    set(usable TRUE)
    if(NOT "${CMAKE_MATCH_3}" STREQUAL "")
      # Leading zeros read as the number they name, as in the programs.
      string(REGEX REPLACE "^0+" "" port "${CMAKE_MATCH_4}")
      if("${port}" STREQUAL "" OR port GREATER 65535)
        set(usable FALSE)
      endif()
    endif()
  endif()
  set(${out} ${usable} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED KVX_CHECK_HOST)
  kvx_usable_update_host(usable "${KVX_CHECK_HOST}")
  if(NOT usable)
    message(FATAL_ERROR "no usable host: ${KVX_CHECK_HOST}")
  endif()
endif()
