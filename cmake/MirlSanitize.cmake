# MIRL_SANITIZE builds everything with the named sanitizers, for example
# "address,undefined" or "thread" (./dev test --sanitize uses the first).
# Undefined behaviour stops the program at the first report instead of
# printing and going on, so a test cannot pass over it.
set(MIRL_SANITIZE "" CACHE STRING "Sanitizers to build with (-fsanitize=...), empty for none")

if(MIRL_SANITIZE)
  set(sanitize_flags -fsanitize=${MIRL_SANITIZE} -fno-omit-frame-pointer)
  if(MIRL_SANITIZE MATCHES "undefined")
    list(APPEND sanitize_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})
  if(MIRL_SANITIZE MATCHES "address")
    add_compile_definitions(MIRL_ADDRESS_SANITIZER=1)
  endif()
endif()

# MIRL_LIBFUZZER builds the fuzz targets against libFuzzer (clang only), with
# coverage in every library so the fuzzer sees which paths an input reached.
# ./dev fuzz configures it together with MIRL_SANITIZE=address,undefined.
option(MIRL_LIBFUZZER "Build the fuzz targets against libFuzzer (clang)" OFF)
if(MIRL_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MIRL_LIBFUZZER needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
