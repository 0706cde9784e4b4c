# lissajous_public_headers(TARGET FOLDER HEADER...)
#
# Gives TARGET an include folder of its own in the build tree that holds
# only the listed headers of the current source folder, as
# "FOLDER/HEADER". Another target reaches them only by linking TARGET, so
# an include across the layers that the links do not allow fails to build.
function(lissajous_public_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/public_headers/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "${target}: public header ${header} not found")
    endif()
    # A link, not a copy: an edited header is seen without configuring again.
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
