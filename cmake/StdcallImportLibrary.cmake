# Rewrites the import library of a DLL whose .def lists plain names for stdcall functions.
#
# The linker exports such a function under its plain name, but its own import library then offers
# only the plain symbol, while a caller compiled against the header asks for the decorated one
# (_Name@bytes).  This script reads the decorations off the built DLL's symbol table and makes the
# import library again with dlltool: decorated symbols that import the plain names.
#
# cmake -DDLL=... -DDEF=... -DIMPLIB=... -DNM=... -DDLLTOOL=... -P StdcallImportLibrary.cmake
execute_process(COMMAND ${NM} ${DLL} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read the symbols of ${DLL}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/DefFile.cmake)
ws_read_def_exports(${DEF} exported)
get_filename_component(dll_name ${DLL} NAME)
set(out "LIBRARY ${dll_name}\nEXPORTS\n")
foreach(name IN LISTS exported)
  if(symbols MATCHES "[ \t]_${name}(@[0-9]+)[\r\n]")
    string(APPEND out "    ${name}${CMAKE_MATCH_1}\n")
  else()
    string(APPEND out "    ${name}\n")  # cdecl: no decoration
  endif()
endforeach()

get_filename_component(implib_dir ${IMPLIB} DIRECTORY)
set(decorated ${implib_dir}/${dll_name}.decorated.def)
file(WRITE ${decorated} "${out}")
execute_process(COMMAND ${DLLTOOL} -d ${decorated} -D ${dll_name} -l ${IMPLIB} -k RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dlltool could not make ${IMPLIB}")
endif()
