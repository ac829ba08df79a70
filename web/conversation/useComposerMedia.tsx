// The composer's microphone and camera for the open conversation: whether
// each exists, the voice recording and the sending of its clip, and the
// camera dialog with the photo it takes. A channel switch or the view
// closing stops both, so nothing recorded for one conversation goes to
// another.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { i18n } from "../appearance/i18n";
import { normalizeMessage } from "../server/records";
import type { Store } from "../widgets/createStore";
import { useStore } from "../widgets/createStore";
import { CameraDialog, type CameraState } from "./CameraDialog";
import { photoOfVideo } from "./cameraPhoto";
import type { ChatViewStore } from "./chatViewStore";
import type { ComposerMedia } from "./composerMedia";
import { createFileSendDeps, showAlert } from "./fileSendDeps";
import { NO_MEDIA, watchMediaPresence, type MediaPresence } from "./mediaPresence";
import type { SendBusyState, TextSendContext } from "./textSend";
import { uploadFile } from "./uploadFile";
import { sendFiles } from "./uploadPipeline";
import { browserRecorder, sendVoiceClip, voiceAlertOf, VoiceRecorder, type AlertText } from "./voiceClip";

export interface ComposerMediaOptions {
  channelId: string;
  textSend: TextSendContext;
  busy: Store<SendBusyState>;
  view: ChatViewStore;
}

function alertOf(text: AlertText): void {
  showAlert(i18n.t(text.key, text.values));
}

function mediaDevices(): MediaDevices | undefined {
  return typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
}

function capture(constraints: MediaStreamConstraints): Promise<MediaStream> {
  const devices = mediaDevices();
  if (devices === undefined) return Promise.reject(new Error("no media devices in this page"));
  return devices.getUserMedia(constraints);
}

function stopStream(stream: MediaStream | null): void {
  for (const track of stream?.getTracks() ?? []) track.stop();
}

export function useComposerMedia(options: ComposerMediaOptions): ComposerMedia {
  const { channelId } = options;
  // The long-lived callbacks read the open conversation at the time of the call.
  const live = useRef(options);
  useEffect(() => {
    live.current = options;
  });

  const [presence, setPresence] = useState<MediaPresence>(NO_MEDIA);
  useEffect(() => watchMediaPresence(mediaDevices(), setPresence), []);

  const [recorder] = useState(
    () =>
      new VoiceRecorder({
        getMicrophone: () => capture({ audio: true }),
        isTypeSupported: (type) => typeof MediaRecorder !== "undefined" && MediaRecorder.isTypeSupported(type),
        createRecorder: browserRecorder,
        onStartFailed: (error) => alertOf(voiceAlertOf(error)),
      }),
  );
  const recording = useStore(recorder.state);

  const finishVoiceRecording = useCallback(() => {
    const target = live.current.channelId;
    void recorder.finish().then((clip) => {
      if (clip === null) return;
      const { textSend: road, busy: busyFlag } = live.current;
      const files = createFileSendDeps({ channelId: target, textSend: road, busy: busyFlag });
      return sendVoiceClip(
        {
          channelId: target,
          upload: (item) => uploadFile(files, item),
          sendMessage: (params) => road.realtime.rpc("sendMessage", params),
          sent: (answer) => {
            const message = normalizeMessage(answer);
            if (message === null) return;
            road.emitMessageSent(target, message);
            road.saveMessage(message).catch((error: unknown) => {
              console.error("[Voice] failed to cache a sent clip", message.id, error);
            });
          },
          setBusy: (value) => busyFlag.set({ busy: value }),
          alert: alertOf,
          now: () => Date.now(),
        },
        clip,
      );
    });
  }, [recorder]);

  const [camera, setCamera] = useState<CameraState>("closed");
  const [stream, setStream] = useState<MediaStream | null>(null);
  const streamRef = useRef<MediaStream | null>(null);
  // Bumped by each opening and closing, so a camera granted after its dialog closed is stopped at once.
  const openings = useRef(0);

  const closeCamera = useCallback(() => {
    openings.current += 1;
    stopStream(streamRef.current);
    streamRef.current = null;
    setStream(null);
    setCamera("closed");
  }, []);

  const openCamera = useCallback(() => {
    openings.current += 1;
    const opening = openings.current;
    stopStream(streamRef.current);
    streamRef.current = null;
    setStream(null);
    setCamera("starting");
    capture({ video: true }).then(
      (granted) => {
        if (opening !== openings.current) {
          stopStream(granted);
          return;
        }
        streamRef.current = granted;
        setStream(granted);
        setCamera("live");
      },
      (error: unknown) => {
        console.error("[Camera] the camera could not be opened:", error);
        if (opening === openings.current) setCamera("error");
      },
    );
  }, []);

  const takePhoto = useCallback(
    (video: HTMLVideoElement) => {
      setCamera("shooting");
      const opening = openings.current;
      photoOfVideo(video, Date.now()).then(
        (photo) => {
          if (opening !== openings.current) return;
          closeCamera();
          const { channelId: target, textSend: road, busy: busyFlag, view: shared } = live.current;
          const replyTo = shared.get().replyTarget;
          shared.update({ replyTarget: null });
          const deps = createFileSendDeps({ channelId: target, textSend: road, busy: busyFlag });
          const item = { file: photo, name: photo.name, size: photo.size, type: photo.type };
          void sendFiles(deps, [item], replyTo === null ? {} : { replyToId: replyTo.id });
        },
        (error: unknown) => {
          console.error("[Camera] the photo could not be taken:", error);
          if (opening === openings.current) closeCamera();
        },
      );
    },
    [closeCamera],
  );

  // A switch or the view closing ends the recording and the camera of the conversation left.
  useEffect(
    () => () => {
      recorder.cancel();
      closeCamera();
    },
    [channelId, recorder, closeCamera],
  );

  const cameraLayer = useMemo(
    () =>
      camera === "closed" ? null : (
        <CameraDialog state={camera} stream={stream} onShoot={takePhoto} onClose={closeCamera} />
      ),
    [camera, stream, takePhoto, closeCamera],
  );

  return {
    hasMicrophone: presence.hasMicrophone,
    hasCamera: presence.hasCamera,
    recording: recording.recording,
    recordedSeconds: recording.seconds,
    startVoiceRecording: useCallback(() => void recorder.start(), [recorder]),
    finishVoiceRecording,
    cancelVoiceRecording: useCallback(() => recorder.cancel(), [recorder]),
    openCamera,
    cameraLayer,
  };
}
