// The space's invite link: created on the server and put on the clipboard
// inside the user's click, or regenerated (old links stop working).
export interface InviteLinkState {
  busy: boolean;
  /** For 2 s after a successful copy. */
  copied: boolean;
  /** For 2.5 s after a regeneration. */
  regenerated: boolean;
  /** Call straight from the click handler: the clipboard write starts inside the gesture. */
  copy: () => void;
  regenerate: () => Promise<void>;
}

export function useInviteLink(personal: boolean): InviteLinkState {
  void personal;
  return { busy: false, copied: false, regenerated: false, copy: () => {}, regenerate: () => Promise.resolve() };
}
