# The medium a vendor masters when the launcher vouches for a distribution folder: every file of
# that folder beside launcher.exe, laid out by `cmake --install` and CPack before the launcher, the
# guide and SHA256SUMS. A launcher shipped beside files other than the ones it was built with
# refuses them on the user's machine, so the install refuses first: when the folder no longer
# holds what the launcher's list says, and again when the copies on the medium do not.
# Included by the install code of Release.cmake; lay_out_medium runs at install time.
cmake_minimum_required(VERSION 3.25)

set(MEDIUM_MANIFEST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DistributionManifest.cmake)
# The files the release itself puts at the root of the medium.
set(MEDIUM_OWN_FILES launcher.exe VENDOR-GUIDE.txt SHA256SUMS)

# The first match of hex_needle in hex_text at or after `from` that starts on a byte; -1 when none.
function(find_whole_bytes hex_text hex_needle from out)
  while(TRUE)
    string(SUBSTRING "${hex_text}" ${from} -1 rest)
    string(FIND "${rest}" "${hex_needle}" at)
    if(at EQUAL -1)
      break()
    endif()
    math(EXPR at "${from} + ${at}")
    math(EXPR odd "${at} % 2")
    if(NOT odd)
      break()
    endif()
    math(EXPR from "${at} + 1")
  endwhile()
  set(${out} ${at} PARENT_SCOPE)
endfunction()

# The distribution list built into a launcher, read from the file that ships: from its first line
# to its "end" line. Empty when the launcher carries none.
function(manifest_built_into exe out)
  file(READ "${exe}" image HEX)
  string(HEX "corvane-distribution 1\n" header)
  string(HEX "\nend " last_line)
  set(text "")
  find_whole_bytes("${image}" "${header}" 0 start)
  if(NOT start EQUAL -1)
    find_whole_bytes("${image}" "${last_line}" ${start} last)
    if(NOT last EQUAL -1)
      math(EXPR after_end "${last} + 2")
      find_whole_bytes("${image}" "0a" ${after_end} stop)
      if(NOT stop EQUAL -1)
        math(EXPR offset "${start} / 2")
        math(EXPR length "(${stop} - ${start}) / 2 + 1")
        file(READ "${exe}" text OFFSET ${offset} LIMIT ${length})
      endif()
    endif()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The list that `folder` gives now, as the build computes it; a folder the build would refuse is
# refused with the build's reason.
function(manifest_of_folder folder scratch out)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DDISTRIBUTION=${folder} -DOUTPUT=${scratch}
                          -P "${MEDIUM_MANIFEST_SCRIPT}"
                  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(failed)
    message(FATAL_ERROR "the medium cannot be laid out:\n${log}")
  endif()
  file(READ "${scratch}" text)
  file(REMOVE "${scratch}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# What differs between the launcher's list and the folder's, one line a file, in the list's names.
function(describe_differences built found out)
  string(REPLACE "\n" ";" built_lines "${built}")
  string(REPLACE "\n" ";" found_lines "${found}")
  set(built_names)
  set(found_names)
  foreach(kind built found)
    foreach(line IN LISTS ${kind}_lines)
      if(line MATCHES "^[0-9]+ [0-9a-f]+ (.+)$")
        list(APPEND ${kind}_names "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
  set(lines "")
  foreach(line IN LISTS built_lines)
    if(line MATCHES "^[0-9]+ [0-9a-f]+ (.+)$" AND NOT line IN_LIST found_lines)
      if(CMAKE_MATCH_1 IN_LIST found_names)
        string(APPEND lines "  ${CMAKE_MATCH_1}: changed since launcher.exe was built\n")
      else()
        string(APPEND lines "  ${CMAKE_MATCH_1}: missing (launcher.exe was built with it)\n")
      endif()
    endif()
  endforeach()
  foreach(name IN LISTS found_names)
    if(NOT name IN_LIST built_names)
      string(APPEND lines "  ${name}: added after launcher.exe was built\n")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The files of the folder, relative to it, that go onto the medium; the release's own files of the
# same names (in any case, as Windows reads them) stay out, with a line that says so.
function(medium_files_of folder out)
  file(GLOB_RECURSE names LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*")
  string(TOUPPER "${MEDIUM_OWN_FILES}" own_upper)
  set(files)
  foreach(name IN LISTS names)
    if(IS_DIRECTORY "${folder}/${name}")
      message(FATAL_ERROR "the medium cannot be laid out: ${folder}/${name} is a link to a folder")
    endif()
    string(TOUPPER "${name}" upper)
    if(upper IN_LIST own_upper)
      message(STATUS "Not laid out: ${folder}/${name} (the release's own ${name} takes its place)")
      continue()
    endif()
    list(APPEND files "${name}")
  endforeach()
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Files already in the medium's folder that this install would not write: the checksums would not
# list them, and the medium would carry them unchecked.
function(refuse_files_left_in root files)
  file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  set(left "")
  foreach(name IN LISTS present)
    if(NOT name IN_LIST files AND NOT name IN_LIST MEDIUM_OWN_FILES)
      string(APPEND left "  ${name}\n")
    endif()
  endforeach()
  if(NOT left STREQUAL "")
    message(FATAL_ERROR "${root} holds files that are not part of this medium (left from an earlier "
                        "install?):\n${left}Empty that folder, or install into a new one; nothing was installed.")
  endif()
endfunction()

# lay_out_medium(folder launcher root build): copies every file of `folder` into `root`, once the
# folder is found to hold the very files whose list `launcher` carries, and checks the copies
# against that list. The copies are added to CMAKE_INSTALL_MANIFEST_FILES, so that SHA256SUMS
# lists them.
function(lay_out_medium folder launcher root build)
  string(CONCAT rebuild "Build again (cmake --build ${build}) so that launcher.exe vouches for the folder "
                        "as it is now, or put the folder back as it was; then install.")
  manifest_built_into("${launcher}" built)
  if(built STREQUAL "")
    message(FATAL_ERROR "${launcher} carries no list of the distribution's files: ${rebuild}")
  endif()
  manifest_of_folder("${folder}" "${build}/medium-folder.manifest" found)
  if(NOT found STREQUAL built)
    describe_differences("${built}" "${found}" differences)
    message(FATAL_ERROR "LAUNCHER_DISTRIBUTION ${folder} no longer holds the files launcher.exe was "
                        "built with:\n${differences}${rebuild} Nothing was installed.")
  endif()

  medium_files_of("${folder}" files)
  refuse_files_left_in("${root}" "${files}")
  set(copies)
  foreach(name IN LISTS files)
    get_filename_component(parent "${root}/${name}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    message(STATUS "Installing: ${root}/${name}")
    file(COPY_FILE "${folder}/${name}" "${root}/${name}")
    list(APPEND copies "${root}/${name}")
  endforeach()

  # The bytes that ship are the copies: a file that changed while it was copied is caught here.
  manifest_of_folder("${root}" "${build}/medium-copy.manifest" copied)
  if(NOT copied STREQUAL built)
    describe_differences("${built}" "${copied}" differences)
    file(REMOVE ${copies})
    message(FATAL_ERROR "the copies in ${root} are not the files launcher.exe was built with:\n"
                        "${differences}The folder changed while it was copied; the copies were removed.")
  endif()
  message(STATUS "Medium: ${folder} checked against the list in launcher.exe")
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} ${copies} PARENT_SCOPE)
endfunction()
