# Helpers shared by every library and test executable.

# The bundle information the program reads at run time, beside the build's bin/ as in an install prefix.
set(OMBREL_INFO_JSON ${CMAKE_BINARY_DIR}/share/dravik-ombrel/Info.json)
configure_file(${CMAKE_SOURCE_DIR}/resources/Info.json.in ${OMBREL_INFO_JSON} @ONLY)
# The agent's unit templates, where the built executable finds its resources.
foreach(sablon ajan-sablonu.service ajan-sablonu.path ajan-sablonu.timer)
  configure_file(${CMAKE_SOURCE_DIR}/resources/${sablon} ${CMAKE_BINARY_DIR}/share/dravik-ombrel/${sablon} COPYONLY)
endforeach()

# ombrel_library(NAME SOURCES... [PUBLIC ...] [PRIVATE ...]): a static library whose includes start at
# the repository root, linked by others through its alias Ombrel::<NAME without "ombrel_">
# (ombrel_core: Ombrel::core). PUBLIC holds what its headers include, PRIVATE what only its sources do.
function(ombrel_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  string(REGEX REPLACE "^ombrel_" "" kisa ${name})
  add_library(Ombrel::${kisa} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
endfunction()

# ombrel_test(NAME SOURCES... LINKS... [GUI]): one GoogleTest
# executable registered with CTest, each test labelled by what it does and bounded so that only a
# hang reaches its limit:
#   unit  every test of a fixture that makes nothing real                   120 s
#   root  needs root (loop volumes, mounts of encrypted images, other users)  600 s
#   slow  real restic, sshd or whole runs of the executable                  600 s
#   gui   the windows, offscreen (GUI: every other test of the executable)   180 s
# A fixture that makes real things says so beside its definition, OMBREL_TEST_GRUBU(Fixture, "root")
# (tests/support/TestGrubu.h), so every test of it, a new one too, lands in its group; the support
# classes that make such things fail a test that runs in the unit or window group. After each build
# the executable itself writes its tests' registrations (label, limit, environment), which CTest
# reads.
set(OMBREL_SURE_UNIT 120)
set(OMBREL_SURE_UZUN 600)
set(OMBREL_SURE_GUI 180)

function(ombrel_test name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(A_GUI)
    set(ana Ombrel::test_main_gui)
    set(gui --ombrel-gui)
  else()
    set(ana Ombrel::test_main)
    set(gui "")
  endif()
  target_link_libraries(${name} PRIVATE ${A_LINKS} ${ana} Ombrel::test_support GTest::gtest GTest::gmock)
  # The printers of Qt's texts, seen by every source, so that any failing comparison of texts
  # prints them as text.
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/Yazdirma.h)
  target_compile_definitions(${name} PRIVATE
    OMBREL_KAYNAK_KOKU="${CMAKE_SOURCE_DIR}"
    OMBREL_CALISTIRILABILIR="${CMAKE_BINARY_DIR}/bin/dravik-ombrel"
    OMBREL_INSA_KOKU="${CMAKE_BINARY_DIR}")
  set(kayitlar ${CMAKE_CURRENT_BINARY_DIR}/${name}_testleri.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env OMBREL_BILDIRIM_YOK=1 QT_QPA_PLATFORM=offscreen
      $<TARGET_FILE:${name}> --ombrel-ctest=${kayitlar} --ombrel-yurut=$<TARGET_FILE:${name}>
      --ombrel-dizin=${CMAKE_CURRENT_BINARY_DIR}
      --ombrel-sure=${OMBREL_SURE_UNIT}:${OMBREL_SURE_GUI}:${OMBREL_SURE_UZUN} ${gui}
    VERBATIM)
  set(okuyan ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${okuyan}
    "if(EXISTS \"${kayitlar}\")\n  include(\"${kayitlar}\")\nelse()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${okuyan})
endfunction()
