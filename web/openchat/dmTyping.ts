// The typing line of a DM, both ways: the user's own signal, repeated at
// most every few seconds while they type and ended when they pause or clear
// the draft, and the peer's indicator, which goes when their signals stop.

/** The user's signal is repeated at most this often, and ends this long after the last keystroke. */
export const TYPING_SIGNAL_MS = 3000;
/** The peer's indicator goes this long after their last signal. */
export const PEER_TYPING_MS = 6000;

export interface TypingSignal {
  draftChanged(hasText: boolean): void;
  stop(): void;
}

/** `send` carries the signal to the server; its failures do not matter to the draft. */
export function createTypingSignal(send: (typing: boolean) => Promise<unknown>): TypingSignal {
  let active = false;
  let lastStartAt = 0;
  let pause: ReturnType<typeof setTimeout> | null = null;
  const transmit = (typing: boolean) => {
    send(typing).catch(() => undefined);
  };
  const stop = () => {
    if (pause !== null) clearTimeout(pause);
    pause = null;
    if (!active) return;
    active = false;
    transmit(false);
  };
  return {
    draftChanged(hasText) {
      if (!hasText) {
        stop();
        return;
      }
      const now = Date.now();
      if (!active || now - lastStartAt >= TYPING_SIGNAL_MS) {
        active = true;
        lastStartAt = now;
        transmit(true);
      }
      if (pause !== null) clearTimeout(pause);
      pause = setTimeout(stop, TYPING_SIGNAL_MS);
    },
    stop,
  };
}

export interface PeerTyping {
  /** A signal from the peer, or their message (false). */
  signal(typing: boolean): void;
  /** Cancels the pending timeout without telling anyone. */
  dispose(): void;
}

export function createPeerTyping(onChange: (typing: boolean) => void): PeerTyping {
  let expiry: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (expiry !== null) clearTimeout(expiry);
    expiry = null;
  };
  return {
    signal(typing) {
      cancel();
      onChange(typing);
      if (typing) {
        expiry = setTimeout(() => {
          expiry = null;
          onChange(false);
        }, PEER_TYPING_MS);
      }
    },
    dispose: cancel,
  };
}
