# One function per kind of target, so every library, plug-in, program and test gets the same
# warnings, visibility and test registration.

set(CMAKE_AUTOMOC ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

function(kv_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(KV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
endfunction()

# A misspelt keyword would otherwise land silently among the sources or dependencies.
macro(kv_refuse_unparsed command name)
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${command}(${name}): unknown arguments: ${A_UNPARSED_ARGUMENTS}")
  endif()
endmacro()

# kv_add_library(name [STATIC] SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...]
#                [EXPORT_DEFINE NAME]): NAME is defined while the library itself is built, so
# its export header exports rather than imports.
function(kv_add_library name)
  cmake_parse_arguments(A "STATIC" "EXPORT_DEFINE" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  kv_refuse_unparsed(kv_add_library ${name})
  if(A_STATIC)
    add_library(${name} STATIC ${A_SOURCES})
  else()
    add_library(${name} SHARED ${A_SOURCES})
  endif()
  kv_set_warnings(${name})
  if(A_EXPORT_DEFINE)
    target_compile_definitions(${name} PRIVATE ${A_EXPORT_DEFINE})
  endif()
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
  target_link_libraries(${name} PUBLIC ${A_DEPENDS} PRIVATE ${A_PRIVATE_DEPENDS})
endfunction()

# kv_add_plugin(name SOURCES ... [DEPENDS ...] [EXPORT_DEFINE NAME]): a run-time loaded plug-in
# package, placed in the plugins folder beside the client. Tests may link it like any shared
# library.
function(kv_add_plugin name)
  cmake_parse_arguments(A "" "EXPORT_DEFINE" "SOURCES;DEPENDS" ${ARGN})
  kv_refuse_unparsed(kv_add_plugin ${name})
  add_library(${name} SHARED ${A_SOURCES})
  kv_set_warnings(${name})
  if(A_EXPORT_DEFINE)
    target_compile_definitions(${name} PRIVATE ${A_EXPORT_DEFINE})
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${KV_PLUGIN_DIR}"
    RUNTIME_OUTPUT_DIRECTORY "${KV_PLUGIN_DIR}")
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_DEPENDS})
  if(MINGW AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    # The host looks LoadModule up by its plain name, but 32-bit stdcall exports it as
    # "LoadModule@8". The alias adds the plain name and keeps the decorated one, which the import
    # library needs: with --kill-at a linked caller would bind to kernel32's LoadModule instead.
    target_link_options(${name} PRIVATE "LINKER:--add-stdcall-alias")
  endif()
endfunction()

# kv_add_program(name SOURCES ... [DEPENDS ...])
function(kv_add_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
  kv_refuse_unparsed(kv_add_program ${name})
  add_executable(${name} ${A_SOURCES})
  kv_set_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS})
endfunction()

# kv_add_test_support(name SOURCES ... [DEPENDS ...]): a static library that only tests link
# (a scripted host, a shared main), built with the tests. Its testing/ folder is on the include
# path of whoever links it.
function(kv_add_test_support name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
  kv_refuse_unparsed(kv_add_test_support ${name})
  add_library(${name} STATIC ${A_SOURCES})
  kv_set_warnings(${name})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/testing")
  target_link_libraries(${name} PUBLIC ${A_DEPENDS})
endfunction()

# kv_add_test(name SOURCES ... [DEPENDS ...] [LABELS ...] [TIMEOUT s] [SPLIT filter label ...]):
# a GoogleTest program, each of its test cases registered with CTest on its own (found when
# ctest runs, so a build does not start the program), so that cases run in parallel and a
# tier can be chosen by label. LABELS default to "unit". SPLIT gives the cases matching a
# GoogleTest filter other labels (the HTTP cases of the server suite run the real program:
# "e2e"); the rest keep LABELS.
function(kv_add_test name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPENDS;LABELS;SPLIT" ${ARGN})
  kv_refuse_unparsed(kv_add_test ${name})
  add_executable(${name} ${A_SOURCES})
  kv_set_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${KV_TEST_ENVIRONMENT}")
  set(rest "")
  if(A_SPLIT)
    list(GET A_SPLIT 0 filter)
    list(SUBLIST A_SPLIT 1 -1 split_labels)
    gtest_discover_tests(${name}
      TEST_FILTER "${filter}"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${split_labels}" ENVIRONMENT "${environment}")
    set(rest "-${filter}")
  endif()
  gtest_discover_tests(${name}
    TEST_FILTER "${rest}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${A_LABELS}" ENVIRONMENT "${environment}")
endfunction()
