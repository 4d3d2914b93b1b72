# Adds each listed folder that has a CMakeLists.txt.
function(tarnelo_add_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(tarnelo_add_all_subdirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# An external-database driver: a library target plus a factory function
#   std::unique_ptr<tarnelo::isam::Driver> <factory>();
# The generated tarnelo_isam_drivers library installs every registered driver.
function(tarnelo_register_driver target factory)
  set_property(GLOBAL APPEND PROPERTY TARNELO_DRIVER_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY TARNELO_DRIVER_FACTORIES ${factory})
endfunction()

# A GoogleTest executable registered with CTest.
function(tarnelo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  tarnelo_link_targets(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TARNELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARNELO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TARNELO_REAL_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/real")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A libFuzzer target, built only with -DTARNELO_FUZZ=ON (clang), over libraries that the fuzz build instruments:
#   tarnelo_add_fuzzer(name SOURCES ... LIBS ...)
# Run it on a copy of its kept corpus (fuzz/<folder>/corpus), adding the resource bombs (make_bombs DIR) as seeds.
function(tarnelo_add_fuzzer name)
  if(NOT TARNELO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  tarnelo_link_targets(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# target_link_libraries for libraries of this tree: a name that no folder defines stops the configure, where CMake
# would take it for a system library and the link would fail late, or not at all when nothing of it is called.
# The names are checked once the whole tree is read, so a folder may link a library of a folder read after it.
#   tarnelo_link_targets(target PUBLIC|PRIVATE|INTERFACE dep ...)
function(tarnelo_link_targets target scope)
  target_link_libraries(${target} ${scope} ${ARGN})
  foreach(dep ${ARGN})
    # an imported name (Qt6::Widgets) is checked by CMake itself, and is seen only in the folder that found it
    if(NOT dep MATCHES "::")
      set_property(GLOBAL APPEND PROPERTY TARNELO_LINKED_TARGETS "${target}=${dep}")
    endif()
  endforeach()
endfunction()

function(tarnelo_check_linked_targets)
  get_property(links GLOBAL PROPERTY TARNELO_LINKED_TARGETS)
  foreach(link ${links})
    string(REPLACE "=" ";" pair ${link})
    list(GET pair 0 target)
    list(GET pair 1 dep)
    if(NOT TARGET ${dep})
      message(SEND_ERROR "${target} links ${dep}, which no folder of the tree defines")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarnelo_check_linked_targets)
