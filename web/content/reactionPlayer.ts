// The vector player of the reaction animations, loaded on first use: pages
// that never animate (reduced motion) never load it. The light build only:
// it plays shape layers and never evaluates expressions found in a file.
import type { LottiePlayer } from "lottie-web";

let player: Promise<LottiePlayer> | null = null;

export function loadReactionPlayer(): Promise<LottiePlayer> {
  player ??= import("lottie-web/build/player/lottie_light").then((module) => module.default);
  return player;
}
