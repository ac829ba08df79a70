// Brings the signed-in user's session up: the real-time connection opens
// with the stored access token and follows the user; a session the server
// has ended for good (the client cleared the tokens) signs the user out.
import { useEffect, useState } from "react";
import { realtimeClient } from "../server/realtimeClient";
import type { User } from "../server/records";
import { getAccessToken } from "../server/tokens";

export function useSession(user: User | null, onSignedOut: () => void): boolean {
  const [connected, setConnected] = useState(false);
  const userId = user?.id ?? null;

  useEffect(() => {
    if (userId === null) return;
    const token = getAccessToken();
    if (token === null) return;
    realtimeClient.connect(token);
    const stopStatus = realtimeClient.onStatusChange((status) => setConnected(status === "connected"));
    const stopAuthFail = realtimeClient.onAuthFail(() => onSignedOut());
    return () => {
      stopStatus();
      stopAuthFail();
      setConnected(false);
    };
  }, [userId, onSignedOut]);

  return connected;
}
