"""Writes a voice clip as a recorder leaves it: AAC in MP4 with the index
(the moov box) after the samples, so a player must jump to the end of the
file before it can play, and so asks for byte ranges.

Usage: tone_clip.py SECONDS OUT_FILE
"""

import sys

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402

RATE = 44100
SAMPLES_PER_BUFFER = 1024


def main():
    if len(sys.argv) != 3:
        print("usage: tone_clip.py SECONDS OUT_FILE", file=sys.stderr)
        return 2
    seconds = float(sys.argv[1])
    buffers = int(seconds * RATE / SAMPLES_PER_BUFFER)
    Gst.init(None)
    pipeline = Gst.parse_launch(
        f"audiotestsrc num-buffers={buffers} samplesperbuffer={SAMPLES_PER_BUFFER} freq=440 volume=0.3 "
        f"! audio/x-raw,rate={RATE},channels=1 ! audioconvert ! avenc_aac ! mp4mux faststart=false "
        f"! filesink location={sys.argv[2]}"
    )
    pipeline.set_state(Gst.State.PLAYING)
    message = pipeline.get_bus().timed_pop_filtered(Gst.CLOCK_TIME_NONE, Gst.MessageType.EOS | Gst.MessageType.ERROR)
    pipeline.set_state(Gst.State.NULL)
    if message.type == Gst.MessageType.ERROR:
        error, debug = message.parse_error()
        print(f"{error.message}: {debug}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
