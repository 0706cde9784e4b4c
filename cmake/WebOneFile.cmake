# cmake -DPAGE=index.html -DSCRIPT=lissajous.js -DOUTPUT=lissajous.html -P WebOneFile.cmake
#
# The page with its script (the program inside it) written into it.
file(READ ${PAGE} page)
file(READ ${SCRIPT} script)

# Replaces `text` in the page by `replacement`; a page without it fails the
# build rather than giving a one-file page that loads the wrong things.
function(replace_in_page text replacement)
  string(FIND "${page}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${PAGE} has no ${text}")
  endif()
  string(REPLACE "${text}" "${replacement}" changed "${page}")
  set(page "${changed}" PARENT_SCOPE)
endfunction()

# Inside <script> the text must not close the element early.
string(FIND "${script}" "</script" closing)
if(NOT closing LESS 0)
  message(FATAL_ERROR "${SCRIPT} holds </script and cannot be written into the page")
endif()
replace_in_page("<script async src=\"index.js\"></script>" "<script>${script}</script>")
replace_in_page("var lissajousOneFile = false;" "var lissajousOneFile = true;")
# The one file is the whole page: no manifest or service worker beside it.
replace_in_page("<link rel=\"manifest\" href=\"manifest.webmanifest\">\n" "")
file(WRITE ${OUTPUT} "${page}")
