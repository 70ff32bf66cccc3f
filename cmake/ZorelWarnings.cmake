# Warnings for the project's own sources only: JUCE's module sources are compiled
# into the same targets, so the flags go on the files, not the targets.
function(zorel_own_warnings)
  # The real-time checked build uses clang, whose warnings about JUCE's headers
  # would bury its report; the g++ builds keep the project's code warning-free.
  if(ZOREL_SANITIZE STREQUAL "realtime")
    return()
  endif()
  set(flags -Wall -Wextra)
  if(ZOREL_WARNINGS_AS_ERRORS)
    list(APPEND flags -Werror)
  endif()
  foreach(f IN LISTS ARGN)
    set_property(SOURCE ${f} APPEND PROPERTY COMPILE_OPTIONS ${flags})
  endforeach()
endfunction()

# Release builds use the compiler's parallel LTO; JUCE's own LTO flag serialises
# every relink.
function(zorel_release_lto target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-flto=auto>)
  target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-flto=auto>)
endfunction()
