# The browser build's libraries: the ones scripts/web_setup.sh built with emscripten into
# HUSHWING_WEB_THIRD_PARTY, and the header-only ones taken from the host's Debian packages
# through a folder of links (the host's whole /usr/include would shadow emscripten's C library).
set(HUSHWING_WEB_THIRD_PARTY ${PROJECT_BINARY_DIR}/third_party CACHE PATH "Libraries built by scripts/web_setup.sh")
set(web_prefix ${HUSHWING_WEB_THIRD_PARTY}/prefix)
if(NOT EXISTS ${web_prefix}/lib/libBulletCollision.a)
  message(FATAL_ERROR "no web libraries in ${HUSHWING_WEB_THIRD_PARTY}: run scripts/web_setup.sh ${PROJECT_BINARY_DIR}")
endif()

set(web_headers ${PROJECT_BINARY_DIR}/host_headers)
foreach(dir glm nlohmann CLI fmt fast_float stb)
  if(NOT EXISTS ${web_headers}/${dir})
    file(MAKE_DIRECTORY ${web_headers})
    file(CREATE_LINK /usr/include/${dir} ${web_headers}/${dir} SYMBOLIC)
  endif()
endforeach()

# Exceptions are off in emscripten unless asked for; the readers report bad input by throwing.
add_compile_options(-fexceptions)
# clang 14 warns that it will drop the experimental coroutine traits, which libc++ 14 has alone.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${web_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${web_headers})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${web_headers})
set(FMT_INCLUDE_DIR ${web_headers})
set(FAST_FLOAT_INCLUDE_DIR ${web_headers})
set(STB_INCLUDE_DIRS ${web_headers}/stb)

set(BULLET_INCLUDE_DIRS ${web_prefix}/include/bullet)
set(BULLET_LIBRARIES ${web_prefix}/lib/libBulletDynamics.a ${web_prefix}/lib/libBulletCollision.a
                     ${web_prefix}/lib/libLinearMath.a)
add_library(Threads::Threads INTERFACE IMPORTED)

add_library(web_sdl2 INTERFACE)
target_include_directories(web_sdl2 SYSTEM INTERFACE ${web_prefix}/include ${web_prefix}/include/SDL2)
target_link_libraries(web_sdl2 INTERFACE ${web_prefix}/lib/libSDL2_mixer.a ${web_prefix}/lib/libSDL2.a)

# Dear ImGui from Debian's source package, with its SDL2 platform back-end (app/renderer/overlay.cpp
# draws its frames).
set(imgui ${HUSHWING_WEB_THIRD_PARTY}/imgui)
add_library(web_imgui STATIC ${imgui}/imgui.cpp ${imgui}/imgui_draw.cpp ${imgui}/imgui_tables.cpp
                             ${imgui}/imgui_widgets.cpp ${imgui}/backends/imgui_impl_sdl.cpp)
target_include_directories(web_imgui SYSTEM PUBLIC ${imgui} ${imgui}/backends)
target_compile_options(web_imgui PRIVATE -w)
target_link_libraries(web_imgui PUBLIC web_sdl2)
add_library(cctz::cctz INTERFACE IMPORTED)  # none in the browser: its calendar knows UTC only
