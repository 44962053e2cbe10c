# The version and the build date, in one generated header that only the program's own modules
# include. The date is the last commit's (or SOURCE_DATE_EPOCH's, when the packager sets it), not
# the moment of the build, so building the same source twice gives the same program.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE commit_epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_result)
    if(git_result EQUAL 0 AND commit_epoch MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${commit_epoch})
    endif()
  endif()
endif()
# "Dec  5 2026": the month's abbreviation, the day padded with a space to two characters.
string(TIMESTAMP build_month "%b" UTC)
string(TIMESTAMP build_day "%d" UTC)
string(TIMESTAMP build_year "%Y" UTC)
string(TIMESTAMP TAVRIX_BUILD_TIME "%H:%M:%S" UTC)
string(REGEX REPLACE "^0" " " build_day "${build_day}")
set(TAVRIX_BUILD_DATE "${build_month} ${build_day} ${build_year}")

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_info.h.in ${CMAKE_BINARY_DIR}/generated/build_info.h @ONLY)
add_library(tavrix_build_info INTERFACE)
target_include_directories(tavrix_build_info INTERFACE ${CMAKE_BINARY_DIR}/generated)
