// One participant's tile: their picture (each new frame drawn to cover the
// tile), else their avatar; their name and a muted-microphone badge; a
// green border while they speak. A remote tile in a web engine with its own
// media also plays the person's sound, on the chosen output device; the
// shell's engine plays remote sound itself.
import { useEffect, useRef, useState } from "react";

import { useApp } from "../../app";
import { attachVideo, type CallStream } from "../rtc";
import { initialOf } from "./meetingFormat";
import { MicOffIcon } from "./meetingIcons";

const AVATAR_THUMBNAIL_PX = 160;

export interface MeetingTileProps {
  name: string;
  avatarUrl: string | null;
  stream: CallStream | null;
  camOn: boolean;
  micOn: boolean;
  speaking: boolean;
  /** The own picture, shown as in a mirror. */
  mirrored: boolean;
  /** Plays no sound (the own tile). */
  muted: boolean;
  /** The output device for the sound; "" = the default one. */
  sinkId: string;
  /** Grows on every return from the mini bar: pictures and sound are attached again. */
  resumeKey: number;
}

/** A stream the page's own media elements can play (not one of the shell's engine). */
function playableInPage(stream: CallStream | null): stream is MediaStream {
  return stream !== null && typeof MediaStream === "function" && stream instanceof MediaStream;
}

export function MeetingTile(props: MeetingTileProps) {
  const { name, avatarUrl, stream, camOn, micOn, speaking, mirrored, muted, sinkId, resumeKey } = props;
  const videoTrack = camOn ? (stream?.getVideoTracks()[0] ?? null) : null;
  const pictureKey = videoTrack === null ? null : `${videoTrack.id}${mirrored ? ":mirrored" : ""}`;
  const [drawnKey, setDrawnKey] = useState<string | null>(null);
  const pictureShown = pictureKey !== null && drawnKey === pictureKey;
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (videoTrack === null || pictureKey === null || canvas === null) return;
    return attachVideo(videoTrack, canvas, { mirrored, onFirstFrame: () => setDrawnKey(pictureKey) });
    // The resume key re-attaches on purpose: a picture paused while hidden starts again.
  }, [videoTrack, pictureKey, mirrored, resumeKey]);

  return (
    <div className={speaking ? "meeting-tile speaking" : "meeting-tile"}>
      {!pictureShown && <TileAvatar name={name} avatarUrl={avatarUrl} />}
      {videoTrack !== null && (
        <canvas ref={canvasRef} className={pictureShown ? "meeting-tile-canvas shown" : "meeting-tile-canvas"} />
      )}
      {!muted && playableInPage(stream) && stream.getAudioTracks().length > 0 && (
        <TileSound stream={stream} sinkId={sinkId} resumeKey={resumeKey} />
      )}
      <div className="meeting-tile-label">
        <span className="meeting-tile-name">{name}</span>
        {!micOn && (
          <span className="meeting-tile-mic-off" aria-label="mic off">
            <MicOffIcon size={14} />
          </span>
        )}
      </div>
    </div>
  );
}

function TileAvatar({ name, avatarUrl }: { name: string; avatarUrl: string | null }) {
  const { storage } = useApp().services;
  return (
    <div className="meeting-tile-avatar">
      {avatarUrl !== null && avatarUrl !== "" ? (
        <img src={storage.getThumbnailUrl(avatarUrl, AVATAR_THUMBNAIL_PX)} alt="" draggable={false} />
      ) : (
        initialOf(name)
      )}
    </div>
  );
}

function TileSound({ stream, sinkId, resumeKey }: { stream: MediaStream; sinkId: string; resumeKey: number }) {
  const audioRef = useRef<HTMLAudioElement>(null);
  // Tracks bound later join the same stream object: the element starts over with them.
  const audioTracks = stream
    .getAudioTracks()
    .map((track) => track.id)
    .join(" ");

  useEffect(() => {
    const audio = audioRef.current;
    if (audio === null) return;
    audio.srcObject = stream;
    // A refused start (no user gesture yet) leaves the element to autoplay.
    audio.play().catch(() => {});
    return () => {
      audio.srcObject = null;
    };
  }, [stream, audioTracks, resumeKey]);

  useEffect(() => {
    const audio = audioRef.current;
    if (audio === null || typeof audio.setSinkId !== "function") return;
    audio.setSinkId(sinkId).catch((error: unknown) => console.warn("[meeting] setSinkId failed", error));
  }, [sinkId]);

  return <audio ref={audioRef} className="meeting-tile-sound" autoPlay />;
}
