# The WebAssembly build (emcmake): the program's libraries with either
# their unit tests run under node, or the web page (LISSAJOUS_WEB_PAGE).
# Included by the top CMakeLists.txt, which stops there.
option(LISSAJOUS_WEB_PAGE "Build the web page instead of the unit suites" OFF)
set(LISSAJOUS_WEB_OUTPUT ${CMAKE_BINARY_DIR} CACHE PATH "Where the page's files go")

# Exceptions carry the error stop; without them a throw aborts.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Every browser that runs the page has these: a float-to-int conversion in
# one instruction, without the range test around it that plain WebAssembly
# needs to keep it from trapping (the drawing converts three a segment),
# and sign extension in one instruction.
add_compile_options(-mnontrapping-fptoint -msign-ext)
add_link_options(-mnontrapping-fptoint -msign-ext)
# What this libc++ lacks of C++20 and the sources use.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/src/platform/web/cxx_compat.h)

if(LISSAJOUS_WEB_PAGE)
  # Release's -O3 stays: under asyncify it draws faster than -O2 (it inlines
  # the key poll into the drawing loop), at no more size; -Os draws slower.
else()
  add_link_options(-sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)
  # The tests run threads of their own; the page has one thread.
  add_compile_options(-pthread)
  add_link_options(-pthread -sPTHREAD_POOL_SIZE=8)
  set(THREADS_PREFER_PTHREAD_FLAG ON)
endif()
# (Here it adds no flags of its own: the libraries name it.)
find_package(Threads REQUIRED)

# The font converter runs under node at build time, through the emulator.
add_executable(font_converter tools/font_converter.cpp)
target_link_libraries(font_converter PRIVATE pc_charset)
target_link_options(font_converter PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0)

add_subdirectory(src/runtime)
target_sources(runtime PRIVATE src/platform/web/missing_posix.cpp)
if(LISSAJOUS_WEB_PAGE)
  # Clocks that stand still while the page is hidden.
  target_sources(runtime PRIVATE src/platform/web/page_clock.cpp)
endif()
add_subdirectory(src/graphics)
add_subdirectory(src/console)
add_subdirectory(src/figure)

# The model's picture as the window shows it, free of SDL: the page's canvas
# shows the same pixels.
add_subdirectory(src/platform/picture)

if(LISSAJOUS_TESTS OR LISSAJOUS_BENCHMARKS)
  add_subdirectory(src/platform/headless)
  add_subdirectory(tests/support)
endif()

# The drawing rate under node, beside the native one.
if(LISSAJOUS_BENCHMARKS)
  add_library(bench_support STATIC bench/bench_support.cpp)
  target_link_libraries(bench_support PUBLIC figure console graphics runtime platform_headless
                                      PRIVATE runtime_test_hooks graphics_test_hooks scripted_environment)
  target_include_directories(bench_support PUBLIC ${CMAKE_SOURCE_DIR}/bench)
  add_executable(drawing_rate bench/drawing_rate.cpp)
  target_link_libraries(drawing_rate PRIVATE bench_support)
endif()

add_subdirectory(src/platform/keys)
add_subdirectory(src/platform/web)

if(LISSAJOUS_WEB_PAGE)
  add_subdirectory(src/cli)
  set(page_sources ${CMAKE_SOURCE_DIR}/src/platform/web)
  # Nor these, which only compute: the command line, the graphics library
  # (it calls out only to reset the console after a mode change, and to a
  # change listener that the page does not set), the sine table, the number
  # parser, and the page's side, called from the browser's events and frames
  # while the program waits (instrumented, they made a third of the page's
  # code; the graphics library instrumented, every line of the drawing ran
  # through asyncify's bookkeeping).
  set(page_never_waits "'cli::*','graphics::*','figure::buildSineTable()','console::parseNumberText*','platform::web::*','platform::(anonymous namespace)::present()','web_key_down','web_key_up','web_text','web_frame','web_set_text_output_size','web_focus_lost'")
  set(page_link_options
    # The program keeps the page's only thread and lends it back in its waits.
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 "-sASYNCIFY_IMPORTS=['page_wait']"
    # Never on the way to a wait, which asyncify cannot tell: they throw or
    # end the run (its key wait comes after the catch), match a throw to its
    # catch, print (the delay factor at a phase wrap), or read the time of
    # day or the monotonic clock (a speed key, the end of a limited drawing).
    # Instrumented, or counted as calls that may wait, they would slow
    # the drawing loop, its line walk and its clock reads. (The monotonic
    # clock is read only where the drawing sleeps anyway, and is inlined.)
    "-sASYNCIFY_REMOVE=['std::terminate()','std::__2::__throw_*','__cxa_can_catch','__cxa_is_pointer_type','runtime::raiseRunTimeError(runtime::ErrorCode)','runtime::breakStop()','runtime::endProgram()','runtime::runExitCleanUp()','figure::recalibrateDelay()','runtime::secondsSinceMidnight()','figure::stopDrawingWhenDue*','figure::applyHotKeyCharacter*','figure::(anonymous namespace)::changeSpeed*',${page_never_waits}]"
    -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=['ccall'] -sINITIAL_MEMORY=16777216
    # The text screen at a large screen's device pixels takes tens of MB.
    -sALLOW_MEMORY_GROWTH=1
    # No files: standard output and error go to the page (Module.print).
    -sFILESYSTEM=0
    # The optimiser inlines every function of one caller, so that the wait
    # and the key poll's slower way, with the calls in them that may wait,
    # would join the drawing loop, all of which asyncify then instruments:
    # with this the page drew 33.3, 36.2 and 36.0 M segments/s against 30.7,
    # 32.2 and 29.5 M without it (sets of three, three and five runs back to
    # back, bench/web_page_measure.js --rate-only, 2026-12-26), for 8 KB of
    # code.
    -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=40
    --pre-js ${page_sources}/page.js)

  # The page to serve: index.html loads index.js, which loads index.wasm.
  add_executable(lissajous_page src/main.cpp)
  target_link_libraries(lissajous_page PRIVATE cli platform figure graphics runtime)
  set_target_properties(lissajous_page PROPERTIES OUTPUT_NAME index SUFFIX .js
                        RUNTIME_OUTPUT_DIRECTORY ${LISSAJOUS_WEB_OUTPUT}
                        LINK_DEPENDS ${page_sources}/page.js)
  target_link_options(lissajous_page PRIVATE ${page_link_options})
  # Every name in the lists above must be one of the program's functions.
  set_target_properties(lissajous_page PROPERTIES
                        RULE_LAUNCH_LINK "bash ${CMAKE_SOURCE_DIR}/cmake/asyncify_checked_link.sh")
  configure_file(${page_sources}/index.html ${LISSAJOUS_WEB_OUTPUT}/index.html COPYONLY)

  # Installable and offline: the manifest, the service worker that keeps
  # the files, and the desktop's icons, drawn by the native icon tool (a
  # host program, which this build cannot make; scripts/web builds it).
  set(LISSAJOUS_WEB_ICON_TOOL "" CACHE FILEPATH "The native figure_icon, which draws the page's icons")
  if(NOT LISSAJOUS_WEB_ICON_TOOL)
    message(FATAL_ERROR "The page's icons need the native figure_icon: set LISSAJOUS_WEB_ICON_TOOL (scripts/web does)")
  endif()
  configure_file(${page_sources}/manifest.webmanifest ${LISSAJOUS_WEB_OUTPUT}/manifest.webmanifest COPYONLY)
  configure_file(${page_sources}/service_worker.js ${LISSAJOUS_WEB_OUTPUT}/sw.js @ONLY)
  set(page_icons)
  foreach(size 192 512)
    # The desktop icon's figure (data/CMakeLists.txt).
    add_custom_command(OUTPUT ${LISSAJOUS_WEB_OUTPUT}/icon-${size}.png
                       COMMAND ${LISSAJOUS_WEB_ICON_TOOL} ${LISSAJOUS_WEB_OUTPUT}/icon-${size}.png ${size} 0.75 45 1 4
                       DEPENDS ${LISSAJOUS_WEB_ICON_TOOL}
                       COMMENT "Drawing the page's ${size}x${size} icon"
                       VERBATIM)
    list(APPEND page_icons ${LISSAJOUS_WEB_OUTPUT}/icon-${size}.png)
  endforeach()
  add_custom_target(lissajous_page_icons ALL DEPENDS ${page_icons})

  # The same page as one file, the program inside it, for opening from a
  # folder (browsers load no .wasm beside a page opened as a file).
  add_executable(lissajous_page_one_file src/main.cpp)
  target_link_libraries(lissajous_page_one_file PRIVATE cli platform figure graphics runtime)
  set_target_properties(lissajous_page_one_file PROPERTIES OUTPUT_NAME lissajous SUFFIX .js
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/one_file
                        LINK_DEPENDS ${page_sources}/page.js)
  target_link_options(lissajous_page_one_file PRIVATE ${page_link_options} -sSINGLE_FILE=1)
  set_target_properties(lissajous_page_one_file PROPERTIES
                        RULE_LAUNCH_LINK "bash ${CMAKE_SOURCE_DIR}/cmake/asyncify_checked_link.sh")
  add_custom_command(OUTPUT ${LISSAJOUS_WEB_OUTPUT}/lissajous.html
                     COMMAND ${CMAKE_COMMAND} -DPAGE=${page_sources}/index.html
                             -DSCRIPT=$<TARGET_FILE:lissajous_page_one_file>
                             -DOUTPUT=${LISSAJOUS_WEB_OUTPUT}/lissajous.html -P ${CMAKE_SOURCE_DIR}/cmake/WebOneFile.cmake
                     DEPENDS lissajous_page_one_file ${page_sources}/index.html ${CMAKE_SOURCE_DIR}/cmake/WebOneFile.cmake
                     COMMENT "Putting the page into one file"
                     VERBATIM)
  add_custom_target(lissajous_page_html ALL DEPENDS ${LISSAJOUS_WEB_OUTPUT}/lissajous.html)
  lissajous_options_for_every_target()
  return()
endif()

if(LISSAJOUS_TESTS)
  enable_testing()
  set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "The GoogleTest sources (Debian's googletest)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)
  # Node is slower to start and to run; the page has no standard input to
  # redirect (nor pipes to dup onto it).
  set(LISSAJOUS_TEST_TIMEOUT 300)
  set(LISSAJOUS_TEST_DISCOVERY_TIMEOUT 120)
  set(LISSAJOUS_TEST_FILTER -RedirectedInput.*)
  include(cmake/Tests.cmake)
  foreach(folder runtime graphics console figure)
    lissajous_test_folder(${folder})
  endforeach()
  lissajous_test_program(window_picture_tests SOURCES tests/platform/window_picture_test.cpp LIBRARIES platform_picture)
  file(GLOB web_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/platform/web_*_test.cpp)
  lissajous_test_program(web_tests SOURCES ${web_test_sources} LIBRARIES platform_web_model)
endif()

lissajous_options_for_every_target()
