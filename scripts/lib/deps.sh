# Installs the Debian packages the build needs, only those that are missing, quietly.
# Sourced by scripts/test and scripts/demo.

# What scripts/demo needs beyond the build: a virtual display, a pointer to click with and a
# screenshot tool; a CJK font for the Chinese labels; wine's own fonts, of which the caption buttons
# need Marlett; and the Chinese locale, in which wine's message boxes label their buttons in Chinese.
WS_DEMO_PACKAGES=(xvfb xdotool imagemagick fonts-wqy-microhei fonts-wine locales-all)

ws_have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

ws_install_deps() {
  # libstb-dev: the image writers of the camera stand-in; python3 with python3-pil: the independent
  # decoder its file tests read the saved images back with; fonts-wqy-microhei: the CJK font the
  # tests' wine prefix links, in which the dialog's Chinese texts are measured.
  # poppler-utils: pdfinfo, pdftotext and pdfimages, which read the OCR flows' PDF files back.
  local want=(cmake ninja-build g++ googletest libbenchmark-dev g++-mingw-w64-i686-posix wine wine32:i386
              libstb-dev python3 python3-pil fonts-wqy-microhei "$@")
  # The camera stand-in records video with FFmpeg's libraries (Debian's on Linux; for win32 the
  # scripts build the same version from Debian's source package, which dpkg-dev unpacks); the
  # recordings are read back by mediainfo and GStreamer's own demuxers and decoders, and PDFs by
  # poppler-utils.
  want+=(pkg-config libavformat-dev libavcodec-dev libswscale-dev libavutil-dev dpkg-dev
         gstreamer1.0-tools gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
         mediainfo poppler-utils)
  local missing=()
  local p
  for p in "${want[@]}"; do ws_have_pkg "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  # wine's 32-bit half lives in the i386 architecture, which must be known before the package lists are read.
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}
