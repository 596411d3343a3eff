# Helpers shared by every folder: warnings, sanitizers, and the one-library-per-folder rule.

set(NUMORA_WARNINGS -Wall -Wextra -Wpedantic)
set(NUMORA_SRC_DIR "${CMAKE_SOURCE_DIR}/src")

# Debian's hardening for what the package ships (lintian checks the binary for it): fortified libc
# calls where the optimiser can see sizes, and a read-only symbol table once the program is loaded.
# Left out beside the sanitizers, which bring checks of their own, and in the page.
set(NUMORA_HARDENING OFF)
if(NOT NUMORA_SANITIZE AND NOT NUMORA_FUZZ_BUILD AND NOT EMSCRIPTEN)
  set(NUMORA_HARDENING ON)
endif()

function(numora_apply_common target)
  target_compile_options(${target} PRIVATE ${NUMORA_WARNINGS})
  if(NUMORA_HARDENING)
    target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endif()
  if(NUMORA_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# numora_add_library(NAME DIRS dir... [DEPS target...])
# One static library from every .cpp under the given folders (relative to src/).
# Registers the library so numora_core picks it up.
function(numora_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${NUMORA_SRC_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A folder whose code has not been written yet still gives a linkable library.
    set(placeholder "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${placeholder}" "// no sources yet\n")
    set(sources "${placeholder}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${NUMORA_SRC_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  numora_apply_common(${name})
  if(NUMORA_SANITIZE)
    target_link_options(${name} INTERFACE -fsanitize=address,undefined)
  endif()
  set_property(GLOBAL APPEND PROPERTY NUMORA_LIBRARIES ${name})
endfunction()

# numora_add_test(NAME name SOURCES file... LIBS target... [LABELS label...])
# One GoogleTest program; every test in it is registered with CTest under the labels (default: unit).
function(numora_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} numora_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  numora_apply_common(${name})
  gtest_discover_tests(${name} TEST_LIST ${name}_TESTS DISCOVERY_TIMEOUT 60)
  # The labels are set by a file CTest reads after the discovered tests: passed through the
  # discovery's PROPERTIES, every label after the first would be taken for a property's name.
  set(label_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${label_file}"
       "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_file}")
endfunction()
