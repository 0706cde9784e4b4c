# lissajous_public_headers(TARGET FOLDER [FROM SOURCE_FOLDER] HEADER...)
#
# Gives TARGET an include folder of its own in the build tree that holds
# only the listed headers of the current source folder (or SOURCE_FOLDER),
# as "FOLDER/HEADER". Another target reaches them only by linking TARGET, so
# an include across the layers that the links do not allow fails to build.
function(lissajous_public_headers target folder)
  set(headers ${ARGN})
  set(source ${CMAKE_CURRENT_SOURCE_DIR})
  list(LENGTH headers count)
  if(count GREATER 1)
    list(GET headers 0 first)
    if(first STREQUAL "FROM")
      list(GET headers 1 source)
      list(REMOVE_AT headers 0 1)
    endif()
  endif()
  set(root ${CMAKE_BINARY_DIR}/public_headers/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS headers)
    if(NOT EXISTS ${source}/${header})
      message(FATAL_ERROR "${target}: public header ${header} not found")
    endif()
    # A link, not a copy: an edited header is seen without configuring again.
    file(CREATE_LINK ${source}/${header} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
