# Lays out the test distribution whose manifest the verifying test launcher carries: the test
# installer as SETUP.EXE, and a patch of the product's program and two UDF files.
# Run with -DFOLDER=<folder> -DINSTALLER=<fakesetup.exe> [-DWITHOUT_PROGRAM=ON]: without the
# program file, as a vendor's patch of UDF files alone. [-DINSTALLER_SIZE=<bytes>]: SETUP.EXE made
# that large with zeros after the program (a sparse file), so that checking it takes a while.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}/Patch/bin" "${FOLDER}/Patch/UDF")
file(COPY_FILE "${INSTALLER}" "${FOLDER}/SETUP.EXE")
if(INSTALLER_SIZE)
  execute_process(COMMAND truncate -s ${INSTALLER_SIZE} "${FOLDER}/SETUP.EXE" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "SETUP.EXE could not be made ${INSTALLER_SIZE} bytes large")
  endif()
endif()
if(NOT WITHOUT_PROGRAM)
  file(WRITE "${FOLDER}/Patch/bin/Corvadmin.exe" "Corvadmin 2.0.1 (corrected)")
endif()
file(WRITE "${FOLDER}/Patch/UDF/Forms.udf" "Forms 2.0.1 (corrected)")
file(WRITE "${FOLDER}/Patch/UDF/Reports.udf" "Reports 2.0.1 (new in the patch)")
