// The notice of the last join that failed because the room is full. It is
// held by the sidebar, so it stays while the user looks at another tab,
// until the next join; it belongs to the space where the join failed and is
// not shown in another one.
import { useCallback, useState } from "react";

import type { ChannelFullInfo } from "./channelFull";

export interface ChannelFullNotice {
  info: ChannelFullInfo | null;
  set: (info: ChannelFullInfo | null) => void;
}

export function useChannelFullNotice(space: string): ChannelFullNotice {
  const [notice, setNotice] = useState<{ space: string; info: ChannelFullInfo } | null>(null);
  const set = useCallback((info: ChannelFullInfo | null) => setNotice(info === null ? null : { space, info }), [space]);
  return { info: notice !== null && notice.space === space ? notice.info : null, set };
}
