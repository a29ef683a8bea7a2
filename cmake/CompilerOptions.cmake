# Flags that every target gets, third-party test frameworks included, so that all objects of one
# program agree on sanitizers, instruction set and runtime.
if(WS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # The real target: 32-bit x86 with SSE2 arithmetic and no runtime DLLs to ship beside ours.
  add_compile_options(-msse2 -mfpmath=sse)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# Warnings apply to the project's own code only.
add_library(ws_options INTERFACE)
target_compile_options(ws_options INTERFACE -Wall -Wextra)
if(WS_WARNINGS_AS_ERRORS)
  target_compile_options(ws_options INTERFACE -Werror)
endif()
