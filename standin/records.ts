// The records and frames of the real-time link, shared with the front-end
// (web/server/), so that both ends are type-checked against one definition;
// plus the few REST shapes that only the stand-ins build.
export { PERSONAL_TENANT_ID } from "../web/server/records.ts";
export type {
  Attachment,
  BlockedUser,
  Channel,
  ChannelMember,
  ChannelMySettings,
  ChannelNotification,
  ChannelRole,
  IsoTime,
  LoginResult,
  Message,
  MessageMetadata,
  Reaction,
  StarredMessage,
  StarTag,
  TenantMember,
  TenantRecord,
  TombstonePage,
  User,
  UserSettings,
  Uuid,
  Wire,
} from "../web/server/records.ts";
export type {
  RpcErrorBody,
  RpcMethodName,
  RpcParams,
  RpcPushes,
  RpcPushType,
  RpcResponseFrame,
  RpcResult,
} from "../web/server/rpcCatalogue.ts";

/** A push as the control API injects it: any type, any payload. */
export interface AnyPushFrame {
  type: string;
  payload: Record<string, unknown>;
}

/** Answer of "/api/v1/files/presign". */
export interface UploadTicket {
  upload_url: string;
  file_path: string;
}

/** Answer of "/api/v1/files/presign/direct". */
export interface DirectUploadTicket {
  mode: "single" | "multipart";
  upload_url: string;
  content_type: string;
  file_path: string;
  upload_id?: string;
  parts?: { part_number: number; url: string; size: number }[];
}

export interface UploadedPart {
  part_number: number;
  etag: string;
}

export type { CallLog, IceServer, Meeting, MeetingParticipant, MeetingSummary } from "../web/server/featureRecords.ts";
export type {
  OpenChatBlock,
  OpenChatDM,
  OpenChatMember,
  OpenChatMessageRecord,
  OpenChatRelation,
  OpenChatRequest,
  OpenChatRoom,
  OpenChatRoomInfo,
} from "../web/server/featureRecords.ts";
export type {
  Article,
  ArticleAttachment,
  ArticleAttachmentWrite,
  Board,
  BoardAuthor,
  BoardCategory,
  BoardPerson,
  Comment,
} from "../web/server/featureRecords.ts";
