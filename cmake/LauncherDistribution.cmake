# launcher_distribution_manifest(<folder> <manifest file> <rc variable> [DEPENDS ...]): at build
# time, writes the manifest of the distribution folder (cmake/DistributionManifest.cmake) and an
# .rc file that builds it into a launcher; sets <rc variable> to that .rc file. The manifest is
# written again when a file of the folder changes, is added or removed (the folder is listed again
# at each build); DEPENDS names what makes a folder that the build itself lays out.
set(LAUNCHER_MANIFEST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DistributionManifest.cmake)

function(launcher_distribution_manifest folder manifest rc_out)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  # SETUP.EXE at the top, Patch\bin\Corvadmin.exe and Patch\UDF\* two levels down, whatever the
  # case of their names. A folder that the build lays out is known by what lays it out.
  set(listed)
  if(NOT ARG_DEPENDS)
    file(GLOB listed CONFIGURE_DEPENDS LIST_DIRECTORIES true "${folder}/*" "${folder}/*/*" "${folder}/*/*/*")
  endif()
  set(depends)
  foreach(path IN LISTS listed)
    if(NOT IS_DIRECTORY "${path}")
      list(APPEND depends "${path}")
    endif()
  endforeach()
  # A removed file leaves every remaining one older than the manifest: the listing, written anew
  # whenever the configure step (rerun by the listing's change) finds other files, says so.
  set(listing ${manifest}.files)
  string(REPLACE ";" "\n" listed_lines "${depends}")
  file(WRITE ${listing}.new "${listed_lines}\n")
  file(COPY_FILE ${listing}.new ${listing} ONLY_IF_DIFFERENT)
  add_custom_command(OUTPUT ${manifest}
    COMMAND ${CMAKE_COMMAND} -DDISTRIBUTION=${folder} -DOUTPUT=${manifest} -P ${LAUNCHER_MANIFEST_SCRIPT}
    DEPENDS ${depends} ${listing} ${ARG_DEPENDS} ${LAUNCHER_MANIFEST_SCRIPT}
    COMMENT "Computing the distribution manifest of ${folder}"
    VERBATIM)
  get_filename_component(name ${manifest} NAME_WE)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT "// The distribution this launcher vouches for.\nDISTRIBUTION RCDATA \"${manifest}\"\n")
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${manifest})
  set(${rc_out} ${rc} PARENT_SCOPE)
endfunction()
