# qel_add_area(<area> [DEPS <targets...>])
# One static library per engine area, built from every source in
# qelengine/src/qel/<area>/. Dependencies are public so each area's needs
# stay visible here in CMake; the engine areas among them are recorded for
# the layering check (qel_write_layers).
function(qel_add_area area)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/qelengine/src/qel/${area})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.h)
  add_library(qel_${area} STATIC ${sources})
  target_include_directories(qel_${area} PUBLIC ${PROJECT_SOURCE_DIR}/qelengine/src)
  target_link_libraries(qel_${area} PUBLIC ${ARG_DEPS})

  set(areas "")
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^qel_(.+)$" AND NOT dep STREQUAL "qel_platform")
      list(APPEND areas ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QEL_AREAS ${area})
  set_property(GLOBAL PROPERTY QEL_AREA_DEPS_${area} "${areas}")
endfunction()

# qel_add_app_folder(<folder> [TARGET <name>] [DEPS <folders...>] [LIBS <targets...>])
# One static library, qel_app_<folder> (or TARGET), from the application's folder
# qtopengl/<folder>/. It sees the headers of its own folder and of the folders on
# its DEPS line, and links them and LIBS; the DEPS line is also its place in the
# layering check (qel_write_layers).
function(qel_add_app_folder folder)
  cmake_parse_arguments(ARG "" "TARGET" "DEPS;LIBS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/qtopengl/${folder})
  set(target qel_app_${folder})
  if(ARG_TARGET)
    set(target ${ARG_TARGET})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(REMOVE_ITEM sources ${dir}/main.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${dir})
  list(TRANSFORM ARG_DEPS PREPEND qel_app_ OUTPUT_VARIABLE folders)
  target_link_libraries(${target} PUBLIC ${folders} ${ARG_LIBS})

  set_property(GLOBAL APPEND PROPERTY QEL_APP_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY QEL_APP_FOLDER_DEPS_${folder} "${ARG_DEPS}")
endfunction()

# qel_write_layers(<file>)
# Writes every area and the engine areas it lists, and every application folder
# and the folders it lists, for cmake/QelCheckLayers.cmake.
function(qel_write_layers file)
  get_property(areas GLOBAL PROPERTY QEL_AREAS)
  set(body "set(QEL_AREAS \"${areas}\")\n")
  foreach(area IN LISTS areas)
    get_property(deps GLOBAL PROPERTY QEL_AREA_DEPS_${area})
    string(APPEND body "set(QEL_AREA_DEPS_${area} \"${deps}\")\n")
  endforeach()
  get_property(folders GLOBAL PROPERTY QEL_APP_FOLDERS)
  string(APPEND body "set(QEL_APP_FOLDERS \"${folders}\")\n")
  foreach(folder IN LISTS folders)
    get_property(deps GLOBAL PROPERTY QEL_APP_FOLDER_DEPS_${folder})
    string(APPEND body "set(QEL_APP_FOLDER_DEPS_${folder} \"${deps}\")\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${body}")
endfunction()

# qel_add_test(<name> [OWN_MAIN] [LIBS <targets...>] [PROPERTIES <test properties...>])
# One GoogleTest executable from every source in tests/<name>/. Discovery runs
# before the tests, not at build time, so building needs no display. With
# OWN_MAIN the folder brings its own main() (e.g. one that creates the
# QApplication) instead of GoogleTest's. PROPERTIES go to every test found.
function(qel_add_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "TEST_FILTER" "LIBS;PROPERTIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  set(target test_${name})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} qel_testsupport GTest::gtest)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  set(filter "")
  if(ARG_TEST_FILTER)
    set(filter TEST_FILTER ${ARG_TEST_FILTER})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${filter}
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES ${ARG_PROPERTIES})
endfunction()

# qel_without_sanitizers(<target>)
# Takes the sanitizers (and libFuzzer's instrumentation) out of a target that the
# build would give them, for programs that run under an address-space limit of
# their own: the sanitizers reserve terabytes of address space and bring an
# allocator that aborts where the limit should be met.
function(qel_without_sanitizers target)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "sanitize")
      set_target_properties(${target} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
endfunction()
