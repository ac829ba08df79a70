// A switch kept in the user's server settings: it flips at once and flips
// back when the server refuses the change.
import { useState } from "react";

import { useApp } from "../../app";
import type { User } from "../../server/records";
import { serverSwitchOn, type ServerSwitch } from "../preferences";

export interface ServerSwitchState {
  on: boolean;
  set: (on: boolean) => void;
}

export function useServerSwitch(user: User, key: ServerSwitch, onSaved?: () => void): ServerSwitchState {
  const { realtime } = useApp().services;
  const [on, setOn] = useState(() => serverSwitchOn(user.settings, key));
  const set = (next: boolean) => {
    setOn(next);
    realtime.rpc("updateMe", { settings: { [key]: next } }).then(
      () => onSaved?.(),
      (error: unknown) => {
        console.warn(`[Settings] saving ${key} failed:`, error);
        setOn(!next);
      },
    );
  };
  return { on, set };
}
