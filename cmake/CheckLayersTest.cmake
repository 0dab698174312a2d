cmake_minimum_required(VERSION 3.21)
# A check that never fails proves nothing: on a scratch copy of the sources the clean tree must pass
# CheckLayers.cmake, and each fault planted below must make it fail, naming the file and the rule.
# Run by ctest: cmake -DSRC=<src folder> -DSCRATCH=<folder it may empty> -P CheckLayersTest.cmake

# file (from src/; a leading + makes a new file) | the line added to it | what the check must say
set(cases
  "platform/Text.h|#include \"l10n/L10n.h\"|platform/Text.h: platform may not include l10n/"
  "inventory/Model.h|#include \"state/Store.h\"|inventory/Model.h: inventory may not include state/"
  "fileops/Executor.cpp|#include <state/Store.h>|fileops/Executor.cpp: fileops may not include state/"
  "related/Paths.cpp|  #  include \"fileops/FileOp.h\"|related/Paths.cpp: related may not include fileops/"
  "demo/TreeBuilder.cpp|#include \"inventory/Model.h\"|demo/TreeBuilder.cpp: demo may not include inventory/"
  "cli/Cli.cpp|#include \"ui/window/App.h\"|cli/Cli.cpp: cli may not include ui/"
  "state/Store.cpp|#include \"../ui/window/App.h\"|state/Store.cpp: includes are named from src/"
  "inventory/Sizes.h|#include <QString>|inventory/Sizes.h: a header of inventory/ may not include Qt"
  "ui/table/ProductTableModel.cpp|#include \"ui/sidebar/SidebarModel.h\"|ui/table/ProductTableModel.cpp: ui/table may not include ui/sidebar/"
  "ui/sidebar/SidebarView.cpp|#include \"ui/window/MainWindow.h\"|ui/sidebar/SidebarView.cpp: ui/sidebar may not include ui/window/"
  "ui/common/Badges.cpp|#include \"ui/detail/ProductDetail.h\"|ui/common/Badges.cpp: ui/common may not include ui/detail/"
  "ui/bulk/MarkBar.h|#include \"ui/leftovers/LeftoversView.h\"|ui/bulk/MarkBar.h: ui/bulk may not include ui/leftovers/"
  "projects/Matching.cpp|#include \"related/Paths.h\"|projects/Matching.cpp: projects may not include related/"
  "projects/Readers.h|#include <QByteArray>|projects/Readers.h: a header of projects/ may not include Qt"
  "+scratchpad/Reader.cpp|#include \"platform/Text.h\"|scratchpad/: a folder without a layer rule"
  "+ui/extra/Extra.cpp|#include \"ui/common/Text.h\"|ui/extra/: a folder without a ui rule")

if(NOT SRC OR NOT SCRATCH)
  message(FATAL_ERROR "SRC and SCRATCH must be set")
endif()
set(copy "${SCRATCH}/src")
file(REMOVE_RECURSE "${SCRATCH}")
file(COPY "${SRC}/" DESTINATION "${copy}")

# Runs the check on the copy; sets rc and the output with its line breaks folded.
macro(run_check)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=${copy}" -P "${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
endmacro()

set(faults "")
run_check()
if(NOT rc EQUAL 0)
  list(APPEND faults "the clean tree fails: ${output}")
endif()

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 expected)
  set(fresh OFF)
  if(file MATCHES "^\\+(.*)")
    set(fresh ON)
    set(file "${CMAKE_MATCH_1}")
  elseif(NOT EXISTS "${copy}/${file}")
    # A renamed file must not turn a case into a new file that proves something else.
    list(APPEND faults "${file}: no such file to plant a fault in")
    continue()
  endif()
  set(target "${copy}/${file}")
  if(NOT fresh)
    file(COPY_FILE "${target}" "${SCRATCH}/saved")
  endif()
  file(APPEND "${target}" "\n${line}\n")
  run_check()
  if(rc EQUAL 0)
    list(APPEND faults "${file}: the check passes with ${line}")
  else()
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
      list(APPEND faults "${file}: the check fails without saying \"${expected}\": ${output}")
    endif()
  endif()
  if(fresh)
    string(REGEX REPLACE "/.*" "" folder "${file}")
    if(file MATCHES "^ui/")
      string(REGEX MATCH "^ui/[^/]+" folder "${file}")
    endif()
    file(REMOVE_RECURSE "${copy}/${folder}")
  else()
    file(COPY_FILE "${SCRATCH}/saved" "${target}")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "The layer check misses faults:\n${text}")
endif()
list(LENGTH cases n)
message(STATUS "Layer check: the clean tree passes and all ${n} planted faults fail it")
