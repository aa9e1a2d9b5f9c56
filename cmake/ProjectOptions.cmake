# Compile settings for the project's own targets. Third-party headers come in through imported
# targets, which CMake marks as system includes, so their warnings do not fail our build.

if(MORVANDEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# morvandel_defaults(<target>): warnings (as errors when MORVANDEL_WERROR) and the repository root
# as include root, so that every header is included as "layer/Module.h".
function(morvandel_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wcast-align -Wunused -Woverloaded-virtual -Wimplicit-fallthrough)
  if(MORVANDEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 reports false -Wrestrict overlaps inside std::string concatenation when optimising
  # (GCC bug 105329); the warning finds nothing in our own code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# morvandel_library(<name> DIR <dir> [EXCLUDE <regex>] LINK <libs...>): a static library of every source
# under <dir>, leaving out the paths that match EXCLUDE (programs with a main of their own).
function(morvandel_library name)
  cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources})
  morvandel_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# morvandel_test(<name> DIR <dir> LINK <libs...>): one GoogleTest binary of every source in <dir>.
function(morvandel_test name)
  cmake_parse_arguments(ARG "" "DIR" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  add_executable(${name} ${sources})
  morvandel_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests read the staged packages and the installed app tree (localplatform/resgen) besides the
  # sources. The settings are put on the discovered tests by a script that ctest runs after discovery:
  # a list given through gtest_discover_tests' PROPERTIES would be split at its separators.
  if(TARGET morvandel_packages)
    add_dependencies(${name} morvandel_packages)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_LIST ${name}_TESTS)
  set(environment "MORVANDEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  list(APPEND environment "MORVANDEL_PACKAGES_DIR=${MORVANDEL_PACKAGES_DIR}" "MORVANDEL_APP_DIR=${MORVANDEL_APP_DIR}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${script} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${environment}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

include(GoogleTest OPTIONAL)
