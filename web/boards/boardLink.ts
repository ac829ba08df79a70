// The board screen talks to the server through the signed-in page's
// real-time client: its calls and its pushes.
import { useMemo } from "react";

import { useApp } from "../app";
import type { BoardLink } from "./types";

export function useBoardLink(): BoardLink {
  const { realtime } = useApp().services;
  return useMemo<BoardLink>(
    () => ({
      rpc: (method, params) => realtime.rpc(method, params),
      onPush: (listener) => realtime.onPush(listener),
    }),
    [realtime],
  );
}
