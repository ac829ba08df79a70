// The camera dialog: the live picture of the camera and a button that takes
// it as a photo. The stream is opened and stopped by its owner; the dialog
// only shows it.
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";

import "../styles/dialogs.css";
import { closeOnBackdropPress } from "../widgets/backdrop";
import "./CameraDialog.css";

export type CameraState = "closed" | "starting" | "live" | "shooting" | "error";

export interface CameraDialogProps {
  state: Exclude<CameraState, "closed">;
  stream: MediaStream | null;
  /** Takes the picture now in the preview. */
  onShoot: (video: HTMLVideoElement) => void;
  onClose: () => void;
}

export function CameraDialog({ state, stream, onShoot, onClose }: CameraDialogProps) {
  const { t } = useTranslation();
  const videoRef = useRef<HTMLVideoElement>(null);

  useEffect(() => {
    const video = videoRef.current;
    if (video === null) return;
    video.srcObject = stream;
    if (stream !== null) {
      // The engine may never settle the promise of a live stream's play; the picture shows regardless.
      video.play()?.catch((error: unknown) => console.warn("[Camera] the preview did not start:", error));
    }
  }, [stream]);

  const shoot = () => {
    const video = videoRef.current;
    if (state === "live" && video !== null) onShoot(video);
  };

  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content camera-modal" role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{t("chatArea.cameraTitle")}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="camera-preview">
          <video ref={videoRef} className="camera-video" muted playsInline autoPlay />
          {state === "starting" && <div className="camera-status">{t("chatArea.cameraPreparing")}</div>}
          {state === "error" && <div className="camera-status camera-error">{t("chatArea.cameraError")}</div>}
        </div>
        <div className="modal-footer">
          <button type="button" className="modal-btn cancel" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="button" className="modal-btn primary camera-shoot" disabled={state !== "live"} onClick={shoot}>
            {state === "shooting" ? t("chatArea.cameraSending") : t("chatArea.cameraShoot")}
          </button>
        </div>
      </div>
    </div>
  );
}
