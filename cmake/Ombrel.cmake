# Helpers shared by every library and test executable.

# The bundle information the program reads at run time, beside the build's bin/ as in an install prefix.
set(OMBREL_INFO_JSON ${CMAKE_BINARY_DIR}/share/dravik-ombrel/Info.json)
configure_file(${CMAKE_SOURCE_DIR}/resources/Info.json.in ${OMBREL_INFO_JSON} @ONLY)
# The agent's unit templates, where the built executable finds its resources.
foreach(sablon ajan-sablonu.service ajan-sablonu.path ajan-sablonu.timer)
  configure_file(${CMAKE_SOURCE_DIR}/resources/${sablon} ${CMAKE_BINARY_DIR}/share/dravik-ombrel/${sablon} COPYONLY)
endforeach()

# ombrel_library(NAME SOURCES... [LINKS ...]): a static library whose includes start at the repository root.
function(ombrel_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINKS})
endfunction()

# ombrel_test(NAME SOURCES... LINKS... [GUI] [ROOT tests...] [SLOW tests...]): one GoogleTest
# executable registered with CTest, each test labelled and bounded so that one hang costs little:
#   unit  every test not named below                                    60 s
#   root  needs root (loop volumes, mounts of encrypted images)          180 s
#   slow  real restic, sshd or whole runs of the executable              180 s
#   gui   the windows, offscreen (GUI: every test of the executable)      60 s
# ROOT and SLOW name tests as GoogleTest filters: "Suite.*", "Suite.Test", or "*Suite.*" to take in
# the instances of a parameterized suite; a test named in both, by the same filter, carries both
# labels. A GUI executable starts a QApplication on the offscreen platform; its ROOT tests are
# labelled root alone.
set(OMBREL_SURE_UNIT 60)
set(OMBREL_SURE_UZUN 180)
set(OMBREL_SURE_GUI 60)

function(ombrel_test name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;LINKS;ROOT;SLOW" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(A_GUI)
    set(ana ombrel_test_main_gui)
  else()
    set(ana ombrel_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LINKS} ${ana} ombrel_test_support GTest::gtest GTest::gmock)
  # The printers of Qt's texts, seen by every source, so that any failing comparison of texts
  # prints them as text.
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/Yazdirma.h)
  target_compile_definitions(${name} PRIVATE
    OMBREL_KAYNAK_KOKU="${CMAKE_SOURCE_DIR}"
    OMBREL_CALISTIRILABILIR="${CMAKE_BINARY_DIR}/bin/dravik-ombrel"
    OMBREL_INSA_KOKU="${CMAKE_BINARY_DIR}")
  set(ortak DISCOVERY_TIMEOUT 60)
  set(atla SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(A_GUI)
    # A window test named in ROOT makes a real encrypted store (password hashing included): root's limit.
    list(JOIN A_ROOT ":" root)
    gtest_discover_tests(${name} ${ortak} TEST_FILTER "-${root}"
      PROPERTIES TIMEOUT ${OMBREL_SURE_GUI} LABELS gui ENVIRONMENT QT_QPA_PLATFORM=offscreen ${atla})
    if(A_ROOT)
      gtest_discover_tests(${name} ${ortak} TEST_FILTER "${root}"
        PROPERTIES TIMEOUT ${OMBREL_SURE_UZUN} LABELS root ENVIRONMENT QT_QPA_PLATFORM=offscreen ${atla})
    endif()
    return()
  endif()
  # The groups do not overlap, or a test would be registered twice; a test in both lists must be
  # named the same way in both.
  set(ikisi "")
  foreach(t IN LISTS A_ROOT)
    if(t IN_LIST A_SLOW)
      list(APPEND ikisi ${t})
    endif()
  endforeach()
  list(JOIN A_ROOT ":" root)
  list(JOIN A_SLOW ":" slow)
  list(JOIN ikisi ":" ikisi)
  set(adlanan ${A_ROOT} ${A_SLOW})
  list(JOIN adlanan ":" adlanan)
  gtest_discover_tests(${name} ${ortak} TEST_FILTER "-${adlanan}"
    PROPERTIES TIMEOUT ${OMBREL_SURE_UNIT} LABELS unit ${atla})
  if(A_ROOT)
    gtest_discover_tests(${name} ${ortak} TEST_FILTER "${root}-${slow}"
      PROPERTIES TIMEOUT ${OMBREL_SURE_UZUN} LABELS root ${atla})
  endif()
  if(A_SLOW)
    gtest_discover_tests(${name} ${ortak} TEST_FILTER "${slow}-${root}"
      PROPERTIES TIMEOUT ${OMBREL_SURE_UZUN} LABELS slow ${atla})
  endif()
  if(ikisi)
    # A list cannot pass through the discovery's PROPERTIES; a file read after it sets both labels.
    gtest_discover_tests(${name} ${ortak} TEST_FILTER "${ikisi}" TEST_LIST ${name}_ikisi
      PROPERTIES TIMEOUT ${OMBREL_SURE_UZUN} ${atla})
    set(etiketler ${CMAKE_CURRENT_BINARY_DIR}/${name}_etiketler.cmake)
    file(WRITE ${etiketler}
      "if(${name}_ikisi)\n  set_tests_properties(\${${name}_ikisi} PROPERTIES LABELS \"root;slow\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${etiketler})
  endif()
endfunction()
