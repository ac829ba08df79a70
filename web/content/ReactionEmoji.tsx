// One reaction emoji in a square box: the still picture of a quick reaction
// (or the emoji as text for any other), and on request its vector animation
// over it. A one-shot animation plays once for the life of the element and
// then rests on the still; under reduced motion nothing is fetched or played.
import clsx from "clsx";
import type { AnimationItem } from "lottie-web";
import { useEffect, useRef, useState } from "react";

import { loadReactionAnimation, prefersReducedMotion } from "./reactionAnimation";
import { REACTION_ASSETS, reactionStillUrl } from "./reactionAssets";
import { loadReactionPlayer } from "./reactionPlayer";
import "./reactions.css";

const TEXT_SCALE = 0.85;

export interface ReactionEmojiProps {
  emoji: string;
  size: number;
  animate?: boolean;
  loop?: boolean;
}

export function ReactionEmoji({ emoji, size, animate = false, loop = false }: ReactionEmojiProps) {
  const baseName = REACTION_ASSETS.get(emoji);
  const box = useRef<HTMLDivElement>(null);
  const [finished, setFinished] = useState(false);
  const [drawn, setDrawn] = useState(false);
  const animating = baseName !== undefined && animate && !finished && !prefersReducedMotion();

  useEffect(() => {
    if (!animating) return;
    let player: AnimationItem | null = null;
    let gone = false;
    const start = async () => {
      const animationData = await loadReactionAnimation(baseName);
      const lottie = await loadReactionPlayer();
      const container = box.current;
      if (gone || container === null) return;
      player = lottie.loadAnimation({ container, renderer: "svg", loop, autoplay: true, animationData });
      player.addEventListener("DOMLoaded", () => setDrawn(true));
      if (!loop) {
        player.addEventListener("complete", () => {
          player?.destroy();
          player = null;
          setDrawn(false);
          setFinished(true);
        });
      }
    };
    // A failed load leaves the still in place.
    start().catch((error: unknown) => console.warn("[Reaction] the animation could not be played:", baseName, error));
    return () => {
      gone = true;
      player?.destroy();
      setDrawn(false);
    };
  }, [animating, baseName, loop]);

  const style = { width: size, height: size };
  if (baseName === undefined) {
    return (
      <span className="reaction-emoji text" style={{ ...style, fontSize: size * TEXT_SCALE }}>
        {emoji}
      </span>
    );
  }
  const showsAnimation = animating && drawn;
  return (
    <span className="reaction-emoji" style={style}>
      <img
        className={clsx("reaction-emoji-still", showsAnimation && "hidden")}
        src={reactionStillUrl(baseName)}
        alt={emoji}
        draggable={false}
      />
      {animating && <div ref={box} className="reaction-emoji-anim" />}
    </span>
  );
}
