# vorlin_add_filter(NAME DIRECTION from|to [INSTANCE] [TEST_ONLY] SOURCES ... [LIBS ...])
#
# Builds one conversion filter as NAME.so (no "lib" prefix) in build/bin. Unless TEST_ONLY,
# the filter is part of the `convert` target (what `./vorlin convert` builds). The filter runtime
# is linked in whole for its exports; the version script keeps every other symbol local, C++
# template instances included, and -Bsymbolic binds the filter's calls to its own copy so two
# loaded filters never share runtime state.
function(vorlin_add_filter name)
  cmake_parse_arguments(F "INSTANCE;TEST_ONLY" "DIRECTION" "SOURCES;LIBS" ${ARGN})
  if(F_DIRECTION STREQUAL "from")
    set(exports pvxrt_exports_from)
    set(map ${PROJECT_SOURCE_DIR}/cmake/exports-from.map)
  elseif(F_DIRECTION STREQUAL "to" AND F_INSTANCE)
    set(exports pvxrt_exports_to pvxrt_exports_to_instance)
    set(map ${PROJECT_SOURCE_DIR}/cmake/exports-to-instance.map)
  elseif(F_DIRECTION STREQUAL "to")
    set(exports pvxrt_exports_to)
    set(map ${PROJECT_SOURCE_DIR}/cmake/exports-to.map)
  else()
    message(FATAL_ERROR "vorlin_add_filter(${name}): DIRECTION must be from or to")
  endif()
  list(PREPEND exports pvxrt_exports_common)
  add_library(${name} SHARED ${F_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so" LINK_DEPENDS ${map})
  foreach(lib IN LISTS exports)
    target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  target_link_libraries(${name} PRIVATE ${F_LIBS} pvxrt)
  target_link_options(${name} PRIVATE "-Wl,--version-script=${map}" -Wl,-Bsymbolic
                      -Wl,--no-undefined)
  if(NOT F_TEST_ONLY)
    set_property(GLOBAL APPEND PROPERTY VORLIN_CONVERT_TARGETS ${name})
  endif()
endfunction()
