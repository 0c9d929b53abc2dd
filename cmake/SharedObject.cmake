# What a library needs to be linked into a shared object (the Python
# module): position-independent code. Nothing interposes its functions, so
# the compiler may still inline them within the library as in the program.
#   borx_build_for_shared_object(<libs>)
function(borx_build_for_shared_object)
  set_target_properties(${ARGN} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  foreach(lib ${ARGN})
    target_compile_options(${lib} PRIVATE -fno-semantic-interposition)
  endforeach()
endfunction()
