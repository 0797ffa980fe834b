# veltrix_desktop_exec_argument(OUT PATH): PATH as one argument of a desktop
# entry's Exec key, written as the file holds it. Plain where it can be (some
# readers, xdg-open among them, take the first word as the program); in double
# quotes, with ", `, $ and \ escaped, where PATH holds a reserved character.
# A literal % is doubled, and the value's own escapes (\\, \n, \t, \r) come
# last, as readers undo them first.
function(veltrix_desktop_exec_argument out path)
  set(arg "${path}")
  # The reserved characters; ";" on its own, as a CMake list cannot hold it.
  set(reserved NO)
  foreach(c " " "\t" "\n" "\"" "'" "\\" ">" "<" "~" "|" "&" "$" "*" "?" "#" "(" ")" "`")
    string(FIND "${arg}" "${c}" at)
    if(NOT at EQUAL -1)
      set(reserved YES)
    endif()
  endforeach()
  string(FIND "${arg}" ";" at)
  if(NOT at EQUAL -1)
    set(reserved YES)
  endif()
  if(reserved)
    string(REPLACE "\\" "\\\\" arg "${arg}")
    string(REPLACE "\"" "\\\"" arg "${arg}")
    string(REPLACE "`" "\\`" arg "${arg}")
    string(REPLACE "$" "\\$" arg "${arg}")
    set(arg "\"${arg}\"")
  endif()
  string(REPLACE "%" "%%" arg "${arg}")
  string(REPLACE "\\" "\\\\" arg "${arg}")
  string(REPLACE "\n" "\\n" arg "${arg}")
  string(REPLACE "\t" "\\t" arg "${arg}")
  string(REPLACE "\r" "\\r" arg "${arg}")
  set(${out} "${arg}" PARENT_SCOPE)
endfunction()
