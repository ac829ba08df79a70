// Test videos made on the spot with GStreamer: a moving test picture in
// H.264 and, when asked, a tone in AAC, muxed into MP4.
import { runChecked } from "./command.js";

export interface ClipShape {
  width: number;
  height: number;
  seconds: number;
  audio: boolean;
  /** The source's video bit rate, bit/s. */
  bitrate?: number;
}

const FPS = 30;
const GST_TIMEOUT_MS = 300_000;

export async function makeVideoClip(path: string, shape: ClipShape): Promise<void> {
  const video = [
    "videotestsrc",
    `num-buffers=${shape.seconds * FPS}`,
    "pattern=smpte",
    "horizontal-speed=4",
    "!",
    `video/x-raw,width=${shape.width},height=${shape.height},framerate=${FPS}/1`,
    "!",
    "videoconvert",
    "!",
    "openh264enc",
    `bitrate=${shape.bitrate ?? 8_000_000}`,
    "!",
    "h264parse",
    "!",
    "mp4mux",
    "name=mux",
    "!",
    "filesink",
    `location=${path}`,
  ];
  const audio = shape.audio
    ? [
        "audiotestsrc",
        // 1024 samples a buffer at 44.1 kHz.
        `num-buffers=${Math.ceil((shape.seconds * 44_100) / 1024)}`,
        "samplesperbuffer=1024",
        "!",
        "audio/x-raw,rate=44100,channels=2",
        "!",
        "audioconvert",
        "!",
        "avenc_aac",
        "bitrate=128000",
        "!",
        "aacparse",
        "!",
        "mux.",
      ]
    : [];
  await runChecked("gst-launch-1.0", ["-q", ...video, ...audio], process.env, GST_TIMEOUT_MS);
}

/** The same conversion the page does, by GStreamer: 1280 x 720 H.264 at 2.5 Mbit/s, AAC at 128 kbit/s, MP4. */
export async function convertWithGstreamer(source: string, target: string): Promise<void> {
  await runChecked(
    "gst-launch-1.0",
    [
      "-q",
      "filesrc",
      `location=${source}`,
      "!",
      "qtdemux",
      "name=demux",
      "demux.video_0",
      "!",
      "queue",
      "!",
      "h264parse",
      "!",
      "avdec_h264",
      "!",
      "videoconvert",
      "!",
      "videoscale",
      "!",
      "video/x-raw,width=1280,height=720",
      "!",
      "openh264enc",
      "bitrate=2500000",
      "!",
      "h264parse",
      "!",
      "queue",
      "!",
      "mp4mux",
      "name=mux",
      "!",
      "filesink",
      `location=${target}`,
      "demux.audio_0",
      "!",
      "queue",
      "!",
      "aacparse",
      "!",
      "avdec_aac",
      "!",
      "audioconvert",
      "!",
      "audioresample",
      "!",
      "avenc_aac",
      "bitrate=128000",
      "!",
      "aacparse",
      "!",
      "queue",
      "!",
      "mux.",
    ],
    process.env,
    GST_TIMEOUT_MS,
  );
}
