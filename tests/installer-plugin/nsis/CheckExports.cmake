# Checks that a built Tarnwick.dll exports exactly the seven installer entry
# points, under their plain (undecorated) names.
#   cmake -DOBJDUMP=<objdump> -DDLL=<path to Tarnwick.dll> [-DSTAMP=<file>] -P CheckExports.cmake

set(expected
    NSISDetectPhotoshopDirectory
    NSISDetectPreviousInstall
    NSISGetDisplayName
    NSISGetPluginFolder
    NSISPopulateDirectoriesMultiple
    NSISPopulateDirectoriesSingle
    NSISPopulateDirectoriesSingle64)

execute_process(COMMAND "${OBJDUMP}" -p "${DLL}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed: ${rc}")
endif()

# The name pointer table lists one "[ n] name" line per exported name.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)" table "${dump}")
set(lines "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "\\[[ 0-9]+\\][ \t]+[^ \t\n]+" entries "${lines}")
set(actual "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*[ \t]" "" name "${entry}")
  list(APPEND actual "${name}")
endforeach()
list(SORT actual)

if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "Tarnwick.dll exports\n  ${actual}\nexpected\n  ${expected}")
endif()
message(STATUS "Tarnwick.dll exports the seven entry points")
if(STAMP)
  file(WRITE "${STAMP}" "ok\n")
endif()
