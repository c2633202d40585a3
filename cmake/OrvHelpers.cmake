# Helpers shared by every folder of the project.

# The folder where test plug-ins land, and its Windows name as the tests see it under wine (drive Z: is /).
set(ORV_TESTPLUGIN_DIR ${CMAKE_BINARY_DIR}/testplugins)
string(REPLACE "/" "\\" ORV_TESTPLUGIN_DIR_WIN "Z:${ORV_TESTPLUGIN_DIR}")

if(WIN32)
    add_library(orv_gtest_main STATIC ${CMAKE_CURRENT_LIST_DIR}/gtest_main.cpp)
    target_link_libraries(orv_gtest_main PUBLIC GTest::gtest GTest::gmock)
    # Plug-ins are loaded by the tests at run time; build them whenever the tests are built.
    add_custom_target(orv_test_plugins ALL)
endif()

# orv_add_test(NAME n SOURCES ... [LIBS ...] [RESOURCES ...] [SERIAL] [GUI])
# An executable n.exe with GoogleTest, registered in CTest as test n: run under wine64 on x86_64, and
# in the emulated i686 guest (scripts/i686-guest.sh) on i686, which reads this registration.
# SERIAL: the test touches shared machine state (registry, Windows folder) and runs alone.
function(orv_add_test)
    cmake_parse_arguments(T "SERIAL;GUI" "NAME;TIMEOUT" "SOURCES;LIBS;RESOURCES" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES} ${T_RESOURCES})
    if(WIN32)
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} orv_gtest_main)
    else()
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
    endif()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(env "ORV_TESTPLUGIN_DIR=${ORV_TESTPLUGIN_DIR_WIN}")
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
    if(T_SERIAL)
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK machine_state)
    endif()
endfunction()

# orv_add_test_plugin(NAME n SOURCES ... [RESOURCES ...] [DEF file.def] [SUBDIR dir] [LIBS ...])
# A plug-in library n.8bf in ${ORV_TESTPLUGIN_DIR}[/SUBDIR].
function(orv_add_test_plugin)
    cmake_parse_arguments(P "" "NAME;DEF;SUBDIR" "SOURCES;RESOURCES;LIBS" ${ARGN})
    add_library(${P_NAME} SHARED ${P_SOURCES} ${P_RESOURCES})
    set(out ${ORV_TESTPLUGIN_DIR})
    if(P_SUBDIR)
        set(out ${out}/${P_SUBDIR})
    endif()
    set_target_properties(${P_NAME} PROPERTIES PREFIX "" SUFFIX ".8bf"
        RUNTIME_OUTPUT_DIRECTORY ${out} LIBRARY_OUTPUT_DIRECTORY ${out})
    if(P_DEF)
        target_sources(${P_NAME} PRIVATE ${P_DEF})
    endif()
    if(P_LIBS)
        target_link_libraries(${P_NAME} PRIVATE ${P_LIBS})
    endif()
    add_dependencies(orv_test_plugins ${P_NAME})
endfunction()
