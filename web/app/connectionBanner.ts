// The "connecting" banner: shown only once the link has been down for three
// seconds, so a brief reconnect never flashes it; hidden the moment the link
// is back.
import { useEffect, useState } from "react";

export const BANNER_DELAY_MS = 3000;

export function useConnectionBanner(connected: boolean): boolean {
  const [downLong, setDownLong] = useState(false);

  useEffect(() => {
    if (connected) return;
    const timer = setTimeout(() => setDownLong(true), BANNER_DELAY_MS);
    return () => {
      clearTimeout(timer);
      setDownLong(false);
    };
  }, [connected]);

  return !connected && downLong;
}
