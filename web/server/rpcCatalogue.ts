// The vocabulary of the real-time link, typed once for both ends: the client
// here and the stand-in servers import the same maps, so a misspelt method,
// push type or member fails the type check on either side.
//
// Params are typed exactly as the client sends them. Results and push
// payloads are typed as `Wire` records: every member may be missing, as the
// server is not ours; readers take them through the normalize functions of
// records.ts and featureRecords.ts. A result of `NoResult` is only awaited.
import type {
  ArticleAttachmentWrite,
  Article,
  Board,
  BoardAuthor,
  BoardCategory,
  CallLog,
  IceServer,
  Meeting,
  MeetingParticipant,
  MeetingSummary,
  OpenChatBlock,
  OpenChatDM,
  OpenChatMember,
  OpenChatMessageRecord,
  OpenChatNotification,
  OpenChatRelation,
  OpenChatRequest,
  OpenChatRoom,
  OpenChatRoomInfo,
  OpenChatStatus,
} from "./featureRecords";
import type { IsoTime, Uuid } from "./jsonRead";
import type { ChecklistItem } from "./messageMetadata";
import type {
  BlockedUser,
  Channel,
  ChannelNotification,
  ChannelRole,
  Message,
  MessageType,
  OutgoingFile,
  Reaction,
  ScheduledMessage,
  StarredMessage,
  StarTag,
  StickerPack,
  TenantMember,
  TenantRecord,
  TombstonePage,
  User,
  UserSettings,
  Wire,
} from "./records";
import type { RpcErrorBody } from "./rpcError";

export { RpcError, normalizeRpcErrorBody } from "./rpcError";
export type {
  ChannelFullDetails,
  MeetingEndReason,
  MeetingErrorReason,
  OpenChatErrorReason,
  PasswordErrorReason,
  RpcErrorBody,
  RpcErrorReason,
} from "./rpcError";

// ---------------------------------------------------------------------------
// Shapes

/** Methods without params send an empty object. */
export type NoParams = Record<string, never>;

/** The answer is only awaited. */
export type NoResult = Record<string, never>;

/** Exactly one member of T. */
export type OneOf<T> = { [K in keyof T]: Pick<T, K> & { [Other in Exclude<keyof T, K>]?: never } }[keyof T];

/** At most one member of T. */
export type AtMostOne<T> = OneOf<T> | { [K in keyof T]?: never };

interface Method<P, R> {
  params: P;
  result: R;
}

/** An answer that is the record itself or wraps it as {message}. */
type OpenChatMessageAnswer = Wire<OpenChatMessageRecord> & { message?: Wire<OpenChatMessageRecord> };

export type UpdateMeParams = OneOf<{
  settings: Partial<UserSettings>;
  /** Storage path. */
  avatar_url: string;
  username: string;
  nickname: string;
  status_message: string;
}>;

/** A group (`name` trimmed, may be empty; `tenant_id` "" in the personal workspace) or a public channel. */
export type CreateChannelParams =
  | { type: "group"; name: string; member_ids: Uuid[]; tenant_id: Uuid }
  | { type: "public"; name: string; description?: string };

export type SearchMessagesParams =
  | { channel_id: Uuid; q: string; limit: 50; tenant_id?: never }
  | { q: string; limit: 20; tenant_id: Uuid; channel_id?: never };

export type ChannelMediaType = "media" | "file" | "music" | "link";

export interface PollParams {
  question: string;
  options: string[];
  multiple: boolean;
}

/** The shapes of `sendMessage`; every one carries `channel_id`. */
export type SendMessageParams =
  | { channel_id: Uuid; type: "text"; content: string; client_msg_id: Uuid; reply_to_id?: Uuid }
  /** A caption sent on its own when none of the files is an image or video. */
  | { channel_id: Uuid; type: "text"; content: string }
  | {
      channel_id: Uuid;
      type: "image" | "video" | "album" | "file";
      content: string;
      client_msg_id: Uuid;
      files: OutgoingFile[];
      /** The sum of the file sizes. */
      file_size: number;
      reply_to_id?: Uuid;
    }
  | {
      channel_id: Uuid;
      type: "audio";
      content: "";
      file_url: string;
      file_name: string;
      duration: number;
      file_size: number;
    }
  | {
      channel_id: Uuid;
      type: "sticker";
      content: string;
      reply_to_id?: Uuid;
      metadata: { sticker_id: Uuid; pack_id: Uuid; image_url: string };
    }
  | { channel_id: Uuid; type: "poll"; content: string; metadata: PollParams & { closes_at?: IsoTime } }
  | {
      channel_id: Uuid;
      type: "checklist";
      content: string;
      metadata: { title: string; items: string[]; anyone_can_edit?: true };
    }
  /** A forward: the original type when it has files, else "text". */
  | { channel_id: Uuid; type: MessageType; content: string; files?: ForwardedFile[]; metadata: { forwarded: true } };

/** A file sent on with a forward: its sizes and duration only where the original has them. */
export type ForwardedFile = Pick<OutgoingFile, "url" | "file_name"> &
  Partial<Pick<OutgoingFile, "width" | "height" | "file_size" | "duration" | "thumbnail_url">>;

export type GetBoardArticlesParams = {
  offset: number;
  limit: 20;
  board_id: Uuid;
  author_ids?: Uuid[];
  search?: string;
} & AtMostOne<{ category_id: Uuid; uncategorized: true }>;

export type UpdateBoardArticleParams =
  | {
      article_id: Uuid;
      title: string;
      content: string;
      /** "" for none. */
      category_id: Uuid;
      attachments: ArticleAttachmentWrite[];
    }
  /** A move to another category ("" for none). */
  | { article_id: Uuid; category_id: Uuid; title?: never; content?: never; attachments?: never };

/** The first image attachment, repeated for simple readers. */
interface CommentImage {
  image_url?: string;
  image_width?: number;
  image_height?: number;
}

export type MeetingTrackName = "mic" | "cam";

export interface OpenChatReportTargets {
  room_id?: Uuid;
  member_id?: Uuid;
  message_id?: Uuid;
  request_id?: Uuid;
}

/** A report, or its pre-check (`check` and the same targets, no reason). */
export type OpenChatReportParams = OpenChatReportTargets &
  ({ reason: string; detail?: string; check?: never } | { check: true; reason?: never; detail?: never });

export type OpenChatOutgoingFile = Pick<OutgoingFile, "url" | "file_name" | "file_size" | "width" | "height">;

/** The shapes of `openChatSend`, by kind. */
export type OpenChatSendParams = { room_id: Uuid; client_msg_id: Uuid; reply_to_id?: Uuid } & (
  | { type: "text"; content: string }
  | {
      type: "sticker";
      metadata: { sticker_id: Uuid; pack_id: Uuid; image_url: string; width: number; height: number };
    }
  /** "image" for one photo, "album" for several. */
  | { type: "image" | "album"; files: OpenChatOutgoingFile[] }
  | { type: "poll"; metadata: PollParams }
);

/** Of a desktop build: the version followed by " Desktop". */
export type DesktopAppVersion = `${string} Desktop`;

// ---------------------------------------------------------------------------
// Methods

export interface RpcMethods {
  // Session and device
  ping: Method<NoParams, NoResult>;
  getMe: Method<NoParams, Wire<User>>;
  /** Answers {user}, or the user itself (taken as the new user when it has an id). */
  updateMe: Method<UpdateMeParams, Wire<User> & { user?: Wire<User> }>;
  registerDevice: Method<{ platform: "web"; push_token: `desktop_${string}`; locale: string }, Wire<{ id: Uuid }>>;
  updateDevice: Method<{ device_id: Uuid; locale: string }, NoResult>;
  switchTenant: Method<{ tenant_id: Uuid }, NoResult>;
  getMyTenants: Method<NoParams, Wire<{ tenants: TenantRecord[] }>>;
  /** `type` "tenant" or "friend"; `status` "self", "already" or another value (done). */
  redeemInvite: Method<{ code: string }, Wire<{ type: string; status: string; channel_id: Uuid }>>;

  // Workspaces
  createTenant: Method<{ name: string; slug: string; description?: string }, Wire<{ id: Uuid }>>;
  updateTenant: Method<{ tenant_id: Uuid; name: string; description: string }, NoResult>;
  deleteTenant: Method<{ tenant_id: Uuid; confirm_name: string }, NoResult>;
  checkTenantSlug: Method<{ slug: string }, Wire<{ slug: string; available: boolean; suggestions: string[] }>>;
  getTenantMembers: Method<{ tenant_id: Uuid }, Wire<{ members: TenantMember[] }>>;
  inviteTenantMember: Method<{ tenant_id: Uuid } & OneOf<{ user_id: Uuid; email: string }>, NoResult>;
  /** The user's own id leaves the workspace. */
  removeTenantMember: Method<{ tenant_id: Uuid; user_id: Uuid }, NoResult>;

  // Channels
  getChannels: Method<{ tenant_id: Uuid; device_id?: Uuid }, Wire<{ channels: Channel[] }>>;
  createChannel: Method<CreateChannelParams, Wire<Channel>>;
  /** The existing direct channel or a new one. */
  createDirect: Method<{ user_id: Uuid }, Wire<Channel>>;
  updateChannel: Method<{ channel_id: Uuid } & OneOf<{ name: string; avatar_url: string }>, NoResult>;
  deleteChannel: Method<{ channel_id: Uuid }, NoResult>;
  transferOwnership: Method<{ channel_id: Uuid; new_owner_id: Uuid }, NoResult>;
  addMember: Method<{ channel_id: Uuid; user_ids: Uuid[] }, NoResult>;
  /** The user's own id leaves; another removes that member. */
  removeMember: Method<{ channel_id: Uuid; user_id: Uuid }, NoResult>;
  setMemberRole: Method<{ channel_id: Uuid; user_id: Uuid; role: ChannelRole }, NoResult>;
  /** Unpinning sends `pinned_at` null, not an absent key. */
  updateMemberSettings: Method<
    { channel_id: Uuid; settings: OneOf<{ pinned_at: IsoTime | null; show_typing_indicator: boolean }> },
    NoResult
  >;
  updateNotification: Method<{ channel_id: Uuid; notification: ChannelNotification }, NoResult>;
  /** Channels with `member_count` and `is_member`. */
  searchPublicChannels: Method<{ query: string; limit: 30 }, Wire<{ channels: Channel[] }>>;
  joinPublicChannel: Method<{ channel_id: Uuid }, NoResult>;
  getChannelBoardStats: Method<{ channel_id: Uuid }, Wire<{ board_count: number; article_count: number }>>;

  // Messages
  /** Newest first. */
  getMessages: Method<
    { channel_id: Uuid; limit: 50 } & AtMostOne<{ before: Uuid; after: Uuid; around: Uuid }>,
    Wire<{ messages: Message[] }>
  >;
  /** The stored message; its id confirms the send. */
  sendMessage: Method<SendMessageParams, Wire<Message>>;
  updateMessage: Method<{ message_id: Uuid; content: string }, NoResult>;
  /** For everyone (own messages). */
  deleteMessage: Method<{ message_id: Uuid }, NoResult>;
  /** For the user only. */
  hideMessage: Method<{ message_id: Uuid }, NoResult>;
  toggleReaction: Method<{ message_id: Uuid; emoji: string }, Wire<{ reactions: Reaction[] }>>;
  markAsRead: Method<{ channel_id: Uuid }, NoResult>;
  searchMessages: Method<SearchMessagesParams, Wire<{ messages: Message[] }>>;
  getDeletedMessages: Method<{ channel_id: Uuid; limit: 500; since?: string }, Wire<TombstonePage>>;
  /** `can_pin` is true when absent. */
  getPinnedMessages: Method<{ channel_id: Uuid }, Wire<{ pinned: Message[]; can_pin: boolean }>>;
  pinMessage: Method<{ message_id: Uuid }, Wire<{ pinned: Message[] }>>;
  unpinMessage: Method<{ message_id: Uuid }, Wire<{ pinned: Message[] }>>;
  getChannelMedia: Method<
    { channel_id: Uuid; media_type: ChannelMediaType; offset: number; limit: number },
    Wire<{ messages: Message[]; has_more: boolean }>
  >;
  getScheduledMessages: Method<{ channel_id: Uuid }, Wire<{ scheduled_messages: ScheduledMessage[] }>>;
  scheduleMessage: Method<{ channel_id: Uuid; type: "text"; content: string; scheduled_at: IsoTime }, NoResult>;
  updateScheduledMessage: Method<
    { scheduled_message_id: Uuid; scheduled_at: IsoTime; content: string },
    Wire<{ scheduled_at: IsoTime }>
  >;
  cancelScheduledMessage: Method<{ scheduled_message_id: Uuid }, NoResult>;

  // Polls, checklists, starred messages and stickers
  votePoll: Method<{ message_id: Uuid; option_indices: number[] }, NoResult>;
  closePoll: Method<{ message_id: Uuid }, NoResult>;
  updatePoll: Method<{ message_id: Uuid } & PollParams, NoResult>;
  /** The empty text removes the deadline. */
  setPollDeadline: Method<{ message_id: Uuid; closes_at: IsoTime }, NoResult>;
  checkChecklistItem: Method<{ message_id: Uuid; item_id: string; checked: boolean }, NoResult>;
  setChecklistCompleted: Method<{ message_id: Uuid; completed: boolean }, NoResult>;
  /** Items with `id` "" are new; `anyone_can_edit` only from the creator. */
  updateChecklist: Method<
    { message_id: Uuid; title: string; items: ChecklistItem[]; anyone_can_edit?: boolean },
    NoResult
  >;
  getStarTags: Method<NoParams, Wire<{ tags: StarTag[] }>>;
  getStarredMessages: Method<
    { q: string; tag_ids: Uuid[]; offset: number; limit: 30; tenant_id: Uuid },
    Wire<{ starred: StarredMessage[]; count: number; has_more: boolean }>
  >;
  starMessage: Method<{ message_id: Uuid }, NoResult>;
  unstarMessage: Method<{ message_id: Uuid }, NoResult>;
  /** `tags` are tag names. */
  setStarTags: Method<{ message_id: Uuid; tags: string[] }, NoResult>;
  /** Packs with their stickers. */
  getMyStickers: Method<NoParams, Wire<{ packs: StickerPack[] }>>;
  getStickerPacks: Method<NoParams, Wire<{ packs: StickerPack[] }>>;
  addStickerPack: Method<{ pack_id: Uuid }, NoResult>;
  removeStickerPack: Method<{ pack_id: Uuid }, NoResult>;

  // Contacts, safety and account
  getFriends: Method<NoParams, Wire<{ friends: User[] }>>;
  findUserByUsername: Method<{ username: string }, Wire<{ users: User[] }>>;
  addFriend: Method<{ user_id: Uuid }, NoResult>;
  removeFriend: Method<{ user_id: Uuid }, NoResult>;
  blockUser: Method<{ user_id: Uuid }, NoResult>;
  getBlockedUsers: Method<{ tenant_id: Uuid }, Wire<{ blocked_users: BlockedUser[] }>>;
  unblockUser: Method<{ user_id: Uuid }, NoResult>;
  /** "friend" in the personal workspace, "tenant" otherwise. */
  createInviteLink: Method<{ type: "friend" | "tenant"; regenerate?: true }, Wire<{ url: string }>>;
  /** `reason`: the label of the chosen reason in the UI language. */
  reportContent: Method<{ target_type: "message" | "user"; target_id: Uuid; reason: string; detail: string }, NoResult>;
  checkUsername: Method<{ username: string }, Wire<{ available: boolean }>>;
  /** `current_password` when the account has a password. */
  changePassword: Method<{ new_password: string; current_password?: string }, NoResult>;
  requestPasswordReset: Method<NoParams, NoResult>;
  deleteAccount: Method<{ password?: string; reason?: string; reason_text?: string }, NoResult>;
  submitFeedback: Method<{ content: string; app_version: DesktopAppVersion }, NoResult>;
  createPhoneVerifyTicket: Method<NoParams, Wire<{ ticket: string }>>;
  submitPhoneVerifyFeedback: Method<
    { reason: string; note: string; stage: "code_sent" | "idle"; app_version: DesktopAppVersion },
    NoResult
  >;

  // Boards
  getBoards: Method<{ channel_id: Uuid }, Wire<{ boards: Board[]; can_create: boolean }>>;
  createBoard: Method<{ channel_id: Uuid; name: string }, Wire<{ id: Uuid }>>;
  updateBoard: Method<{ board_id: Uuid; name: string }, NoResult>;
  deleteBoard: Method<{ board_id: Uuid }, NoResult>;
  getBoardCategories: Method<{ board_id: Uuid }, Wire<{ categories: BoardCategory[] }>>;
  createBoardCategory: Method<{ board_id: Uuid; name: string }, NoResult>;
  updateBoardCategory: Method<{ category_id: Uuid; name: string }, NoResult>;
  /** `sort_order`: the 0-based position. */
  reorderBoardCategories: Method<{ board_id: Uuid; orders: { category_id: Uuid; sort_order: number }[] }, NoResult>;
  deleteBoardCategory: Method<{ category_id: Uuid }, NoResult>;
  getBoardArticles: Method<GetBoardArticlesParams, Wire<{ articles: Article[]; total_count: number }>>;
  getBoardAuthors: Method<{ board_id: Uuid }, Wire<{ authors: BoardAuthor[] }>>;
  /** The article with its comments. */
  getBoardArticle: Method<{ article_id: Uuid }, Wire<Article>>;
  /** `title` trimmed, at most 300 characters. */
  createBoardArticle: Method<
    { board_id: Uuid; title: string; content: string; category_id?: Uuid; attachments?: ArticleAttachmentWrite[] },
    Wire<{ id: Uuid }>
  >;
  updateBoardArticle: Method<UpdateBoardArticleParams, NoResult>;
  deleteBoardArticle: Method<{ article_id: Uuid }, NoResult>;
  createArticleComment: Method<
    { article_id: Uuid; content: string; parent_id?: Uuid; attachments?: ArticleAttachmentWrite[] } & CommentImage,
    Wire<{ id: Uuid }>
  >;
  updateArticleComment: Method<
    { comment_id: Uuid; content: string; attachments: ArticleAttachmentWrite[] } & CommentImage,
    NoResult
  >;
  deleteArticleComment: Method<{ comment_id: Uuid }, NoResult>;

  // Calls and meetings
  getCallLogs: Method<{ limit: 30; tenant_id: Uuid }, Wire<{ call_logs: CallLog[] }>>;
  /** `tenant_id` "" in the personal workspace. */
  listMeetings: Method<{ tenant_id: Uuid }, Wire<{ live: MeetingSummary[]; recent: MeetingSummary[] }>>;
  /** `title` trimmed; `tenant_id` "" in the personal workspace. */
  createMeeting: Method<{ title: string; tenant_id: Uuid; user_ids: Uuid[] }, Wire<{ meeting: Meeting }>>;
  /** `status` "waiting": wait for admission. */
  joinMeeting: Method<OneOf<{ meeting_id: Uuid; code: string }>, Wire<{ status: string; meeting: Meeting }>>;
  /** `sdp`: the local offer; answers the session and the answer. */
  meetingPublish: Method<
    { meeting_id: Uuid; sdp: string; tracks: { mid: string; track_name: MeetingTrackName }[] },
    Wire<{ session_id: string; sdp: string }>
  >;
  meetingPull: Method<
    { meeting_id: Uuid; tracks: { session_id: string; track_name: string }[] },
    Wire<{
      tracks: { mid: string; session_id: string; track_name: string }[];
      failed: { session_id: string; track_name: string; error_code: string | number }[];
      requires_renegotiation: boolean;
      /** An offer. */
      sdp: string;
    }>
  >;
  /** `sdp`: the local answer. */
  meetingRenegotiate: Method<{ meeting_id: Uuid; sdp: string }, NoResult>;
  meetingSetMedia: Method<{ meeting_id: Uuid; mic_on: boolean; cam_on: boolean }, NoResult>;
  admitToMeeting: Method<{ meeting_id: Uuid; participant_id: Uuid; admit: boolean }, NoResult>;
  inviteToMeeting: Method<{ meeting_id: Uuid; user_ids: Uuid[] }, NoResult>;
  leaveMeeting: Method<{ meeting_id: Uuid }, NoResult>;
  /** `same_device` is true when absent. */
  getActiveMeeting: Method<NoParams, Wire<{ status: string; meeting: Meeting; same_device: boolean }>>;
  getIceServers: Method<NoParams, Wire<{ ice_servers: IceServer[] }>>;
  /** `ice_type`: candidate type of the selected local candidate, or "". */
  reportCallConnected: Method<{ call_id: Uuid; ice_type: string }, NoResult>;

  // Open chat (every room_id is a room id or a DM id)
  openChatStatus: Method<NoParams, Wire<OpenChatStatus>>;
  openChatAgree: Method<NoParams, NoResult>;
  openChatMyRooms: Method<NoParams, Wire<{ rooms: OpenChatRoom[] }>>;
  openChatMyDMs: Method<NoParams, Wire<{ dms: OpenChatDM[] }>>;
  openChatInbox: Method<NoParams, Wire<{ requests: OpenChatRequest[]; sent: OpenChatRequest[] }>>;
  /** Only `has_more` true continues. */
  openChatBrowse: Method<
    { offset: number; limit: 30; language: string; query?: string },
    Wire<{ rooms: OpenChatRoom[]; has_more: boolean }>
  >;
  openChatGetRoom: Method<{ room_id: Uuid }, Wire<OpenChatRoomInfo>>;
  openChatJoin: Method<{ room_id: Uuid; nickname: string }, NoResult>;
  openChatCreateRoom: Method<
    { name: string; description: string; language: string; nickname: string },
    Wire<{ room: OpenChatRoom }>
  >;
  /** `avatar_path`: a storage path; "" removes the photo. */
  openChatUpdateMyProfile: Method<
    { room_id: Uuid; nickname: string; avatar_path?: string },
    Wire<{ me: OpenChatMember }>
  >;
  /** `avatar_path`: a storage path; "" removes the photo. */
  openChatUpdateRoom: Method<
    { room_id: Uuid; name: string; description: string; language: string; avatar_path?: string },
    NoResult
  >;
  openChatRequest: Method<{ room_id: Uuid; member_id: Uuid }, NoResult>;
  openChatRelation: Method<{ room_id: Uuid; member_id: Uuid }, Wire<OpenChatRelation>>;
  /** `dm` on acceptance. */
  openChatRespondRequest: Method<{ request_id: Uuid; accept: boolean }, Wire<{ dm: OpenChatDM }>>;
  openChatSetRequestsOff: Method<{ off: boolean }, NoResult>;
  /** Only `already` true counts. */
  openChatReport: Method<OpenChatReportParams, Wire<{ already: boolean }>>;
  openChatBlockList: Method<NoParams, Wire<{ blocks: OpenChatBlock[] }>>;
  openChatUnblock: Method<{ block_id: Uuid }, NoResult>;
  openChatMarkRead: Method<{ room_id: Uuid }, NoResult>;
  /** `messages` newest first; only `reached_start` true counts. */
  openChatMessages: Method<
    { room_id: Uuid; limit: 50; before?: Uuid },
    Wire<{ messages: OpenChatMessageRecord[]; blocked_member_ids: Uuid[]; reached_start: boolean }>
  >;
  /** Rooms only. */
  openChatPinned: Method<{ room_id: Uuid }, Wire<{ pinned: OpenChatMessageRecord[] }>>;
  openChatPin: Method<{ room_id: Uuid; message_id: Uuid }, Wire<{ pinned: OpenChatMessageRecord[] }>>;
  openChatUnpin: Method<{ room_id: Uuid; message_id: Uuid }, Wire<{ pinned: OpenChatMessageRecord[] }>>;
  openChatTyping: Method<{ room_id: Uuid; typing: boolean }, NoResult>;
  /** The stored message. */
  openChatSend: Method<OpenChatSendParams, Wire<OpenChatMessageRecord>>;
  openChatDelete: Method<{ room_id: Uuid; message_id: Uuid }, NoResult>;
  openChatEdit: Method<{ room_id: Uuid; message_id: Uuid; content: string }, OpenChatMessageAnswer>;
  /** May also answer nothing. */
  openChatHideMessage: Method<{ room_id: Uuid; message_id: Uuid }, OpenChatMessageAnswer>;
  openChatUnhideMessage: Method<{ room_id: Uuid; message_id: Uuid }, OpenChatMessageAnswer>;
  openChatReact: Method<{ room_id: Uuid; message_id: Uuid; emoji: string }, Wire<{ reactions: Reaction[] }>>;
  openChatVote: Method<{ room_id: Uuid; message_id: Uuid; option_indices: number[] }, OpenChatMessageAnswer>;
  openChatClosePoll: Method<{ room_id: Uuid; message_id: Uuid }, OpenChatMessageAnswer>;
  openChatHandOver: Method<{ room_id: Uuid; member_id: Uuid; leave: boolean }, NoResult>;
  openChatClose: Method<{ room_id: Uuid }, NoResult>;
  openChatSetNotification: Method<{ room_id: Uuid; notification: OpenChatNotification }, NoResult>;
  openChatMembers: Method<{ room_id: Uuid }, Wire<{ members: OpenChatMember[] }>>;
  openChatBlock: Method<{ room_id: Uuid; member_id: Uuid }, Wire<{ blocked_member_ids: Uuid[] }>>;
  openChatKick: Method<{ room_id: Uuid; member_id: Uuid }, NoResult>;
  openChatLeave: Method<{ room_id: Uuid }, NoResult>;
  openChatLeaveDM: Method<{ room_id: Uuid }, NoResult>;
}

export type RpcMethodName = keyof RpcMethods;
export type RpcParams<M extends RpcMethodName> = RpcMethods[M]["params"];
export type RpcResult<M extends RpcMethodName> = RpcMethods[M]["result"];

/** One server call, as the real-time client offers it. */
export type RpcCall = <M extends keyof RpcMethods>(
  method: M,
  params: RpcMethods[M]["params"],
) => Promise<RpcMethods[M]["result"]>;

/** Every method name, in catalogue order. */
export const RPC_METHOD_NAMES = [
  "ping",
  "getMe",
  "updateMe",
  "registerDevice",
  "updateDevice",
  "switchTenant",
  "getMyTenants",
  "redeemInvite",
  "createTenant",
  "updateTenant",
  "deleteTenant",
  "checkTenantSlug",
  "getTenantMembers",
  "inviteTenantMember",
  "removeTenantMember",
  "getChannels",
  "createChannel",
  "createDirect",
  "updateChannel",
  "deleteChannel",
  "transferOwnership",
  "addMember",
  "removeMember",
  "setMemberRole",
  "updateMemberSettings",
  "updateNotification",
  "searchPublicChannels",
  "joinPublicChannel",
  "getChannelBoardStats",
  "getMessages",
  "sendMessage",
  "updateMessage",
  "deleteMessage",
  "hideMessage",
  "toggleReaction",
  "markAsRead",
  "searchMessages",
  "getDeletedMessages",
  "getPinnedMessages",
  "pinMessage",
  "unpinMessage",
  "getChannelMedia",
  "getScheduledMessages",
  "scheduleMessage",
  "updateScheduledMessage",
  "cancelScheduledMessage",
  "votePoll",
  "closePoll",
  "updatePoll",
  "setPollDeadline",
  "checkChecklistItem",
  "setChecklistCompleted",
  "updateChecklist",
  "getStarTags",
  "getStarredMessages",
  "starMessage",
  "unstarMessage",
  "setStarTags",
  "getMyStickers",
  "getStickerPacks",
  "addStickerPack",
  "removeStickerPack",
  "getFriends",
  "findUserByUsername",
  "addFriend",
  "removeFriend",
  "blockUser",
  "getBlockedUsers",
  "unblockUser",
  "createInviteLink",
  "reportContent",
  "checkUsername",
  "changePassword",
  "requestPasswordReset",
  "deleteAccount",
  "submitFeedback",
  "createPhoneVerifyTicket",
  "submitPhoneVerifyFeedback",
  "getBoards",
  "createBoard",
  "updateBoard",
  "deleteBoard",
  "getBoardCategories",
  "createBoardCategory",
  "updateBoardCategory",
  "reorderBoardCategories",
  "deleteBoardCategory",
  "getBoardArticles",
  "getBoardAuthors",
  "getBoardArticle",
  "createBoardArticle",
  "updateBoardArticle",
  "deleteBoardArticle",
  "createArticleComment",
  "updateArticleComment",
  "deleteArticleComment",
  "getCallLogs",
  "listMeetings",
  "createMeeting",
  "joinMeeting",
  "meetingPublish",
  "meetingPull",
  "meetingRenegotiate",
  "meetingSetMedia",
  "admitToMeeting",
  "inviteToMeeting",
  "leaveMeeting",
  "getActiveMeeting",
  "getIceServers",
  "reportCallConnected",
  "openChatStatus",
  "openChatAgree",
  "openChatMyRooms",
  "openChatMyDMs",
  "openChatInbox",
  "openChatBrowse",
  "openChatGetRoom",
  "openChatJoin",
  "openChatCreateRoom",
  "openChatUpdateMyProfile",
  "openChatUpdateRoom",
  "openChatRequest",
  "openChatRelation",
  "openChatRespondRequest",
  "openChatSetRequestsOff",
  "openChatReport",
  "openChatBlockList",
  "openChatUnblock",
  "openChatMarkRead",
  "openChatMessages",
  "openChatPinned",
  "openChatPin",
  "openChatUnpin",
  "openChatTyping",
  "openChatSend",
  "openChatDelete",
  "openChatEdit",
  "openChatHideMessage",
  "openChatUnhideMessage",
  "openChatReact",
  "openChatVote",
  "openChatClosePoll",
  "openChatHandOver",
  "openChatClose",
  "openChatSetNotification",
  "openChatMembers",
  "openChatBlock",
  "openChatKick",
  "openChatLeave",
  "openChatLeaveDM",
] as const satisfies readonly RpcMethodName[];

// ---------------------------------------------------------------------------
// Pushes (server to client)

/** A push whose payload is not read. */
export type NoPayload = Record<string, never>;

interface BoardArticlePayload {
  board_id: Uuid;
  article_id: Uuid;
}

interface MeetingPendingPayload {
  meeting_id: Uuid;
  pending: MeetingParticipant[];
}

interface OpenChatRoomPayload {
  room_id: Uuid;
}

export interface RpcPushes {
  /** `message` may carry `client_msg_id`; `tenant_id` absent = the personal workspace. */
  "message.new": Wire<{ message: Message; tenant_id: Uuid }>;
  "message.updated": Wire<{ message: Message }>;
  "message.deleted": Wire<{ message_id: Uuid; channel_id: Uuid }>;
  "message.reaction": Wire<{ channel_id: Uuid; message_id: Uuid; reactions: Reaction[] }>;
  "message.read": Wire<{ channel_id: Uuid; user_id: Uuid; last_read_at: IsoTime }>;
  typing: Wire<{ channel_id: Uuid; user_id: Uuid; nickname: string; is_typing: boolean }>;
  "pinned.updated": Wire<{ channel_id: Uuid; pinned: Message[] }>;
  "starred.updated": NoPayload;
  "channel.joined": Wire<{ channel: Channel }>;
  "channel.updated": NoPayload;
  "channel.member_added": NoPayload;
  "channel.member_joined": NoPayload;
  "channel.member_updated": NoPayload;
  "channel.removed": Wire<{ channel_id: Uuid }>;
  "user.updated": Wire<{ user: User }>;
  "friend.added": NoPayload;
  "tenant.member_added": NoPayload;
  "tenant.updated": NoPayload;
  "tenant.deleted": NoPayload;
  /** `phone_verified_at` is now when absent. */
  "phone.verified": Wire<{ phone_number: string; phone_verified_at: IsoTime }>;
  upgrade_required: Wire<{ latest_version: string; update_url: string }>;
  /** `kind` "request" (with `request_id`), or a message banner. */
  "open_chat.banner": Wire<{
    kind: string;
    request_id: Uuid;
    message: OpenChatMessageRecord;
    room_id: Uuid;
    sender_name: string;
    room_name: string;
    is_dm: boolean;
  }>;
  "board.article.created": Wire<
    BoardArticlePayload & {
      author_id: Uuid;
      author_name: string;
      article_title: string;
      content: string;
      channel_id: Uuid;
    }
  >;
  "board.article.updated": Wire<BoardArticlePayload>;
  "board.article.deleted": Wire<BoardArticlePayload>;
  "board.comment.created": Wire<
    BoardArticlePayload & {
      comment_id: Uuid;
      author_id: Uuid;
      author_name: string;
      article_author_id: Uuid;
      parent_author_id: Uuid;
      article_title: string;
      content: string;
      channel_id: Uuid;
    }
  >;
  "meeting.list_changed": NoPayload;
  /** `reason`: a `MeetingEndReason`. */
  "meeting.ended": Wire<{ meeting_id: Uuid; reason: string }>;
  "meeting.admitted": Wire<{ meeting: Meeting }>;
  "meeting.denied": NoPayload;
  "meeting.joined": Wire<{ meeting_id: Uuid; participants: MeetingParticipant[] }>;
  "meeting.left": Wire<{ meeting_id: Uuid; participant_id: Uuid }>;
  "meeting.join_request": Wire<MeetingPendingPayload>;
  "meeting.pending_changed": Wire<MeetingPendingPayload>;
  /** `track_names` are the meeting's when absent. */
  "meeting.published": Wire<{ meeting_id: Uuid; participant_id: Uuid; session_id: string; track_names: string[] }>;
  /** `mic_on` and `cam_on` are each true when absent. */
  "meeting.media": Wire<{ meeting_id: Uuid; participant_id: Uuid; mic_on: boolean; cam_on: boolean }>;
  /** `call_type` "audio" when absent; `sdp` is the caller's offer. */
  "call.incoming": Wire<{
    call_id: Uuid;
    caller_user_id: Uuid;
    caller_nickname: string;
    caller_avatar_url: string;
    call_type: string;
    sdp: string;
  }>;
  "call.ringing": Wire<{ call_id: Uuid }>;
  "call.answered": Wire<{ call_id: Uuid; sdp: string }>;
  "call.rejected": Wire<{ call_id: Uuid; reason: string }>;
  "call.cancelled": Wire<{ call_id: Uuid; reason: string }>;
  "call.ended": Wire<{ call_id: Uuid }>;
  /** `candidate`: JSON text of {sdpMid, sdpMLineIndex, candidate}. */
  "call.ice": Wire<{ call_id: Uuid; candidate: string }>;
  /** False = video off; anything else on. `call_id` names the call the camera belongs to. */
  "call.video": Wire<{ call_id: Uuid; enabled: boolean }>;
  "open_chat.message_new": Wire<OpenChatRoomPayload & { message: OpenChatMessageRecord }>;
  "open_chat.message_updated": Wire<OpenChatRoomPayload & { message: OpenChatMessageRecord }>;
  "open_chat.message_deleted": Wire<OpenChatRoomPayload & { message_id: Uuid }>;
  "open_chat.reaction_updated": Wire<OpenChatRoomPayload & { message_id: Uuid; reactions: Reaction[] }>;
  "open_chat.pins_changed": Wire<OpenChatRoomPayload & { pinned: OpenChatMessageRecord[] }>;
  "open_chat.typing": Wire<OpenChatRoomPayload & { member_id: Uuid; typing: boolean }>;
  "open_chat.member_joined": Wire<OpenChatRoomPayload & { member_count: number }>;
  "open_chat.member_left": Wire<OpenChatRoomPayload & { member_count: number }>;
  "open_chat.member_updated": Wire<OpenChatRoomPayload>;
  "open_chat.owner_changed": Wire<OpenChatRoomPayload>;
  "open_chat.room_updated": Wire<OpenChatRoomPayload & { room: OpenChatRoom }>;
  "open_chat.room_closed": Wire<OpenChatRoomPayload>;
  "open_chat.room_reopened": Wire<OpenChatRoomPayload>;
  "open_chat.kicked": Wire<OpenChatRoomPayload>;
  "open_chat.left": NoPayload;
  "open_chat.read": NoPayload;
  "open_chat.request_new": NoPayload;
  "open_chat.request_accepted": NoPayload;
}

export type RpcPushType = keyof RpcPushes;

/** Every push type, in catalogue order. */
export const RPC_PUSH_TYPES = [
  "message.new",
  "message.updated",
  "message.deleted",
  "message.reaction",
  "message.read",
  "typing",
  "pinned.updated",
  "starred.updated",
  "channel.joined",
  "channel.updated",
  "channel.member_added",
  "channel.member_joined",
  "channel.member_updated",
  "channel.removed",
  "user.updated",
  "friend.added",
  "tenant.member_added",
  "tenant.updated",
  "tenant.deleted",
  "phone.verified",
  "upgrade_required",
  "open_chat.banner",
  "board.article.created",
  "board.article.updated",
  "board.article.deleted",
  "board.comment.created",
  "meeting.list_changed",
  "meeting.ended",
  "meeting.admitted",
  "meeting.denied",
  "meeting.joined",
  "meeting.left",
  "meeting.join_request",
  "meeting.pending_changed",
  "meeting.published",
  "meeting.media",
  "call.incoming",
  "call.ringing",
  "call.answered",
  "call.rejected",
  "call.cancelled",
  "call.ended",
  "call.ice",
  "call.video",
  "open_chat.message_new",
  "open_chat.message_updated",
  "open_chat.message_deleted",
  "open_chat.reaction_updated",
  "open_chat.pins_changed",
  "open_chat.typing",
  "open_chat.member_joined",
  "open_chat.member_left",
  "open_chat.member_updated",
  "open_chat.owner_changed",
  "open_chat.room_updated",
  "open_chat.room_closed",
  "open_chat.room_reopened",
  "open_chat.kicked",
  "open_chat.left",
  "open_chat.read",
  "open_chat.request_new",
  "open_chat.request_accepted",
] as const satisfies readonly RpcPushType[];

// ---------------------------------------------------------------------------
// Frames

/** Client to server: a call. Members in this order. */
export type RpcRequestFrame<M extends RpcMethodName = RpcMethodName> = {
  [K in M]: { ns: "rpc"; id: Uuid; method: K; params: RpcParams<K> };
}[M];

/** Server to client: the answer to the request with the same id. */
export type RpcResponseFrame<R = unknown> =
  { ns: "rpc"; id: Uuid; result: R; error?: never } | { ns: "rpc"; id: Uuid; error: RpcErrorBody; result?: never };

/** Server to client: a push. It carries no `ns`. */
export type PushFrame<T extends RpcPushType = RpcPushType> = {
  [K in T]: { type: K; payload: RpcPushes[K] };
}[T];

/** Client to server, fire-and-forget: typing signals. */
export interface TypingFrame {
  type: "typing.start" | "typing.stop";
  payload: { channel_id: Uuid };
}

export type CallType = "audio" | "video";

export type CallRejectReason = "declined" | "busy" | "no_device" | "timeout";

export type CallEndReason = "ended" | "timeout" | "ice_failed" | "ice_timeout";

/** Payloads of the call-signalling frames, by type. */
export interface SignalPayloads {
  "call.offer": { target_user_id: Uuid; call_id: Uuid; call_type: CallType; sdp: string };
  "call.answer": { caller_user_id: Uuid; call_id: Uuid; sdp: string };
  "call.reject": { caller_user_id: Uuid; call_id: Uuid; reason: CallRejectReason };
  "call.end": { target_user_id: Uuid; call_id: Uuid; reason: CallEndReason };
  "call.video": { target_user_id: Uuid; call_id: Uuid; enabled: boolean };
  /** `candidate`: JSON text of {sdpMid, sdpMLineIndex, candidate}, in that order. */
  "call.ice": { target_user_id: Uuid; call_id: Uuid; candidate: string };
}

export type SignalType = keyof SignalPayloads;

/** Client to server, fire-and-forget: call signalling. */
export type SignalFrame<T extends SignalType = SignalType> = {
  [K in T]: { ns: "push"; type: K; payload: SignalPayloads[K] };
}[T];

/** The frames the client sends without an answer. */
export type ClientFrame = TypingFrame | SignalFrame;
