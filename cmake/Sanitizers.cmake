# Sanitizer defaults built into every executable of a sanitized build, so
# that every way of running it gets the same settings
# (cmake/sanitizer_defaults.cpp.in says which and why).
file(READ ${PROJECT_SOURCE_DIR}/tests/lsan.supp BORX_LSAN_SUPPRESSIONS)
configure_file(${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp.in
               ${PROJECT_BINARY_DIR}/sanitizer_defaults.cpp @ONLY)
add_library(borx_sanitizer_defaults OBJECT ${PROJECT_BINARY_DIR}/sanitizer_defaults.cpp)

# Links the defaults into every executable defined in dir and below it.
function(borx_link_sanitizer_defaults dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${t} PRIVATE borx_sanitizer_defaults)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    borx_link_sanitizer_defaults(${d})
  endforeach()
endfunction()
