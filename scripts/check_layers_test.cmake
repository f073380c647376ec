# The layer check on two small trees of its own: one whose includes go
# down only, which it passes, and the same with one include more that
# closes a ring of two units in two folders of one layer (no include
# crosses a layer), which it fails, naming the ring.
#
#   cmake -DWORK=<empty folder> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.25)

set(check "${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake")
file(REMOVE_RECURSE "${WORK}")

# Writes a header at `path` of the tree `tree` that includes `includes`.
function(plant tree path)
  set(text "#pragma once\n")
  foreach(inc ${ARGN})
    string(APPEND text "#include \"${inc}\"\n")
  endforeach()
  file(WRITE "${WORK}/${tree}/${path}" "${text}")
endfunction()

# Runs the check on a tree: its result code and output.
function(run_check tree rc_out text_out)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${WORK}/${tree}" -DLAYERS=coreui,tools -P "${check}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${rc_out} ${rc} PARENT_SCOPE)
  set(${text_out} "${out}${err}" PARENT_SCOPE)
endfunction()

foreach(tree down ring)
  plant(${tree} program/model/Low.h)
  plant(${tree} program/core/Middle.h model/Low.h)
  plant(${tree} program/tools/Tool.h core/Middle.h)
  plant(${tree} program/tools/Tool.cpp tools/Tool.h tools/part/Part.h)
endforeach()
plant(down program/tools/part/Part.h core/Middle.h)
plant(ring program/tools/part/Part.h core/Middle.h tools/Tool.h)

run_check(down rc text)
if(NOT rc EQUAL 0 OR NOT text MATCHES "circles: 0")
  message(FATAL_ERROR "the check fails a tree without a circle:\n${text}")
endif()

run_check(ring rc text)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passes a tree with a circle:\n${text}")
endif()
if(NOT text MATCHES "circles: 1\n  program/tools/Tool <-> program/tools/part/Part\n"
   OR NOT text MATCHES "layers: 1 include circle\\(s\\)")
  message(FATAL_ERROR "the check does not name the ring:\n${text}")
endif()
message("the check passes the tree without a circle and fails the one with a circle")
