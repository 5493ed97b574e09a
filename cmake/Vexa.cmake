# The repository root, also when this file is included from elsewhere.
get_filename_component(VEXA_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# vexa_add_library(name SOURCES ... [LIBS ...])
# One library per source folder; its public headers sit beside the sources
# and are included as "folder/header.h" relative to src/common, src/station
# or src.
function(vexa_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${VEXA_SOURCE_DIR}/src/common ${VEXA_SOURCE_DIR}/src/station ${VEXA_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# vexa_add_test(name SOURCES ... [LIBS ...])
# A GoogleTest program; every test case becomes a ctest test. Widgets run on
# the offscreen platform so the suite needs no display.
function(vexa_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${VEXA_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VEXA_TEST_SOURCE_DIR="${VEXA_SOURCE_DIR}/tests"
    VEXA_TOOL_PATH="$<TARGET_FILE:vexatool>")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
               TIMEOUT 300)
endfunction()

# vexa_add_pg_test(name SOURCES ... [LIBS ...])
# A test program that needs a PostgreSQL server: ctest runs its cases in
# the pg_cluster fixture (tests/CMakeLists.txt), whose throwaway cluster
# they find through VEXA_TEST_PG_DIR; run by hand, the program starts a
# cluster of its own (tests/support/pgtestcluster.h).
function(vexa_add_pg_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${VEXA_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Sql GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VEXA_TEST_SOURCE_DIR="${VEXA_SOURCE_DIR}/tests"
    VEXA_TOOL_PATH="$<TARGET_FILE:vexatool>"
    VEXA_PG_TEST_CLUSTER_SCRIPT="${VEXA_SOURCE_DIR}/scripts/pg-test-cluster.sh")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
               ENVIRONMENT_MODIFICATION VEXA_TEST_PG_DIR=set:${VEXA_PG_TEST_DIR}
               FIXTURES_REQUIRED pg_cluster
               TIMEOUT 300)
endfunction()
