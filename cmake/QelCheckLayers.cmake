# cmake -DLAYERS=<file> -DROOT=<dir> -P QelCheckLayers.cmake
# Fails when a file of an engine area under ROOT/qel/<area>/ includes a header
# "qel/<other>/..." of an area that <area> does not list among its DEPS
# (LAYERS is written by qel_write_layers), or includes a Qt header: the engine
# does not depend on Qt.
cmake_minimum_required(VERSION 3.25)
include(${LAYERS})
set(errors 0)
foreach(area IN LISTS QEL_AREAS)
  file(GLOB_RECURSE files ${ROOT}/qel/${area}/*.h ${ROOT}/qel/${area}/*.cpp ${ROOT}/qel/${area}/*.c)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(line MATCHES "[<\"]qel/([A-Za-z0-9_]+)/")
        set(used ${CMAKE_MATCH_1})
        if(NOT used STREQUAL area AND NOT used IN_LIST QEL_AREA_DEPS_${area})
          message("${file}: area '${area}' includes '${used}', which is not in its DEPS "
                  "(${QEL_AREA_DEPS_${area}})")
          math(EXPR errors "${errors} + 1")
        endif()
      elseif(line MATCHES "[<\"](Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*>)")
        message("${file}: the engine includes a Qt header: ${line}")
        math(EXPR errors "${errors} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(errors GREATER 0)
  message(FATAL_ERROR "${errors} include(s) break the layering")
endif()
list(LENGTH QEL_AREAS count)
message("layering: ${count} areas, every include within its area's DEPS")
