// What the composer needs from the microphone and the camera: whether each
// exists, the voice recording and its controls, and the camera dialog.
import type { ReactNode } from "react";

export interface ComposerMedia {
  hasMicrophone: boolean;
  hasCamera: boolean;
  recording: boolean;
  /** Recorded seconds, counted in steps of a tenth (3.7). */
  recordedSeconds: number;
  startVoiceRecording: () => void;
  finishVoiceRecording: () => void;
  cancelVoiceRecording: () => void;
  openCamera: () => void;
  /** The camera dialog while it is open, else null. */
  cameraLayer: ReactNode;
}

export const noComposerMedia: ComposerMedia = {
  hasMicrophone: false,
  hasCamera: false,
  recording: false,
  recordedSeconds: 0,
  startVoiceRecording: () => {},
  finishVoiceRecording: () => {},
  cancelVoiceRecording: () => {},
  openCamera: () => {},
  cameraLayer: null,
};
