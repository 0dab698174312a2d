# What tools/check-mac-flags.cmake and tools/check-mac-pch.cmake share.

# Stops with the script's name when one of the variables it is called with is not set.
function(require_variables script)
  foreach(var IN LISTS ARGN)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${script}: ${var} is not set")
    endif()
  endforeach()
endfunction()

# Writes only what changed, so that tools/check-mac's stamps see what did.
function(write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()
