# The compile options of the project's own targets, in one place.
#
# lissajous_target_options(TARGET): every floating operation rounded on its
# own (no fused multiply-add), the warnings, and with LISSAJOUS_WERROR the
# warnings as errors.
function(lissajous_target_options target)
  target_compile_options(${target} PRIVATE -ffp-contract=off -Wall -Wextra -Wshadow -Wpedantic
                                           $<$<BOOL:${LISSAJOUS_WERROR}>:-Werror>)
endfunction()

# lissajous_options_for_every_target(): lissajous_target_options for every
# target that compiles, defined in this folder or any below it inside the
# project (not GoogleTest's, which the page's build compiles from source).
# Called once, after the last target.
function(lissajous_options_for_every_target)
  set(folders ${CMAKE_CURRENT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        lissajous_target_options(${target})
      endif()
    endforeach()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
      string(FIND "${subfolder}/" "${PROJECT_SOURCE_DIR}/" at)
      if(at EQUAL 0)
        list(APPEND folders ${subfolder})
      endif()
    endforeach()
  endwhile()
endfunction()
