// The calls that start a conversation, each answering what the dialog hands
// on, or throwing when the server refused or answered nothing usable.
import { normalizeMeeting } from "../server/featureRecords";
import { normalizeChannel, type Channel, type User } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { tenantParam } from "./candidates";

function channelOf(answer: unknown): Channel {
  const channel = normalizeChannel(answer);
  if (channel === null) throw new Error("the answer holds no channel");
  return channel;
}

/** The existing one-to-one channel with that person, or a new one. */
export async function createDirectChannel(rpc: RpcCall, user: User): Promise<Channel> {
  return channelOf(await rpc("createDirect", { user_id: user.id }));
}

/** An empty name makes an untitled group, named by its members. */
export async function createGroupChannel(
  rpc: RpcCall,
  name: string,
  members: readonly User[],
  tenantId: string,
): Promise<Channel> {
  const answer = await rpc("createChannel", {
    type: "group",
    name: name.trim(),
    member_ids: members.map((user) => user.id),
    tenant_id: tenantParam(tenantId),
  });
  return channelOf(answer);
}

/** The new meeting's id. */
export async function createMeetingFor(
  rpc: RpcCall,
  title: string,
  invitees: readonly User[],
  tenantId: string,
): Promise<string> {
  const answer = await rpc("createMeeting", {
    title: title.trim(),
    tenant_id: tenantParam(tenantId),
    user_ids: invitees.map((user) => user.id),
  });
  const meeting = normalizeMeeting(answer.meeting);
  if (meeting === null) throw new Error("the answer holds no meeting");
  return meeting.id;
}
