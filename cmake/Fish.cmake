# fish_sources(<var> <rooms...>): every .cpp of the calling folder and of the named room folders
# below it (not deeper), so a target's rooms are listed where the target is made.
function(fish_sources var)
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(room IN LISTS ARGN)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${patterns})
  set(${var} ${srcs} PARENT_SCOPE)
endfunction()

# fish_library(<target> [ROOMS <folders...>] [DEPS <targets...>] [SOURCES <extra...>])
# Collects every .cpp of the calling folder and its listed rooms into one static library.
function(fish_library target)
  cmake_parse_arguments(ARG "" "" "ROOMS;DEPS;SOURCES" ${ARGN})
  fish_sources(srcs ${ARG_ROOMS})
  add_library(${target} STATIC ${srcs} ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# fish_test(<target> [ROOMS <folders...>] [DEPS <targets...>])
# One GoogleTest executable from every .cpp of the calling folder and its listed rooms, registered
# with CTest.
function(fish_test target)
  cmake_parse_arguments(ARG "" "" "ROOMS;DEPS" ${ARGN})
  fish_sources(srcs ${ARG_ROOMS})
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  include(GoogleTest)
  target_compile_definitions(${target} PRIVATE FISH_SOURCE_DIR="${CMAKE_SOURCE_DIR}" FISH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "FISH_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
