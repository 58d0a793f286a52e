# Helpers shared by every library and test executable.

# The bundle information the program reads at run time, beside the build's bin/ as in an install prefix.
set(OMBREL_INFO_JSON ${CMAKE_BINARY_DIR}/share/dravik-ombrel/Info.json)
configure_file(${CMAKE_SOURCE_DIR}/resources/Info.json.in ${OMBREL_INFO_JSON} @ONLY)

# ombrel_library(NAME SOURCES... [LINKS ...]): a static library whose includes start at the repository root.
function(ombrel_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINKS})
endfunction()

# ombrel_test(NAME SOURCES... LINKS ...): one GoogleTest executable registered with CTest.
function(ombrel_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LINKS} ombrel_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    OMBREL_KAYNAK_KOKU="${CMAKE_SOURCE_DIR}"
    OMBREL_CALISTIRILABILIR="${CMAKE_BINARY_DIR}/bin/dravik-ombrel"
    OMBREL_INSA_KOKU="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
