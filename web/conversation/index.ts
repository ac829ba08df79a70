// The conversation area: what other areas may use.
export { ChatArea } from "./ChatArea";
export type { CallKind, ChatAreaProps } from "./ChatArea";
export { FullTextWindow } from "./FullTextWindow";
