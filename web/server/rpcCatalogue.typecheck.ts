// Compile-time checks of the catalogue types: nothing here runs. The line
// after each expect-error comment must fail to type-check, so a loosening of
// the types that lets a misspelling through breaks `tsc -p tsconfig.json`.
import type { Channel, Message, Tenant, TenantRecord, Wire } from "./records";
import type {
  PushFrame,
  RPC_METHOD_NAMES,
  RPC_PUSH_TYPES,
  RpcCall,
  RpcError,
  RpcMethodName,
  RpcPushType,
  SignalFrame,
} from "./rpcCatalogue";

type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;

/** The runtime lists name every method and push type, and nothing else. */
export const listsAreComplete: [
  Same<(typeof RPC_METHOD_NAMES)[number], RpcMethodName>,
  Same<(typeof RPC_PUSH_TYPES)[number], RpcPushType>,
] = [true, true];

export async function callsTypeCheck(rpc: RpcCall): Promise<void> {
  await rpc("getMessages", { channel_id: "c", limit: 50, before: "m" });
  // @ts-expect-error a misspelt method name
  await rpc("getMesages", { channel_id: "c", limit: 50 });
  // @ts-expect-error a misspelt param
  await rpc("getMessages", { chanel_id: "c", limit: 50 });
  // @ts-expect-error a fixed value other than the catalogue's
  await rpc("getMessages", { channel_id: "c", limit: 40 });
  // @ts-expect-error at most one of before, after and around
  await rpc("getMessages", { channel_id: "c", limit: 50, before: "m", after: "n" });
  // @ts-expect-error a method without params takes no member
  await rpc("getMe", { id: "u" });
  // @ts-expect-error one profile field per call
  await rpc("updateMe", { nickname: "a", username: "b" });
  await rpc("updateMe", { settings: { notif_chat: false } });
  // @ts-expect-error a misspelt setting
  await rpc("updateMe", { settings: { notif_chats: false } });
  // Unpinning sends null, which the type allows; a missing key it does not.
  await rpc("updateMemberSettings", { channel_id: "c", settings: { pinned_at: null } });
  // @ts-expect-error settings without the pin or the typing switch
  await rpc("updateMemberSettings", { channel_id: "c", settings: {} });
  // @ts-expect-error a report pre-check sends no reason
  await rpc("openChatReport", { check: true, reason: "spam", room_id: "r" });
  await rpc("openChatReport", { check: true, room_id: "r" });
  // @ts-expect-error a voice message lacking its file members
  await rpc("sendMessage", { channel_id: "c", type: "audio", content: "", file_url: "p" });

  const page = await rpc("getChannels", { tenant_id: "t" });
  const channels: unknown[] = page.channels ?? [];
  // @ts-expect-error a misspelt result member
  void page.chanels;
  void channels;
}

export function pushesTypeCheck(frame: PushFrame): void {
  if (frame.type === "message.deleted") void frame.payload.message_id;
  // @ts-expect-error a push type the catalogue does not have
  if (frame.type === "message.remove") return;
  // @ts-expect-error a member the payload does not have
  if (frame.type === "typing") void frame.payload.typing;
}

export const signal: SignalFrame<"call.reject"> = {
  ns: "push",
  type: "call.reject",
  // @ts-expect-error a reject reason the frame does not have
  payload: { caller_user_id: "u", call_id: "c", reason: "ended" },
};

export function reasonTypeCheck(error: RpcError): boolean {
  // @ts-expect-error a misspelt reason
  return error.hasReason("open_chat_clossed") || error.hasReason("open_chat_closed");
}

/** A full record is also a record as it may arrive, so normalised copies can be read (and served) again. */
export function fullRecordsAreWire(message: Message, channel: Channel, tenant: Tenant): unknown[] {
  const asSent: [Wire<Message>, Wire<Channel>, Wire<TenantRecord>] = [message, channel, tenant];
  return asSent;
}
