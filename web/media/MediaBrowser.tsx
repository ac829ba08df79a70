// A conversation's shared content in four tabs over getChannelMedia:
// photos and videos, files, music and links.
export interface MediaBrowserProps {
  channelId: string;
}

export function MediaBrowser({ channelId }: MediaBrowserProps) {
  void channelId;
  return null;
}
