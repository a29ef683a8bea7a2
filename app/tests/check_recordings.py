#!/usr/bin/env python3
"""Reads back the recordings that RecordingFilesTest wrote, with readers that are not the writer.

mediainfo names each container and gives the picture's size, rate and frame count (for WMV it may
give neither rate nor count); GStreamer decodes every frame through its own demuxer (avidemux,
asfdemux, flvdemux, qtdemux) into RGB, so the frames are counted and the last one is looked at: the
camera's light page on its darker desk with one lit block, or, for the grey recording, no colour
at all.  Usage: check_recordings.py <folder>.
"""
import json
import os
import subprocess
import sys
import tempfile

# extension: (mediainfo's container format, its video format, GStreamer's demuxer and decoder)
CONTAINERS = {
    "avi": ("AVI", "JPEG", "avidemux", "jpegdec"),
    "wmv": ("Windows Media", "WMV2", "asfdemux", "avdec_wmv2"),
    "flv": ("Flash Video", "Sorenson Spark", "flvdemux", "avdec_flv"),
    "mp4": ("MPEG-4", "MPEG-4 Visual", "qtdemux", "avdec_mpeg4"),
}


def media_info(path):
    out = subprocess.run(["mediainfo", "--Output=JSON", path], check=True, capture_output=True, text=True).stdout
    tracks = json.loads(out)["media"]["track"]
    return ({t["@type"]: t for t in tracks})


def decode(path, demuxer, decoder, raw):
    pipeline = ["gst-launch-1.0", "-q", "filesrc", "location=" + path, "!", demuxer, "!", decoder, "!",
                "videoconvert", "!", "video/x-raw,format=RGB", "!", "filesink", "location=" + raw]
    subprocess.run(pipeline, check=True, capture_output=True, timeout=300)
    with open(raw, "rb") as f:
        return f.read()


def lit_block_x(frame, width):
    """The mean column of the lit (orange) block's pixels, or None when the frame shows no page with one."""
    paper = lit = lit_x = 0
    for i in range(0, len(frame), 3):
        r, g, b = frame[i], frame[i + 1], frame[i + 2]
        if r > 200 and g > 200 and b > 190:
            paper += 1
        elif r > 180 and r - b > 60:  # blurred as the camera stands out of focus
            lit += 1
            lit_x += (i // 3) % width
    if paper < len(frame) // 3 // 50 or lit < 30:
        return None
    return lit_x / lit


def colourless(frame):
    """True when no pixel strays from grey by more than a codec's rounding."""
    return all(max(frame[i], frame[i + 1], frame[i + 2]) - min(frame[i], frame[i + 1], frame[i + 2]) <= 12
               for i in range(0, len(frame), 3 * 5))


def check(folder, name, width, height, fps, frames, colour):
    path = os.path.join(folder, name)
    ext = name.rsplit(".", 1)[1]
    general_format, video_format, demuxer, decoder = CONTAINERS[ext]
    errors = []
    info = media_info(path)
    general, video = info.get("General", {}), info.get("Video", {})
    if general.get("Format") != general_format:
        errors.append("container %r, not %r" % (general.get("Format"), general_format))
    if video.get("Format") != video_format:
        errors.append("video %r, not %r" % (video.get("Format"), video_format))
    if (video.get("Width"), video.get("Height")) != (str(width), str(height)):
        errors.append("size %sx%s" % (video.get("Width"), video.get("Height")))
    rate, count = video.get("FrameRate"), video.get("FrameCount")
    if ext != "wmv" or rate is not None:
        if rate is None or abs(float(rate) - fps) > 0.001:
            errors.append("rate %s" % rate)
    if ext != "wmv" or count is not None:
        if count != str(frames):
            errors.append("mediainfo counts %s frames" % count)
    with tempfile.TemporaryDirectory() as tmp:
        data = decode(path, demuxer, decoder, os.path.join(tmp, "frames.rgb"))
    size = width * height * 3
    if len(data) % size or len(data) // size != frames:
        errors.append("GStreamer decoded %d bytes: %s frames of %d" % (len(data), len(data) / size, size))
    elif colour == "grey":
        if not colourless(data[-size:]) or lit_block_x(data[-size:], width) is not None:
            errors.append("the last frame of a grey video has colour")
    else:
        # The lit block moves on by one each second: the first frame shows the first, the last
        # (after 2.9 s) the third.
        first, last = lit_block_x(data[:size], width), lit_block_x(data[-size:], width)
        if first is None or last is None:
            errors.append("the first or last frame shows no page with a lit block")
        elif not last > first + width / 40:
            errors.append("the lit block stands at %.0f, then %.0f" % (first, last))
    return errors


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "manifest.txt")) as f:
        rows = [line.split() for line in f if line.strip()]
    if len(rows) != len(CONTAINERS) + 1:
        print("manifest lists %d recordings, not %d" % (len(rows), len(CONTAINERS) + 1))
        return 1
    failed = 0
    for name, width, height, fps, frames, colour in rows:
        errors = check(folder, name, int(width), int(height), int(fps), int(frames), colour)
        print("%s: %s" % (name, "; ".join(errors) if errors else "ok"))
        failed += bool(errors)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
