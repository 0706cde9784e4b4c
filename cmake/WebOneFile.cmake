# cmake -DPAGE=index.html -DSCRIPT=lissajous.js -DOUTPUT=lissajous.html -P WebOneFile.cmake
#
# The page with its script (the program inside it) written into it.
file(READ ${PAGE} page)
file(READ ${SCRIPT} script)
set(tag "<script async src=\"index.js\"></script>")
string(FIND "${page}" "${tag}" at)
if(at LESS 0)
  message(FATAL_ERROR "${PAGE} has no ${tag}")
endif()
# Inside <script> the text must not close the element early.
string(FIND "${script}" "</script" closing)
if(NOT closing LESS 0)
  message(FATAL_ERROR "${SCRIPT} holds </script and cannot be written into the page")
endif()
string(REPLACE "${tag}" "<script>${script}</script>" page "${page}")
set(flag "var lissajousOneFile = false;")
string(FIND "${page}" "${flag}" at)
if(at LESS 0)
  message(FATAL_ERROR "${PAGE} has no ${flag}")
endif()
string(REPLACE "${flag}" "var lissajousOneFile = true;" page "${page}")
file(WRITE ${OUTPUT} "${page}")
