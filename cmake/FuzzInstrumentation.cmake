# The instrumentation of a libFuzzer build (clang): the sanitizers every
# fuzz target runs under, and the code under test built for them.
set(BORX_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all)

# The libraries get libFuzzer's coverage instrumentation and the sanitizers;
# whatever links them gets the sanitizer runtimes, which also provide the
# coverage hooks outside a fuzz target.
#   borx_instrument_for_fuzzing(<libs>)
function(borx_instrument_for_fuzzing)
  foreach(lib ${ARGN})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link ${BORX_FUZZ_SANITIZERS})
    target_link_options(${lib} INTERFACE ${BORX_FUZZ_SANITIZERS})
  endforeach()
endfunction()
