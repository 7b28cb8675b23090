# Project-wide helpers. A library is every .cpp/.h in its folder; a test is every tst_*.cpp.

# How lupdate brings translations/*.ts up to date with the program's texts: every text of
# the sources, none they no longer hold, no source locations (they would change with
# every edit).
set(PRINTER_LUPDATE_OPTIONS -locations none -no-obsolete -no-ui-lines)

# Precompiled headers: one shared by every library, one by every test.
set(PRINTER_QT_LIBS Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Xml Qt5::Network Qt5::Concurrent)
add_library(printer_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(printer_pch PUBLIC ${PRINTER_QT_LIBS})
target_precompile_headers(printer_pch PUBLIC
    <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets>
    <string> <vector> <memory> <functional> <mutex> <atomic>)
add_library(printer_test_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(printer_test_pch PUBLIC ${PRINTER_QT_LIBS} Qt5::Test)
target_precompile_headers(printer_test_pch PUBLIC
    <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtTest/QtTest>
    <string> <vector> <memory> <functional> <mutex> <atomic>)

# printer_library(NAME DEPS <targets...>): a static library from the folder's sources.
function(printer_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
                                        ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources EXCLUDE REGEX "/(main|devsim|devbox)\\.cpp$")
    if(NOT sources)
        # A subsystem with no code yet: a placeholder the others can already link.
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${PRINTER_QT_LIBS} ${ARG_DEPS})
    target_precompile_headers(${name} REUSE_FROM printer_pch)
endfunction()

# printer_tests(LIBS <targets...>): one Qt Test program per tst_*.cpp in the folder,
# registered with CTest and run on the offscreen platform.
function(printer_tests)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "." folder "${folder}")
    foreach(test ${tests})
        get_filename_component(name ${test} NAME_WE)
        set(target ${folder}_${name})
        add_executable(${target} ${test})
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name})
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} testsupport Qt5::Test)
        target_precompile_headers(${target} REUSE_FROM printer_test_pch)
        add_test(NAME ${folder}.${name} COMMAND ${target})
        set_tests_properties(${folder}.${name} PROPERTIES
            TIMEOUT 300
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PRINTER_ROOT=/nonexistent/printer-test-root;LC_ALL=C.UTF-8")
    endforeach()
endfunction()
