// The full-window overlay of a one-to-one call: who is calling or being
// called, the status or running duration, accept and decline, then mute,
// camera, deafen and hang-up. Video calls show the other person full-window
// and the own camera in a small swappable frame; a connected call can be
// minimised to a tile dragged to any corner. Every action goes to the call
// controller, whose state the screen follows.
import {
  ArrowsIn,
  Microphone,
  MicrophoneSlash,
  Phone,
  PhoneDisconnect,
  SpeakerHigh,
  SpeakerSlash,
  VideoCamera,
  VideoCameraSlash,
} from "@phosphor-icons/react";
import { useCallback, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

import type { User } from "../server/records";
import { CallAvatar } from "./CallAvatar";
import { callManager } from "./callManager";
import { CallPicture } from "./CallPicture";
import { formatCallDuration } from "./callDuration";
import type { CallScreenManager } from "./callScreenManager";
import { CALL_SCREEN_STYLES as S, faded } from "./callScreenStyles";
import type { CallState, CurrentCall } from "./callState";
import { callStatusText, remoteName } from "./callStatus";
import { useAutoHide } from "./useAutoHide";
import { useCallStreams } from "./useCallStreams";
import { useFollowedCall } from "./useFollowedCall";
import { useMiniTile } from "./useMiniTile";
import { useSecondClock } from "./useSecondClock";

export interface CallScreenProps {
  /** Asks the root to unmount the screen. */
  onClose: () => void;
  currentUser: User;
  manager?: CallScreenManager;
}

const AVATAR_THUMBNAIL_PX = 240;
const SMALL_AVATAR_THUMBNAIL_PX = 120;
const ICON = 28;

export function CallScreen({ onClose, currentUser, manager = callManager }: CallScreenProps) {
  const { t } = useTranslation();
  const [muted, setMuted] = useState(false);
  const [cameraOn, setCameraOn] = useState(true);
  const [deafened, setDeafened] = useState(false);
  const [swapped, setSwapped] = useState(false);
  const [minimised, setMinimised] = useState(false);
  const deafenedNow = useRef(false);
  const shownCallId = useRef<string | null>(null);
  const tile = useMiniTile(() => setMinimised(false));
  const resetTile = tile.reset;

  const onNotified = useCallback(
    (state: CallState, call: CurrentCall | null) => {
      if (state === "idle" || state === "ended") {
        if (deafenedNow.current) manager.setDeafened(false);
        deafenedNow.current = false;
        setDeafened(false);
        setMinimised(false);
      }
      if (state !== "connected") resetTile();
      // A call that replaces a held one starts with its tracks on, as the
      // controller makes them: the buttons follow.
      if (call !== null && call.callId !== shownCallId.current) {
        if (shownCallId.current !== null) {
          setMuted(false);
          setCameraOn(true);
          setSwapped(false);
        }
        shownCallId.current = call.callId;
      }
    },
    [manager, resetTile],
  );
  const { state, call } = useFollowedCall(manager, onClose, onNotified);
  const streams = useCallStreams(manager);
  const connected = state === "connected";
  const isVideo = call?.callType === "video";
  const now = useSecondClock(connected);
  const controls = useAutoHide(connected && isVideo && !minimised);
  const name = remoteName(t, call);
  const status = callStatusText(t, { state, call, rejectReason: manager.rejectReason, now });

  const remoteLive = isVideo && connected && streams.remoteVideoEnabled && streams.remoteVideo !== null;
  const ownLive = isVideo && (state === "connecting" || connected) && cameraOn && streams.localVideo !== null;

  const accept = () => {
    manager.acceptCall().catch((error: unknown) => console.error("[CallScreen] accept failed:", error));
  };
  const toggleMute = () => {
    setMuted(!muted);
    manager.toggleMute(!muted);
  };
  const toggleCamera = () => {
    setCameraOn(!cameraOn);
    manager.toggleVideo(!cameraOn);
  };
  const toggleDeafen = () => {
    deafenedNow.current = !deafened;
    setDeafened(!deafened);
    manager.setDeafened(!deafened);
  };
  const remoteAvatar = (style: CSSProperties, px: number) => (
    <CallAvatar avatarUrl={call?.remoteUser?.avatar_url} name={name} style={style} thumbnailPx={px} />
  );

  if (minimised && connected) {
    return (
      <div data-part="mini-tile" style={{ ...S.miniTile, ...tile.style }} onMouseDown={tile.onMouseDown}>
        {remoteLive && streams.remoteVideo !== null ? (
          <CallPicture track={streams.remoteVideo} style={S.pipPicture} part="remote-picture" />
        ) : (
          <>
            {remoteAvatar(S.avatar, AVATAR_THUMBNAIL_PX)}
            {isVideo ? (
              !streams.remoteVideoEnabled && <VideoCameraSlash data-part="camera-off" size={22} />
            ) : (
              <Phone data-part="phone" size={22} />
            )}
          </>
        )}
      </div>
    );
  }

  const ownPicture = (style: CSSProperties, onClick?: () => void) =>
    streams.localVideo !== null && (
      <CallPicture
        track={streams.localVideo}
        mirrored
        retryUntilShown
        style={style}
        onClick={onClick}
        part="own-picture"
      />
    );
  const remotePicture = (style: CSSProperties, onClick?: () => void) =>
    streams.remoteVideo !== null && (
      <CallPicture track={streams.remoteVideo} style={style} onClick={onClick} part="remote-picture" />
    );

  const fullLive = swapped ? ownLive : remoteLive;
  const fullCameraOff = isVideo && (swapped ? !cameraOn : !streams.remoteVideoEnabled);
  const smallLive = swapped ? remoteLive : ownLive;
  const smallCameraOff = swapped ? !streams.remoteVideoEnabled : !cameraOn;
  const showSmall = isVideo && (smallLive || connected);
  const swap = () => setSwapped((value) => !value);
  const fade = faded(controls.visible);

  return (
    <div
      data-part="call-screen"
      style={{ ...S.overlay, cursor: controls.visible ? "default" : "none" }}
      onMouseMove={controls.activity}
      onClickCapture={controls.activity}
    >
      {fullLive && (swapped ? ownPicture(S.fullPicture) : remotePicture(S.fullPicture))}
      {fullLive && <div data-part="gradient" style={S.gradient} />}
      {!fullLive && (
        <div data-part="top-info" style={S.topInfo}>
          {remoteAvatar(S.avatar, AVATAR_THUMBNAIL_PX)}
          <div data-part="name" style={S.name}>
            {name}
          </div>
          <div data-part="status" style={S.status}>
            {status}
          </div>
          {fullCameraOff && <VideoCameraSlash data-part="camera-off" size={22} color="rgba(255,255,255,0.8)" />}
        </div>
      )}
      {isVideo && !swapped && remoteLive && (
        <div data-part="corner-info" style={{ ...S.cornerInfo, ...fade }}>
          <span style={S.cornerName}>{name}</span>
          <span data-part="duration" style={S.cornerDuration}>
            {formatCallDuration(call?.connectedTime === undefined ? 0 : now - call.connectedTime)}
          </span>
        </div>
      )}
      {showSmall && (
        <div data-part="pip" style={S.pip}>
          {smallLive ? (
            swapped ? (
              remotePicture(S.pipPicture, swap)
            ) : (
              ownPicture(S.pipPicture, swap)
            )
          ) : (
            <div data-part="pip-camera-off" style={S.pipCameraOff} onClick={swap}>
              {swapped ? (
                remoteAvatar(S.smallAvatar, SMALL_AVATAR_THUMBNAIL_PX)
              ) : (
                <CallAvatar
                  avatarUrl={currentUser.avatar_url}
                  name={currentUser.nickname}
                  style={S.smallAvatar}
                  thumbnailPx={SMALL_AVATAR_THUMBNAIL_PX}
                />
              )}
              {smallCameraOff && <VideoCameraSlash data-part="camera-off" size={20} />}
            </div>
          )}
        </div>
      )}
      {connected && (
        <button
          type="button"
          title={t("call.minimize")}
          style={{ ...S.minimiseButton, ...fade }}
          onClick={() => {
            tile.prepare();
            setMinimised(true);
          }}
        >
          <ArrowsIn size={18} />
        </button>
      )}
      <div data-part="controls" style={{ ...S.controls, ...fade }}>
        {state === "incoming" ? (
          <div style={S.buttonGroup}>
            <CallButton
              title={t("call.reject")}
              style={S.hangUp}
              onClick={() => manager.rejectCall()}
              icon={<PhoneDisconnect size={ICON} weight="fill" />}
            />
            <CallButton
              title={t("call.accept")}
              style={S.accept}
              onClick={accept}
              icon={<Phone size={ICON} weight="fill" />}
            />
          </div>
        ) : (
          <div style={S.buttonGroup}>
            <CallButton
              title={t(muted ? "call.unmute" : "call.mute")}
              style={muted ? S.buttonActive : S.button}
              onClick={toggleMute}
              icon={muted ? <MicrophoneSlash size={ICON} /> : <Microphone size={ICON} />}
            />
            {isVideo && (
              <CallButton
                title={t(cameraOn ? "call.cameraOff" : "call.cameraOn")}
                style={cameraOn ? S.button : S.buttonActive}
                onClick={toggleCamera}
                icon={cameraOn ? <VideoCamera size={ICON} /> : <VideoCameraSlash size={ICON} />}
              />
            )}
            <CallButton
              title={t(deafened ? "call.undeafen" : "call.deafen")}
              style={deafened ? S.buttonActive : S.button}
              onClick={toggleDeafen}
              icon={deafened ? <SpeakerSlash size={ICON} /> : <SpeakerHigh size={ICON} />}
            />
            <CallButton
              title={t("common.endCall")}
              style={S.hangUp}
              onClick={() => manager.endCall()}
              icon={<PhoneDisconnect size={ICON} weight="fill" />}
            />
          </div>
        )}
      </div>
    </div>
  );
}

function CallButton({
  title,
  style,
  onClick,
  icon,
}: {
  title: string;
  style: CSSProperties;
  onClick: () => void;
  icon: ReactNode;
}) {
  return (
    <button type="button" title={title} aria-label={title} style={style} onClick={onClick}>
      {icon}
    </button>
  );
}
