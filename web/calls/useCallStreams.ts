// The call's own and remote streams as the screen shows them, with the
// remote-video flag re-read on every remote-stream notification (the
// controller announces a camera switched off over there that way).
import { useEffect, useState } from "react";

import type { CallScreenManager } from "./callScreenManager";
import type { CallStream, CallTrack } from "./rtc";

export interface CallStreams {
  localVideo: CallTrack | null;
  remoteVideo: CallTrack | null;
  remoteVideoEnabled: boolean;
}

function firstVideo(stream: CallStream | null): CallTrack | null {
  return stream?.getVideoTracks()[0] ?? null;
}

function read(manager: CallScreenManager): CallStreams {
  return {
    localVideo: firstVideo(manager.getLocalStream()),
    remoteVideo: firstVideo(manager.getRemoteStream()),
    remoteVideoEnabled: manager.isRemoteVideoEnabled,
  };
}

export function useCallStreams(manager: CallScreenManager): CallStreams {
  const [streams, setStreams] = useState<CallStreams>(() => read(manager));
  useEffect(() => {
    // The same stream object comes again when a track was added to it, so
    // the tracks are read anew each time.
    const refresh = () => setStreams(read(manager));
    const stops = [manager.onLocalStream(refresh), manager.onRemoteStream(refresh)];
    refresh();
    return () => {
      for (const stop of stops) stop();
    };
  }, [manager]);
  return streams;
}
