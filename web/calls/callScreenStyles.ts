// The call screen's look, as inline styles (the screen uses no stylesheet
// classes): the overlay, the minimised tile, the pictures and the controls.
import type { CSSProperties } from "react";

import { MINI_CALL_MARGIN, MINI_CALL_SIZE } from "./miniTile";

export const CALL_CONTROLS_HIDE_MS = 3_000;
export const CALL_BACKGROUND = "#1a1a2e";

const FADE = "opacity 0.3s ease-in-out";
const BLUR = "blur(8px)";

// A borderless round button with its icon in the middle.
const circleButton: CSSProperties = {
  borderRadius: "50%",
  border: "none",
  color: "#fff",
  display: "flex",
  alignItems: "center",
  justifyContent: "center",
  cursor: "pointer",
  padding: 0,
};

// A round avatar: the picture cut to the circle, else the initials in the middle.
const avatarCircle: CSSProperties = {
  borderRadius: "50%",
  overflow: "hidden",
  display: "flex",
  alignItems: "center",
  justifyContent: "center",
  background: "rgba(255,255,255,0.12)",
  color: "#fff",
  fontWeight: 600,
};

const roundButton: CSSProperties = {
  ...circleButton,
  width: 60,
  height: 60,
  backdropFilter: BLUR,
  WebkitBackdropFilter: BLUR,
};

export const CALL_SCREEN_STYLES = {
  overlay: {
    position: "fixed",
    inset: 0,
    zIndex: 9999,
    background: CALL_BACKGROUND,
    display: "flex",
    flexDirection: "column",
    justifyContent: "space-between",
    overflow: "hidden",
    userSelect: "none",
  },
  miniTile: {
    position: "fixed",
    width: MINI_CALL_SIZE.width,
    height: MINI_CALL_SIZE.height,
    zIndex: 9999,
    background: CALL_BACKGROUND,
    borderRadius: 12,
    border: "1px solid rgba(255,255,255,0.25)",
    boxShadow: "0 6px 24px rgba(0,0,0,0.4)",
    overflow: "hidden",
    display: "flex",
    flexDirection: "column",
    alignItems: "center",
    justifyContent: "center",
    gap: 8,
    color: "#fff",
    userSelect: "none",
  },
  miniSnap: { transition: "left 0.26s ease-out, top 0.26s ease-out" },
  fullPicture: {
    position: "absolute",
    inset: 0,
    width: "100%",
    height: "100%",
    objectFit: "cover",
    transition: FADE,
  },
  gradient: {
    position: "absolute",
    inset: 0,
    pointerEvents: "none",
    background:
      "linear-gradient(to bottom, rgba(0,0,0,0.5) 0%, rgba(0,0,0,0) 30%, rgba(0,0,0,0) 60%, rgba(0,0,0,0.7) 100%)",
  },
  topInfo: {
    position: "relative",
    paddingTop: 60,
    display: "flex",
    flexDirection: "column",
    alignItems: "center",
    gap: 8,
    transition: FADE,
  },
  avatar: {
    ...avatarCircle,
    width: 80,
    height: 80,
    border: "3px solid rgba(255,255,255,0.3)",
    fontSize: 32,
    flexShrink: 0,
  },
  smallAvatar: { ...avatarCircle, width: 44, height: 44, fontSize: 18 },
  avatarImage: { width: "100%", height: "100%", objectFit: "cover" },
  name: { fontSize: 24, fontWeight: 600, color: "#fff" },
  status: { fontSize: 16, color: "rgba(255,255,255,0.8)" },
  pip: {
    position: "absolute",
    top: MINI_CALL_MARGIN,
    right: MINI_CALL_MARGIN,
    width: MINI_CALL_SIZE.width,
    height: MINI_CALL_SIZE.height,
    borderRadius: 12,
    border: "2px solid rgba(255,255,255,0.3)",
    overflow: "hidden",
    cursor: "pointer",
    transition: FADE,
  },
  pipPicture: { width: "100%", height: "100%", objectFit: "cover", display: "block" },
  pipCameraOff: {
    width: "100%",
    height: "100%",
    background: "#1C1C1E",
    display: "flex",
    flexDirection: "column",
    alignItems: "center",
    justifyContent: "center",
    gap: 8,
    color: "#fff",
  },
  cornerInfo: {
    position: "absolute",
    top: 16,
    left: 58,
    padding: "8px 12px",
    borderRadius: 10,
    background: "rgba(0,0,0,0.35)",
    backdropFilter: "blur(6px)",
    WebkitBackdropFilter: "blur(6px)",
    color: "#fff",
    display: "flex",
    flexDirection: "column",
    transition: FADE,
  },
  cornerName: { fontSize: 16, fontWeight: 600 },
  cornerDuration: { fontSize: 13 },
  minimiseButton: {
    position: "absolute",
    top: 16,
    left: 16,
    ...circleButton,
    width: 34,
    height: 34,
    background: "rgba(0,0,0,0.35)",
    zIndex: 1,
    transition: "opacity 0.2s ease-in-out",
  },
  controls: {
    position: "relative",
    // At the bottom whether or not the top info is shown above.
    marginTop: "auto",
    marginBottom: 60,
    display: "grid",
    justifyContent: "center",
    transition: FADE,
  },
  buttonGroup: { gridArea: "1 / 1", display: "flex", gap: 24, alignItems: "center", justifyContent: "center" },
  button: { ...roundButton, background: "rgba(0,0,0,0.45)" },
  buttonActive: { ...roundButton, background: "rgba(255,255,255,0.4)" },
  accept: { ...roundButton, width: 70, height: 70, background: "#4caf50" },
  hangUp: { ...roundButton, width: 70, height: 70, background: "#ef5350" },
} satisfies Record<string, CSSProperties>;

/** Shown or faded out (the auto-hide), without taking part in layout changes. */
export function faded(visible: boolean): CSSProperties {
  return visible ? { opacity: 1 } : { opacity: 0, pointerEvents: "none" };
}
