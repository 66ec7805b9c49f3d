# One library and one test binary per folder: sources are *.cpp, tests are *_test.cpp beside them;
# fuzz targets (*_fuzz.cpp) are neither, see naval_fuzz_target.
function(naval_folder_sources dir out_src out_tests)
  file(GLOB _all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(_src)
  set(_tests)
  foreach(f IN LISTS _all)
    if(f MATCHES "_fuzz\\.cpp$")
      continue()
    elseif(f MATCHES "_test\\.cpp$")
      list(APPEND _tests ${f})
    else()
      list(APPEND _src ${f})
    endif()
  endforeach()
  set(${out_src} ${_src} PARENT_SCOPE)
  set(${out_tests} ${_tests} PARENT_SCOPE)
endfunction()

# naval_tests(NAME name SOURCES ... LIBS ... [LABELS ...])
function(naval_tests)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  set(_labels unit ${T_LABELS})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300 LABELS "${_labels}")
endfunction()

# naval_platform_lib(name DEPS ...): a stand-in layer under platform/<name>.
function(naval_platform_lib name)
  cmake_parse_arguments(P "" "" "DEPS" ${ARGN})
  naval_folder_sources(${CMAKE_CURRENT_SOURCE_DIR} _src _tests)
  if(NOT _src)
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/platform)
  target_link_libraries(${name} PUBLIC engine ${P_DEPS})
  naval_tests(NAME ${name}_tests SOURCES ${_tests} LIBS ${name} naval_test_support)
endfunction()

# Concurrency tests of one test binary, once more as a CTest entry of their own with the label
# "tsan": scripts/test.sh runs that label in a ThreadSanitizer build, where the target
# `tsan_tests` builds every binary registered here.
# naval_tsan_tests(NAME test-name TARGET test-binary FILTER gtest-filter)
if(NOT TARGET tsan_tests)
  add_custom_target(tsan_tests)
endif()
function(naval_tsan_tests)
  cmake_parse_arguments(T "" "NAME;TARGET;FILTER" "" ${ARGN})
  if(NOT TARGET ${T_TARGET})
    return()
  endif()
  if(NOT T_FILTER)
    set(T_FILTER "*")
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_TARGET} --gtest_brief=1 --gtest_filter=${T_FILTER})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300 LABELS "tsan"
                       ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
  add_dependencies(tsan_tests ${T_TARGET})
endfunction()

# A libFuzzer target of code that takes outside input (a decoder, the server's request handling).
#
# To add one: write `<folder>/<what>_fuzz.cpp` defining NavalFuzzOne and NavalFuzzSeeds
# (tests/fuzz/fuzz_target.h), add one line to the folder's CMakeLists.txt,
#   naval_fuzz_target(NAME <name> SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/<what>_fuzz.cpp LIBS <library>)
# then build `<name>_replay` and run it once with --write-seeds to put the seeds into
# tests/fuzz/seeds/<name>/ (commit them). Nothing else changes: scripts/fuzz.sh runs every
# target listed in the "fuzz" build's fuzz_targets.txt.
#
# In the "fuzz" preset (clang, -fsanitize=fuzzer) it builds the fuzzer `<name>`; in every other
# preset the test `<name>_replay`, which checks the committed seeds against the encoders and
# replays them with their near misses.
# naval_fuzz_target(NAME name SOURCES ... LIBS ...)
if(NOT TARGET fuzz_targets)
  add_custom_target(fuzz_targets)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "")
endif()
function(naval_fuzz_target)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${F_NAME}_body STATIC ${F_SOURCES})
  target_include_directories(${F_NAME}_body PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${F_NAME}_body PUBLIC ${F_LIBS})
  set(_fuzz ${PROJECT_SOURCE_DIR}/tests/fuzz)
  set(_seeds ${_fuzz}/seeds/${F_NAME})
  if(NAVAL_FUZZ)
    add_executable(${F_NAME} ${_fuzz}/libfuzzer_main.cpp)
    target_link_libraries(${F_NAME} PRIVATE ${F_NAME}_body)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets ${F_NAME})
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${F_NAME} ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME} ${_seeds}\n")
  else()
    add_executable(${F_NAME}_replay ${_fuzz}/replay_test.cpp)
    target_link_libraries(${F_NAME}_replay PRIVATE ${F_NAME}_body GTest::gtest)
    target_compile_definitions(${F_NAME}_replay PRIVATE NAVAL_FUZZ_SEED_DIR="${_seeds}")
    add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME}_replay --gtest_brief=1)
    set_tests_properties(${F_NAME}_replay PROPERTIES TIMEOUT 300 LABELS "unit;fuzz")
  endif()
endfunction()
