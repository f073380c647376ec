# Fails when a source file includes a header of a layer it may not use.
#
#   cmake -DSOURCE_DIR=<tree> -DLAYERS=<datafiles,...> [-DQT_UI_DIRS=<a,b>] -P check_layers.cmake
#
# Layers, lowest first:
#   common   library/common          standard library only
#   libapi   library/*.h             the library's public headers
#   lusbapi  library/lusbapi         the module driver
#   base     program/model/base     the system tools   (Qt Core only)
#   model    program/model          the model          (Qt Core only)
#   <layer>  program/<layer> for each entry of LAYERS, in that order: the
#            computations (compute, Qt Core only), the core interface
#            (coreui, program/core), the subsystems
#   exe      program/main.cpp and the other files directly in program/
# The library (library/*.cpp) may use common, libapi and lusbapi, never the
# program. A program file may use common, libapi above the model, and every
# program layer at or below its own. A base, model or compute file includes no
# header of Qt's Gui, Widgets or PrintSupport modules: neither
# <QtWidgets/...> nor a class header <QWidget> found in one of QT_UI_DIRS
# (their include folders, comma separated; the test passes them). Other
# angle-bracket includes are left to the compiler.
#
# Then it prints the tree's rooms, floors and circles (layer_counts.cmake),
# and fails as well when there is a circle: units (a .h/.cpp pair) that
# include each other round in a ring, in one folder or across folders.
# Break one by moving what both files share into a header of its own, or
# the shared state lower in the folder; across a real layer, the higher
# one hands a function in (modServices.h, the view hooks).
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" LAYERS "${LAYERS}")
string(REPLACE "," ";" QT_UI_DIRS "${QT_UI_DIRS}")
set(order common libapi lusbapi base model ${LAYERS} exe)
list(REMOVE_DUPLICATES order)

function(rank_of layer out)
  list(FIND order ${layer} r)
  set(${out} ${r} PARENT_SCOPE)
endfunction()

# The layer of a path relative to SOURCE_DIR (program/... or library/...).
function(layer_of rel out)
  if(rel MATCHES "^library/common/")
    set(l common)
  elseif(rel MATCHES "^library/lusbapi/")
    set(l lusbapi)
  elseif(rel MATCHES "^library/")
    set(l libapi)
  elseif(rel MATCHES "^program/[^/]+$")
    set(l exe)
  elseif(rel MATCHES "^program/")
    string(REGEX REPLACE "^program/" "" p "${rel}")
    if(p MATCHES "^model/base/")
      set(l base)
    elseif(p MATCHES "^model/")
      set(l model)
    elseif(p MATCHES "^core/")
      set(l coreui)
    else()
      string(REGEX REPLACE "/.*" "" l "${p}")
    endif()
  else()
    set(l "")
  endif()
  set(${out} ${l} PARENT_SCOPE)
endfunction()

# Where an include "x" of a file in folder dir resolves: next to the file,
# under program/, under library/.
function(resolve inc dir out)
  foreach(base "${dir}" "program" "library")
    if(EXISTS "${SOURCE_DIR}/${base}/${inc}")
      file(RELATIVE_PATH r "${SOURCE_DIR}" "${SOURCE_DIR}/${base}/${inc}")
      set(${out} ${r} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/program/*.cpp" "${SOURCE_DIR}/program/*.h"
  "${SOURCE_DIR}/library/*.cpp" "${SOURCE_DIR}/library/*.h")

# True when an angle-bracket include names a header of Qt's interface modules.
function(is_qt_ui_header inc out)
  set(ui FALSE)
  if(inc MATCHES "^Qt(Gui|Widgets|PrintSupport)/")
    set(ui TRUE)
  elseif(inc MATCHES "^Q[A-Za-z0-9_]+$")
    foreach(d ${QT_UI_DIRS})
      if(EXISTS "${d}/${inc}")
        set(ui TRUE)
      endif()
    endforeach()
  endif()
  set(${out} ${ui} PARENT_SCOPE)
endfunction()

set(failures 0)
foreach(f ${files})
  layer_of("${f}" own)
  if(own STREQUAL "")
    continue()
  endif()
  rank_of(${own} own_rank)
  if(own_rank EQUAL -1)
    message("${f}: folder program/${own} is not a known layer")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  get_filename_component(dir "${f}" DIRECTORY)
  if(own MATCHES "^(base|model|compute)$")
    file(STRINGS "${SOURCE_DIR}/${f}" system_lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line ${system_lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*" "\\1" inc "${line}")
      is_qt_ui_header("${inc}" ui)
      if(ui)
        message("${f} (${own}) includes <${inc}>, an interface header")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endif()
  file(STRINGS "${SOURCE_DIR}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
    resolve("${inc}" "${dir}" target)
    if(target STREQUAL "")
      continue()
    endif()
    layer_of("${target}" their)
    rank_of(${their} their_rank)
    set(bad FALSE)
    if(own MATCHES "^(common|libapi|lusbapi)$")
      # The library never reaches into the program; common stays at the bottom.
      if(their_rank GREATER 2 OR (own STREQUAL "common" AND NOT their STREQUAL "common"))
        set(bad TRUE)
      endif()
    elseif(their_rank GREATER own_rank)
      set(bad TRUE)
    elseif(their MATCHES "^(libapi|lusbapi)$" AND own MATCHES "^(base|model)$")
      set(bad TRUE)
    elseif(their STREQUAL "lusbapi")
      # The program reaches the module only through the library.
      set(bad TRUE)
    endif()
    if(bad)
      message("${f} (${own}) includes \"${inc}\" (${their})")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/layer_counts.cmake")

set(problems)
if(failures GREATER 0)
  list(APPEND problems "${failures} include(s) cross the layers")
endif()
if(circle_count GREATER 0)
  list(APPEND problems "${circle_count} include circle(s)")
endif()
if(problems)
  string(REPLACE ";" ", " problems "${problems}")
  message(FATAL_ERROR "layers: ${problems}")
endif()
message("layers: no include crosses its layer, no include circle")
