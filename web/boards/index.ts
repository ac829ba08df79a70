// Boards: what other areas may use.
export { ChannelBoardScreen } from "./ChannelBoardScreen";
export { BoardScreen, type BoardScreenProps } from "./BoardScreen";
export {
  absoluteStorageUrl,
  boardDetailUrl,
  boardThumbnailUrl,
  formatBoardTime,
  signedStorageUrl,
} from "./boardDisplay";
