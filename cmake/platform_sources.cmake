# Which platform files go into the build. Every service of platform/ has one
# interface header in platform/; what both systems share sits beside it, and
# each system's own side is a folder: platform/posix/ and platform/windows/.
# The build takes platform/ and the folder of its system, nothing else.

# The test files that exercise POSIX-only behaviour (the terminal, signals,
# the error record as a file, the drive table, dlopen). Their Windows
# counterparts are tests/<layer>/windows/*_test.cpp.
set(DOVRELT_POSIX_ONLY_TESTS
  platform/console_signals_test.cpp
  platform/drive_table_test.cpp
  platform/message_library_test.cpp
  platform/message_terminal_test.cpp
  platform/platform_state_test.cpp
  platform/posix_file_system_test.cpp
  platform/user_store_test.cpp
  platform/signal_safe_output_test.cpp
  platform/terminal_backend_test.cpp
  platform/terminfo_test.cpp
  platform/terminal_keys_test.cpp
  platform/base64_test.cpp
  io/posix_channel_test.cpp
  app/command_line_test.cpp
  app/conversion_run_test.cpp
  app/exit_status_test.cpp  # the Windows program's: tests/app/windows/exit_statuses.sh
  console/plain_stream_test.cpp
  console/terminal_console_test.cpp
  run/error_report_test.cpp
  run/fatal_report_test.cpp
  run/run_ending_test.cpp
  run/run_terminal_test.cpp
  tools/make_sample_cd_test.cpp
  console/libraries/fixture_messages.cpp
  run/programs/fatal_probe.cpp
  app/io_fault_test.cpp
  app/libraries/io_fault_shim.cpp
  app/buffered_run_test.cpp
  console/signal_ending_test.cpp
  run/buffered_run_ending_test.cpp)

# The test helpers' own system services.
if(WIN32)
  set(DOVRELT_TEST_SUPPORT_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/windows/windows_test_environment.cpp)
else()
  set(DOVRELT_TEST_SUPPORT_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/posix_test_environment.cpp)
endif()

# dovrelt_platform_sources(<list var>): keeps the files of this platform.
function(dovrelt_platform_sources var)
  if(WIN32)
    set(other posix)
  else()
    set(other windows)
  endif()
  set(kept)
  foreach(src ${${var}})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/platform ${src})
    if(NOT rel MATCHES "^${other}/")
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# dovrelt_platform_test_files(<list var>): drops the POSIX-only test files
# (tests, fixture programs and libraries) from a Windows build.
function(dovrelt_platform_test_files var)
  set(remaining)
  foreach(src ${${var}})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${src})
    if(WIN32 AND rel IN_LIST DOVRELT_POSIX_ONLY_TESTS)
      continue()
    endif()
    list(APPEND remaining ${src})
  endforeach()
  set(${var} ${remaining} PARENT_SCOPE)
endfunction()

# dovrelt_platform_tests(<layer> <list var>): the test files of this platform.
function(dovrelt_platform_tests layer var)
  set(kept ${${var}})
  dovrelt_platform_test_files(kept)
  if(WIN32)
    file(GLOB windows_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${layer}/windows/*_test.cpp)
    list(APPEND kept ${windows_tests})
  endif()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

if(WIN32)
  # A static program that needs only the system's own DLLs.
  add_compile_definitions(_USE_MATH_DEFINES UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  add_link_options(-static -static-libgcc -static-libstdc++)
  # GoogleTest from Debian's source package, built with the cross compiler.
  set(DOVRELT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${DOVRELT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gmock)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
  set(GTest_FOUND TRUE)
  set(DOVRELT_LINUX_BUILD_DIR "" CACHE PATH "The Linux build whose program the Windows one is compared with")
endif()

# The Windows program against the Linux one: the same pair from the same run.
# Needs the Linux build (its dovrelt and make_sample_cd) beside this one.
function(dovrelt_platform_end_to_end_tests)
  if(WIN32 AND DOVRELT_LINUX_BUILD_DIR)
    add_test(NAME ConversionRun.WindowsProgramWritesTheSamePairAsTheLinuxOne
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/app/windows/same_pair_as_linux.sh
                     ${DOVRELT_LINUX_BUILD_DIR} $<TARGET_FILE:dovrelt>)
    set_tests_properties(ConversionRun.WindowsProgramWritesTheSamePairAsTheLinuxOne PROPERTIES TIMEOUT 300)
    add_test(NAME CommandLine.WindowsProgramAnswersLikeTheLinuxOne
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/app/windows/command_line_answers.sh
                     ${DOVRELT_LINUX_BUILD_DIR} $<TARGET_FILE:dovrelt>)
    add_test(NAME ExitStatus.EveryWayOutOfTheWindowsProgram
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/app/windows/exit_statuses.sh
                     ${DOVRELT_LINUX_BUILD_DIR} $<TARGET_FILE:dovrelt>)
    set_tests_properties(ExitStatus.EveryWayOutOfTheWindowsProgram PROPERTIES TIMEOUT 300)
  endif()
endfunction()
