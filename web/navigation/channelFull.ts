// What a "channel_full" refusal says: how many people the room holds and
// whether the cap is the workspace's.
export interface ChannelFullInfo {
  cap: number;
  workspace: boolean;
}

export function channelFullInfo(error: unknown): ChannelFullInfo | null {
  void error;
  return null;
}
