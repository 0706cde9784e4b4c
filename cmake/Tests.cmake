# The test programs, the same in the native and the WebAssembly build:
# tests/<folder>/*_test.cpp become one GoogleTest program per folder.
# Included where GTest::gtest and gtest_discover_tests are available.
#
# LISSAJOUS_TEST_TIMEOUT and LISSAJOUS_TEST_DISCOVERY_TIMEOUT (seconds) and
# LISSAJOUS_TEST_FILTER (a GoogleTest filter, empty for all) may be set
# before the first call.
if(NOT DEFINED LISSAJOUS_TEST_TIMEOUT)
  set(LISSAJOUS_TEST_TIMEOUT 120)
endif()
if(NOT DEFINED LISSAJOUS_TEST_DISCOVERY_TIMEOUT)
  set(LISSAJOUS_TEST_DISCOVERY_TIMEOUT 60)
endif()

add_library(test_support ${PROJECT_SOURCE_DIR}/tests/support/program_fixture.cpp)
target_link_libraries(test_support PUBLIC figure console graphics runtime runtime_test_hooks graphics_test_hooks platform_headless scripted_environment
                                           GTest::gtest)
target_include_directories(test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)

# lissajous_test_program(NAME SOURCES source... [LIBRARIES library...])
function(lissajous_test_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE test_support ${arg_LIBRARIES} GTest::gtest_main)
  set(filter)
  if(LISSAJOUS_TEST_FILTER)
    set(filter TEST_FILTER ${LISSAJOUS_TEST_FILTER})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${LISSAJOUS_TEST_DISCOVERY_TIMEOUT} ${filter}
                       PROPERTIES TIMEOUT ${LISSAJOUS_TEST_TIMEOUT})
endfunction()

# lissajous_test_folder(FOLDER [library...]): FOLDER_tests from the folder's
# sources. The window's and the page's tests and the tools build programs of
# their own.
function(lissajous_test_folder folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/platform/(window|web)_[^/]*$")
  list(FILTER sources EXCLUDE REGEX "_tool\\.cpp$")
  if(sources)
    lissajous_test_program(${folder}_tests SOURCES ${sources} LIBRARIES ${ARGN})
  endif()
endfunction()
