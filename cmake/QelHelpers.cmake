# qel_add_area(<area> [DEPS <targets...>])
# One static library per engine area, built from every source in
# qelengine/src/qel/<area>/. Dependencies are public so each area's needs
# stay visible here in CMake.
function(qel_add_area area)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/qelengine/src/qel/${area})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.h)
  add_library(qel_${area} STATIC ${sources})
  target_include_directories(qel_${area} PUBLIC ${PROJECT_SOURCE_DIR}/qelengine/src)
  target_link_libraries(qel_${area} PUBLIC ${ARG_DEPS})
endfunction()

# qel_add_test(<name> [LIBS <targets...>])
# One GoogleTest executable from every source in tests/<name>/. Discovery runs
# before the tests, not at build time, so building needs no display.
function(qel_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  set(target test_${name})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} qel_testsupport GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
