// The board screen as a conversation opens it: the channel's name, picture
// and kind, and the signed-in user, worked out from the conversation.
import { useApp } from "../app";
import type { Channel } from "../server/records";
import { StorageClient } from "../server/storage";
import { channelAvatarUrl, channelDisplayName } from "../widgets/channelDisplayName";
import { useStoreValue } from "../widgets/createStore";
import { BoardScreen } from "./BoardScreen";

const AVATAR_THUMBNAIL_PX = 80;

export interface ChannelBoardScreenProps {
  channel: Channel;
  onClose: () => void;
}

// A function declaration: the conversation's table of later screens reads it
// while the modules load, possibly through an import cycle.
export function ChannelBoardScreen({ channel, onClose }: ChannelBoardScreenProps) {
  const app = useApp();
  const currentUser = useStoreValue(app.stores.session, (state) => state.user);
  if (currentUser === null) return null;
  const avatarPath = channelAvatarUrl(channel, currentUser.id);
  return (
    <BoardScreen
      channelId={channel.id}
      channelName={channelDisplayName(channel, currentUser.id)}
      channelAvatarUrl={
        avatarPath === null ? undefined : StorageClient.client().getThumbnailUrl(avatarPath, AVATAR_THUMBNAIL_PX)
      }
      isSelfChannel={channel.type === "self"}
      currentUser={currentUser}
      onClose={onClose}
    />
  );
}
