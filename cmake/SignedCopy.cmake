# Run at install time when the build signs launcher.exe. The signed copy is made by the build's
# default target only (`--target launcher` builds the unsigned program alone), so the copy may be
# missing, or older than the launcher the build made last: installing either would ship the wrong
# program. The copy is the right one exactly when removing its signature gives back the unsigned
# image byte for byte.
cmake_minimum_required(VERSION 3.25)

function(require_signed_copy osslsigncode unsigned signed build)
  string(CONCAT how "Build the release with `cmake --build ${build}`: its default target builds "
                    "launcher.exe and signs it. Nothing was installed.")
  if(NOT EXISTS "${signed}")
    message(FATAL_ERROR "there is no signed launcher.exe (${signed}) to install. ${how}")
  endif()
  set(unsigned_again "${build}/signed-copy-check.exe")
  file(REMOVE "${unsigned_again}")
  execute_process(COMMAND "${osslsigncode}" remove-signature -in "${signed}" -out "${unsigned_again}"
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  set(differ 1)
  if(NOT failed)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${unsigned}" "${unsigned_again}"
                    RESULT_VARIABLE differ)
  endif()
  file(REMOVE "${unsigned_again}")
  if(differ)
    message(FATAL_ERROR "${signed} is not ${unsigned} as built last, signed. ${how}")
  endif()
endfunction()
