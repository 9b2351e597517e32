# Shared build helpers. Every folder is one library target named
# mirl_<folder> (dashes become underscores); tests sit beside the code.

option(MIRL_WERROR "Treat warnings in our own code as errors (CI turns it on)" OFF)
set(MIRL_WARNINGS -Wall -Wextra)
if(MIRL_WERROR)
  list(APPEND MIRL_WARNINGS -Werror)
endif()

# mirl_library(<target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library whose include root is the repository root, so headers
# are included as "foundation/logger.h", "platform/crypto/crypto.h", ...
function(mirl_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${MIRL_WARNINGS})
  if(ARG_PUBLIC_LIBS)
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS})
  endif()
  if(ARG_PRIVATE_LIBS)
    target_link_libraries(${target} PRIVATE ${ARG_PRIVATE_LIBS})
  endif()
endfunction()

# mirl_test(<name> LABEL <label> SOURCES ... LIBS ... [WRAPPER cmd...] [ENVIRONMENT k=v...]
#           [RUN_ALONE Suite.Case...])
# One GoogleTest executable; each test case becomes a ctest test carrying
# the subsystem label. WRAPPER runs the binary through another command
# (for example dbus-run-session) and then registers it as a single test;
# with EACH_CASE every case runs through it on its own instead.
# RUN_ALONE names cases that measure real-time behaviour: ctest runs each of
# them with no other test beside it, so a loaded machine cannot starve them.
function(mirl_test name)
  if(NOT MIRL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "EACH_CASE" "LABEL;TIMEOUT" "SOURCES;LIBS;WRAPPER;ENVIRONMENT;RUN_ALONE" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "mirl_test(${name}) needs a LABEL naming its subsystem")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(${name} PRIVATE ${MIRL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock mirl_test_main)
  target_compile_definitions(${name} PRIVATE
    MIRL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MIRL_BINARY_DIR="${CMAKE_BINARY_DIR}"
    MIRL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
  set(env QT_QPA_PLATFORM=offscreen ${ARG_ENVIRONMENT})
  if(ARG_WRAPPER AND NOT ARG_EACH_CASE)
    add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL}
      TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}")
  else()
    # Discovered tests get their properties through a generated script that
    # splits a list value apart, so the environment is set by running each
    # test (and its discovery) through `cmake -E env` instead.
    set(emulator ${ARG_WRAPPER} ${CMAKE_COMMAND} -E env ${env})
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
    set(filter)
    if(ARG_RUN_ALONE)
      list(JOIN ARG_RUN_ALONE ":" alone)
      set(filter TEST_FILTER "-${alone}")
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      ${filter}
      PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
    foreach(case IN LISTS ARG_RUN_ALONE)
      add_test(NAME ${case} COMMAND ${CMAKE_COMMAND} -E env ${env}
        $<TARGET_FILE:${name}> --gtest_filter=${case})
      set_tests_properties(${case} PROPERTIES
        LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} RUN_SERIAL TRUE)
    endforeach()
  endif()
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(mirl_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# mirl_fuzz_target(<name> LABEL <label> SOURCES ... LIBS ... SEEDS <dir>... [DICTIONARY <file>])
# A fuzz target over one parser of outside input: a libFuzzer program with
# MIRL_LIBFUZZER (clang), else linked with the stand-in driver of
# tools/fuzz. Either way one test runs it from the seeds for a fixed number
# of runs; new corpus entries and crash inputs go to the build tree, never
# into the seeds. The test carries the label "fuzz" beside its subsystem's.
if(MIRL_BUILD_FUZZ AND NOT TARGET fuzz_targets)
  add_custom_target(fuzz_targets)
endif()
set(MIRL_FUZZ_RUNS 3000 CACHE STRING "Runs of each fuzz target in its test")

function(mirl_fuzz_target name)
  if(NOT MIRL_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL;DICTIONARY" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT ARG_LABEL OR NOT ARG_SEEDS)
    message(FATAL_ERROR "mirl_fuzz_target(${name}) needs a LABEL and its SEEDS")
  endif()
  if(MIRL_LIBFUZZER)
    add_executable(${name} ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tools/fuzz/fuzz_driver.cpp)
  endif()
  target_compile_options(${name} PRIVATE ${MIRL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_dependencies(fuzz_targets ${name})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${corpus})
  set(options -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-)
  if(ARG_DICTIONARY)
    list(APPEND options -dict=${ARG_DICTIONARY})
  endif()
  # The arguments of a run, one a line, for `./dev fuzz <name>`.
  list(JOIN options "\n" lines)
  list(JOIN ARG_SEEDS "\n" seeds)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.args "${lines}\n${corpus}\n${seeds}\n")
  if(NOT MIRL_BUILD_TESTS)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} -runs=${MIRL_FUZZ_RUNS} -seed=1 ${options} ${corpus} ${ARG_SEEDS})
  # A home of its own, so a target that reads settings or logs never touches
  # the developer's.
  set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}-home)
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL};fuzz" TIMEOUT 300
    ENVIRONMENT "XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_STATE_HOME=${home}/state")
endfunction()
