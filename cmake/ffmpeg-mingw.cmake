# FFmpeg's libraries for the win32 stand-in camera SDK: built once by scripts/lib/ffmpeg-mingw.sh
# from Debian's source package of the host's libavcodec-dev version, kept in the build folder per
# version and configure line, linked statically.  The target ws_ffmpeg carries them.
if(TARGET ws_ffmpeg)
  return()
endif()
set(WS_FFMPEG_BUILD_DIR ${CMAKE_BINARY_DIR}/ffmpeg-mingw)
message(STATUS "FFmpeg for i686-w64-mingw32 in ${WS_FFMPEG_BUILD_DIR} (built once, a few minutes)")
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/ffmpeg-mingw.sh ${WS_FFMPEG_BUILD_DIR}
                OUTPUT_VARIABLE ws_ffmpeg_out ERROR_VARIABLE ws_ffmpeg_err RESULT_VARIABLE ws_ffmpeg_rc)
if(NOT ws_ffmpeg_rc EQUAL 0)
  message(FATAL_ERROR "Building FFmpeg for win32 failed:\n${ws_ffmpeg_err}")
endif()
string(REGEX MATCH "FFmpeg [^\n]* built in [0-9]+ s" ws_ffmpeg_built "${ws_ffmpeg_err}")
if(ws_ffmpeg_built)
  message(STATUS "${ws_ffmpeg_built}")
endif()
string(STRIP "${ws_ffmpeg_out}" ws_ffmpeg_out)
string(REGEX REPLACE ".*\n" "" WS_FFMPEG_PREFIX "${ws_ffmpeg_out}")
add_library(ws_ffmpeg INTERFACE)
target_include_directories(ws_ffmpeg SYSTEM INTERFACE ${WS_FFMPEG_PREFIX}/include)
# In dependency order, then what they take from the system (their pkg-config Libs lines).
target_link_libraries(ws_ffmpeg INTERFACE
  ${WS_FFMPEG_PREFIX}/lib/libavformat.a ${WS_FFMPEG_PREFIX}/lib/libavcodec.a
  ${WS_FFMPEG_PREFIX}/lib/libswscale.a ${WS_FFMPEG_PREFIX}/lib/libavutil.a
  ole32 user32 bcrypt atomic)
