# The distribution manifest as the build makes it. First the manifest script alone, on folders
# laid out here: what it lists and in which form, and every folder it refuses. Then whole builds of
# the launcher with -DLAUNCHER_DISTRIBUTION: two build folders give the same launcher.exe byte for
# byte, and a file of the distribution that changes, is added or removed rebuilds the launcher with
# the manifest that says so; a build over names the launcher could not handle stops, saying why.
# Run with -DSOURCE=<sources> -DARCH=i686|x86_64 -DWORK=<folder>
cmake_minimum_required(VERSION 3.25)
set(SCRIPT ${SOURCE}/cmake/DistributionManifest.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(manifest_of folder out result_out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DDISTRIBUTION=${folder} -DOUTPUT=${folder}.manifest -P ${SCRIPT}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  set(text "")
  if(NOT failed)
    file(READ ${folder}.manifest text)
  endif()
  set(${out} "${text}" PARENT_SCOPE)
  set(${result_out} "${failed}" PARENT_SCOPE)
endfunction()

# A distribution: SETUP.EXE under the name given, and files given as "relative/path=bytes".
function(lay_out folder setup_name)
  file(REMOVE_RECURSE "${folder}")
  file(WRITE "${folder}/${setup_name}" "MZ installer")
  foreach(file IN LISTS ARGN)
    string(FIND "${file}" "=" at)
    string(SUBSTRING "${file}" 0 ${at} path)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${file}" ${at} -1 bytes)
    file(WRITE "${folder}/${path}" "${bytes}")
  endforeach()
endfunction()

function(sha256_of text out)
  string(SHA256 digest "${text}")
  set(${out} ${digest} PARENT_SCOPE)
endfunction()

# What is listed: SETUP.EXE and the patch's names whatever their case on the disk, the UDF
# files only (not a subfolder, not other files of Patch), sorted by name.
lay_out(${WORK}/listed setup.exe "patch/BIN/corvadmin.EXE=program" "patch/udf/b.udf=bb" "patch/udf/A.udf=a"
        "patch/udf/sub/c.udf=c" "patch/other.txt=o" "patch/BIN/other.dll=d" "readme.txt=r")
manifest_of(${WORK}/listed listed failed)
if(failed)
  message(FATAL_ERROR "the manifest script refused a plain distribution")
endif()
sha256_of("MZ installer" setup)
sha256_of("program" program)
sha256_of("a" a)
sha256_of("bb" b)
# Byte order: "Patch\UDF" before "Patch\bin", upper case before lower.
set(expected "corvane-distribution 1\n1 ${a} Patch\\UDF\\A.udf\n2 ${b} Patch\\UDF\\b.udf\n7 ${program} Patch\\bin\\Corvadmin.exe\n12 ${setup} SETUP.EXE\nend 4\n")
if(NOT listed STREQUAL expected)
  message(FATAL_ERROR "the manifest lists\n${listed}\ninstead of\n${expected}")
endif()
# The same folder at another path gives the same bytes: no path of the build machine in it.
file(COPY ${WORK}/listed/ DESTINATION ${WORK}/elsewhere/copy-of-listed)
manifest_of(${WORK}/elsewhere/copy-of-listed copied failed)
if(failed OR NOT copied STREQUAL listed)
  message(FATAL_ERROR "the same files in another folder give another manifest:\n${copied}")
endif()

# Every folder whose manifest would list a name the launcher does not use, or a name twice.
set(refused_cases
  "no-installer|README.TXT"
  "installer-twice|SETUP.EXE|setup.exe=MZ"
  "udf-name-twice|SETUP.EXE|Patch/UDF/a.udf=1|Patch/UDF/A.UDF=2"
  "udf-name-with-backslash|SETUP.EXE|Patch/UDF/a\\b.udf=1"
  "udf-name-with-colon|SETUP.EXE|Patch/UDF/a:b.udf=1"
  "udf-name-trailing-dot|SETUP.EXE|Patch/UDF/a.udf.=1"
  "udf-device-name|SETUP.EXE|Patch/UDF/CON.udf=1"
  "udf-name-outside-ascii|SETUP.EXE|Patch/UDF/Отчет.udf=1"
  "udf-names-differ-in-the-case-of-a-letter-outside-ascii|SETUP.EXE|Patch/UDF/ä.udf=1|Patch/UDF/Ä.udf=2"
  "patch-folder-twice|SETUP.EXE|Patch/UDF/a.udf=1|PATCH/UDF/b.udf=2")
foreach(case IN LISTS refused_cases)
  string(REPLACE "|" ";" parts "${case}")
  list(POP_FRONT parts name setup_name)
  if(setup_name STREQUAL "README.TXT")
    lay_out(${WORK}/refused/${name} README.TXT)
  else()
    lay_out(${WORK}/refused/${name} ${setup_name} ${parts})
  endif()
  manifest_of(${WORK}/refused/${name} text failed)
  if(NOT failed)
    message(FATAL_ERROR "the manifest script accepted the folder ${name}:\n${text}")
  endif()
endforeach()
# The refusal of a name outside ASCII says why, so that the vendor knows what to rename.
execute_process(COMMAND ${CMAKE_COMMAND} -DDISTRIBUTION=${WORK}/refused/udf-name-outside-ascii
                        -DOUTPUT=${WORK}/refused/udf-name-outside-ascii.manifest -P ${SCRIPT}
                OUTPUT_VARIABLE log ERROR_VARIABLE log)
# CMake wraps the lines of its messages.
string(REGEX REPLACE "[ \n]+" " " log "${log}")
if(NOT log MATCHES "Patch/UDF/Отчет.udf has a character outside ASCII")
  message(FATAL_ERROR "the refusal of a name outside ASCII does not say why:\n${log}")
endif()

# Whole builds of the launcher with a distribution.
function(build_launcher folder distribution)
  if(NOT EXISTS ${folder}/CMakeCache.txt)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${folder} -G "Unix Makefiles"
                            -DLAUNCHER_ARCH=${ARCH} -DBUILD_TESTING=OFF -DLAUNCHER_DISTRIBUTION=${distribution}
                    RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
    if(failed)
      message(FATAL_ERROR "the launcher could not be configured in ${folder}:\n${log}")
    endif()
    if(NOT log MATCHES "launcher.exe vouches for the distribution in")
      message(FATAL_ERROR "the configure step does not say that the launcher vouches for a distribution:\n${log}")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${folder} --target launcher
                  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(failed)
    message(FATAL_ERROR "the launcher does not build in ${folder}:\n${log}")
  endif()
endfunction()

function(expect_built_in folder text)
  file(READ ${folder}/bin/launcher.exe image HEX)
  string(HEX "${text}" wanted)
  string(FIND "${image}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "launcher.exe in ${folder} does not carry \"${text}\"")
  endif()
endfunction()

function(expect_not_built_in folder text)
  file(READ ${folder}/bin/launcher.exe image HEX)
  string(HEX "${text}" wanted)
  string(FIND "${image}" "${wanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "launcher.exe in ${folder} still carries \"${text}\"")
  endif()
endfunction()

set(dist ${WORK}/vendor-dist)
lay_out(${dist} SETUP.EXE "Patch/bin/Corvadmin.exe=program" "Patch/UDF/a.udf=a")
# Folders of different lengths, so that a path in the binary would also shift what follows it.
build_launcher(${WORK}/a ${dist})
build_launcher(${WORK}/second-build ${dist})
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/bin/launcher.exe
                        ${WORK}/second-build/bin/launcher.exe RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "two builds with one distribution give different launchers")
endif()
sha256_of("a" a)
expect_built_in(${WORK}/a "1 ${a} Patch\\UDF\\a.udf\n")
expect_not_built_in(${WORK}/a "${WORK}")

# A file changes; one is added; one is removed: each rebuild carries the manifest that says so.
file(SHA256 ${WORK}/a/bin/launcher.exe before)
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
file(WRITE ${dist}/Patch/UDF/a.udf "A")
build_launcher(${WORK}/a ${dist})
file(SHA256 ${WORK}/a/bin/launcher.exe after)
sha256_of("A" changed)
if(before STREQUAL after)
  message(FATAL_ERROR "a changed file of the distribution did not rebuild the launcher")
endif()
expect_built_in(${WORK}/a "1 ${changed} Patch\\UDF\\a.udf\n")

file(WRITE ${dist}/Patch/UDF/new.udf "new")
build_launcher(${WORK}/a ${dist})
sha256_of("new" added)
expect_built_in(${WORK}/a "3 ${added} Patch\\UDF\\new.udf\n")

sha256_of("program" program)
expect_built_in(${WORK}/a "7 ${program} Patch\\bin\\Corvadmin.exe\n")
file(REMOVE ${dist}/Patch/bin/Corvadmin.exe)
build_launcher(${WORK}/a ${dist})
expect_not_built_in(${WORK}/a "7 ${program} Patch\\bin\\Corvadmin.exe\n")
expect_built_in(${WORK}/a "end 3\n")

# A whole build over a folder whose names differ only in the case of a letter outside ASCII stops:
# the launcher, which folds every letter, would refuse that manifest and never run.
set(unicode_dist ${WORK}/unicode-case-dist)
lay_out(${unicode_dist} SETUP.EXE "Patch/UDF/ä.udf=1" "Patch/UDF/Ä.udf=2")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/a -DLAUNCHER_DISTRIBUTION=${unicode_dist}
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(failed)
  message(FATAL_ERROR "the launcher could not be configured for ${unicode_dist}:\n${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/a --target launcher
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT failed)
  message(FATAL_ERROR "a launcher was built over ä.udf and Ä.udf")
endif()
string(REGEX REPLACE "[ \n]+" " " log "${log}")
if(NOT log MATCHES "has a character outside ASCII")
  message(FATAL_ERROR "the build over ä.udf and Ä.udf stopped without saying why:\n${log}")
endif()
message(STATUS "manifest builds checked in ${WORK}")
