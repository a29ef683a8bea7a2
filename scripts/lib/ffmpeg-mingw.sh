#!/usr/bin/env bash
# Builds the FFmpeg libraries the win32 camera stand-in records with: Debian's ffmpeg source package
# of exactly the version of the installed libavcodec-dev, cross-compiled with mingw-w64 for i686,
# static, with only the four encoders, the four muxers, the file protocol and swscale.  Plain C
# throughout: the inline MMX of swscale garbles the chroma rows when called on threads whose stack
# mingw-w64 keeps only 4-byte aligned.
#
#   ffmpeg-mingw.sh <folder>   prints the install prefix (include/, lib/) on its last line
#
# Everything lives under <folder>: apt's state, cache and source list of its own (the machine's
# package sources stay untouched; the downloads are checked against the archive keys apt trusts),
# the unpacked source and the build.  The result is kept per version and configure line, so a
# second run only prints the prefix.
set -euo pipefail

top=$(mkdir -p "$1" && cd "$1" && pwd)
version=$(dpkg-query -W -f='${Version}' libavcodec-dev 2>/dev/null) || {
  echo "ffmpeg-mingw.sh: libavcodec-dev is not installed" >&2; exit 1; }

configure=(--target-os=mingw32 --arch=x86 --cross-prefix=i686-w64-mingw32- --enable-cross-compile
           --enable-static --disable-shared --disable-autodetect --disable-network --disable-programs
           --disable-doc --disable-debug --disable-x86asm --disable-inline-asm --enable-w32threads
           --disable-everything --disable-avdevice --disable-avfilter --disable-swresample
           --enable-encoder=mjpeg,mpeg4,wmv2,flv --enable-muxer=avi,asf,flv,mp4
           --enable-demuxer=asf --enable-protocol=file --enable-swscale)
key=$(printf '%s\n' "$version" "${configure[@]}" | sha256sum | cut -c1-16)
prefix="$top/$key"
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

# apt of our own: deb-src lines for the suites the host installs from, keys as the host has them.
apt="$top/apt"
rm -rf "$apt"
mkdir -p "$apt/state/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
: >"$apt/sources.list"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$apt/sources.list"
fi
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$apt/sources.list.d/$(basename "$f")"
done
aptopts=(-o "Dir::State=$apt/state" -o "Dir::Cache=$apt/cache" -o "Dir::Etc::SourceList=$apt/sources.list"
         -o "Dir::Etc::SourceParts=$apt/sources.list.d" -o "APT::Sandbox::User=root" -qq)
apt-get "${aptopts[@]}" update >&2
src="$top/src-$key"
rm -rf "$src"
mkdir -p "$src"
(cd "$src" && apt-get "${aptopts[@]}" source "ffmpeg=$version" >&2)
dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'ffmpeg-*' | head -n 1)
[ -n "$dir" ] || { echo "ffmpeg-mingw.sh: no source unpacked" >&2; exit 1; }

start=$(date +%s)
mkdir -p "$dir/build-mingw"
(cd "$dir/build-mingw" && ../configure --prefix="$prefix" "${configure[@]}" >&2 &&
  make -j"$(nproc 2>/dev/null || echo 4)" >&2 && make install >&2)
echo "ffmpeg-mingw.sh: FFmpeg $version built in $(( $(date +%s) - start )) s" >&2
touch "$prefix/.complete"
rm -rf "$src" "$apt"
echo "$prefix"
