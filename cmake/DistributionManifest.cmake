# Writes the manifest of a distribution folder: size and SHA-256 of SETUP.EXE, of
# Patch\bin\Corvadmin.exe (when there is one) and of every file of Patch\UDF (files, not folders:
# what the launcher copies), the names found without regard to case, as Windows finds them.
# Entries are sorted by name and hold no path of this machine, no time and no directory order, so
# that one folder always gives the same bytes. Refuses a folder whose manifest would list a name
# the launcher does not use or cannot open on every Windows, or one name twice without regard to
# case. Names are ASCII: the launcher opens the patch through the ANSI calls, and string(TOUPPER)
# folds ASCII letters only, as the launcher then does too.
# Run with -DDISTRIBUTION=<folder> -DOUTPUT=<file>.
cmake_minimum_required(VERSION 3.25)

# The message's pieces are written one after another.
function(refuse)
  string(CONCAT message ${ARGV})
  message(FATAL_ERROR "LAUNCHER_DISTRIBUTION ${DISTRIBUTION}: ${message}")
endfunction()

# The names in folder, as a list; a name that a CMake list cannot carry (a ";" in it) is refused.
function(names_in folder out)
  file(GLOB names LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
  foreach(name IN LISTS names)
    if(NOT EXISTS "${folder}/${name}")
      refuse("a name in ${folder} cannot be read by the build (a \";\" in it?)")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The one entry of folder named `wanted` without regard to case, of the kind asked (FILE or
# DIRECTORY); empty when there is none; refused when there are two.
function(entry_ignoring_case folder wanted kind out)
  names_in("${folder}" names)
  string(TOUPPER "${wanted}" wanted_upper)
  set(found "")
  foreach(name IN LISTS names)
    string(TOUPPER "${name}" upper)
    if(upper STREQUAL wanted_upper)
      if(NOT found STREQUAL "")
        refuse("${folder} holds both ${found} and ${name}: Windows sees one name")
      endif()
      set(found "${name}")
    endif()
  endforeach()
  if(NOT found STREQUAL "")
    set(is_directory FALSE)
    if(IS_DIRECTORY "${folder}/${found}")
      set(is_directory TRUE)
    endif()
    if((kind STREQUAL "DIRECTORY") AND NOT is_directory)
      set(found "")
    elseif((kind STREQUAL "FILE") AND is_directory)
      set(found "")
    endif()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# A name Windows opens as itself: no path separator or other reserved character, no control
# character, no trailing dot or blank (Windows drops them), no device name.
function(check_udf_name name)
  string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 controls)
  string(TOUPPER "${name}" upper)
  if(name MATCHES "[\\\\/:*?\"<>|${controls}]" OR name MATCHES "[. ]$" OR
     upper MATCHES "^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$")
    refuse("Patch/UDF/${name} is not a name the launcher can install on Windows")
  endif()
  # A letter outside ASCII exists in the ANSI code page of some systems only: elsewhere the launcher
  # could not name the file, would take it for missing and refuse the whole distribution.
  if(NOT name MATCHES "^[ -~]+$")
    refuse("Patch/UDF/${name} has a character outside ASCII (letters, digits, blanks and punctuation): "
           "the launcher finds the patch's files through the ANSI calls, which cannot name it on every "
           "Windows. Rename the file.")
  endif()
endfunction()

function(manifest_line path name out)
  file(SIZE "${path}" size)
  file(SHA256 "${path}" digest)
  set(${out} "${size} ${digest} ${name}\n" PARENT_SCOPE)
endfunction()

if(NOT IS_DIRECTORY "${DISTRIBUTION}")
  refuse("not a folder")
endif()

entry_ignoring_case("${DISTRIBUTION}" "SETUP.EXE" FILE setup)
if(setup STREQUAL "")
  refuse("no SETUP.EXE in it")
endif()
manifest_line("${DISTRIBUTION}/${setup}" "SETUP.EXE" setup_line)
set(lines "SETUP.EXE\n${setup_line}")

entry_ignoring_case("${DISTRIBUTION}" "Patch" DIRECTORY patch)
if(NOT patch STREQUAL "")
  entry_ignoring_case("${DISTRIBUTION}/${patch}" "bin" DIRECTORY bin)
  if(NOT bin STREQUAL "")
    entry_ignoring_case("${DISTRIBUTION}/${patch}/${bin}" "Corvadmin.exe" FILE program)
    if(NOT program STREQUAL "")
      manifest_line("${DISTRIBUTION}/${patch}/${bin}/${program}" "Patch\\bin\\Corvadmin.exe" line)
      list(APPEND lines "Patch\\bin\\Corvadmin.exe\n${line}")
    endif()
  endif()
  entry_ignoring_case("${DISTRIBUTION}/${patch}" "UDF" DIRECTORY udf)
  if(NOT udf STREQUAL "")
    set(udf_folder "${DISTRIBUTION}/${patch}/${udf}")
    names_in("${udf_folder}" udf_names)
    set(seen_upper "")
    foreach(name IN LISTS udf_names)
      if(IS_DIRECTORY "${udf_folder}/${name}")
        continue()
      endif()
      check_udf_name("${name}")
      string(TOUPPER "${name}" upper)
      if(upper IN_LIST seen_upper)
        refuse("Patch/UDF holds two files whose names differ only in case (${name}): Windows sees one")
      endif()
      list(APPEND seen_upper "${upper}")
      manifest_line("${udf_folder}/${name}" "Patch\\UDF\\${name}" line)
      list(APPEND lines "Patch\\UDF\\${name}\n${line}")
    endforeach()
  endif()
endif()

# Each item is "<name>\n<line>": sorting the items sorts by name, byte by byte.
list(SORT lines)
list(LENGTH lines count)
set(text "corvane-distribution 1\n")
foreach(item IN LISTS lines)
  string(FIND "${item}" "\n" end)
  math(EXPR start "${end} + 1")
  string(SUBSTRING "${item}" ${start} -1 line)
  string(APPEND text "${line}")
endforeach()
string(APPEND text "end ${count}\n")
file(WRITE "${OUTPUT}" "${text}")
