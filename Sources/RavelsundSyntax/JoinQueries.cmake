# cmake -DOUTPUT=file -DINPUTS=a|b|c -DBASE=folder -P JoinQueries.cmake
# Writes the input query files one after another into OUTPUT.
string(REPLACE "|" ";" _inputs "${INPUTS}")
set(_text "")
foreach(_input IN LISTS _inputs)
  file(READ ${_input} _part)
  file(RELATIVE_PATH _label ${BASE} ${_input})
  if(_label MATCHES "^\\.\\.")
    get_filename_component(_label ${_input} NAME)
  endif()
  string(APPEND _text "; ---- ${_label}\n\n${_part}\n")
endforeach()
file(WRITE ${OUTPUT}.tmp "${_text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
