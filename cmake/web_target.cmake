# The browser build: the renderer, the SDL player and the web room over the libraries of
# cmake/web_libraries.cmake, linked into BUILD/web: index.html, hushwing_page.js, hushwing.js,
# hushwing.wasm and hushwing.data (the content and the UI font, preloaded). Any static web server
# can host the folder.
hushwing_room_root(renderer renderer_root)
add_library(renderer OBJECT ${renderer_srcs})
target_include_directories(renderer PRIVATE ${renderer_root})
target_link_libraries(renderer PUBLIC game web_imgui)

hushwing_room_root(desktop desktop_root renderer headless)
add_library(desktop OBJECT ${desktop_srcs})
target_include_directories(desktop PRIVATE ${desktop_root})
target_include_directories(desktop SYSTEM PRIVATE ${STB_INCLUDE_DIRS})
target_link_libraries(desktop PUBLIC renderer app web_sdl2)

# The web room is the SDL player driven by the browser's animation frames.
hushwing_room_root(web web_root desktop headless)
file(GLOB web_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/web/*.cpp)
set(web_out ${PROJECT_BINARY_DIR}/web)
add_executable(hushwing_web ${web_srcs})
target_include_directories(hushwing_web PRIVATE ${web_root})
target_include_directories(hushwing_web SYSTEM PRIVATE ${STB_INCLUDE_DIRS})
target_link_libraries(hushwing_web PRIVATE desktop renderer app ${HUSHWING_LAYERS} web_imgui web_sdl2)
set(font_dir /usr/share/fonts/truetype/dejavu)
target_link_options(hushwing_web PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  "-sEXPORTED_RUNTIME_METHODS=['addRunDependency','removeRunDependency','UTF8ToString']"
  # SDL's sound calls back through dynCall, which this emscripten leaves out unless asked for.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/app/web/library_functions.json
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${font_dir}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
  "SHELL:--preload-file ${font_dir}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf")
set_target_properties(hushwing_web PROPERTIES OUTPUT_NAME hushwing SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${web_out})
# The page around it, copied beside it; the data file is packed again when content changes.
file(GLOB_RECURSE web_content CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/*)
set_property(TARGET hushwing_web APPEND PROPERTY LINK_DEPENDS ${web_content})
add_custom_command(TARGET hushwing_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/app/web/index.html
          ${PROJECT_SOURCE_DIR}/app/web/hushwing_page.js ${web_out})
