# Helpers shared by every folder of the tree.

# Warnings are errors in our own code only; third-party headers come in as
# system includes.
set(QUARROW_WARNINGS -Wall -Wextra -Werror)
# GCC 12 at -O3 reports -Wrestrict inside libstdc++'s own string concatenation
# (GCC bug 105651: a false positive in std::operator+ on std::string); our code
# has no restrict-qualified calls of its own, so that one check stays a warning.
set(QUARROW_GCC12 OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(QUARROW_GCC12 ON)
  list(APPEND QUARROW_WARNINGS -Wno-error=restrict)
endif()
# The test programs' warnings. Optimising them, GCC 12 also reports
# -Warray-bounds, -Wstringop-overflow and -Wstringop-overread inside libstdc++'s
# inlined std::string and std::vector code (std::string::replace, operator+ on
# std::string, comparing vectors of octets: GCC bugs 105329, 105545 and kin,
# mended in GCC 13) where the test code only builds and compares strings; in
# the optimised builds of GCC 12 those checks stay warnings there.
set(QUARROW_TEST_WARNINGS ${QUARROW_WARNINGS})
if(QUARROW_GCC12 AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  list(APPEND QUARROW_TEST_WARNINGS -Wno-error=array-bounds -Wno-error=stringop-overflow
       -Wno-error=stringop-overread)
endif()

# The optimised builds compile the test programs to prove that they build (and
# pass the warnings) optimised; the suite runs them in the Debug build. Without
# debug information there, an optimised test file compiles in about 60% of the
# time.
set(QUARROW_NO_DEBUG_INFO_OPTIMISED $<$<NOT:$<CONFIG:Debug>>:-g0>)
set(QUARROW_TEST_OPTIONS ${QUARROW_TEST_WARNINGS} ${QUARROW_NO_DEBUG_INFO_OPTIMISED})

# LLVM's linker links the large test programs (sanitizers, debug information)
# in half the time of the default one; the default stays where it is missing.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QUARROW_HAVE_LLD)
if(QUARROW_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(QUARROW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# The Debug build, the one the suite runs, has libstdc++ check what it can
# check cheaply: an empty std::optional dereferenced or an index past the end
# of a vector stops there, rather than reading whatever lies at that place.
add_compile_definitions($<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
if(QUARROW_FUZZ)
  # Every object of the fuzz build is instrumented for coverage and the sanitizers.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# quarrow_library(<name> [DEPS <target>...] [SOURCES <extra>...])
# One static library per folder, made of every .cpp in that folder (and the
# sub-folders named in SUBDIRS). Public include root is the top of the tree,
# so headers are included as "folder/Header.h".
function(quarrow_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS ARG_SUBDIRS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND sources ${more})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT sources)
    # A folder whose first sources have not landed yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QUARROW_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# The compile settings every test program shares, the precompiled header's too.
function(quarrow_test_settings name)
  target_compile_options(${name} PRIVATE ${QUARROW_TEST_OPTIONS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QUARROW_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUARROW_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# quarrow_test_pch(): GoogleTest's headers precompiled once, with the test
# programs' settings, for every test program to reuse.
function(quarrow_test_pch)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/quarrow_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own translation unit.\n")
  add_library(quarrow_test_pch OBJECT ${source})
  quarrow_test_settings(quarrow_test_pch)
  target_precompile_headers(quarrow_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

# quarrow_test(<name> DEPS <target>...)
# One GoogleTest program per test folder, made of every *_test.cpp in it.
function(quarrow_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  quarrow_test_settings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # GoogleTest's headers are the bulk of every test file: parsed once for all the
  # test programs (see quarrow_test_pch).
  target_precompile_headers(${name} REUSE_FROM quarrow_test_pch)
  quarrow_test_suites(${name})
endfunction()

# quarrow_test_suites(<test program>): one CTest test per GoogleTest suite of the
# program, named as the suite, found after each link. Each suite runs in a
# process of its own: starting a sanitizer build's test program costs more than
# most of its tests, so one process per test would make that start most of the
# suite's time. A suite fails when any of its tests fails, and is listed among
# the tests that did not run when one of them skips (the output names it). The
# suites named in QUARROW_SERIAL_SUITES run with no other test beside them, and
# those in QUARROW_HEAVY_SUITES take two of the processors CTest hands out.
function(quarrow_test_suites name)
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  string(REPLACE ";" "," serial "${QUARROW_SERIAL_SUITES}")
  string(REPLACE ";" "," heavy "${QUARROW_HEAVY_SUITES}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${name}>
            -D RUNNER=${CMAKE_SOURCE_DIR}/tests/run_gtest_suite.sh
            -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR} -D OUTPUT=${suites} -D TIMEOUT=300
            -D SERIAL=${serial} -D HEAVY=${heavy}
            -P ${CMAKE_SOURCE_DIR}/cmake/QuarrowTestSuites.cmake
    BYPRODUCTS ${suites}
    VERBATIM)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include}
    "if(EXISTS \"${suites}\")\n  include(\"${suites}\")\nelse()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
